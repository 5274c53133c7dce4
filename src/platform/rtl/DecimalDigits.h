#pragma once

// The shortest decimal digits of a double and their rounding half away from zero: what the
// number patterns and the fixed-pattern writers both round on.

#include <charconv>

namespace rtl::detail {

// The value as 0.d1d2d3... x 10^exp, digits without trailing zeros; no digits means zero.
struct Digits {
  char d[32];
  int n = 0;
  int exp = 0;

  char At(int pos) const { return pos >= 0 && pos < n ? d[pos] : '0'; }

  // Keeps `keep` digits, rounding half away from zero on the decimal form.
  void RoundTo(int keep) {
    if (keep >= n) return;
    if (keep < 0) {
      n = 0;
      return;
    }
    const bool up = d[keep] >= '5';
    n = keep;
    if (up) {
      int i = n - 1;
      while (i >= 0 && d[i] == '9') --i;
      if (i < 0) {
        d[0] = '1';
        n = 1;
        ++exp;
      } else {
        ++d[i];
        n = i + 1;
      }
    }
    while (n > 0 && d[n - 1] == '0') --n;
  }
};

// Shortest decimal form that reads back as the same double (|value|, finite).
inline Digits ShortestDigits(double value) {
  Digits g;
  if (value == 0) return g;
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const char* q = buf;
  const char* end = res.ptr;
  for (; q < end && *q != 'e'; ++q)
    if (*q >= '0' && *q <= '9' && g.n < 32) g.d[g.n++] = *q;
  int e = 0;
  if (q < end) std::from_chars(q + (q[1] == '+' ? 2 : 1), end, e);
  g.exp = e + 1;
  while (g.n > 0 && g.d[g.n - 1] == '0') --g.n;
  return g;
}

}  // namespace rtl::detail
