/*
 * Turns fixed Windows paths into paths below a root chosen at run time, and refuses those whose
 * text leads elsewhere. The root is worked out anew for each call, so a later override or
 * environment change affects only paths mapped afterwards. The mapping goes through the path
 * component by component, matching existing entries without regard to case.
 */
#include "platform/rtl/InstallRoot.h"

#include "platform/rtl/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace rtl {

namespace {

QMutex gMutex;
// Guarded by gMutex; empty means no override.
QString gOverride;

const QLatin1String kWindowsRoot("c:/zelmar");

QString WithoutTrailingSeparator(QString path) {
  // A lone "/" stays, since cutting it would leave an empty path.
  while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
    path.chop(1);
  return path;
}

// The existing entry of `dir` whose name matches `name` without regard to case; the name as
// given when there is none (a file about to be created keeps the caller's spelling).
QString ResolveEntry(const QString& dir, const QString& name) {
  // The exact spelling wins where two entries differ only in case.
  if (QFileInfo::exists(QDir(dir).filePath(name))) return name;
  const QStringList entries =
      QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
  }
  return name;
}

[[noreturn]] void Refuse(const QString& path, const QString& why) {
  throw EInOutError(QStringLiteral("La ruta \"%1\" %2").arg(path, why));
}

}  // namespace

QString InstallationRoot() {
  {
    QMutexLocker lock(&gMutex);
    if (!gOverride.isEmpty()) return gOverride;
  }
  const QString env = qEnvironmentVariable("ZELMAR_ROOT");
  if (!env.isEmpty()) return WithoutTrailingSeparator(env);
#ifdef Q_OS_WIN
  return QStringLiteral("C:\\Zelmar");
#else
  return WithoutTrailingSeparator(QDir::homePath()) + QStringLiteral("/Zelmar");
#endif
}

void SetInstallationRoot(const QString& root) {
  QMutexLocker lock(&gMutex);
  gOverride = root.isEmpty() ? QString() : WithoutTrailingSeparator(root);
}

QString UnderInstallationRoot(const QString& windowsPath) {
  QString p = windowsPath;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // The character after the prefix must be a separator, else "C:\Zelmar2\x" would pass as a path
  // inside.
  if (!p.startsWith(kWindowsRoot, Qt::CaseInsensitive) ||
      (p.size() > kWindowsRoot.size() && p[kWindowsRoot.size()] != QLatin1Char('/'))) {
    Refuse(windowsPath, QStringLiteral("no está dentro de la carpeta de instalación C:\\Zelmar"));
  }
  const QString rest = p.mid(kWindowsRoot.size());
  // Noted before the split, which drops empty parts and with them the final separator.
  const bool trailing = rest.endsWith(QLatin1Char('/'));
  const QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);

  QString result = InstallationRoot();
  for (const QString& part : parts) {
    if (part == QLatin1String(".")) continue;
    // No way out of the root, whatever the rest of the path says.
    if (part == QLatin1String(".."))
      Refuse(windowsPath, QStringLiteral("sale de la carpeta de instalación"));
    if (!result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
    // Looked up in the folder resolved so far, so "version\textos.ini" finds "Version" first and
    // then "Textos.ini" inside it; below a folder that does not exist, names stay as given.
    result += ResolveEntry(result, part);
  }
  if (trailing && !result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
  return result;
}

QString InstallationSettingsFile() {
  return UnderInstallationRoot(QStringLiteral("C:\\Zelmar\\Version\\Textos.ini"));
}

}  // namespace rtl
