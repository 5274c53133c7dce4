/*
 * Presents a dataset as a Qt table: Reload caches the visible field indexes and the row count,
 * while cell texts are read on demand through CellText. Dataset events arrive in DataSetChanged,
 * which turns them into a model reset, a one-row repaint or a current-row signal. Between Freeze
 * and Thaw such events are only noted, apart from the dataset's destruction, and cells and titles
 * come from copied texts. The model observes the dataset without owning it.
 */
#include "platform/ui/DataSetTableModel.h"

#include "platform/rtl/Exception.h"

#include <algorithm>

namespace ui {

DataSetTableModel::DataSetTableModel(QObject* parent) : QAbstractTableModel(parent) {}

DataSetTableModel::DataSetTableModel(data::TDataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent) {
  SetDataSet(dataSet);
}

DataSetTableModel::~DataSetTableModel() {
  // Unregistering keeps the dataset from notifying a dead model. If the dataset went first, its
  // Destroyed event has already cleared the pointer.
  if (dataSet_) dataSet_->RemoveObserver(this);
}

void DataSetTableModel::SetDataSet(data::TDataSet* dataSet) {
  // Setting the same dataset again neither registers a second time nor resets the views.
  if (dataSet == dataSet_) return;
  if (dataSet_) dataSet_->RemoveObserver(this);
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->AddObserver(this);
  Reload();
}

void DataSetTableModel::Reload() {
  // The caches change only between begin and end of the reset, so views discard their old indexes.
  // A closed or absent dataset leaves no rows and no columns.
  beginResetModel();
  columns_.clear();
  rows_ = 0;
  if (dataSet_ && dataSet_->Active()) {
    // Hidden fields make column and field numbers differ: with field 1 of three hidden, columns_
    // is {0, 2} and column 1 shows field 2.
    for (int i = 0; i < dataSet_->FieldCount(); ++i)
      if (dataSet_->Fields(i).Visible()) columns_.push_back(i);
    rows_ = dataSet_->RecordCount();
  }
  endResetModel();
}

void DataSetTableModel::Freeze(int firstRow, int lastRow) {
  // Freezes do not nest: a second call keeps the first snapshot, and a single Thaw ends it.
  if (frozen_) return;
  frozen_ = true;
  changedWhileFrozen_ = false;
  frozenRows_.clear();
  frozenLabels_.clear();
  frozenNumeric_.clear();
  const int columns = static_cast<int>(columns_.size());
  for (int c = 0; c < columns; ++c) {
    const data::TField* f = FieldOfColumn(c);
    frozenLabels_ << (f ? f->DisplayLabel() : QString());
    frozenNumeric_.push_back(f && data::IsNumericType(f->DataType()));
  }
  // The range is cut to the rows that exist: Freeze(-1, 50) on ten rows copies rows 0 to 9. A last
  // row before the first copies nothing.
  frozenFirst_ = std::max(0, firstRow);
  const int last = std::min(lastRow, rows_ - 1);
  for (int r = frozenFirst_; r <= last; ++r) {
    QStringList texts;
    for (int c = 0; c < columns; ++c) texts << CellText(r, columns_[static_cast<size_t>(c)]);
    frozenRows_.push_back(texts);
  }
}

void DataSetTableModel::Thaw() {
  if (!frozen_) return;
  // Cleared before Reload, because the reset makes views ask for data again and they must then get
  // it from the dataset.
  frozen_ = false;
  frozenRows_.clear();
  frozenLabels_.clear();
  frozenNumeric_.clear();
  // The dataset may have been closed and opened again with its observers held back.
  const bool movido = changedWhileFrozen_;
  changedWhileFrozen_ = false;
  Reload();
  if (movido) emit currentRowChanged(CurrentRow());
}

QString DataSetTableModel::CellText(int row, int field) const {
  if (!dataSet_ || !dataSet_->Active()) return {};
  try {
    return dataSet_->DisplayTextAt(row, field);
  } catch (const rtl::Exception& e) {
    // A calculated field that fails shows its error instead of taking the grid down.
    return e.Message();
  }
}

void DataSetTableModel::DataSetChanged(data::TDataSet&, data::TDataSetEvent event, int row) {
  // rows_ and columns_ stay as they were, so the views keep their shape. Destroyed must pass, or
  // dataSet_ would dangle.
  if (frozen_ && event != data::TDataSetEvent::Destroyed) {
    changedWhileFrozen_ = true;
    return;
  }
  switch (event) {
    case data::TDataSetEvent::Destroyed:
      // The pointer goes before Reload, which would otherwise query a dataset that is being
      // destroyed.
      dataSet_ = nullptr;
      frozen_ = false;
      frozenRows_.clear();
      Reload();
      break;
    case data::TDataSetEvent::RecordChanged:
      // The row is checked against the cached count, and with no columns the last index would be
      // column -1.
      if (row >= 0 && row < rows_ && !columns_.empty())
        emit dataChanged(index(row, 0), index(row, static_cast<int>(columns_.size()) - 1));
      break;
    case data::TDataSetEvent::Scrolled:
      emit currentRowChanged(row);
      break;
    // Other events may alter rows or fields, so both caches are rebuilt before the current row is
    // announced.
    default:
      Reload();
      emit currentRowChanged(CurrentRow());
      break;
  }
}

data::TField* DataSetTableModel::FieldOfColumn(int column) const {
  if (!dataSet_ || column < 0 || column >= static_cast<int>(columns_.size())) return nullptr;
  return &dataSet_->Fields(columns_[static_cast<size_t>(column)]);
}

int DataSetTableModel::CurrentRow() const {
  if (!dataSet_ || !dataSet_->Active() || dataSet_->IsEmpty()) return -1;
  // RecNo counts from 1 and model rows from 0, so record 1 is row 0; SetCurrentRow adds the one
  // back.
  return dataSet_->RecNo() - 1;
}

void DataSetTableModel::SetCurrentRow(int row) {
  if (dataSet_ && dataSet_->Active()) dataSet_->SetRecNo(row + 1);
}

int DataSetTableModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent answers 0.
  return parent.isValid() ? 0 : rows_;
}

int DataSetTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DataSetTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_ ||
      index.column() >= static_cast<int>(columns_.size()))
    return {};
  const size_t column = static_cast<size_t>(index.column());
  if (frozen_) {
    // Only what was taken: the dataset is not to be touched while it is being worked on.
    const int r = index.row() - frozenFirst_;
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        // With frozenFirst_ at 20, row 25 reads entry 5. Rows outside the snapshot, such as those
        // scrolled into view later, show empty.
        if (r < 0 || r >= static_cast<int>(frozenRows_.size())) return {};
        return frozenRows_[static_cast<size_t>(r)].value(index.column());
      case Qt::TextAlignmentRole:
        return QVariant::fromValue((column < frozenNumeric_.size() && frozenNumeric_[column]
                                        ? Qt::AlignRight
                                        : Qt::AlignLeft) |
                                   Qt::AlignVCenter);
      default:
        return {};
    }
  }
  if (!dataSet_) return {};
  const int field = columns_[column];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      // A closed dataset has nothing to show: an empty cell, never the dataset's error.
      return CellText(index.row(), field);
    case Qt::TextAlignmentRole: {
      const data::TFieldType t = dataSet_->Fields(field).DataType();
      if (data::IsNumericType(t)) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
      return {};
  }
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The tooltip gives the whole title where the column is too narrow for it.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  if (orientation == Qt::Vertical)
    return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
  // value() gives an empty title for a section outside the copied labels.
  if (frozen_) return frozenLabels_.value(section);
  if (const data::TField* f = FieldOfColumn(section)) return f->DisplayLabel();
  return {};
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace ui
