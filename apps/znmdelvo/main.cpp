// znmdelvo: the command-line front of the Tessora flat-file export, for batch and
// scheduled runs. The same generator, validation texts and outcome messages as the
// process form, without a display.
#include "ExportCommand.h"
#include "Options.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
  // The run reads the clock for every movement; with TZ unset the C library looks at
  // /etc/localtime again each time, with it set the zone is read once.
  if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("znmdelvo"));
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  znmdelvo::Command command;
  try {
    command = znmdelvo::ParseArguments(args);
  } catch (const znmdelvo::UsageError& e) {
    std::fprintf(stderr, "znmdelvo: %s\n\n%s", e.message.toUtf8().constData(),
                 znmdelvo::UsageText().toUtf8().constData());
    return znmdelvo::kExitUsage;
  }
  switch (command.kind) {
    case znmdelvo::Command::Help:
      std::fputs(znmdelvo::UsageText().toUtf8().constData(), stdout);
      return znmdelvo::kExitOk;
    case znmdelvo::Command::DemoDb:
      return znmdelvo::RunDemoDb(command.demoDb);
    case znmdelvo::Command::Export:
      break;
  }
  return znmdelvo::RunExport(command.exportOptions);
}
