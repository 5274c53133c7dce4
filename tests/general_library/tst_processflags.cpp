/*
 * Tests how TDtmGnLibre draws record numbers and writes process flags, against a scratch database
 * made for the test. GenerarRMT takes a request of company, table and column and keeps its last
 * number in GN_CORMT; the flag tests reuse that fixture, since a flag row is numbered the same
 * way. A flag run goes InicBanderas, AbrirBanderas, GenerarBandera, CerrarBanderas, and the tests
 * also break that order to see where it stops. For the concurrency test the binary starts itself
 * twice in the child role "rmt", which runs DrawRecordNumbers instead of the tests.
 */
#include "general_library/UGnLibre.h"
#include "platform/data/sql/SDatabase.h"
#include "platform/data/sql/SQuery.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/InstallRoot.h"
#include "platform/rtl/TextFile.h"
#include "support/SqlConnectionParams.h"
#include "support/TestDatabase.h"
#include "support/TestEnvironment.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>
#include <iostream>
#include <memory>
#include <set>
#include <string>

namespace {

using rtl::Variant;
using rtl::VariantArray;
using testsupport::TestDatabase;

// The module's own connection pointed at a scratch database, as the installation's
// settings would point it at the suite's.
class RecordNumbersDb : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(QStringLiteral("rmt"));
    lib_ = std::make_unique<TDtmGnLibre>();
    lib_->DBGnLibre().SetDriverName(db_->Params().driverName);
    lib_->DBGnLibre().SetParams(testsupport::ToConnectionParams(db_->Params()));
  }

  // Inserts a flag row straight through the test's connection, past the counter. That is how a
  // test puts the table ahead of GN_CORMT.
  void Bandera(int empresa, int numero) {
    db_->Exec(QStringLiteral("INSERT INTO GN_DLOGF (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                             "RMT_LOGP, COD_USUA, COD_PROG, RMT_FLAG) VALUES ('u', "
                             "'2026-11-30 08:00:00', 'A', %1, 1, 'u', 'p', %2)")
                  .arg(empresa)
                  .arg(numero));
  }
  // Builds the request in the order GenerarRMT reads it: company, table, column. The company comes
  // in as a Variant so that a test can choose its type: 16 bits, 32 bits or text.
  static Variant Pedido(const Variant& empresa, const QString& tabla,
                        const QString& columna = QStringLiteral("RMT_FLAG")) {
    return Variant(VariantArray{empresa, Variant(tabla), Variant(columna)});
  }
  // Returns the raw QVariant, so a missing counter row (not valid) can be told from a stored
  // number. A plain toInt() would turn both a missing row and a null into 0.
  QVariant Contador(int empresa, const QString& tabla = QStringLiteral("GN_DLOGF")) {
    return db_->Scalar(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = %1 AND "
                                      "NOM_TABL = '%2'")
                           .arg(empresa)
                           .arg(tabla));
  }

  // Members are destroyed in reverse order, so the module and its connection go before the scratch
  // database they use. Keep db_ declared first.
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TDtmGnLibre> lib_;
};

// The expected number is one above the larger of the counter and the company's maximum in the
// table: 10 and 15 give 16, 20 and 15 give 21. A missing or null counter leaves the table's
// maximum to decide, and with neither the first number is 1.
TEST_F(RecordNumbersDb, NextNumberIsAboveCounterAndTable) {
  struct Caso {
    const char* nombre;
    int contador;       // -1: no counter row; -2: a row with a null number
    int maximoTabla;    // 0: no row of the company in the table
    const char* tabla;  // as the caller writes it
    int esperado;
  };
  const Caso casos[] = {
      {"empty table, no counter", -1, 0, "GN_DLOGF", 1},
      {"table ahead of the counter", 10, 15, "GN_DLOGF", 16},
      {"counter ahead of the table", 20, 15, "GN_DLOGF", 21},
      {"lower-case name finds the counter", 20, 0, "gn_dlogf", 21},
      {"no counter, rows in the table", -1, 7, "gn_dlogf", 8},
      {"null counter counts as missing", -2, 7, "GN_DLOGF", 8},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The cases share one database, so both tables are emptied first; otherwise the counter raised
    // by one case would decide the next.
    db_->Exec(QStringLiteral("DELETE FROM GN_CORMT"));
    db_->Exec(QStringLiteral("DELETE FROM GN_DLOGF"));
    // A contador of -1 matches neither this test nor the next one, which leaves the company
    // without a counter row.
    if (c.contador >= 0)
      db_->Exec(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'GN_DLOGF', %1)").arg(c.contador));
    if (c.contador == -2)
      db_->Exec(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'GN_DLOGF', NULL)"));
    if (c.maximoTabla > 0) Bandera(1, c.maximoTabla);
    // If the maximum were taken over all companies, this row would make the cases return 501.
    Bandera(2, 500);  // another company's numbers do not count
    EXPECT_EQ(lib_->GenerarRMT(Pedido(Variant(std::int16_t(1)), QString::fromLatin1(c.tabla))),
              c.esperado);
    // One counter row per company and table, its name upper case, raised to the number.
    EXPECT_EQ(
        db_->Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_CORMT WHERE COD_EMPR = 1")).toInt(), 1);
    EXPECT_EQ(Contador(1).toInt(), c.esperado);
  }
}

// No flag row is inserted here, so the table gives no maximum and the rise from 1 to 3 can come
// from the counter row alone.
TEST_F(RecordNumbersDb, NumbersFollowEachOtherPerCompany) {
  const Variant uno = Pedido(Variant(1), QStringLiteral("GN_DLOGF"));
  EXPECT_EQ(lib_->GenerarRMT(uno), 1);
  EXPECT_EQ(lib_->GenerarRMT(uno), 2);
  EXPECT_EQ(lib_->GenerarRMT(uno), 3);
  // The company is cut to 16 bits: 65538 is company 2. A text company converts too.
  EXPECT_EQ(lib_->GenerarRMT(Pedido(Variant(std::int32_t(65538)), QStringLiteral("GN_DLOGF"))), 1);
  // 65538 is 65536 + 2, so the call above already took number 1 of company 2; the text "2" reaches
  // the same counter and gets 2.
  EXPECT_EQ(lib_->GenerarRMT(Pedido(Variant(QStringLiteral("2")), QStringLiteral("GN_DLOGF"))), 2);
  EXPECT_EQ(Contador(1).toInt(), 3);
  EXPECT_EQ(Contador(2).toInt(), 2);
}

// SQL parameters cannot stand for table or column names, so the names have to be checked before
// they become part of a statement.
TEST_F(RecordNumbersDb, NamesThatAreNotIdentifiersNeverReachTheDatabase) {
  // Pairs of table and column. In each pair one name is bad and the other good, so the error can
  // be put down to that one name.
  const QString malos[][2] = {
      {QStringLiteral("GN_DLOGF WHERE 1=1; DROP TABLE GN_CORMT --"), QStringLiteral("RMT_FLAG")},
      {QStringLiteral("GN_DLOGF"), QStringLiteral("RMT_FLAG) FROM GN_CORMT --")},
      {QStringLiteral("1GN_DLOGF"), QStringLiteral("RMT_FLAG")},
      {QString(), QStringLiteral("RMT_FLAG")},
      {QStringLiteral("GN_DLOGF"), QStringLiteral("RMT FLAG")},
  };
  for (const auto& m : malos) {
    SCOPED_TRACE(m[0].toStdString() + " / " + m[1].toStdString());
    EXPECT_THROW(lib_->GenerarRMT(Pedido(Variant(1), m[0], m[1])), rtl::EDatabaseError);
  }
  // The refusal comes before the module even connects. This holds because no valid request has
  // been made earlier in the test.
  EXPECT_EQ(lib_->DBGnLibre().StatementCount(), 0);
  EXPECT_FALSE(lib_->DBGnLibre().Connected());
  // A request of two elements instead of three fails as a variant error, not as a database error.
  EXPECT_THROW(lib_->GenerarRMT(Variant(VariantArray{Variant(1), Variant("GN_DLOGF")})),
               rtl::EVariantError);
}

TEST_F(RecordNumbersDb, DatabaseErrorsReachTheCaller) {
  // The names in the request are valid, so it passes the name check and fails in the database
  // itself.
  db_->Exec(QStringLiteral("DROP TABLE GN_CORMT"));
  EXPECT_THROW(lib_->GenerarRMT(Pedido(Variant(1), QStringLiteral("GN_DLOGF"))),
               rtl::EDatabaseError);
}

// Two processes, each drawing its share of numbers of one company and table from one
// database at the same moment (they start drawing when the test says so).
TEST_F(RecordNumbersDb, TwoProcessesDrawDistinctNumbers) {
  constexpr int kCada = 1000;
  const testsupport::DbParams& p = db_->Params();
  // The order is a contract with DrawRecordNumbers, which reads these by index, a[0] to a[6], and
  // refuses any other count than seven.
  const QStringList args = {
      p.driverName,           p.database,  p.server, QString::number(p.port), p.user,
      QString::number(kCada), p.odbcDriver};
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The password travels in the environment, which keeps it off the child's command line.
  env.insert(QStringLiteral("ZNM_CHILD_DB_PASSWORD"), p.password);
  QProcess procesos[2];
  for (QProcess& proc : procesos) {
    proc.setProcessEnvironment(env);
    proc.setProgram(QCoreApplication::applicationFilePath());
    proc.setArguments(testsupport::ChildArguments(QStringLiteral("rmt"), args));
    proc.start();
    ASSERT_TRUE(proc.waitForStarted(30000));
  }
  // Each is told at once: a QProcess writes its buffer only while it is waited on.
  for (QProcess& proc : procesos) {
    // Both children are running before the first is told to go, so one cannot finish its draw
    // before the other exists.
    proc.write("go\n");
    ASSERT_TRUE(proc.waitForBytesWritten(30000));
  }
  // A set drops duplicates, so a number drawn by both processes would leave it with fewer than
  // 2000 entries.
  std::set<int> numeros;
  for (QProcess& proc : procesos) {
    ASSERT_TRUE(proc.waitForFinished(600000));
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
    // Without trimmed() the last line break would give split() an extra empty entry, which would
    // count as a line and enter the set as 0.
    const QList<QByteArray> lineas = proc.readAllStandardOutput().trimmed().split('\n');
    EXPECT_EQ(lineas.size(), kCada);
    for (const QByteArray& l : lineas) numeros.insert(l.toInt());
  }
  // 2000 distinct numbers with 1 as the smallest and 2000 as the largest also leave no room for a
  // gap.
  EXPECT_EQ(numeros.size(), std::size_t(2 * kCada));
  EXPECT_EQ(*numeros.begin(), 1);
  EXPECT_EQ(*numeros.rbegin(), 2 * kCada);
  EXPECT_EQ(Contador(1).toInt(), 2 * kCada);
}

// The helper process of the test above: draws its numbers and prints one a line.
int DrawRecordNumbers(const QStringList& a) {
  // Exit codes: 2 for a wrong argument count, 1 for an exception, whose text goes to stderr for
  // the parent to show, and 0 when all numbers were drawn.
  if (a.size() != 7) return 2;
  // QCoreApplication keeps references to argc and argv, so they are declared before it and outlive
  // it.
  int argc = 1;
  char nombre[] = "rmt";
  char* argv[] = {nombre, nullptr};
  QCoreApplication app(argc, argv);
  try {
    TDtmGnLibre lib;
    lib.DBGnLibre().SetDriverName(a[0]);
    SConnectionParams c;
    c.Database = a[1];
    c.Server = a[2];
    c.Port = a[3].toInt();
    c.UserName = a[4];
    c.Password = qEnvironmentVariable("ZNM_CHILD_DB_PASSWORD");
    c.OdbcDriver = a[6];
    lib.DBGnLibre().SetParams(c);
    const Variant pedido(VariantArray{Variant(1), Variant("GN_DLOGF"), Variant("RMT_FLAG")});
    // Blocks until the parent writes its line, with the connection settings already in place.
    std::string go;
    std::getline(std::cin, go);
    for (int i = a[5].toInt(); i > 0; --i) std::printf("%d\n", lib.GenerarRMT(pedido));
    std::fflush(stdout);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
// The initializer registers the role during static initialisation; the name must match the one the
// parent gives to ChildArguments.
const bool kDrawRecordNumbers = testsupport::RegisterChildRole("rmt", DrawRecordNumbers);

// Flags of company 1, session 77, written through a module started on the scratch database.
class ProcessFlagsDb : public RecordNumbersDb {
 protected:
  // The base SetUp must run first, because it creates the db_ and lib_ used below. database_ is a
  // second connection object on the same scratch database, apart from the module's own.
  void SetUp() override {
    RecordNumbersDb::SetUp();
    database_ = std::make_unique<SDatabase>(db_->Params().driverName);
    database_->SetParams(testsupport::ToConnectionParams(db_->Params()));
    carpeta_ = testsupport::ScratchDir(QStringLiteral("banderas"));
    // Two folder levels below the scratch folder, which InicBanderas is expected to create.
    ruta_ = carpeta_ + QStringLiteral("/uno/dos/banderas.txt");
    lib_->gSmCodigoEmpresa = 1;
    lib_->gInRmtLogP = 77;
    lib_->gStCodProg = QStringLiteral("ZNMDELVO");
  }
  // Returns the flag rows in number order, their seven columns joined by "|"; a null column shows
  // as an empty field.
  QStringList Banderas() {
    QSqlQuery q(db_->Connection());
    EXPECT_TRUE(q.exec(QStringLiteral(
        "SELECT RMT_FLAG, TXT_FLAG, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, ACT_ESTA FROM GN_DLOGF "
        "ORDER BY RMT_FLAG")));
    QStringList t;
    while (q.next()) {
      QStringList fila;
      for (int i = 0; i < 7; ++i) fila << q.value(i).toString();
      t << fila.join(u'|');
    }
    return t;
  }

  const rtl::TDateTime kFecha = rtl::EncodeDate(2026, 11, 30);
  std::unique_ptr<SDatabase> database_;
  QString carpeta_;
  QString ruta_;
};

TEST_F(ProcessFlagsDb, InicBanderasPreparesFolderQueryAndRequest) {
  lib_->InicBanderas(ruta_, *database_, QStringLiteral("admin"), kFecha);
  EXPECT_TRUE(QFileInfo(carpeta_ + QStringLiteral("/uno/dos")).isDir());
  EXPECT_FALSE(QFileInfo::exists(ruta_));  // the file is not opened here
  ASSERT_NE(lib_->gQrTemporalB, nullptr);
  // The flag query runs on the module's own connection, while the program query uses the database
  // passed in.
  EXPECT_EQ(lib_->gQrTemporalB->Connection(), &lib_->DBGnLibre());
  EXPECT_EQ(lib_->QryGnProgr().Connection(), database_.get());
  EXPECT_EQ(lib_->gStCodUsua, QStringLiteral("admin"));
  EXPECT_EQ(lib_->gStCodProg, QStringLiteral("ZNMDELVO"));  // a program set earlier stays
  EXPECT_EQ(lib_->gDtFecProc, kFecha);
  ASSERT_TRUE(lib_->gDataIB.IsArray());
  const VariantArray& pedido = lib_->gDataIB.Array();
  ASSERT_EQ(pedido.size(), 3u);
  EXPECT_EQ(pedido[0].ToInt32(), 1);
  EXPECT_EQ(pedido[1].ToString(), QStringLiteral("GN_DLOGF"));
  EXPECT_EQ(pedido[2].ToString(), QStringLiteral("RMT_FLAG"));

  // Preparing again makes a new query; a user set earlier stays.
  lib_->InicBanderas(ruta_, *database_, QStringLiteral("otro"), kFecha);
  EXPECT_NE(lib_->gQrTemporalB, nullptr);
  EXPECT_EQ(lib_->gStCodUsua, QStringLiteral("admin"));
}

TEST_F(ProcessFlagsDb, FlagsGoToTheFileAndToNumberedRows) {
  lib_->InicBanderas(ruta_, *database_, QStringLiteral("admin"), kFecha);
  lib_->AbrirBanderas();
  EXPECT_TRUE(lib_->gBoBanderasAbierto);
  lib_->GenerarBandera(QStringLiteral("Inicio del proceso"));
  lib_->GenerarBandera(QStringLiteral("Tipo N terminado"));
  lib_->CerrarBanderas(0, 0);
  EXPECT_FALSE(lib_->gBoBanderasAbierto);
  // Closing also drops the query, so the second run below has to begin with InicBanderas again.
  EXPECT_EQ(lib_->gQrTemporalB, nullptr);
  EXPECT_EQ(testsupport::ReadAll(ruta_), QByteArray("Inicio del proceso\r\nTipo N terminado\r\n"));
  EXPECT_EQ(Banderas(), (QStringList{QStringLiteral("1|Inicio del proceso|1|77|admin|ZNMDELVO|A"),
                                     QStringLiteral("2|Tipo N terminado|1|77|admin|ZNMDELVO|A")}));
  EXPECT_EQ(Contador(1).toInt(), 2);

  // A second run extends the file and goes on numbering.
  lib_->InicBanderas(ruta_, *database_, QStringLiteral("admin"), kFecha);
  lib_->AbrirBanderas();
  lib_->GenerarBandera(QStringLiteral("Otra corrida"));
  lib_->CerrarBanderas(0, 0);
  EXPECT_EQ(testsupport::ReadAll(ruta_),
            QByteArray("Inicio del proceso\r\nTipo N terminado\r\nOtra corrida\r\n"));
  EXPECT_EQ(Banderas().size(), 3);
  EXPECT_TRUE(Banderas().last().startsWith(QStringLiteral("3|Otra corrida|")));
}

// GenerarBandera writes to the file first. When that fails, no number is drawn and no row is
// inserted, so the counter row does not even exist.
TEST_F(ProcessFlagsDb, AFlagFileNotOpenStopsBeforeTheDatabase) {
  lib_->InicBanderas(ruta_, *database_, QStringLiteral("admin"), kFecha);
  EXPECT_THROW(lib_->GenerarBandera(QStringLiteral("x")), rtl::EInOutError);
  EXPECT_EQ(lib_->DBGnLibre().StatementCount(), 0);
  EXPECT_TRUE(Banderas().isEmpty());
  EXPECT_FALSE(Contador(1).isValid());

  // Without the open mark nothing is closed, but the query goes all the same.
  lib_->gTxArcBand = rtl::TextFileWriter::Create(ruta_);
  lib_->CerrarBanderas(0, 0);
  EXPECT_EQ(lib_->gQrTemporalB, nullptr);
  ASSERT_TRUE(lib_->gTxArcBand.has_value());
  EXPECT_TRUE(lib_->gTxArcBand->IsOpen());
  // And before any preparation there is no query to write with.
  EXPECT_THROW(lib_->GenerarBandera(QStringLiteral("x")), rtl::EDatabaseError);
  EXPECT_THROW(TDtmGnLibre().AbrirBanderas(), rtl::EInOutError);
}

// The line is written and the number drawn before the insert, and neither is taken back when the
// insert fails: the file keeps the line and the counter stays at 1.
TEST_F(ProcessFlagsDb, AFailedInsertKeepsTheLineAndUsesTheNumber) {
  // A trigger refuses every flag row.
  if (db_->OnMariaDb()) {
    db_->Exec(
        QStringLiteral("CREATE TRIGGER rechazo BEFORE INSERT ON GN_DLOGF FOR EACH ROW SIGNAL "
                       "SQLSTATE '45000' SET MESSAGE_TEXT = 'bandera rechazada'"));
  } else if (db_->OnPostgres()) {
    db_->Exec(
        QStringLiteral("CREATE FUNCTION rechazo() RETURNS trigger AS $$ BEGIN RAISE "
                       "EXCEPTION 'bandera rechazada'; END $$ LANGUAGE plpgsql"));
    db_->Exec(
        QStringLiteral("CREATE TRIGGER rechazo BEFORE INSERT ON GN_DLOGF FOR EACH ROW "
                       "EXECUTE FUNCTION rechazo()"));
  } else {
    db_->Exec(
        QStringLiteral("CREATE TRIGGER rechazo BEFORE INSERT ON GN_DLOGF BEGIN SELECT "
                       "RAISE(ABORT, 'bandera rechazada'); END"));
  }
  lib_->InicBanderas(ruta_, *database_, QStringLiteral("admin"), kFecha);
  lib_->AbrirBanderas();
  try {
    lib_->GenerarBandera(QStringLiteral("rechazada"));
    FAIL() << "no error";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("bandera rechazada"))) << e.what();
  }
  lib_->CerrarBanderas(0, 0);
  EXPECT_EQ(testsupport::ReadAll(ruta_), QByteArray("rechazada\r\n"));
  EXPECT_EQ(Contador(1).toInt(), 1);
}

TEST_F(ProcessFlagsDb, PathsBelowTheSuitesFolderGoBelowTheRoot) {
  rtl::SetInstallationRoot(carpeta_);
  lib_->InicBanderas(QStringLiteral("C:\\Zelmar\\Zuzo\\Banderas\\znmdelvo.txt"), *database_,
                     QStringLiteral("admin"), kFecha);
  // The root is set outside the fixture, so it is cleared before it can reach other tests.
  // ArchivoBanderas still gives the mapped path afterwards, so the mapping happened in
  // InicBanderas: "C:\Zelmar" gave way to the root and the backslashes became slashes.
  rtl::SetInstallationRoot(QString());
  EXPECT_TRUE(QFileInfo(carpeta_ + QStringLiteral("/Zuzo/Banderas")).isDir());
  EXPECT_EQ(lib_->ArchivoBanderas(), carpeta_ + QStringLiteral("/Zuzo/Banderas/znmdelvo.txt"));
}

}  // namespace
