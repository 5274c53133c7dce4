/*
 * Drives the real process form over a fresh demo database and captures what it would show a
 * person. SetUp prepares only the surroundings: locale, database and session globals. The test
 * then calls Crear, which builds the modules and the form and links them by raw pointers. Messages
 * and questions land in the recorder, while error boxes are real windows that ErroresMostrados
 * reads and closes.
 */
#pragma once

// The process form on a demo database, for the window's tests: a recorder of the messages
// the form shows, a report preview that keeps what it is given, and the fixture that makes
// the data modules and the form.
#include "process_form/window/UNmDelvo.h"

#include "demodb/DemoDb.h"
#include "general_library/UGnLibre.h"
#include "generator/DNmDelvo.h"
#include "generator/OutputSet.h"
#include "generator/RunRecord.h"
#include "host/core/Application.h"
#include "host/core/FormaProcesosDatos.h"
#include "host/core/Mensajes.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "host/core/SessionGlobals.h"
#include "host/widgets/ErrorDisplay.h"
#include "host/widgets/MessageBoxes.h"
#include "host/widgets/ZNotas.h"
#include "host/widgets/ZSDBQbe.h"
#include "platform/report/PreviewSink.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Patterns.h"
#include "platform/ui/DataSetTableModel.h"
#include "platform/ui/ElidedHeaderView.h"
#include "process_form/core/NmDelvoLogic.h"
#include "progress/window/RunWindows.h"
#include "progress/window/UINFOP50.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <stdexcept>
#include <vector>

namespace formtest {

struct Mensaje {
  host::TTipoMensaje tipo;
  QString texto;
};

class Grabadora : public host::IMensajes {
 public:
  void Mostrar(host::TTipoMensaje tipo, const QString& texto) override {
    vistos.push_back({tipo, texto});
  }
  // Answers at once with respuesta, so an unprepared test says No; set it to true before the click
  // that asks.
  bool Confirmar(const QString& texto) override {
    preguntas << texto;
    return respuesta;
  }
  // Passes the message on through Mostrar, so vistos gains one entry per outcome, with or without
  // a folder.
  void MostrarConCarpeta(host::TTipoMensaje tipo, const QString& texto,
                         const QString& carpeta) override {
    carpetas << carpeta;
    Mostrar(tipo, texto);
  }
  std::vector<Mensaje> vistos;
  QStringList preguntas;
  QStringList carpetas;
  bool respuesta = false;
};

class PreviewFalso : public report::IReportPreview {
 public:
  void ShowPreview(std::shared_ptr<const report::PreparedReport> r) override {
    ++veces;
    // Shared ownership keeps the report readable after the call that showed it has returned.
    ultimo = std::move(r);
  }
  int veces = 0;
  std::shared_ptr<const report::PreparedReport> ultimo;
};

// Reading also closes the boxes, so a second call returns only newer errors; keep the result if it
// is needed twice.
inline QStringList ErroresMostrados() {
  QStringList out;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String(host::kErrorDisplayName) && w->isVisible()) {
      // The object name is the cast's only guard: it must belong to message boxes alone.
      out << static_cast<QMessageBox*>(w)->text();
      w->close();
    }
  }
  return out;
}

class FrmNmDelvoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rtl::SetCurrentFormatSettings(rtl::FormatSettings::ForLocale(QStringLiteral("es_CO")));
    dir_ = testsupport::ScratchDir(QStringLiteral("frmnmdelvo"));
    db_ = QDir(dir_).filePath(QStringLiteral("demo.db"));
    demodb::DemoOptions o;
    o.movements = 300;
    resumen_ = demodb::CreateDemoDatabaseFile(db_, o);
    // Globals outlive a test, so they are reset before this test's values go in.
    host::ResetSessionGlobals();
    host::gStProtocolo = QStringLiteral("SQLITE");
    host::gStAliasCnx = db_;
    host::gStCodiUsua = QStringLiteral("ana");
    host::gInSessionID = 41;
    host::Application().SetTag(1);
  }
  void TearDown() override {
    // Every export the window made checks out against its run record (a record a test
    // wrote by hand names no program).
    if (testsupport::ReadAll(dir_ + QStringLiteral("/ZNmDelvo.json")).contains("\"program\""))
      EXPECT_EQ(generator::VerificarCarpeta(dir_), QStringList());
    // Users go before what they point to: the form holds the other three, and dtm_ holds libre_
    // and datos_.
    forma_.reset();
    dtm_.reset();
    libre_.reset();
    datos_.reset();
    ErroresMostrados();
  }

  // Rows or globals that creation should see must be set before this call. To call it again, reset
  // forma_ first, because replacing libre_ destroys a module the old form points to.
  void Crear(const QString& salida) {
    libre_ = std::make_unique<TDtmGnLibre>();
    libre_->InicLog();
    datos_ = std::make_unique<host::TFormaProcesosDatos>();
    TNmDelvoServicios s;
    s.DCOMCnction = &datos_->DCOMCnction();
    s.QryGeneral = &datos_->QryGeneral();
    s.CdsGnEmpre = &datos_->CdsGnEmpre();
    s.DtmGnLibre = libre_.get();
    dtm_ = std::make_unique<TDtmNmDelvo>(s, nullptr, salida);
    forma_ = std::make_unique<TFrmNmDelvo>(libre_.get(), dtm_.get(), datos_.get());
    forma_->SetMensajes(&mensajes_);
  }

  // Counts come from the database's creation: N 120, P 60 and R 20 give 180. Rows a test inserts
  // later must be added by hand.
  int MovimientosNoR() const {
    int n = 0;
    for (auto it = resumen_.movementsByType.begin(); it != resumen_.movementsByType.end(); ++it)
      if (it.key() != QLatin1String("R")) n += it.value();
    return n;
  }

  // Types into the rate field through its key filter.
  void Escribir(const QString& texto, int tecla = 0) {
    // With tecla 0 each character's code serves as its key, so "3,5" sends 51, 44 and 53;
    // Backspace needs its own key code.
    for (QChar c : texto) {
      QKeyEvent e(QEvent::KeyPress, tecla ? tecla : c.unicode(), Qt::NoModifier, QString(c));
      QApplication::sendEvent(forma_->EValorPesosDolar, &e);
    }
  }

  QString dir_, db_;
  demodb::DemoSummary resumen_;
  std::unique_ptr<TDtmGnLibre> libre_;
  std::unique_ptr<host::TFormaProcesosDatos> datos_;
  std::unique_ptr<TDtmNmDelvo> dtm_;
  std::unique_ptr<TFrmNmDelvo> forma_;
  // Declared after forma_, so destroyed before it; TearDown has already released the form that
  // points here.
  Grabadora mensajes_;
};

}  // namespace formtest
