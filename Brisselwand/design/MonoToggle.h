#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

// An on/off setting: its label at the leading side and a small monochrome switch at the
// trailing edge. The whole row is one checkable button, so a click on the label, the gap or the
// switch flips it; the switch slides to its new state whether the change came from a click or
// from setChecked.
class MonoToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit MonoToggle(const QString& label = {}, QWidget* parent = nullptr);

    // Where the knob is drawn: 0 at the leading end (off), 1 at the trailing end (on).
    qreal knobPosition() const { return m_knobPosition; }

    // The rectangle of the switch itself, at the trailing edge.
    QRectF switchRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void moveKnob(bool on);

    qreal m_knobPosition = 0;
    QVariantAnimation m_slide;
};
