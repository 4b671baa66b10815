#pragma once

#include <QColor>
#include <QWidget>

class QAbstractAnimation;

// A round status light. A pulsing dot fades from full opacity to 0.4 and back, every 1.6 s, for
// as long as it lives, starting when it first comes on screen.
class StatusDot : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    StatusDot(const QColor& color, bool pulsing, qreal size, QWidget* parent = nullptr);

    const QColor& color() const { return m_color; }
    // Repaints only when the colour really changes.
    void setColor(const QColor& color);

    qreal opacity() const { return m_opacity; }
    // Whether the pulse has been started (it runs from then on).
    bool isDim() const { return m_pulse != nullptr; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setOpacity(qreal opacity);

    QColor m_color;
    bool m_pulsing;
    qreal m_size;
    qreal m_opacity = 1.0;
    QAbstractAnimation* m_pulse = nullptr;
};
