/*
 * Turns what a screen reports about its top edge into the notch geometry the overlay sizes itself
 * by; the QScreen overload reports no inset and no side areas, so it always gives the no-notch
 * geometry.
 */
#include "overlay/NotchGeometry.h"

#include <QScreen>
#include <algorithm>

namespace {
constexpr double minimumNotchWidth = 160;
}

NotchGeometry NotchGeometry::of(const std::optional<ScreenTop>& screen) {
    if (!screen || screen->topInset <= 0 || !screen->leftAreaWidth || !screen->rightAreaWidth) {
        return noNotch();
    }
    // The uncovered middle is the notch, never narrower than 160: a 1512-wide frame with side
    // areas of 680 each gives 152, which becomes 160.
    const double uncovered = screen->frameWidth - *screen->leftAreaWidth - *screen->rightAreaWidth;
    return {true, std::max(uncovered, minimumNotchWidth), screen->topInset};
}

NotchGeometry NotchGeometry::of(const QScreen* screen) {
    if (!screen) {
        return of(std::optional<ScreenTop>{});
    }
    return of(ScreenTop{static_cast<double>(screen->geometry().width()), 0, {}, {}});
}
