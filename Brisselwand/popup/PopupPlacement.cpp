#include "popup/PopupPlacement.h"

#include <algorithm>

namespace {
// Between the popup and the icon it hangs from.
constexpr int gap = 4;
} // namespace

QPoint popupPosition(const QRect& iconGeometry, const QPoint& pointer, const QSize& popupSize,
                     const QRect& availableArea) {
    const QRect anchor = iconGeometry.isValid() ? iconGeometry : QRect(pointer, QSize(1, 1));
    const bool below = anchor.center().y() < availableArea.center().y();
    QPoint origin(anchor.center().x() - popupSize.width() / 2,
                  below ? anchor.bottom() + 1 + gap : anchor.top() - gap - popupSize.height());
    // Right and bottom first, so that a popup larger than the area keeps its top left corner on
    // screen.
    origin.setX(std::max(std::min(origin.x(), availableArea.right() + 1 - popupSize.width()),
                         availableArea.left()));
    origin.setY(std::max(std::min(origin.y(), availableArea.bottom() + 1 - popupSize.height()),
                         availableArea.top()));
    return origin;
}
