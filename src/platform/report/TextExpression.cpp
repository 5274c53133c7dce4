/*
 * Cuts a memo's text into literal pieces and bracketed fields once, then builds the final string
 * from them as often as needed. The constructor scans for brackets and fills the segment list,
 * with AddLiteral joining neighbouring plain text. Evaluate walks that list in order and asks the
 * caller's callbacks for the value of each field.
 */
#include "platform/report/TextExpression.h"

#include <QRegularExpression>

namespace report {

namespace {

// [Source."FIELD"]: the quotes are what tells a field from a variable.
const QRegularExpression& FieldPattern() {
  // The raw string needs its own delimiter because the pattern itself contains a parenthesis
  // followed by a quote.
  static const QRegularExpression re(
      QStringLiteral(R"re(^\s*([A-Za-z_][A-Za-z0-9_]*)\."([^"]+)"\s*$)re"));
  return re;
}

const QRegularExpression& VariablePattern() {
  // The lazy tail leaves trailing blanks out of the capture while inner ones stay: "[ My var ]"
  // gives "My var".
  static const QRegularExpression re(QStringLiteral(R"(^\s*([A-Za-z_][A-Za-z0-9_ ]*?)\s*$)"));
  return re;
}

}  // namespace

TextExpression::TextExpression(const QString& text) {
  qsizetype pos = 0;
  while (pos < text.size()) {
    const qsizetype open = text.indexOf(QLatin1Char('['), pos);
    if (open < 0) break;
    const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
    if (close < 0) break;
    const QString inner = text.mid(open + 1, close - open - 1);
    Segment seg;
    bool known = true;
    // The fixed names are compared exactly and before the patterns, since DATE and TIME would also
    // match as variables. "[date]" or "[ DATE ]" is therefore a variable.
    if (inner == QLatin1String("PAGE#")) {
      seg.kind = Kind::Page;
    } else if (inner == QLatin1String("TOTALPAGES#")) {
      seg.kind = Kind::TotalPages;
    } else if (inner == QLatin1String("DATE")) {
      seg.kind = Kind::Date;
    } else if (inner == QLatin1String("TIME")) {
      seg.kind = Kind::Time;
    } else if (const auto m = FieldPattern().match(inner); m.hasMatch()) {
      seg.kind = Kind::Field;
      seg.text = m.captured(1);
      seg.field = m.captured(2);
    } else if (const auto v = VariablePattern().match(inner); v.hasMatch()) {
      seg.kind = Kind::Variable;
      seg.text = v.captured(1);
    } else {
      known = false;
    }
    if (!known) {
      // Not a field: the bracket is plain text; look for the next one after it.
      AddLiteral(text.mid(pos, open + 1 - pos));
      pos = open + 1;
      continue;
    }
    AddLiteral(text.mid(pos, open - pos));
    segments_.push_back(seg);
    pos = close + 1;
  }
  // Also takes the rest of the text when a bracket has no closing partner.
  AddLiteral(text.mid(pos));
}

void TextExpression::AddLiteral(const QString& text) {
  if (text.isEmpty()) return;
  if (!segments_.empty() && segments_.back().kind == Kind::Literal) {
    segments_.back().text += text;
    return;
  }
  segments_.push_back(Segment{Kind::Literal, text, {}});
}

// An empty text has no segments and counts as constant; it evaluates to an empty string.
bool TextExpression::IsConstant() const {
  for (const Segment& s : segments_) {
    if (s.kind != Kind::Literal) return false;
  }
  return true;
}

QString TextExpression::Evaluate(const Values& values) const {
  QString out;
  for (const Segment& s : segments_) {
    switch (s.kind) {
      case Kind::Literal:
        out += s.text;
        break;
      case Kind::Page:
        // Calling an empty std::function throws, so each callback is tested first and a field
        // without one adds nothing.
        if (values.page) out += values.page();
        break;
      case Kind::TotalPages:
        if (values.totalPages) out += values.totalPages();
        break;
      case Kind::Date:
        if (values.date) out += values.date();
        break;
      case Kind::Time:
        if (values.time) out += values.time();
        break;
      case Kind::Field:
        if (values.field) out += values.field(s.text, s.field);
        break;
      case Kind::Variable:
        if (values.variable) out += values.variable(s.text);
        break;
    }
  }
  return out;
}

}  // namespace report
