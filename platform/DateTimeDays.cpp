/*
 * Converts between day counts and local QDateTime values. DaysToDateTime splits a count into whole
 * days from kDayZero plus a time of day taken from the fraction's magnitude. DateTimeToDays
 * reverses this, subtracting the fraction for dates before day zero.
 */
#include "DateTimeDays.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

namespace {
constexpr qint64 kMsecsPerDay = 86400000;
const QDate kDayZero(1899, 12, 30);
}  // namespace

QDateTime DaysToDateTime(double ADays) {
  const double whole = std::trunc(ADays);
  // fabs makes the time of day count forward for negative counts too: -1.25 gives whole -1 and 6
  // hours.
  qint64 msecs = std::llround(std::fabs(ADays - whole) * kMsecsPerDay);
  QDate date = kDayZero.addDays(static_cast<qint64>(whole));
  if (msecs >= kMsecsPerDay) {  // rounded up to the next midnight
    date = date.addDays(1);
    msecs = 0;
  }
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)), Qt::LocalTime);
}

double DateTimeToDays(const QDateTime& ADateTime) {
  const QDateTime local = ADateTime.toLocalTime();
  const qint64 days = kDayZero.daysTo(local.date());
  const double fraction = static_cast<double>(local.time().msecsSinceStartOfDay()) / kMsecsPerDay;
  // Before day zero the time of day still counts away from zero.
  return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

double NowAsDays() { return DateTimeToDays(QDateTime::currentDateTime()); }
