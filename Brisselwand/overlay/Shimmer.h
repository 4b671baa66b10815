#pragma once

#include "overlay/OverlayClock.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

class QPainter;

// A soft highlight that sweeps from left to right along the rectangle it is given, every 1.4 s,
// for as long as it is on screen: work is going on.
class Shimmer : public QWidget {
    Q_OBJECT

public:
    explicit Shimmer(QWidget* parent = nullptr, OverlayClock& clock = OverlayClock::system());

    // The leading edge of the band in widths of the shimmer: -1 before it comes on screen, then
    // running from -1 to 1.2 in each sweep.
    double phase() const;
    // Draws the band, half as wide as rect, at phase, clipped to rect.
    static void paint(QPainter& painter, const QRectF& rect, double phase);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    OverlayClock& m_clock;
    QDateTime m_sweepStart;
    QTimer m_redraw;
};
