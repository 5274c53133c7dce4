/*
 * Turns the argument list into a Command, or throws UsageError with a one-line reason, and builds
 * the usage texts. ParseArguments picks the subcommand from the first word, then hands a Reader to
 * ParseExport, ParseVerify or ParseDemoDb. Each of them loops over the arguments, tries the
 * options it knows one after another, and checks which options exclude or need each other only
 * after the loop, so their order on the command line does not matter. Export and demo-db share the
 * connection options through ReadConnection and CheckConnection. Nothing here opens a file or a
 * connection.
 */
#include "Options.h"

#include "platform/data/sql/Dialect.h"

#include <memory>
#include <set>

namespace znmdelvo {

namespace {

// Every refusal goes through here. Since it never returns, callers can go on as if the condition
// they tested no longer holds.
[[noreturn]] void Fail(const QString& message) { throw UsageError{message}; }

bool IsHelp(const QString& a) { return a == QLatin1String("--help") || a == QLatin1String("-h"); }

// Reads "--name VALUE" and "--name=VALUE", one option at a time, and refuses an option that
// takes one value and comes twice.
class Reader {
 public:
  // `first` is the index of the first argument to read. The list is kept by reference, so it must
  // outlive the reader.
  Reader(const QStringList& args, qsizetype first) : args_(args), i_(first) {}

  bool AtEnd() const { return i_ >= args_.size(); }
  const QString& Current() const { return args_[i_]; }
  void Next() { ++i_; }

  // Takes the value of the option when the current argument is it; advances past it.
  bool Value(const QString& name, QString& value, bool repeatable = false) {
    // The callers' loops guarantee that i_ is in range here; this method does not check AtEnd
    // itself.
    const QString& a = args_[i_];
    bool taken = false;
    if (a == name) {
      if (i_ + 1 >= args_.size()) Fail(QStringLiteral("%1 necesita un valor").arg(name));
      // In the two-word form i_ stops on the value, and the caller's Next() then steps past it.
      // The next argument is taken whatever it looks like, so "--output --json" gives the folder
      // name "--json".
      value = args_[++i_];
      taken = true;
    } else if (a.startsWith(name + QLatin1Char('='))) {
      // The '=' in the prefix keeps "--password-file=x" from matching a shorter name such as
      // "--password". Everything after the first '=' is the value, further '=' signs included;
      // "--where=A = 1" gives "A = 1", and "--rate=" gives an empty text.
      value = a.mid(name.size() + 1);
      taken = true;
    }
    // insert() reports false for a name already in the set. Both spellings record the same name,
    // so "--port 1 --port=2" is refused. A repeatable option never reaches the insert, so Seen()
    // stays false for it.
    if (taken && !repeatable && !seen_.insert(name).second)
      Fail(QStringLiteral("%1 se dio más de una vez").arg(name));
    return taken;
  }

  // Matches the exact word only: "--json=1" is not taken as the flag and ends up as an unknown
  // argument. i_ does not move, because a flag has no value to skip.
  bool Flag(const QString& name) {
    if (args_[i_] != name) return false;
    if (!seen_.insert(name).second) Fail(QStringLiteral("%1 se dio más de una vez").arg(name));
    return true;
  }

  // Tells an option that was given with an empty value from one that was not given at all, which
  // the stored text alone cannot show.
  bool Seen(const QString& name) const { return seen_.count(name) > 0; }

 private:
  const QStringList& args_;
  qsizetype i_;
  std::set<QString> seen_;
};

// Both limits are inclusive. The text is read as a long long so that a number too large for the
// range is still compared with it before the cast to int: 65536 for a port is refused rather than
// cut down. Empty text and text with stray letters fail through `ok`.
int ToInt(const QString& name, const QString& text, int min, int max) {
  bool ok = false;
  const long long v = text.toLongLong(&ok);
  if (!ok || v < min || v > max)
    Fail(QStringLiteral("%1: '%2' no es un número válido").arg(name, text));
  return static_cast<int>(v);
}

[[noreturn]] void Unknown(const QString& a) {
  Fail(QStringLiteral("argumento desconocido '%1'").arg(a));
}

// True for the embedded database, whose database is a file (the default driver).
bool IsFileDriver(const QString& driver) {
  // No driver means SQLite here too, because ParseDemoDb asks before CheckConnection has filled in
  // the default. A name without a dialect gives false.
  if (driver.isEmpty()) return true;
  const std::unique_ptr<sql::Dialect> dialect = sql::MakeDialect(driver);
  return dialect && dialect->EngineKind() == sql::Engine::Sqlite;
}

// One connection option at the reader, if it is one.
bool ReadConnection(Reader& r, ConnectionOptions& o) {
  // Shared by every branch below; Value() writes it only when it takes the option. A false return
  // leaves the reader where it was, so the caller can try its own options on the same argument.
  QString v;
  if (r.Value(QStringLiteral("--database"), v)) {
    o.database = v;
  } else if (r.Value(QStringLiteral("--driver"), v)) {
    // Upper case lets "--driver pg" and "--driver PG" select the same driver; the error messages
    // then show the upper-case name.
    o.driver = v.toUpper();
  } else if (r.Value(QStringLiteral("--server"), v)) {
    o.server = v;
  } else if (r.Value(QStringLiteral("--alias"), v)) {
    o.alias = v;
  } else if (r.Value(QStringLiteral("--user"), v)) {
    o.user = v;
  } else if (r.Value(QStringLiteral("--port"), v)) {
    o.port = ToInt(QStringLiteral("--port"), v, 1, 65535);
  } else if (r.Value(QStringLiteral("--odbc-driver"), v)) {
    if (v.trimmed().isEmpty()) Fail(QStringLiteral("--odbc-driver no puede ser vacío"));
    o.odbcDriver = v;
  } else if (r.Value(QStringLiteral("--dsn"), v)) {
    if (v.trimmed().isEmpty()) Fail(QStringLiteral("--dsn no puede ser vacío"));
    o.dsn = v;
  } else if (r.Value(QStringLiteral("--password-file"), v)) {
    o.passwordFile = v;
  } else {
    return false;
  }
  return true;
}

// What the options must say together for the driver. A driver or data source that
// unixODBC does not know, and Oracle without one, are the connection's refusals.
void CheckConnection(ConnectionOptions& o) {
  // Written back into the options, so whoever receives them finds a driver name even when none was
  // given.
  if (o.driver.isEmpty()) o.driver = QString::fromLatin1(sql::kDriverSqlite);
  const std::unique_ptr<sql::Dialect> dialect = sql::MakeDialect(o.driver);
  if (!dialect)
    Fail(QStringLiteral("controlador desconocido '%1' (%2)")
             .arg(o.driver, sql::KnownDriverNames().join(QStringLiteral(", "))));
  const bool odbc = dialect->EngineKind() == sql::Engine::Odbc;
  // Tested before the file driver returns below, so that "--dsn" with SQLite is refused and not
  // silently ignored.
  if (!odbc && (!o.odbcDriver.isEmpty() || !o.dsn.isEmpty()))
    Fail(QStringLiteral("--odbc-driver y --dsn son de los controladores ODBC (MSSQL, ORA, ODBC)"));
  if (!o.odbcDriver.isEmpty() && !o.dsn.isEmpty())
    Fail(QStringLiteral("--odbc-driver y --dsn se excluyen"));
  if (IsFileDriver(o.driver)) {
    if (o.database.isEmpty()) Fail(QStringLiteral("--database ARCHIVO es necesario para SQLite"));
    return;
  }
  if (!o.database.isEmpty())
    Fail(QStringLiteral("--database es el archivo de SQLite: con --driver %1 use --alias")
             .arg(o.driver));
  // A data source may stand in for the database name, so either one is enough. The server and the
  // user are not required at this point.
  if (o.alias.isEmpty() && o.dsn.isEmpty())
    Fail(QStringLiteral("--alias NOMBRE es necesario para un servidor"));
}

ExportOptions ParseExport(Reader& r) {
  ExportOptions o;
  for (; !r.AtEnd(); r.Next()) {
    QString v;
    if (ReadConnection(r, o)) {
      continue;
    } else if (r.Value(QStringLiteral("--company"), v)) {
      o.company = ToInt(QStringLiteral("--company"), v, -32768, 32767);
      // The company field starts at 1, so its value cannot show whether the option was given; this
      // flag does.
      o.companyOnly = true;
    } else if (r.Flag(QStringLiteral("--all-companies"))) {
      o.allCompanies = true;
    } else if (r.Flag(QStringLiteral("--accept-rate-change"))) {
      o.acceptRateChange = true;
    } else if (r.Value(QStringLiteral("--rate"), v)) {
      // Kept as text: how the number is written depends on the regional settings, and --locale may
      // still follow later on the line.
      o.rate = v;
    } else if (r.Value(QStringLiteral("--locale"), v)) {
      o.locale = v;
    } else if (r.Value(QStringLiteral("--root"), v)) {
      o.root = v;
    } else if (r.Value(QStringLiteral("--output"), v)) {
      if (v.trimmed().isEmpty()) Fail(QStringLiteral("--output no puede ser vacío"));
      o.output = v;
    } else if (r.Value(QStringLiteral("--where"), v, true)) {
      // The one repeatable option: each use adds a restriction to the list, in the order given.
      o.where << v;
    } else if (r.Value(QStringLiteral("--report"), v)) {
      if (v.trimmed().isEmpty()) Fail(QStringLiteral("--report no puede ser vacío"));
      o.report = v;
    } else if (r.Value(QStringLiteral("--progress"), v)) {
      if (v != QLatin1String("log") && v != QLatin1String("auto"))
        Fail(QStringLiteral("--progress: '%1' no es un modo (auto, log)").arg(v));
      o.progressLog = v == QLatin1String("log");
    } else if (r.Flag(QStringLiteral("--quiet"))) {
      o.quiet = true;
    } else if (r.Flag(QStringLiteral("--dry-run"))) {
      o.dryRun = true;
    } else if (r.Flag(QStringLiteral("--strict"))) {
      o.strict = true;
    } else if (r.Flag(QStringLiteral("--json"))) {
      o.json = true;
    } else if (r.Flag(QStringLiteral("--verbose"))) {
      o.verbose = true;
    } else if (r.Current() == QLatin1String("--password") ||
               r.Current().startsWith(QLatin1String("--password="))) {
      // A password on the command line ends up in process lists and shell histories.
      Fail(QStringLiteral(
          "la contraseña se lee de ZELMAR_PASSWORD o de --password-file, o se pregunta; nunca "
          "se toma de la línea de comandos"));
    } else {
      Unknown(r.Current());
    }
  }
  CheckConnection(o);
  // Tests that the option is present, not its text: "--rate=" passes here with an empty rate.
  if (!r.Seen(QStringLiteral("--rate"))) Fail(QStringLiteral("falta --rate"));
  if (o.quiet && o.progressLog) Fail(QStringLiteral("--quiet y --progress=log se excluyen"));
  if (o.companyOnly && o.allCompanies)
    Fail(QStringLiteral("--company y --all-companies se excluyen"));
  return o;
}

VerifyOptions ParseVerify(Reader& r) {
  VerifyOptions o;
  for (; !r.AtEnd(); r.Next()) {
    QString v;
    if (r.Value(QStringLiteral("--output"), v)) {
      if (v.trimmed().isEmpty()) Fail(QStringLiteral("--output no puede ser vacío"));
      o.output = v;
    } else if (r.Flag(QStringLiteral("--json"))) {
      o.json = true;
    } else if (r.Current() == QLatin1String("--repair")) {
      o.repair = true;
    } else {
      Unknown(r.Current());
    }
  }
  // A blank value was already refused in the loop, so an empty folder here means that the option
  // was missing.
  if (o.output.isEmpty()) Fail(QStringLiteral("verify necesita --output CARPETA"));
  return o;
}

DemoDbOptions ParseDemoDb(Reader& r) {
  DemoDbOptions o;
  for (; !r.AtEnd(); r.Next()) {
    QString v;
    if (r.Value(QStringLiteral("--movements"), v)) {
      o.movements = ToInt(QStringLiteral("--movements"), v, 0, 100000000);
    } else if (r.Value(QStringLiteral("--seed"), v)) {
      bool ok = false;
      // The field is optional, so leaving out --seed stays distinct from "--seed 0". On a bad
      // number Fail throws, and the half-filled options are dropped with it.
      o.seed = v.toULongLong(&ok);
      if (!ok) Fail(QStringLiteral("--seed: '%1' no es un número válido").arg(v));
    } else if (r.Flag(QStringLiteral("--force"))) {
      o.force = true;
    } else if (ReadConnection(r, o)) {
      // Comes before the "--" test below, which would otherwise refuse the connection options as
      // unknown.
      continue;
    } else if (r.Current().startsWith(QLatin1String("--"))) {
      Unknown(r.Current());
    } else if (o.file.isEmpty()) {
      // Whatever does not start with "--" is the file, including a word with a single dash. A
      // second such word is refused.
      o.file = r.Current();
    } else {
      Fail(QStringLiteral("demo-db toma un solo ARCHIVO"));
    }
  }
  if (IsFileDriver(o.driver)) {
    if (o.file.isEmpty()) Fail(QStringLiteral("demo-db necesita un ARCHIVO"));
    if (!o.database.isEmpty()) Fail(QStringLiteral("demo-db toma el ARCHIVO sin --database"));
    // Must come before CheckConnection, which requires a database for SQLite: "demo-db x.db" goes
    // on as if "--database x.db" had been given.
    o.database = o.file;
  } else if (!o.file.isEmpty()) {
    Fail(QStringLiteral("demo-db: con --driver %1 la base es la del servidor, sin ARCHIVO")
             .arg(o.driver));
  }
  CheckConnection(o);
  return o;
}

}  // namespace

Command ParseArguments(const QStringList& args) {
  Command c;
  // args[0] is read only after the empty test. Words after "help" are ignored, so "help export"
  // shows the general usage.
  if (args.isEmpty() || IsHelp(args[0]) || args[0] == QLatin1String("help")) {
    c.kind = Command::Help;
    return c;
  }
  if (args[0] == QLatin1String("--version")) {
    c.kind = Command::Version;
    return c;
  }
  Command::Kind kind;
  if (args[0] == QLatin1String("export"))
    kind = Command::Export;
  else if (args[0] == QLatin1String("verify"))
    kind = Command::Verify;
  else if (args[0] == QLatin1String("demo-db"))
    kind = Command::DemoDb;
  else
    Fail(QStringLiteral("orden desconocida '%1'").arg(args[0]));
  // "znmdelvo export --help" is help, wherever the flag stands.
  for (qsizetype i = 1; i < args.size(); ++i) {
    // Runs before any option is parsed, so help is shown even when the rest of the line is
    // incomplete or wrong. An option's value counts too: "--where -h" asks for help.
    if (IsHelp(args[i])) {
      c.kind = Command::Help;
      c.helpFor = kind;
      return c;
    }
  }
  c.kind = kind;
  // Starts at 1 to skip the subcommand word itself.
  Reader r(args, 1);
  switch (kind) {
    case Command::Export:
      c.exportOptions = ParseExport(r);
      break;
    case Command::Verify:
      c.verify = ParseVerify(r);
      break;
    case Command::DemoDb:
      c.demoDb = ParseDemoDb(r);
      break;
    default:
      break;
  }
  return c;
}

QString UsageText(Command::Kind helpFor) {
  const QString exportar = QStringLiteral(
      "  znmdelvo export --rate TASA (--database ARCHIVO | --driver PG|MSSQL|ORA|ODBC\n"
      "                  [--odbc-driver NOMBRE | --dsn NOMBRE] --server HOST --alias NOMBRE\n"
      "                  --user USUARIO [--port N] [--password-file ARCHIVO])\n"
      "                  [--company N | --all-companies] [--accept-rate-change]\n"
      "                  [--locale NOMBRE] [--root CARPETA] [--output CARPETA]\n"
      "                  [--where \"COLUMNA OP VALOR\"]... [--report ARCHIVO.pdf]\n"
      "                  [--dry-run] [--strict] [--json] [--quiet | --progress=log] [--verbose]\n");
  const QString verificar =
      QStringLiteral("  znmdelvo verify --output CARPETA [--json] [--repair]\n");
  const QString demo = QStringLiteral(
      "  znmdelvo demo-db (ARCHIVO | --driver ... como export) [--movements N] [--seed N]\n"
      "                  [--force]\n");
  // Each subcommand's help speaks of its own options and exit codes only.
  QString t = QStringLiteral("uso:\n");
  // The text for a single subcommand returns from inside the switch. Help and Version fall to the
  // default and get every synopsis below. No arg() is applied to these texts, so a "%" in them
  // stays as written.
  switch (helpFor) {
    case Command::Export:
      return t + exportar +
             QStringLiteral(
                 "\nExporta los movimientos contables de la nómina a los archivos planos de "
                 "Tessora.\n"
                 "  --rate TASA          pesos por dólar en la configuración regional en uso "
                 "(es_CO: 3950,25 o 3.950,25)\n"
                 "  --company N          solo los movimientos de la empresa N\n"
                 "  --all-companies      los de todas las empresas (lo que se hace sin "
                 "--company)\n"
                 "  --accept-rate-change una tasa que difiere de la última corrida en más de "
                 "ZNM_RATE_CHANGE %\n"
                 "  --where \"COL OP V\"   una restricción: OP es = <> < <= > >= EMPIEZA "
                 "CONTIENE o ENTRE a Y b\n"
                 "  --dry-run   todo menos reemplazar los archivos; el registro de la corrida va "
                 "a la salida\n"
                 "  --strict    cada advertencia es un error de su movimiento, que no se "
                 "escribe\n"
                 "  --json      el registro de la corrida en lugar del resumen\n"
                 "  --quiet     solo los errores\n"
                 "  --progress=log  una línea de avance cada 10 segundos\n"
                 "  --verbose   la sentencia SQL de cada error\n"
                 "\nLa contraseña de un servidor se toma de ZELMAR_PASSWORD o de "
                 "--password-file, o se pregunta.\n"
                 "Códigos de salida: 0 éxito, 1 terminó con errores, 2 uso o tasa no válidos,\n"
                 "3 abortado, 4 el proceso no pudo empezar o terminó con una falla (nada "
                 "cambió).\n");
    case Command::Verify:
      return t + verificar +
             QStringLiteral(
                 "\nCompara los archivos de la carpeta con su registro de corrida "
                 "ZNmDelvo.json.\n"
                 "  --json      las diferencias como un objeto JSON\n"
                 "  --repair    antes termina la confirmación que una corrida dejó a medias\n"
                 "Códigos de salida: 0 coinciden, 1 difieren, 2 uso no válido, 4 --repair no "
                 "pudo tomar la carpeta.\n");
    case Command::DemoDb:
      return t + demo +
             QStringLiteral(
                 "\nCrea una base de datos SQLite de demostración (--force reemplaza un "
                 "archivo existente), o llena la base vacía de un servidor.\n"
                 "La contraseña de un servidor se toma de ZELMAR_PASSWORD o de "
                 "--password-file, o se pregunta.\n"
                 "Códigos de salida: 0 creada, 2 uso no válido, 4 no se pudo crear.\n");
    default:
      break;
  }
  t += exportar + verificar + demo + QStringLiteral("  znmdelvo --version\n");
  t += QStringLiteral(
      "\nLa contraseña de un servidor se toma de ZELMAR_PASSWORD o de --password-file, o se "
      "pregunta.\n"
      "Códigos de salida: 0 éxito, 1 terminó con errores, 2 uso o tasa no válidos,\n"
      "3 abortado, 4 el proceso no pudo empezar o terminó con una falla (nada cambió).\n"
      "'znmdelvo ORDEN --help' explica las opciones de cada orden.\n");
  return t;
}

}  // namespace znmdelvo
