#pragma once

// The few fixed patterns an export writes for every line ("0.00", "0", "mm/yyyy" and
// "yyyy-mm-dd"), written as bytes straight into the caller's buffer. Each gives exactly
// what FormatFloat / FormatDateTime give for that pattern, without a QString or a pattern
// parse per value; the rounding to hundredths comes from the same digits as the text.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/DecimalDigits.h"
#include "platform/rtl/FormatSettings.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace rtl {

// The separators the fast paths write. Only single-byte (ASCII) separators can be written
// as bytes; for any other locale `usable` is false and the caller keeps the general path.
struct FastSeparators {
  char decimal = '.';
  char date = '/';
  bool usable = true;

  static FastSeparators From(const FormatSettings& fs);
};

// The longest text of a number pattern: the 309 integer digits of the largest double,
// a sign, the separator and two decimals.
inline constexpr std::size_t kFastNumberMax = 320;
// Of a date pattern: "mm/yyyy" and "yyyy-mm-dd".
inline constexpr std::size_t kFastDateMax = 10;

// A double rounded for "0.00" (decimals = 2) or "0" (decimals = 0), halves away from zero
// on its shortest decimal form. Not finite values stay as they are and write as the
// general function does ("NAN", "INF", "-INF").
class FastFixed {
 public:
  FastFixed(double value, int decimals);

  // Writes the text at `out` (room for kFastNumberMax bytes); returns the end.
  char* Write(char* out, char decimalSeparator) const;
  void AppendTo(QByteArray& out, char decimalSeparator) const;
  // The rounded value as reading the text back gives it; raises EConvertError for a value
  // that is not finite, as reading "NAN" or "INF" does.
  double Value() const;
  // The rounded value in hundredths ("0.00") or units ("0"), signed, as the written text
  // reads in those units, when it is known without the text: false for values that are
  // not finite or that were rounded from their digits (13 or more integer digits, or next
  // to a half), whose text the caller reads instead.
  bool Escalado(std::int64_t& unidades) const;

 private:
  // Most amounts are far from a half: rounded from their exact value, no digits needed.
  bool RoundScaled();

  double value_;
  int decimals_;
  bool finite_;
  bool minus_ = false;
  bool scaled_ = false;
  std::int64_t units_ = 0;  // |value| in hundredths (or units), rounded, when scaled_
  detail::Digits digits_;   // value = 0.d1d2...dn x 10^exp, rounded
};

// FormatFloat("0.00", value, fs) and FormatFloat("0", value, fs) as bytes.
char* WriteFloat2(char* out, double value, char decimalSeparator);
char* WriteFloat0(char* out, double value);
void AppendFloat2(QByteArray& out, double value, char decimalSeparator);
void AppendFloat0(QByteArray& out, double value);
// StrToFloat(FormatFloat("0.00", value, fs), fs).
double RoundHundredths(double value);

// FormatDateTime("mm/yyyy", value, fs) and FormatDateTime("yyyy-mm-dd", value, fs) as
// bytes; values outside the calendar raise the same EConvertError.
char* WriteMonthYear(char* out, TDateTime value, char dateSeparator);
char* WriteIsoDate(char* out, TDateTime value);
void AppendMonthYear(QByteArray& out, TDateTime value, char dateSeparator);
void AppendIsoDate(QByteArray& out, TDateTime value);

}  // namespace rtl
