#pragma once

#include "platform/data/FieldTypes.h"
#include "platform/data/sql/SqliteStatement.h"

#include <QSqlDatabase>
#include <QString>

#include <vector>

struct pg_conn;

namespace sql {

// The libpq connection under an open QPSQL connection; null for any other.
pg_conn* PgHandle(const QSqlDatabase& db);

// A selection on PostgreSQL read straight through libpq: prepared and run on the server
// as the driver does it (PREPARE, then EXECUTE with the values written as the driver's
// literals, so that the server infers and casts alike), its rows taken one by one in
// libpq's single-row mode on a reader thread and converted there into typed cells,
// column by column, the way the driver converts each type. The driver would convert
// every value through a variant on the loading thread.
class PgStatement {
 public:
  struct Column {
    QString name;
    int oid = 0;
    int length = 0;  // of a character column; 0 otherwise
  };

  PgStatement() = default;
  ~PgStatement() = default;
  PgStatement(const PgStatement&) = delete;
  PgStatement& operator=(const PgStatement&) = delete;

  // Prepares `text` (its parameters written "$1", "$2", ...) under a name of its own and
  // reads the result's columns. False when it fails or a column is of a type read here
  // not; nothing is left prepared then, and the driver's path stays. Inside a
  // transaction the caller has prepared the same text through the driver already, so it
  // cannot fail here alone.
  bool Prepare(pg_conn* conn, const QString& text);
  // Drops the prepared statement on the server; conn must be the session it was made in.
  void Release(pg_conn* conn);
  bool IsPrepared() const { return !name_.isEmpty(); }
  const std::vector<Column>& Columns() const { return columns_; }

  // Runs it with the values (the driver's literals, comma separated; empty for none) and
  // reads every row on a reader thread into batches for sink, in order: Done, or Error
  // with ErrorText(). The connection is left with no result pending either way.
  // Each batch gets the reader's work (SqliteStatement::BatchWorkMaker) on its thread.
  SqliteStatement::Step Run(pg_conn* conn, const QString& literals,
                            const SqliteStatement::BatchSink& sink,
                            const SqliteStatement::BatchWorkMaker& work = {});
  QString ErrorText() const { return error_; }
  // For a dataset that keeps the database's values: a number or date-time the reader
  // cannot read as one reaches the sink as the server's text instead of as the driver
  // reads it (no value; a conversion error).
  void SetKeepNotRead(bool keep) { keepNotRead_ = keep; }

  // Whether a column of this type is read here.
  static bool Reads(int oid);
  // The text "$1", "$2", ... for each ":NAME" of a statement, in order.
  static QString Numbered(const QString& statement);

 private:
  QString name_;
  std::vector<Column> columns_;
  QString error_;
  bool keepNotRead_ = false;
};

}  // namespace sql
