/*
 * Converts moments to seconds, as doubles at millisecond precision, either from a fixed UTC
 * reference or between two moments.
 */
#include "overlay/ReferenceDate.h"

#include <QTimeZone>

double secondsSinceReferenceDate(const QDateTime& moment) {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return secondsBetween(reference, moment);
}

double secondsBetween(const QDateTime& from, const QDateTime& to) {
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}
