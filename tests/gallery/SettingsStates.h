#pragma once

#include <QList>

class QWidget;

// The settings screen on each of its tabs, at the main window's size, over the application's
// shared services; the object name of each widget names the tab.
QList<QWidget*> settingsStates();
