#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the popup opens: hanging from the tray icon (below an icon in the upper half of the
// screen, above one in the lower half), centred on it, or the same around the pointer when the
// tray does not tell where its icon is; kept inside the screen's available area.
QPoint popupPosition(const QRect& iconGeometry, const QPoint& pointer, const QSize& popupSize,
                     const QRect& availableArea);
