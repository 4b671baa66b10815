#pragma once

#include <QList>

class QWidget;

// The tray popup in its main states, each a picture of the popup over the real services with a
// scripted speech engine; the object name of each says which state it shows.
QList<QWidget*> popupStates();
