#pragma once

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"

#include <QString>

namespace rtl {

// Number patterns: digit placeholders 0 and #, '.' for the locale's decimal separator,
// ',' for grouping, E+ E- e+ e- exponents, quoted literals ("..." and '...'), and up to
// three ';' sections (positive;negative;zero). Halves are rounded away from zero, judged
// on the shortest decimal form that reads back as the same double (2.345 -> "2.35").
// An empty pattern gives the general conversion (FloatToStr).
QString FormatFloat(const QString& pattern, double value,
                    const FormatSettings& fs = CurrentFormatSettings());

// Date-time patterns: d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z
// zzz t tt am/pm a/p ampm c, '/' and ':' as the locale's separators, quoted literals;
// m right after h (or hh) means minutes. Spans format their time of day.
QString FormatDateTime(const QString& pattern, TDateTime value,
                       const FormatSettings& fs = CurrentFormatSettings());

}  // namespace rtl
