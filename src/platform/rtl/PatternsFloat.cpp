// Number patterns (FormatFloat).

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Patterns.h"

#include "platform/rtl/DecimalDigits.h"
#include "platform/rtl/PatternsInternal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace rtl {

namespace {

enum class Kind { Literal, IntDigit, FracDigit, Point, Exponent };

// One element of a section in output order. Which fields count depends on kind: index for the
// digit placeholders, text for literals, the exp fields for the exponent.
struct Item {
  Kind kind = Kind::Literal;
  int index = 0;  // placeholder number, left to right, within its part
  QString text;   // Literal
  char16_t expChar = 'E';
  bool expPlus = false;  // "E+" writes the sign of positive exponents too
  int expDigits = 0;
};

struct Section {
  std::vector<Item> items;
  bool empty = true;
  int intDigits = 0;   // placeholders before the decimal point
  int fracDigits = 0;  // placeholders after it
  int minInt = 0;      // integer digits always written ('0' forces those to its right)
  int minFrac = 0;     // fraction digits always written (up to the last '0')
  bool grouping = false;
  bool scientific = false;
};

// The parts of a pattern between semicolons: the first for positive values and for those whose own
// section is missing or empty, the second for negatives, the third for zero. count includes empty
// sections.
struct ParsedFloat {
  Section sections[3];
  int count = 0;
};

// Turns one section into items in a single pass. Plain characters gather in pending, and flush
// must run before any other item is pushed, or the literal would land after it. A comma leaves no
// item behind: wherever it stands, it just turns grouping on.
Section ParseSection(const QChar* p, qsizetype n) {
  Section s;
  s.empty = n == 0;
  bool seenPoint = false;
  int firstIntZero = -1;
  int lastFracZero = -1;
  QString pending;
  auto flush = [&] {
    if (pending.isEmpty()) return;
    Item it;
    it.kind = Kind::Literal;
    it.text = pending;
    s.items.push_back(std::move(it));
    pending.clear();
  };
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i].unicode();
    if (c == '"' || c == '\'') {
      // Quoted literal; an unterminated one runs to the end of the section.
      qsizetype j = i + 1;
      while (j < n && p[j].unicode() != c) ++j;
      pending.append(p + i + 1, j - i - 1);
      i = j;
      continue;
    }
    // Once an exponent has been read, '0', '#', '.' and ',' are plain text, so the placeholder
    // counts no longer change.
    if ((c == '0' || c == '#') && !s.scientific) {
      flush();
      Item it;
      if (!seenPoint) {
        it.kind = Kind::IntDigit;
        it.index = s.intDigits;
        if (c == '0' && firstIntZero < 0) firstIntZero = s.intDigits;
        ++s.intDigits;
      } else {
        it.kind = Kind::FracDigit;
        it.index = s.fracDigits;
        if (c == '0') lastFracZero = s.fracDigits;
        ++s.fracDigits;
      }
      s.items.push_back(std::move(it));
      continue;
    }
    if (c == '.' && !s.scientific) {
      if (!seenPoint) {
        flush();
        seenPoint = true;
        Item it;
        it.kind = Kind::Point;
        s.items.push_back(std::move(it));
      }
      continue;  // later points are ignored
    }
    if (c == ',' && !s.scientific) {
      s.grouping = true;
      continue;
    }
    // An E without a sign after it stays literal text. The zeros after the sign set the least
    // number of exponent digits, capped at 4.
    if ((c == 'E' || c == 'e') && !s.scientific && i + 1 < n &&
        (p[i + 1].unicode() == '+' || p[i + 1].unicode() == '-')) {
      flush();
      Item it;
      it.kind = Kind::Exponent;
      it.expChar = c;
      it.expPlus = p[i + 1].unicode() == '+';
      qsizetype j = i + 2;
      while (j < n && p[j].unicode() == '0') ++j;
      it.expDigits = static_cast<int>(std::min<qsizetype>(j - (i + 2), 4));
      s.items.push_back(std::move(it));
      s.scientific = true;
      i = j - 1;
      continue;
    }
    pending.append(QChar(c));
  }
  flush();
  // For "#,##0.0#" there are 4 integer placeholders with the first '0' at index 3, so minInt is 4
  // - 3 = 1; the last fraction '0' has index 0, so minFrac is 1.
  s.minInt = firstIntZero < 0 ? 0 : s.intDigits - firstIntZero;
  s.minFrac = lastFracZero + 1;
  return s;
}

ParsedFloat ParseFloatPattern(const QString& pattern) {
  ParsedFloat parsed;
  const QChar* p = pattern.constData();
  const qsizetype n = pattern.size();
  qsizetype start = 0;
  char16_t quote = 0;
  // The extra step at i == n acts as a closing semicolon, so the last section is stored even when
  // a quote is still open. Semicolons inside quotes do not split, and text after the third section
  // is ignored.
  for (qsizetype i = 0; i <= n && parsed.count < 3; ++i) {
    const char16_t c = i < n ? p[i].unicode() : u';';
    if (quote != 0) {
      if (c == quote) quote = 0;
      if (i < n) continue;
    } else if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (c == ';' || i == n) {
      parsed.sections[parsed.count++] = ParseSection(p + start, i - start);
      start = i + 1;
    }
  }
  return parsed;
}

using detail::Digits;
using detail::ShortestDigits;

// Cuts the digits to what the section can show. g.exp is the number of digits before the decimal
// point, so 1234.567 with two fraction placeholders keeps 4 + 2 = 6 digits. Render expects digits
// already rounded this way.
void RoundFor(const Section& s, Digits& g) {
  if (g.n == 0) return;
  if (s.scientific)
    g.RoundTo(std::max(s.intDigits + s.fracDigits, 1));
  else
    g.RoundTo(g.exp + s.fracDigits);
}

void Render(const Section& s, const Digits& g, bool minus, const FormatSettings& fs,
            detail::OutBuffer& out) {
  // In scientific form the exponent moves so that the integer placeholders are filled.
  const int shift = s.scientific ? s.intDigits : g.exp;
  // 1234.5 with "0.00E+00" has g.exp 4 and one integer placeholder, so the exponent is 3. Zero
  // gets exponent 0.
  const int exponent = s.scientific && g.n > 0 ? g.exp - s.intDigits : 0;
  const int sigInt = g.n == 0 ? 0 : std::max(shift, 0);
  const int intLen = std::max(sigInt, s.minInt);
  // Leading zeros that '0' placeholders force: 5 with "000" has one digit of its own and minInt 3,
  // so pad is 2 and the result is "005".
  const int pad = intLen - sigInt;
  auto intDigit = [&](int k) { return k < pad ? '0' : g.At(k - pad); };

  // Finds the last fraction digit that is not zero, so that '#' placeholders drop trailing zeros;
  // minFrac then restores those that '0' demands.
  int fracLen = 0;
  for (int j = s.fracDigits - 1; j >= 0; --j)
    if (g.At(shift + j) != '0') {
      fracLen = j + 1;
      break;
    }
  fracLen = std::max(fracLen, s.minFrac);

  const bool group = s.grouping && !s.scientific && fs.ThousandSeparator != QChar();
  bool intStarted = false;
  auto putIntDigit = [&](int k) {
    out.PutAscii(intDigit(k));
    const int fromRight = intLen - 1 - k;
    if (group && fromRight > 0 && fromRight % 3 == 0) out.Put(fs.ThousandSeparator);
  };
  // Digits beyond the integer placeholders go where the first of them stands.
  auto startInt = [&] {
    if (intStarted) return;
    intStarted = true;
    // For 1234 with "0.00", three digits are written here and the lone placeholder writes the
    // fourth. With no more digits than placeholders the loop does nothing.
    for (int k = 0; k < intLen - s.intDigits; ++k) putIntDigit(k);
  };

  if (minus) out.PutAscii('-');
  for (const Item& it : s.items) {
    switch (it.kind) {
      case Kind::Literal:
        out.Put(it.text);
        break;
      case Kind::IntDigit: {
        startInt();
        // Placeholders are matched to digits from the right. A negative k means the number is
        // shorter than the pattern, and that '#' writes nothing.
        const int k = intLen - (s.intDigits - it.index);
        if (k >= 0) putIntDigit(k);
        break;
      }
      case Kind::Point:
        // Needed for patterns such as ".00", where no integer placeholder has written the integer
        // digits yet.
        startInt();
        if (fracLen > 0) out.Put(fs.DecimalSeparator);
        break;
      case Kind::FracDigit:
        startInt();
        if (it.index < fracLen) out.PutAscii(g.At(shift + it.index));
        break;
      case Kind::Exponent: {
        startInt();
        out.Put(it.expChar);
        if (exponent < 0)
          out.PutAscii('-');
        else if (it.expPlus)
          out.PutAscii('+');
        out.PutNumber(exponent < 0 ? -exponent : exponent, it.expDigits);
        break;
      }
    }
  }
}

}  // namespace

// Picks the section by the sign of the value, rounds for it, then picks again if nothing is left
// after rounding. Not-a-number, infinities and an empty pattern never reach the parser.
QString FormatFloat(const QString& pattern, double value, const FormatSettings& fs) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  if (pattern.isEmpty()) return FloatToStr(value, fs);

  thread_local detail::PatternCache<ParsedFloat> cache;
  const auto parsed = cache.Get(pattern, ParseFloatPattern);
  const ParsedFloat& pf = *parsed;
  auto usable = [&](int i) { return i < pf.count && !pf.sections[i].empty; };

  const bool negative = value < 0;
  int si = 0;
  if (value == 0)
    si = usable(2) ? 2 : 0;
  else if (negative && usable(1))
    si = 1;

  Digits g = ShortestDigits(std::fabs(value));
  RoundFor(pf.sections[si], g);
  // A negative section brings its own marks, so the minus is written just when a negative value
  // falls back on the first section.
  bool minus = negative && si == 0;
  // With "0.00", -0.004 loses all its digits here and comes out as "0.00".
  if (g.n == 0) {
    // Rounded to zero: the zero section if there is one, else the first, never a sign.
    minus = false;
    si = usable(2) ? 2 : 0;
  }
  const Section& s = pf.sections[si];
  if (s.empty) return FloatToStr(value, fs);

  detail::OutBuffer out;
  Render(s, g, minus, fs, out);
  return out.Take();
}

}  // namespace rtl
