#pragma once

#include "platform/rtl/Variant.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

struct sqlite3;

namespace sql {

// Sums over a selection answered on connections and threads of their own, while the caller
// goes on reading on `main`. Each connection is opened on the file `main` has open
// while `main` holds its read lock, so it sees the state `main` sees: only for a file in
// rollback-journal mode (under WAL a new connection could see a later commit), with no
// temporary object that would shadow the file's own on `main`, and only where the file
// `main` reads can be told (a connection that finds another file under the path, replaced
// or restored meanwhile, fails Take). The caller keeps its read lock until Take() has
// returned.
class SqliteAside {
 public:
  using Rows = std::vector<std::vector<rtl::Variant>>;

  // Sums over a one-table selection (positional "?" parameters bound to `values`), the
  // table's rowids split among `threads` connections: `sums` is a statement over "%1", which
  // stands for the selection of one range, and the rows whose first `keys` cells agree are
  // added up cell by cell (as COUNT and SUM add up). Nothing where the selection cannot be
  // read by ranges or the promise above cannot be made; the caller then asks on `main`.
  static std::unique_ptr<SqliteAside> StartSums(sqlite3* main, const QString& selection,
                                                const std::vector<QVariant>& values,
                                                const QString& sums, int keys, int threads);
  ~SqliteAside();  // waits for the thread
  SqliteAside(const SqliteAside&) = delete;
  SqliteAside& operator=(const SqliteAside&) = delete;

  // Every row, each cell as SQLite typed it (null, integer, real or text). Raises
  // rtl::EDatabaseError when the statement could not be answered.
  Rows Take();

 private:
  SqliteAside() = default;
  // Whether another connection may read what `main` reads, now and until it ends its read.
  static bool SameStateFor(sqlite3* main, const QString& table);
  struct Work;
  std::vector<std::unique_ptr<Work>> work_;
  int keys_ = 0;  // the cells that name a group of the sums
};

}  // namespace sql
