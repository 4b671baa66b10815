#pragma once

#include "dictation/Shortcut.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace platform {
class KeyGrabber;
}

// A named global shortcut with the combination it starts with.
struct ShortcutName {
    QString name;
    std::optional<Shortcut> defaultShortcut;
};

// The global-shortcut facility: keeps each named shortcut's combination in the preferences store
// under "BrisselwandShortcut_<name>" and runs the registered action whenever the combination is
// released, whichever application has the focus. Main thread only.
class ShortcutStore : public QObject {
    Q_OBJECT

public:
    static ShortcutStore& shared();

    // Writes the default combination when the preferences hold no entry for the name yet.
    void declare(const ShortcutName& name);

    // The current combination; nothing when the user cleared it or the entry is unreadable.
    std::optional<Shortcut> shortcut(const QString& name) const;
    // Stores a new combination, or clears it (nothing), and follows it with the key grab. A new
    // combination that another program already holds is refused, since it could never fire:
    // nothing is stored, the previous one stays, and the answer is false.
    bool setShortcut(const ShortcutName& name, std::optional<Shortcut> shortcut);

    // Whether the stored combination could not be grabbed because another program holds it.
    bool isHeldElsewhere(const QString& name) const { return heldElsewhere_.contains(name); }

    // Runs `action` each time the named combination is released.
    void onKeyUp(const QString& name, std::function<void()> action);

    // While suspended nothing is grabbed, so the combinations reach the focused window (a
    // recorder that wants them); the grabs return when the suspension ends.
    void setGrabsSuspended(bool suspended);

    static QString preferencesKey(const QString& name);

    // Lets go of every key grab, so that another copy of the application can take the
    // combinations over, and takes them again. Combinations changed meanwhile are grabbed once
    // the grabs are restored.
    void releaseGrabs();
    void restoreGrabs();

signals:
    // The combination, or whether another program holds it, changed.
    void shortcutChanged(const QString& name);

private:
    explicit ShortcutStore(QObject* parent = nullptr);
    ~ShortcutStore() override;
    // Follows the stored combination with the grab, or lets go while released or suspended.
    void grab(const QString& name);
    void regrabAll();

    std::unordered_map<QString, std::unique_ptr<platform::KeyGrabber>> grabbers_;
    QHash<QString, std::function<void()>> actions_;
    bool released_ = false;
    QSet<QString> heldElsewhere_;
    bool suspended_ = false;
};
