#pragma once

#include "platform/data/FieldTypes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace data {

// Direction of a statement parameter; Unknown is "not set".
enum class TParamType { Unknown, Input, Output, InputOutput, Result };

// A named, typed value of a statement or a provider request. The typed setters set the
// data type as well; SetValue on a parameter whose type is not set takes the type from the
// value. A parameter starts null.
class TParam {
 public:
  TParam() = default;
  TParam(const QString& name, TFieldType type = TFieldType::Unknown,
         TParamType paramType = TParamType::Unknown);

  const QString& Name() const { return name_; }
  void SetName(const QString& name) { name_ = name; }
  TFieldType DataType() const { return dataType_; }
  void SetDataType(TFieldType type) { dataType_ = type; }
  TParamType ParamType() const { return paramType_; }
  void SetParamType(TParamType type) { paramType_ = type; }
  int Size() const { return size_; }
  void SetSize(int size) { size_ = size; }

  const rtl::Variant& Value() const { return value_; }
  void SetValue(const rtl::Variant& value);
  bool IsNull() const { return value_.IsEmptyOrNull(); }
  void Clear() { value_ = rtl::Variant::Null(); }

  void SetAsString(const QString& value);
  void SetAsSmallInt(std::int16_t value);
  void SetAsInteger(std::int32_t value);
  void SetAsLargeInt(std::int64_t value);
  void SetAsFloat(double value);
  void SetAsCurrency(double value);
  void SetAsDate(rtl::TDateTime value);  // the day only
  void SetAsDateTime(rtl::TDateTime value);
  void SetAsTime(rtl::TDateTime value);
  void SetAsBoolean(bool value);

  // Reading a null parameter gives 0 / the empty text, as fields do.
  QString AsString() const;
  std::int16_t AsSmallInt() const;
  std::int32_t AsInteger() const;
  std::int64_t AsLargeInt() const;
  double AsFloat() const;
  rtl::TDateTime AsDateTime() const;
  bool AsBoolean() const;

  void Assign(const TParam& other);

 private:
  QString name_;
  TFieldType dataType_ = TFieldType::Unknown;
  TParamType paramType_ = TParamType::Unknown;
  int size_ = 0;
  rtl::Variant value_ = rtl::Variant::Null();
};

// An ordered collection of parameters; names are found without regard to case. References
// returned stay valid until the parameter is removed (Clear, Assign).
class TParams {
 public:
  TParams() = default;
  TParams(const TParams& other) { Assign(other); }
  TParams& operator=(const TParams& other) {
    if (this != &other) Assign(other);
    return *this;
  }
  TParams(TParams&&) noexcept = default;
  TParams& operator=(TParams&&) noexcept = default;

  int Count() const { return static_cast<int>(items_.size()); }
  // Raise rtl::EListError "Índice de lista fuera de límites (%d)".
  TParam& operator[](int index) { return Items(index); }
  const TParam& operator[](int index) const { return Items(index); }
  TParam& Items(int index);
  const TParam& Items(int index) const;

  // Raises rtl::EDatabaseError "No se encontró el parámetro 'NAME'".
  TParam& ParamByName(const QString& name);
  const TParam& ParamByName(const QString& name) const;
  TParam* FindParam(const QString& name);
  const TParam* FindParam(const QString& name) const;
  int IndexOf(const QString& name) const;  // -1 if none

  TParam& CreateParam(TFieldType type, const QString& name, TParamType paramType);
  // Adds a parameter unless one of that name exists; returns the parameter of that name.
  TParam& AddParam(const QString& name);
  void Remove(int index);
  void Clear() { items_.clear(); }
  // Deep copy of other's parameters, names, types, directions and values.
  void Assign(const TParams& other);
  // Values of the parameters found in other by name; the others are left alone.
  void AssignValues(const TParams& other);

 private:
  std::vector<std::unique_ptr<TParam>> items_;
};

}  // namespace data
