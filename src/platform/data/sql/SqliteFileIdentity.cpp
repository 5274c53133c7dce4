#include "platform/data/sql/SqliteFileIdentity.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace sql {

namespace {

// How SQLite's Unix file systems lay out an open file ahead of everything else (unixFile
// in os_unix.c, unchanged for many years): the descriptor follows three pointers. What
// is read through it is checked below before it is trusted.
struct UnixFileHead {
  const sqlite3_io_methods* methods;
  sqlite3_vfs* vfs;
  void* inode;
  int fd;
};

}  // namespace

std::optional<SqliteFileIdentity> OpenFileIdentity(sqlite3* db) {
  if (!db) return std::nullopt;
  sqlite3_vfs* vfs = nullptr;
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || !vfs ||
      !vfs->zName || std::strncmp(vfs->zName, "unix", 4) != 0)
    return std::nullopt;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      !file->pMethods)
    return std::nullopt;
  const auto* head = reinterpret_cast<const UnixFileHead*>(file);
  if (head->vfs != vfs || head->fd < 0) return std::nullopt;
  struct stat st {};
  if (fstat(head->fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // The descriptor must be the database's: a file this connection has read from starts
  // with SQLite's header, and one it has not read yet is still empty or that too.
  if (st.st_size > 0) {
    char header[16] = {};
    if (pread(head->fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header, "SQLite format 3", 16) != 0)
      return std::nullopt;
  }
  return SqliteFileIdentity{static_cast<unsigned long long>(st.st_dev),
                            static_cast<unsigned long long>(st.st_ino)};
}

QString DatabaseChangedMessage(const QString& path) {
  return QStringLiteral(
             "La base de datos cambió durante la lectura: el archivo \"%1\" ya no es el que "
             "tiene abierto la conexión (fue reemplazado o restaurado)")
      .arg(path);
}

}  // namespace sql
