#include "TestSupport.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace testsupport {

QString FixturePath(const QString& name) {
  return QStringLiteral(ZNM_TEST_DATA_DIR_SUPPORT) + QLatin1Char('/') + name;
}

QString ScratchDir(const QString& tag) {
  const QString isolated = IsolationRoot();
  const QString base = (isolated.isEmpty() ? QStringLiteral(ZNM_BINARY_DIR_SUPPORT) : isolated) +
                       QStringLiteral("/test-scratch/");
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

}  // namespace testsupport
