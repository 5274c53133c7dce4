#include "generator/DNmDelvo.h"

#include "general_library/UGnLibre.h"
#include "host/core/Application.h"
#include "host/core/DataServer.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "support/SqlConnectionParams.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

const QString kNomina = QStringLiteral("ZNmDelvo - Nomina.txt");
const QString kParafiscales = QStringLiteral("ZNmDelvo - ParafiscalesYSeguridadSocial.txt");
const QString kProvisiones = QStringLiteral("ZNmDelvo - Provisiones.txt");
const QString kSinNombre = QStringLiteral("ZNmDelvo - .txt");

// One generator on a scratch database of the test backend, writing into a scratch folder.
class GenerationRunDb : public ::testing::Test {
 protected:
  void SetUp() override {
    rtl::SetCurrentFormatSettings(rtl::FormatSettings::ForLocale(QStringLiteral("en_US")));
    db_ = std::make_unique<testsupport::TestDatabase>(QStringLiteral("genrun"));
    out_ = testsupport::ScratchDir(QStringLiteral("genrun"));
    const auto& p = db_->Params();
    const SConnectionParams cp = testsupport::ToConnectionParams(p);
    cnx_.SetDatabase(p.driverName, cp);
    qryGeneral_.SetName(QStringLiteral("QryGeneral"));
    qryGeneral_.SetProviderName(QStringLiteral("DtsPTemporal"));
    qryGeneral_.SetRemoteServer(&cnx_);
    lib_.InicLog();
    Recreate();
  }

  void TearDown() override {
    dtm_.reset();
    qryGeneral_.SetRemoteServer(nullptr);
    cnx_.Close();
  }

  void Recreate(const QString& folder = QString()) {
    dtm_.reset();
    TNmDelvoServicios s;
    s.DCOMCnction = &cnx_;
    s.QryGeneral = &qryGeneral_;
    s.DtmGnLibre = &lib_;
    dtm_ = std::make_unique<TDtmNmDelvo>(s, nullptr, folder.isEmpty() ? out_ : folder);
    dtm_->SetValorDolar(4.0);
  }

  void Mov(int empr, int cont, const char* tipo, const char* fecha, const char* cuenta,
           double valor, const char* nat, const char* tercero = "NULL", const char* ccos = "NULL") {
    db_->Exec(QStringLiteral("INSERT INTO NM_NCMOV (RMT_MOVI, COD_EMPR, COD_CONT, TIP_CONT, "
                             "FEC_PROC, COD_CUEN, VAL_TRAN, NAT_TRAN, COD_TERC, COD_CCOS) "
                             "VALUES (%1, %2, %3, '%4', '%5', '%6', %7, '%8', %9, %10)")
                  .arg(++rmt_)
                  .arg(empr)
                  .arg(cont)
                  .arg(QLatin1String(tipo), QLatin1String(fecha), QString::fromUtf8(cuenta))
                  .arg(valor, 0, 'f', 2)
                  .arg(QLatin1String(nat), QLatin1String(tercero), QLatin1String(ccos)));
  }

  void Cuenta(int empr, int cont, const char* cuenta, const char* ccos, const char* terc) {
    db_->Exec(QStringLiteral("INSERT INTO NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN, MAN_CCOS, "
                             "MAN_TERC) VALUES (%1, %2, '%3', %4, %5)")
                  .arg(empr)
                  .arg(cont)
                  .arg(QString::fromUtf8(cuenta), QLatin1String(ccos), QLatin1String(terc)));
  }

  void Relacion(int empr, int cont, int ccos, const char* crel) {
    db_->Exec(QStringLiteral("INSERT INTO NM_NCRCO (COD_EMPR, COD_CONT, COD_CCOS, COD_CREL) "
                             "VALUES (%1, %2, %3, '%4')")
                  .arg(empr)
                  .arg(cont)
                  .arg(ccos)
                  .arg(QLatin1String(crel)));
  }

  // The worked example: type N, two movements of one date.
  void WorkedExample() {
    Cuenta(1, 1, "510", "'S'", "'S'");
    Cuenta(1, 1, "250", "'N'", "NULL");
    Relacion(1, 1, 3, "01.02.003");
    Mov(1, 1, "N", "2021-04-30 00:00:00", "510", 250, "D", "900", "3");
    Mov(1, 1, "N", "2021-04-30 00:00:00", "250", 250, "C");
  }

  QString Path(const QString& name) const { return out_ + QLatin1Char('/') + name; }
  QByteArray Bytes(const QString& name) const { return testsupport::ReadAll(Path(name)); }
  QStringList Files() const { return QDir(out_).entryList(QDir::Files | QDir::System, QDir::Name); }

  QStringList Errors() {
    QStringList out;
    data::TClientDataSet& cds = lib_.CdsRptErrores();
    for (cds.First(); !cds.Eof(); cds.Next())
      out << cds.FieldByName(QStringLiteral("TXT_ERRO")).AsString();
    return out;
  }

  void Touch(const QString& name, const QByteArray& bytes = "old\r\n") {
    QFile f(Path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  std::unique_ptr<testsupport::TestDatabase> db_;
  QString out_;
  SDCOMConnection cnx_;
  SClientDataSet qryGeneral_;
  TDtmGnLibre lib_;
  std::unique_ptr<TDtmNmDelvo> dtm_;
  int rmt_ = 0;
};

TEST_F(GenerationRunDb, WorkedExampleByteForByte) {
  WorkedExample();
  Mov(1, 1, "R", "2021-04-30 00:00:00", "999", 1, "D");  // never selected
  int inicio = 0, final = 0, docs = 0, finDocs = 0;
  QStringList mensajes;
  dtm_->OnInicioProceso = [&](QObject*) { ++inicio; };
  dtm_->OnFinalProceso = [&](QObject*) { ++final; };
  dtm_->OnInicioDocumento = [&](QObject*, const QString& m) {
    ++docs;
    mensajes << m;
  };
  dtm_->OnFinalDocumento = [&](QObject*) { ++finDocs; };
  dtm_->IniciarProceso();

  EXPECT_FALSE(dtm_->HuboError());
  EXPECT_TRUE(dtm_->ContinuarProceso());
  EXPECT_EQ(dtm_->TotalDocumentos(), 2);
  EXPECT_EQ(Files(), QStringList{kNomina});
  EXPECT_EQ(Bytes(kNomina), testsupport::ReadAll(testsupport::FixturePath(
                                QStringLiteral("generator/worked_example_nomina.txt"))));
  EXPECT_EQ(inicio, 1);
  EXPECT_EQ(final, 1);
  EXPECT_EQ(docs, 2);
  EXPECT_EQ(finDocs, 2);
  EXPECT_EQ(mensajes, (QStringList{QStringLiteral("Cuenta: 510"), QStringLiteral("Cuenta: 250")}));
  EXPECT_TRUE(Errors().isEmpty());
  EXPECT_FALSE(dtm_->CDSNmNCMov().Active());
  EXPECT_FALSE(dtm_->CDSMovPorTipo().Active());
  EXPECT_TRUE(dtm_->CDSNmNcrco().Active());  // kept for the module's life
  ASSERT_EQ(dtm_->ArchivosEscritos().size(), 1u);
  EXPECT_EQ(dtm_->ArchivosEscritos()[0].Asientos, 1);
  EXPECT_EQ(dtm_->ArchivosEscritos()[0].Detalles, 2);

  // A second run over the same data writes the same bytes (the old file is replaced).
  dtm_->IniciarProceso();
  EXPECT_EQ(Bytes(kNomina), testsupport::ReadAll(testsupport::FixturePath(
                                QStringLiteral("generator/worked_example_nomina.txt"))));
}

TEST_F(GenerationRunDb, TypesShareFilesAndNumberTheirEntries) {
  Cuenta(1, 1, "1", "'N'", "'N'");
  Mov(1, 1, "A", "2021-04-30 00:00:00", "1", 100, "D");
  Mov(1, 1, "A", "2021-04-30 00:00:00", "1", 100, "C");
  Mov(1, 1, "A", "2021-05-31 00:00:00", "1", 40, "D");
  Mov(1, 1, "S", "2021-04-30 00:00:00", "1", 8, "D");
  Mov(1, 1, "S", "2021-04-30 10:30:00", "1", 8, "C");  // another time of day: a new entry
  Mov(1, 1, "P", "2021-03-31 00:00:00", "1", 12.5, "D");
  dtm_->IniciarProceso();
  EXPECT_FALSE(dtm_->HuboError());
  EXPECT_EQ(Files(), (QStringList{kParafiscales, kProvisiones}));
  // A before S on every backend, each numbered from 1.
  const QByteArray a(
      "*ASIENTO*\r\n0000000001,72,2021-04-30,A\r\n"
      "00.00.000,1,04/2021,PARAFISCALES,100.00,25.00,0,D,ND\r\n"
      "00.00.000,1,04/2021,PARAFISCALES,100.00,25.00,0,C,ND\r\n"
      "*ASIENTO*\r\n0000000002,72,2021-05-31,A\r\n"
      "00.00.000,1,05/2021,PARAFISCALES,40.00,0.00,0,D,ND\r\n");
  const QByteArray s(
      "*ASIENTO*\r\n0000000001,72,2021-04-30,A\r\n"
      "00.00.000,1,04/2021,SEGURIDAD SOCIAL,8.00,2.00,0,D,ND\r\n"
      "*ASIENTO*\r\n0000000002,72,2021-04-30,A\r\n"
      "00.00.000,1,04/2021,SEGURIDAD SOCIAL,8.00,2.00,0,C,ND\r\n");
  const QByteArray shared = Bytes(kParafiscales);
  EXPECT_EQ(shared, a + s);
  EXPECT_EQ(Bytes(kProvisiones), QByteArray("*ASIENTO*\r\n0000000001,73,2021-03-31,A\r\n"
                                            "00.00.000,1,03/2021,PROVISIONES,12.50,0.00,0,D,"
                                            "ND\r\n"));
  // One account, asked once for the whole run.
  EXPECT_EQ(dtm_->PreguntasReglas(), 1);
}

TEST_F(GenerationRunDb, PreviousFilesGoAndAnUnknownTypesFileGrows) {
  Cuenta(1, 1, "1", "'N'", "'N'");
  Mov(1, 1, "X", "2021-04-30 00:00:00", "1", 4, "D");
  for (const QString& f : {kNomina, kParafiscales, kProvisiones, QStringLiteral("ZNmDelvo.Err")})
    Touch(f);
  Mov(1, 1, "''", "2021-04-30 00:00:00", "1", 8, "D");  // a quote stays a literal of the filter
  dtm_->IniciarProceso();
  EXPECT_FALSE(dtm_->HuboError());
  const QByteArray quote(
      "*ASIENTO*\r\n0000000001,,2021-04-30,A\r\n00.00.000,1,04/2021,,8.00,0.00,0,D,ND\r\n");
  const QByteArray x(
      "*ASIENTO*\r\n0000000001,,2021-04-30,A\r\n00.00.000,1,04/2021,,4.00,0.00,0,D,ND\r\n");
  EXPECT_EQ(Files(), QStringList{kSinNombre});
  const QByteArray once = Bytes(kSinNombre);
  EXPECT_EQ(once, quote + x);
  dtm_->IniciarProceso();
  EXPECT_EQ(Bytes(kSinNombre), once + once);
}

TEST_F(GenerationRunDb, EmptySelectionTouchesOnlyTheOldFiles) {
  Touch(kNomina);
  Touch(QStringLiteral("ZNmDelvo.Err"));
  int inicio = 0, final = 0;
  dtm_->OnInicioProceso = [&](QObject*) { ++inicio; };
  dtm_->OnFinalProceso = [&](QObject*) { ++final; };
  dtm_->IniciarProceso();
  EXPECT_TRUE(Files().isEmpty());
  EXPECT_EQ(inicio, 1);
  EXPECT_EQ(final, 1);
  EXPECT_EQ(dtm_->TotalDocumentos(), 0);
  EXPECT_FALSE(dtm_->HuboError());
}

TEST_F(GenerationRunDb, RunsThatCannotStartTouchNothing) {
  WorkedExample();
  Touch(kNomina);
  int eventos = 0;
  dtm_->OnInicioProceso = [&](QObject*) { ++eventos; };
  dtm_->OnFinalProceso = [&](QObject*) { ++eventos; };

  // A statement whose FROM is followed by a tab runs, but holds no "FROM ".
  QStringList lineas = {
      QStringLiteral("SELECT COD_EMPR, COD_CONT, TIP_CONT, FEC_PROC, COD_CUEN, "
                     "VAL_TRAN, NAT_TRAN, COD_TERC, COD_CCOS FROM\tNM_NCMOV")};
  dtm_->QryNmNCMov().SetSQL(lineas);
  try {
    dtm_->IniciarProceso();
    ADD_FAILURE() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("No fue posible encontrar la sentencia \"FROM \" en la "
                                          "sentencia SQL ") +
                               lineas[0] + QStringLiteral("  "));
  }
  EXPECT_EQ(Bytes(kNomina), QByteArray("old\r\n"));

  // A selection that does not open.
  dtm_->QryNmNCMov().SetSQL({QStringLiteral("SELECT * FROM NM_NO_EXISTE")});
  EXPECT_THROW(dtm_->IniciarProceso(), rtl::EDatabaseError);
  EXPECT_EQ(Bytes(kNomina), QByteArray("old\r\n"));
  EXPECT_EQ(eventos, 0);
  EXPECT_TRUE(Errors().isEmpty());
  EXPECT_FALSE(dtm_->HuboError());
}

TEST_F(GenerationRunDb, AFolderThatFailsIsRecordedPerType) {
  Cuenta(1, 1, "1", "'N'", "'N'");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D");
  Mov(1, 1, "P", "2021-04-30 00:00:00", "1", 4, "D");
  Recreate(out_ + QStringLiteral("/missing"));
  dtm_->IniciarProceso();
  EXPECT_TRUE(dtm_->HuboError());
  const QStringList errors = Errors();
  ASSERT_EQ(errors.size(), 2);
  EXPECT_TRUE(errors[0].startsWith(QStringLiteral("<b>Tipo: N:</b>  "))) << errors[0].toStdString();
  EXPECT_TRUE(errors[1].startsWith(QStringLiteral("<b>Tipo: P:</b>  "))) << errors[1].toStdString();

  // Only one type's file cannot be made: the next type is still written.
  lib_.InicLog();
  Recreate();
  QDir(out_).mkdir(kNomina);
  dtm_->IniciarProceso();
  EXPECT_TRUE(dtm_->HuboError());
  ASSERT_EQ(Errors().size(), 1);
  EXPECT_TRUE(Errors()[0].startsWith(QStringLiteral("<b>Tipo: N:</b>  ")));
  EXPECT_FALSE(Bytes(kProvisiones).isEmpty());
}

TEST_F(GenerationRunDb, AFullDiskIsAnErrorOfTheType) {
  if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
  Cuenta(1, 1, "1", "'N'", "'N'");
  Mov(1, 1, "X", "2021-04-30 00:00:00", "1", 4, "D");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D");
  // The file of an unknown type is not deleted before the run: it stays the device.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), Path(kSinNombre)));
  dtm_->IniciarProceso();
  EXPECT_TRUE(dtm_->HuboError());
  ASSERT_EQ(Errors().size(), 1);
  EXPECT_TRUE(Errors()[0].startsWith(QStringLiteral("<b>Tipo: X:</b>  ")));
  EXPECT_FALSE(Bytes(kNomina).isEmpty());
}

TEST_F(GenerationRunDb, MovementFailuresAreRecordedAndTheRunGoesOn) {
  WorkedExample();
  Mov(1, 1, "N", "2021-05-31 00:00:00", "250", 10, "C");
  // A zero rate: every movement fails, the headers stay.
  dtm_->SetValorDolar(0.0);
  int finDocs = 0;
  dtm_->OnFinalDocumento = [&](QObject*) { ++finDocs; };
  dtm_->IniciarProceso();
  EXPECT_TRUE(dtm_->HuboError());
  EXPECT_EQ(finDocs, 0);
  EXPECT_EQ(Errors(),
            QStringList(3, QStringLiteral("<b>Tipo: N:</b>  Floating point division by zero")));
  EXPECT_EQ(Bytes(kNomina), QByteArray("*ASIENTO*\r\n0000000001,71,2021-04-30,A\r\n"
                                       "*ASIENTO*\r\n0000000002,71,2021-05-31,A\r\n"));

  // An event handler that fails spoils only its own movement.
  lib_.InicLog();
  dtm_->SetValorDolar(4.0);
  dtm_->OnInicioDocumento = [](QObject*, const QString& m) {
    if (m == QLatin1String("Cuenta: 510")) throw rtl::Exception(QStringLiteral("no"));
  };
  dtm_->IniciarProceso();
  EXPECT_EQ(Errors(), QStringList{QStringLiteral("<b>Tipo: N:</b>  no")});
  EXPECT_EQ(finDocs, 2);
  EXPECT_EQ(Bytes(kNomina), QByteArray("*ASIENTO*\r\n0000000001,71,2021-04-30,A\r\n"
                                       "00.00.000,250,04/2021,NOMINA,250.00,62.50,0,C,ND\r\n"
                                       "*ASIENTO*\r\n0000000002,71,2021-05-31,A\r\n"
                                       "00.00.000,250,05/2021,NOMINA,10.00,-62.50,0,C,ND\r\n"));
}

TEST_F(GenerationRunDb, RuleQueriesThatFailAreRecordedPerMovement) {
  WorkedExample();
  db_->Exec(QStringLiteral("DROP TABLE NM_NCMCO"));
  dtm_->IniciarProceso();
  EXPECT_TRUE(dtm_->HuboError());
  const QStringList errors = Errors();
  ASSERT_EQ(errors.size(), 2);
  for (const QString& e : errors) EXPECT_TRUE(e.startsWith(QStringLiteral("<b>Tipo: N:</b>  ")));
  EXPECT_EQ(Bytes(kNomina), QByteArray("*ASIENTO*\r\n0000000001,71,2021-04-30,A\r\n"));
}

TEST_F(GenerationRunDb, StoppingEndsTheLoopsAtTheirNextTest) {
  Cuenta(1, 1, "1", "'N'", "'N'");
  Mov(1, 1, "A", "2021-04-30 00:00:00", "1", 4, "D");
  Mov(1, 1, "A", "2021-04-30 00:00:00", "1", 4, "D");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D");
  int final = 0;
  dtm_->OnFinalProceso = [&](QObject*) { ++final; };
  dtm_->OnFinalDocumento = [&](QObject*) { dtm_->SetContinuarProceso(false); };
  dtm_->IniciarProceso();
  EXPECT_FALSE(dtm_->ContinuarProceso());
  EXPECT_EQ(final, 1);
  // The type in progress is written with what it holds; no later type is started.
  const QStringList files = Files();
  ASSERT_EQ(files.size(), 1);
  const QByteArray bytes = Bytes(files[0]);
  EXPECT_EQ(bytes.count("*ASIENTO*"), 1);
  EXPECT_EQ(bytes.count("\r\n"), 3) << bytes.toStdString();
  EXPECT_FALSE(dtm_->CDSNmNCMov().Active());
}

TEST_F(GenerationRunDb, TheRestrictionAndItsValuesReachTheTypeQuery) {
  Cuenta(1, 1, "1", "'N'", "'N'");
  Cuenta(1, 1, "2", "'N'", "'N'");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D");
  Mov(1, 1, "P", "2021-04-30 00:00:00", "2", 4, "D");
  SClientDataSet& q = dtm_->QryNmNCMov();
  QStringList sql(q.SQL().Items().begin(), q.SQL().Items().end());
  sql.insert(5, QStringLiteral("  AND COD_CUEN = :PQBE_1"));
  q.SetSQL(sql);
  q.Params().ParamByName(QStringLiteral("PQBE_1")).SetAsString(QStringLiteral("2"));
  dtm_->IniciarProceso();
  EXPECT_FALSE(dtm_->HuboError());
  EXPECT_EQ(dtm_->TotalDocumentos(), 1);
  EXPECT_EQ(Files(), QStringList{kProvisiones});
}

TEST_F(GenerationRunDb, AccountRulesAndTheRelationLookUp) {
  Cuenta(1, 1, "10", "'S'", "'s'");  // lower-case: no third party
  Cuenta(1, 1, "11", "NULL", "'S'");
  Cuenta(1, 2, "10", "'S'", "'S'");
  Relacion(1, 1, 5, "R-1-5");
  const std::int64_t prepared = cnx_.AppServer().Database().PrepareCount();
  EXPECT_TRUE(dtm_->ManejaCentroDeCosto(1, 1, QStringLiteral("10")));
  EXPECT_FALSE(dtm_->ManejaTercero(1, 1, QStringLiteral("10")));
  EXPECT_FALSE(dtm_->ManejaCentroDeCosto(1, 1, QStringLiteral("11")));
  EXPECT_TRUE(dtm_->ManejaTercero(1, 1, QStringLiteral("11")));
  EXPECT_FALSE(dtm_->ManejaCentroDeCosto(1, 1, QStringLiteral("12")));   // no row
  EXPECT_FALSE(dtm_->ManejaCentroDeCosto(1, 1, QStringLiteral("10 ")));  // compared unchanged
  EXPECT_TRUE(dtm_->ManejaTercero(1, 2, QStringLiteral("10")));
  EXPECT_EQ(dtm_->PreguntasReglas(), 5);
  // One statement, prepared once and run again with its three values.
  EXPECT_LE(cnx_.AppServer().Database().PrepareCount() - prepared, 1);

  // A relation row added after the first look-up is not seen by this module.
  Mov(1, 1, "N", "2021-04-30 00:00:00", "10", 4, "D", "7", "5");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "10", 4, "C", "7", "6");
  dtm_->IniciarProceso();
  Relacion(1, 1, 6, "R-1-6");
  dtm_->IniciarProceso();
  EXPECT_EQ(Bytes(kNomina), QByteArray("*ASIENTO*\r\n0000000001,71,2021-04-30,A\r\n"
                                       "R-1-5,10,04/2021,NOMINA,4.00,1.00,0,D,ND\r\n"
                                       ",10,04/2021,NOMINA,4.00,1.00,0,C,ND\r\n"));
}

TEST_F(GenerationRunDb, ThePreviewNamesCostCentresOfTheHostsCompany) {
  db_->Exec(QStringLiteral(
      "INSERT INTO GN_CCOST (COD_EMPR, COD_CCOS, NOM_CCOS) VALUES (1, 3, 'Ventas')"));
  db_->Exec(
      QStringLiteral("INSERT INTO GN_CCOST (COD_EMPR, COD_CCOS, NOM_CCOS) VALUES (2, 3, 'Otra')"));
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D", "NULL", "3");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D", "NULL", "NULL");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D", "NULL", "9");
  Mov(2, 1, "N", "2021-04-30 00:00:00", "1", 4, "D", "NULL", "3");
  host::Application().SetTag(1);
  SClientDataSet& q = dtm_->QryNmNCMov();
  q.SetIndexFieldNames(QStringLiteral("COD_EMPR;COD_CCOS"));
  q.Open();
  QStringList nombres;
  for (q.First(); !q.Eof(); q.Next())
    nombres << q.FieldByName(QStringLiteral("DtfNmbCCosto")).AsString();
  // Null cost centre first; company 2's row still shows company 1's name.
  EXPECT_EQ(nombres, (QStringList{QString(), QStringLiteral("Ventas"), QString(),
                                  QStringLiteral("Ventas")}));
  EXPECT_EQ(q.FieldByName(QStringLiteral("FEC_PROC")).DisplayLabel(),
            QStringLiteral("Fecha de Proceso"));
  q.Close();
}

TEST_F(GenerationRunDb, LocaleAndCodePageOfTheFile) {
  Cuenta(1, 1, "Cañón", "'N'", "'S'");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "Cañón", 1234.5, "D", "900", "NULL");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "Cañón", 1234.5, "C", "900", "NULL");
  // A comma for decimals and a dot between date parts: the amounts keep their point, the
  // period takes the locale's separator, the header date its hyphens.
  auto de = rtl::FormatSettings::ForLocale(QStringLiteral("de_DE"));
  ASSERT_EQ(de.DecimalSeparator, QLatin1Char(','));
  ASSERT_EQ(de.DateSeparator, QLatin1Char('.'));
  rtl::SetCurrentFormatSettings(de);
  dtm_->IniciarProceso();
  EXPECT_FALSE(dtm_->HuboError());
  EXPECT_EQ(Bytes(kNomina),
            QByteArray("*ASIENTO*\r\n0000000001,71,2021-04-30,A\r\n"
                       "00.00.000,Ca\xF1\xF3n,04.2021,NOMINA,1234.50,308.63,0,D,,900\r\n"
                       "00.00.000,Ca\xF1\xF3n,04.2021,NOMINA,1234.50,308.63,0,C,,900\r\n"));
}

}  // namespace
