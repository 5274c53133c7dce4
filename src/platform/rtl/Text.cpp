/*
 * Text helpers and the list of lines used with them. The trimming and case functions work on
 * character codes alone, while searching, replacing and list lookup ignore case through Qt.
 * Functions that change nothing hand back the string they were given. List positions are 0-based
 * and checked before the vector is touched, raising EListError when out of range. Text and SetText
 * turn the list into one string and back.
 */
#include "platform/rtl/Text.h"

#include "platform/rtl/Exception.h"

namespace rtl {

namespace {

bool IsTrimmed(QChar c) { return c.unicode() <= 32; }

[[noreturn]] void RaiseIndex(qsizetype i) {
  throw EListError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(i));
}

}  // namespace

QString Trim(const QString& s) {
  qsizetype first = 0;
  qsizetype last = s.size();
  while (first < last && IsTrimmed(s[first])) ++first;
  while (last > first && IsTrimmed(s[last - 1])) --last;
  // Returning s itself shares its data instead of allocating a copy.
  if (first == 0 && last == s.size()) return s;
  return s.mid(first, last - first);
}

QString TrimLeft(const QString& s) {
  qsizetype first = 0;
  while (first < s.size() && IsTrimmed(s[first])) ++first;
  return first == 0 ? s : s.mid(first);
}

QString TrimRight(const QString& s) {
  qsizetype last = s.size();
  while (last > 0 && IsTrimmed(s[last - 1])) --last;
  return last == s.size() ? s : s.left(last);
}

QString UpperCaseAscii(const QString& s) {
  QString r = s;
  for (QChar& c : r) {
    // The two cases of an ASCII letter lie 32 codes apart, so 'a' (97) becomes 'A' (65); accented
    // letters are outside the range and stay.
    if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - ('a' - 'A'));
  }
  return r;
}

QString LowerCaseAscii(const QString& s) {
  QString r = s;
  for (QChar& c : r) {
    if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
  }
  return r;
}

// An empty needle is never found, as with the runtime's Pos.
qsizetype PosText(const QString& needle, const QString& haystack) {
  if (needle.isEmpty()) return -1;
  return haystack.indexOf(needle, 0, Qt::CaseInsensitive);
}

// Scans left to right and resumes after each replacement, so a replacement that contains
// the searched text is never searched again.
QString ReplaceAllText(const QString& s, const QString& from, const QString& to) {
  if (from.isEmpty()) return s;
  QString out;
  qsizetype start = 0;
  for (;;) {
    const qsizetype at = s.indexOf(from, start, Qt::CaseInsensitive);
    if (at < 0) break;
    out.append(QStringView(s).mid(start, at - start));
    out.append(to);
    start = at + from.size();
  }
  // from is not empty, so any match moves start past 0; a start of 0 therefore means nothing was
  // found.
  if (start == 0) return s;
  out.append(QStringView(s).mid(start));
  return out;
}

const QString& StringList::operator[](qsizetype i) const {
  if (i < 0 || i >= Count()) RaiseIndex(i);
  return items_[static_cast<size_t>(i)];
}

QString& StringList::operator[](qsizetype i) {
  if (i < 0 || i >= Count()) RaiseIndex(i);
  return items_[static_cast<size_t>(i)];
}

void StringList::Insert(qsizetype i, const QString& s) {
  // Unlike the other index checks, this one accepts i == Count(), which appends.
  if (i < 0 || i > Count()) RaiseIndex(i);
  items_.insert(items_.begin() + i, s);
}

void StringList::Delete(qsizetype i) {
  if (i < 0 || i >= Count()) RaiseIndex(i);
  items_.erase(items_.begin() + i);
}

// Returns the first match when entries repeat.
qsizetype StringList::IndexOf(const QString& s) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].compare(s, Qt::CaseInsensitive) == 0) return static_cast<qsizetype>(i);
  }
  return -1;
}

// An entry that itself contains a line break comes back from SetText as several entries.
QString StringList::Text() const {
  qsizetype size = 0;
  for (const QString& item : items_) size += item.size() + 2;
  QString r;
  r.reserve(size);
  for (const QString& item : items_) {
    r.append(item);
    r.append(QLatin1String("\r\n"));
  }
  return r;
}

// A line break at the very end closes the last line and adds no empty entry.
void StringList::SetText(const QString& text) {
  items_.clear();
  qsizetype start = 0;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text[i];
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      items_.push_back(text.mid(start, i - start));
      // Steps over the LF of a CR LF pair, which would otherwise count as a second break and add
      // an empty entry.
      if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // Keeps a last line that has no break after it; empty text leaves the list empty.
  if (start < n) items_.push_back(text.mid(start));
}

}  // namespace rtl
