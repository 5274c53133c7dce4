// FormatDateTime: a date-time pattern from the input with a value from the input, in three
// locales. No element of a pattern writes more than a long date or a month's name.

#include "FuzzPattern.h"

#include "platform/rtl/Patterns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzPattern(
      data, size,
      [](const QString& p, double v, const rtl::FormatSettings& fs) {
        return rtl::FormatDateTime(p, v, fs);
      },
      [](const QString& p) { return 64 * p.size() + 64; });
}
