#pragma once

#include <QList>

class QWidget;

// The first onboarding pages in each state, each in the main window's size on its backdrop: the
// welcome page, the microphone page not asked yet, refused and allowed, and the accessibility
// page allowed, missing (before and after the request) and lost since an earlier session. The
// object name of each widget says which state it shows.
QList<QWidget*> welcomeAndPermissionPages();
