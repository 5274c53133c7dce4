#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>

// Every test program gets an application object: widgets render offscreen
// (QT_QPA_PLATFORM=offscreen is set by CTest) and the SQL drivers need one.
// Before anything else runs, the installation root, the home folder and the settings
// folder point at a fresh temporary folder of this program, and the real home is watched:
// a test that writes there fails the program.
// Under ZNM_TEST_BACKEND=PG only the database suites run (their names hold "Db").
int main(int argc, char** argv) {
  testsupport::IsolateFromTheUsersFiles();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A helper process makes the application object it needs, or none.
  int childExit = 0;
  if (testsupport::RunChildRole(argc, argv, childExit)) {
    testsupport::FinishIsolation(childExit == 0);
    return childExit;
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariable("ZNM_TEST_BACKEND") == QLatin1String("PG") &&
      ::testing::GTEST_FLAG(filter) == "*") {
    ::testing::GTEST_FLAG(filter) = "*Db*";
  }
  ::testing::AddGlobalTestEnvironment(testsupport::NewRealHomeGuard());
  const int result = RUN_ALL_TESTS();
  testsupport::FinishIsolation(result == 0);
  return result;
}
