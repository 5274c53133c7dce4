// What every run shows the user and nobody else checks: the calls the generator makes on
// each type's progress window, the stop button of that window, the installation's default
// paths, and the company name of the preview. Driven through the generator's public face
// and a view that writes down what the progress model tells it.
#include "generator/DNmDelvo.h"

#include "general_library/UGnLibre.h"
#include "host/core/FormaProcesosDatos.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SessionGlobals.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/InstallRoot.h"
#include "progress/core/InfoP50Logic.h"
#include "support/TestDatabase.h"
#include "support/TestEnvironment.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Registro = std::vector<std::string>;

// Writes down, in order, what one progress window was told; `alBombear` runs where the
// window lets pending messages through (where a click of the user comes in).
class VistaGrabadora : public progress::IInfoP50View {
 public:
  VistaGrabadora(progress::TInfoP50Logic& modelo, Registro& registro,
                 std::function<void(progress::TInfoP50Logic&)> alBombear)
      : modelo_(modelo), registro_(registro), alBombear_(std::move(alBombear)) {}

  void Changed(unsigned parts, bool) override {
    const progress::TInfoP50Logic& m = modelo_;
    if (parts & progress::kInfoP50RunStarted) {
      registro_.push_back("Inicializar " + std::to_string(m.ItemsAProcesar()) +
                          (m.BDetenerProcesoEnabled() && m.NumeroDeErroresProducidos() == 0
                               ? " (todo de nuevo)"
                               : ""));
      progreso_ = m.GaugeProgress();
    }
    if ((parts & progress::kInfoP50LMensajeDelProceso) && !m.LMensajeDelProceso().isEmpty())
      registro_.push_back("Mensaje " + m.LMensajeDelProceso().toStdString());
    if ((parts & progress::kInfoP50LNombreItemActual) && !m.LNombreItemActual().isEmpty())
      registro_.push_back("Item " + std::to_string(m.ItemActual()) + " [" +
                          m.LNombreItemActual().toStdString() + "]");
    if ((parts & progress::kInfoP50Gauge) && m.GaugeProgress() != progreso_) {
      progreso_ = m.GaugeProgress();
      registro_.push_back("Terminado " + std::to_string(progreso_));
    }
    if (parts & progress::kInfoP50RunEnded) registro_.push_back("Finalizar");
  }

  void ProcessMessages(bool) override {
    if (alBombear_) alBombear_(modelo_);
  }

 private:
  progress::TInfoP50Logic& modelo_;
  Registro& registro_;
  std::function<void(progress::TInfoP50Logic&)> alBombear_;
  int progreso_ = 0;
};

// A scratch SQLite database with company 1 and movements of two types, the generator on it
// through the process form's non-visual part, as the plug-in makes them.
class ProgressContract : public ::testing::Test {
 protected:
  void SetUp() override {
    rtl::SetCurrentFormatSettings(rtl::FormatSettings::ForLocale(QStringLiteral("en_US")));
    db_ = std::make_unique<testsupport::TestDatabase>(QStringLiteral("progreso"));
    db_->Exec(
        QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'Empresa "
                       "Uno S.A.')"));
    for (const char* cuenta : {"250", "510", "610"})
      db_->Exec(QStringLiteral("INSERT INTO NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN, MAN_CCOS, "
                               "MAN_TERC) VALUES (1, 7, '%1', 'N', 'N')")
                    .arg(QLatin1String(cuenta)));
    // Movements of types N and P, inserted out of date order.
    const char* movimientos[][4] = {{"N", "2021-05-31 00:00:00", "510", "D"},
                                    {"N", "2021-04-30 00:00:00", "250", "C"},
                                    {"N", "2021-04-15 00:00:00", "510", "D"},
                                    {"P", "2021-04-30 00:00:00", "610", "D"},
                                    {"P", "2021-03-31 00:00:00", "250", "C"}};
    int rmt = 0;
    for (const auto& m : movimientos)
      db_->Exec(QStringLiteral("INSERT INTO NM_NCMOV (RMT_MOVI, COD_EMPR, COD_CONT, TIP_CONT, "
                               "FEC_PROC, COD_CUEN, VAL_TRAN, NAT_TRAN) VALUES (%1, 1, 7, '%2', "
                               "'%3', '%4', 1000, '%5')")
                    .arg(++rmt)
                    .arg(QLatin1String(m[0]), QLatin1String(m[1]), QLatin1String(m[2]),
                         QLatin1String(m[3])));
    host::ResetSessionGlobals();
    host::gStProtocolo = QStringLiteral("SQLITE");
    host::gStAliasCnx = db_->Params().database;
    libre_.InicLog();
    datos_ = std::make_unique<host::TFormaProcesosDatos>();
    datos_->Abrir();
  }

  void TearDown() override {
    dtm_.reset();
    datos_.reset();
  }

  // The generator writing into `salida` (empty: the installation's work folder).
  TDtmNmDelvo& Generador(const QString& salida) {
    TNmDelvoServicios s;
    s.DCOMCnction = &datos_->DCOMCnction();
    s.QryGeneral = &datos_->QryGeneral();
    s.CdsGnEmpre = &datos_->CdsGnEmpre();
    s.DtmGnLibre = &libre_;
    dtm_ = std::make_unique<TDtmNmDelvo>(s, nullptr, salida);
    dtm_->SetValorDolar(4000.0);
    dtm_->SetVistaProgreso([this](progress::TInfoP50Logic& modelo) {
      ventanas_.emplace_back();
      return std::make_unique<VistaGrabadora>(modelo, ventanas_.back(), alBombear_);
    });
    return *dtm_;
  }

  // The windows' records in the order of their first item, whatever order the types ran.
  std::vector<Registro> Ventanas() const {
    std::vector<Registro> v(ventanas_.begin(), ventanas_.end());
    std::sort(v.begin(), v.end());
    return v;
  }

  std::unique_ptr<testsupport::TestDatabase> db_;
  TDtmGnLibre libre_;
  std::unique_ptr<host::TFormaProcesosDatos> datos_;
  std::unique_ptr<TDtmNmDelvo> dtm_;
  std::vector<Registro> ventanas_;
  std::function<void(progress::TInfoP50Logic&)> alBombear_;
};

TEST_F(ProgressContract, EachTypeShowsItsMovementsInDateOrderInAWindowOfItsOwn) {
  TDtmNmDelvo& dtm = Generador(testsupport::ScratchDir(QStringLiteral("progreso")));
  dtm.IniciarProceso();
  ASSERT_EQ(dtm.Salida(), TDtmNmDelvo::TSalida::Confirmada);
  // A window per type: Inicializar(count, true), the process message, each movement as
  // "<accounting code>   " + "  Cuenta: " + account, its end, then Finalizar.
  const std::vector<Registro> esperadas = {
      {"Inicializar 2 (todo de nuevo)", "Mensaje Plano Interfaz Contable Tessora...",
       "Item 1 [7     Cuenta: 250]", "Terminado 1", "Item 2 [7     Cuenta: 610]", "Terminado 2",
       "Mensaje PROCESO TERMINADO", "Finalizar"},
      {"Inicializar 3 (todo de nuevo)", "Mensaje Plano Interfaz Contable Tessora...",
       "Item 1 [7     Cuenta: 510]", "Terminado 1", "Item 2 [7     Cuenta: 250]", "Terminado 2",
       "Item 3 [7     Cuenta: 510]", "Terminado 3", "Mensaje PROCESO TERMINADO", "Finalizar"},
  };
  std::vector<Registro> ordenadas = esperadas;
  std::sort(ordenadas.begin(), ordenadas.end());
  EXPECT_EQ(Ventanas(), ordenadas);
}

// "Detener Proceso" pressed while the second movement starts: the movement in hand ends,
// the window is closed in order, no later type starts, and the run is the aborted one the
// form answers "Proceso Abortado" to, with no file changed.
TEST_F(ProgressContract, DetenerProcesoEndsTheRunAsAborted) {
  const QString salida = testsupport::ScratchDir(QStringLiteral("detenido"));
  TDtmNmDelvo& dtm = Generador(salida);
  alBombear_ = [](progress::TInfoP50Logic& m) {
    if (m.ItemActual() == 2 && m.BDetenerProcesoEnabled()) m.BDetenerProcesoClick();
  };
  dtm.IniciarProceso();
  ASSERT_EQ(ventanas_.size(), 1u);
  const Registro& r = ventanas_.front();
  ASSERT_GE(r.size(), 4u);
  EXPECT_EQ(std::count_if(r.begin(), r.end(),
                          [](const std::string& s) { return s.rfind("Item ", 0) == 0; }),
            2);
  EXPECT_EQ(r.back(), "Finalizar");
  EXPECT_FALSE(dtm.ContinuarProceso());
  EXPECT_EQ(dtm.Salida(), TDtmNmDelvo::TSalida::Abortada);
  EXPECT_EQ(dtm.ResumenSalida(), QStringList{QStringLiteral("No se cambió ningún archivo.")});
  const QStringList archivos = QDir(salida).entryList(QDir::Files | QDir::Hidden);
  EXPECT_TRUE(archivos.filter(QStringLiteral("ZNmDelvo - ")).isEmpty())
      << archivos.join(u' ').toStdString();
}

// Without a folder of its own the generator writes where the installation keeps its work:
// "C:\Zelmar\Zuzo\nm\wrk\" below the installation root, the error file beside the files.
TEST_F(ProgressContract, DefaultPathsAreTheInstallationsWorkFolder) {
  const QString raiz = rtl::InstallationRoot();
  ASSERT_TRUE(raiz.startsWith(testsupport::IsolationRoot()));
  TDtmNmDelvo& dtm = Generador(QString());
  EXPECT_EQ(dtm.PathArchivoSalida(), raiz + QStringLiteral("/Zuzo/nm/wrk/"));
  EXPECT_EQ(dtm.RutaArchivoErrores(), raiz + QStringLiteral("/Zuzo/nm/wrk/ZNmDelvo.Err"));
  dtm.IniciarProceso();
  EXPECT_EQ(dtm.Salida(), TDtmNmDelvo::TSalida::Confirmada);
  for (const char* nombre : {"ZNmDelvo - Nomina.txt", "ZNmDelvo - Provisiones.txt"})
    EXPECT_TRUE(QFileInfo::exists(dtm.PathArchivoSalida() + QLatin1String(nombre))) << nombre;
}

// The preview's company column: the look-up of the movement's company in the company
// data set of the form.
TEST_F(ProgressContract, DtfNmbEmpresaNamesTheMovementsCompany) {
  db_->Exec(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (2, 'Dos Ltda.')"));
  db_->Exec(
      QStringLiteral("INSERT INTO NM_NCMOV (RMT_MOVI, COD_EMPR, COD_CONT, TIP_CONT, "
                     "FEC_PROC, COD_CUEN, VAL_TRAN, NAT_TRAN) VALUES (99, 2, 7, 'N', "
                     "'2021-04-30 00:00:00', '510', 1, 'D')"));
  db_->Exec(
      QStringLiteral("INSERT INTO NM_NCMOV (RMT_MOVI, COD_EMPR, COD_CONT, TIP_CONT, "
                     "FEC_PROC, COD_CUEN, VAL_TRAN, NAT_TRAN) VALUES (98, 3, 7, 'N', "
                     "'2021-04-30 00:00:00', '510', 1, 'D')"));
  datos_->CdsGnEmpre().Close();
  datos_->CdsGnEmpre().Open();
  TDtmNmDelvo& dtm = Generador(testsupport::ScratchDir(QStringLiteral("empresa")));
  SClientDataSet& movs = dtm.QryNmNCMov();
  movs.Open();
  data::TField* nombre = movs.FindField(QStringLiteral("DtfNmbEmpresa"));
  ASSERT_NE(nombre, nullptr);
  EXPECT_EQ(nombre->DisplayLabel(), QStringLiteral("Nombre Empresa"));
  int vistas = 0;
  for (movs.First(); !movs.Eof(); movs.Next()) {
    const int empresa = movs.FieldByName(QStringLiteral("COD_EMPR")).AsInteger();
    const QString esperado = empresa == 1   ? QStringLiteral("Empresa Uno S.A.")
                             : empresa == 2 ? QStringLiteral("Dos Ltda.")
                                            : QString();
    EXPECT_EQ(nombre->AsString(), esperado) << empresa;
    EXPECT_EQ(nombre->IsNull(), empresa == 3) << empresa;
    ++vistas;
  }
  EXPECT_EQ(vistas, 7);
}

}  // namespace
