// Typed reads of the browsed row: what a loop over many rows reads per field, without the
// variant that Value() makes.
#include "platform/data/DataSet.h"
#include "platform/data/DataSetImpl.h"
#include "platform/data/Field.h"

namespace data {

// Yields -1 when the dataset is closed or in any state but Browse, so that a row being edited,
// inserted or calculated is not read through this path.
std::int64_t TDataSet::FilaLeida() const {
  if (!d_->active || d_->state != TDataSetState::Browse) return -1;
  return d_->CurrentPhysical();
}

// The outcome is told by celda.leida alone: on an early return the other members keep what an
// earlier row left in them, so test it before nula or the value. A field with no data column, or a
// column stored as another kind than celda.tipo asks for, is left unread.
void TDataSet::LeerCelda(std::int64_t fila, TCeldaLeida& celda) const {
  celda.leida = false;
  if (fila < 0) return;
  const int column = d_->columnOf[static_cast<size_t>(celda.campo->Index())];
  if (column < 0) return;
  const detail::Column& c = d_->columns[static_cast<size_t>(column)];
  const auto r = static_cast<std::uint32_t>(fila);
  const detail::StoreKind kind = c.Kind();
  switch (celda.tipo) {
    case TCeldaLeida::Tipo::Entero:
      if (kind != detail::StoreKind::I32 && kind != detail::StoreKind::I64) return;
      celda.nula = c.IsNull(r);
      celda.entero = celda.nula ? 0 : kind == detail::StoreKind::I32 ? c.I32At(r) : c.I64At(r);
      break;
    case TCeldaLeida::Tipo::Real:
      if (kind != detail::StoreKind::F64) return;
      celda.nula = c.IsNull(r);
      celda.real = celda.nula ? 0.0 : c.F64At(r);
      break;
    case TCeldaLeida::Tipo::Texto:
      if (kind != detail::StoreKind::Text) return;
      celda.nula = c.IsNull(r);
      // texto points at the column's own string and is no copy, so it must not be kept beyond the
      // storage it points into. A null cell gives nullptr.
      celda.texto = celda.nula ? nullptr : &c.TextAt(r);
      break;
  }
  celda.leida = true;
}

void TDataSet::LeerCeldas(TCeldaLeida* celdas, std::size_t cuantas) const {
  // The row is worked out once for the whole batch; when it is -1, each cell comes back with leida
  // false.
  const std::int64_t fila = FilaLeida();
  for (std::size_t i = 0; i < cuantas; ++i) LeerCelda(fila, celdas[i]);
}

}  // namespace data

namespace data {

bool TDataSet::KeepDatabaseValues() const { return d_->keepDatabaseValues; }

void TDataSet::SetKeepDatabaseValues(bool keep) { d_->keepDatabaseValues = keep; }

bool TDataSet::AnyNotConverted() const {
  for (const detail::Column& c : d_->columns)
    if (c.AnyNotConverted()) return true;
  return false;
}

// False covers a field of another dataset, a field without a data column and the lack of a row, as
// well as a cell that was converted.
bool TDataSet::NotConverted(const TField& field, QString* databaseText) const {
  if (field.DataSet() != this || field.Index() < 0 || !d_->active) return false;
  const int column = d_->columnOf[static_cast<size_t>(field.Index())];
  if (column < 0) return false;
  // The row being read: the one of OnCalcFields, else the current one (a new row being
  // inserted holds nothing from the database).
  std::int64_t row = -1;
  if (d_->state == TDataSetState::CalcFields)
    row = d_->readRow;
  else if (d_->state != TDataSetState::Insert)
    row = d_->CurrentPhysical();
  if (row < 0) return false;
  return d_->columns[static_cast<size_t>(column)].NotConverted(static_cast<std::uint32_t>(row),
                                                               databaseText);
}

}  // namespace data
