#pragma once

#include <QEasingCurve>

// The interface's standard timing curves, as cubic Béziers through (0, 0) and (1, 1).
namespace Easing {

// Slow start and slow end: (0.42, 0) and (0.58, 1).
QEasingCurve easeInOut();

// Quick start, slow end: (0, 0) and (0.58, 1).
QEasingCurve easeOut();

} // namespace Easing
