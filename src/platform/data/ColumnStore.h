#pragma once

// Storage of a dataset's rows, one typed vector per column. Texts are kept once in a
// dictionary per column and the rows hold 32-bit codes: the movement columns repeat a few
// hundred distinct texts over a million rows.

#include "platform/data/Field.h"
#include "platform/data/FieldTypes.h"
#include "platform/rtl/Variant.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace data::detail {

// Empties a container and gives its storage back: "v = {}" assigns an empty list and keeps
// the storage, which for a million rows is tens of megabytes held after a close.
template <class C>
void ReleaseStorage(C& c) {
  C().swap(c);
}

enum class StoreKind : std::uint8_t { I32, I64, F64, Cur, Text, Bool };

StoreKind StoreKindOf(TFieldType type);

class TextDict {
 public:
  TextDict() : stamp_(NewStamp()) {}
  // A copy may grow apart from its original: it gets a stamp of its own. A move takes the
  // stamp along, and the emptied source a new one.
  TextDict(const TextDict& other);
  TextDict(TextDict&& other) noexcept;
  TextDict& operator=(const TextDict& other);
  TextDict& operator=(TextDict&& other) noexcept;

  std::uint32_t Intern(const QString& s);
  const QString& At(std::uint32_t code) const { return strings_[code]; }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(strings_.size()); }
  // Rank of each code in text order (case-sensitive, as variants compare), built on demand.
  const std::vector<std::uint32_t>& Ranks() const;
  void Clear();
  std::size_t MemoryBytes() const;
  // Names what the codes mean: texts are only ever added, so an answer kept per code stays
  // right while the stamp is the same. Unique across dictionaries, renewed by Clear.
  std::uint64_t Stamp() const { return stamp_; }

 private:
  static std::uint64_t NewStamp();
  void Grow();

  std::uint64_t stamp_;

  std::vector<QString> strings_;
  std::vector<std::size_t> hashes_;  // of each string
  // Open addressing: code + 1 of the string in each slot, 0 for an empty slot.
  std::vector<std::uint32_t> slots_;
  mutable std::vector<std::uint32_t> ranks_;
};

// Codes of the texts a bulk load has met, by their UTF-8 bytes: a text a driver gives
// again is found without being decoded. Bounded (past the bound, new texts are decoded
// every time) and dropped when the load ends.
class Utf8Index {
 public:
  static std::uint64_t Hash(const char* p, std::size_t n);
  // The code of the bytes when met before; -1 otherwise.
  std::int64_t Find(const char* p, std::uint32_t n, std::uint64_t hash) const;
  void Add(const char* p, std::uint32_t n, std::uint64_t hash, std::uint32_t code);
  void Clear();

 private:
  static constexpr std::size_t kMaxEntries = 1u << 16;
  static constexpr std::size_t kMaxBytes = 4u << 20;
  struct Entry {
    std::uint64_t hash;
    std::uint32_t offset, size, code;
  };
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // entry + 1, 0 for an empty slot
  std::vector<char> bytes_;
};

class Column {
 public:
  // size: texts longer than it are cut to it (0: kept whole).
  Column(TFieldType type, int size);

  TFieldType Type() const { return type_; }
  StoreKind Kind() const { return kind_; }
  std::size_t Rows() const { return nulls_.size(); }

  void Reserve(std::size_t rows);
  // value must already be of the field's type (TField::Coerce) or null; a text longer than
  // the field's size is cut here.
  void Push(const rtl::Variant& value);
  void Set(std::uint32_t row, const rtl::Variant& value);
  void Clear();
  // Typed appends of the bulk loader; the caller has checked that the value is what the
  // column stores (PushInt: I32 in the type's range, I64 or Bool; PushF64: F64; PushUtf8:
  // Text, cut here to the size).
  void PushNull();
  void PushInt(std::int64_t value);
  void PushF64(double value);
  void PushUtf8(const char* text, std::uint32_t bytes);
  void Truncate(std::size_t rows);  // drops the rows from `rows` on
  // Loading apart from the dataset, on a reader thread: a column of the same type and size
  // that holds no rows serves as the reader's dictionary (CodeOfUtf8: the code of the
  // bytes, cut to the size, interned there); the rows go to another one, a part, with
  // PushCode. Append then adds the part's rows here: the values copied, each text code
  // mapped through `codes` (the reader's code -> ours, see Intern) for a text column.
  std::uint32_t CodeOfUtf8(const char* text, std::uint32_t bytes);
  void PushCode(std::uint32_t code);
  std::uint32_t Intern(const QString& text);  // cut to the size here
  void Append(const Column& part, const std::vector<std::uint32_t>& codes);
  void EndBulk() { utf8_.Clear(); }

  // A cell whose database value did not convert to the column's type: null, with that value
  // as text kept apart. Only loads that keep the database's values make them.
  void PushNotConverted(const QString& databaseText);
  // Whether the row's cell is one of those; its text in `databaseText` when given. The
  // common case (none in the column) is a test of an empty map.
  bool NotConverted(std::uint32_t row, QString* databaseText) const {
    return !notConverted_.empty() && FindNotConverted(row, databaseText);
  }
  bool AnyNotConverted() const { return !notConverted_.empty(); }

  bool IsNull(std::uint32_t row) const { return nulls_[row]; }
  rtl::Variant Get(std::uint32_t row) const;
  // Numeric reading of a non-null cell of a numeric or date-time column.
  double NumberAt(std::uint32_t row) const;
  std::int64_t IntAt(std::uint32_t row) const;  // I32 / I64 / Bool
  // The cell as stored, for a caller that knows the kind (I32, I64, F64).
  std::int32_t I32At(std::uint32_t row) const { return i32_[row]; }
  std::int64_t I64At(std::uint32_t row) const { return i64_[row]; }
  double F64At(std::uint32_t row) const { return f64_[row]; }
  std::uint32_t CodeAt(std::uint32_t row) const { return codes_[row]; }
  const QString& TextAt(std::uint32_t row) const { return dict_.At(codes_[row]); }
  const TextDict& Dict() const { return dict_; }

  // Order-preserving key, 0 for null: sorting by it orders like CompareRows.
  std::uint64_t SortKey(std::uint32_t row) const;
  int CompareRows(std::uint32_t a, std::uint32_t b) const;  // nulls first

  std::size_t MemoryBytes() const;

 private:
  std::uint32_t InternText(const rtl::Variant& v);
  bool FindNotConverted(std::uint32_t row, QString* databaseText) const;
  void DropNotConvertedFrom(std::uint32_t row);

  TFieldType type_;
  StoreKind kind_;
  int cut_ = 0;  // texts longer than this keep their first cut_ characters; 0: no limit
  std::vector<bool> nulls_;
  std::vector<std::int32_t> i32_;
  std::vector<std::int64_t> i64_;  // I64 and Cur (ten-thousandths)
  std::vector<double> f64_;
  std::vector<std::uint32_t> codes_;
  std::vector<std::uint8_t> bools_;
  TextDict dict_;
  Utf8Index utf8_;
  // Row -> the database's text of each cell that did not convert; rare, hence a map.
  std::map<std::uint32_t, QString> notConverted_;
};

// Converts a value for a column of field's type: a value of exactly the stored type passes
// untouched, anything else goes through field.Coerce (which raises naming the field).
rtl::Variant CoerceForColumn(const TField& field, const rtl::Variant& value);
// Whether value is null or already of exactly the type the column stores (a text may still
// need cutting to the size, which Column::Push does).
bool StoresAsIs(const TField& field, const rtl::Variant& value);

}  // namespace data::detail
