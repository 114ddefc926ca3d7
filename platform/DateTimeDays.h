#pragma once
// Date-times as day counts: days since 30 December 1899 00:00 local time, the fraction being
// the time of day (noon of 1 January 1900 is 2.5). For days before that date the integer part
// counts back and the fraction still adds the time of day (-1.25 is 29 December 1899 06:00).
// Pure functions; any thread.

class QDateTime;

// Local date-time of a day count; milliseconds rounded to the nearest.
QDateTime DaysToDateTime(double ADays);
// Day count of a date-time, taken in local time.
double DateTimeToDays(const QDateTime& ADateTime);
// Day count of the current local date and time.
double NowAsDays();
