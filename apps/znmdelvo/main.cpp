// znmdelvo: the command-line front of the Tessora flat-file export, for batch and
// scheduled runs. The same generator, validation texts and outcome messages as the
// process form, without a display.
#include "ExportCommand.h"
#include "Options.h"
#include "platform/rtl/Memory.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Qt's notes about the display-free platform and the runtime folder say nothing to the user
// and would land in every scheduled job's mail; everything else Qt reports still shows.
void QuietPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const QByteArray category(context.category ? context.category : "");
  if (type != QtFatalMsg && type != QtCriticalMsg &&
      (category.startsWith("qt.qpa") || text.startsWith(QLatin1String("QStandardPaths:"))))
    return;
  std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  if (type == QtFatalMsg) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  rtl::UseSystemMemoryForLargeBlocks();
  qInstallMessageHandler(QuietPlatformNotes);
  // The run reads the clock for every movement; with TZ unset the C library looks at
  // /etc/localtime again each time, with it set the zone is read once.
  if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
  // The PDF of the error report needs fonts and a painter: a GUI application on the
  // display-free platform. Everything else runs on a plain core application.
  bool report = false;
  for (int i = 1; i < argc; ++i) {
    if (qstrncmp(argv[i], "--report", 8) == 0) report = true;
  }
  std::unique_ptr<QCoreApplication> app;
  if (report) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  QCoreApplication::setApplicationName(QStringLiteral("znmdelvo"));
  QCoreApplication::setApplicationVersion(QStringLiteral(ZNM_VERSION));
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  znmdelvo::Command command;
  try {
    command = znmdelvo::ParseArguments(args);
  } catch (const znmdelvo::UsageError& e) {
    std::fprintf(stderr, "znmdelvo: %s\nPruebe 'znmdelvo --help'.\n",
                 e.message.toUtf8().constData());
    return znmdelvo::kExitUsage;
  }
  switch (command.kind) {
    case znmdelvo::Command::Help:
      std::fputs(znmdelvo::UsageText(command.helpFor).toUtf8().constData(), stdout);
      return znmdelvo::kExitOk;
    case znmdelvo::Command::Version:
      std::printf("znmdelvo %s (Qt %s, SQLite %s)\n", ZNM_VERSION, qVersion(),
                  sqlite3_libversion());
      return znmdelvo::kExitOk;
    case znmdelvo::Command::DemoDb:
      return znmdelvo::RunDemoDb(command.demoDb);
    case znmdelvo::Command::Verify:
      return znmdelvo::RunVerify(command.verify);
    case znmdelvo::Command::Export:
      break;
  }
  return znmdelvo::RunExport(command.exportOptions);
}
