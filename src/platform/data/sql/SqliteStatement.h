#pragma once

#include "platform/data/FieldTypes.h"
#include "platform/rtl/Variant.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace data {
class TLoadBlock;
}

namespace sql {

// The connection handle under an open QSQLITE connection; null for any other.
sqlite3* SqliteHandle(const QSqlDatabase& db);

// Rows as SQLite gave them, row after row, one cell per column; the bytes of texts and
// blobs in one buffer.
struct SqliteBatch {
  // NotRead: the database's text of a value its reader could not read as its column's
  // type, for a dataset that keeps the database's values.
  enum class Kind : std::uint8_t { Null, Integer, Float, Text, Blob, NotRead };
  struct Cell {
    union {
      std::int64_t integer;
      double real;
      std::size_t offset;  // in bytes
    };
    std::uint32_t size;
    Kind kind;
  };
  int columns = 0;
  int rows = 0;
  std::vector<Cell> cells;  // row after row
  std::vector<char> bytes;
  // Set where the batch was read: its rows converted already into block, as the dataset
  // stores them; otherwise the cells are converted where the batch is loaded.
  bool converted = false;
  std::shared_ptr<data::TLoadBlock> block;

  const Cell& At(int row, int column) const {
    return cells[static_cast<size_t>(row) * static_cast<size_t>(columns) +
                 static_cast<size_t>(column)];
  }
  const char* Bytes(const Cell& c) const { return bytes.data() + c.offset; }
  // The cells stay allocated (those past rows * columns mean nothing): a batch is filled
  // again and again.
  void Clear() {
    rows = 0;
    bytes.clear();
    converted = false;
  }
};

// One prepared statement run straight on the SQLite handle. The embedded backend is the
// one that carries the long fetches and the per-movement look-ups; going through the
// driver's row cache of variants would cost several times the work of SQLite itself.
class SqliteStatement {
 public:
  enum class Step { Row, Done, Error };

  SqliteStatement() = default;
  ~SqliteStatement() { Finalize(); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // False on failure; ErrorText() then says why.
  bool Prepare(sqlite3* db, const QString& text);
  void Finalize();
  bool IsPrepared() const { return stmt_ != nullptr; }

  // Binds a value as ToDriverValue gives it (1-based position as SQLite counts, 0 here).
  bool Bind(int index, const QVariant& value);
  int ParameterCount() const;

  // Resets the statement (keeping it prepared) and releases its read lock.
  void Reset();
  Step Next();

  int ColumnCount() const;
  QString ColumnName(int i) const;
  QString DeclaredType(int i) const;  // empty for an expression
  // The column's storage class in the current row, as SQLite's constants (1 integer,
  // 2 float, 3 text, 4 blob, 5 null).
  int ValueType(int i) const;

  // Reading rows for a dataset whose columns are of `types`. The values are taken as
  // SQLite holds them, with no conversion (that is the dataset's work, on its own
  // thread): a text column's value always as text, a blob column's as bytes, any other
  // as the integer, float or text it is stored as.
  void SetRowTypes(const std::vector<data::TFieldType>& types);
  // Appends the current row to batch.
  void ReadRow(SqliteBatch& batch);
  // From a row the statement stands on, every remaining row: up to serialRows of them
  // read on the calling thread, the rest by a reader thread that steps SQLite while sink
  // loads the batches it has read (the connection is used by that thread alone
  // meanwhile). Each batch goes to sink on the calling thread, in order. Returns how the
  // stepping ended (Done or Error); an exception of the reader or of sink reaches the
  // caller, the reader stopped.
  using BatchSink = std::function<void(const SqliteBatch&)>;
  // Work done on each batch on the thread that read it, before it is handed over (such as
  // converting its rows for the dataset). Made by the maker once on each reader thread,
  // so that it may keep state of its own there.
  using BatchWork = std::function<void(SqliteBatch&)>;
  using BatchWorkMaker = std::function<BatchWork()>;
  // The batches read by the reader thread get its work; those of the calling thread not.
  Step ReadRest(int serialRows, const BatchSink& sink, const BatchWorkMaker& work = {});
  // Rows changed by the last statement of the connection.
  int Changes() const;

  QString ErrorText() const;

 private:
  // How a column's value is taken.
  enum class Take : std::uint8_t { Text, Blob, Boolean, Stored };

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  std::vector<Take> takes_;
  SqliteBatch serial_;
  QString tail_error_;
};

}  // namespace sql
