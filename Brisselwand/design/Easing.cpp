/*
 * Builds the interface's timing curves, each a single cubic Bézier segment from (0, 0) to (1, 1)
 * shaped by two control points.
 */
#include "design/Easing.h"

#include <QPointF>

namespace {

QEasingCurve cubicBezier(QPointF control1, QPointF control2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(control1, control2, QPointF(1, 1));
    return curve;
}

} // namespace

namespace Easing {

QEasingCurve easeInOut() {
    return cubicBezier({0.42, 0}, {0.58, 1});
}

QEasingCurve easeOut() {
    return cubicBezier({0, 0}, {0.58, 1});
}

} // namespace Easing
