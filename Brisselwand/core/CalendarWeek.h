#pragma once

#include <QDateTime>
#include <QTimeZone>

// The start of the calendar week that contains `now`: midnight of the most recent `firstDay` in
// `zone`. An invalid `now` gives an invalid result.
QDateTime startOfWeek(const QDateTime& now, Qt::DayOfWeek firstDay, const QTimeZone& zone);

// The same for the user: the locale's first weekday in the system time zone.
QDateTime startOfCurrentWeek(const QDateTime& now);
