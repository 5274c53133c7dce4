// FormatFloat: a number pattern from the input with a value from the input, in three
// locales. The text never grows beyond what the pattern and the widest double can give.

#include "FuzzPattern.h"

#include "platform/rtl/Patterns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzPattern(
      data, size,
      [](const QString& p, double v, const rtl::FormatSettings& fs) {
        return rtl::FormatFloat(p, v, fs);
      },
      // Every character of the pattern gives at most two (a digit and a group separator),
      // and the integer part of the largest double is 309 digits with their 102 separators.
      [](const QString& p) { return 2 * p.size() + 420; });
}
