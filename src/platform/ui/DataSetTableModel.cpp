#include "platform/ui/DataSetTableModel.h"

#include "platform/rtl/Exception.h"

namespace ui {

DataSetTableModel::DataSetTableModel(QObject* parent) : QAbstractTableModel(parent) {}

DataSetTableModel::DataSetTableModel(data::TDataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent) {
  SetDataSet(dataSet);
}

DataSetTableModel::~DataSetTableModel() {
  if (dataSet_) dataSet_->RemoveObserver(this);
}

void DataSetTableModel::SetDataSet(data::TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_) dataSet_->RemoveObserver(this);
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->AddObserver(this);
  Reload();
}

void DataSetTableModel::Reload() {
  beginResetModel();
  columns_.clear();
  rows_ = 0;
  if (dataSet_ && dataSet_->Active()) {
    for (int i = 0; i < dataSet_->FieldCount(); ++i)
      if (dataSet_->Fields(i).Visible()) columns_.push_back(i);
    rows_ = dataSet_->RecordCount();
  }
  endResetModel();
}

void DataSetTableModel::DataSetChanged(data::TDataSet&, data::TDataSetEvent event, int row) {
  switch (event) {
    case data::TDataSetEvent::Destroyed:
      dataSet_ = nullptr;
      Reload();
      break;
    case data::TDataSetEvent::RecordChanged:
      if (row >= 0 && row < rows_ && !columns_.empty())
        emit dataChanged(index(row, 0), index(row, static_cast<int>(columns_.size()) - 1));
      break;
    case data::TDataSetEvent::Scrolled:
      emit currentRowChanged(row);
      break;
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
  return dataSet_->RecNo() - 1;
}

void DataSetTableModel::SetCurrentRow(int row) {
  if (dataSet_ && dataSet_->Active()) dataSet_->SetRecNo(row + 1);
}

int DataSetTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int DataSetTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DataSetTableModel::data(const QModelIndex& index, int role) const {
  if (!dataSet_ || !index.isValid() || index.row() >= rows_ ||
      index.column() >= static_cast<int>(columns_.size()))
    return {};
  const int field = columns_[static_cast<size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      try {
        return dataSet_->DisplayTextAt(index.row(), field);
      } catch (const rtl::Exception& e) {
        // A calculated field that fails shows its error instead of taking the grid down.
        return e.Message();
      }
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
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (const data::TField* f = FieldOfColumn(section)) return f->DisplayLabel();
  return {};
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace ui
