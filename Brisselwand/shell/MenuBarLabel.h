#pragma once

#include "dictation/RecordingCoordinator.h"
#include "shell/MenuBarIcon.h"

#include <QObject>
#include <optional>

class QSystemTrayIcon;

// Keeps the tray icon showing the coordinator's state: recording and transcribing while they
// run, the attention badge while idle with a problem to show, the plain capsule otherwise.
class MenuBarLabel : public QObject {
    Q_OBJECT

public:
    MenuBarLabel(QSystemTrayIcon& icon, RecordingCoordinator& coordinator,
                 QObject* parent = nullptr);

    MenuBarIcon::State iconState() const;
    static MenuBarIcon::State iconState(const RecordingCoordinator::Phase& phase,
                                        const std::optional<AppIssue>& issue);

private:
    void refresh();

    QSystemTrayIcon& icon_;
    RecordingCoordinator& coordinator_;
};
