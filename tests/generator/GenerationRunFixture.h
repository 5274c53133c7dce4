#pragma once

// One generator on a scratch database of the test backend, writing into a scratch folder:
// the fixture of the run's tests.
#include "generator/DNmDelvo.h"
#include "generator/OutputSet.h"
#include "generator/RunRecord.h"

#include "general_library/UGnLibre.h"
#include "host/core/Application.h"
#include "host/core/DataServer.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "platform/data/sql/SqlTestDb.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "progress/core/InfoP50Logic.h"
#include "support/SqlConnectionParams.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace genrun {

inline const QString kNomina = QStringLiteral("ZNmDelvo - Nomina.txt");
inline const QString kParafiscales = QStringLiteral("ZNmDelvo - ParafiscalesYSeguridadSocial.txt");
inline const QString kProvisiones = QStringLiteral("ZNmDelvo - Provisiones.txt");
inline const QString kSinNombre = QStringLiteral("ZNmDelvo - .txt");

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
    // The session's company is the company of the movements the tests insert.
    host::Application().SetTag(1);
    Recreate();
  }

  void TearDown() override {
    // Whatever a test did, a folder that holds a run record checks out against it.
    if (!danado_ && QFile::exists(Path(generator::NombreRegistroCorrida())) &&
        !Bytes(generator::NombreRegistroCorrida()).startsWith("old")) {
      EXPECT_EQ(generator::VerificarCarpeta(out_), QStringList());
    }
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

  // A movement table as a database made by someone else may have it: every column nullable.
  void MovimientosSinRestricciones() {
    db_->Exec(QStringLiteral("DROP TABLE NM_NCMOV"));
    db_->Exec(QStringLiteral(
        "CREATE TABLE NM_NCMOV (RMT_MOVI INTEGER PRIMARY KEY, COD_EMPR SMALLINT, COD_CONT "
        "SMALLINT, TIP_CONT VARCHAR(1), FEC_PROC TIMESTAMP, COD_CUEN VARCHAR(30), VAL_TRAN "
        "DOUBLE PRECISION, NAT_TRAN VARCHAR(1), COD_TERC DOUBLE PRECISION, COD_CCOS SMALLINT)"));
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
  // The files of the folder but the lock and the run record.
  QStringList Files() const {
    QStringList f = QDir(out_).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    f.removeAll(generator::OutputSet::LockName());
    f.removeAll(generator::NombreRegistroCorrida());
    return f;
  }
  // Every managed file of the folder with its bytes.
  std::map<QString, QByteArray> Snapshot() const {
    std::map<QString, QByteArray> m;
    for (const QString& f : QDir(out_).entryList(QDir::Files | QDir::Hidden)) {
      if (f != generator::OutputSet::LockName()) m[f] = Bytes(f);
    }
    return m;
  }
  void OldSet() {
    for (const QString& f : {kNomina, kParafiscales, kProvisiones, kSinNombre,
                             QStringLiteral("ZNmDelvo.Err"), QStringLiteral("ZNmDelvo.json")})
      Touch(f, "old " + f.toUtf8() + "\r\n");
  }

  QStringList Errors() {
    QStringList out;
    data::TClientDataSet& cds = lib_.CdsRptErrores();
    for (cds.First(); !cds.Eof(); cds.Next())
      out << cds.FieldByName(QStringLiteral("TXT_ERRO")).AsString();
    return out;
  }

  // The run's errors, each checked to be a movement of company 1 with no type of the files.
  QStringList ErrorsOfMovementsWithoutAType() {
    const QStringList errors = Errors();
    for (const QString& e : errors)
      EXPECT_TRUE(
          e.contains(QStringLiteral("Movimiento sin tipo de contabilización válido: empresa 1")))
          << e.toStdString();
    return errors;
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
  bool danado_ = false;  // the test damages the files on purpose
};

}  // namespace genrun
