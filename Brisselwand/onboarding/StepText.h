#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

// A plain one-colour text of an onboarding page in a face of its own.
QLabel* styledText(const QString& text, const QFont& font, const QColor& color);

// A notch's state word ("allowed", "blocked"): its colour set here, its face the notch's.
QLabel* stateWord(const QString& text, const QColor& color);
