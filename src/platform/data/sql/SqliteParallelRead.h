#pragma once

#include "platform/data/FieldTypes.h"
#include "platform/data/sql/SqliteStatement.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

struct sqlite3;

namespace sql {

// How many connections read a long SQLite result: ZNM_READ_THREADS when it holds a whole
// number from 1 to 16 (1 reads on one connection, as a short result always does), else as
// many as the machine has cores, up to four. Above 1 the reader threads of either backend
// also convert the rows they read; at 1 the loading thread converts them.
int ReadThreads();

// A long one-table selection read by several connections at once, each over its own
// ranges of rowids, all on the snapshot of the connection the statement runs on; the
// batches reach the caller in the statement's own order. Used only where that order is
// the table's rowid order and the other connections are sure to see the same rows:
//  - the statement has the shape RowidRangeStatement accepts and SQLite scans the table
//    in rowid order for it, with no index;
//  - the database is a file in rollback-journal mode (while the statement's connection
//    reads, nobody can commit, so every reader opened meanwhile sees the same state);
//    under WAL each connection could see a later commit, and SQLite's snapshot interface
//    is not built in here;
//  - the statement's connection holds no write of its own that others cannot see;
//  - every reader finds under the path the file main has open (device and inode).
class SqliteParallelRead {
 public:
  SqliteParallelRead();
  ~SqliteParallelRead();
  SqliteParallelRead(const SqliteParallelRead&) = delete;
  SqliteParallelRead& operator=(const SqliteParallelRead&) = delete;

  // Sets the readers up for `statement` (positional "?" parameters, bound to `values`),
  // which runs on `main` and stands on its first row there: that keeps main's read lock
  // until every reader holds its own. False, with nothing opened, when the statement,
  // the database or the size of the table does not call for it; the caller then reads
  // on its own connection. True as well when a reader found another file under the path
  // than the one main reads (the database was replaced or restored meanwhile): nothing is
  // read then, and Run raises rtl::EDatabaseError with DatabaseChangedMessage.
  bool Start(sqlite3* main, const QString& statement, const std::vector<QVariant>& values,
             const std::vector<data::TFieldType>& types, int threads);
  // Every row of the statement, batch after batch to sink on the calling thread, in order;
  // each reader gives its batches its own work first (made on its thread). Returns Done,
  // or Error with ErrorText() set; an exception of sink stops the readers and reaches the
  // caller.
  SqliteStatement::Step Run(const SqliteStatement::BatchSink& sink,
                            const SqliteStatement::BatchWorkMaker& work = {});
  QString ErrorText() const { return error_; }

  // The rowids below this many are read on one connection: threads would cost more.
  static constexpr long long kMinRowids = 65536;

 private:
  struct Reader;
  struct Shared;
  void Close();

  std::vector<std::unique_ptr<Reader>> readers_;
  std::unique_ptr<Shared> shared_;
  long long first_ = 0;
  unsigned long long span_ = 0;  // rowids from first_, the last included
  unsigned long long chunk_ = 0;
  std::size_t chunks_ = 0;
  int columns_ = 0;
  bool changed_ = false;  // a reader's file is not main's
  QString error_;
};

}  // namespace sql
