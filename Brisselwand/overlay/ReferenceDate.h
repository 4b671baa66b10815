#pragma once

#include <QDateTime>

// Seconds since 2001-01-01 00:00:00 UTC, the time base the overlay's animation clocks count in.
double secondsSinceReferenceDate(const QDateTime& moment);

// Seconds from one moment to a later one (negative when it is earlier).
double secondsBetween(const QDateTime& from, const QDateTime& to);
