#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace znmdelvo {

// Exit codes a script can test.
enum ExitCode : int {
  kExitOk = 0,          // the run ended without errors
  kExitErrors = 1,      // the run ended, errors were recorded
  kExitUsage = 2,       // invalid usage or rate
  kExitAborted = 3,     // stopped (Ctrl+C)
  kExitNotStarted = 4,  // the run could not start, or left with an error
};

struct ExportOptions {
  QString database;  // SQLite file
  QString driver;    // "SQLITE" (default), "PG", "MSSQL", "ORA"
  QString server;
  QString alias;  // database name on the server
  QString user;
  int port = 0;
  int company = 1;
  QString rate;
  QString locale;
  QString root;
  QString output;
  QStringList where;    // "COLUMN OP VALUE", each one restriction
  QString report;       // PDF of the error report
  bool quiet = false;   // no progress bar
  bool dryRun = false;  // everything but putting the files in place
};

struct VerifyOptions {
  QString output;  // the folder whose files and run record are compared
};

struct DemoDbOptions {
  QString file;
  int movements = 2000;
  std::optional<unsigned long long> seed;
};

struct Command {
  enum Kind { Help, Export, DemoDb, Verify } kind = Help;
  ExportOptions exportOptions;
  VerifyOptions verify;
  DemoDbOptions demoDb;
};

// Reads the arguments after the program name. Raises UsageError with a one-line reason.
Command ParseArguments(const QStringList& args);

struct UsageError {
  QString message;
};

QString UsageText();

}  // namespace znmdelvo
