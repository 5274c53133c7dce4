#include "platform/data/sql/SqlText.h"

namespace sql {

namespace {

bool IsNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

// When a quoted literal, a quoted identifier or a comment starts at i, the index just past
// its end (the text's length when it is not closed); otherwise i itself.
qsizetype SkipInert(const QString& t, qsizetype i) {
  const qsizetype n = t.size();
  const QChar c = t[i];
  if (c == u'\'' || c == u'"') {
    qsizetype j = i + 1;
    while (j < n) {
      if (t[j] == c) {
        // A doubled quote stands for the quote itself.
        if (j + 1 < n && t[j + 1] == c) {
          j += 2;
          continue;
        }
        return j + 1;
      }
      ++j;
    }
    return n;
  }
  if (c == u'-' && i + 1 < n && t[i + 1] == u'-') {
    qsizetype j = i + 2;
    while (j < n && t[j] != u'\n' && t[j] != u'\r') ++j;
    return j;
  }
  if (c == u'/' && i + 1 < n && t[i + 1] == u'*') {
    const qsizetype end = t.indexOf(QLatin1String("*/"), i + 2);
    return end < 0 ? n : end + 2;
  }
  return i;
}

}  // namespace

std::vector<ParamOccurrence> ScanParams(const QString& text) {
  std::vector<ParamOccurrence> out;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const qsizetype skipped = SkipInert(text, i);
    if (skipped != i) {
      i = skipped;
      continue;
    }
    const QChar c = text[i];
    if (c == u':') {
      if (i + 1 < n && text[i + 1] == u':') {
        // A cast: the type name after it is no parameter.
        i += 2;
        while (i < n && IsNameChar(text[i])) ++i;
        continue;
      }
      if (i + 1 < n && IsNameStart(text[i + 1])) {
        qsizetype j = i + 2;
        while (j < n && IsNameChar(text[j])) ++j;
        out.push_back({text.mid(i + 1, j - i - 1), i, j - i});
        i = j;
        continue;
      }
    } else if (IsNameChar(c)) {
      // Skip whole words, so that a colon inside a name-like run (none in SQL) or a
      // word ending just before "::" is handled at the colon.
      while (i < n && IsNameChar(text[i])) ++i;
      continue;
    }
    ++i;
  }
  return out;
}

QStringList ParamNames(const QString& text) {
  QStringList names;
  for (const ParamOccurrence& p : ScanParams(text)) {
    if (!names.contains(p.name, Qt::CaseInsensitive)) names.append(p.name);
  }
  return names;
}

PositionalText ToPositional(const QString& text, const std::vector<QString>& markers) {
  PositionalText out;
  qsizetype last = 0;
  for (const ParamOccurrence& p : ScanParams(text)) {
    out.text += QStringView(text).mid(last, p.position - last);
    const auto at = static_cast<size_t>(out.names.size());
    if (at < markers.size() && !markers[at].isEmpty())
      out.text += markers[at];
    else
      out.text += u'?';
    out.names.append(p.name);
    last = p.position + p.length;
  }
  out.text += QStringView(text).mid(last);
  return out;
}

bool HasSecondStatement(const QString& text) {
  const qsizetype n = text.size();
  bool ended = false;  // a ";" was seen
  qsizetype i = 0;
  while (i < n) {
    const qsizetype skipped = SkipInert(text, i);
    if (skipped != i) {
      // A comment after the last ";" is no statement; a quoted text is.
      const QChar c = text[i];
      if (ended && (c == u'\'' || c == u'"')) return true;
      i = skipped;
      continue;
    }
    const QChar c = text[i];
    if (c == u';')
      ended = true;
    else if (ended && !c.isSpace())
      return true;
    ++i;
  }
  return false;
}

namespace {

// Matches "{IF name}" or "{FI}" at i; sets the marker's length and, for IF, the name.
enum class Marker { None, If, Fi };

Marker MatchMarker(const QString& t, qsizetype i, qsizetype& length, QString& name) {
  if (t[i] != u'{') return Marker::None;
  const qsizetype close = t.indexOf(u'}', i + 1);
  if (close < 0) return Marker::None;
  const QString inner = t.mid(i + 1, close - i - 1).trimmed();
  length = close - i + 1;
  if (inner.compare(QLatin1String("fi"), Qt::CaseInsensitive) == 0) return Marker::Fi;
  if (inner.size() > 3 && inner.left(2).compare(QLatin1String("IF"), Qt::CaseInsensitive) == 0 &&
      inner[2].isSpace()) {
    name = inner.mid(3).trimmed();
    return Marker::If;
  }
  return Marker::None;
}

}  // namespace

QString ExpandMarkers(const QString& text, const QString& driverName) {
  if (!text.contains(u'{')) return text;
  QString out;
  out.reserve(text.size());
  // One entry per open block: whether its text is kept. Text is kept only when every
  // enclosing block keeps it.
  std::vector<bool> keep;
  const auto keeping = [&keep] {
    for (bool k : keep)
      if (!k) return false;
    return true;
  };
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const qsizetype skipped = SkipInert(text, i);
    if (skipped != i) {
      if (keeping()) out += QStringView(text).mid(i, skipped - i);
      i = skipped;
      continue;
    }
    qsizetype length = 0;
    QString name;
    switch (MatchMarker(text, i, length, name)) {
      case Marker::If:
        keep.push_back(name.compare(driverName, Qt::CaseInsensitive) == 0);
        i += length;
        continue;
      case Marker::Fi:
        if (!keep.empty()) {
          keep.pop_back();
          i += length;
          continue;
        }
        break;  // a stray {fi} is text
      case Marker::None:
        break;
    }
    if (keeping()) out += text[i];
    ++i;
  }
  return out;
}

}  // namespace sql
