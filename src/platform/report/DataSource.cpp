/*
 * Keeps a small table as lists of variants, with a hash from upper-cased field name to column.
 * Reads and SetValue go through At, which checks field and row.
 */
#include "platform/report/DataSource.h"

#include "platform/rtl/Exception.h"

namespace report {

MemoryDataSource::MemoryDataSource(QString name, QStringList fields)
    : name_(std::move(name)), fields_(std::move(fields)) {
  // Of two names that differ only in case, the later one takes the entry.
  for (int i = 0; i < fields_.size(); ++i) index_.insert(fields_[i].toUpper(), i);
}

int MemoryDataSource::AddRow(const QVariantList& values) {
  // The row is made exactly as wide as the field list, so At can index it unchecked: with 3
  // fields, 5 values lose two and 1 value gains two nulls.
  QVariantList row = values.mid(0, fields_.size());
  while (row.size() < fields_.size()) row.append(QVariant());
  rows_.append(row);
  return RowCount() - 1;
}

void MemoryDataSource::SetValue(int row, const QString& field, const QVariant& value) {
  // Without this check an unknown field would look up as 0 and overwrite the first column.
  At(row, field);  // validates
  rows_[row][index_.value(field.toUpper())] = value;
}

void MemoryDataSource::Clear() { rows_.clear(); }

const QVariant& MemoryDataSource::At(int row, const QString& field) const {
  const auto it = index_.constFind(field.toUpper());
  if (it == index_.constEnd()) {
    throw rtl::EDatabaseError(QStringLiteral("%1: no se encontró el campo '%2'").arg(name_, field));
  }
  if (row < 0 || row >= RowCount()) {
    throw rtl::EDatabaseError(
        QStringLiteral("%1: la fila %2 está fuera de rango").arg(name_, QString::number(row)));
  }
  return rows_[row][*it];
}

QString MemoryDataSource::FieldText(int row, const QString& field) const {
  const QVariant& v = At(row, field);
  return v.isNull() ? QString() : v.toString();
}

QByteArray MemoryDataSource::FieldBlob(int row, const QString& field) const {
  const QVariant& v = At(row, field);
  return v.isNull() ? QByteArray() : v.toByteArray();
}

}  // namespace report
