#pragma once
// Date-time values as the stored and wire formats carry them: a double counting days since
// 30 December 1899, the fraction being the time of day.

#include <QDate>

// Day 0 of the date-time values.
inline QDate OrigineDatesHeures() { return QDate(1899, 12, 30); }
