#pragma once

#include "platform/data/DataSet.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

namespace ui {

// A grid's view of a dataset: one row per row of the dataset's current view, one column per
// visible field, titled with the field's label. Cells are read on demand, so a grid that
// shows 40 rows of a million computes the calculated fields of 40. The model follows the
// dataset through its observer interface; the dataset knows nothing of widgets.
class DataSetTableModel : public QAbstractTableModel, private data::TDataSetObserver {
  Q_OBJECT
 public:
  explicit DataSetTableModel(QObject* parent = nullptr);
  explicit DataSetTableModel(data::TDataSet* dataSet, QObject* parent = nullptr);
  ~DataSetTableModel() override;

  data::TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(data::TDataSet* dataSet);

  // The field shown in a column; nullptr out of range.
  data::TField* FieldOfColumn(int column) const;
  // The dataset's current row (0-based), -1 when closed or empty.
  int CurrentRow() const;
  // Moves the dataset's cursor to row.
  void SetCurrentRow(int row);

  // While a long process works on the dataset (closing, filtering and reopening it), the
  // grid keeps showing the rows it showed: Freeze takes the texts of rows first..last (the
  // ones on screen) and the model serves those, and nothing else, until Thaw, which
  // catches up with whatever the dataset did meanwhile.
  void Freeze(int firstRow, int lastRow);
  void Thaw();
  bool Frozen() const { return frozen_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  void currentRowChanged(int row);

 private:
  void DataSetChanged(data::TDataSet& dataSet, data::TDataSetEvent event, int row) override;
  void Reload();
  // The cell's text; empty while the dataset is closed.
  QString CellText(int row, int field) const;

  data::TDataSet* dataSet_ = nullptr;
  std::vector<int> columns_;  // field index of each column
  int rows_ = 0;

  bool frozen_ = false;
  bool changedWhileFrozen_ = false;
  int frozenFirst_ = 0;
  std::vector<QStringList> frozenRows_;  // texts of rows frozenFirst_..
  QStringList frozenLabels_;
  std::vector<bool> frozenNumeric_;
};

}  // namespace ui
