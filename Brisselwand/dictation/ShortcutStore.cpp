/*
 * A singleton that keeps each combination in the preferences store as JSON text and one KeyGrabber
 * for each name with a registered action. setShortcut writes the new value and then regrabs. grab
 * is the one place that decides, from the stored combination and the released_ and suspended_
 * flags, whether the key is held. It also records whether another program holds the combination
 * and emits shortcutChanged when that changes. Actions run only from a grabber's released signal.
 */
#include "dictation/ShortcutStore.h"

#include "platform/KeyGrabber.h"
#include "platform/MacKeyCodes.h"
#include "platform/PreferencesStore.h"

ShortcutStore& ShortcutStore::shared() {
    // The instance is created on first use and never destroyed.
    static ShortcutStore* const instance = new ShortcutStore;
    return *instance;
}

ShortcutStore::ShortcutStore(QObject* parent) : QObject(parent) {}

ShortcutStore::~ShortcutStore() = default;

QString ShortcutStore::preferencesKey(const QString& name) {
    return QStringLiteral("BrisselwandShortcut_") + name;
}

void ShortcutStore::declare(const ShortcutName& name) {
    platform::PreferencesStore& preferences = platform::PreferencesStore::standard();
    const QString key = preferencesKey(name.name);
    // A default is written only when the store reports nothing for the key, so the false that
    // setShortcut writes for a cleared default is kept.
    if (name.defaultShortcut && !preferences.object(key)) {
        preferences.set(key, name.defaultShortcut->toStoredText());
    }
}

std::optional<Shortcut> ShortcutStore::shortcut(const QString& name) const {
    const std::optional<QString> stored =
        platform::PreferencesStore::standard().string(preferencesKey(name));
    // Any text fromStoredText cannot parse yields nothing, so cleared and unreadable entries read
    // the same.
    return stored ? Shortcut::fromStoredText(*stored) : std::nullopt;
}

bool ShortcutStore::setShortcut(const ShortcutName& name, std::optional<Shortcut> shortcut) {
    // Only a new combination that differs from the stored one is probed. Clearing, or storing the
    // same combination again, is never refused, and a key without a keysym is stored unprobed.
    if (shortcut && shortcut != this->shortcut(name.name)) {
        const std::optional<unsigned long> keysym =
            platform::keysymForMacKeyCode(shortcut->carbonKeyCode);
        // A grab of our own, dropped at once: the real one follows below, or when the
        // suspension ends.
        platform::KeyGrabber probe;
        if (keysym &&
            probe.grab({*keysym, platform::x11ModifiersForCarbon(shortcut->carbonModifiers)}) ==
                platform::GrabResult::inUse) {
            return false;
        }
    }
    platform::PreferencesStore& preferences = platform::PreferencesStore::standard();
    const QString key = preferencesKey(name.name);
    if (shortcut) {
        preferences.set(key, shortcut->toStoredText());
    } else if (name.defaultShortcut) {
        // Remembers the clearing, so the default does not come back at the next start.
        preferences.set(key, false);
    } else {
        preferences.remove(key);
    }
    // The in-use mark is dropped here, and grab sets it again for registered names. For a name
    // without an action it stays cleared.
    heldElsewhere_.remove(name.name);
    if (actions_.contains(name.name)) {
        grab(name.name);
    }
    // The signal is emitted on every successful store, even when the value is unchanged.
    emit shortcutChanged(name.name);
    return true;
}

// Registering a name again replaces its action. The grabber is created only once.
void ShortcutStore::onKeyUp(const QString& name, std::function<void()> action) {
    actions_.insert(name, std::move(action));
    grab(name);
}

void ShortcutStore::releaseGrabs() {
    released_ = true;
    regrabAll();
}

void ShortcutStore::restoreGrabs() {
    released_ = false;
    regrabAll();
}

void ShortcutStore::setGrabsSuspended(bool suspended) {
    // An unchanged state returns early, which skips a needless regrab of every name.
    if (suspended_ == suspended) {
        return;
    }
    suspended_ = suspended;
    regrabAll();
}

void ShortcutStore::regrabAll() {
    for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
        grab(it.key());
    }
}

void ShortcutStore::grab(const QString& name) {
    // operator[] makes an empty entry on first use. The lambda looks the action up when it fires,
    // so a replaced action is the one that runs.
    std::unique_ptr<platform::KeyGrabber>& grabber = grabbers_[name];
    if (!grabber) {
        grabber = std::make_unique<platform::KeyGrabber>();
        connect(grabber.get(), &platform::KeyGrabber::released, this, [this, name] {
            if (const auto action = actions_.value(name)) {
                action();
            }
        });
    }
    const std::optional<Shortcut> current = shortcut(name);
    const std::optional<unsigned long> keysym =
        current ? platform::keysymForMacKeyCode(current->carbonKeyCode) : std::nullopt;
    // While letting go, heldElsewhere_ is left as it was.
    if (!keysym || suspended_ || released_) {
        grabber->ungrab();
        return;
    }
    const bool heldElsewhere =
        grabber->grab({*keysym, platform::x11ModifiersForCarbon(current->carbonModifiers)}) ==
        platform::GrabResult::inUse;
    // The signal is emitted only when the held-elsewhere state flips.
    if (heldElsewhere != heldElsewhere_.contains(name)) {
        if (heldElsewhere) {
            heldElsewhere_.insert(name);
        } else {
            heldElsewhere_.remove(name);
        }
        emit shortcutChanged(name);
    }
}
