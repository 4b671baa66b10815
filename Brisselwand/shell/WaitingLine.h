#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

// A one-line status message under a page's instructions: a small pulsing dot in `color`, then the
// text in secondary colour. It sits 16 below what precedes it.
class WaitingLine : public QWidget {
    Q_OBJECT

public:
    WaitingLine(const QString& text, const QColor& color, QWidget* parent = nullptr);

    QString text() const;
    QColor color() const { return m_color; }

private:
    QLabel* m_label;
    QColor m_color;
};
