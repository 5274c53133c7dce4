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

// Where the suite's database is, for the commands that open one.
struct ConnectionOptions {
  QString database;    // SQLite file
  QString driver;      // a driver name of the SQL layer's dialects; "SQLITE" by default
  QString server;
  QString alias;       // database name on the server
  QString user;
  int port = 0;
  QString odbcDriver;  // through ODBC: a driver of odbcinst.ini
  QString dsn;         // through ODBC: a data source of odbc.ini
  QString passwordFile;  // a file holding the password, readable by its owner alone
};

struct ExportOptions : ConnectionOptions {
  int company = 1;
  bool companyOnly = false;       // --company given: that company's movements alone
  bool allCompanies = false;      // --all-companies: every company's, as the window exports
  bool acceptRateChange = false;  // a rate far from the last committed run's goes ahead
  QString rate;
  QString locale;
  QString root;
  QString output;
  QStringList where;         // "COLUMN OP VALUE", each one restriction
  QString report;            // PDF of the error report
  bool quiet = false;        // nothing but errors
  bool dryRun = false;       // everything but putting the files in place
  bool strict = false;       // each warning an error of its movement
  bool json = false;         // the run record instead of the text summary
  bool verbose = false;      // the SQL of each error entry
  bool progressLog = false;  // a progress line every 10 seconds, for logs
};

struct VerifyOptions {
  QString output;       // the folder whose files and run record are compared
  bool json = false;    // the differences as a JSON object
  bool repair = false;  // first finish a commit a run left half done, under the folder's lock
};

// A SQLite file (the argument), or a server's empty schema through the connection options.
struct DemoDbOptions : ConnectionOptions {
  QString file;
  int movements = 2000;
  std::optional<unsigned long long> seed;
  bool force = false;  // an existing file is replaced
};

struct Command {
  enum Kind { Help, Version, Export, DemoDb, Verify } kind = Help;
  Kind helpFor = Help;  // the subcommand whose help was asked
  ExportOptions exportOptions;
  VerifyOptions verify;
  DemoDbOptions demoDb;
};

// Reads the arguments after the program name. Raises UsageError with a one-line reason.
Command ParseArguments(const QStringList& args);

struct UsageError {
  QString message;
};

// The usage of every subcommand, or of one.
QString UsageText(Command::Kind helpFor = Command::Help);

}  // namespace znmdelvo
