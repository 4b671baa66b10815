/*
 * Passes each line to syslog through "%s", so percent signs in it print literally.
 */
#include "platform/SystemLog.h"

#include <syslog.h>

namespace platform {

void writeSystemLog(const QString& line) {
    syslog(LOG_USER | LOG_NOTICE, "%s", line.toUtf8().constData());
}

} // namespace platform
