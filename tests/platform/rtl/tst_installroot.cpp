// The installation root that stands for "C:\Zelmar", and the mapping of the module's fixed
// Windows paths below it.

#include "platform/rtl/Exception.h"
#include "platform/rtl/InstallRoot.h"

#include "RtlTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Keeps the environment and the override of one test from reaching the next.
class InstallRootTest : public ::testing::Test {
 protected:
  // The fixture records both variables before any test body changes them, then clears the
  // override, because an override left in place would win over the environment the tests set.
  void SetUp() override {
    savedRoot_ = qgetenv("ZELMAR_ROOT");
    // qgetenv gives an empty array both for an unset variable and for one set to nothing; this
    // flag lets TearDown tell the two apart.
    hadRoot_ = qEnvironmentVariableIsSet("ZELMAR_ROOT");
    savedHome_ = qgetenv("HOME");
    rtl::SetInstallationRoot(QString());
  }
  void TearDown() override {
    // The override lives outside the fixture, so it would otherwise outlast the test object and
    // reach whatever runs next in this process.
    rtl::SetInstallationRoot(QString());
    if (hadRoot_)
      qputenv("ZELMAR_ROOT", savedRoot_);
    else
      qunsetenv("ZELMAR_ROOT");
    qputenv("HOME", savedHome_);
  }

 private:
  QByteArray savedRoot_, savedHome_;
  bool hadRoot_ = false;
};

// Climbs the precedence from the weakest source up: HOME plus "/Zelmar", then ZELMAR_ROOT, then
// the override.
TEST_F(InstallRootTest, OverrideThenSettingThenHome) {
  qunsetenv("ZELMAR_ROOT");
  qputenv("HOME", "/home/nominas");
  EXPECT_EQ(rtl::InstallationRoot(), QStringLiteral("/home/nominas/Zelmar"));
  qputenv("HOME", "/home/nominas/");
  EXPECT_EQ(rtl::InstallationRoot(), QStringLiteral("/home/nominas/Zelmar"));
  // Unlike HOME, this setting names the root itself, so no "Zelmar" is appended; both trailing
  // slashes go.
  qputenv("ZELMAR_ROOT", "/srv/zelmar//");
  EXPECT_EQ(rtl::InstallationRoot(), QStringLiteral("/srv/zelmar"));
  rtl::SetInstallationRoot(QStringLiteral("/opt/z/"));
  EXPECT_EQ(rtl::InstallationRoot(), QStringLiteral("/opt/z"));
  // Dropping the override uncovers ZELMAR_ROOT again, so the override must hide the setting and
  // not replace it.
  rtl::SetInstallationRoot(QString());
  EXPECT_EQ(rtl::InstallationRoot(), QStringLiteral("/srv/zelmar"));
}

// The prefix matches in either case and with either slash. Below it, doubled separators collapse
// and "." segments vanish, but a trailing separator survives, and "..foo" is an ordinary name.
TEST_F(InstallRootTest, MapsTheFixedPathsBelowTheRoot) {
  rtl::SetInstallationRoot(QStringLiteral("/srv/zelmar"));
  const struct {
    const char *windows, *mapped;
  } cases[] = {
      {"C:\\Zelmar\\Zuzo\\nm\\wrk\\", "/srv/zelmar/Zuzo/nm/wrk/"},
      {"C:\\Zelmar\\Version\\Textos.ini", "/srv/zelmar/Version/Textos.ini"},
      {"c:/zelmar/Version/Textos.ini", "/srv/zelmar/Version/Textos.ini"},
      {"C:\\ZELMAR\\a\\\\b", "/srv/zelmar/a/b"},
      {"C:\\Zelmar\\.\\x", "/srv/zelmar/x"},
      {"C:\\Zelmar", "/srv/zelmar"},
      {"C:\\Zelmar\\", "/srv/zelmar/"},
      {"C:\\Zelmar\\..foo", "/srv/zelmar/..foo"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rtl::UnderInstallationRoot(QString::fromUtf8(c.windows)), QString::fromUtf8(c.mapped))
        << c.windows;
  // A root of "/" does not double the separator.
  rtl::SetInstallationRoot(QStringLiteral("/"));
  EXPECT_EQ(rtl::UnderInstallationRoot(QStringLiteral("C:\\Zelmar\\Version\\Textos.ini")),
            QStringLiteral("/Version/Textos.ini"));
}

// "C:\ZelmarX" shows that the prefix must end at a separator. "C:/Zelmar/a/.." would resolve to
// the root itself and is still refused: the ".." segment counts, not where it leads.
TEST_F(InstallRootTest, RefusesPathsOutsideTheRoot) {
  rtl::SetInstallationRoot(QStringLiteral("/srv/zelmar"));
  for (const char* bad : {"D:\\Zelmar\\x", "C:\\ZelmarX\\y", "C:\\Zelmar\\..\\etc\\passwd",
                          "C:\\Zelmar\\a\\..\\..\\b", "C:/Zelmar/a/..", "relative\\path", "",
                          "/etc/passwd", "C:\\Zelmar..\\x"}) {
    EXPECT_THROW(rtl::UnderInstallationRoot(QString::fromUtf8(bad)), rtl::EInOutError) << bad;
  }
}

TEST_F(InstallRootTest, ExistingFoldersAndFilesAreFoundWithoutRegardToCase) {
  const QString root = testsupport::ScratchDir(QStringLiteral("installroot"));
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Version")));
  QFile f(root + QStringLiteral("/Version/Textos.ini"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  qputenv("ZELMAR_ROOT", root.toLocal8Bit());
  // Each segment takes the spelling found on disk, so "VERSION" comes back as "Version".
  EXPECT_EQ(rtl::UnderInstallationRoot(QStringLiteral("c:\\zelmar\\VERSION\\textos.INI")),
            root + QStringLiteral("/Version/Textos.ini"));
  // What does not exist yet keeps the caller's spelling below the part that does.
  EXPECT_EQ(rtl::UnderInstallationRoot(QStringLiteral("C:\\Zelmar\\version\\Nuevo\\A.txt")),
            root + QStringLiteral("/Version/Nuevo/A.txt"));
}

}  // namespace
