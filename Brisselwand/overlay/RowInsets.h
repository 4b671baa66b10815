#pragma once

#include "overlay/NotchGeometry.h"

// Side insets of the rows that live in the top band: closer to the edge beside a camera notch.
inline int bandRowInset(const NotchGeometry& geometry) {
    return geometry.hasNotch ? 20 : 24;
}

// Spacing between the elements of a band row.
inline constexpr int bandRowSpacing = 8;
