// Typed reads of the browsed row: what a loop over many rows reads per field, without the
// variant that Value() makes.
#include "platform/data/DataSet.h"
#include "platform/data/DataSetImpl.h"
#include "platform/data/Field.h"

namespace data {

// Reads integer, real and text cells of the current row straight from the column store.
// ColumnaLeida finds the column and physical row, and gives null outside Browse state, without a
// current row, or for a calculated or look-up field. The Leer methods then accept only their own
// store kinds; false leaves valor untouched, and the caller has to read the field another way.
const detail::Column* TDataSet::ColumnaLeida(const TField& field, std::int64_t& row) const {
  if (!d_->active || d_->state != TDataSetState::Browse) return nullptr;
  const int column = d_->columnOf[static_cast<size_t>(field.Index())];
  if (column < 0) return nullptr;
  row = d_->CurrentPhysical();
  if (row < 0) return nullptr;
  return &d_->columns[static_cast<size_t>(column)];
}

bool TDataSet::LeerEntero(const TField& field, std::int64_t& valor) const {
  std::int64_t row = 0;
  const detail::Column* c = ColumnaLeida(field, row);
  if (!c || (c->Kind() != detail::StoreKind::I32 && c->Kind() != detail::StoreKind::I64))
    return false;
  const auto r = static_cast<std::uint32_t>(row);
  // A null reads as 0 and still returns true, so the result does not tell it from a stored zero.
  valor = c->IsNull(r) ? 0 : c->IntAt(r);
  return true;
}

bool TDataSet::LeerReal(const TField& field, double& valor) const {
  std::int64_t row = 0;
  const detail::Column* c = ColumnaLeida(field, row);
  if (!c || c->Kind() != detail::StoreKind::F64) return false;
  const auto r = static_cast<std::uint32_t>(row);
  valor = c->IsNull(r) ? 0.0 : c->NumberAt(r);
  return true;
}

bool TDataSet::LeerTexto(const TField& field, QString& valor) const {
  std::int64_t row = 0;
  const detail::Column* c = ColumnaLeida(field, row);
  if (!c || c->Kind() != detail::StoreKind::Text) return false;
  const auto r = static_cast<std::uint32_t>(row);
  if (c->IsNull(r))
    valor.clear();
  else
    valor = c->TextAt(r);
  return true;
}

}  // namespace data
