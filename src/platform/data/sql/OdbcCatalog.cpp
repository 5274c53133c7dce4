/*
 * Answers whether a driver or data source name is registered by listing what the ODBC manager
 * reports and comparing names, trimmed and without regard to case; a listing that fails counts as
 * not registered.
 */
#include "platform/data/sql/OdbcCatalog.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <vector>

namespace sql {

QStringList InstalledOdbcDrivers() {
  // A list of names, each ended by a NUL, the list by a second one.
  std::vector<char> buffer(64 * 1024);
  WORD used = 0;
  // 65536 would wrap to 0 in a WORD, so 65534 is passed; the two zero bytes held back end the last
  // name even in a full buffer.
  if (!SQLGetInstalledDrivers(buffer.data(), static_cast<WORD>(buffer.size() - 2), &used))
    return {};
  QStringList names;
  const char* p = buffer.data();
  const char* end = buffer.data() + std::min<size_t>(used, buffer.size() - 2);
  while (p < end && *p) {
    const QString name = QString::fromUtf8(p);
    names << name;
    // Steps over the name and its NUL: "ab\0cd\0\0" is read at 0 and 3, and stops at 6.
    p += qstrlen(p) + 1;
  }
  return names;
}

bool OdbcDriverInstalled(const QString& name) {
  return InstalledOdbcDrivers().contains(name.trimmed(), Qt::CaseInsensitive);
}

bool OdbcDataSourceDefined(const QString& name) {
  SQLHENV env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return false;
  // The manager refuses to list sources until the environment has its version.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  bool found = false;
  SQLCHAR dsn[SQL_MAX_DSN_LENGTH + 1];
  SQLCHAR description[512];
  SQLSMALLINT dsnLength = 0, descriptionLength = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  // A description cut to fit still counts as success; running out of sources ends the loop.
  while (!found &&
         SQL_SUCCEEDED(SQLDataSources(env, direction, dsn, sizeof dsn, &dsnLength, description,
                                      sizeof description, &descriptionLength))) {
    direction = SQL_FETCH_NEXT;
    found = QString::fromUtf8(reinterpret_cast<const char*>(dsn))
                .compare(name.trimmed(), Qt::CaseInsensitive) == 0;
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return found;
}

}  // namespace sql
