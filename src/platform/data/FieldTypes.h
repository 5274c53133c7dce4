#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace data {

class TDataSet;

// Data types of fields and parameters. Unknown is the "not set" type of a parameter.
enum class TFieldType {
  Unknown,
  String,      // variable-length text of at most Size characters
  FixedChar,   // fixed-length text column; kept as received, cut to Size
  WideString,  // Unicode text of at most Size characters
  Memo,        // long text, single-byte in packets
  WideMemo,    // long Unicode text
  ShortInt,    // int8
  SmallInt,    // int16
  Integer,     // int32
  LargeInt,    // int64
  Word,        // uint16
  Float,       // double
  Currency,    // four decimals
  Date,
  Time,
  DateTime,
  Boolean,
  Blob,  // bytes
};

enum class TFieldKind { Data, Calculated, Lookup };

enum class TDataSetState { Inactive, Browse, Edit, Insert, CalcFields };

// "String", "SmallInt", ... for messages.
QString FieldTypeName(TFieldType type);

bool IsTextType(TFieldType type);      // String, FixedChar, WideString, Memo, WideMemo
bool IsIntegerType(TFieldType type);   // ShortInt, SmallInt, Integer, LargeInt, Word
bool IsNumericType(TFieldType type);   // integers, Float, Currency
bool IsDateTimeType(TFieldType type);  // Date, Time, DateTime

// One column of a dataset's structure, as a provider, a query or a data packet gives it.
struct TFieldDef {
  TFieldDef() = default;
  TFieldDef(QString name, TFieldType type, int size = 0, bool required = false)
      : Name(std::move(name)), DataType(type), Size(size), Required(required) {}

  QString Name;
  TFieldType DataType = TFieldType::Unknown;
  int Size = 0;  // characters of a text column; 0 = unbounded
  bool Required = false;
  // Calculated and look-up fields are defined beside the data columns; a data packet or
  // a provider only ever gives Data.
  TFieldKind Kind = TFieldKind::Data;
  QString KeyFields;  // look-up: fields of this dataset, "A;B"
  TDataSet* LookupDataSet = nullptr;
  QString LookupKeyFields;    // look-up: fields of the look-up dataset
  QString LookupResultField;  // look-up: the field whose value is shown
  QString DisplayLabel;       // empty: the name
};

class TFieldDefs {
 public:
  TFieldDef& Add(const QString& name, TFieldType type, int size = 0, bool required = false);
  int Count() const { return static_cast<int>(defs_.size()); }
  const TFieldDef& operator[](int i) const;  // raises EListError out of range
  TFieldDef& operator[](int i);
  int IndexOf(const QString& name) const;  // ignoring case; -1 if none
  void Clear() { defs_.clear(); }
  const std::vector<TFieldDef>& Items() const { return defs_; }

 private:
  std::vector<TFieldDef> defs_;
};

}  // namespace data
