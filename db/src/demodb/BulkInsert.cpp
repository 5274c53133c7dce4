/*
 * Collects rows and writes them to one table as multi-row INSERT statements with bound values. Add
 * flushes whenever a batch is full, and Finish must follow the last Add to write the remainder and
 * return the total. A failed statement throws rtl::EDatabaseError.
 */
#include "demodb/BulkInsert.h"

#include "platform/rtl/Exception.h"

#include <QSqlError>

namespace demodb::detail {

BulkInsert::BulkInsert(QSqlDatabase& db, const QString& table, const QStringList& columns,
                       int rowsPerStatement)
    : db_(db), table_(table), columns_(columns), perStatement_(rowsPerStatement), full_(db) {
  pending_.reserve(static_cast<std::size_t>(columns.size() * rowsPerStatement));
}

void BulkInsert::Add(std::initializer_list<QVariant> row) {
  for (const QVariant& v : row) pending_.push_back(v);
  if (++rows_ == perStatement_) Flush();
}

int BulkInsert::Finish() {
  if (rows_ > 0) Flush();
  return written_;
}

// Two columns and two rows give VALUES (?,?),(?,?).
QString BulkInsert::Statement(int rows) const {
  QString one = QStringLiteral("(");
  for (qsizetype i = 0; i < columns_.size(); ++i)
    one += i ? QStringLiteral(",?") : QStringLiteral("?");
  one += QLatin1Char(')');
  QStringList all;
  for (int r = 0; r < rows; ++r) all << one;
  return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
      .arg(table_, columns_.join(QLatin1Char(',')), all.join(QLatin1Char(',')));
}

void BulkInsert::Flush() {
  QSqlQuery rest(db_);
  QSqlQuery* q = &full_;
  if (rows_ == perStatement_) {
    if (!prepared_) {
      Prepare(full_, rows_);
      prepared_ = true;
    }
  } else {
    // A short last batch needs fewer placeholders, so it gets its own statement and leaves full_
    // prepared.
    Prepare(rest, rows_);
    q = &rest;
  }
  // Values lie row after row: with three columns, the second row starts at position 3.
  for (std::size_t i = 0; i < pending_.size(); ++i) q->bindValue(static_cast<int>(i), pending_[i]);
  if (!q->exec())
    throw rtl::EDatabaseError(q->lastError().text() + QStringLiteral("\n") + Statement(1));
  written_ += rows_;
  rows_ = 0;
  pending_.clear();
}

void BulkInsert::Prepare(QSqlQuery& q, int rows) {
  if (!q.prepare(Statement(rows)))
    throw rtl::EDatabaseError(q.lastError().text() + QStringLiteral("\n") + Statement(1));
}

}  // namespace demodb::detail
