/*
 * Adds one-argument text functions to a SQLite connection, each a callback that returns NULL for
 * NULL and otherwise hands back UTF-16 text built as a QString. The overload taking a Qt database
 * fetches the raw handle and leaves the registering to the other.
 */
#include "platform/data/sql/SqliteFunctions.h"

#include "platform/data/sql/SqliteStatement.h"

#include <QString>
#include <QVariant>

#include <sqlite3.h>

namespace sql {

namespace {

void ResultText(sqlite3_context* ctx, const QString& s) {
  // The length is in bytes, and SQLite copies the text during the call because callers pass
  // temporaries.
  sqlite3_result_text16(ctx, s.utf16(), static_cast<int>(s.size() * sizeof(char16_t)),
                        SQLITE_TRANSIENT);
}

QString ArgText(sqlite3_value* v) {
  // The text call comes first: it may convert the value to UTF-16, and the byte count is then of
  // that form, so 6 bytes make 3 code units.
  const void* p = sqlite3_value_text16(v);
  const int bytes = sqlite3_value_bytes16(v);
  return QString(static_cast<const QChar*>(p), bytes / static_cast<int>(sizeof(QChar)));
}

void Chr(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const sqlite3_int64 code = sqlite3_value_int64(argv[0]);
  // Surrogate halves are no characters of their own and fail like codes past 0x10FFFF; 65 gives
  // "A".
  if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    sqlite3_result_error(ctx, "CHR: character code out of range", -1);
    return;
  }
  const char32_t c = static_cast<char32_t>(code);
  ResultText(ctx, QString::fromUcs4(&c, 1));
}

void Upper(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  ResultText(ctx, ArgText(argv[0]).toUpper());
}

void Lower(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  ResultText(ctx, ArgText(argv[0]).toLower());
}

}  // namespace

bool RegisterSqliteFunctions(const QSqlDatabase& db) {
  return RegisterSqliteFunctions(SqliteHandle(db));
}

bool RegisterSqliteFunctions(sqlite3* handle) {
  if (!handle) return false;
  const int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
  // Registering stops at the first failure, and the functions added before it stay.
  bool ok = sqlite3_create_function_v2(handle, "CHR", 1, flags, nullptr, Chr, nullptr, nullptr,
                                       nullptr) == SQLITE_OK;
  ok = ok && sqlite3_create_function_v2(handle, "UPPER", 1, flags, nullptr, Upper, nullptr, nullptr,
                                        nullptr) == SQLITE_OK;
  ok = ok && sqlite3_create_function_v2(handle, "LOWER", 1, flags, nullptr, Lower, nullptr, nullptr,
                                        nullptr) == SQLITE_OK;
  return ok;
}

}  // namespace sql
