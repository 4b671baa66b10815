#include "core/CalendarWeek.h"

#include <QLocale>

QDateTime startOfWeek(const QDateTime& now, Qt::DayOfWeek firstDay, const QTimeZone& zone) {
    if (!now.isValid()) {
        return {};
    }
    const QDate today = now.toTimeZone(zone).date();
    const int daysSinceStart = (today.dayOfWeek() - firstDay + 7) % 7;
    // Where a clock change skips midnight, the week starts at the first moment of that day.
    return today.addDays(-daysSinceStart).startOfDay(zone);
}

QDateTime startOfCurrentWeek(const QDateTime& now) {
    return startOfWeek(now, QLocale::system().firstDayOfWeek(), QTimeZone::systemTimeZone());
}
