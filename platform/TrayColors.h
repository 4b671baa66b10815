#pragma once

#include <QColor>
#include <optional>

namespace platform {

// The text colour the system tray of the default screen announces for its icons
// (_NET_SYSTEM_TRAY_COLORS on the tray manager's window); nothing when there is no tray or it
// announces none.
std::optional<QColor> trayForegroundColor();

} // namespace platform
