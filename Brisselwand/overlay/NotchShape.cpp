/*
 * Traces the overlay's outline from the rectangle's top-left corner: along the top edge, down
 * through each flared shoulder, along the body's sides and around the bottom corners. The bottom
 * radius is first fitted to the rectangle.
 */
#include "overlay/NotchShape.h"

#include <algorithm>

double NotchShape::fittedRadius(const QRectF& rect) const {
    // Radius 24 in a 400×40 rectangle gives min(24, 20, 188) = 20. A rectangle narrower than both
    // shoulders makes the last term negative, and max clamps that to 0.
    const double fitted = std::min({radius, rect.height() / 2, (rect.width() - 2 * shoulder) / 2});
    return std::max(fitted, 0.0);
}

QPainterPath NotchShape::path(const QRectF& rect) const {
    const double s = shoulder;
    const double r = fittedRadius(rect);
    const double minX = rect.left();
    const double maxX = rect.right();
    const double minY = rect.top();
    const double maxY = rect.bottom();

    QPainterPath path;
    path.moveTo(minX, minY);
    path.lineTo(maxX, minY);
    // The control point lies on the top edge, so the curve leaves the screen's edge along it and
    // turns down into the body's side.
    path.quadTo(maxX - s, minY, maxX - s, minY + s);
    path.lineTo(maxX - s, maxY - r);
    path.quadTo(maxX - s, maxY, maxX - s - r, maxY);
    path.lineTo(minX + s + r, maxY);
    path.quadTo(minX + s, maxY, minX + s, maxY - r);
    path.lineTo(minX + s, minY + s);
    path.quadTo(minX + s, minY, minX, minY);
    path.closeSubpath();
    return path;
}
