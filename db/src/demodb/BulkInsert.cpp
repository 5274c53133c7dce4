/*
 * Collects rows as one flat list of values and writes them as INSERT statements of many rows each.
 * Add sends a batch whenever perStatement_ rows are waiting, and Finish, called last, sends the
 * shorter remainder and returns the total. Full batches reuse one prepared statement; a remainder
 * gets its own.
 */
#include "demodb/BulkInsert.h"

#include "platform/data/sql/Dialect.h"
#include "platform/rtl/Exception.h"

#include <QSqlError>

namespace demodb::detail {

BulkInsert::BulkInsert(QSqlDatabase& db, const QString& table, const QStringList& columns,
                       int rowsPerStatement)
    : db_(db),
      table_(table),
      columns_(columns),
      perStatement_(rowsPerStatement),
      full_(db),
      textMarker_(sql::TextMarkerOf(db)) {
  pending_.reserve(static_cast<std::size_t>(columns.size() * rowsPerStatement));
}

// Statement and Flush both ask here, so placeholders and bound values agree only while every row
// has the same column types as the first.
bool BulkInsert::TextColumn(qsizetype column) const {
  // The first row tells which columns hold texts.
  return textMarker_ != QLatin1String("?") && column < static_cast<qsizetype>(pending_.size()) &&
         pending_[static_cast<std::size_t>(column)].metaType().id() == QMetaType::QString;
}

// The row needs one value per column, in column order, because Flush finds the column from the
// position.
void BulkInsert::Add(std::initializer_list<QVariant> row) {
  for (const QVariant& v : row) pending_.push_back(v);
  if (++rows_ == perStatement_) Flush();
}

int BulkInsert::Finish() {
  if (rows_ > 0) Flush();
  return written_;
}

QString BulkInsert::Statement(int rows) const {
  QString one = QStringLiteral("(");
  for (qsizetype i = 0; i < columns_.size(); ++i)
    one += (i ? QStringLiteral(",") : QString()) +
           (TextColumn(i) ? textMarker_ : QStringLiteral("?"));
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
    Prepare(rest, rows_);
    q = &rest;
  }
  // A marker may hold several question marks. With two, a text value is bound twice in a row.
  const int repeats = static_cast<int>(textMarker_.count(u'?'));
  int at = 0;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    const bool text = TextColumn(static_cast<qsizetype>(i % columns_.size()));
    for (int k = 0; k < (text ? repeats : 1); ++k) q->bindValue(at++, pending_[i]);
  }
  // The message shows the statement for a single row, which keeps it short.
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
