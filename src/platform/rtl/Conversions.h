#pragma once

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"

#include <QString>

#include <cstdint>

namespace rtl {

// Text to number with the locale's decimal separator (no grouping, optional sign and
// exponent, surrounding blanks allowed). The empty text, two decimal separators or letters
// raise EConvertError naming the text: "'12x' no es un número válido".
double StrToFloat(const QString& text, const FormatSettings& fs = CurrentFormatSettings());
bool TryStrToFloat(const QString& text, double& value,
                   const FormatSettings& fs = CurrentFormatSettings());

// Decimal with optional sign, or hexadecimal with a leading '$' (also 0x). Raises
// EConvertError "'abc' no es un número entero válido"; out of range raises it too.
std::int32_t StrToInt(const QString& text);
bool TryStrToInt(const QString& text, std::int32_t& value);
std::int64_t StrToInt64(const QString& text);
bool TryStrToInt64(const QString& text, std::int64_t& value);

QString IntToStr(std::int64_t value);

// The general float-to-text conversion: the shortest form that reads back as the same
// value with at most 15 significant digits, the locale's decimal separator, no grouping,
// exponent notation ("1.5E20", "1E-5") for decimal exponents >= 15 or <= -5.
QString FloatToStr(double value, const FormatSettings& fs = CurrentFormatSettings());

// Dates and times in the locale's short date and long time patterns.
QString DateToStr(TDateTime value, const FormatSettings& fs = CurrentFormatSettings());
QString TimeToStr(TDateTime value, const FormatSettings& fs = CurrentFormatSettings());
// Date, and the time when it is not midnight.
QString DateTimeToStr(TDateTime value, const FormatSettings& fs = CurrentFormatSettings());

// A date in the order of the short date pattern with the date separator (day and month
// alone are of the current year; two-digit years fall within 50 years of now; a four-digit
// year first reads year-month-day, also as ISO "2024-02-29"), optionally followed by a time
// "h:nn[:ss[.zzz]]" with an AM/PM marker or not; StrToDateTime also takes a time alone.
// Raise EConvertError "'x' no es una fecha válida" ("... una hora válida",
// "... una fecha y hora válida").
TDateTime StrToDate(const QString& text, const FormatSettings& fs = CurrentFormatSettings());
TDateTime StrToTime(const QString& text, const FormatSettings& fs = CurrentFormatSettings());
TDateTime StrToDateTime(const QString& text, const FormatSettings& fs = CurrentFormatSettings());
bool TryStrToDate(const QString& text, TDateTime& value,
                  const FormatSettings& fs = CurrentFormatSettings());
bool TryStrToTime(const QString& text, TDateTime& value,
                  const FormatSettings& fs = CurrentFormatSettings());
bool TryStrToDateTime(const QString& text, TDateTime& value,
                      const FormatSettings& fs = CurrentFormatSettings());

}  // namespace rtl
