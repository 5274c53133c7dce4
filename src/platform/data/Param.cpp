/*
 * Keeps each parameter's value as a variant beside a declared field type. Typed setters replace
 * both together, while a generic write fills in the type only when none is set; readers convert
 * the stored variant and do not consult the declared type. The collection holds its parameters
 * through owning pointers, so growing the list leaves references to them valid. Name lookups rest
 * on one linear search, on which the raising and the adding forms build.
 */
#include "platform/data/Param.h"

#include "platform/rtl/Exception.h"

namespace data {

namespace {

// Picks a field type that holds the variant's range: a Byte of 200 becomes SmallInt, and a
// LongWord goes to LargeInt because 4294967295 does not fit a signed 32-bit Integer. Empty and
// null variants reach the default and give Unknown.
TFieldType TypeOfVariant(const rtl::Variant& v) {
  switch (v.Type()) {
    case rtl::VarType::ShortInt:
    case rtl::VarType::Byte:
    case rtl::VarType::SmallInt:
      return TFieldType::SmallInt;
    case rtl::VarType::Word:
      return TFieldType::Word;
    case rtl::VarType::Integer:
      return TFieldType::Integer;
    case rtl::VarType::LongWord:
    case rtl::VarType::Int64:
    case rtl::VarType::UInt64:
      return TFieldType::LargeInt;
    case rtl::VarType::Single:
    case rtl::VarType::Double:
      return TFieldType::Float;
    case rtl::VarType::Currency:
      return TFieldType::Currency;
    case rtl::VarType::Date:
      return TFieldType::DateTime;
    case rtl::VarType::Boolean:
      return TFieldType::Boolean;
    case rtl::VarType::String:
      return TFieldType::String;
    default:
      return TFieldType::Unknown;
  }
}

}  // namespace

TParam::TParam(const QString& name, TFieldType type, TParamType paramType)
    : name_(name), dataType_(type), paramType_(paramType) {}

void TParam::SetValue(const rtl::Variant& value) {
  // A null written to an untyped parameter leaves it Unknown, so the next real value can still set
  // the type. A type already set stays, and the value is not converted to it: text written to an
  // Integer parameter is stored as text.
  if (dataType_ == TFieldType::Unknown) dataType_ = TypeOfVariant(value);
  // Empty is stored as null, so an unassigned variant and an explicit null look the same to
  // callers of Value.
  value_ = value.IsEmpty() ? rtl::Variant::Null() : value;
}

void TParam::SetAsString(const QString& value) {
  dataType_ = TFieldType::String;
  value_ = rtl::Variant(value);
}

void TParam::SetAsSmallInt(std::int16_t value) {
  dataType_ = TFieldType::SmallInt;
  value_ = rtl::Variant(value);
}

void TParam::SetAsInteger(std::int32_t value) {
  dataType_ = TFieldType::Integer;
  value_ = rtl::Variant(value);
}

void TParam::SetAsLargeInt(std::int64_t value) {
  dataType_ = TFieldType::LargeInt;
  value_ = rtl::Variant(value);
}

void TParam::SetAsFloat(double value) {
  dataType_ = TFieldType::Float;
  value_ = rtl::Variant(value);
}

void TParam::SetAsCurrency(double value) {
  dataType_ = TFieldType::Currency;
  value_ = rtl::Variant::FromCurrency(value);
}

void TParam::SetAsDate(rtl::TDateTime value) {
  dataType_ = TFieldType::Date;
  // The time part is dropped before storing, so a later AsDateTime returns midnight of that day.
  value_ = rtl::Variant::FromDateTime(rtl::DateOf(value));
}

void TParam::SetAsDateTime(rtl::TDateTime value) {
  dataType_ = TFieldType::DateTime;
  value_ = rtl::Variant::FromDateTime(value);
}

void TParam::SetAsTime(rtl::TDateTime value) {
  dataType_ = TFieldType::Time;
  value_ = rtl::Variant::FromDateTime(rtl::TimeOf(value));
}

void TParam::SetAsBoolean(bool value) {
  dataType_ = TFieldType::Boolean;
  value_ = rtl::Variant(value);
}

// The null test comes first in each reader, so the variant's own conversions run only on real
// values.
QString TParam::AsString() const { return IsNull() ? QString() : value_.ToString(); }
std::int16_t TParam::AsSmallInt() const { return IsNull() ? 0 : value_.ToInt16(); }
std::int32_t TParam::AsInteger() const { return IsNull() ? 0 : value_.ToInt32(); }
std::int64_t TParam::AsLargeInt() const { return IsNull() ? 0 : value_.ToInt64(); }
double TParam::AsFloat() const { return IsNull() ? 0.0 : value_.ToDouble(); }
rtl::TDateTime TParam::AsDateTime() const { return IsNull() ? 0.0 : value_.ToDateTime(); }
bool TParam::AsBoolean() const { return IsNull() ? false : value_.ToBoolean(); }

void TParam::Assign(const TParam& other) {
  name_ = other.name_;
  dataType_ = other.dataType_;
  paramType_ = other.paramType_;
  size_ = other.size_;
  value_ = other.value_;
}

TParam& TParams::Items(int index) {
  if (index < 0 || index >= Count())
    throw rtl::EListError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(index));
  return *items_[static_cast<size_t>(index)];
}

const TParam& TParams::Items(int index) const { return const_cast<TParams*>(this)->Items(index); }

// Returns the first match. CreateParam does not check for duplicates, so a later parameter of the
// same name can be reached only by index.
int TParams::IndexOf(const QString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)]->Name().compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

TParam* TParams::FindParam(const QString& name) {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : items_[static_cast<size_t>(i)].get();
}

const TParam* TParams::FindParam(const QString& name) const {
  return const_cast<TParams*>(this)->FindParam(name);
}

TParam& TParams::ParamByName(const QString& name) {
  TParam* p = FindParam(name);
  if (!p) throw rtl::EDatabaseError(QStringLiteral("No se encontró el parámetro '%1'").arg(name));
  return *p;
}

const TParam& TParams::ParamByName(const QString& name) const {
  return const_cast<TParams*>(this)->ParamByName(name);
}

TParam& TParams::CreateParam(TFieldType type, const QString& name, TParamType paramType) {
  items_.push_back(std::make_unique<TParam>(name, type, paramType));
  return *items_.back();
}

// An existing parameter is returned untouched, with its type, direction and value; only a new one
// starts as an untyped Input.
TParam& TParams::AddParam(const QString& name) {
  if (TParam* p = FindParam(name)) return *p;
  return CreateParam(TFieldType::Unknown, name, TParamType::Input);
}

void TParams::Remove(int index) {
  // Must come before the erase, since an iterator outside the vector is undefined behaviour; here
  // a bad index raises EListError and the list stays as it was.
  Items(index);  // range check
  items_.erase(items_.begin() + index);
}

void TParams::Assign(const TParams& other) {
  if (this == &other) return;
  // The copy is built in full before the swap, so an exception on the way leaves the current list
  // intact. Once it succeeds, references to the old parameters dangle.
  std::vector<std::unique_ptr<TParam>> copy;
  copy.reserve(other.items_.size());
  for (const auto& p : other.items_) {
    auto n = std::make_unique<TParam>();
    n->Assign(*p);
    copy.push_back(std::move(n));
  }
  items_ = std::move(copy);
}

// Goes through SetValue, so types already set here are kept and untyped parameters take theirs
// from the value. If other repeats a name, its last value wins.
void TParams::AssignValues(const TParams& other) {
  for (const auto& p : other.items_)
    if (TParam* mine = FindParam(p->Name())) mine->SetValue(p->Value());
}

}  // namespace data
