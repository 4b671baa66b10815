/*
 * Maps the shake value to a sideways sine offset; 0.125 gives 6.
 */
#include "overlay/ShakeEffect.h"

#include <cmath>
#include <numbers>

QPointF ShakeEffect::offset() const {
    return {6 * std::sin(animatableData * std::numbers::pi * 4), 0};
}
