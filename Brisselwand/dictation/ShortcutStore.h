#pragma once

#include "dictation/Shortcut.h"

#include <QHash>
#include <QObject>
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
// under "KeyboardShortcuts_<name>" and runs the registered action whenever the combination is
// released, whichever application has the focus. Main thread only.
class ShortcutStore : public QObject {
    Q_OBJECT

public:
    static ShortcutStore& shared();

    // Writes the default combination when the preferences hold no entry for the name yet.
    void declare(const ShortcutName& name);

    // The current combination; nothing when the user cleared it or the entry is unreadable.
    std::optional<Shortcut> shortcut(const QString& name) const;
    // Stores a new combination, or clears it (nothing), and follows it with the key grab.
    void setShortcut(const ShortcutName& name, std::optional<Shortcut> shortcut);

    // Runs `action` each time the named combination is released.
    void onKeyUp(const QString& name, std::function<void()> action);

    static QString preferencesKey(const QString& name);

    // Lets go of every key grab, so that another copy of the application can take the
    // combinations over, and takes them again. Combinations changed meanwhile are grabbed once
    // the grabs are restored.
    void releaseGrabs();
    void restoreGrabs();

signals:
    void shortcutChanged(const QString& name);

private:
    explicit ShortcutStore(QObject* parent = nullptr);
    ~ShortcutStore() override;
    void grab(const QString& name);

    std::unordered_map<QString, std::unique_ptr<platform::KeyGrabber>> grabbers_;
    QHash<QString, std::function<void()>> actions_;
    bool released_ = false;
};
