/*
 * Names and groups the field types, and keeps the ordered list of column definitions. The groups
 * are plain membership tests, and IsNumericType builds on IsIntegerType, so a type added to the
 * integers counts as numeric too. List positions are 0-based and follow the order of Add.
 */
#include "platform/data/FieldTypes.h"

#include "platform/rtl/Exception.h"

namespace data {

QString FieldTypeName(TFieldType type) {
  switch (type) {
    case TFieldType::Unknown:
      return QStringLiteral("Unknown");
    case TFieldType::String:
      return QStringLiteral("String");
    case TFieldType::FixedChar:
      return QStringLiteral("FixedChar");
    case TFieldType::WideString:
      return QStringLiteral("WideString");
    case TFieldType::Memo:
      return QStringLiteral("Memo");
    case TFieldType::WideMemo:
      return QStringLiteral("WideMemo");
    case TFieldType::ShortInt:
      return QStringLiteral("ShortInt");
    case TFieldType::SmallInt:
      return QStringLiteral("SmallInt");
    case TFieldType::Integer:
      return QStringLiteral("Integer");
    case TFieldType::LargeInt:
      return QStringLiteral("LargeInt");
    case TFieldType::Word:
      return QStringLiteral("Word");
    case TFieldType::Float:
      return QStringLiteral("Float");
    case TFieldType::Currency:
      return QStringLiteral("Currency");
    case TFieldType::Date:
      return QStringLiteral("Date");
    case TFieldType::Time:
      return QStringLiteral("Time");
    case TFieldType::DateTime:
      return QStringLiteral("DateTime");
    case TFieldType::Boolean:
      return QStringLiteral("Boolean");
    case TFieldType::Blob:
      return QStringLiteral("Blob");
  }
  // Reached only by a value outside the enumerators, such as one cast from a bad number.
  return QStringLiteral("Unknown");
}

bool IsTextType(TFieldType t) {
  return t == TFieldType::String || t == TFieldType::FixedChar || t == TFieldType::WideString ||
         t == TFieldType::Memo || t == TFieldType::WideMemo;
}

bool IsIntegerType(TFieldType t) {
  return t == TFieldType::ShortInt || t == TFieldType::SmallInt || t == TFieldType::Integer ||
         t == TFieldType::LargeInt || t == TFieldType::Word;
}

bool IsNumericType(TFieldType t) {
  return IsIntegerType(t) || t == TFieldType::Float || t == TFieldType::Currency;
}

bool IsDateTimeType(TFieldType t) {
  return t == TFieldType::Date || t == TFieldType::Time || t == TFieldType::DateTime;
}

// Duplicate names are not refused. The reference points into the vector, so use it before the next
// Add, which may move the elements, and before Clear.
TFieldDef& TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required) {
  defs_.push_back(TFieldDef{name, type, size, required});
  return defs_.back();
}

const TFieldDef& TFieldDefs::operator[](int i) const {
  if (i < 0 || i >= Count())
    throw rtl::EListError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(i));
  return defs_[static_cast<size_t>(i)];
}

// Borrows the const overload for its range check; the cast is valid because this object is not
// const.
TFieldDef& TFieldDefs::operator[](int i) {
  return const_cast<TFieldDef&>(static_cast<const TFieldDefs&>(*this)[i]);
}

// A linear scan from the front, so of two names that differ only in case the first one added wins.
int TFieldDefs::IndexOf(const QString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (defs_[static_cast<size_t>(i)].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace data
