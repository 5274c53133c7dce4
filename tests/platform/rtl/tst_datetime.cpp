// Date-time values: serials, encode and decode with validity checks, leap years, rounding to
// the millisecond, parts of a value, now; and the division that raises on a zero divisor.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <limits>

namespace {

// Encoding and decoding are checked against the same table, and the comparison can be exact
// because whole serials are held exactly in a double. 1900-03-01 shows the calendar rule:
// 1900-01-01 is 2, January adds 31 to give 33, February adds 28 to give 61, so 1900 has no 29th of
// February. Dates before 1582 follow the same Gregorian rules.
TEST(DateTime, SerialsCountDaysFromThe30thOfDecember1899) {
  const struct {
    int y, m, d;
    double serial;
  } cases[] = {
      {1899, 12, 30, 0},       {1899, 12, 29, -1},   {1900, 1, 1, 2},    {1900, 3, 1, 61},
      {2000, 1, 1, 36526},     {2024, 2, 29, 45351}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
      {1582, 10, 15, -115858}, {1970, 1, 1, 25569},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rtl::EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    const rtl::DateParts p = rtl::DecodeDate(c.serial);
    EXPECT_EQ(p.year, c.y);
    EXPECT_EQ(p.month, c.m);
    EXPECT_EQ(p.day, c.d);
  }
  // Every day of the calendar comes back as itself (a stride keeps it quick).
  for (int serial = -693593; serial <= 2958465; serial += 7) {
    // The loop runs from 0001-01-01 to the end of 9999. It stops at the first day that fails,
    // since a wrong rule would otherwise fail for thousands of days.
    const rtl::DateParts p = rtl::DecodeDate(serial);
    ASSERT_EQ(rtl::EncodeDate(p.year, p.month, p.day), serial) << serial;
  }
}

TEST(DateTime, LeapYearsAndBadPartsRaiseTheConversionError) {
  // Century years are the telling cases: 1900 and 2100 divide by 100 but not by 400 and are common
  // years, while 1600 and 2000 divide by 400 and are leap years.
  const struct {
    int year;
    bool leap;
  } years[] = {{1900, false}, {2000, true}, {2024, true}, {2023, false},
               {2100, false}, {1600, true}, {4, true},    {1, false}};
  for (const auto& c : years) {
    EXPECT_EQ(rtl::IsLeapYear(c.year), c.leap) << c.year;
    EXPECT_EQ(rtl::DaysInMonth(c.year, 2), c.leap ? 29 : 28) << c.year;
  }
  EXPECT_EQ(rtl::DaysInMonth(2024, 4), 30);
  EXPECT_EQ(rtl::DaysInMonth(2024, 12), 31);
  // A month outside 1 to 12 has zero days here and does not raise, so callers can use the result
  // as a bound: no day is valid in such a month.
  EXPECT_EQ(rtl::DaysInMonth(2024, 13), 0);

  // Each row breaks one rule: the day against its month, the month outside 1 to 12, or the year
  // outside 1 to 9999.
  const int badDates[][3] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 0, 1},
                             {0, 1, 1},     {10000, 1, 1}, {2024, 1, 0},  {2024, 4, 31},
                             {2024, 1, 32}, {-5, 1, 1}};
  for (const auto& b : badDates) {
    try {
      rtl::EncodeDate(b[0], b[1], b[2]);
      // Reached only when the call did not raise. The failure is not fatal, so the remaining rows
      // still run.
      ADD_FAILURE() << b[0] << "-" << b[1] << "-" << b[2];
    } catch (const rtl::EConvertError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Argumento no válido para codificar una fecha"));
    }
    // The variant that does not raise must leave its output alone on failure; 7 is an arbitrary
    // mark that would show a stray write.
    rtl::TDateTime untouched = 7;
    EXPECT_FALSE(rtl::TryEncodeDate(b[0], b[1], b[2], untouched));
    EXPECT_EQ(untouched, 7);
  }
  // The upper limits are exclusive: hour 24, minute 60, second 60 and millisecond 1000 are refused
  // and not carried into the next unit.
  const int badTimes[][4] = {{24, 0, 0, 0},   {0, 60, 0, 0}, {0, 0, 60, 0},
                             {0, 0, 0, 1000}, {-1, 0, 0, 0}, {0, 0, 0, -1}};
  for (const auto& b : badTimes)
    EXPECT_THROW(rtl::EncodeTime(b[0], b[1], b[2], b[3]), rtl::EConvertError) << b[0];
  // The combined call checks both halves: first a bad date with a good time, then a good date with
  // a bad time.
  EXPECT_THROW(rtl::EncodeDateTime(2023, 2, 29, 0, 0, 0, 0), rtl::EConvertError);
  EXPECT_THROW(rtl::EncodeDateTime(2024, 2, 29, 0, 61, 0, 0), rtl::EConvertError);
}

TEST(DateTime, TimesComeBackToTheMillisecond) {
  // Every second of a day, with a few millisecond values, on a date late enough that the
  // fraction has few bits left.
  const int msecs[] = {0, 1, 499, 500, 999};
  for (int h = 0; h < 24; ++h)
    for (int n = 0; n < 60; ++n)
      for (int s = 0; s < 60; ++s)
        for (int z : msecs) {
          // Near serial 2958465 neighbouring doubles are 2^-31 of a day apart, about 0.04 ms. A
          // stored time can therefore lie slightly below its millisecond, and decoding has to
          // round, because cutting off would lose one.
          const rtl::TDateTime v = rtl::EncodeDateTime(9999, 12, 31, h, n, s, z);
          const rtl::TimeParts t = rtl::DecodeTime(v);
          ASSERT_TRUE(t.hour == h && t.minute == n && t.second == s && t.msec == z)
              << h << ":" << n << ":" << s << "." << z << " -> " << t.hour << ":" << t.minute << ":"
              << t.second << "." << t.msec;
          // Even 23:59:59.999 must stay on its own day, so rounding may not go further than the
          // nearest millisecond.
          ASSERT_EQ(rtl::DecodeDate(v).day, 31);
        }
  // Before the epoch the time is the fraction's absolute value.
  const rtl::TDateTime before = rtl::EncodeDateTime(1899, 12, 29, 6, 30, 15, 250);
  // The time moves the value away from zero: 06:30:15.250 is 23415.25 seconds, about 0.27101 of a
  // day, so the result is about -1.27101 and not -0.72899.
  EXPECT_DOUBLE_EQ(before, -1.0 - (6.5 * 3600 + 15.25) / 86400.0);
  const rtl::TimeParts t = rtl::DecodeTime(before);
  EXPECT_EQ(t.hour, 6);
  EXPECT_EQ(t.minute, 30);
  EXPECT_EQ(t.second, 15);
  EXPECT_EQ(t.msec, 250);
  EXPECT_EQ(rtl::DecodeDate(before).day, 29);
}

TEST(DateTime, AFractionThatRoundsToAWholeDayMovesTheDateOn) {
  // The value lies 0.3 ms before midnight, which rounds to 86400000 ms, a whole day. The time
  // becomes zero and the date must take the carry, here onto the leap day.
  const rtl::TDateTime v = rtl::EncodeDate(2024, 2, 28) + (86400000.0 - 0.3) / 86400000.0;
  const rtl::TimeParts t = rtl::DecodeTime(v);
  EXPECT_EQ(t.hour + t.minute + t.second + t.msec, 0);
  const rtl::DateParts d = rtl::DecodeDate(v);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
  // The carry has to be the same in all four functions, or a date and a time taken from one value
  // would not belong together.
  EXPECT_EQ(rtl::DateOf(v), rtl::EncodeDate(2024, 2, 29));
  EXPECT_EQ(rtl::TimeOf(v), 0.0);
  // Rounding goes to the nearest millisecond: 0.6 ms becomes 1 and 0.4 ms becomes 0.
  EXPECT_EQ(rtl::DecodeTime(rtl::EncodeTime(0, 0, 0, 1) * 0.6).msec, 1);
  EXPECT_EQ(rtl::DecodeTime(rtl::EncodeTime(0, 0, 0, 1) * 0.4).msec, 0);
}

TEST(DateTime, PartsOfAValueAndTheDayOfTheWeek) {
  EXPECT_EQ(rtl::DayOfWeek(rtl::EncodeDate(2024, 2, 29)), 5);  // Thursday
  EXPECT_EQ(rtl::DayOfWeek(0), 7);                             // Saturday
  // Days are numbered from Sunday as 1 to Saturday as 7. Serials below zero need a remainder that
  // is not negative: (-1 + 6) mod 7 + 1 gives 6, a Friday.
  EXPECT_EQ(rtl::DayOfWeek(-1), 6);
  EXPECT_EQ(rtl::DayOfWeek(rtl::EncodeDate(1, 1, 1)), 2);  // Monday
  EXPECT_EQ(rtl::DateOf(45351.75), 45351.0);
  EXPECT_DOUBLE_EQ(rtl::TimeOf(45351.75), 0.75);
  // The date part is cut toward zero and the time is the size of the fraction, so -1.25 is 06:00
  // on day -1. Rounding down would give day -2.
  EXPECT_EQ(rtl::DateOf(-1.25), -1.0);
  EXPECT_DOUBLE_EQ(rtl::TimeOf(-1.25), 0.25);
  // 2958466 and -693594 are the first serials past either end of the calendar. NaN compares false
  // with everything, so a range check has to be written to refuse it.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), 1e15, 2958466.0, -693594.0}) {
    EXPECT_THROW(rtl::DecodeDate(bad), rtl::EConvertError) << bad;
  }
  EXPECT_THROW(rtl::DecodeTime(std::numeric_limits<double>::quiet_NaN()), rtl::EConvertError);
  EXPECT_THROW(rtl::DayOfWeek(std::numeric_limits<double>::infinity()), rtl::EConvertError);
}

TEST(DateTime, NowIsLocalTimeToTheMillisecond) {
  // The two Qt readings bracket the call, so the result can be checked without a fixed clock.
  const QDateTime before = QDateTime::currentDateTime();
  const rtl::TDateTime now = rtl::Now();
  const QDateTime after = QDateTime::currentDateTime();
  const rtl::TDateTime today = rtl::Today();
  // Unless midnight passed between the calls, now is today.
  if (before.date() == after.date()) {
    EXPECT_EQ(rtl::DateOf(now), today);
    const rtl::DateParts d = rtl::DecodeDate(now);
    EXPECT_EQ(d.year, after.date().year());
    EXPECT_EQ(d.month, after.date().month());
    EXPECT_EQ(d.day, after.date().day());
    const rtl::TimeParts t = rtl::DecodeTime(now);
    // Milliseconds since midnight, in the unit Qt uses: 01:02:03.004 gives 3723004. The bounds
    // include equality because all the readings may fall in one millisecond.
    const int ms = ((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.msec;
    EXPECT_GE(ms, before.time().msecsSinceStartOfDay());
    EXPECT_LE(ms, after.time().msecsSinceStartOfDay());
  }
}

TEST(Divide, ADivisionByZeroRaisesInsteadOfGivingAnInfinity) {
  EXPECT_DOUBLE_EQ(rtl::Divide(1.0, 4.0), 0.25);
  EXPECT_DOUBLE_EQ(rtl::Divide(-1.0, 4.0), -0.25);
  EXPECT_EQ(rtl::Divide(1.0L, 4.0L), 0.25L);
  // Negative zero compares equal to zero, so both signs must raise. Zero divided by zero raises
  // the same class, where plain floating-point division would give NaN.
  for (double dividend : {1.0, -1.0, 0.0}) {
    for (double zero : {0.0, -0.0}) {
      EXPECT_THROW(rtl::Divide(dividend, zero), rtl::EZeroDivide) << dividend;
      EXPECT_THROW(rtl::Divide(static_cast<long double>(dividend), static_cast<long double>(zero)),
                   rtl::EZeroDivide);
    }
  }
  // Callers catch the general and the arithmetic classes too.
  try {
    // The handler names the base class, so this also proves that the zero-divide error derives
    // from it.
    rtl::Divide(3.0, 0.0);
    ADD_FAILURE();
  } catch (const rtl::EMathError& e) {
    EXPECT_FALSE(e.Message().isEmpty());
    EXPECT_STREQ(e.what(), e.Message().toUtf8().constData());
  }
  try {
    rtl::Divide(3.0, 0.0);
  } catch (const rtl::Exception&) {
    SUCCEED();
  }
  rtl::Exception e(QStringLiteral("Código inválido"));
  // Replacing the message must also change what what() returns, so no text from the constructor
  // may linger there.
  e.SetMessage(QStringLiteral("Año: %1").arg(2024));
  EXPECT_EQ(e.Message(), QStringLiteral("Año: 2024"));
  EXPECT_STREQ(e.what(), "Año: 2024");
}

}  // namespace
