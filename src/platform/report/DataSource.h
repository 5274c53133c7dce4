#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace report {

// What the engine reads of a dataset: rows by number and fields by name. Adapters over the
// dataset classes live with those classes, so the engine depends on none of them. A source
// that is not iterated by a data band (a company row, say) is read at its CurrentRow().
class IReportDataSource {
 public:
  virtual ~IReportDataSource() = default;
  virtual QString Name() const = 0;
  virtual int RowCount() const = 0;
  virtual QString FieldText(int row, const QString& field) const = 0;
  // Raw bytes of a picture field; empty when the field holds nothing.
  virtual QByteArray FieldBlob(int row, const QString& field) const = 0;
  // The row a field outside a data band of this source reads: a dataset's current record.
  virtual int CurrentRow() const { return 0; }
};

// A table held in memory: for tests and for small lists built on the fly.
class MemoryDataSource : public IReportDataSource {
 public:
  MemoryDataSource(QString name, QStringList fields);

  // Appends a row; missing trailing values are null. Returns the row's number.
  int AddRow(const QVariantList& values = {});
  void SetValue(int row, const QString& field, const QVariant& value);
  void Clear();

  QString Name() const override { return name_; }
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  // Unknown fields and rows raise rtl::EDatabaseError, as a dataset would.
  QString FieldText(int row, const QString& field) const override;
  QByteArray FieldBlob(int row, const QString& field) const override;
  int CurrentRow() const override { return current_; }
  void SetCurrentRow(int row) { current_ = row; }

 private:
  const QVariant& At(int row, const QString& field) const;

  QString name_;
  QStringList fields_;
  QHash<QString, int> index_;
  QList<QVariantList> rows_;
  int current_ = 0;
};

}  // namespace report
