/*
 * Small queries that settle whether other connections can read the same rows beside main, and
 * between which rowids. OneColumn runs a statement to its end and gathers one column as text; the
 * other two functions build on it and answer false whenever a query fails.
 */
#include "platform/data/sql/SqliteMainState.h"

namespace sql {

bool OneColumn(sqlite3* db, const QByteArray& text, std::vector<QByteArray>& out, int column) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &st, nullptr) !=
          SQLITE_OK ||
      !st)
    return false;
  out.clear();
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* p = sqlite3_column_text(st, column);
    // A NULL is kept as an empty string, so its row still counts in out.
    out.emplace_back(p ? reinterpret_cast<const char*>(p) : "");
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

bool RowidBound(sqlite3* db, const char* which, const QString& table, sqlite3_int64& out) {
  std::vector<QByteArray> rows;
  const QByteArray text =
      (QStringLiteral("SELECT %1(_ROWID_) FROM ").arg(QLatin1String(which)) + table).toUtf8();
  // Over an empty table min() or max() still gives one row, holding NULL, which arrives here as an
  // empty string.
  if (!OneColumn(db, text, rows) || rows.size() != 1 || rows[0].isEmpty()) return false;
  bool ok = false;
  out = rows[0].toLongLong(&ok);
  return ok;
}

bool OthersSeeMainsRows(sqlite3* main, const QString& table) {
  const char* file = sqlite3_db_filename(main, "main");
  if (!file || !*file) return false;  // in memory or temporary: no one else can open it
  if (sqlite3_txn_state(main, "main") == SQLITE_TXN_WRITE) return false;
  std::vector<QByteArray> rows;
  if (!OneColumn(main, "PRAGMA main.journal_mode", rows) || rows.size() != 1 ||
      rows[0].toLower() == "wal")
    return false;
  QByteArray name = table.toUtf8();
  // The temp schema lists bare names, so "Mov" in quotes must become Mov before the comparison.
  if (name.size() > 1 && (name.front() == '"' || name.front() == '[' || name.front() == '`'))
    name = name.mid(1, name.size() - 2);
  if (!OneColumn(main, "SELECT name FROM temp.sqlite_master", rows)) return false;
  for (const QByteArray& t : rows)
    if (t.compare(name, Qt::CaseInsensitive) == 0) return false;
  return true;
}

}  // namespace sql
