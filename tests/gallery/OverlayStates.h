#pragma once

#include <QList>

class QWidget;

// The overlay in each of its states, each drawn at the top of a patch of desktop; the object
// name of each widget says which state it shows. First the states that fill the top band
// (recording, transcribing), then the taller ones (the result and the messages).
QList<QWidget*> overlayBandStates();
QList<QWidget*> overlayTallStates();
