/*
 * Answers a grouped sum over one SQLite table by cutting its rowids into adjoining ranges, each
 * summed by a read-only connection on its own thread. StartSums checks that other connections
 * would see what main sees, then fills one Work per range and starts its thread. Run leaves rows
 * or an error in its Work, and Take joins the threads and merges the partial groups. The threads
 * share no data with one another, and the caller's thread reads a Work's results only after
 * joining it.
 */
#include "platform/data/sql/SqliteAside.h"

#include "platform/data/sql/SqliteFileIdentity.h"
#include "platform/data/sql/SqliteMainState.h"
#include "platform/data/sql/SqliteRanges.h"
#include "platform/rtl/Exception.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace sql {

namespace {

void Bind(sqlite3_stmt* st, int i, const QVariant& v) {
  if (v.isNull()) {
    sqlite3_bind_null(st, i);
    return;
  }
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Bool:
      sqlite3_bind_int64(st, i, v.toLongLong());
      break;
    case QMetaType::Double:
    case QMetaType::Float:
      sqlite3_bind_double(st, i, v.toDouble());
      break;
    case QMetaType::QByteArray: {
      const QByteArray b = v.toByteArray();
      // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; b is gone before the
      // statement is first stepped.
      sqlite3_bind_blob64(st, i, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                          SQLITE_TRANSIENT);
      break;
    }
    default: {
      const QByteArray t = v.toString().toUtf8();
      sqlite3_bind_text64(st, i, t.constData(), static_cast<sqlite3_uint64>(t.size()),
                          SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
}

}  // namespace

// One range's job. It lives behind a unique_ptr because its thread keeps a raw pointer to it,
// which must stay valid while work_ grows.
struct SqliteAside::Work {
  QByteArray file;
  // The file main reads: the path may name another one by now (a restore, an `mv`).
  SqliteFileIdentity mainFile;
  bool changed = false;
  QByteArray statement;
  std::vector<QVariant> values;
  Rows rows;
  QString error;
  std::thread thread;

  void Run() {
    sqlite3* db = nullptr;
    // NOMUTEX is enough because this connection is opened, used and closed on this one thread.
    // READONLY also means a missing file fails here instead of being created.
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      // A failed open usually still yields a handle, which carries the message and has to be
      // closed; it is null when SQLite could not allocate one.
      error = QString::fromUtf8(db ? sqlite3_errmsg(db) : "sin memoria");
      sqlite3_close(db);
      return;
    }
    // Compares the file actually opened, not its path. An identity that cannot be told is an empty
    // optional, which differs from mainFile too and so ends here.
    if (OpenFileIdentity(db) != mainFile) {
      changed = true;
      error = DatabaseChangedMessage(QString::fromUtf8(file));
      sqlite3_close(db);
      return;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, statement.constData(), -1, &st, nullptr) == SQLITE_OK) {
      // SQLite numbers parameters from 1. The last two values are the range's first and last
      // rowid, which StartSums appends after the selection's own.
      for (std::size_t i = 0; i < values.size(); ++i) Bind(st, static_cast<int>(i) + 1, values[i]);
      int rc;
      const int n = sqlite3_column_count(st);
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<rtl::Variant> row;
        row.reserve(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c) {
          switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL:
              row.push_back(rtl::Variant::Null());
              break;
            case SQLITE_INTEGER:
              row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(st, c)));
              break;
            case SQLITE_FLOAT:
              row.emplace_back(sqlite3_column_double(st, c));
              break;
            default:
              row.emplace_back(
                  QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                    sqlite3_column_bytes(st, c)));
          }
        }
        rows.push_back(std::move(row));
      }
      // Rows read before a failure stay in rows, but Take throws on error before merging, so a
      // partial sum is not returned. The message must be copied before the connection closes.
      if (rc != SQLITE_DONE) error = QString::fromUtf8(sqlite3_errmsg(db));
    } else {
      error = QString::fromUtf8(sqlite3_errmsg(db));
    }
    // Finalize comes first because sqlite3_close refuses to close a connection with a live
    // statement. After a failed prepare st is null, which finalize ignores.
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
};

// Requires exactly a read transaction on main: with none, the state could move between
// connections, and with a write one, main may hold changes that others cannot see.
bool SqliteAside::SameStateFor(sqlite3* main, const QString& table) {
  if (!main) return false;
  // Where the file main reads cannot be told, nobody can check that another connection
  // opens the same one.
  if (!OpenFileIdentity(main)) return false;
  // Inside main's transaction its first read takes the state every later read of it sees:
  // taken here when nothing was read yet, so that the other connections can start at once.
  std::vector<QByteArray> rows;
  // A plain BEGIN takes no lock until the first read, hence this small query. In autocommit it is
  // not tried, as its lock would end with the statement.
  if (sqlite3_get_autocommit(main) == 0 && sqlite3_txn_state(main, "main") == SQLITE_TXN_NONE &&
      !OneColumn(main, "SELECT count(*) FROM main.sqlite_master", rows))
    return false;
  // The read lock must be held now, and kept until the sums are taken.
  return sqlite3_txn_state(main, "main") == SQLITE_TXN_READ && OthersSeeMainsRows(main, table);
}

std::unique_ptr<SqliteAside> SqliteAside::StartSums(sqlite3* main, const QString& selection,
                                                    const std::vector<QVariant>& values,
                                                    const QString& sums, int keys, int threads) {
  const std::optional<RowidRangeText> ranged = RowidRangeStatement(selection);
  if (!ranged || threads < 1 || !SameStateFor(main, ranged->table)) return nullptr;
  // An empty table has no bounds: one range that holds nothing.
  sqlite3_int64 first = 0, last = -1;
  if (!RowidBound(main, "min", ranged->table, first) ||
      !RowidBound(main, "max", ranged->table, last)) {
    // Both are reset, since the first call may have set its bound before the second failed.
    first = 0;
    last = -1;
  }
  const unsigned long long span =
      last >= first ? static_cast<unsigned long long>(last - first) + 1 : 0;
  // The span counts rowids between the bounds, gaps included. An empty table still gets one range,
  // 0 to -1, so an ungrouped statement returns its row.
  const int n = span < 65536 ? 1 : threads;
  std::unique_ptr<SqliteAside> aside(new SqliteAside);
  aside->keys_ = keys;
  const QByteArray statement = sums.arg(ranged->text).toUtf8();
  for (int i = 0; i < n; ++i) {
    auto w = std::make_unique<Work>();
    w->file = sqlite3_db_filename(main, "main");
    w->mainFile = *OpenFileIdentity(main);
    w->statement = statement;
    w->values = values;
    // Each range starts where the previous one ended. With first 1, span 100000 and 3 threads: 1
    // to 33333, 33334 to 66666, 66667 to 100000.
    const unsigned long long from = span * static_cast<unsigned long long>(i) / n;
    const unsigned long long to = span * static_cast<unsigned long long>(i + 1) / n;
    w->values.emplace_back(static_cast<qlonglong>(first + static_cast<long long>(from)));
    w->values.emplace_back(static_cast<qlonglong>(first + static_cast<long long>(to) - 1));
    Work* p = w.get();
    w->thread = std::thread([p] { p->Run(); });
    aside->work_.push_back(std::move(w));
  }
  return aside;
}

// Waits for running queries rather than cancelling them: the threads still use their Work, and
// destroying a joinable std::thread terminates the program.
SqliteAside::~SqliteAside() {
  for (auto& w : work_)
    if (w->thread.joinable()) w->thread.join();
}

namespace {

// a + b of two cells of a sum: a null one adds nothing.
rtl::Variant Mas(const rtl::Variant& a, const rtl::Variant& b) {
  // Two nulls give null, so a sum that had no values in any range stays null instead of becoming
  // 0.
  if (a.IsEmptyOrNull()) return b;
  if (b.IsEmptyOrNull()) return a;
  if (a.IsFloat() || b.IsFloat()) return rtl::Variant(a.ToDouble() + b.ToDouble());
  return rtl::Variant(a.ToInt64() + b.ToInt64());
}

}  // namespace

SqliteAside::Rows SqliteAside::Take() {
  for (auto& w : work_)
    if (w->thread.joinable()) w->thread.join();
  // Checked across all ranges first, so a replaced file is reported ahead of another range's
  // general error.
  for (auto& w : work_)
    if (w->changed) throw rtl::EDatabaseError(w->error);
  for (auto& w : work_)
    if (!w->error.isEmpty())
      throw rtl::EDatabaseError(QStringLiteral("No se pudo leer en una conexión aparte: ") +
                                w->error);
  // The ranges' groups, added up: the order of first appearance is kept.
  Rows all;
  for (auto& w : work_) {
    for (auto& row : w->rows) {
      // A null key matches only a null key; the rest compare as text. With keys_ 0 every row
      // matches, giving one total.
      auto same = [&](const std::vector<rtl::Variant>& r) {
        for (int k = 0; k < keys_; ++k) {
          const rtl::Variant& x = r[static_cast<std::size_t>(k)];
          const rtl::Variant& y = row[static_cast<std::size_t>(k)];
          if (x.IsEmptyOrNull() != y.IsEmptyOrNull()) return false;
          if (!x.IsEmptyOrNull() && x.ToString() != y.ToString()) return false;
        }
        return true;
      };
      auto it = std::find_if(all.begin(), all.end(), same);
      if (it == all.end()) {
        all.push_back(std::move(row));
        continue;
      }
      // With one key, (A, 2, 10) and (A, 3, null) from two ranges become (A, 5, 10).
      for (std::size_t c = static_cast<std::size_t>(keys_); c < row.size(); ++c)
        (*it)[c] = Mas((*it)[c], row[c]);
    }
  }
  return all;
}

}  // namespace sql
