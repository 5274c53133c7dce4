/*
 * Stores a dataset column as one typed vector chosen by the field type, beside a parallel vector
 * of null flags. Texts are kept once in a dictionary and the rows hold only their codes; a second
 * index maps raw UTF-8 bytes straight to those codes, so a repeated text is not decoded again.
 * Values enter through the Push methods, Append or Set and leave through Get, the numeric readers
 * or the sort keys. The null flags and the vector in use must grow and shrink together, because a
 * row number indexes both.
 */
#include "platform/data/ColumnStore.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <numeric>

namespace data::detail {

// Types without a case of their own, such as Memo and Blob, are stored as text. The 32-bit kind
// also holds Word, whose range of 0 to 65535 fits.
StoreKind StoreKindOf(TFieldType type) {
  switch (type) {
    case TFieldType::ShortInt:
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::Word:
      return StoreKind::I32;
    case TFieldType::LargeInt:
      return StoreKind::I64;
    case TFieldType::Float:
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
      return StoreKind::F64;
    case TFieldType::Currency:
      return StoreKind::Cur;
    case TFieldType::Boolean:
      return StoreKind::Bool;
    default:
      return StoreKind::Text;
  }
}

// Returns the code of a text, adding it when it is new. The table uses linear probing and its size
// is a power of two, so the mask replaces a modulo. A slot holds code + 1 because 0 marks a free
// slot: the first text gets code 0 and its slot holds 1.
std::uint32_t TextDict::Intern(const QString& s) {
  if (slots_.empty()) slots_.assign(64, 0);
  const std::size_t h = qHash(s);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const std::uint32_t slot = slots_[i];
    if (slot == 0) {
      const auto code = static_cast<std::uint32_t>(strings_.size());
      strings_.push_back(s);
      hashes_.push_back(h);
      slots_[i] = code + 1;
      // A new text can shift the rank of the others, so the cached ranks are dropped and Ranks()
      // rebuilds them on demand.
      ranks_.clear();
      // Keeping the table at most half full guarantees the free slot that ends a probe. The 33rd
      // text in 64 slots gives 66 > 64 and doubles the table to 128.
      if (strings_.size() * 2 > slots_.size()) Grow();
      return code;
    }
    if (hashes_[slot - 1] == h && strings_[slot - 1] == s) return slot - 1;
  }
}

// Only the slots are rebuilt, from the saved hashes. Codes do not change, so those already stored
// in rows stay valid.
void TextDict::Grow() {
  std::vector<std::uint32_t> bigger(slots_.size() * 2, 0);
  const std::size_t mask = bigger.size() - 1;
  for (std::uint32_t code = 0; code < strings_.size(); ++code) {
    std::size_t i = hashes_[code] & mask;
    while (bigger[i] != 0) i = (i + 1) & mask;
    bigger[i] = code + 1;
  }
  slots_ = std::move(bigger);
}

// Gives, for each code, its position in case-sensitive text order. With "b", "a", "c" as codes 0,
// 1, 2 the sorted order is 1, 0, 2 and the ranks are 1, 0, 2. The result is cached, and a size
// that differs from the number of texts marks it stale. The method is const yet fills the cache,
// so a first call must not run at the same time as another.
const std::vector<std::uint32_t>& TextDict::Ranks() const {
  if (ranks_.size() != strings_.size()) {
    std::vector<std::uint32_t> order(strings_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
      return QString::compare(strings_[a], strings_[b], Qt::CaseSensitive) < 0;
    });
    ranks_.assign(strings_.size(), 0);
    for (std::uint32_t r = 0; r < order.size(); ++r) ranks_[order[r]] = r;
  }
  return ranks_;
}

// Only uniqueness matters here, not ordering with other memory, so relaxed is enough. Counting
// starts at 1.
std::uint64_t TextDict::NewStamp() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// The copy takes a stamp of its own: from here on both dictionaries can grow apart and give the
// same code to different texts.
TextDict::TextDict(const TextDict& other)
    : stamp_(NewStamp()),
      strings_(other.strings_),
      hashes_(other.hashes_),
      slots_(other.slots_),
      ranks_(other.ranks_) {}

// The stamp travels with the contents, since the codes keep their meaning. The source is cleared
// and so gets a new stamp.
TextDict::TextDict(TextDict&& other) noexcept
    : stamp_(other.stamp_),
      strings_(std::move(other.strings_)),
      hashes_(std::move(other.hashes_)),
      slots_(std::move(other.slots_)),
      ranks_(std::move(other.ranks_)) {
  other.Clear();
}

TextDict& TextDict::operator=(const TextDict& other) {
  if (this != &other) {
    strings_ = other.strings_;
    hashes_ = other.hashes_;
    slots_ = other.slots_;
    ranks_ = other.ranks_;
    stamp_ = NewStamp();
  }
  return *this;
}

TextDict& TextDict::operator=(TextDict&& other) noexcept {
  if (this != &other) {
    strings_ = std::move(other.strings_);
    hashes_ = std::move(other.hashes_);
    slots_ = std::move(other.slots_);
    ranks_ = std::move(other.ranks_);
    stamp_ = other.stamp_;
    other.Clear();
  }
  return *this;
}

// Codes start again at 0 after this, so the old stamp must not go on identifying the contents.
void TextDict::Clear() {
  stamp_ = NewStamp();
  ReleaseStorage(strings_);
  ReleaseStorage(hashes_);
  ReleaseStorage(slots_);
  ReleaseStorage(ranks_);
}

// An estimate: two bytes per UTF-16 unit of capacity plus a flat 24 bytes per text, added to the
// vectors' own capacity.
std::size_t TextDict::MemoryBytes() const {
  std::size_t n = strings_.capacity() * sizeof(QString) + ranks_.capacity() * 4;
  for (const QString& s : strings_) n += static_cast<std::size_t>(s.capacity()) * 2 + 24;
  n += hashes_.capacity() * sizeof(std::size_t) + slots_.capacity() * 4;
  return n;
}

// The length seeds the hash, so inputs that differ only in trailing zero bytes do not start alike
// once the tail is padded. Eleven bytes take one full round and one round with the last three
// bytes zero-padded. The copy through memcpy allows any alignment; the result depends on the
// machine's byte order, so it suits in-memory use only.
std::uint64_t Utf8Index::Hash(const char* p, std::size_t n) {
  // Eight bytes at a time; the codes and dates of a movement are short.
  std::uint64_t h = static_cast<std::uint64_t>(n) * 0x9E3779B97F4A7C15ull;
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
  }
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  return h;
}

// Returns -1 for unknown bytes; the 64-bit result keeps that apart from every 32-bit code. The
// hash and the size are compared before the bytes, and an empty text never reaches memcmp.
std::int64_t Utf8Index::Find(const char* p, std::uint32_t n, std::uint64_t hash) const {
  if (slots_.empty()) return -1;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t slot = slots_[i];
    if (slot == 0) return -1;
    const Entry& e = entries_[slot - 1];
    if (e.hash == hash && e.size == n &&
        (n == 0 || std::memcmp(bytes_.data() + e.offset, p, n) == 0))
      return e.code;
  }
}

// The caller must have had a failed Find for these bytes, as duplicates are not checked. Past the
// limits the entry is silently left out, which costs only speed: CodeOfUtf8 then decodes the text
// and asks the dictionary each time.
void Utf8Index::Add(const char* p, std::uint32_t n, std::uint64_t hash, std::uint32_t code) {
  if (entries_.size() >= kMaxEntries || bytes_.size() + n > kMaxBytes) return;
  // Growing before the insertion keeps at least half the slots free, so probes end. The first
  // entry gives 2 > 0 and creates 64 slots; the 33rd gives 66 > 64 and doubles them.
  if ((entries_.size() + 1) * 2 > slots_.size()) {
    std::vector<std::uint32_t> bigger(slots_.empty() ? 64 : slots_.size() * 2, 0);
    const std::size_t mask = bigger.size() - 1;
    for (std::uint32_t k = 0; k < entries_.size(); ++k) {
      std::size_t i = entries_[k].hash & mask;
      while (bigger[i] != 0) i = (i + 1) & mask;
      bigger[i] = k + 1;
    }
    slots_ = std::move(bigger);
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  // The offset is the size of the byte store before the new bytes are appended, so this must come
  // before the insert. The slot then takes the new entry count, which is the entry's index + 1.
  entries_.push_back({hash, static_cast<std::uint32_t>(bytes_.size()), n, code});
  bytes_.insert(bytes_.end(), p, p + n);
  slots_[i] = static_cast<std::uint32_t>(entries_.size());
}

void Utf8Index::Clear() {
  ReleaseStorage(entries_);
  ReleaseStorage(slots_);
  ReleaseStorage(bytes_);
}

// Only the sized text types get a length limit; a memo or blob is never cut, whatever size is
// passed.
Column::Column(TFieldType type, int size) : type_(type), kind_(StoreKindOf(type)) {
  if (size > 0 && (type == TFieldType::String || type == TFieldType::FixedChar ||
                   type == TFieldType::WideString))
    cut_ = size;
}

void Column::Reserve(std::size_t rows) {
  nulls_.reserve(rows);
  switch (kind_) {
    case StoreKind::I32:
      i32_.reserve(rows);
      break;
    case StoreKind::I64:
    case StoreKind::Cur:
      i64_.reserve(rows);
      break;
    case StoreKind::F64:
      f64_.reserve(rows);
      break;
    case StoreKind::Text:
      codes_.reserve(rows);
      break;
    case StoreKind::Bool:
      bools_.reserve(rows);
      break;
  }
}

// The cut happens before interning, so texts that agree up to the limit share one code: with a
// limit of 3, "ABCDE" is stored as "ABC".
std::uint32_t Column::InternText(const rtl::Variant& v) {
  const QString s = v.ToString();
  if (cut_ > 0 && s.size() > cut_) return dict_.Intern(s.left(cut_));
  return dict_.Intern(s);
}

std::uint32_t Column::Intern(const QString& text) {
  return dict_.Intern(cut_ > 0 && text.size() > cut_ ? text.left(cut_) : text);
}

// Records the database's text for a value that could not be converted, while the row itself reads
// as null. The key is the row about to be added, so it must be taken before PushNull: with 5 rows
// present it is 5.
void Column::PushNotConverted(const QString& databaseText) {
  notConverted_[static_cast<std::uint32_t>(nulls_.size())] = databaseText;
  PushNull();
}

bool Column::FindNotConverted(std::uint32_t row, QString* databaseText) const {
  const auto it = notConverted_.find(row);
  if (it == notConverted_.end()) return false;
  if (databaseText) *databaseText = it->second;
  return true;
}

// Removes the notes of this row and those after it, so rows added later under the same numbers do
// not inherit them.
void Column::DropNotConvertedFrom(std::uint32_t row) {
  if (!notConverted_.empty())
    notConverted_.erase(notConverted_.lower_bound(row), notConverted_.end());
}

// A null still pushes a placeholder, which keeps the vectors the same length. For text the
// placeholder is code 0, which may belong to a real text or to none at all, so the null flag must
// be tested before the code is used.
void Column::Push(const rtl::Variant& v) {
  const bool null = v.IsEmptyOrNull();
  nulls_.push_back(null);
  switch (kind_) {
    case StoreKind::I32:
      i32_.push_back(null ? 0 : v.ToInt32());
      break;
    case StoreKind::I64:
      i64_.push_back(null ? 0 : v.ToInt64());
      break;
    case StoreKind::Cur:
      i64_.push_back(null ? 0 : v.CurrencyScaled());
      break;
    case StoreKind::F64:
      f64_.push_back(null ? 0.0
                          : (kind_ == StoreKind::F64 && v.Type() == rtl::VarType::Date
                                 ? v.ToDateTime()
                                 : v.ToDouble()));
      break;
    case StoreKind::Text:
      codes_.push_back(null ? 0 : InternText(v));
      break;
    case StoreKind::Bool:
      bools_.push_back(null ? 0 : (v.ToBoolean() ? 1 : 0));
      break;
  }
}

void Column::PushNull() {
  nulls_.push_back(true);
  switch (kind_) {
    case StoreKind::I32:
      i32_.push_back(0);
      break;
    case StoreKind::I64:
    case StoreKind::Cur:
      i64_.push_back(0);
      break;
    case StoreKind::F64:
      f64_.push_back(0.0);
      break;
    case StoreKind::Text:
      codes_.push_back(0);
      break;
    case StoreKind::Bool:
      bools_.push_back(0);
      break;
  }
}

// For the integer, currency and boolean kinds. A currency value must arrive already scaled by
// 10000, and a value for a 32-bit column must fit it, as the cast does not check.
void Column::PushInt(std::int64_t v) {
  nulls_.push_back(false);
  if (kind_ == StoreKind::I32)
    i32_.push_back(static_cast<std::int32_t>(v));
  else if (kind_ == StoreKind::Bool)
    bools_.push_back(v != 0 ? 1 : 0);
  else
    i64_.push_back(v);
}

// Valid only for a column of the F64 kind; in another the value would land in a vector that Get
// does not read.
void Column::PushF64(double v) {
  nulls_.push_back(false);
  f64_.push_back(v);
}

// Looks up the raw bytes first and decodes them only on a miss. The index stores the uncut bytes
// with the code of the cut text, so with a limit of 3 both "ABCDE" and "ABCXY" lead to the code of
// "ABC".
std::uint32_t Column::CodeOfUtf8(const char* p, std::uint32_t n) {
  const std::uint64_t h = Utf8Index::Hash(p, n);
  std::int64_t code = utf8_.Find(p, n, h);
  if (code < 0) {
    QString s = QString::fromUtf8(p, n);
    // A text of no more bytes than the size has no more characters either.
    if (cut_ > 0 && n > static_cast<std::uint32_t>(cut_) && s.size() > cut_) s.truncate(cut_);
    code = dict_.Intern(s);
    utf8_.Add(p, n, h, static_cast<std::uint32_t>(code));
  }
  return static_cast<std::uint32_t>(code);
}

void Column::PushUtf8(const char* p, std::uint32_t n) { PushCode(CodeOfUtf8(p, n)); }

// The code must come from this column's own dictionary, through Intern or CodeOfUtf8.
void Column::PushCode(std::uint32_t code) {
  nulls_.push_back(false);
  codes_.push_back(code);
}

// Does nothing when the column is already that short. Texts used only by the dropped rows remain
// in the dictionary.
void Column::Truncate(std::size_t rows) {
  if (nulls_.size() <= rows) return;
  DropNotConvertedFrom(static_cast<std::uint32_t>(rows));
  nulls_.resize(rows);
  switch (kind_) {
    case StoreKind::I32:
      i32_.resize(rows);
      break;
    case StoreKind::I64:
    case StoreKind::Cur:
      i64_.resize(rows);
      break;
    case StoreKind::F64:
      f64_.resize(rows);
      break;
    case StoreKind::Text:
      codes_.resize(rows);
      break;
    case StoreKind::Bool:
      bools_.resize(rows);
      break;
  }
}

// Adds the rows of a column of the same kind. For text, codes maps each code of the part to this
// column's code, and the caller prepares it.
void Column::Append(const Column& part, const std::vector<std::uint32_t>& codes) {
  // Taken before the flags grow, since it shifts the part's row numbers: row 2 of a part appended
  // to 100 rows becomes row 102.
  const auto base = static_cast<std::uint32_t>(nulls_.size());
  for (const auto& [row, text] : part.notConverted_) notConverted_[base + row] = text;
  nulls_.insert(nulls_.end(), part.nulls_.begin(), part.nulls_.end());
  switch (kind_) {
    case StoreKind::I32:
      i32_.insert(i32_.end(), part.i32_.begin(), part.i32_.end());
      break;
    case StoreKind::I64:
    case StoreKind::Cur:
      i64_.insert(i64_.end(), part.i64_.begin(), part.i64_.end());
      break;
    case StoreKind::F64:
      f64_.insert(f64_.end(), part.f64_.begin(), part.f64_.end());
      break;
    case StoreKind::Bool:
      bools_.insert(bools_.end(), part.bools_.begin(), part.bools_.end());
      break;
    case StoreKind::Text: {
      // Null rows skip the mapping: their placeholder code 0 has no entry in codes when the part's
      // dictionary is empty.
      const std::size_t rows = part.codes_.size();
      for (std::size_t r = 0; r < rows; ++r)
        codes_.push_back(part.nulls_[r] ? 0 : codes[part.codes_[r]]);
      break;
    }
  }
}

// Overwrites an existing row; the row must be below the current count. A replaced text stays in
// the dictionary.
void Column::Set(std::uint32_t row, const rtl::Variant& v) {
  // A value written over the cell is no longer the database's.
  if (!notConverted_.empty()) notConverted_.erase(row);
  const bool null = v.IsEmptyOrNull();
  nulls_[row] = null;
  switch (kind_) {
    case StoreKind::I32:
      i32_[row] = null ? 0 : v.ToInt32();
      break;
    case StoreKind::I64:
      i64_[row] = null ? 0 : v.ToInt64();
      break;
    case StoreKind::Cur:
      i64_[row] = null ? 0 : v.CurrencyScaled();
      break;
    case StoreKind::F64:
      f64_[row] = null ? 0.0 : (v.Type() == rtl::VarType::Date ? v.ToDateTime() : v.ToDouble());
      break;
    case StoreKind::Text:
      codes_[row] = null ? 0 : InternText(v);
      break;
    case StoreKind::Bool:
      bools_[row] = null ? 0 : (v.ToBoolean() ? 1 : 0);
      break;
  }
}

// The type and the length limit survive, so the column can be filled again.
void Column::Clear() {
  ReleaseStorage(nulls_);
  ReleaseStorage(i32_);
  ReleaseStorage(i64_);
  ReleaseStorage(f64_);
  ReleaseStorage(codes_);
  ReleaseStorage(bools_);
  dict_.Clear();
  utf8_.Clear();
  std::map<std::uint32_t, QString>().swap(notConverted_);
}

// Small integers are narrowed back from 32 bits so that the variant carries the width of the
// field's type, and the F64 kind gives a number for Float but a date for the date and time types.
rtl::Variant Column::Get(std::uint32_t row) const {
  if (nulls_[row]) return rtl::Variant::Null();
  switch (kind_) {
    case StoreKind::I32:
      switch (type_) {
        case TFieldType::ShortInt:
          return rtl::Variant(static_cast<std::int8_t>(i32_[row]));
        case TFieldType::SmallInt:
          return rtl::Variant(static_cast<std::int16_t>(i32_[row]));
        case TFieldType::Word:
          return rtl::Variant(static_cast<std::uint16_t>(i32_[row]));
        default:
          return rtl::Variant(i32_[row]);
      }
    case StoreKind::I64:
      return rtl::Variant(i64_[row]);
    case StoreKind::Cur:
      return rtl::Variant::FromCurrencyScaled(i64_[row]);
    case StoreKind::F64:
      if (type_ == TFieldType::Float) return rtl::Variant(f64_[row]);
      return rtl::Variant::FromDateTime(f64_[row]);
    case StoreKind::Text:
      return rtl::Variant(dict_.At(codes_[row]));
    case StoreKind::Bool:
      return rtl::Variant(bools_[row] != 0);
  }
  return rtl::Variant::Null();
}

// Does not look at the null flag: a null row reads as 0 through its placeholder. Currency is
// unscaled, so a stored 125000 gives 12.5.
double Column::NumberAt(std::uint32_t row) const {
  switch (kind_) {
    case StoreKind::I32:
      return i32_[row];
    case StoreKind::I64:
      return static_cast<double>(i64_[row]);
    case StoreKind::Cur:
      return static_cast<double>(i64_[row]) / 10000.0;
    case StoreKind::F64:
      return f64_[row];
    case StoreKind::Bool:
      return bools_[row] ? -1.0 : 0.0;  // True reads as -1
    case StoreKind::Text:
      return 0.0;
  }
  return 0.0;
}

// Currency comes back still scaled by 10000, and True is 1 here, not the -1 of NumberAt. Floating
// values lose their fraction, and text gives 0.
std::int64_t Column::IntAt(std::uint32_t row) const {
  switch (kind_) {
    case StoreKind::I32:
      return i32_[row];
    case StoreKind::I64:
    case StoreKind::Cur:
      return i64_[row];
    case StoreKind::Bool:
      return bools_[row];
    default:
      return static_cast<std::int64_t>(NumberAt(row));
  }
}

// Maps a value to an unsigned key whose order follows the value's, with 0 kept for null so that
// nulls sort first. For integers, flipping the sign bit puts negatives below positives: -1 becomes
// 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000.
std::uint64_t Column::SortKey(std::uint32_t row) const {
  if (nulls_[row]) return 0;
  constexpr std::uint64_t kSign = 1ull << 63;
  switch (kind_) {
    case StoreKind::I32:
      return static_cast<std::uint64_t>(static_cast<std::int64_t>(i32_[row])) ^ kSign;
    case StoreKind::I64:
    case StoreKind::Cur: {
      const std::uint64_t k = static_cast<std::uint64_t>(i64_[row]) ^ kSign;
      return k == 0 ? 1 : k;  // keep 0 for null
    }
    case StoreKind::F64: {
      double d = f64_[row];
      if (d == 0.0) d = 0.0;  // -0 sorts as 0
      const auto bits = std::bit_cast<std::uint64_t>(d);
      // Positive doubles already order by their bits and only need the top bit set to rise above
      // the negatives. Negative ones order backwards, so all bits are inverted: -2.0 gives
      // 0x3FFFFFFFFFFFFFFF, -1.0 gives 0x400FFFFFFFFFFFFF and 1.0 gives 0xBFF0000000000000.
      const std::uint64_t k = (bits & kSign) ? ~bits : (bits | kSign);
      return k == 0 ? 1 : k;
    }
    case StoreKind::Text:
      // Text keys are ranks within this column's dictionary, so they cannot be compared with
      // another column's, nor with keys taken before a new text was added.
      return static_cast<std::uint64_t>(dict_.Ranks()[codes_[row]]) + 1;
    case StoreKind::Bool:
      return static_cast<std::uint64_t>(bools_[row]) + 1;
  }
  return 0;
}

// Returns -1, 0 or 1, with nulls equal to one another and before any value, as in SortKey.
int Column::CompareRows(std::uint32_t a, std::uint32_t b) const {
  const bool na = nulls_[a], nb = nulls_[b];
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  switch (kind_) {
    case StoreKind::Text: {
      // A text has exactly one code in the dictionary, so equal codes settle the comparison
      // without reading the strings.
      if (codes_[a] == codes_[b]) return 0;
      const int c = QString::compare(dict_.At(codes_[a]), dict_.At(codes_[b]), Qt::CaseSensitive);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case StoreKind::F64:
      return f64_[a] < f64_[b] ? -1 : (f64_[b] < f64_[a] ? 1 : 0);
    default: {
      // Currency compares by its scaled integers, which avoids rounding, and booleans as 0 and 1.
      const std::int64_t x = IntAt(a), y = IntAt(b);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
  }
}

// The null flags count as one bit per row. The byte index and the texts of unconverted values are
// not part of the sum.
std::size_t Column::MemoryBytes() const {
  return nulls_.capacity() / 8 + i32_.capacity() * 4 + i64_.capacity() * 8 + f64_.capacity() * 8 +
         codes_.capacity() * 4 + bools_.capacity() + dict_.MemoryBytes();
}

// An empty variant becomes an explicit Null. A value of exactly the field's type skips the
// conversion.
rtl::Variant CoerceForColumn(const TField& field, const rtl::Variant& v) {
  if (v.IsEmptyOrNull()) return rtl::Variant::Null();
  // Texts always go through Coerce, which cuts them to the field's size.
  if (!IsTextType(field.DataType()) && StoresAsIs(field, v)) return v;
  return field.Coerce(v);
}

// The match is strict: an Integer variant for a LargeInt field gives false, though it would fit.
// Types without a case, such as Word or Date, give false for any value that is not null. For text,
// true says nothing about length.
bool StoresAsIs(const TField& field, const rtl::Variant& v) {
  if (v.IsEmptyOrNull()) return true;
  const rtl::VarType t = v.Type();
  switch (field.DataType()) {
    case TFieldType::String:
    case TFieldType::FixedChar:
    case TFieldType::WideString:
      if (t == rtl::VarType::String) return true;
      break;
    case TFieldType::Memo:
    case TFieldType::WideMemo:
    case TFieldType::Blob:
      if (t == rtl::VarType::String) return true;
      break;
    case TFieldType::SmallInt:
      if (t == rtl::VarType::SmallInt) return true;
      break;
    case TFieldType::Integer:
      if (t == rtl::VarType::Integer) return true;
      break;
    case TFieldType::LargeInt:
      if (t == rtl::VarType::Int64) return true;
      break;
    case TFieldType::Float:
      if (t == rtl::VarType::Double) return true;
      break;
    case TFieldType::Currency:
      if (t == rtl::VarType::Currency) return true;
      break;
    case TFieldType::DateTime:
      if (t == rtl::VarType::Date) return true;
      break;
    case TFieldType::Boolean:
      if (t == rtl::VarType::Boolean) return true;
      break;
    default:
      break;
  }
  return false;
}

}  // namespace data::detail
