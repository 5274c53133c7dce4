/*
 * Gives a test program its own temporary home, installation root and ODBC settings, and reports
 * what still changed below the real home. IsolateFromTheUsersFiles must run first: it saves the
 * real home in the environment, makes gRaiz and redirects the variables. RealHomeGuard then
 * compares snapshots taken before and after the tests, and FinishIsolation removes or keeps the
 * folder. A separate part maps role names to functions, so that the program can be started again
 * as a helper; ChildArguments builds the command line that RunChildRole recognises.
 */
#include "TestEnvironment.h"

#include "platform/rtl/InstallRoot.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

namespace testsupport {

namespace {

QTemporaryDir* gRaiz = nullptr;

// A function-local static exists from its first use, so static initializers in other source files
// can register roles whatever order they run in.
std::map<std::string, ChildRole>& Roles() {
  static std::map<std::string, ChildRole> roles;
  return roles;
}

const char kChildFlag[] = "--znm-child=";

// What a test could leave below the real home: the default installation root and the
// settings folder. Each entry is a path with its size and modification time.
QStringList WatchedFolders() {
  // HOME already points below the temporary folder when the guard runs, hence RealHome. With an
  // empty home the paths would become /Zelmar and /.config, so nothing is watched then.
  const QString home = RealHome();
  if (home.isEmpty()) return {};
  return {home + QStringLiteral("/Zelmar"), home + QStringLiteral("/.config")};
}

using Snapshot = std::map<QString, QString>;

Snapshot Take() {
  Snapshot s;
  for (const QString& folder : WatchedFolders()) {
    const QFileInfo top(folder);
    if (!top.exists()) continue;
    s[folder] = QStringLiteral("folder");
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QFileInfo fi(it.next());
      // Folders get a constant state, so a new entry inside shows as its own path and not also as
      // a changed parent. A file reads like "12 bytes, 1700000000000", so a rewrite of equal size
      // still shows through its time.
      s[fi.filePath()] = fi.isDir() ? QStringLiteral("folder")
                                    : QStringLiteral("%1 bytes, %2")
                                          .arg(fi.size())
                                          .arg(fi.lastModified().toMSecsSinceEpoch());
    }
  }
  return s;
}

class RealHomeGuard : public ::testing::Environment {
 public:
  void SetUp() override { before_ = Take(); }
  void TearDown() override {
    const Snapshot after = Take();
    // This pass finds new and changed paths; removed ones are missing from after, so they need the
    // second pass over before_.
    for (const auto& [path, state] : after) {
      const auto was = before_.find(path);
      if (was == before_.end())
        ADD_FAILURE() << "a test wrote below the real home: " << path.toStdString();
      else if (was->second != state)
        ADD_FAILURE() << "a test changed a file below the real home: " << path.toStdString();
    }
    for (const auto& [path, state] : before_)
      if (!after.count(path))
        ADD_FAILURE() << "a test removed a file below the real home: " << path.toStdString();
  }

 private:
  Snapshot before_;
};

void Put(const char* name, const QString& value) { qputenv(name, QFile::encodeName(value)); }

}  // namespace

// unixODBC reads the drivers and data sources of this run from its own folder, never from
// /etc: the drivers Debian's packages installed, under the names the tests use.
static void RegisterOdbcDrivers(const QString& raiz) {
  const std::pair<const char*, const char*> drivers[] = {
      {"MariaDB", "libmaodbc.so"},
      {"PostgreSQL", "psqlodbcw.so"},
      {"SQLite3", "libsqlite3odbc.so"},
      {"FreeTDS", "libtdsodbc.so"},
  };
  QString ini;
  for (const QString& folder : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs)) {
    const QString odbc = QStringLiteral("/usr/lib/") + folder + QStringLiteral("/odbc/");
    // The first folder that holds a library wins: once [SQLite3] is in the text, a copy under a
    // later folder is skipped, so no section appears twice.
    for (const auto& [name, library] : drivers)
      if (QFileInfo::exists(odbc + QLatin1String(library)) && !ini.contains(QLatin1String(name)))
        ini += QStringLiteral("[%1]\nDriver=%2%3\n")
                   .arg(QLatin1String(name), odbc, QLatin1String(library));
  }
  const QString folder = raiz + QStringLiteral("/odbc");
  QDir().mkpath(folder);
  QFile instalados(folder + QStringLiteral("/odbcinst.ini"));
  QFile origenes(folder + QStringLiteral("/odbc.ini"));
  // Writing 0 bytes is accepted, so a machine without these drivers still gets an empty
  // odbcinst.ini. Opening odbc.ini is enough to create it empty.
  if (!instalados.open(QIODevice::WriteOnly) || instalados.write(ini.toUtf8()) < 0 ||
      !origenes.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "test: the ODBC settings could not be written in %s\n",
                 qPrintable(folder));
    std::abort();
  }
  Put("ODBCSYSINI", folder);
  Put("ODBCINI", folder + QStringLiteral("/odbc.ini"));
}

void IsolateFromTheUsersFiles() {
  if (gRaiz) return;
  // A helper process started by a test inherits an isolated HOME; the real one is the
  // one its first ancestor was started with.
  if (!qEnvironmentVariableIsSet("ZNM_REAL_HOME")) qputenv("ZNM_REAL_HOME", qgetenv("HOME"));
  gRaiz = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/znm-test-XXXXXX"));
  if (!gRaiz->isValid()) {
    std::fprintf(stderr, "test: no temporary folder could be made below %s\n",
                 qPrintable(QDir::tempPath()));
    std::abort();
  }
  // Removal is left to FinishIsolation, since the destructor would otherwise delete the files of a
  // failed run too.
  gRaiz->setAutoRemove(false);
  const QString raiz = gRaiz->path();
  const QString home = raiz + QStringLiteral("/home");
  QDir().mkpath(home + QStringLiteral("/.config"));
  // An installation has its work folder, where the export writes by default.
  QDir().mkpath(raiz + QStringLiteral("/Zelmar/Zuzo/nm/wrk"));
  Put("HOME", home);
  Put("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
  Put("ZELMAR_ROOT", raiz + QStringLiteral("/Zelmar"));
  RegisterOdbcDrivers(raiz);
}

QString IsolationRoot() { return gRaiz ? gRaiz->path() : QString(); }

QString RealHome() { return qEnvironmentVariable("ZNM_REAL_HOME"); }

void FinishIsolation(bool passed) {
  if (!gRaiz) return;
  if (passed)
    gRaiz->remove();
  else
    std::fprintf(stderr, "test: the files of this run stay in %s\n", qPrintable(gRaiz->path()));
  delete gRaiz;
  gRaiz = nullptr;
}

::testing::Environment* NewRealHomeGuard() { return new RealHomeGuard; }

bool RegisterChildRole(const char* name, ChildRole role) {
  // A second registration under the same name replaces the first. The constant result lets a
  // static variable's initializer make the call.
  Roles()[name] = std::move(role);
  return true;
}

QStringList ChildArguments(const QString& name, const QStringList& args) {
  return QStringList{QLatin1String(kChildFlag) + name} + args;
}

bool RunChildRole(int argc, char** argv, int& exitCode) {
  // sizeof counts the terminating zero, so 13 - 1 compares the flag's 12 characters; for
  // --znm-child=lock the same offset leaves lock as the role name.
  if (argc < 2 || std::strncmp(argv[1], kChildFlag, sizeof kChildFlag - 1) != 0) return false;
  const auto role = Roles().find(argv[1] + sizeof kChildFlag - 1);
  if (role == Roles().end()) {
    std::fprintf(stderr, "test: no helper role %s\n", argv[1]);
    // Returning true with code 2 keeps a mistyped role from falling through to the whole test
    // suite.
    exitCode = 2;
    return true;
  }
  QStringList args;
  for (int i = 2; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  exitCode = role->second(args);
  return true;
}

// Each program checks that its own files go below its temporary folder.
TEST(TestIsolation, TheUsersFoldersPointBelowTheProgramsTemporaryFolder) {
  const QString raiz = IsolationRoot();
  ASSERT_FALSE(raiz.isEmpty());
  const auto below = [&](const QString& path) {
    // The added slash keeps a sibling out: /tmp/znm-test-ab does not count as the parent of
    // /tmp/znm-test-abc/home.
    return QDir::cleanPath(path).startsWith(QDir::cleanPath(raiz) + QLatin1Char('/'));
  };
  EXPECT_TRUE(below(qEnvironmentVariable("HOME")));
  EXPECT_TRUE(below(qEnvironmentVariable("XDG_CONFIG_HOME")));
  EXPECT_TRUE(below(qEnvironmentVariable("ZELMAR_ROOT")));
  EXPECT_TRUE(below(QDir::homePath()));
  EXPECT_TRUE(below(rtl::InstallationRoot()));
  EXPECT_TRUE(below(rtl::UnderInstallationRoot(QStringLiteral("C:\\Zelmar\\Zuzo\\nm\\wrk\\"))));
  if (!RealHome().isEmpty()) EXPECT_FALSE(raiz.startsWith(RealHome() + QLatin1Char('/')));
}

}  // namespace testsupport
