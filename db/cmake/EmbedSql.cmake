# Writes OUT: a C++ source that returns the text of the SQLite and PostgreSQL schema files.
file(READ ${SQLITE} _sqlite)
file(READ ${POSTGRES} _postgres)
foreach(_text _sqlite _postgres)
  string(FIND "${${_text}}" ")znmsql\"" _pos)
  if(NOT _pos EQUAL -1)
    message(FATAL_ERROR "schema text holds the raw-string delimiter")
  endif()
endforeach()
file(WRITE ${OUT} "// Generated from db/sqlite/schema.sql and db/postgres/schema.sql; do not edit.
namespace demodb::detail {
extern const char* const kSqliteSchema;
extern const char* const kPostgresSchema;
const char* const kSqliteSchema = R\"znmsql(${_sqlite})znmsql\";
const char* const kPostgresSchema = R\"znmsql(${_postgres})znmsql\";
}  // namespace demodb::detail
")
