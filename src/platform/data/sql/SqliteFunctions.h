#pragma once

#include <QSqlDatabase>

struct sqlite3;

namespace sql {

// Gives an open SQLite connection the functions the Oracle-dialect statements of the
// suite use and SQLite lacks or treats otherwise: CHR(n), and UPPER and LOWER over all of
// Unicode (SQLite's own fold ASCII only). RTRIM, LTRIM and || behave alike already.
// Returns false when the connection is not an open SQLite one.
bool RegisterSqliteFunctions(const QSqlDatabase& db);
// The same on a handle of SQLite's own (the extra connections of a parallel read).
bool RegisterSqliteFunctions(sqlite3* handle);

}  // namespace sql
