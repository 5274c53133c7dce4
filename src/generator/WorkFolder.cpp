/*
 * Places two fixed paths under the installation root and creates the first as a folder on demand.
 */
#include "generator/WorkFolder.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/InstallRoot.h"

#include <QDir>
#include <QFileInfo>

namespace generator {

QString CarpetaTrabajoModulo() {
  return rtl::UnderInstallationRoot(QStringLiteral("C:\\Zelmar\\Zuzo\\nm\\wrk"));
}

QString ArchivoErroresModulo() {
  return rtl::UnderInstallationRoot(QStringLiteral("C:\\Zelmar\\Zuzo\\nm\\wrk\\ZNmDelvo.Err"));
}

void CrearCarpetaTrabajoSiFalta(const QString& carpeta) {
  const QString propia = QDir::cleanPath(CarpetaTrabajoModulo());
  // Both sides are cleaned, so a trailing slash still matches; letter case must agree.
  if (QDir::cleanPath(carpeta) != propia || QFileInfo(propia).isDir()) return;
  // Missing parents are made too; a plain file in the folder's place ends in the exception.
  if (!QDir().mkpath(propia))
    throw rtl::EInOutError(
        QStringLiteral("No se pudo crear la carpeta de trabajo del módulo %1").arg(propia));
}

}  // namespace generator
