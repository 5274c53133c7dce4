#include <gtest/gtest.h>

#include <QApplication>

// Every test program gets an application object: widgets render offscreen
// (QT_QPA_PLATFORM=offscreen is set by CTest) and the SQL drivers need one.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
