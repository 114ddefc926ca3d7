// Day counts since 1899-12-30 local time.
#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdlib>
#include <ctime>

#include "DateTimeDays.h"

namespace {

// A zone with daylight saving, so "local" is not silently UTC.
class DateTimeDaysTest : public ::testing::Test {
 protected:
  // Saves TZ and whether it was set at all, then sets a zone and calls tzset so the C library
  // rereads it before any conversion.
  static void SetUpTestSuite() {
    const char* tz = std::getenv("TZ");
    FOldTz = tz ? tz : "";
    FHadTz = tz != nullptr;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  static void TearDownTestSuite() {
    if (FHadTz)
      setenv("TZ", FOldTz.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  // An empty string cannot tell "unset" from "set to empty", so FHadTz records which one
  // TearDownTestSuite must restore.
  static inline std::string FOldTz;
  static inline bool FHadTz = false;
};

TEST_F(DateTimeDaysTest, DayCountsToLocalDateTimes) {
  struct Case {
    double days;
    QDate date;
    QTime time;
  };
  // The whole part counts days and the fraction is the time of day: 2.5 is noon on 1900-01-01. For
  // -1.25 the whole part gives 1899-12-29 and the fraction, taken as positive, gives 06:00.
  const Case cases[] = {
      {0.0, QDate(1899, 12, 30), QTime(0, 0)},
      {2.5, QDate(1900, 1, 1), QTime(12, 0)},
      {-1.25, QDate(1899, 12, 29), QTime(6, 0)},
      {46000.75, QDate(2025, 12, 9), QTime(18, 0)},
      {45853.5, QDate(2025, 7, 15), QTime(12, 0)},  // summer time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    const QDateTime dt = DaysToDateTime(c.days);
    EXPECT_EQ(dt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(dt.date(), c.date);
    EXPECT_EQ(dt.time(), c.time);
    EXPECT_DOUBLE_EQ(DateTimeToDays(QDateTime(c.date, c.time)), c.days);
  }
}

TEST_F(DateTimeDaysTest, UtcInputIsTakenInLocalTime) {
  // 10:00 UTC in July is 12:00 in Berlin.
  const QDateTime utc(QDate(2025, 7, 15), QTime(10, 0), Qt::UTC);
  // This is the same day count as the summer case above, reached from 10:00 UTC.
  EXPECT_DOUBLE_EQ(DateTimeToDays(utc), 45853.5);
}

TEST_F(DateTimeDaysTest, RoundTripKeepsMilliseconds) {
  const QDateTime dt(QDate(2024, 2, 29), QTime(23, 59, 59, 999));
  EXPECT_EQ(DaysToDateTime(DateTimeToDays(dt)), dt);
}

TEST_F(DateTimeDaysTest, NowIsTheCurrentLocalTime) {
  // Reading the clock before and after brackets NowAsDays without requiring exact equality.
  const double before = DateTimeToDays(QDateTime::currentDateTime());
  const double now = NowAsDays();
  const double after = DateTimeToDays(QDateTime::currentDateTime());
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

}  // namespace
