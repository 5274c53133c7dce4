#pragma once

#include <QString>

#include <optional>

struct sqlite3;

namespace sql {

// The file a connection's main database is read from, as the system knows it.
struct SqliteFileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const SqliteFileIdentity&) const = default;
};

// The identity of the file the connection holds open, taken from the descriptor it reads
// through (a path names whatever file is there now, which a restore or an `mv` of a fresh
// copy may have put in place since the connection opened it). Empty when it cannot be
// told: a database in memory, a file system of another kind than SQLite's Unix ones, or a
// descriptor that does not read as an SQLite database.
std::optional<SqliteFileIdentity> OpenFileIdentity(sqlite3* db);

// The message of a read that found another file under the path than its connection's.
QString DatabaseChangedMessage(const QString& path);

}  // namespace sql
