#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <vector>

// What the connections that read beside a run's connection ask of it: the parallel readers
// and the sums beside the run both open the same file again and must see the same rows.
namespace sql {

// The `column` of each row of a statement run on the handle; false when it fails.
bool OneColumn(sqlite3* db, const QByteArray& text, std::vector<QByteArray>& out, int column = 0);

// min() or max() of the table's rowid ("min", "max"); false for an empty table or a failure.
bool RowidBound(sqlite3* db, const char* which, const QString& table, sqlite3_int64& out);

// Whether a connection opened now on `main`'s file sees what `main` reads: a file (not in
// memory), in rollback-journal mode (under WAL a new connection could see a later commit),
// no write of main's own pending, and no temporary table of `table`'s name that would hide
// the file's own from main alone.
bool OthersSeeMainsRows(sqlite3* main, const QString& table);

}  // namespace sql
