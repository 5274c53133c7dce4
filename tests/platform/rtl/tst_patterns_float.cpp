// Number patterns: placeholders, rounding of halves, grouping, exponents, literals and
// sections, in several locales.

#include "platform/rtl/Patterns.h"

#include "RtlTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Drives FormatFloat through tables of locale, pattern, value and expected text. Most tests only
// build rows and pass them to RunCases, which fetches the locale by name, formats and compares.
// The tables move from plain rounding through placeholders, grouping, exponents and literals to
// sections. The last test adds broken patterns and extreme values, where for many combinations
// just the length of the result is checked.
struct Case {
  const char* locale;
  const char* pattern;
  double value;
  const char* expected;
};

// Failures do not stop the loop, so one run shows every broken row; locale, pattern and value in
// the message identify it.
void RunCases(const Case* cases, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    const QString got =
        rtl::FormatFloat(QString::fromUtf8(c.pattern), c.value, rtltest::Locale(c.locale));
    EXPECT_EQ(got, QString::fromUtf8(c.expected))
        << c.locale << " pattern [" << c.pattern << "] value " << c.value;
  }
}

// 1.005 is stored as slightly less than 1.005, so rounding the binary value would give 1.00. The
// digits are taken from the shortest decimal text that reads back as the same double, here
// "1.005", and the half is then rounded away from zero to 1.01. 2.5 giving 3 rules out rounding
// halves to even.
TEST(FormatFloat, HalvesRoundAwayFromZeroOnTheShortestDecimalForm) {
  static const Case cases[] = {
      {"en_US", "0.00", 2.345, "2.35"},
      {"en_US", "0.00", 0.125, "0.13"},
      {"en_US", "0.00", -0.125, "-0.13"},
      {"en_US", "0.00", 1.005, "1.01"},
      {"en_US", "0.00", 2.675, "2.68"},
      {"en_US", "0.00", 0.0, "0.00"},
      {"en_US", "0.00", 1234.5, "1234.50"},
      {"en_US", "0.00", 0.994, "0.99"},
      {"en_US", "0.00", 0.995, "1.00"},
      {"en_US", "0.00", 9.995, "10.00"},
      {"en_US", "0", 12.5, "13"},
      {"en_US", "0", -12.5, "-13"},
      {"en_US", "0", 900.0, "900"},
      {"en_US", "0", 0.5, "1"},
      {"en_US", "0", 0.49999, "0"},
      {"en_US", "0", 2.5, "3"},
      {"en_US", "0", 999.5, "1000"},
      {"en_US", "0.0", 0.05, "0.1"},
      {"en_US", "0.0", 0.04, "0.0"},
      {"en_US", "0.000", 1.0005, "1.001"},
      {"en_US", "0.0000", 0.00005, "0.0001"},
      {"en_US", "0", 1e15 + 0.5, "1000000000000001"},
      {"en_US", "0", 123456789012.0, "123456789012"},
  };
  RunCases(cases, std::size(cases));
}

// The outermost zeros set the forced span, and a hash inside it counts as a zero: "#0#" writes 5
// as "05". Integer digits beyond the placeholders are still written, as 1234 with "00#" shows,
// while surplus decimals are rounded off. A value that rounds to zero loses its minus sign.
TEST(FormatFloat, ZerosAreForcedAndHashesOptional) {
  static const Case cases[] = {
      {"en_US", "00#", 7, "007"},
      {"en_US", "00#", 1234, "1234"},
      {"en_US", "000", 0, "000"},
      {"en_US", "#", 0, ""},
      {"en_US", "#", 5, "5"},
      {"en_US", "#.##", 0.5, ".5"},
      {"en_US", "#.##", 1.0, "1"},
      {"en_US", "#.##", 1.239, "1.24"},
      {"en_US", "0.##", 3.1, "3.1"},
      {"en_US", "0.0#", 3.0, "3.0"},
      {"en_US", "0.0#", 3.456, "3.46"},
      {"en_US", "#0.00", 0.5, "0.50"},
      {"en_US", ".00", 12.5, "12.50"},
      {"en_US", "#0#", 5, "05"},
      {"en_US", "0.00", -0.001, "0.00"},
      {"en_US", "#", -0.3, ""},
  };
  RunCases(cases, std::size(cases));
}

// A comma switches grouping on wherever it stands: "0," writes 1234 as "1,234" and does not divide
// by a thousand. Rounding comes first, so 999.999 becomes 1000.00 and only then gets its
// separator. Forced zeros are grouped as well, giving "000,005". The pattern itself keeps comma
// and point in every locale.
TEST(FormatFloat, GroupsThousandsAndUsesTheLocaleSeparators) {
  static const Case cases[] = {
      {"en_US", "#,##0.00", 1234567.891, "1,234,567.89"},
      {"en_US", "#,##0.00", 12, "12.00"},
      {"en_US", "#,##0.00", -1234.5, "-1,234.50"},
      {"en_US", "#,##0.00", 999.999, "1,000.00"},
      {"en_US", "#,##0", 100, "100"},
      {"en_US", "#,##0", 1000, "1,000"},
      {"en_US", "#,#", 1234567, "1,234,567"},
      {"en_US", "000,000", 5, "000,005"},
      {"en_US", "0,", 1234, "1,234"},
      {"es_CO", "#,##0.00", 1234567.891, "1.234.567,89"},
      {"es_CO", "0.00", 2.345, "2,35"},
      {"nl_NL", "#,##0.00", -1234.5, "-1.234,50"},
      {"nl_NL", "0.##", 0.5, "0,5"},
      {"de_DE", "#,##0.000", 1234.5678, "1.234,568"},
      {"es_ES", "#,##0", 1234567, "1.234.567"},
  };
  RunCases(cases, std::size(cases));
}

// The integer placeholders fix how many digits precede the point: 12345 is "1.23E+04" with one and
// "12.3E+3" with two. Rounding may add a digit, so 9.996 becomes 10.00 and must be shifted again
// to "1.00E+01". "E+" writes the exponent's sign for both directions, "E-" only a minus; the zeros
// after it set the least number of digits.
TEST(FormatFloat, ExponentsMoveTheDecimalPointToFillTheIntegerPlaceholders) {
  static const Case cases[] = {
      {"en_US", "0.00E+00", 12345, "1.23E+04"},   {"en_US", "0.00E+00", 0.00012345, "1.23E-04"},
      {"en_US", "0.00E+00", 0, "0.00E+00"},       {"en_US", "0.00E+00", -12345, "-1.23E+04"},
      {"en_US", "0.00E+00", 9.996, "1.00E+01"},   {"en_US", "0.00E-00", 12345, "1.23E04"},
      {"en_US", "0.00E-00", 0.012, "1.20E-02"},   {"en_US", "0.###E-0", 12345, "1.235E4"},
      {"en_US", "0.###e+0", 0.001, "1e-3"},       {"en_US", "0.###e+0", 0.0015, "1.5e-3"},
      {"en_US", "00.0E+0", 12345, "12.3E+3"},     {"en_US", "0E+000", 5e100, "5E+100"},
      {"en_US", "0.0E+0", 1.25e-300, "1.3E-300"}, {"es_CO", "0.00E+00", 12345, "1,23E+04"},
  };
  RunCases(cases, std::size(cases));
}

// Quotes must be recognised before sections are split, or the semicolon in "a;b" would cut the
// pattern in two. The minus sign goes ahead of a leading literal: "-$5.00".
TEST(FormatFloat, QuotedLiteralsAreCopiedAndProtectTheirCharacters) {
  static const Case cases[] = {
      {"en_US", "\"$\"#,##0.00", 1234.5, "$1,234.50"},
      {"en_US", "0 'kg'", 5, "5 kg"},
      {"en_US", "\"a;b\"0", 5, "a;b5"},
      {"en_US", "'0.#,E+'0", 5, "0.#,E+5"},
      {"en_US", "\"$\"0.00", -5, "-$5.00"},
      {"en_US", "0' unterminated", 5, "5 unterminated"},
      {"en_US", "[0]", 5, "[5]"},
  };
  RunCases(cases, std::size(cases));
}

// A negative section receives the magnitude without a sign, which is why "(0.00)" needs no minus.
// An empty negative section falls back to the first one, and there the sign returns: "0;;'zero'"
// gives "-5". Sections after the third are ignored.
TEST(FormatFloat, SectionsSplitPositiveNegativeAndZero) {
  static const Case cases[] = {
      {"en_US", "0.00;(0.00);'zero'", 1.5, "1.50"},
      {"en_US", "0.00;(0.00);'zero'", -1.5, "(1.50)"},
      {"en_US", "0.00;(0.00);'zero'", 0, "zero"},
      // Rounded to zero is zero: the zero section, and never a sign.
      {"en_US", "0.00;(0.00);'zero'", -0.001, "zero"},
      {"en_US", "0.00;(0.00)", -0.001, "0.00"},
      {"en_US", "0;;'zero'", -5, "-5"},
      {"en_US", "0;;'zero'", 0, "zero"},
      {"en_US", "0;'neg'", -5, "neg"},
      {"en_US", "0;-0", 0, "0"},
      {"en_US", "0;0;0;extra", -3, "3"},
      {"en_US", "", 1.5, "1.5"},
      {"es_CO", "", -2.25, "-2,25"},
  };
  RunCases(cases, std::size(cases));
}

// Nonsense and extreme input gives text, never a crash or an endless loop.
TEST(FormatFloat, MalformedPatternsAndExtremeValuesGiveDefinedText) {
  // A second decimal point is skipped, so "0.00.00" acts as four decimals. An E without sign and
  // digits is plain text. NaN and infinities bypass the pattern altogether.
  static const Case cases[] = {
      {"en_US", "0.00.00", 1.5, "1.5000"},
      {"en_US", "\"", 1.5, ""},
      {"en_US", ";", 1.5, "1.5"},
      {"en_US", ";;", 0, "0"},
      {"en_US", "abc", 5, "abc"},
      {"en_US", "0E", 5, "5E"},
      {"en_US", "0", std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {"en_US", "0", std::numeric_limits<double>::infinity(), "INF"},
      {"en_US", "0", -std::numeric_limits<double>::infinity(), "-INF"},
      {"en_US", "0.00", 1e-320, "0.00"},
  };
  RunCases(cases, std::size(cases));
  const char* odd[] = {"E+",         "e-000000000", "0.0E+",
                       ",,,",        "..",          "#E+#",
                       "'",          "0;",          ";0",
                       "#,##0.00;;", "0E+0E+0",     "00000000000000000000000000000000.0000000000"};
  const double values[] = {0,
                           1,
                           -1,
                           0.5,
                           1e300,
                           -1e-300,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min()};
  for (const char* p : odd)
    for (double v : values) {
      const QString s = rtl::FormatFloat(QString::fromUtf8(p), v, rtltest::Locale("en_US"));
      // The largest double has 309 integer digits and at most 102 group separators, so 1000 leaves
      // ample room for sign, decimals and exponent while still catching runaway output.
      EXPECT_LT(s.size(), 1000) << p;
    }
  // The integer part of a huge value is written out in full.
  const QString big = rtl::FormatFloat(QStringLiteral("#,##0"), 1e300, rtltest::Locale("en_US"));
  // 1e300 has 301 integer digits, and a separator after each group of three from the right makes
  // (301 - 1) / 3 = 100 more characters.
  EXPECT_EQ(big.size(), 301 + 100);
  EXPECT_TRUE(big.startsWith(QLatin1String("1,000,000,")));
}

}  // namespace
