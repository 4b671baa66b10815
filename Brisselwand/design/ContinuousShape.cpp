#include "design/ContinuousShape.h"

#include <algorithm>

namespace {

// A continuous corner drawn as three cubic curves: a clothoid-like easing out of the edge, a
// near-circular middle and the mirrored easing into the next edge. Offsets are in units of the
// radius, measured from the corner point along (x) and away from (y) the incoming edge.
constexpr qreal reach = 1.52866483;
constexpr qreal easeControl1 = 1.08849323;
constexpr qreal easeControl2 = 0.86840689;
constexpr qreal easeEndAlong = 0.66993427;
constexpr qreal easeEndAcross = 0.06549600;
constexpr qreal middleControlAlong = 0.37282392;
constexpr qreal middleControlAcross = 0.16906013;

// Appends the corner at `corner`, arriving along `in` (unit vector of travel) and leaving along
// `out`; the path is already at corner - in * reach * radius.
void addCorner(QPainterPath& path, QPointF corner, QPointF in, QPointF out, qreal r) {
    const auto at = [&](qreal beforeCorner, qreal afterCorner) {
        return corner - in * (beforeCorner * r) + out * (afterCorner * r);
    };
    path.cubicTo(at(easeControl1, 0), at(easeControl2, 0), at(easeEndAlong, easeEndAcross));
    path.cubicTo(at(middleControlAlong, middleControlAcross),
                 at(middleControlAcross, middleControlAlong), at(easeEndAcross, easeEndAlong));
    path.cubicTo(at(0, easeControl2), at(0, easeControl1), at(0, reach));
}

} // namespace

namespace ContinuousShape {

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    const QRectF r = rect.normalized();
    const qreal halfShortSide = std::min(r.width(), r.height()) / 2;
    radius = std::clamp(radius, qreal(0), halfShortSide);
    if (radius <= 0) {
        path.addRect(r);
        return path;
    }
    if (radius * reach > halfShortSide) {
        path.addRoundedRect(r, radius, radius);
        return path;
    }
    const QPointF right(1, 0);
    const QPointF down(0, 1);
    path.moveTo(r.left() + reach * radius, r.top());
    path.lineTo(r.right() - reach * radius, r.top());
    addCorner(path, r.topRight(), right, down, radius);
    path.lineTo(r.right(), r.bottom() - reach * radius);
    addCorner(path, r.bottomRight(), down, -right, radius);
    path.lineTo(r.left() + reach * radius, r.bottom());
    addCorner(path, r.bottomLeft(), -right, -down, radius);
    path.lineTo(r.left(), r.top() + reach * radius);
    addCorner(path, r.topLeft(), -down, right, radius);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    const QRectF r = rect.normalized();
    return roundedRect(r, std::min(r.width(), r.height()) / 2);
}

QRectF strokeRect(const QRectF& rect, qreal lineWidth) {
    const qreal inset = lineWidth / 2;
    return rect.normalized().adjusted(inset, inset, -inset, -inset);
}

QPainterPath outline(const QRectF& rect, qreal radius, qreal lineWidth) {
    return roundedRect(strokeRect(rect, lineWidth), std::max(qreal(0), radius - lineWidth / 2));
}

} // namespace ContinuousShape
