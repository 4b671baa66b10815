#pragma once

#include <QList>

class QWidget;

// The model step's list rows in each of their states, and the practice field; the object name
// of each widget says which state it shows.
QList<QWidget*> onboardingStates();
