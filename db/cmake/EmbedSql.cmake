# Writes OUT: a C++ source that returns the text of the SQLite, PostgreSQL and MariaDB schema
# files.
file(READ ${SQLITE} _sqlite)
file(READ ${POSTGRES} _postgres)
file(READ ${MARIADB} _mariadb)
foreach(_text _sqlite _postgres _mariadb)
  string(FIND "${${_text}}" ")znmsql\"" _pos)
  if(NOT _pos EQUAL -1)
    message(FATAL_ERROR "schema text holds the raw-string delimiter")
  endif()
endforeach()
file(WRITE ${OUT} "// Generated from the schema files of db/; do not edit.
namespace demodb::detail {
extern const char* const kSqliteSchema;
extern const char* const kPostgresSchema;
extern const char* const kMariaDbSchema;
const char* const kSqliteSchema = R\"znmsql(${_sqlite})znmsql\";
const char* const kPostgresSchema = R\"znmsql(${_postgres})znmsql\";
const char* const kMariaDbSchema = R\"znmsql(${_mariadb})znmsql\";
}  // namespace demodb::detail
")
