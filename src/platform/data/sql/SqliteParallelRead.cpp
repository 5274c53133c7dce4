#include "platform/data/sql/SqliteParallelRead.h"

#include "platform/data/sql/SqliteMainState.h"

#include "platform/data/sql/SqliteFileIdentity.h"
#include "platform/data/sql/SqliteFunctions.h"
#include "platform/data/sql/SqliteRanges.h"
#include "platform/rtl/Exception.h"

#include <QDebug>

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace sql {

namespace {

// A range of 2048 rowids fills at most two batches, so a queue of 8 lets a reader get about four
// such ranges ahead.
constexpr int kBatchRows = 1024;
// Batches waiting per reader, and the rowids of one range: each reader can run several
// ranges ahead of the one being taken, so that all of them keep busy.
constexpr std::size_t kMaxQueued = 8;
constexpr unsigned long long kRangeRowids = 2048;
// Rowids far apart make wider ranges rather than more of them.
constexpr unsigned long long kMaxRanges = 1ull << 12;

// The plan's steps, as EXPLAIN QUERY PLAN words them.
bool Plan(sqlite3* db, const QString& statement, std::vector<QByteArray>& steps) {
  return OneColumn(db, "EXPLAIN QUERY PLAN " + statement.toUtf8(), steps, 3);
}

// min or max (`which`) of the table's rowids; false when the table is empty or the
// statement fails.
}  // namespace

int ReadThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  // An unknown core count comes as 0 and gives 1, which makes Start decline; 2 cores give 2, and 8
  // give 4.
  const int fallback = cores > 1 ? static_cast<int>(std::min(cores, 4u)) : 1;
  const QByteArray set = qgetenv("ZNM_READ_THREADS").trimmed();
  if (set.isEmpty()) return fallback;
  bool ok = false;
  const int n = set.toInt(&ok);
  if (ok && n >= 1 && n <= 16) return n;
  // Said once per value: a long run opens many queries.
  static QByteArray told;
  static std::mutex m;
  std::lock_guard<std::mutex> lk(m);
  if (told != set) {
    told = set;
    qWarning().noquote() << QStringLiteral(
                                "ZNM_READ_THREADS debe ser un número entero de 1 a 16 (es "
                                "\"%1\"); se leen los datos con %2.")
                                .arg(QString::fromLocal8Bit(set))
                                .arg(fallback == 1 ? QStringLiteral("una conexión")
                                                   : QStringLiteral("%1 conexiones").arg(fallback));
  }
  return fallback;
}

// One condition variable serves both directions, a reader waiting for room and the caller waiting
// for a batch, so changes are announced with notify_all and each waiter checks its own condition
// again.
struct SqliteParallelRead::Shared {
  std::mutex m;
  std::condition_variable cv;
  bool abort = false;
};

// While its thread runs, only that thread uses the statement, whereas queue and spare are shared
// with the caller under the mutex. Start before it, and Close after the join, may touch the rest.
struct SqliteParallelRead::Reader {
  struct Item {
    SqliteBatch batch;
    bool end = false;  // the last batch of its range
    bool failed = false;
    QString error;
    std::exception_ptr exception;
  };

  sqlite3* db = nullptr;
  bool inTransaction = false;
  SqliteStatement st;
  std::thread thread;
  std::deque<Item> queue;
  std::vector<SqliteBatch> spare;
};

SqliteParallelRead::SqliteParallelRead() : shared_(std::make_unique<Shared>()) {}

SqliteParallelRead::~SqliteParallelRead() { Close(); }

void SqliteParallelRead::Close() {
  {
    // The flag is set under the mutex so that a reader cannot miss it between testing its
    // condition and going to sleep.
    std::lock_guard<std::mutex> lk(shared_->m);
    shared_->abort = true;
  }
  shared_->cv.notify_all();
  for (auto& r : readers_) {
    if (r->thread.joinable()) {
      // Readers look at the flag only between batches; the interrupt also cuts short a step that
      // is still searching for rows.
      sqlite3_interrupt(r->db);
      r->thread.join();
    }
  }
  for (auto& r : readers_) {
    // The order matters: the statement is finalized before its transaction ends, and the
    // connection closes last.
    r->st.Finalize();
    if (r->inTransaction) sqlite3_exec(r->db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(r->db);
  }
  readers_.clear();
  // With the threads gone, the flag is cleared so that the object can be started again.
  shared_->abort = false;
}

bool SqliteParallelRead::Start(sqlite3* main, const QString& statement,
                               const std::vector<QVariant>& values,
                               const std::vector<data::TFieldType>& types, int threads) {
  Close();
  changed_ = false;
  error_.clear();
  if (threads < 2 || !main) return false;
  const std::optional<RowidRangeText> ranged = RowidRangeStatement(statement);
  if (!ranged) return false;
  if (!OthersSeeMainsRows(main, ranged->table)) return false;
  const char* file = sqlite3_db_filename(main, "main");
  std::vector<QByteArray> rows;
  // SQLite must read the table itself in rowid order: one step, a scan, no index.
  if (!Plan(main, statement, rows) || rows.size() != 1 || !rows[0].startsWith("SCAN ") ||
      rows[0].contains(" USING "))
    return false;

  // Asked one at a time: SQLite answers a lone min() or max() of the rowid with one seek,
  // but reads the whole table for the two together.
  sqlite3_int64 lo = 0, hi = 0;
  if (!RowidBound(main, "min", ranged->table, lo) || !RowidBound(main, "max", ranged->table, hi))
    return false;
  first_ = lo;
  span_ = static_cast<unsigned long long>(hi) - static_cast<unsigned long long>(lo) + 1;
  if (span_ == 0 || span_ < static_cast<unsigned long long>(kMinRowids)) return false;

  // The readers open the path again: each must find there the very file main reads, or
  // the rows would come partly from another database. Where main's file cannot be told,
  // main reads alone.
  const std::optional<SqliteFileIdentity> mainFile = OpenFileIdentity(main);
  if (!mainFile) return false;

  // Every reader takes its read lock now, while main still holds its own: nobody can
  // have committed in between.
  const int base = static_cast<int>(values.size());
  for (int i = 0; i < threads; ++i) {
    auto r = std::make_unique<Reader>();
    const int rc =
        sqlite3_open_v2(file, &r->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    readers_.push_back(std::move(r));
    Reader& reader = *readers_.back();
    if (rc == SQLITE_OK && OpenFileIdentity(reader.db) != mainFile) {
      Close();
      changed_ = true;
      error_ = DatabaseChangedMessage(QString::fromUtf8(file));
      return true;
    }
    if (rc != SQLITE_OK || !RegisterSqliteFunctions(reader.db) ||
        sqlite3_exec(reader.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
      Close();
      return false;
    }
    reader.inTransaction = true;
    // A reader passes over its pages once: a small page cache of its own is enough.
    sqlite3_exec(reader.db, "PRAGMA cache_size = -256", nullptr, nullptr, nullptr);
    if (sqlite3_exec(reader.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
            SQLITE_OK ||
        !reader.st.Prepare(reader.db, ranged->text) || reader.st.ParameterCount() != base + 2) {
      Close();
      return false;
    }
    if (i == 0 && (!Plan(reader.db, ranged->text, rows) || rows.size() != 1 ||
                   !rows[0].startsWith("SEARCH ") || !rows[0].contains("INTEGER PRIMARY KEY"))) {
      Close();
      return false;
    }
    bool bound = true;
    for (int p = 0; p < base; ++p)
      bound = reader.st.Bind(p, values[static_cast<size_t>(p)]) && bound;
    if (!bound) {
      Close();
      return false;
    }
    reader.st.SetRowTypes(types);
  }
  columns_ = static_cast<int>(types.size());
  chunk_ = std::max(kRangeRowids, span_ / kMaxRanges + 1);
  chunks_ = static_cast<std::size_t>((span_ - 1) / chunk_ + 1);
  return true;
}

SqliteStatement::Step SqliteParallelRead::Run(const SqliteStatement::BatchSink& sink,
                                              const SqliteStatement::BatchWorkMaker& work) {
  if (changed_) throw rtl::EDatabaseError(error_);
  const std::size_t readers = readers_.size();
  Shared& sh = *shared_;
  auto rangeOf = [this](std::size_t c, sqlite3_int64& lo, sqlite3_int64& hi) {
    const unsigned long long start = c * chunk_;
    const unsigned long long size = std::min(chunk_, span_ - start);
    lo = static_cast<sqlite3_int64>(static_cast<unsigned long long>(first_) + start);
    hi = static_cast<sqlite3_int64>(static_cast<unsigned long long>(first_) + start + size - 1);
  };

  for (std::size_t index = 0; index < readers; ++index) {
    Reader& r = *readers_[index];
    r.thread = std::thread([this, &r, &sh, index, readers, rangeOf, &work] {
      const int base = r.st.ParameterCount() - 2;
      auto push = [&](Reader::Item&& item, bool waitRoom) {
        std::unique_lock<std::mutex> lk(sh.m);
        if (waitRoom) sh.cv.wait(lk, [&] { return r.queue.size() < kMaxQueued || sh.abort; });
        if (sh.abort) return false;
        r.queue.push_back(std::move(item));
        sh.cv.notify_all();
        return true;
      };
      try {
        const SqliteStatement::BatchWork convert = work ? work() : SqliteStatement::BatchWork();
        for (std::size_t c = index; c < chunks_; c += readers) {
          sqlite3_int64 lo = 0, hi = 0;
          rangeOf(c, lo, hi);
          r.st.Reset();
          r.st.Bind(base, QVariant(static_cast<qlonglong>(lo)));
          r.st.Bind(base + 1, QVariant(static_cast<qlonglong>(hi)));
          SqliteStatement::Step step = r.st.Next();
          for (;;) {
            Reader::Item item;
            {
              std::lock_guard<std::mutex> lk(sh.m);
              if (sh.abort) return;
              if (!r.spare.empty()) {
                item.batch = std::move(r.spare.back());
                r.spare.pop_back();
              }
            }
            SqliteBatch& b = item.batch;
            b.Clear();
            b.columns = columns_;
            b.cells.resize(static_cast<size_t>(columns_) * kBatchRows);
            while (b.rows < kBatchRows && step == SqliteStatement::Step::Row) {
              r.st.ReadRow(b);
              step = r.st.Next();
            }
            item.end = step != SqliteStatement::Step::Row;
            if (step == SqliteStatement::Step::Error) {
              item.failed = true;
              item.error = r.st.ErrorText();
              push(std::move(item), false);
              return;
            }
            // Converted here while the loading thread has this reader's batches to take:
            // when it waits for this one, it gets the rows as read and converts them itself.
            if (convert && [&] {
                  std::lock_guard<std::mutex> lk(sh.m);
                  return !r.queue.empty();
                }())
              convert(b);
            if (!push(std::move(item), true)) return;
            if (step != SqliteStatement::Step::Row) break;
          }
        }
      } catch (...) {
        Reader::Item item;
        item.failed = true;
        item.exception = std::current_exception();
        push(std::move(item), false);
      }
    });
  }

  try {
    for (std::size_t c = 0; c < chunks_; ++c) {
      Reader& r = *readers_[c % readers];
      for (bool end = false; !end;) {
        Reader::Item item;
        {
          std::unique_lock<std::mutex> lk(sh.m);
          sh.cv.wait(lk, [&] { return !r.queue.empty(); });
          item = std::move(r.queue.front());
          r.queue.pop_front();
        }
        sh.cv.notify_all();
        if (item.failed) {
          Close();
          if (item.exception) std::rethrow_exception(item.exception);
          error_ = item.error;
          return SqliteStatement::Step::Error;
        }
        if (item.batch.rows > 0) sink(item.batch);
        end = item.end;
        item.batch.block.reset();  // appended: its rows are the dataset's now
        std::lock_guard<std::mutex> lk(sh.m);
        r.spare.push_back(std::move(item.batch));
      }
    }
  } catch (...) {
    Close();
    throw;
  }
  Close();
  return SqliteStatement::Step::Done;
}

}  // namespace sql
