#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <vector>

namespace demodb::detail {

// Inserts rows through one prepared statement of many rows, and one more for the rest.
class BulkInsert {
 public:
  BulkInsert(QSqlDatabase& db, const QString& table, const QStringList& columns,
             int rowsPerStatement);
  void Add(std::initializer_list<QVariant> row);
  // Writes what is pending; the number of rows written in all.
  int Finish();

 private:
  QString Statement(int rows) const;
  void Flush();
  void Prepare(QSqlQuery& q, int rows);
  bool TextColumn(qsizetype column) const;

  QSqlDatabase& db_;
  QString table_;
  QStringList columns_;
  int perStatement_;
  QSqlQuery full_;
  bool prepared_ = false;
  std::vector<QVariant> pending_;
  int rows_ = 0;
  int written_ = 0;
  QString textMarker_;  // the connection's marker for a text (Dialect::TextMarker)
};

// Rows per statement: the parameters stay below SQLite's oldest limit of 999.
inline int RowsPerStatement(int columns) { return 999 / columns; }

}  // namespace demodb::detail
