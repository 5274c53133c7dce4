#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The command line as a script runs it: its exit code, standard output and error.
namespace clirun {

inline QString Program() {
  return QStringLiteral(ZNM_BINARY_DIR) + QStringLiteral("/bin/znmdelvo");
}

struct Result {
  int exitCode = -1;
  QString out;
  QString err;
};

inline Result RunCli(const QStringList& args,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(Program(), args);
  EXPECT_TRUE(p.waitForFinished(300000)) << args.join(QLatin1Char(' ')).toStdString();
  Result r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

}  // namespace clirun
