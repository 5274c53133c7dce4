#pragma once

// Shared machinery of the two pattern engines: an output buffer that lives on the stack
// (one allocation for the result) and a small per-thread cache of parsed patterns.

#include <QString>

#include <array>
#include <cstddef>
#include <memory>

namespace rtl::detail {

class OutBuffer {
 public:
  void Put(char16_t c) {
    if (size_ == buf_.size()) Spill();
    buf_[size_++] = c;
  }
  void Put(QChar c) { Put(c.unicode()); }
  void PutAscii(char c) { Put(static_cast<char16_t>(static_cast<unsigned char>(c))); }
  void Put(const QString& s) { Put(s.constData(), s.size()); }
  void Put(const QChar* s, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i) Put(s[i].unicode());
  }
  // Non-negative number with at least minDigits digits.
  void PutNumber(long long value, int minDigits) {
    char digits[24];
    int n = 0;
    unsigned long long v = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                     : static_cast<unsigned long long>(value);
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0 && n < 24);
    if (value < 0) PutAscii('-');
    for (int i = n; i < minDigits; ++i) PutAscii('0');
    while (n > 0) PutAscii(digits[--n]);
  }
  QString Take() {
    if (spill_.isEmpty())
      return QString(reinterpret_cast<const QChar*>(buf_.data()), static_cast<qsizetype>(size_));
    Spill();
    return std::move(spill_);
  }

 private:
  void Spill() {
    spill_.append(reinterpret_cast<const QChar*>(buf_.data()), static_cast<qsizetype>(size_));
    size_ = 0;
  }

  std::array<char16_t, 128> buf_;
  std::size_t size_ = 0;
  QString spill_;
};

// A handful of parsed patterns per thread, keyed by the pattern's text. Programs format
// with a few fixed patterns, so a tiny round-robin cache hits nearly always.
template <typename Parsed, std::size_t N = 8>
class PatternCache {
 public:
  // Shared ownership: a nested pattern (a date inside "c") may evict the entry that the
  // outer call is still reading.
  template <typename ParseFn>
  std::shared_ptr<const Parsed> Get(const QString& pattern, ParseFn parse) {
    for (std::size_t i = 0; i < N; ++i) {
      const std::size_t k = (last_ + i) % N;
      if (entries_[k].parsed && entries_[k].key == pattern) {
        last_ = k;
        return entries_[k].parsed;
      }
    }
    Entry& e = entries_[next_];
    e.key = pattern;
    e.parsed = std::make_shared<const Parsed>(parse(pattern));
    last_ = next_;
    next_ = (next_ + 1) % N;
    return e.parsed;
  }

 private:
  struct Entry {
    QString key;
    std::shared_ptr<const Parsed> parsed;
  };
  std::array<Entry, N> entries_;
  std::size_t last_ = 0;
  std::size_t next_ = 0;
};

}  // namespace rtl::detail
