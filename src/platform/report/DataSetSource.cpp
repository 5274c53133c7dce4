/*
 * Answers the report's questions by row number and field name from a dataset it merely points to,
 * which must therefore outlive its use here. Each read looks the field up by name and asks the
 * dataset for the value at that row.
 */
#include "platform/report/DataSetSource.h"

#include "platform/data/DataSet.h"
#include "platform/rtl/Exception.h"

namespace report {

DataSetSource::DataSetSource(QString name, data::TDataSet* dataSet)
    : name_(std::move(name)), dataSet_(dataSet) {}

int DataSetSource::RowCount() const {
  if (dataSet_ == nullptr || !dataSet_->Active()) return 0;
  return dataSet_->RecordCount();
}

QString DataSetSource::FieldText(int row, const QString& field) const {
  if (dataSet_ == nullptr) return {};
  const int index = dataSet_->FieldByName(field).Index();
  return dataSet_->DisplayTextAt(row, index);
}

QByteArray DataSetSource::FieldBlob(int row, const QString& field) const {
  if (dataSet_ == nullptr) return {};
  const int index = dataSet_->FieldByName(field).Index();
  const rtl::Variant value = dataSet_->ValueAt(row, index);
  if (value.IsEmptyOrNull()) return {};
  // A blob travels in a variant as a text of one character per byte.
  const QString text = value.ToString();
  // One character above 0xFF shows that this is real text, so all of it goes out as UTF-8;
  // otherwise each character becomes one byte, 0xE9 staying the single byte E9.
  for (const QChar c : text) {
    if (c.unicode() > 0xFF) return text.toUtf8();
  }
  return text.toLatin1();
}

int DataSetSource::CurrentRow() const {
  if (dataSet_ == nullptr || !dataSet_->Active()) return -1;
  // RecNo counts from 1 and report rows from 0, so record 1 is row 0; -1 stands for no current
  // row.
  return dataSet_->RecNo() - 1;
}

}  // namespace report
