#pragma once

#include <QRect>
#include <optional>

// What the overlay needs to know about the X11 desktop beyond what Qt tells. Without an X11
// connection (another platform plugin) every question answers "nothing known".
namespace DesktopProbe {

// True when a compositing manager runs, so translucent windows blend with what lies below.
bool hasCompositor();

// The frame, in desktop coordinates, of the window the window manager reports as active.
std::optional<QRect> activeWindowFrame();

} // namespace DesktopProbe
