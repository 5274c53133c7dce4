#pragma once

#include "platform/data/FieldTypes.h"
#include "platform/rtl/Variant.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace sql {

// The connection handle under an open QSQLITE connection; null for any other.
sqlite3* SqliteHandle(const QSqlDatabase& db);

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
  // The current row's value for a column the dataset holds as `type`.
  rtl::Variant Value(int i, data::TFieldType type) const;
  // The whole current row, the columns held as `types`. Texts and date-times that repeat
  // (types, dates, codes) are taken from a small cache per column instead of being decoded
  // again; a column whose values rarely repeat stops using it.
  void FetchRow(const std::vector<data::TFieldType>& types, std::vector<rtl::Variant>& row) {
    FetchRowInto(types, row.data());
  }
  void FetchRowInto(const std::vector<data::TFieldType>& types, rtl::Variant* row);

  // From a row the statement stands on, every remaining row, each handed to sink on the
  // calling thread while a reader thread steps SQLite and decodes the next rows (the
  // connection is used by that thread alone meanwhile). Returns how the stepping ended
  // (Done or Error); an exception of the reader or of sink reaches the caller.
  using RowSink = std::function<void(const std::vector<rtl::Variant>&)>;
  Step ReadRest(const std::vector<data::TFieldType>& types, const RowSink& sink);
  // Rows changed by the last statement of the connection.
  int Changes() const;

  QString ErrorText() const;

 private:
  rtl::Variant ValueOf(int i, data::TFieldType type, sqlite3_value* v) const;

  static constexpr unsigned kSlots = 32;
  struct Slot {
    std::string bytes;
    rtl::Variant value;
    bool used = false;
  };
  struct ColumnCache {
    std::array<Slot, kSlots> entries;
    int lookups = 0;
    int hits = 0;
    bool off = false;
  };

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  std::vector<ColumnCache> caches_;
  QString tail_error_;
};

}  // namespace sql
