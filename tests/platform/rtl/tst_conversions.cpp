// Text to number and back, and text to date-time, in several locales.

#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include "RtlTest.h"

#include <gtest/gtest.h>

#include <QDate>

#include <cmath>
#include <limits>

namespace {

struct FloatCase {
  const char* locale;
  const char* text;
  bool ok;
  // In rows with ok false this is a filler and is not compared.
  double value;
};

// Each row runs through both forms: TryStrToFloat reports by its result, StrToFloat by exception.
// Blanks are accepted around the number but not inside it, and group separators are refused even
// where the locale writes them, as in "1.234,56" for es_CO. The two ends of the range differ:
// "1e-400" underflows to 0 and succeeds, "1E400" overflows and fails.
TEST(StrToFloat, ReadsTheLocaleDecimalSeparatorAndNamesBadText) {
  const FloatCase cases[] = {
      {"en_US", "1.5", true, 1.5},       {"en_US", " -2.25 ", true, -2.25},
      {"en_US", "+.5", true, 0.5},       {"en_US", "5.", true, 5},
      {"en_US", "1e3", true, 1000},      {"en_US", "1.5E-2", true, 0.015},
      {"en_US", "1e-400", true, 0},      {"en_US", "007", true, 7},
      {"en_US", "1,5", false, 0},        {"en_US", "1,000.5", false, 0},
      {"en_US", "", false, 0},           {"en_US", "   ", false, 0},
      {"en_US", "1.2.3", false, 0},      {"en_US", "12x", false, 0},
      {"en_US", "x12", false, 0},        {"en_US", ".", false, 0},
      {"en_US", "-", false, 0},          {"en_US", "1e", false, 0},
      {"en_US", "1e+", false, 0},        {"en_US", "1E400", false, 0},
      {"en_US", "1 000", false, 0},      {"en_US", "--1", false, 0},
      {"en_US", "INF", false, 0},        {"en_US", "nan", false, 0},
      {"en_US", "0x10", false, 0},       {"es_CO", "1,5", true, 1.5},
      {"es_CO", "-0,001", true, -0.001}, {"es_CO", "1234,56", true, 1234.56},
      {"es_CO", "1.5", false, 0},        {"es_CO", "1,2,3", false, 0},
      {"es_CO", "1.234,56", false, 0},   {"nl_NL", "3,14", true, 3.14},
      {"nl_NL", "3.14", false, 0},       {"nl_NL", "12,5e2", true, 1250},
      {"de_DE", "1,5e-1", true, 0.15},   {"de_DE", "1,,5", false, 0},
  };
  for (const FloatCase& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const rtl::FormatSettings& fs = rtltest::Locale(c.locale);
    // No row expects -99, so a success that stored nothing and a failure that stored something
    // both show.
    double got = -99;
    EXPECT_EQ(rtl::TryStrToFloat(text, got, fs), c.ok) << c.locale << " [" << c.text << "]";
    if (c.ok) {
      EXPECT_DOUBLE_EQ(got, c.value) << c.locale << " [" << c.text << "]";
      EXPECT_DOUBLE_EQ(rtl::StrToFloat(text, fs), c.value);
    } else {
      EXPECT_EQ(got, -99) << "a failed parse leaves the value alone";
      // Caught by hand because the message is checked too; without ADD_FAILURE a call that throws
      // nothing would pass unnoticed.
      try {
        rtl::StrToFloat(text, fs);
        ADD_FAILURE() << "no error for [" << c.text << "]";
      } catch (const rtl::EConvertError& e) {
        // The message quotes the text as it was passed, blanks included: the row of three blanks
        // expects three blanks between the quotes.
        EXPECT_EQ(e.Message(), QStringLiteral("'%1' no es un número válido").arg(text));
      }
    }
  }
  // A long text neither overflows a buffer nor parses by accident.
  const QString longText = QString(500, QLatin1Char('0')) + QStringLiteral("1.5");
  double d = 0;
  EXPECT_TRUE(rtl::TryStrToFloat(longText, d, rtltest::Locale("en_US")));
  // The trailing x makes this fail whatever decimal separator the default settings have, so no
  // locale is passed.
  EXPECT_FALSE(rtl::TryStrToFloat(QString(500, QLatin1Char('1')) + QLatin1Char('x'), d));
}

struct IntCase {
  const char* text;
  bool ok;
  // 64 bits wide so that the same struct serves the 32-bit and the 64-bit table.
  std::int64_t value;
};

// Decimal text must fit the signed range, while hex digits fill the bits of the type: "$FFFFFFFF"
// sets all 32 and gives -1, though decimal 2147483648 is already refused. "$100000000" needs a
// 33rd bit and fails. A minus sign applies to the hex value, so "-$10" is -16.
TEST(StrToInt, ReadsSignedDecimalAndDollarHex) {
  const IntCase cases[] = {
      {"42", true, 42},
      {"-42", true, -42},
      {"+7", true, 7},
      {" 12 ", true, 12},
      {"0", true, 0},
      {"$FF", true, 255},
      {"$ff", true, 255},
      {"-$10", true, -16},
      {"0x1A", true, 26},
      {"$7FFFFFFF", true, 2147483647},
      {"$FFFFFFFF", true, -1},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483648LL},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"$100000000", false, 0},
      {"12a", false, 0},
      {"1.5", false, 0},
      {"1e3", false, 0},
      {"", false, 0},
      {"$", false, 0},
      {"-", false, 0},
      {"$G", false, 0},
      {"1 2", false, 0},
      {"99999999999999999999999", false, 0},
  };
  for (const IntCase& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    std::int32_t got = -99;
    EXPECT_EQ(rtl::TryStrToInt(text, got), c.ok) << "[" << c.text << "]";
    if (c.ok) {
      EXPECT_EQ(got, c.value) << "[" << c.text << "]";
      EXPECT_EQ(rtl::StrToInt(text), c.value);
    } else {
      try {
        rtl::StrToInt(text);
        ADD_FAILURE() << "no error for [" << c.text << "]";
      } catch (const rtl::EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'%1' no es un número entero válido").arg(text));
      }
    }
  }
  // The same rules at 64 bits: sixteen F digits give -1, a seventeenth hex digit is too many, and
  // 4294967296, which is 2^32, now fits.
  const IntCase wide[] = {
      {"9223372036854775807", true, std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", true, std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", false, 0},
      {"$7FFFFFFFFFFFFFFF", true, std::numeric_limits<std::int64_t>::max()},
      {"$FFFFFFFFFFFFFFFF", true, -1},
      {"$10000000000000000", false, 0},
      {"4294967296", true, 4294967296LL},
  };
  for (const IntCase& c : wide) {
    std::int64_t got = -99;
    EXPECT_EQ(rtl::TryStrToInt64(QString::fromUtf8(c.text), got), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(got, c.value) << c.text;
    }
  }
  EXPECT_THROW(rtl::StrToInt64(QStringLiteral("x")), rtl::EConvertError);
  EXPECT_EQ(rtl::IntToStr(-1234567890123LL), QStringLiteral("-1234567890123"));
}

struct FloatTextCase {
  const char* locale;
  double value;
  const char* expected;
};

TEST(FloatToStr, FifteenSignificantDigitsInTheShortestForm) {
  const FloatTextCase cases[] = {
      {"en_US", 0, "0"},
      {"en_US", -0.0, "0"},
      {"en_US", 1.5, "1.5"},
      {"en_US", -2.25, "-2.25"},
      {"en_US", 0.1, "0.1"},
      {"en_US", 0.1 + 0.2, "0.3"},
      {"en_US", 1.0 / 3.0, "0.333333333333333"},
      {"en_US", 2.0 / 3.0, "0.666666666666667"},
      {"en_US", 100, "100"},
      {"en_US", 123456789.125, "123456789.125"},
      {"en_US", 1e14, "100000000000000"},
      {"en_US", 999999999999999.0, "999999999999999"},
      {"en_US", 1e15, "1E15"},
      {"en_US", 999999999999999.9, "1E15"},
      {"en_US", 1.5e20, "1.5E20"},
      {"en_US", 123456789012345678.0, "1.23456789012346E17"},
      {"en_US", 0.0001, "0.0001"},
      {"en_US", 0.00012345, "0.00012345"},
      {"en_US", 0.00001, "1E-5"},
      {"en_US", 1.25e-7, "1.25E-7"},
      {"en_US", -1e-10, "-1E-10"},
      {"en_US", std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {"en_US", std::numeric_limits<double>::denorm_min(), "5E-324"},
      {"en_US", std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {"en_US", std::numeric_limits<double>::infinity(), "INF"},
      {"en_US", -std::numeric_limits<double>::infinity(), "-INF"},
      {"es_CO", 12345.678, "12345,678"},
      {"nl_NL", -0.5, "-0,5"},
      {"de_DE", 2.5e-8, "2,5E-8"},
  };
  for (const FloatTextCase& c : cases)
    EXPECT_EQ(rtl::FloatToStr(c.value, rtltest::Locale(c.locale)), QString::fromUtf8(c.expected))
        << c.locale << " " << c.value;
  // What it writes reads back in the same locale.
  for (const char* loc : {"en_US", "es_CO", "nl_NL"})
    for (double v : {0.1, -1234.5678, 1.5e20, 3.25e-9}) {
      // These values have few enough digits to survive the rounding. A value such as 1.0 / 3.0
      // would come back as 0.333333333333333, a different double.
      const QString s = rtl::FloatToStr(v, rtltest::Locale(loc));
      EXPECT_DOUBLE_EQ(rtl::StrToFloat(s, rtltest::Locale(loc)), v) << loc << " " << v;
    }
}

struct DateCase {
  const char* locale;
  const char* text;
  bool ok;
  // Listed in the order EncodeDateTime takes them: "2024-02-29 13:05:09.045" fills them with 2024,
  // 2, 29, 13, 5, 9 and 45.
  int y, m, d, h, n, s, z;
};

// The locale sets order and separator, so "1-1-2024" fails in en_US, but a text that starts with a
// four-digit year is read year first. With AM or PM, 12:30 am is 0:30 and 13:00 PM is refused. A
// bare hour after a date fails, while "8 PM" is accepted.
TEST(StrToDateTime, ReadsDatesInTheLocaleOrderAndOptionalTimes) {
  const DateCase cases[] = {
      {"en_US", "2/29/2024", true, 2024, 2, 29, 0, 0, 0, 0},
      {"en_US", "12/31/1999 23:59:58", true, 1999, 12, 31, 23, 59, 58, 0},
      {"en_US", "1/5/2007 1:05 PM", true, 2007, 1, 5, 13, 5, 0, 0},
      {"en_US", "1/5/2007 12:30 am", true, 2007, 1, 5, 0, 30, 0, 0},
      {"en_US", "2024-02-29 13:05:09.045", true, 2024, 2, 29, 13, 5, 9, 45},
      {"en_US", "2024-02-29T08:00:00", true, 2024, 2, 29, 8, 0, 0, 0},
      {"en_US", "2024/02/29", true, 2024, 2, 29, 0, 0, 0, 0},
      {"en_US", "  3/4/2020  ", true, 2020, 3, 4, 0, 0, 0, 0},
      {"en_US", "2/30/2024", false, 0, 0, 0, 0, 0, 0, 0},
      {"en_US", "2/29/2023", false, 0, 0, 0, 0, 0, 0, 0},
      {"en_US", "13/1/2024", false, 0, 0, 0, 0, 0, 0, 0},
      {"en_US", "1/1/2024 24:00", false, 0, 0, 0, 0, 0, 0, 0},
      {"en_US", "1/1/2024 13:00 PM", false, 0, 0, 0, 0, 0, 0, 0},
      {"en_US", "1/1/2024x", false, 0, 0, 0, 0, 0, 0, 0},
      {"en_US", "1/1/2024 12", false, 0, 0, 0, 0, 0, 0, 0},
      {"en_US", "1-1-2024", false, 0, 0, 0, 0, 0, 0, 0},
      {"en_US", "", false, 0, 0, 0, 0, 0, 0, 0},
      {"en_US", "//", false, 0, 0, 0, 0, 0, 0, 0},
      {"en_US", "99999999999/1/1", false, 0, 0, 0, 0, 0, 0, 0},
      {"es_CO", "29/02/2024", true, 2024, 2, 29, 0, 0, 0, 0},
      {"es_CO", "5/01/2007 08:15:30,250", true, 2007, 1, 5, 8, 15, 30, 250},
      {"es_CO", "02/29/2024", false, 0, 0, 0, 0, 0, 0, 0},
      {"nl_NL", "29-2-2024", true, 2024, 2, 29, 0, 0, 0, 0},
      {"nl_NL", "29-2-2024 7:05", true, 2024, 2, 29, 7, 5, 0, 0},
      {"nl_NL", "29/2/2024", false, 0, 0, 0, 0, 0, 0, 0},
      {"de_DE", "29.02.2024 23:00:01", true, 2024, 2, 29, 23, 0, 1, 0},
      // A time alone is a time of day 0.
      {"de_DE", "08:30", true, 1899, 12, 30, 8, 30, 0, 0},
      {"en_US", "8 PM", true, 1899, 12, 30, 20, 0, 0, 0},
  };
  for (const DateCase& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    rtl::TDateTime got = -99;
    const bool ok = rtl::TryStrToDateTime(text, got, rtltest::Locale(c.locale));
    EXPECT_EQ(ok, c.ok) << c.locale << " [" << c.text << "]";
    // Failing rows hold zeros, which are no valid date, and so must not reach EncodeDateTime
    // below.
    if (!c.ok) {
      EXPECT_THROW(rtl::StrToDateTime(text, rtltest::Locale(c.locale)), rtl::EConvertError);
      continue;
    }
    // The mismatch has been reported above; comparing the unset value would only add a second
    // failure.
    if (!ok) continue;
    EXPECT_DOUBLE_EQ(got, rtl::EncodeDateTime(c.y, c.m, c.d, c.h, c.n, c.s, c.z))
        << c.locale << " [" << c.text << "]";
  }
  try {
    // 31 can be a day but not a month, so this text is invalid in either order.
    rtl::StrToDate(QStringLiteral("31/31/2024"), rtltest::Locale("es_CO"));
    ADD_FAILURE();
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("'31/31/2024' no es una fecha válida"));
  }
  // StrToDate takes no time; StrToTime no date.
  EXPECT_THROW(rtl::StrToDate(QStringLiteral("1/1/2024 10:00"), rtltest::Locale("en_US")),
               rtl::EConvertError);
  EXPECT_THROW(rtl::StrToTime(QStringLiteral("1/1/2024"), rtltest::Locale("en_US")),
               rtl::EConvertError);
  // Times are fractions of a day: 18 / 24 = 0.75, with day 0 in front.
  EXPECT_DOUBLE_EQ(rtl::StrToTime(QStringLiteral("18:00"), rtltest::Locale("en_US")), 0.75);
  // The ISO form databases write reads in any locale, also where times use other separators.
  rtl::FormatSettings dots = rtltest::Locale("de_DE");
  // Changes a copy; Locale returns a reference to settings that the other tests share.
  dots.TimeSeparator = QLatin1Char('.');
  // The colons are accepted although the settings ask for dots, and the dot before 500 still
  // starts the milliseconds.
  EXPECT_DOUBLE_EQ(rtl::StrToDateTime(QStringLiteral("2024-02-29 12:00:00.500"), dots),
                   rtl::EncodeDateTime(2024, 2, 29, 12, 0, 0, 500));
  // Here the dot separates both date and time parts, and the blank tells where the time begins.
  EXPECT_DOUBLE_EQ(rtl::StrToDateTime(QStringLiteral("29.02.2024 12.30"), dots),
                   rtl::EncodeDateTime(2024, 2, 29, 12, 30, 0, 0));
  // Day and month alone are of this year; two-digit years within 50 years of it.
  const int year = QDate::currentDate().year();
  EXPECT_EQ(rtl::DecodeDate(rtl::StrToDate(QStringLiteral("3/4"), rtltest::Locale("en_US"))).year,
            year);
  // Ten years ahead lies within the window. In 2030 this gives 40, read as 2040; the padding below
  // keeps two digits when the remainder is under 10.
  const int yy = (year + 10) % 100;
  const rtl::TDateTime soon = rtl::StrToDate(
      QStringLiteral("1/1/%1").arg(yy, 2, 10, QLatin1Char('0')), rtltest::Locale("en_US"));
  EXPECT_EQ(rtl::DecodeDate(soon).year, year + 10);
  // Sixty years back lies outside the window, so the same two digits must mean the year a century
  // later: in 2030 this gives 70, read as 2070 and not 1970.
  const int yyOld = (year - 60) % 100;
  const rtl::TDateTime later = rtl::StrToDate(
      QStringLiteral("1/1/%1").arg(yyOld, 2, 10, QLatin1Char('0')), rtltest::Locale("en_US"));
  EXPECT_EQ(rtl::DecodeDate(later).year, year + 40);
}

TEST(DateTimeToStr, UsesTheShortDateAndLongTimePatterns) {
  // Zero milliseconds, because the texts below end at the seconds and could not carry them through
  // the reading back.
  const rtl::TDateTime t = rtl::EncodeDateTime(2024, 2, 29, 13, 5, 9, 0);
  EXPECT_EQ(rtl::DateToStr(t, rtltest::Locale("nl_NL")), QStringLiteral("29-2-2024"));
  EXPECT_EQ(rtl::DateTimeToStr(t, rtltest::Locale("en_US")),
            QStringLiteral("2/29/2024 1:05:09 PM"));
  // A value at midnight is written as the date alone, without 00:00:00.
  EXPECT_EQ(rtl::DateTimeToStr(rtl::EncodeDate(2024, 2, 29), rtltest::Locale("de_DE")),
            QStringLiteral("29.02.2024"));
  EXPECT_EQ(rtl::TimeToStr(t, rtltest::Locale("de_DE")), QStringLiteral("13:05:09"));
  // What is written reads back.
  for (const char* loc : {"en_US", "es_CO", "nl_NL", "de_DE", "es_ES"}) {
    const QString s = rtl::DateTimeToStr(t, rtltest::Locale(loc));
    rtl::TDateTime back = 0;
    EXPECT_TRUE(rtl::TryStrToDateTime(s, back, rtltest::Locale(loc)))
        << loc << " " << s.toStdString();
    // The tolerance is in days: 1e-9 is about 86 microseconds, so a lost second fails while
    // rounding in the day fraction passes.
    EXPECT_NEAR(back, t, 1e-9) << loc << " " << s.toStdString();
  }
}

}  // namespace
