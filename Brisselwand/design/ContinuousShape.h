#pragma once

#include <QPainterPath>
#include <QRectF>

// Rounded shapes with continuous-curvature corners: each corner eases out of the straight edge
// instead of joining a circular arc abruptly, the soft squircle-like corner of the whole
// interface. Every rounded rectangle, capsule and outline of the design system comes from here.
namespace ContinuousShape {

// A rectangle with continuous corners of the given radius. The smooth corner reaches about
// 1.53 × radius along each edge; where the rectangle is too small for that, the corner becomes a
// circular arc of the radius, limited to half the shorter side.
QPainterPath roundedRect(const QRectF& rect, qreal radius);

// A shape whose short ends are fully rounded.
QPainterPath capsule(const QRectF& rect);

// The rectangle a line of lineWidth is stroked along so that the whole line lies inside rect.
QRectF strokeRect(const QRectF& rect, qreal lineWidth);

// The outline path of a rounded rectangle stroked with lineWidth, lying inside rect.
QPainterPath outline(const QRectF& rect, qreal radius, qreal lineWidth = 1.0);

} // namespace ContinuousShape
