#pragma once

#include "platform/data/sql/Dialect.h"

// The backends' dialects, for the factory in Dialect.cpp; one file each.
namespace sql {

enum class OdbcFlavour { SqlServer, Oracle, Generic };

std::unique_ptr<Dialect> MakeSqliteDialect();
std::unique_ptr<Dialect> MakePostgresDialect();
std::unique_ptr<Dialect> MakeOdbcDialect(OdbcFlavour flavour);

// The server behind an open ODBC connection, by the name the driver gives its DBMS.
Server OdbcServerOf(const QSqlDatabase& db);

}  // namespace sql
