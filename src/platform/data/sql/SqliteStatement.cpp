/*
 * Runs one prepared statement directly on the SQLite handle and copies its rows into batches of
 * cells. Prepare comes first, then Bind and Next; SetRowTypes must have fixed how each column is
 * taken before ReadRow copies the row the statement stands on. ReadRest drains what remains, first
 * on the calling thread and then through a BatchPipe, so a short result never starts the pipe.
 */
#include "platform/data/sql/SqliteStatement.h"

#include "platform/data/sql/BatchPipe.h"

#include <QSqlDriver>

#include <sqlite3.h>

#include <algorithm>

namespace sql {

using data::TFieldType;

sqlite3* SqliteHandle(const QSqlDatabase& db) {
  if (!db.isOpen() || !db.driver()) return nullptr;
  const QVariant v = db.driver()->handle();
  // The variant holds the pointer itself, so its type name is checked before its data is read as a
  // sqlite3*; another driver's handle fails here.
  if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(v.constData());
}

bool SqliteStatement::Prepare(sqlite3* db, const QString& text) {
  Finalize();
  takes_.clear();
  tail_error_.clear();
  db_ = db;
  const QByteArray utf8 = text.toUtf8();
  const char* tail = nullptr;
  // Text with nothing to run, such as a lone comment, prepares without error but leaves no
  // statement, hence the second test.
  if (sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, &tail) !=
          SQLITE_OK ||
      stmt_ == nullptr)
    return false;
  // SQLite prepares the first statement only; a second one must not be dropped unseen.
  QByteArray rest(tail ? tail : "");
  // Semicolons and blanks after the statement are harmless: "SELECT 1; " passes, "SELECT 1; SELECT
  // 2" is refused.
  while (!rest.isEmpty() && (rest.front() == ';' || QChar::isSpace(uchar(rest.front()))))
    rest.remove(0, 1);
  if (!rest.isEmpty()) {
    Finalize();
    // Set after Finalize and kept apart, because SQLite itself saw no error and its own message
    // would not explain the refusal.
    tail_error_ = QStringLiteral(
        "Solo se puede ejecutar una sentencia a la vez; hay más después de la primera");
    return false;
  }
  return true;
}

void SqliteStatement::Finalize() {
  if (stmt_) sqlite3_finalize(stmt_);
  stmt_ = nullptr;
}

int SqliteStatement::ParameterCount() const { return sqlite3_bind_parameter_count(stmt_); }

bool SqliteStatement::Bind(int index, const QVariant& v) {
  const int pos = index + 1;
  // Tested before the type, since a null variant can still carry one.
  if (v.isNull()) return sqlite3_bind_null(stmt_, pos) == SQLITE_OK;
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
      return sqlite3_bind_int64(stmt_, pos, v.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
      return sqlite3_bind_double(stmt_, pos, v.toDouble()) == SQLITE_OK;
    case QMetaType::QByteArray: {
      const QByteArray b = v.toByteArray();
      // SQLITE_TRANSIENT makes SQLite copy the bytes, which it needs because b is gone when this
      // returns, before the statement is stepped.
      return sqlite3_bind_blob(stmt_, pos, b.constData(), static_cast<int>(b.size()),
                               SQLITE_TRANSIENT) == SQLITE_OK;
    }
    // Types not listed above are bound as the text QVariant gives for them.
    default: {
      const QByteArray utf8 = v.toString().toUtf8();
      return sqlite3_bind_text(stmt_, pos, utf8.constData(), static_cast<int>(utf8.size()),
                               SQLITE_TRANSIENT) == SQLITE_OK;
    }
  }
}

void SqliteStatement::Reset() {
  if (stmt_) sqlite3_reset(stmt_);
}

SqliteStatement::Step SqliteStatement::Next() {
  switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW:
      return Step::Row;
    case SQLITE_DONE:
      return Step::Done;
    // A busy or interrupted step lands here too, not only a broken statement.
    default:
      return Step::Error;
  }
}

int SqliteStatement::ColumnCount() const { return sqlite3_column_count(stmt_); }

QString SqliteStatement::ColumnName(int i) const {
  return QString::fromUtf8(sqlite3_column_name(stmt_, i));
}

QString SqliteStatement::DeclaredType(int i) const {
  const char* t = sqlite3_column_decltype(stmt_, i);
  return t ? QString::fromUtf8(t) : QString();
}

int SqliteStatement::ValueType(int i) const { return sqlite3_column_type(stmt_, i); }

int SqliteStatement::Changes() const { return sqlite3_changes(db_); }

QString SqliteStatement::ErrorText() const {
  // The refusal by Prepare goes first; the connection's message speaks only of its latest call.
  if (!tail_error_.isEmpty()) return tail_error_;
  return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("no connection");
}

void SqliteStatement::SetRowTypes(const std::vector<TFieldType>& types) {
  takes_.resize(types.size());
  for (size_t i = 0; i < types.size(); ++i) {
    const TFieldType t = types[i];
    takes_[i] = data::IsTextType(t)        ? Take::Text
                : t == TFieldType::Blob    ? Take::Blob
                : t == TFieldType::Boolean ? Take::Boolean
                                           : Take::Stored;
  }
}

void SqliteStatement::ReadRow(SqliteBatch& b) {
  using Kind = SqliteBatch::Kind;
  const int n = static_cast<int>(takes_.size());
  // With no column types set the row is only counted.
  if (n == 0) {
    ++b.rows;
    return;
  }
  // Index of the row's first cell: with 3 columns and 2 rows already in, at is 6 and the buffer
  // must hold 9 cells.
  const size_t at = static_cast<size_t>(b.rows) * static_cast<size_t>(n);
  if (b.cells.size() < at + static_cast<size_t>(n))
    b.cells.resize(std::max(b.cells.size() * 2, at + static_cast<size_t>(n)));
  SqliteBatch::Cell* out = b.cells.data() + at;
  for (int i = 0; i < n; ++i) {
    // Only the documented interface: a value's place inside the statement is SQLite's own.
    sqlite3_value* v = sqlite3_column_value(stmt_, i);
    SqliteBatch::Cell& c = out[i];
    c.size = 0;
    const int storage = sqlite3_value_type(v);
    if (storage == SQLITE_NULL) {
      c.kind = Kind::Null;
      c.integer = 0;
      continue;
    }
    const Take take = takes_[static_cast<size_t>(i)];
    // A Boolean column takes integers only; a float stored in one falls through and is copied as
    // text.
    if (storage == SQLITE_INTEGER && (take == Take::Stored || take == Take::Boolean)) {
      c.kind = Kind::Integer;
      c.integer = sqlite3_value_int64(v);
      continue;
    }
    if (storage == SQLITE_FLOAT && take == Take::Stored) {
      c.kind = Kind::Float;
      c.real = sqlite3_value_double(v);
      continue;
    }
    const char* p = nullptr;
    if (take == Take::Blob) {
      c.kind = Kind::Blob;
      p = static_cast<const char*>(sqlite3_value_blob(v));
    } else {
      c.kind = Kind::Text;
      p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    }
    // Asked after the blob or text call, which may convert the value and so change its length.
    const int bytes = p ? sqlite3_value_bytes(v) : 0;
    // An offset rather than a pointer, since the insert below can move the whole buffer.
    c.offset = b.bytes.size();
    c.size = static_cast<std::uint32_t>(bytes);
    if (bytes > 0) b.bytes.insert(b.bytes.end(), p, p + bytes);
  }
  ++b.rows;
}

// Each row is read before Next, which would invalidate its values. With serialRows 1500 and enough
// rows, the calling thread delivers batches of 1024 and 476, then the pipe takes over; with 0 the
// pipe starts at once. Rows read ahead of an error still reach sink before Error is returned.
SqliteStatement::Step SqliteStatement::ReadRest(int serialRows, const BatchSink& sink,
                                                const BatchWorkMaker& work) {
  const int n = static_cast<int>(takes_.size());
  constexpr int kBatchRows = 1024;
  Step step = Step::Row;
  for (int read = 0; step == Step::Row && read < serialRows;) {
    serial_.Clear();
    serial_.columns = n;
    while (step == Step::Row && serial_.rows < kBatchRows && read < serialRows) {
      ReadRow(serial_);
      ++read;
      step = Next();
    }
    sink(serial_);
  }
  // The result ended or failed within the serial rows, so no pipe is needed.
  if (step != Step::Row) return step;

  BatchPipe pipe;
  return pipe.Run(
      [&](BatchPipe& p) {
        Step at = Step::Row;
        while (at == Step::Row) {
          SqliteBatch& b = p.Fresh(n, kBatchRows);
          while (b.rows < kBatchRows && at == Step::Row) {
            ReadRow(b);
            at = Next();
          }
          // A false Push ends the reading early, with rows possibly left in the statement.
          if (!p.Push()) break;
        }
        return at;
      },
      sink, work);
}

}  // namespace sql
