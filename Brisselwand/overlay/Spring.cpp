/*
 * Evaluates the closed-form step response of a damped spring. It returns 0 before release and
 * snaps to 1 once the spring has settled.
 */
#include "overlay/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double tolerance = 0.001;
}

double Spring::value(double t) const {
    if (t <= 0) {
        return 0;
    }
    if (t >= settlingTime()) {
        return 1;
    }
    const double omega = 2 * std::numbers::pi / response;
    // Damping above 1 is clamped to 1 and takes the critically damped formula.
    const double zeta = std::clamp(dampingFraction, 0.0, 1.0);
    const double decay = std::exp(-zeta * omega * t);
    if (zeta >= 1) {
        return 1 - decay * (1 + omega * t);
    }
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 - decay * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
}

double Spring::settlingTime() const {
    const double omega = 2 * std::numbers::pi / response;
    // Clamping damping at 0.05 keeps the time finite when damping is zero; the defaults give ln
    // 1000 / (0.8 × 17.95) × 1.5 ≈ 0.72 s.
    const double zeta = std::clamp(dampingFraction, 0.05, 1.0);
    // The envelope of the oscillation, with a margin for the critically damped polynomial term.
    return std::log(1 / tolerance) / (zeta * omega) * 1.5;
}
