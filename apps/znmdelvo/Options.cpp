#include "Options.h"

namespace znmdelvo {

namespace {

[[noreturn]] void Fail(const QString& message) { throw UsageError{message}; }

// "--name VALUE" or "--name=VALUE"; advances i past what it took.
bool TakeValue(const QStringList& args, qsizetype& i, const QString& name, QString& value) {
  const QString& a = args[i];
  if (a == name) {
    if (i + 1 >= args.size()) Fail(QStringLiteral("%1 needs a value").arg(name));
    value = args[++i];
    return true;
  }
  if (a.startsWith(name + QLatin1Char('='))) {
    value = a.mid(name.size() + 1);
    return true;
  }
  return false;
}

int ToInt(const QString& name, const QString& text, int min, int max) {
  bool ok = false;
  const long long v = text.toLongLong(&ok);
  if (!ok || v < min || v > max)
    Fail(QStringLiteral("%1: '%2' is not a valid number").arg(name, text));
  return static_cast<int>(v);
}

ExportOptions ParseExport(const QStringList& args, qsizetype i) {
  ExportOptions o;
  bool haveRate = false;
  for (; i < args.size(); ++i) {
    QString v;
    if (TakeValue(args, i, QStringLiteral("--database"), v)) {
      o.database = v;
    } else if (TakeValue(args, i, QStringLiteral("--driver"), v)) {
      o.driver = v.toUpper();
    } else if (TakeValue(args, i, QStringLiteral("--server"), v)) {
      o.server = v;
    } else if (TakeValue(args, i, QStringLiteral("--alias"), v)) {
      o.alias = v;
    } else if (TakeValue(args, i, QStringLiteral("--user"), v)) {
      o.user = v;
    } else if (TakeValue(args, i, QStringLiteral("--port"), v)) {
      o.port = ToInt(QStringLiteral("--port"), v, 1, 65535);
    } else if (TakeValue(args, i, QStringLiteral("--company"), v)) {
      o.company = ToInt(QStringLiteral("--company"), v, -32768, 32767);
    } else if (TakeValue(args, i, QStringLiteral("--rate"), v)) {
      o.rate = v;
      haveRate = true;
    } else if (TakeValue(args, i, QStringLiteral("--locale"), v)) {
      o.locale = v;
    } else if (TakeValue(args, i, QStringLiteral("--root"), v)) {
      o.root = v;
    } else if (TakeValue(args, i, QStringLiteral("--output"), v)) {
      o.output = v;
    } else if (TakeValue(args, i, QStringLiteral("--where"), v)) {
      o.where << v;
    } else if (TakeValue(args, i, QStringLiteral("--report"), v)) {
      o.report = v;
    } else if (args[i] == QLatin1String("--quiet")) {
      o.quiet = true;
    } else if (args[i] == QLatin1String("--dry-run")) {
      o.dryRun = true;
    } else if (args[i] == QLatin1String("--password") ||
               args[i].startsWith(QLatin1String("--password="))) {
      // A password on the command line ends up in process lists and shell histories.
      Fail(
          QStringLiteral("the password is read from ZELMAR_PASSWORD or asked for, never "
                         "taken from the command line"));
    } else {
      Fail(QStringLiteral("unknown argument '%1'").arg(args[i]));
    }
  }
  if (o.driver.isEmpty()) o.driver = QStringLiteral("SQLITE");
  if (o.driver == QLatin1String("SQLITE")) {
    if (o.database.isEmpty()) Fail(QStringLiteral("--database FILE is needed for SQLite"));
  } else if (o.driver == QLatin1String("PG") || o.driver == QLatin1String("MSSQL") ||
             o.driver == QLatin1String("ORA")) {
    if (o.alias.isEmpty() && o.database.isEmpty())
      Fail(QStringLiteral("--alias NAME is needed for a server"));
    if (o.alias.isEmpty()) o.alias = o.database;
  } else {
    Fail(QStringLiteral("unknown driver '%1' (SQLITE, PG, MSSQL, ORA)").arg(o.driver));
  }
  if (!haveRate) Fail(QStringLiteral("--rate is needed"));
  return o;
}

VerifyOptions ParseVerify(const QStringList& args, qsizetype i) {
  VerifyOptions o;
  for (; i < args.size(); ++i) {
    QString v;
    if (TakeValue(args, i, QStringLiteral("--output"), v)) {
      o.output = v;
    } else {
      Fail(QStringLiteral("unknown argument '%1'").arg(args[i]));
    }
  }
  if (o.output.isEmpty()) Fail(QStringLiteral("verify needs --output DIR"));
  return o;
}

DemoDbOptions ParseDemoDb(const QStringList& args, qsizetype i) {
  DemoDbOptions o;
  for (; i < args.size(); ++i) {
    QString v;
    if (TakeValue(args, i, QStringLiteral("--movements"), v)) {
      o.movements = ToInt(QStringLiteral("--movements"), v, 0, 100000000);
    } else if (TakeValue(args, i, QStringLiteral("--seed"), v)) {
      bool ok = false;
      o.seed = v.toULongLong(&ok);
      if (!ok) Fail(QStringLiteral("--seed: '%1' is not a valid number").arg(v));
    } else if (args[i].startsWith(QLatin1String("--"))) {
      Fail(QStringLiteral("unknown argument '%1'").arg(args[i]));
    } else if (o.file.isEmpty()) {
      o.file = args[i];
    } else {
      Fail(QStringLiteral("demo-db takes one FILE"));
    }
  }
  if (o.file.isEmpty()) Fail(QStringLiteral("demo-db needs a FILE"));
  return o;
}

}  // namespace

Command ParseArguments(const QStringList& args) {
  Command c;
  if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h") ||
      args[0] == QLatin1String("help")) {
    c.kind = Command::Help;
    return c;
  }
  if (args[0] == QLatin1String("export")) {
    c.kind = Command::Export;
    c.exportOptions = ParseExport(args, 1);
  } else if (args[0] == QLatin1String("verify")) {
    c.kind = Command::Verify;
    c.verify = ParseVerify(args, 1);
  } else if (args[0] == QLatin1String("demo-db")) {
    c.kind = Command::DemoDb;
    c.demoDb = ParseDemoDb(args, 1);
  } else {
    Fail(QStringLiteral("unknown command '%1'").arg(args[0]));
  }
  return c;
}

QString UsageText() {
  return QStringLiteral(
      "usage:\n"
      "  znmdelvo export --rate TEXT (--database FILE | --driver PG|MSSQL|ORA --server HOST\n"
      "                  --alias NAME --user USER [--port N]) [--company N] [--locale NAME]\n"
      "                  [--root DIR] [--output DIR] [--where \"COLUMN OP VALUE\"]...\n"
      "                  [--report FILE.pdf] [--quiet] [--dry-run]\n"
      "  znmdelvo verify --output DIR\n"
      "  znmdelvo demo-db FILE [--movements N] [--seed N]\n"
      "\n"
      "The password of a server comes from ZELMAR_PASSWORD, or is asked for.\n"
      "Exit codes: 0 success, 1 finished with errors, 2 invalid usage or rate,\n"
      "3 aborted, 4 the run could not start or left with an error.\n");
}

}  // namespace znmdelvo
