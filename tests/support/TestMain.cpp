#include <gtest/gtest.h>

#include <QApplication>

// Every test program gets an application object: widgets render offscreen
// (QT_QPA_PLATFORM=offscreen is set by CTest) and the SQL drivers need one.
// Under ZNM_TEST_BACKEND=PG only the database suites run (their names hold "Db").
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariable("ZNM_TEST_BACKEND") == QLatin1String("PG") &&
      ::testing::GTEST_FLAG(filter) == "*") {
    ::testing::GTEST_FLAG(filter) = "*Db*";
  }
  return RUN_ALL_TESTS();
}
