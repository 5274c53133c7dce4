/*
 * Creates the schema from an embedded text chosen by the server behind the connection.
 * CreateSchema cuts that text into single statements and runs them in order, stopping at the first
 * failure with an exception that names the statement.
 */
#include "demodb/DemoDb.h"

#include "platform/rtl/Exception.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace demodb::detail {
// The extern matters: a const pointer at namespace scope would otherwise be private to each source
// file.
extern const char* const kSqliteSchema;
extern const char* const kPostgresSchema;
extern const char* const kMariaDbSchema;
}  // namespace demodb::detail

namespace demodb {

namespace {

// Statements of a schema file: comments dropped, split at semicolons outside literals.
QStringList SplitStatements(const QString& text) {
  QStringList out;
  QString current;
  bool inQuote = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (!inQuote && c == QLatin1Char('-') && i + 1 < text.size() &&
        text.at(i + 1) == QLatin1Char('-')) {
      while (i < text.size() && text.at(i) != QLatin1Char('\n')) ++i;
      // The line break stands in for the comment, so the words before and after it stay apart.
      current += QLatin1Char('\n');
      continue;
    }
    // A doubled quote inside a literal flips the flag twice, so 'a'';b' stays in one piece.
    if (c == QLatin1Char('\'')) inQuote = !inQuote;
    if (!inQuote && c == QLatin1Char(';')) {
      if (!current.trimmed().isEmpty()) out << current.trimmed();
      current.clear();
      continue;
    }
    current += c;
  }
  // The last statement may lack its semicolon.
  if (!current.trimmed().isEmpty()) out << current.trimmed();
  return out;
}

}  // namespace

QString SchemaText(sql::Server server) {
  switch (server) {
    case sql::Server::Sqlite:
      return QString::fromUtf8(detail::kSqliteSchema);
    case sql::Server::Postgres:
      return QString::fromUtf8(detail::kPostgresSchema);
    case sql::Server::MariaDb:
      return QString::fromUtf8(detail::kMariaDbSchema);
    default:
      break;
  }
  throw rtl::EDatabaseError(QStringLiteral("No hay esquema de la suite para este servidor"));
}

QString SchemaText(const QString& driverName) {
  const std::unique_ptr<sql::Dialect> dialect = sql::MakeDialect(driverName);
  // An unknown driver name yields no dialect and is reported apart from a known server without a
  // schema.
  if (!dialect)
    throw rtl::EDatabaseError(
        QStringLiteral("Controlador de base de datos desconocido: \"%1\"").arg(driverName));
  return SchemaText(dialect->ServerKind());
}

sql::Server BackendOf(const QSqlDatabase& db) { return sql::ServerOf(db); }

void CreateSchema(QSqlDatabase& db) {
  const QStringList statements = SplitStatements(SchemaText(BackendOf(db)));
  // One transaction where the server allows DDL in it, so that a failure leaves no half
  // schema behind.
  const bool tx = db.transaction();
  QSqlQuery query(db);
  for (const QString& sql : statements) {
    if (!query.exec(sql)) {
      const QString message = query.lastError().text();
      // MariaDB commits at each DDL statement, so there the rollback does not remove tables
      // already made.
      if (tx) db.rollback();
      throw rtl::EDatabaseError(message + QStringLiteral("\n") + sql);
    }
  }
  if (tx && !db.commit()) {
    throw rtl::EDatabaseError(db.lastError().text());
  }
}

}  // namespace demodb
