#pragma once
// Date-time values as the stored and wire formats carry them: a double counting days since
// 30 December 1899, the whole part being the day and the fraction the time of that day whatever
// the sign: -1.25 is 29 December 1899 at 06:00, as 1.25 is 31 December 1899 at 06:00.

#include <QDate>

// Day 0 of the date-time values.
inline QDate OrigineDatesHeures() { return QDate(1899, 12, 30); }
