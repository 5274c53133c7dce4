#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace rtl {

// Trims characters of code 32 or less, as the runtime's Trim did.
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// Raises or lowers ASCII letters only; other characters stay.
QString UpperCaseAscii(const QString& s);
QString LowerCaseAscii(const QString& s);

// 0-based position of the first occurrence of needle in haystack ignoring case, -1 if none.
qsizetype PosText(const QString& needle, const QString& haystack);
// Every occurrence of `from` replaced by `to`, ignoring case.
QString ReplaceAllText(const QString& s, const QString& from, const QString& to);

// An unsorted list of texts that keeps duplicates and empty entries in the order added.
class StringList {
 public:
  StringList() = default;

  qsizetype Count() const { return items_.size(); }
  const QString& operator[](qsizetype i) const;  // raises EListError out of range
  QString& operator[](qsizetype i);
  void Add(const QString& s) { items_.push_back(s); }
  void Insert(qsizetype i, const QString& s);
  void Delete(qsizetype i);
  void Clear() { items_.clear(); }
  qsizetype IndexOf(const QString& s) const;  // ignoring case, -1 if none

  // Every entry followed by CR LF.
  QString Text() const;
  // Split at CR LF, CR or LF.
  void SetText(const QString& text);

  const std::vector<QString>& Items() const { return items_; }

 private:
  std::vector<QString> items_;
};

}  // namespace rtl
