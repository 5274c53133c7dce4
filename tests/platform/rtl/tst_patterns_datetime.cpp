// Date-time patterns: every element, the locale's separators and names, 12-hour clocks,
// spans, rounding to the millisecond and malformed patterns.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Patterns.h"

#include "RtlTest.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Drives FormatDateTime through tables of locale, pattern, value and expected text. A test builds
// its rows, mostly from two shared moments, and hands them to RunCases, which looks the locale up
// by name and compares the result as Unicode text. The last test loops by itself, since it also
// needs a looser comparison, altered locale settings and values that must raise EConvertError.
struct Case {
  const char* locale;
  const char* pattern;
  rtl::TDateTime value;
  const char* expected;
};

// A mismatch is recorded with EXPECT, so the remaining rows still run; the message carries locale,
// pattern and value because the failing source line is the same for every row.
void RunCases(const Case* cases, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    const QString got =
        rtl::FormatDateTime(QString::fromUtf8(c.pattern), c.value, rtltest::Locale(c.locale));
    EXPECT_EQ(got, QString::fromUtf8(c.expected))
        << c.locale << " pattern [" << c.pattern << "] value " << c.value;
  }
}

// Thursday 29 February 2024, 13:05:09.045.
const rtl::TDateTime kLeapDay = rtl::EncodeDateTime(2024, 2, 29, 13, 5, 9, 45);
// Hour 0 with single-digit day, month, minute and second: it shows where padding is added, and
// that a 12-hour clock writes 12 for hour 0.
const rtl::TDateTime kMorning = rtl::EncodeDateTime(2007, 1, 5, 0, 7, 3, 0);

// The length of a run of letters selects the element. One or two y give two digits, three or four
// give the full year. For d the steps are number, padded number, short name, long name, short date
// and long date. A run of five m still gives the long month name.
TEST(FormatDateTime, DateElements) {
  const Case cases[] = {
      {"en_US", "yyyy-mm-dd", kLeapDay, "2024-02-29"},
      {"en_US", "d/m/yy", kMorning, "5/1/07"},
      {"en_US", "dd/mm/yyyy", kMorning, "05/01/2007"},
      {"en_US", "y", kMorning, "07"},
      {"en_US", "yyy", kMorning, "2007"},
      {"en_US", "yyyy", rtl::EncodeDate(5, 3, 1), "0005"},
      {"en_US", "ddd dddd", kLeapDay, "Thu Thursday"},
      {"en_US", "mmm mmmm", kLeapDay, "Feb February"},
      {"en_US", "mmmmm", kLeapDay, "February"},
      {"en_US", "ddddd", kLeapDay, "2/29/2024"},
      {"en_US", "dddddd", kLeapDay, "Thursday, February 29, 2024"},
      {"en_US", "DD/MM/YYYY", kMorning, "05/01/2007"},
      {"en_US", "yyyy-mm-dd", rtl::EncodeDate(1899, 12, 29), "1899-12-29"},
      {"en_US", "yyyy-mm-dd", rtl::EncodeDate(1, 1, 1), "0001-01-01"},
      {"en_US", "yyyy-mm-dd", rtl::EncodeDate(9999, 12, 31), "9999-12-31"},
  };
  RunCases(cases, std::size(cases));
}

// An m directly after an hour means minutes, so "hh:mm" gives 13:05 and not 13:02, and a quoted
// literal in between does not break that link. "c" joins short date and long time but leaves the
// time out when the value has no fraction; an empty pattern acts like "c".
TEST(FormatDateTime, TimeElementsAndMinutesAfterHours) {
  const Case cases[] = {
      {"en_US", "h:nn:ss.zzz", kLeapDay, "13:05:09.045"},
      {"en_US", "hh:mm", kLeapDay, "13:05"},
      {"en_US", "h:m", kLeapDay, "13:5"},
      {"en_US", "hh:mm:ss", kMorning, "00:07:03"},
      {"en_US", "h z zzz", kLeapDay, "13 45 045"},
      {"en_US", "s ss", kMorning, "3 03"},
      {"en_US", "h\"h\" mm", kLeapDay, "13h 05"},
      // m after other letters is still the month.
      {"en_US", "s m", kLeapDay, "9 2"},
      {"en_US", "t", kLeapDay, "1:05 PM"},
      {"en_US", "tt", kLeapDay, "1:05:09 PM"},
      {"en_US", "c", kLeapDay, "2/29/2024 1:05:09 PM"},
      {"en_US", "c", rtl::EncodeDate(2024, 2, 29), "2/29/2024"},
      {"en_US", "", rtl::EncodeDate(2024, 2, 29), "2/29/2024"},
  };
  RunCases(cases, std::size(cases));
}

// The marker stands after the hour yet changes how it is written: "h" gives 13 alone and 1 when
// "am/pm" follows. The formatter therefore has to know of the marker before it writes the hour.
// The slash forms keep the case typed in the pattern.
TEST(FormatDateTime, TwelveHourClock) {
  // 00:30 and 12:00 are the two hours whose remainder by 12 is 0; both must be written as 12,
  // never as 0.
  const rtl::TDateTime midnight = rtl::EncodeDateTime(2024, 1, 1, 0, 30, 0, 0);
  const rtl::TDateTime noon = rtl::EncodeDateTime(2024, 1, 1, 12, 0, 0, 0);
  const Case cases[] = {
      {"en_US", "h:nn am/pm", kLeapDay, "1:05 pm"},
      {"en_US", "h:nn AM/PM", kLeapDay, "1:05 PM"},
      {"en_US", "h:nn Am/Pm", kMorning, "12:07 Am"},
      {"en_US", "h a/p", kLeapDay, "1 p"},
      {"en_US", "h A/P", kMorning, "12 A"},
      {"en_US", "hh:nn ampm", kLeapDay, "01:05 PM"},
      {"en_US", "h ampm", midnight, "12 AM"},
      {"en_US", "h ampm", noon, "12 PM"},
      {"en_US", "hh", noon, "12"},
      // Without its other half "am" is a letter and a month.
      {"en_US", "am", kLeapDay, "a2"},
      {"en_US", "am/p", kLeapDay, "a2/p"},
  };
  RunCases(cases, std::size(cases));
}

// An unquoted slash is a placeholder for the locale's date separator, so the same "d/m/yyyy" shape
// gives dashes in Dutch and dots in German. Day and month names follow the locale too.
TEST(FormatDateTime, SeparatorsAndNamesFollowTheLocale) {
  const Case cases[] = {
      {"nl_NL", "d/m/yyyy", kLeapDay, "29-2-2024"},
      {"nl_NL", "ddddd", kLeapDay, "29-2-2024"},
      {"de_DE", "dd/mm/yyyy", kLeapDay, "29.02.2024"},
      {"de_DE", "ddddd", kMorning, "05.01.2007"},
      {"es_CO", "ddddd", kMorning, "5/01/2007"},
      {"es_ES", "ddddd", kMorning, "05/01/2007"},
      {"es_CO", "dddd d \"de\" mmmm", kLeapDay, "jueves 29 de febrero"},
      {"de_DE", "dddd, d. mmmm yyyy", kLeapDay, "Donnerstag, 29. Februar 2024"},
      {"nl_NL", "hh:nn", kLeapDay, "13:05"},
      // Slash and colon inside quotes are literals.
      {"nl_NL", "dd\"/\"mm'/'yyyy", kLeapDay, "29/02/2024"},
  };
  RunCases(cases, std::size(cases));
}

TEST(FormatDateTime, SpansFormatTheirTimeOfDay) {
  // 25 hours and 3 minutes, that is one day, one hour and three minutes. The whole day is dropped
  // by the time elements, so "h" gives 1 and not 25.
  const rtl::TDateTime span = 25.0 / 24.0 + 3.0 / 1440.0;
  const Case cases[] = {
      {"en_US", "h\"h\":nn\"m\":ss\"s\":zzz\"ms\"", span, "1h:03m:00s:000ms"},
      {"en_US", "hh:nn:ss", 0.5, "12:00:00"},
      {"en_US", "hh:nn:ss", 1.75, "18:00:00"},
      // Before the epoch the fraction counts forward from that day's midnight.
      {"en_US", "yyyy-mm-dd hh:nn", -1.25, "1899-12-29 06:00"},
      {"en_US", "yyyy-mm-dd hh:nn", -0.5, "1899-12-30 12:00"},
  };
  RunCases(cases, std::size(cases));
}

// Rounding has to come before the split into date and time. At 0.4 ms before midnight the time
// rounds to 86400000 ms, a full day, so the date must move on to 2025-01-01 instead of showing
// hour 24 or staying on 31 December.
TEST(FormatDateTime, RoundsToTheMillisecond) {
  const rtl::TDateTime day = rtl::EncodeDate(2024, 12, 31);
  // Near this date a double still resolves well under a thousandth of a millisecond, so offsets of
  // 0.4 and 0.6 ms survive the addition.
  const double ms = 1.0 / 86400000.0;
  const Case cases[] = {
      {"en_US", "yyyy-mm-dd hh:nn:ss.zzz", day + (86400000 - 0.4) * ms, "2025-01-01 00:00:00.000"},
      {"en_US", "hh:nn:ss.zzz", day + 1000.6 * ms, "00:00:01.001"},
      {"en_US", "hh:nn:ss.zzz", day + 1000.4 * ms, "00:00:01.000"},
      {"en_US", "hh:nn:ss.zzz", rtl::EncodeTime(23, 59, 59, 999), "23:59:59.999"},
  };
  RunCases(cases, std::size(cases));
}

// A quote without its partner runs to the end of the pattern, a run of d longer than six counts as
// six, and letters with no meaning are copied.
TEST(FormatDateTime, MalformedPatternsGiveTextAndBadValuesRaise) {
  const Case cases[] = {
      {"en_US", "\"unterminated", kLeapDay, "unterminated"},
      {"en_US", "'", kLeapDay, ""},
      {"en_US", "ddddddd", kLeapDay, "Thursday, February 29, 2024"},
      {"en_US", "Q-x", kLeapDay, "Q-x"},
      {"en_US", "a/", kLeapDay, "a/"},
  };
  for (const Case& c : cases) {
    // 'a/' has no hour; only check it does not crash and keeps its letters.
    const QString got =
        rtl::FormatDateTime(QString::fromUtf8(c.pattern), c.value, rtltest::Locale(c.locale));
    if (QLatin1String(c.pattern) != QLatin1String("a/")) {
      EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.pattern;
    } else {
      EXPECT_TRUE(got.startsWith(QLatin1Char('a'))) << c.pattern;
    }
  }
  // A locale whose patterns name themselves must not recurse for ever.
  rtl::FormatSettings loop = rtltest::Locale("en_US");
  // "ddddd" stands for the short date pattern, so this one contains itself, and its "c" leads into
  // the long time pattern, which leads back. The settings are a local copy, so other tests keep
  // the real locale.
  loop.ShortDatePattern = QStringLiteral("ddddd/c");
  loop.LongTimePattern = QStringLiteral("tt c");
  // The value needs a time of day here: with a zero fraction "c" would skip the long time pattern
  // and leave half of the loop untried.
  EXPECT_NO_THROW(rtl::FormatDateTime(QStringLiteral("c"), kLeapDay, loop));
  EXPECT_NO_THROW(rtl::FormatDateTime(QStringLiteral("ddddd"), kLeapDay, loop));

  // The last two values lie one day outside the range at either end: 9999-12-31 is 2958465 and
  // 0001-01-01 is -693593. NaN fails every ordered comparison, so a plain "too small or too large"
  // check would let it through, and 1e20 does not fit a 64-bit integer.
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        1e20,
                        -1e20,
                        2958466.0,
                        -693594.0};
  for (double v : bad)
    EXPECT_THROW(rtl::FormatDateTime(QStringLiteral("yyyy"), v, rtltest::Locale("en_US")),
                 rtl::EConvertError)
        << v;
}

}  // namespace
