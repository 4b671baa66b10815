#pragma once

#include <QPainterPath>
#include <QRectF>

// The overlay's outline: a band with curved bottom corners whose top corners flare outwards into
// the screen's top edge. The top edge of the rectangle is the one touching the screen's edge.
struct NotchShape {
    // The size of each flared top corner.
    double shoulder = 12;
    // The bottom corner radius before it is fitted to the rectangle.
    double radius = 0;

    // The radius actually drawn in the rectangle: never more than half the height or half the body
    // between the shoulders, never negative.
    double fittedRadius(const QRectF& rect) const;
    QPainterPath path(const QRectF& rect) const;
};
