// Random patterns and texts: every engine gives text or its own error, never a crash, a hang
// or another exception. Run under the sanitizer build this also checks memory use.

#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Patterns.h"

#include "RtlTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>

namespace {

// Feeds random texts to the formatting and parsing functions. RandomText draws zero to maxLen
// characters from an alphabet, where a repeated character comes up more often. The tests pass the
// result on with edge values and several locales, and check only length, NaN or the type of
// exception. The seeds are fixed and the generator's raw output is used, whose sequence the C++
// standard defines, so a failing text comes back on every run.
QString RandomText(std::mt19937& rng, const char* alphabet, int maxLen) {
  const int len = int(rng() % unsigned(maxLen + 1));
  const std::size_t n = std::strlen(alphabet);
  QString s;
  for (int i = 0; i < len; ++i) s += QLatin1Char(alphabet[rng() % n]);
  return s;
}

TEST(Robustness, RandomNumberPatternsGiveText) {
  std::mt19937 rng(20240229);
  const double values[] = {0,
                           -0.0,
                           1,
                           -1,
                           0.5,
                           2.345,
                           -0.125,
                           1e15,
                           1e-15,
                           1e300,
                           -1e-300,
                           123456789.987654321,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (int round = 0; round < 4000; ++round) {
    const QString pattern = RandomText(rng, "00##.,;;E+-e\"'x ", 16);
    for (double v : values) {
      for (const char* loc : {"en_US", "es_CO"}) {
        const QString s = rtl::FormatFloat(pattern, v, rtltest::Locale(loc));
        // ASSERT ends the test at the first oversized result, which keeps 120,000 calls from
        // flooding the log.
        ASSERT_LT(s.size(), 2000) << pattern.toStdString();
      }
    }
  }
}

TEST(Robustness, RandomDateTimePatternsGiveText) {
  std::mt19937 rng(7);
  // The first and last supported days are both here. 0.9999999999 lies less than a hundredth of a
  // millisecond before midnight, so it rounds over into the next day.
  const rtl::TDateTime values[] = {0, -1.25, 45351.545, 2958465.999, -693593.0, 0.9999999999};
  rtl::FormatSettings odd = rtltest::Locale("es_CO");
  // These patterns refer to themselves or to each other, so random elements such as "t" or "c"
  // also try the limit on nested expansion.
  odd.ShortDatePattern = QStringLiteral("ddddd c");
  odd.LongTimePattern = QStringLiteral("tt");
  odd.ShortTimePattern = QStringLiteral("t c");
  for (int round = 0; round < 4000; ++round) {
    const QString pattern = RandomText(rng, "ddmmyyhhnnsszztcap/:\"' AMPam", 14);
    for (rtl::TDateTime v : values) {
      // The list holds pointers because a list of settings would copy both objects in each round.
      for (const rtl::FormatSettings* fs :
           std::initializer_list<const rtl::FormatSettings*>{&rtltest::Locale("en_US"), &odd}) {
        const QString s = rtl::FormatDateTime(pattern, v, *fs);
        ASSERT_LT(s.size(), 4000) << pattern.toStdString();
      }
    }
  }
}

TEST(Robustness, RandomTextsParseOrRaiseTheConversionError) {
  std::mt19937 rng(1899);
  for (int round = 0; round < 20000; ++round) {
    const QString text = RandomText(rng, "0123456789.,-+eE$xX /:APM\t", 24);
    for (const char* loc : {"en_US", "nl_NL"}) {
      const rtl::FormatSettings& fs = rtltest::Locale(loc);
      // Each parser has its own try block, so a text refused by one still reaches the next. Only
      // EConvertError is caught; another exception escapes and fails the test.
      try {
        const double d = rtl::StrToFloat(text, fs);
        ASSERT_FALSE(std::isnan(d)) << text.toStdString();
      } catch (const rtl::EConvertError&) {
      }
      try {
        rtl::StrToDateTime(text, fs);
      } catch (const rtl::EConvertError&) {
      }
    }
    try {
      rtl::StrToInt64(text);
    } catch (const rtl::EConvertError&) {
    }
  }
}

}  // namespace
