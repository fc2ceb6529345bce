#pragma once
// Date-time values as the stored and wire formats carry them: a double counting days since
// 30 December 1899, the whole part being the day and the fraction the time of that day whatever
// the sign: -1.25 is 29 December 1899 at 06:00, as 1.25 is 31 December 1899 at 06:00.

#include <QDate>
#include <QDateTime>

// Day 0 of the date-time values.
inline QDate OrigineDatesHeures() { return QDate(1899, 12, 30); }

// The date-time value of a date and time as it stands (its day count and the fraction of its time
// of day): neither the zone's offsets nor daylight saving enter the count.
inline double DateHeureDepuisQDateTime(const QDateTime& ADate) {
  return double(OrigineDatesHeures().daysTo(ADate.date())) + ADate.time().msecsSinceStartOfDay() / 86400000.0;
}
