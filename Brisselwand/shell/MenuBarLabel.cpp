/*
 * Keeps the tray icon in step with the coordinator. The constructor connects both change signals
 * to refresh. refresh maps the current phase and issue through the static iconState and sets the
 * cached icon for the result. The static overload holds the whole mapping and needs no instance.
 */
#include "shell/MenuBarLabel.h"

#include "resources/StringTable.h"

#include <QSystemTrayIcon>

MenuBarLabel::MenuBarLabel(QSystemTrayIcon& icon, RecordingCoordinator& coordinator,
                           QObject* parent)
    : QObject(parent)
    , icon_(icon)
    , coordinator_(coordinator) {
    icon_.setToolTip(StringTable::localized("Brisselwand"));
    connect(&coordinator_, &RecordingCoordinator::phaseChanged, this, &MenuBarLabel::refresh);
    connect(&coordinator_, &RecordingCoordinator::issueChanged, this, &MenuBarLabel::refresh);
    // The first refresh sets an icon right away; without it the tray item would show no state
    // until the phase or issue first changes.
    refresh();
}

MenuBarIcon::State MenuBarLabel::iconState() const {
    return iconState(coordinator_.phase(), coordinator_.issue());
}

MenuBarIcon::State MenuBarLabel::iconState(const RecordingCoordinator::Phase& phase,
                                           const std::optional<AppIssue>& issue) {
    using Kind = RecordingCoordinator::Phase::Kind;
    switch (phase.kind) {
    case Kind::recording:
        return MenuBarIcon::State::recording;
    case Kind::transcribing:
        return MenuBarIcon::State::transcribing;
    case Kind::idle:
        break;
    }
    // An issue only shows while idle: during recording or transcribing that state's icon wins.
    // Example: idle with an issue gives attention, idle without one gives the plain idle icon.
    return issue ? MenuBarIcon::State::attention : MenuBarIcon::State::idle;
}

void MenuBarLabel::refresh() {
    // The icons are cached, so an unchanged state costs a lookup and no new image.
    icon_.setIcon(MenuBarIcon::image(iconState()));
}
