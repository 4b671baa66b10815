#pragma once

#include "design/ButtonSize.h"

#include <QAbstractButton>
#include <QPainterPath>

// What the primary and secondary buttons share: the metrics of a ButtonSize, a "Geist-SemiBold"
// label and a rounded shape that is also the button's hit area, so clicks in the cut-off
// corners fall through.
class BoxedButton : public QAbstractButton {
    Q_OBJECT
public:
    ButtonSize size() const { return m_size; }
    ButtonMetrics metrics() const { return buttonMetrics(m_size); }

    // The rounded rectangle of the whole button.
    QPainterPath shape() const;

    // A boxed button never shrinks below its natural size.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    BoxedButton(const QString& text, ButtonSize size, QWidget* parent);

    QFont labelFont() const;
    qreal labelWidth() const;
    bool hitButton(const QPoint& pos) const override;

private:
    ButtonSize m_size;
};
