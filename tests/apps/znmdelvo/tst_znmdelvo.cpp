/*
 * Drives the built command line program as a child process against generated SQLite databases and
 * checks its exit codes, its two output streams and the files it leaves. The suite's set-up makes
 * one database; a test then takes an argument list for an export, often swaps in another database
 * or adds options, runs it, and compares the output folder before and after. Closing a test runs
 * the program's own verify over whatever it exported. A second suite builds on the first with a
 * far larger database, so that a run lasts long enough to be signalled, killed, locked out or
 * starved of disk space. Exit codes expected here are 0 for success, 1 for errors in the data or
 * differences, 2 for a refused command line, 3 for an aborted run and 4 for a run that could not
 * be done.
 */
#include "CliRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>
#include <csignal>
#include <map>

namespace {

using clirun::Program;
using clirun::Result;
using clirun::RunCli;

// One demo database for the whole suite; each test exports into a folder of its own.
class ZnmdelvoCli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Must come before the first use of Db(), which dereferences dir_.
    dir_ = new QString(testsupport::ScratchDir(QStringLiteral("cli")));
    const Result r = RunCli(
        {QStringLiteral("demo-db"), Db(), QStringLiteral("--movements"), QStringLiteral("3000")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  }
  static void TearDownTestSuite() {
    // Frees the path string alone; the database file on disk is not removed here. The null matters
    // because the derived suite shares this pointer and allocates it again in its own set-up.
    delete dir_;
    dir_ = nullptr;
  }
  static QString Db() { return *dir_ + QStringLiteral("/demo.sqlite"); }

  // GoogleTest builds a new fixture object for each test, so out_ is set afresh here and danado_
  // starts out false again.
  void SetUp() override { out_ = testsupport::ScratchDir(QStringLiteral("cli-out")); }
  // Every export a test makes checks out with verify, unless the test damaged it on purpose.
  void TearDown() override {
    // Without a run record there is nothing for verify to compare: a test whose runs were refused,
    // or one that planted its own old files, ends here without a check. The same holds when out_
    // points at a folder whose file system has been unmounted.
    if (!danado_ && QFile::exists(File(QStringLiteral("ZNmDelvo.json")))) {
      const Result v = Verify();
      EXPECT_EQ(v.exitCode, 0) << v.out.toStdString();
    }
  }

  QStringList Export(const QString& rate, const QStringList& extra = {}) const {
    // The database path stands at index 2, and tests replace it with args[2]; new options must go
    // after it, as extra does. Without --locale in extra, the rate is read under the environment's
    // locale.
    return QStringList{QStringLiteral("export"),
                       QStringLiteral("--database"),
                       Db(),
                       QStringLiteral("--company"),
                       QStringLiteral("1"),
                       QStringLiteral("--rate"),
                       rate,
                       QStringLiteral("--output"),
                       out_} +
           extra;
  }
  QString File(const QString& name) const { return out_ + QLatin1Char('/') + name; }

  // A copy of the demo database changed by one statement.
  QString ChangedDb(const QString& name, const QString& sql) const {
    // The name serves twice, as the file's name in the output folder and as the Qt connection's
    // name. It must not begin with ZNmDelvo, or Snapshot would take the copy for part of the
    // exported set.
    const QString db = out_ + QLatin1Char('/') + name;
    // EXPECT and not ASSERT: this method returns a value, and ASSERT's bare return compiles only
    // in a void function.
    EXPECT_TRUE(QFile::copy(Db(), db));
    {
      // The inner block destroys c before removeDatabase runs. Qt complains that a connection is
      // still in use when a QSqlDatabase copy or a query outlives its removal; the query below is
      // a temporary and ends with its statement.
      QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
      c.setDatabaseName(db);
      EXPECT_TRUE(c.open());
      EXPECT_TRUE(QSqlQuery(c).exec(sql)) << sql.toStdString();
      c.close();
    }
    QSqlDatabase::removeDatabase(name);
    return db;
  }

  // The flat files, error file and run record of the folder with their bytes.
  std::map<QString, QByteArray> Snapshot() const {
    // Keyed by file name, so comparing two snapshots shows a file that appeared or vanished as
    // well as one whose bytes changed.
    std::map<QString, QByteArray> m;
    for (const QString& f : QDir(out_).entryList(QDir::Files | QDir::Hidden)) {
      // The lock file stays in the folder after a run and says nothing about the exported set, so
      // it is left out. Hidden files are listed too, so a leftover whose name starts with the
      // prefix makes the comparison fail.
      if (f.startsWith(QLatin1String("ZNmDelvo")) && f != QLatin1String("ZNmDelvo.lock"))
        m[f] = testsupport::ReadAll(File(f));
    }
    return m;
  }
  Result Verify() const {
    // Exit 0 means the folder agrees with its run record, 1 that something differs; the
    // differences are printed on standard output.
    return RunCli({QStringLiteral("verify"), QStringLiteral("--output"), out_});
  }

  static QString* dir_;
  // Export, File, Snapshot and Verify all read this, so a test that assigns it moves its whole
  // work to another folder.
  QString out_;
  // Set before a test damages its export on purpose; TearDown then skips the verify that would be
  // bound to fail.
  bool danado_ = false;
};

QString* ZnmdelvoCli::dir_ = nullptr;

// The closing newline is part of the text, so a match also proves that the line ends there with
// nothing added.
const QString kInvalidRate = QStringLiteral(
    "znmdelvo: --rate: No ha escrito un valor de Pesos por Dolar valido. "
    "Debe escribir el valor de la tasa de cambio del Dolar\n");

TEST_F(ZnmdelvoCli, ExportWritesTheFilesAndSaysWhere) {
  const Result r = RunCli(
      Export(QStringLiteral("3950.25"), {QStringLiteral("--locale"), QStringLiteral("en_US")}));
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Guards the indexing of lines[0] and lines[1]; ASSERT leaves the test where EXPECT would go on
  // and read past the end of a short list.
  ASSERT_GE(lines.size(), 5) << r.out.toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("Proceso Terminado Exitosamente"));
  // Hours may have one digit or more, minutes and seconds have two and milliseconds three:
  // 0h:00m:02s:345ms matches, 0h:0m:2s:345ms does not.
  EXPECT_TRUE(lines[1].contains(QRegularExpression(
      QStringLiteral("^Tiempo de Ejecución: \\d+h:\\d\\dm:\\d\\ds:\\d\\d\\dms$"))))
      << lines[1].toStdString();
  for (const QString& name : {QStringLiteral("Nomina"), QStringLiteral("Provisiones"),
                              QStringLiteral("ParafiscalesYSeguridadSocial")}) {
    const QString path = File(QStringLiteral("ZNmDelvo - ") + name + QStringLiteral(".txt"));
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("ZNmDelvo - ") + name + QStringLiteral(".txt: ")))
        << r.out.toStdString();
    const QByteArray bytes = testsupport::ReadAll(path);
    // The files use CRLF line ends, and each one numbers its own entries: the ten-digit number
    // after the heading is 1 in all three, not a count carried over from the file before.
    EXPECT_TRUE(bytes.startsWith("*ASIENTO*\r\n0000000001,7"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
  }
  EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral(
      ": \\d+ asientos, \\d+ líneas de detalle; pesos: débito [\\d,.]+, crédito [\\d,.]+; "
      "dólares: débito [\\d,.]+, crédito [\\d,.]+"))))
      << r.out.toStdString();
  const Result v = Verify();
  EXPECT_EQ(v.exitCode, 0) << v.out.toStdString();

  // The same data, the same bytes.
  const QByteArray first = testsupport::ReadAll(File(QStringLiteral("ZNmDelvo - Nomina.txt")));
  // This run gives no --locale, so the environment's locale must take the dot as the decimal
  // point. Equal bytes mean that nothing tied to the moment of the run, such as a clock time, may
  // enter the flat file.
  ASSERT_EQ(RunCli(Export(QStringLiteral("3950.25"))).exitCode, 0);
  EXPECT_EQ(testsupport::ReadAll(File(QStringLiteral("ZNmDelvo - Nomina.txt"))), first);
}

TEST_F(ZnmdelvoCli, RatesAreCheckedAsTheFormChecksThem) {
  // Stands for the result of an earlier run. A refused rate must leave these three bytes alone,
  // which shows that the check comes before the output is touched.
  QFile old(File(QStringLiteral("ZNmDelvo - Nomina.txt")));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  // The same digits change sides with the locale: 3950,25 is refused under en_US and taken under
  // es_CO, while 3950.25 is refused under es_CO. The accepted case has to stay last, since it
  // replaces the planted file that the refused ones compare with.
  struct Case {
    const char* rate;
    const char* locale;
    int code;
  } cases[] = {
      {"", "en_US", 2},        {"12a", "en_US", 2},     {"1.2.3", "en_US", 2},
      {"-5", "en_US", 2},      {"3950,25", "en_US", 2}, {"12345678901234", "en_US", 2},
      {"3950.25", "es_CO", 2}, {"3950,25", "es_CO", 0},
  };
  for (const auto& c : cases) {
    const Result r = RunCli(Export(QString::fromUtf8(c.rate),
                                   {QStringLiteral("--locale"), QString::fromUtf8(c.locale)}));
    EXPECT_EQ(r.exitCode, c.code) << c.rate << " " << c.locale << " " << r.err.toStdString();
    if (c.code == 2) {
      EXPECT_TRUE(r.err.contains(kInvalidRate)) << r.err.toStdString();
      EXPECT_EQ(testsupport::ReadAll(File(QStringLiteral("ZNmDelvo - Nomina.txt"))),
                QByteArray("old"));
    }
  }
}

TEST_F(ZnmdelvoCli, ErrorsGiveExitOneAndTheErrorFile) {
  // Without the account set-up every movement fails its rule question.
  QStringList args = Export(QStringLiteral("4"));
  // Without this table the movements can still be read but their rule lookups fail, so the run
  // goes through to its end and reports errors with exit 1. Dropping the movement table itself
  // gives exit 4 instead, as a later test shows.
  args[2] = ChangedDb(QStringLiteral("sin-reglas.sqlite"), QStringLiteral("DROP TABLE NM_NCMCO"));
  const Result r = RunCli(args);
  EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
  EXPECT_TRUE(r.out.startsWith(QStringLiteral("Proceso Terminado con Errores\n")));
  // One line per entry, the code and its message one blank apart; a cause that repeats is
  // summed up after its first 20 entries.
  EXPECT_TRUE(r.err.contains(QStringLiteral("Tipo: N: [SQLITE]"))) << r.err.left(300).toStdString();
  // The count is written with dots between thousands, hence the dot in the digit class: 1.234
  // matches.
  EXPECT_TRUE(r.err.contains(QRegularExpression(QStringLiteral(
      "… y [\\d.]+ errores más del mismo tipo \\(Tipo: N: .*\\); ver .*ZNmDelvo.Err"))))
      << r.err.right(600).toStdString();
  // The database was made with 3000 movements, so printing an entry for each failure would go far
  // over this. A cause takes at most 21 lines, 20 entries and the summary, so even four causes
  // need 84.
  EXPECT_LT(r.err.count(QLatin1Char('\n')), 100);
  // Latin-1 gives every byte a character, so the conversion cannot fail whatever the file holds.
  const QString errores =
      QString::fromLatin1(testsupport::ReadAll(File(QStringLiteral("ZNmDelvo.Err"))));
  EXPECT_TRUE(errores.startsWith(QStringLiteral("Tipo: "))) << errores.left(200).toStdString();
  EXPECT_TRUE(errores.endsWith(QStringLiteral("\r\n")));
  // A run that ended with errors still leaves a consistent folder: its record has to agree with
  // the files beside it.
  EXPECT_EQ(Verify().exitCode, 0);

  // The error report as a PDF file.
  const QString pdf = File(QStringLiteral("errores.pdf"));
  // Exit 1 comes from the data, as in the run before; a report that is written well does not
  // change it, and standard output gains a line that names it.
  const Result withReport = RunCli(args + QStringList{QStringLiteral("--report"), pdf});
  EXPECT_EQ(withReport.exitCode, 1) << withReport.err.toStdString();
  EXPECT_TRUE(testsupport::ReadAll(pdf).startsWith("%PDF"));
  EXPECT_TRUE(withReport.out.contains(pdf + QStringLiteral(": reporte de errores")));

  // The next good run removes the old error file.
  ASSERT_EQ(RunCli(Export(QStringLiteral("4"))).exitCode, 0);
  EXPECT_FALSE(QFile::exists(File(QStringLiteral("ZNmDelvo.Err"))));

  // A report that cannot be written whole is a failure of the report alone.
  const QString full = out_ + QStringLiteral("/full");
  QDir().mkpath(full);
  // Mounting usually needs root. Where it fails, this part alone is passed over and the test goes
  // on, rather than being skipped as a whole. Four kilobytes are too little for the report, so its
  // writing breaks off midway.
  if (QProcess::execute(QStringLiteral("mount"),
                        {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                         QStringLiteral("size=4k"), QStringLiteral("tmpfs"), full}) == 0) {
    const Result cut =
        RunCli(args + QStringList{QStringLiteral("--report"), full + QStringLiteral("/e.pdf")});
    // Unmounted before the checks, so that no failed check can leave the mount behind.
    QProcess::execute(QStringLiteral("umount"), {full});
    EXPECT_EQ(cut.exitCode, 1) << cut.err.toStdString();
    EXPECT_TRUE(cut.err.contains(QStringLiteral("No se pudo"))) << cut.err.toStdString();
    // The line that announces the report must be missing, or a script would take a cut-off file
    // for a finished one.
    EXPECT_FALSE(cut.out.contains(QStringLiteral("reporte de errores")));
  }
  // A report folder that is not there stops the run before it starts.
  const auto before = Snapshot();
  // The report's folder is tested before the export begins: exit 4, an empty standard output and
  // an unchanged snapshot show that no movement was processed first.
  const Result missing =
      RunCli(args + QStringList{QStringLiteral("--report"), out_ + QStringLiteral("/no/e.pdf")});
  EXPECT_EQ(missing.exitCode, 4);
  EXPECT_TRUE(missing.out.isEmpty()) << missing.out.toStdString();
  EXPECT_EQ(Snapshot(), before);
}

// A warning leaves the exit code alone and is counted in the summary; --strict makes it an
// error of its movement.
TEST_F(ZnmdelvoCli, WarningsAreCountedAndStrictMakesThemErrors) {
  QStringList args = Export(QStringLiteral("4"));
  // Spoils a single movement, the lowest numbered of type N in company 1. The company matters,
  // because Export asks for company 1 and a change elsewhere would not be selected; hence the
  // count of 1 expected below.
  args[2] = ChangedDb(QStringLiteral("naturaleza.sqlite"),
                      QStringLiteral("UPDATE NM_NCMOV SET NAT_TRAN = 'X' WHERE RMT_MOVI = "
                                     "(SELECT MIN(RMT_MOVI) FROM NM_NCMOV WHERE TIP_CONT = 'N' AND "
                                     "COD_EMPR = 1)"));
  const Result r = RunCli(args);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(
      QStringLiteral("Naturaleza distinta de D y C en Naturaleza de la Transacción (NAT_TRAN): 1")))
      << r.out.toStdString();
  // The operator appends to args itself, so the changed database chosen above stays in place and
  // --strict is the one difference between the two runs.
  const Result estricta = RunCli(args << QStringLiteral("--strict"));
  EXPECT_EQ(estricta.exitCode, 1) << estricta.err.toStdString();
  EXPECT_TRUE(estricta.err.contains(QStringLiteral("Naturaleza distinta de D y C")))
      << estricta.err.toStdString();
}

TEST_F(ZnmdelvoCli, AZeroRateIsRefused) {
  // A lone 0 has no separator, so it reads the same in any locale and the refusal is about the
  // value, not its form.
  const Result r = RunCli(Export(QStringLiteral("0")));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.startsWith(QStringLiteral("znmdelvo: --rate: "))) << r.err.toStdString();
}

TEST_F(ZnmdelvoCli, DryRunAndVerify) {
  ASSERT_EQ(RunCli(Export(QStringLiteral("4"))).exitCode, 0);
  const auto before = Snapshot();
  // The rate differs from the first run's on purpose. With the same rate a dry run that did write
  // would produce the same flat files, and the snapshots could not tell.
  const Result dry = RunCli(Export(QStringLiteral("4.2"), {QStringLiteral("--dry-run")}));
  EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(dry.out.contains(QStringLiteral("\"dry_run\": true"))) << dry.out.toStdString();
  EXPECT_TRUE(dry.out.contains(QStringLiteral("Ensayo: no se escribió ningún archivo")));
  EXPECT_EQ(Verify().exitCode, 0);

  // One byte changed, a file missing, a file that is not the run's: each found.
  danado_ = true;
  QFile f(File(QStringLiteral("ZNmDelvo - Provisiones.txt")));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // The heading *ASIENTO* and its CRLF take bytes 0 to 10 and the first entry number bytes 11 to
  // 20, so offset 20 is its last digit: 0000000001 becomes 0000000009. The file keeps its length,
  // so a comparison of sizes would miss the change.
  f.seek(20);
  f.write("9");
  f.close();
  Result v = Verify();
  EXPECT_EQ(v.exitCode, 1);
  EXPECT_TRUE(v.out.contains(QStringLiteral("ZNmDelvo - Provisiones.txt"))) << v.out.toStdString();
  QFile::remove(File(QStringLiteral("ZNmDelvo - Nomina.txt")));
  v = Verify();
  EXPECT_TRUE(v.out.contains(QStringLiteral("ZNmDelvo - Nomina.txt: falta el archivo")));
}

TEST_F(ZnmdelvoCli, ASelectionThatMatchesNothingChangesNothing) {
  ASSERT_EQ(RunCli(Export(QStringLiteral("4"))).exitCode, 0);
  const auto before = Snapshot();
  // The condition is well formed and simply finds no rows, so this is a success with exit 0. The
  // earlier set must survive it, not be replaced by empty files.
  const Result r = RunCli(
      Export(QStringLiteral("4"), {QStringLiteral("--where"), QStringLiteral("TIP_CONT = Q")}));
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(
      QStringLiteral("No se encontraron movimientos para exportar; no se cambió ningún archivo")));
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ZnmdelvoCli, RestrictionsAreBoundValues) {
  Result r = RunCli(
      Export(QStringLiteral("4"), {QStringLiteral("--where"), QStringLiteral("TIP_CONT = P")}));
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  // The whole listing is compared, which also proves that the types left out by the restriction
  // get no empty files. The order is QDir's default, by name, where the blank sorts before the
  // dot.
  EXPECT_EQ(QDir(out_).entryList(QDir::Files),
            (QStringList{QStringLiteral("ZNmDelvo - Provisiones.txt"),
                         QStringLiteral("ZNmDelvo.json"), QStringLiteral("ZNmDelvo.lock")}));

  // A value is never SQL: this one just matches nothing.
  r = RunCli(Export(QStringLiteral("4"),
                    {QStringLiteral("--where"), QStringLiteral("COD_CUEN = \"x' OR '1'='1\"")}));
  // Pasted into the statement, this value would make the condition true for every row. Finding
  // nothing shows that it was compared as plain text.
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("No se encontraron movimientos")));

  // Columns outside the movement and names that are no identifiers are refused.
  for (const char* bad : {"NOM_CUEN = 1", "COD_CUEN;DROP = 1", "COD_CUEN LIKE 1"}) {
    // In turn: a column that is not the movement's, a name with punctuation in it, and an operator
    // that is not accepted. These are faults of the command line and give 2, unlike a valid
    // restriction without matches, which gives 0.
    r = RunCli(Export(QStringLiteral("4"), {QStringLiteral("--where"), QString::fromUtf8(bad)}));
    EXPECT_EQ(r.exitCode, 2) << bad << " " << r.err.toStdString();
  }
}

// Each refusal: its exit code and its first line on stderr, in the suite's words.
TEST_F(ZnmdelvoCli, UsageAndStartFailures) {
  const QString db = Db();
  const QString exists = out_ + QStringLiteral("/exists.txt");
  // Planted for the last case: demo-db has to refuse an existing file without --force, and the end
  // of the test checks that its content is intact.
  QFile f(exists);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a database");
  f.close();
  const QString rate = QStringLiteral("--rate");
  struct Case {
    QStringList args;
    int code;
    // Compared whole, not as a prefix, so a change of wording in the program has to be made here
    // too.
    QString line;  // the first line on stderr
  } cases[] = {
      {{QStringLiteral("bogus")}, 2, QStringLiteral("znmdelvo: orden desconocida 'bogus'")},
      {{QStringLiteral("export"), QStringLiteral("--database"), db},
       2,
       QStringLiteral("znmdelvo: falta --rate")},
      {{QStringLiteral("export"), rate, QStringLiteral("1")},
       2,
       QStringLiteral("znmdelvo: --database ARCHIVO es necesario para SQLite")},
      {{QStringLiteral("export"), QStringLiteral("--database"), db, rate, QStringLiteral("1"),
        QStringLiteral("--bogus")},
       2,
       QStringLiteral("znmdelvo: argumento desconocido '--bogus'")},
      {{QStringLiteral("export"), QStringLiteral("--database"), db, rate, QStringLiteral("1"), rate,
        QStringLiteral("2")},
       2,
       QStringLiteral("znmdelvo: --rate se dio más de una vez")},
      {{QStringLiteral("export"), QStringLiteral("--database"), db, QStringLiteral("--driver"),
        QStringLiteral("PG"), rate, QStringLiteral("1")},
       2,
       QStringLiteral("znmdelvo: --database es el archivo de SQLite: con --driver PG use --alias")},
      {{QStringLiteral("export"), QStringLiteral("--database"), db, rate, QStringLiteral("1"),
        QStringLiteral("--output"), QString()},
       2,
       QStringLiteral("znmdelvo: --output no puede ser vacío")},
      {{QStringLiteral("export"), QStringLiteral("--database"), db, rate, QStringLiteral("1"),
        QStringLiteral("--port"), QStringLiteral("x")},
       2,
       QStringLiteral("znmdelvo: --port: 'x' no es un número válido")},
      {{QStringLiteral("export"), QStringLiteral("--database"), db, rate, QStringLiteral("1"),
        QStringLiteral("--password"), QStringLiteral("x")},
       2,
       QStringLiteral("znmdelvo: la contraseña se lee de ZELMAR_PASSWORD o de --password-file, o "
                      "se pregunta; nunca se toma de la línea de comandos")},
      {{QStringLiteral("export"), QStringLiteral("--database"), db, rate, QStringLiteral("1"),
        QStringLiteral("--company"), QStringLiteral("99"), QStringLiteral("--output"), out_},
       2,
       QStringLiteral("znmdelvo: --company: La empresa 99 no existe en GN_EMPRE")},
      {{QStringLiteral("export"), QStringLiteral("--database"),
        out_ + QStringLiteral("/none.sqlite"), rate, QStringLiteral("1")},
       4,
       QStringLiteral("znmdelvo: no se encontró el archivo de base de datos: ") + out_ +
           QStringLiteral("/none.sqlite")},
      {{QStringLiteral("export"), QStringLiteral("--driver"), QStringLiteral("PG"),
        QStringLiteral("--alias"), QStringLiteral("x"), rate, QStringLiteral("1")},
       4,
       QStringLiteral("znmdelvo: no hay contraseña: sin terminal, defina ZELMAR_PASSWORD o use "
                      "--password-file")},
      {{QStringLiteral("verify")}, 2, QStringLiteral("znmdelvo: verify necesita --output CARPETA")},
      {{QStringLiteral("demo-db")}, 2, QStringLiteral("znmdelvo: demo-db necesita un ARCHIVO")},
      {{QStringLiteral("demo-db"), exists},
       2,
       QStringLiteral("znmdelvo: demo-db: el archivo ya existe (use --force para reemplazarlo): ") +
           exists},
  };
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // A password in the tester's environment would carry the PG case past the refusal it expects.
  // The child's standard input is a pipe and not a terminal, so the program cannot ask for one
  // either.
  env.remove(QStringLiteral("ZELMAR_PASSWORD"));
  for (const auto& c : cases) {
    const Result r = RunCli(c.args, env);
    const QString what = c.args.join(QLatin1Char(' '));
    EXPECT_EQ(r.exitCode, c.code) << what.toStdString() << "\n" << r.err.toStdString();
    EXPECT_EQ(r.err.section(QLatin1Char('\n'), 0, 0), c.line) << what.toStdString();
    // The hint to read the help is expected for faults in the command line itself. The demo-db
    // cases and the unknown company are exempt; the latter is recognised by the text 99 among the
    // joined arguments, so a new case containing 99 would skip this check as well.
    if (c.code == 2 && c.args[0] != QLatin1String("demo-db") &&
        !what.contains(QStringLiteral("99")))
      EXPECT_TRUE(r.err.contains(QStringLiteral("Pruebe 'znmdelvo --help'.")))
          << what.toStdString();
    // Refusals go to standard error alone, so a script that captures standard output never takes a
    // message for a result.
    EXPECT_TRUE(r.out.isEmpty()) << what.toStdString();
  }
  EXPECT_EQ(testsupport::ReadAll(exists), QByteArray("not a database"));
}

TEST_F(ZnmdelvoCli, HelpVersionAndQuietOutput) {
  for (const QStringList& args :
       {QStringList{QStringLiteral("--help")},
        QStringList{QStringLiteral("export"), QStringLiteral("--help")},
        QStringList{QStringLiteral("verify"), QStringLiteral("-h")},
        QStringList{QStringLiteral("demo-db"), QStringLiteral("--help")}}) {
    const Result r = RunCli(args);
    EXPECT_EQ(r.exitCode, 0) << args.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("uso:\n"))) << r.out.toStdString();
  }
  const Result v = RunCli({QStringLiteral("--version")});
  EXPECT_EQ(v.exitCode, 0);
  // Anchored at both ends with the newline included: the version is one line and nothing else.
  EXPECT_TRUE(v.out.contains(QRegularExpression(
      QStringLiteral("^znmdelvo \\d+\\.\\d+\\.\\d+ \\(Qt 6[.\\d]+, SQLite 3[.\\d]+\\)\n$"))))
      << v.out.toStdString();

  // --quiet: nothing but errors; --json: the run record alone; no Qt notes on stderr.
  const Result quiet = RunCli(Export(QStringLiteral("4"), {QStringLiteral("--quiet")}));
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_TRUE(quiet.out.isEmpty()) << quiet.out.toStdString();
  EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.toStdString();
  // The report is asked for as well because it normally adds its own line to standard output,
  // which here would spoil the JSON.
  const Result json =
      RunCli(Export(QStringLiteral("4"), {QStringLiteral("--json"), QStringLiteral("--report"),
                                          File(QStringLiteral("r.pdf"))}));
  EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
  EXPECT_TRUE(json.out.startsWith(QLatin1Char('{'))) << json.out.toStdString();
  // Equal byte for byte, so a script may read either the output or the file in the folder.
  EXPECT_EQ(json.out.toUtf8(), testsupport::ReadAll(File(QStringLiteral("ZNmDelvo.json"))));
  EXPECT_FALSE(json.err.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << json.err.toStdString();
}

// The manual page and the shell completion know every option the program takes.
TEST_F(ZnmdelvoCli, TheManualAndTheCompletionListEveryOption) {
  // The program's own help is taken as the full list; the other two texts are measured against it,
  // not the other way round.
  const QString usage = RunCli({QStringLiteral("--help")}).out;
  // Manual pages write a hyphen as a backslash and a hyphen; with the backslashes removed,
  // \-\-rate reads --rate and can be found by plain search.
  const QString manual =
      QString::fromUtf8(testsupport::ReadAll(QStringLiteral(ZNM_SOURCE_DIR "/man/znmdelvo.1")))
          .remove(QLatin1Char('\\'));
  const QString completion = QString::fromUtf8(
      testsupport::ReadAll(QStringLiteral(ZNM_SOURCE_DIR "/completions/znmdelvo.bash")));
  const QRegularExpression option(QStringLiteral("--[a-z-]+"));
  int seen = 0;
  for (const auto& m : option.globalMatch(usage)) {
    const QString name = m.captured();
    ++seen;
    EXPECT_TRUE(manual.contains(name)) << name.toStdString();
    EXPECT_TRUE(completion.contains(name)) << name.toStdString();
  }
  // Counts matches, repeats included. Without it, a help text in which the pattern found nothing
  // would pass the loop untested.
  EXPECT_GT(seen, 15);
}

TEST_F(ZnmdelvoCli, APasswordFileMustBeTheOwnersAlone) {
  const QString file = out_ + QStringLiteral("/clave");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("secreto\n");
  f.close();
  // Mode 644: the group and others may read it, which is what has to be refused.
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
  const QStringList args{QStringLiteral("export"),
                         QStringLiteral("--driver"),
                         QStringLiteral("PG"),
                         QStringLiteral("--alias"),
                         QStringLiteral("x"),
                         QStringLiteral("--rate"),
                         QStringLiteral("1"),
                         QStringLiteral("--password-file"),
                         file};
  // The alias leads to no real server. The advice to use chmod in the message shows that the run
  // stopped at the file's permissions and not at a failed connection.
  Result r = RunCli(args);
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_TRUE(r.err.contains(QStringLiteral("chmod 600"))) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains(QStringLiteral("secreto")));
}

TEST_F(ZnmdelvoCli, ARunThatLeavesWithAnErrorExitsFourAndTouchesNothing) {
  // The suite's database without its movement table: the selection does not open.
  const QString db = out_ + QStringLiteral("/sin-movimientos.sqlite");
  ASSERT_TRUE(QFile::copy(Db(), db));
  {
    // As in ChangedDb, the block ends the connection object before its name is removed.
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("drop"));
    c.setDatabaseName(db);
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(QSqlQuery(c).exec(QStringLiteral("DROP TABLE NM_NCMOV")));
    c.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("drop"));
  QFile old(File(QStringLiteral("ZNmDelvo - Nomina.txt")));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();

  QStringList args = Export(QStringLiteral("4"));
  args[2] = db;
  const Result r = RunCli(args);
  // Exit 4 and not 1: the movements could not be read at all, so there is no finished run whose
  // errors could be counted.
  EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
  EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();  // no outcome of a run that left
  EXPECT_TRUE(r.err.startsWith(QStringLiteral("znmdelvo: "))) << r.err.toStdString();
  EXPECT_EQ(testsupport::ReadAll(File(QStringLiteral("ZNmDelvo - Nomina.txt"))), QByteArray("old"));
}

// Old files that can still be written do not make a read-only folder writable: the run is
// refused before it starts and nothing is appended to them.
TEST_F(ZnmdelvoCli, AReadOnlyFolderIsRefusedWhateverItsFiles) {
  // Root is not held back by permission bits, so the folder would be writable after all. The run
  // then has to be made under another user, for which setpriv is needed.
  const bool root = ::geteuid() == 0;
  if (root && QProcess::execute(QStringLiteral("setpriv"), {QStringLiteral("--version")}) != 0)
    GTEST_SKIP() << "no setpriv to run as another user";
  // Made directly under /tmp, so that the one parent folder to open up for the other user is base
  // itself; QTemporaryDir creates it for its owner alone.
  QTemporaryDir base(QStringLiteral("/tmp/znm-readonly-XXXXXX"));
  ASSERT_TRUE(base.isValid());
  const QString db = base.filePath(QStringLiteral("demo.sqlite"));
  const QString out = base.filePath(QStringLiteral("out"));
  ASSERT_TRUE(QFile::copy(Db(), db));
  ASSERT_TRUE(QDir().mkpath(out));
  const QString old = out + QStringLiteral("/ZNmDelvo - Nomina.txt");
  QFile f(old);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("old\r\n");
  f.close();
  const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                   QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
  const auto exec = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
  QFile::setPermissions(base.path(), all | exec);
  QFile::setPermissions(db, all);
  // The old file is open to everyone, so a program that tested the files instead of the folder
  // would find nothing wrong and start.
  QFile::setPermissions(old, all);
  // Mode 555: the folder can be listed and entered, but no file can be created, renamed or removed
  // in it.
  QFile::setPermissions(
      out, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther | exec);

  QStringList args{
      QStringLiteral("export"), QStringLiteral("--database"), db,  QStringLiteral("--rate"),
      QStringLiteral("4"),      QStringLiteral("--output"),   out, QStringLiteral("--quiet")};
  QString program = Program();
  // The command becomes setpriv, its options, the program and then the program's arguments. That
  // is why the program is prepended first and setpriv's options are put before it afterwards.
  if (root) {
    // As root every folder is writable: run as nobody instead.
    args.prepend(program);
    args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups")} +
           args;
    program = QStringLiteral("setpriv");
  }
  // Started by hand because RunCli can launch nothing but the program itself, and here it may have
  // to be setpriv.
  QProcess p;
  p.start(program, args);
  ASSERT_TRUE(p.waitForFinished(120000));
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 4) << err.toStdString();
  EXPECT_TRUE(err.contains(QStringLiteral("No se puede escribir en la carpeta de salida")))
      << err.toStdString();
  EXPECT_EQ(testsupport::ReadAll(old), QByteArray("old\r\n"));
  // Without write permission on the folder its files cannot be deleted, and QTemporaryDir could
  // not clear it away at the end of the test.
  QFile::setPermissions(out, all | exec);
}

class ZnmdelvoBigRun : public ZnmdelvoCli {
 protected:
  static void SetUpTestSuite() {
    // Static set-up functions are not virtual: this one hides the base's, and GoogleTest calls
    // only this one. The base has to run first because it sets dir_, which the next line reads.
    ZnmdelvoCli::SetUpTestSuite();
    big_ = new QString(*dir_ + QStringLiteral("/big.sqlite"));
    const Result r = RunCli({QStringLiteral("demo-db"), *big_, QStringLiteral("--movements"),
                             QStringLiteral("400000")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  }
  static void TearDownTestSuite() {
    // The reverse order of the set-up.
    delete big_;
    big_ = nullptr;
    ZnmdelvoCli::TearDownTestSuite();
  }
  QStringList BigExport(const QString& rate) const {
    QStringList a = Export(rate);
    // Index 2 is the database path in the list that Export builds; everything else, the company
    // included, stays the same.
    a[2] = *big_;
    return a;
  }
  // Waits until the run of p is under way: it holds the output folder's lock (as the
  // system's lock table shows, which the test reads without taking the lock itself). False
  // when p ended first.
  static bool EsperarEnCurso(QProcess& p) {
    const QByteArray pid = QByteArray::number(p.processId());
    while (p.state() != QProcess::NotRunning) {
      QFile locks(QStringLiteral("/proc/locks"));
      if (locks.open(QIODevice::ReadOnly)) {
        for (const QByteArray& linea : locks.readAll().split('\n')) {
          const QList<QByteArray> campos = linea.simplified().split(' ');
          // A line such as "1: FLOCK ADVISORY WRITE 1234 ..." splits into field 1, the kind of
          // lock, and field 4, the process. For a process still waiting, field 1 is an arrow, so a
          // match means that the lock is held.
          if (campos.size() > 4 && campos[1] == "FLOCK" && campos[4] == pid) return true;
        }
      }
      // Gives the process a millisecond and, with no event loop running, lets QProcess notice that
      // it ended; otherwise state() would stay at Running and the loop would not stop.
      p.waitForFinished(1);
    }
    return false;
  }
  static QString* big_;
};

QString* ZnmdelvoBigRun::big_ = nullptr;

TEST_F(ZnmdelvoBigRun, StopSignalsAbortTheRunAndChangeNothing) {
  ASSERT_EQ(RunCli(Export(QStringLiteral("4"))).exitCode, 0);
  const auto before = Snapshot();
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    QProcess p;
    // Another database and another rate than the set already in the folder, so whatever this run
    // managed to write would show in the snapshot.
    p.start(Program(), BigExport(QStringLiteral("4.2")));
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(EsperarEnCurso(p)) << "the run ended before it could be stopped";
    ::kill(static_cast<pid_t>(p.processId()), signal);
    ASSERT_TRUE(p.waitForFinished(300000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // A normal exit shows that the program caught the signal and closed down by itself; the
    // signal's default action would end it as a crash in Qt's terms.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << signal;
    EXPECT_EQ(p.exitCode(), 3) << signal << out.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("Proceso Abortado\nTiempo de Ejecución: ")));
    EXPECT_TRUE(out.contains(QStringLiteral("No se cambió ningún archivo.")));
    EXPECT_EQ(Snapshot(), before) << signal;
  }
}

TEST_F(ZnmdelvoBigRun, OneRunPerFolder) {
  QProcess first;
  first.start(Program(), BigExport(QStringLiteral("4")));
  ASSERT_TRUE(first.waitForStarted());
  ASSERT_TRUE(EsperarEnCurso(first)) << "the first run ended before the second began";
  // Blocks until the second run is over, while the first still works on the large database. The
  // second must give up at once and not queue for the lock, or it would end with 0.
  const Result second = RunCli(BigExport(QStringLiteral("4")));
  ASSERT_TRUE(first.waitForFinished(300000));
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_EQ(second.exitCode, 4) << second.err.toStdString();
  EXPECT_TRUE(second.err.contains(QStringLiteral("Otra exportación está escribiendo")))
      << second.err.toStdString();
  EXPECT_EQ(Verify().exitCode, 0);
}

// On a terminal (a pseudo-terminal of `script`), one progress line of constant width names
// the type in progress; after Ctrl+C its last state says the run was aborted.
TEST_F(ZnmdelvoBigRun, TheProgressLineOnATerminal) {
  if (QProcess::execute(QStringLiteral("script"), {QStringLiteral("--version")}) != 0)
    GTEST_SKIP() << "no script(1) for a pseudo-terminal";
  const QString salida = out_ + QStringLiteral("/pantalla.txt");
  QStringList exportar;
  for (const QString& a : BigExport(QStringLiteral("4")))
    exportar << QLatin1Char('\'') + a + QLatin1Char('\'');
  const QString pid = out_ + QStringLiteral("/pid");
  // The shell starts the program in the background to learn its process number, which is not that
  // of script, and then waits for it so that its exit code becomes the shell's. Of script's
  // options, e passes that code on and f flushes after each write, which lets the test follow the
  // file while the run goes on.
  const QString orden = QStringLiteral("stty cols 100; '%1' %2 & echo $! > '%3'; wait $!")
                            .arg(Program(), exportar.join(QLatin1Char(' ')), pid);
  QProcess terminal;
  terminal.start(QStringLiteral("script"), {QStringLiteral("-qefc"), orden, salida});
  ASSERT_TRUE(terminal.waitForStarted());
  // Ctrl+C once the line shows the run under way.
  QElapsedTimer espera;
  // One clock for both waits: together they take at most about a minute.
  espera.start();
  while (!testsupport::ReadAll(salida).contains(" mov/s ") && espera.elapsed() < 60000)
    QThread::msleep(20);
  // The shell creates the file before echo fills it, so an empty file means not yet.
  while (testsupport::ReadAll(pid).trimmed().isEmpty() && espera.elapsed() < 60000)
    QThread::msleep(20);
  const pid_t hijo = static_cast<pid_t>(testsupport::ReadAll(pid).trimmed().toLongLong());
  // An empty file converts to 0, and kill with 0 would signal the test's own process group.
  ASSERT_GT(hijo, 1);  // never a process group
  ::kill(hijo, SIGINT);
  ASSERT_TRUE(terminal.waitForFinished(120000));
  EXPECT_EQ(terminal.exitCode(), 3);
  QString pantalla = QString::fromUtf8(testsupport::ReadAll(salida));
  // Takes out terminal control sequences, which occupy bytes but no columns and would falsify the
  // widths measured below.
  pantalla.remove(QRegularExpression(QStringLiteral("\x1b\\[[0-9;]*[A-Za-z]")));
  QStringList barras;
  for (const QString& l :
       pantalla.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts)) {
    // A redraw returns to the start of the line with CR, so the split above yields one piece per
    // state of the line; the rest of what the terminal showed is dropped here.
    if (l.contains(QStringLiteral(" mov/s quedan "))) barras << l;
  }
  ASSERT_GT(barras.size(), 2) << pantalla.toStdString();
  // Stops before the last piece, the closing state, whose text is different and is not held to the
  // same width.
  for (int i = 0; i + 1 < barras.size(); ++i) {
    EXPECT_EQ(barras[i].size(), barras[0].size()) << barras[i].toStdString();
    EXPECT_LT(barras[i].size(), 100);
  }
  EXPECT_TRUE(barras[0].contains(QStringLiteral("A Parafiscales")) ||
              barras[0].contains(QStringLiteral("N Nómina")))
      << barras[0].toStdString();
  EXPECT_TRUE(barras.last().startsWith(QStringLiteral("Proceso Abortado")))
      << barras.last().toStdString();
  EXPECT_TRUE(pantalla.contains(QStringLiteral("No se cambió ningún archivo.")));
}

// A disk that fills up in the middle of the run: the previous set stays as it was.
TEST_F(ZnmdelvoBigRun, AFullDiskChangesNothing) {
  const QString small = out_;
  // From here on the helpers work inside the mount point, including the verify in TearDown.
  out_ = small + QStringLiteral("/tmpfs");
  QDir().mkpath(out_);
  if (QProcess::execute(QStringLiteral("mount"),
                        {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                         QStringLiteral("size=1m"), QStringLiteral("tmpfs"), out_}) != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here; the generator's tests fail writes instead";
  // The small set fits into the one megabyte and is the earlier state to be preserved; the large
  // export into the same space does not fit.
  ASSERT_EQ(RunCli(Export(QStringLiteral("4"))).exitCode, 0);
  const auto before = Snapshot();
  const Result r = RunCli(BigExport(QStringLiteral("4.2")));
  const auto after = Snapshot();
  // Listed before the unmount, after which the folder appears empty. For the same reason TearDown
  // finds no run record and does not verify.
  const QStringList left = QDir(out_).entryList(QDir::Files | QDir::Hidden);
  QProcess::execute(QStringLiteral("umount"), {out_});
  EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("No se cambió ningún archivo"))) << r.err.toStdString();
  EXPECT_EQ(after, before);
  for (const QString& f : left) EXPECT_FALSE(f.endsWith(QLatin1String(".tmp"))) << f.toStdString();
}

// Killed at any moment, a run leaves the previous set byte for byte or the new one whole.
TEST_F(ZnmdelvoBigRun, AKilledRunNeverLeavesAMixture) {
  ASSERT_EQ(RunCli(Export(QStringLiteral("4"))).exitCode, 0);
  const auto before = Snapshot();
  // Spread from the program's start to late in the run; which stage each delay hits depends on the
  // machine. A run that ends before its delay is not killed and goes through the same checks.
  for (int ms : {50, 400, 900, 1500, 2500, 4000}) {
    QProcess p;
    p.start(Program(), BigExport(QStringLiteral("4.2")));
    ASSERT_TRUE(p.waitForStarted());
    if (!p.waitForFinished(ms)) {
      ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
      // SIGKILL cannot be caught, but the process must be gone before the folder is read, or the
      // snapshot could still change.
      p.waitForFinished(60000);
    }
    const auto after = Snapshot();
    if (after != before) {
      // The new set, whole: a run into the folder finishes what the killed one decided.
      QStringList args = Export(QStringLiteral("4"));
      // A dry run, because a real export would write a new set over the state that is to be
      // examined.
      args << QStringLiteral("--dry-run");
      ASSERT_EQ(RunCli(args).exitCode, 0);
      const Result v = Verify();
      EXPECT_TRUE(v.exitCode == 0 || v.out.contains(QStringLiteral("quedó a medias")))
          << ms << " " << v.out.toStdString();
    }
    // The next run tidies what the killed one left and writes the old set again.
    ASSERT_EQ(RunCli(Export(QStringLiteral("4"))).exitCode, 0) << ms;
    // The small export at rate 4 has put back a complete set, so the next delay does not start
    // from what this kill left behind.
    EXPECT_EQ(Verify().exitCode, 0) << ms;
    for (const QString& f : QDir(out_).entryList(QDir::Files | QDir::Hidden))
      EXPECT_FALSE(f.endsWith(QLatin1String(".tmp"))) << f.toStdString();
  }
}

}  // namespace
