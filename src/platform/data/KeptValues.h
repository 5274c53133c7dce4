#pragma once

// How a load that keeps the database's values stores a cell: a text whole, and a value
// that is not one of its column's type as a null whose database text is remembered
// (TField::ValorNoConvertido) rather than as a failure of the whole load.

#include "platform/data/Field.h"
#include "platform/rtl/Variant.h"

#include <QString>

namespace data::detail {

// The value as a column of field's type stores it; false when it is not a value of that
// type: a text that is no number (read without the locale: the database writes numbers
// one way) in a number column, any text in a date-time column (the readers parse the
// database's date texts before), a number with a fraction or out of range in an integer
// column, or anything else the field's conversion refuses. Texts are never cut here.
bool KeepForColumn(const TField& field, const rtl::Variant& value, rtl::Variant& out);

// The value as the database gave it, as text: numbers without the locale's separators.
QString DatabaseText(const rtl::Variant& value);

}  // namespace data::detail
