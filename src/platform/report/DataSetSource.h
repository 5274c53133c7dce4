#pragma once

#include "platform/report/DataSource.h"

#include <QString>

namespace data {
class TDataSet;
}

namespace report {

// A dataset as the report reads it: the rows of its current view (filter and order
// applied), fields by name as a grid shows them, and its current record for the memos
// outside a data band over it. A closed dataset reads as one without rows. Not owned.
class DataSetSource : public IReportDataSource {
 public:
  DataSetSource(QString name, data::TDataSet* dataSet);

  QString Name() const override { return name_; }
  data::TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(data::TDataSet* dataSet) { dataSet_ = dataSet; }

  int RowCount() const override;
  // An unknown field raises rtl::EDatabaseError, as the dataset does.
  QString FieldText(int row, const QString& field) const override;
  QByteArray FieldBlob(int row, const QString& field) const override;
  int CurrentRow() const override;

 private:
  QString name_;
  data::TDataSet* dataSet_;
};

}  // namespace report
