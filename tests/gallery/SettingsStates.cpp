/*
 * Builds one fixed-size window per settings tab, filled with the palette's background. Each window
 * holds a SettingsView over the shared permissions manager and a router of its own, set to the
 * settings screen and that tab. The caller owns the returned windows.
 */
#include "SettingsStates.h"

#include "core/PermissionsManager.h"
#include "design/Palette.h"
#include "settings/SettingsView.h"
#include "shell/AppRouter.h"

#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr QSize windowSize{1000, 660};

// The screen as the main window shows it, with a router of its own on the given tab.
QWidget* screenOn(SettingsTab tab) {
    auto* window = new QWidget;
    window->setObjectName(QStringLiteral("settings: ") + rawValue(tab));
    window->setFixedSize(windowSize);
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Palette::background());
    window->setPalette(palette);
    // Parented to the window, the router lives as long as the view that is given it.
    auto* router = new AppRouter;
    router->setParent(window);
    router->setScreen(AppRouter::Screen::settings);
    router->setTab(tab);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsView(*router, PermissionsManager::shared(), window));
    return window;
}

} // namespace

QList<QWidget*> settingsStates() {
    QList<QWidget*> states;
    for (const SettingsTab tab : allSettingsTabs) {
        states.append(screenOn(tab));
    }
    return states;
}
