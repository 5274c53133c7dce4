/*
 * Supplies tests with fixture paths, scratch folders, file bytes and one-off SQLite statements;
 * scratch folders follow the isolation root, so isolation has to be set up first.
 */
#include "TestSupport.h"

#include "TestEnvironment.h"

#include "platform/rtl/Exception.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace testsupport {

QString FixturePath(const QString& name) {
  return QStringLiteral(ZNM_TEST_DATA_DIR_SUPPORT) + QLatin1Char('/') + name;
}

QString ScratchDir(const QString& tag) {
  const QString isolated = IsolationRoot();
  const QString base = (isolated.isEmpty() ? QStringLiteral(ZNM_BINARY_DIR_SUPPORT) : isolated) +
                       QStringLiteral("/test-scratch/");
  // Eight hex digits keep calls with the same tag apart: tag "db" gives a name like "db-3f9a01c7".
  const QString path =
      base + tag + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
  QDir().mkpath(path);
  return path;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void ExecSqliteFile(const QString& path, const QString& sql) {
  const QString name = QStringLiteral("exec-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  // Carries the failure text out of the block below: the query and handle must be destroyed before
  // removeDatabase, and throwing only afterwards unregisters the connection on failure too.
  QString error;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    if (!db.open()) {
      error = db.lastError().text();
    } else {
      QSqlQuery q(db);
      if (!q.exec(sql)) error = q.lastError().text();
    }
  }
  QSqlDatabase::removeDatabase(name);
  if (!error.isEmpty()) throw rtl::EDatabaseError(error + QStringLiteral(": ") + sql);
}

}  // namespace testsupport
