// The byte writers of the fixed patterns against the general pattern engines, value for
// value: the same text, the same rounded double, the same error.

#include "platform/rtl/FastFormat.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Patterns.h"

#include "RtlTest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <vector>

namespace {

// What a formatting call gave: its text, or that it raised EConvertError.
std::optional<QString> Guard(const std::function<QString()>& fn) {
  try {
    return fn();
  } catch (const rtl::EConvertError&) {
    return std::nullopt;
  }
}

// The double comes back as its 64 bits, so a NaN equals the same NaN and -0.0 differs from 0.0,
// which == on doubles would get the other way round. A raised EConvertError becomes nullopt, so
// two calls that both fail compare equal.
std::optional<std::uint64_t> GuardBits(const std::function<double()>& fn) {
  try {
    return std::bit_cast<std::uint64_t>(fn());
  } catch (const rtl::EConvertError&) {
    return std::nullopt;
  }
}

// The writers return a pointer one past their last byte and the length comes from that, so no
// closing zero byte is needed. The text is copied, which lets the caller reuse the buffer at once.
QString Bytes(const char* begin, const char* end) {
  return QString::fromLatin1(begin, static_cast<qsizetype>(end - begin));
}

// Values where a rounding rule shows: halves at the cent and the unit, their neighbours,
// amounts with cents and mills, every magnitude, any bit pattern at all (NaN, infinities,
// subnormals), and the signed zeros.
std::vector<double> Values(std::size_t perKind) {
  // The seed is fixed so that a failing value turns up again on the next run.
  std::mt19937_64 rng(20261224);
  // Halves such as 2.5 are exact in binary, while 2.675 is stored as a close neighbour, so a tie
  // in decimal need not be a tie in the double. 4503599627370495.5 is 2^52 - 0.5, the last double
  // of its range with a fraction, and 9007199254740993 is 2^53 + 1, which is stored as the even
  // number below it.
  std::vector<double> v = {0.0,
                           -0.0,
                           0.005,
                           -0.005,
                           0.015,
                           1.005,
                           2.345,
                           2.675,
                           -2.675,
                           0.5,
                           -0.5,
                           1.5,
                           2.5,
                           -2.5,
                           0.0049999999999999999,
                           9.995,
                           99.995,
                           -999.995,
                           std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN(),
                           1e15 + 0.5,
                           4503599627370495.5,
                           9007199254740993.0,
                           1e22,
                           1e300};
  // At most 1e11 in size, so 2k + 1 stays far below 2^53 and converts to double exactly; the
  // amounts made from it reach about a thousand million.
  std::uniform_int_distribution<std::int64_t> cents(-100'000'000'000LL, 100'000'000'000LL);
  std::uniform_real_distribution<double> exponent(-12.0, 18.0);
  std::uniform_int_distribution<int> sign(0, 1);
  for (std::size_t i = 0; i < perKind; ++i) {
    const std::int64_t k = cents(rng);
    // The numerator is odd, so the third decimal is always a 5: k = 267 gives 535 / 200 = 2.675,
    // and k = -268 gives -2.675.
    const double half = static_cast<double>(2 * k + 1) / 200.0;  // x.xx5
    v.push_back(half);
    // The closest double on the side of zero, which must not round as the half itself does unless
    // the general function says so.
    v.push_back(std::nextafter(half, 0.0));
    // Doubling keeps the sign and goes away from zero, so this is the outer neighbour for negative
    // amounts too. It works because half is never zero.
    v.push_back(std::nextafter(half, half * 2));
    // Dividing by 2 is exact here, so these are true ties at the unit: k = 2 gives 2.5.
    v.push_back(static_cast<double>(2 * k + 1) / 2.0);  // x.5
    v.push_back(static_cast<double>(k) / 100.0);
    v.push_back(static_cast<double>(k) / 1000.0);
    // The quotient has a long run of decimals, unlike the amounts above, which end after two or
    // three.
    v.push_back(static_cast<double>(k) / 100.0 / 3950.25);  // an amount in dollars
    const double mag = std::pow(10.0, exponent(rng));
    v.push_back(sign(rng) ? -mag : mag);
    // The bits are taken as they come, so the exponent field is spread evenly and very small and
    // very large values are as likely as ordinary ones.
    v.push_back(std::bit_cast<double>(rng()));
  }
  return v;
}

struct Locale {
  const char* name;
  QChar decimal;
};

TEST(FastFormat, NumbersWriteAndRoundAsTheGeneralFunctions) {
  // About three million values, each through both patterns in two separators.
  const std::vector<double> values = Values(330'000);
  rtl::FormatSettings comma = rtltest::Locale("es_CO");
  // Set by hand so that the comma does not depend on the locale data of the machine.
  comma.DecimalSeparator = QLatin1Char(',');
  const rtl::FormatSettings& point = rtltest::Locale("en_US");
  const QString p2 = QStringLiteral("0.00");
  const QString p0 = QStringLiteral("0");
  char buf[rtl::kFastNumberMax];
  int failures = 0;
  // Values() adds nine values a round, an odd number, so each kind falls on even and odd positions
  // in turn and meets both the point and the comma. The loop stops after 20 failures to keep the
  // output readable.
  for (std::size_t i = 0; i < values.size() && failures < 20; ++i) {
    const double x = values[i];
    const rtl::FormatSettings& fs = i % 2 == 0 ? point : comma;
    const rtl::FastSeparators sep = rtl::FastSeparators::From(fs);
    // An assertion and not an expectation, because sep.decimal is used just below and means
    // something only when the separators are usable.
    ASSERT_TRUE(sep.usable);

    const QString want2 = rtl::FormatFloat(p2, x, fs);
    const QString got2 = Bytes(buf, rtl::WriteFloat2(buf, x, sep.decimal));
    const QString want0 = rtl::FormatFloat(p0, x, fs);
    const QString got0 = Bytes(buf, rtl::WriteFloat0(buf, x));
    // The reference for rounding is the long way round: write with two decimals, then read that
    // text back. A value written as -1234.57 must therefore round to the double that "-1234.57"
    // reads as, and a text that cannot be read back must be matched by an error.
    const auto wantRound = GuardBits([&] { return rtl::StrToFloat(want2, fs); });
    const auto gotRound = GuardBits([&] { return rtl::RoundHundredths(x); });
    // Where the units are known without the text, they are what the text says.
    bool unidadesBien = true;
    // The scaled integer is checked against the digits of the text without its separator:
    // "-1234.57" must go with -123457 at two decimals, and "-1235" with -1235 at none.
    for (const int decimales : {2, 0}) {
      std::int64_t unidades = 0;
      // A false answer means that the units are not available for this value, which is allowed, so
      // nothing is compared.
      if (!rtl::FastFixed(x, decimales).Escalado(unidades)) continue;
      QString texto = decimales == 2 ? want2 : want0;
      texto.remove(fs.DecimalSeparator);
      bool numero = false;
      // The flag numero also turns false when the digits do not fit 64 bits, so units claimed for
      // such a value count as a failure.
      unidadesBien = unidadesBien && texto.toLongLong(&numero) == unidades && numero;
    }
    // One report covers the four checks, so a value that fails several of them counts once towards
    // the limit.
    if (got2 != want2 || got0 != want0 || gotRound != wantRound || !unidadesBien) {
      ++failures;
      ADD_FAILURE() << "value " << std::hexfloat << x << std::defaultfloat << " (" << x
                    << "): \"0.00\" " << got2.toStdString() << " vs " << want2.toStdString()
                    << ", \"0\" " << got0.toStdString() << " vs " << want0.toStdString()
                    << ", rounded " << (gotRound ? std::bit_cast<double>(*gotRound) : NAN) << " vs "
                    << (wantRound ? std::bit_cast<double>(*wantRound) : NAN);
    }
  }
}

// One buffer goes through four appends with commas between them, so a writer that overwrote or cut
// earlier bytes would show in the final line.
TEST(FastFormat, AppendingKeepsWhatTheBufferHeld) {
  QByteArray line("A,");
  rtl::AppendFloat2(line, -1234.565, '.');
  line.append(',');
  // 1e20 is beyond the 64-bit integer range, about 9.22e18, so its 21 digits cannot come from a
  // plain integer conversion.
  rtl::AppendFloat0(line, 1e20);
  line.append(',');
  rtl::AppendMonthYear(line, rtl::EncodeDate(2026, 3, 31), '/');
  line.append(',');
  rtl::AppendIsoDate(line, rtl::EncodeDate(2026, 3, 31));
  EXPECT_EQ(line, QByteArray("A,-1234.57,100000000000000000000,03/2026,2026-03-31"));
}

TEST(FastFormat, DatesWriteAndFailAsTheGeneralFunctions) {
  std::mt19937_64 rng(31);
  // The upper end is the first day after 9999. The fixed values below stand on both sides of the
  // limits: -693593 is the first day and -693594 the one before it, 2958465.9999999 is still the
  // last day and 2958466 is past it. 45000.99999999 lies less than a millisecond before midnight,
  // where rounding the time could move the date.
  std::uniform_real_distribution<double> inCalendar(-693593.0, 2958466.0);  // 0001 .. 9999
  std::vector<double> values = {0.0,
                                -0.5,
                                -1.0,
                                -693593.0,
                                -693594.0,
                                2958465.9999999,
                                2958466.0,
                                45000.99999999,
                                1e12,
                                -1e12,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity()};
  for (int i = 0; i < 300'000; ++i) values.push_back(inCalendar(rng));
  // Arbitrary bit patterns fall far outside the calendar as often as near day zero, so the errors
  // are compared as well as the texts.
  for (int i = 0; i < 20'000; ++i) values.push_back(std::bit_cast<double>(rng()));

  const QChar separators[] = {QLatin1Char('/'), QLatin1Char('-'), QLatin1Char('.')};
  rtl::FormatSettings fs = rtltest::Locale("es_CO");
  const QString monthYear = QStringLiteral("mm/yyyy");
  const QString iso = QStringLiteral("yyyy-mm-dd");
  char buf[rtl::kFastDateMax];
  int failures = 0;
  for (std::size_t i = 0; i < values.size() && failures < 20; ++i) {
    const double x = values[i];
    // The separator is changed before FastSeparators::From reads it. In the other order the fast
    // side would write the separator of the previous round.
    fs.DateSeparator = separators[i % 3];
    const rtl::FastSeparators sep = rtl::FastSeparators::From(fs);
    const auto wantMy = Guard([&] { return rtl::FormatDateTime(monthYear, x, fs); });
    const auto gotMy = Guard([&] { return Bytes(buf, rtl::WriteMonthYear(buf, x, sep.date)); });
    // The hyphens of this pattern are literal, so the result must not follow DateSeparator;
    // WriteIsoDate accordingly takes no separator, while WriteMonthYear does.
    const auto wantIso = Guard([&] { return rtl::FormatDateTime(iso, x, fs); });
    const auto gotIso = Guard([&] { return Bytes(buf, rtl::WriteIsoDate(buf, x)); });
    if (gotMy != wantMy || gotIso != wantIso) {
      ++failures;
      ADD_FAILURE() << "date value " << x << ": " << gotMy.value_or("<error>").toStdString()
                    << " vs " << wantMy.value_or("<error>").toStdString() << ", "
                    << gotIso.value_or("<error>").toStdString() << " vs "
                    << wantIso.value_or("<error>").toStdString();
    }
  }
}

// One separator that does not fit is enough to make the pair unusable: the last case has an
// ordinary point for decimals and fails on its date separator alone.
TEST(FastFormat, SeparatorsBeyondOneByteLeaveTheGeneralPath) {
  struct Case {
    char16_t decimal;
    char16_t date;
    bool usable;
  } const cases[] = {
      {u'.', u'/', true},
      {u',', u'-', true},
      {u'\u066B', u'/', false},  // Arabic decimal separator
      {u'.', u'\u200F', false},
  };
  for (const Case& c : cases) {
    rtl::FormatSettings fs;
    fs.DecimalSeparator = QChar(c.decimal);
    fs.DateSeparator = QChar(c.date);
    const rtl::FastSeparators sep = rtl::FastSeparators::From(fs);
    EXPECT_EQ(sep.usable, c.usable) << int(c.decimal) << " " << int(c.date);
    // The byte values are compared only when usable is true; otherwise they carry no promise.
    if (sep.usable) {
      EXPECT_EQ(sep.decimal, static_cast<char>(c.decimal));
      EXPECT_EQ(sep.date, static_cast<char>(c.date));
    }
  }
}

}  // namespace
