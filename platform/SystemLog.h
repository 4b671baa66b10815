#pragma once

#include <QString>

namespace platform {

// Writes one line to the system log (syslog, user facility, notice level).
void writeSystemLog(const QString& line);

} // namespace platform
