// The process form on a demo database: what it binds at creation, the rate field's key
// filter, Accept with its outcome messages, and Errors with the report's settings.
#include "process_form/window/UNmDelvo.h"

#include "FormFixture.h"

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

namespace {

using formtest::ErroresMostrados;
using formtest::FrmNmDelvoTest;
using formtest::Grabadora;
using formtest::PreviewFalso;

TEST_F(FrmNmDelvoTest, CreationBindsTheSelectionAndTheGrid) {
  Crear(dir_);
  EXPECT_EQ(host::gStNombProg, QStringLiteral("ZNmDelvo"));
  EXPECT_EQ(forma_->ZSDBQbe1->Dataset(), &dtm_->QryNmNCMov());
  EXPECT_EQ(forma_->DtsNmNCMov->DataSet(), &dtm_->QryNmNCMov());
  EXPECT_TRUE(dtm_->QryNmNCMov().Active());
  EXPECT_EQ(forma_->DtsNmNCMov->rowCount(), MovimientosNoR());
  EXPECT_FALSE(forma_->BitBtnErrores->isEnabled());
  EXPECT_EQ(datos_->DCOMCnction().ServerGUID(),
            QStringLiteral("{5D59D6C8-E153-41E3-A914-351030C2CA12}"));
  EXPECT_EQ(forma_->size(), QSize(674, 497));

  // The grid shows its nine columns, in order, titled with the fields' labels.
  QHeaderView* h = forma_->DBGrid->horizontalHeader();
  QStringList titulos;
  for (int v = 0; v < h->count(); ++v) {
    const int c = h->logicalIndex(v);
    if (forma_->DBGrid->isColumnHidden(c)) continue;
    titulos << forma_->DtsNmNCMov->headerData(c, Qt::Horizontal).toString();
    const QString campo = forma_->DtsNmNCMov->FieldOfColumn(c)->FieldName();
    if (campo == QLatin1String("COD_CUEN") || campo == QLatin1String("DtfNmbCCosto")) {
      EXPECT_EQ(forma_->DBGrid->columnWidth(c), 150) << campo.toStdString();
    }
  }
  EXPECT_EQ(titulos,
            (QStringList{"Codigo de Contabilización", "Tipo de Contabilización", "Fecha de Proceso",
                         "Código de Cuenta", "Valor Transacción", "Naturaleza de la Transacción",
                         "Código de Tercero", "Código Centro Costo", "Nombre Centro Costo"}));
}

TEST_F(FrmNmDelvoTest, ComponentsSitWhereTheFormWasDesigned) {
  Crear(dir_);
  QWidget* area = forma_->ScBFrmContenido();
  struct Caso {
    QWidget* w;
    QWidget* padre;
    QRect lugar;
  } casos[] = {
      {forma_->EValorPesosDolar, area, {24, 24, 121, 22}},
      {forma_->DBGrid, area, {24, 56, 585, 200}},
      {forma_->BitBtnErrores, forma_->PnlOkCancel, {336, 7, 90, 30}},
      {forma_->BitBtnAcepta, forma_->PnlOkCancel, {64, 7, 90, 30}},
      {forma_->ZSDBQbe1, forma_->PnlOkCancel, {204, 7, 90, 30}},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(c.w->parentWidget(), c.padre) << c.w->objectName().toStdString();
    EXPECT_EQ(c.w->geometry(), c.lugar) << c.w->objectName().toStdString();
  }
  // The label grows with its text from the designed 105 × 14.
  EXPECT_EQ(forma_->Label1->parentWidget(), area);
  EXPECT_EQ(forma_->Label1->pos(), QPoint(24, 8));
  EXPECT_EQ(forma_->Label1->height(), 14);
  EXPECT_GE(forma_->Label1->width(), 105);
  EXPECT_EQ(forma_->Label1->text(), QStringLiteral("Valor Pesos por Dolar"));
  EXPECT_EQ(forma_->PnlOkCancel->x(), 42);
  EXPECT_EQ(forma_->PnlOkCancel->width(), 502);
  EXPECT_EQ(forma_->ZSDBQbe1->Tag(), 1);
  EXPECT_EQ(forma_->BitBtnErrores->text(), QStringLiteral("Errores"));
  EXPECT_EQ(forma_->EValorPesosDolar->maxLength(), 13);
  EXPECT_EQ(forma_->NotasZelmar->TituloForma(), QStringLiteral("Plano Interfaz Contable Tessora"));
  EXPECT_EQ(forma_->NotasZelmar->Forma(), QStringLiteral("FrmNmDelvo"));
  EXPECT_EQ(datos_->DCOMCnction().ServerName(), QStringLiteral("ZNmDelvo.ZNmDelvoDmr"));
  EXPECT_EQ(forma_->DBGrid->horizontalHeader()->font().family(), QStringLiteral("Arial"));
  EXPECT_EQ(forma_->DBGrid->horizontalHeader()->font().pointSize(), 8);
}

TEST_F(FrmNmDelvoTest, RateFieldTakesDigitsAndTheDecimalSeparatorOnly) {
  Crear(dir_);
  const QChar sep = rtl::CurrentFormatSettings().DecimalSeparator;
  Escribir(QStringLiteral("3a9-7 ") + sep + QStringLiteral("x5"));
  EXPECT_EQ(forma_->EValorPesosDolar->text(), QStringLiteral("397") + sep + QStringLiteral("5"));
  // Backspace corrects a typo, as in any field (the platform discarded it).
  Escribir(QStringLiteral("\b"), Qt::Key_Backspace);
  EXPECT_EQ(forma_->EValorPesosDolar->text(), QStringLiteral("397") + sep);
  // A key that types several characters at once keeps only those the filter passes.
  forma_->EValorPesosDolar->clear();
  QKeyEvent varios(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("4a2"));
  QApplication::sendEvent(forma_->EValorPesosDolar, &varios);
  EXPECT_EQ(forma_->EValorPesosDolar->text(), QStringLiteral("42"));
  Escribir(QStringLiteral("1234567890123"));
  EXPECT_EQ(forma_->EValorPesosDolar->text().size(), 13);
}

TEST_F(FrmNmDelvoTest, AcceptRefusesABadRateAndRunsWithAGoodOne) {
  Crear(dir_);
  // The refusal names the locale and shows the form it expects.
  const QString mensaje = QStringLiteral(
      "No ha escrito un valor de Pesos por Dolar valido.\r\nDebe escribir el valor de la tasa "
      "de cambio del Dolar\r\nEscriba la tasa como 3950,25 o 3.950,25 (configuración regional "
      "es_CO)");
  const QChar sep = rtl::CurrentFormatSettings().DecimalSeparator;
  for (const QString& malo : {QString(), QStringLiteral("1") + sep + QStringLiteral("2") + sep}) {
    forma_->EValorPesosDolar->setText(malo);
    forma_->BitBtnAcepta->click();
    EXPECT_EQ(ErroresMostrados(), QStringList{mensaje});
    EXPECT_TRUE(mensajes_.vistos.empty());
    EXPECT_TRUE(dtm_->ArchivosEscritos().empty());
  }

  forma_->EValorPesosDolar->setText(QStringLiteral("3900") + sep + QStringLiteral("5"));
  forma_->BitBtnAcepta->click();
  EXPECT_TRUE(ErroresMostrados().isEmpty());
  ASSERT_EQ(mensajes_.vistos.size(), 1u);
  EXPECT_EQ(mensajes_.vistos[0].tipo, host::TTipoMensaje::Informacion);
  EXPECT_TRUE(mensajes_.vistos[0].texto.startsWith(
      QStringLiteral("Proceso Terminado Exitosamente\r\nTiempo de Ejecución: 0h")))
      << mensajes_.vistos[0].texto.toStdString();
  EXPECT_DOUBLE_EQ(dtm_->ValorDolar(), 3900.5);
  // Under the outcome, each file written with its totals.
  EXPECT_TRUE(mensajes_.vistos[0].texto.contains(
      QRegularExpression(QStringLiteral("ZNmDelvo - \\w+\\.txt: \\d+ asientos, \\d+ líneas de "
                                        "detalle; pesos: débito .*, crédito .*; dólares: débito"))))
      << mensajes_.vistos[0].texto.toStdString();
  EXPECT_FALSE(dtm_->ArchivosEscritos().empty());
  // The report can say "Proceso sin errores": Errors is there after a clean run too.
  EXPECT_TRUE(forma_->BitBtnErrores->isEnabled());
  // The selection is shown again after the run.
  EXPECT_TRUE(dtm_->QryNmNCMov().Active());
}

// A run that fails on its way (here a disk that fills up) changes no file and says so; its
// error can be printed.
TEST_F(FrmNmDelvoTest, ARunThatFailsSaysNothingChanged) {
  Crear(dir_);
  generator::OutputSet::WriteHookForTests = [](qint64) { return false; };
  forma_->EValorPesosDolar->setText(QStringLiteral("4000"));
  forma_->BitBtnAcepta->click();
  generator::OutputSet::WriteHookForTests = nullptr;
  ASSERT_EQ(mensajes_.vistos.size(), 1u);
  EXPECT_EQ(mensajes_.vistos[0].tipo, host::TTipoMensaje::Error);
  EXPECT_TRUE(mensajes_.vistos[0].texto.endsWith(QStringLiteral("No se cambió ningún archivo.")))
      << mensajes_.vistos[0].texto.toStdString();
  EXPECT_TRUE(forma_->BitBtnErrores->isEnabled());
  EXPECT_TRUE(QDir(dir_).entryList({QStringLiteral("ZNmDelvo - *")}, QDir::Files).isEmpty());
}

TEST_F(FrmNmDelvoTest, RunWithErrorsEnablesTheErrorsButtonForGood) {
  // One movement of a type that no file takes: the run records its error and goes on.
  testsupport::ExecSqliteFile(
      db_, QStringLiteral("INSERT INTO NM_NCMOV (RMT_MOVI, COD_EMPR, COD_CONT, TIP_CONT, "
                          "FEC_PROC, COD_CUEN, VAL_TRAN, NAT_TRAN) VALUES (999999, 1, 1, 'X', "
                          "'2021-04-30 00:00:00', '510', 10, 'D')"));
  Crear(dir_);
  EXPECT_FALSE(forma_->BitBtnErrores->isEnabled());
  forma_->EValorPesosDolar->setText(QStringLiteral("4000"));
  forma_->BitBtnAcepta->click();
  ASSERT_EQ(mensajes_.vistos.size(), 1u);
  EXPECT_EQ(mensajes_.vistos[0].tipo, host::TTipoMensaje::Error);
  EXPECT_TRUE(
      mensajes_.vistos[0].texto.startsWith(QStringLiteral("Proceso Terminado con Errores\r\n")))
      << mensajes_.vistos[0].texto.toStdString();
  EXPECT_TRUE(forma_->BitBtnErrores->isEnabled());

  // A later run without errors leaves the button as it was: the errors are still there
  // to be printed.
  testsupport::ExecSqliteFile(db_, QStringLiteral("DELETE FROM NM_NCMOV WHERE RMT_MOVI = 999999"));
  forma_->BitBtnAcepta->click();
  ASSERT_EQ(mensajes_.vistos.size(), 2u);
  EXPECT_EQ(mensajes_.vistos[1].tipo, host::TTipoMensaje::Informacion);
  EXPECT_TRUE(
      mensajes_.vistos[1].texto.startsWith(QStringLiteral("Proceso Terminado Exitosamente\r\n")))
      << mensajes_.vistos[1].texto.toStdString();
  EXPECT_TRUE(forma_->BitBtnErrores->isEnabled());

  // Errors: the report goes to the preview with the session's settings.
  PreviewFalso preview;
  libre_->SetReportPreview(&preview);
  host::Application().SetTag(2);
  forma_->BitBtnErrores->click();
  EXPECT_TRUE(ErroresMostrados().isEmpty());
  EXPECT_EQ(preview.veces, 1);
  EXPECT_EQ(libre_->gSmCodigoEmpresa, 2);
  EXPECT_EQ(libre_->gStCodUsua, QStringLiteral("ana"));
  EXPECT_EQ(libre_->gStCodProg, QStringLiteral("ZNmDelvo"));
  EXPECT_EQ(libre_->gStRptDefinicion,
            QStringLiteral("Reporte de Errores Plano Interfaz Contable Tessora"));
  EXPECT_EQ(libre_->QryGnDloge().Params().ParamByName(QStringLiteral("PIN_RMT_LOGP")).AsInteger(),
            41);
  EXPECT_EQ(datos_->QryGnEmpre().FieldByName(QStringLiteral("COD_EMPR")).AsInteger(), 2);
  libre_->SetReportPreview(nullptr);
}

TEST_F(FrmNmDelvoTest, TabLeavesTheRateField) {
  Crear(dir_);
  forma_->show();
  QApplication::setActiveWindow(forma_.get());
  forma_->EValorPesosDolar->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), forma_->EValorPesosDolar);
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  QApplication::sendEvent(forma_->EValorPesosDolar, &tab);
  EXPECT_NE(QApplication::focusWidget(), forma_->EValorPesosDolar);
  EXPECT_TRUE(forma_->EValorPesosDolar->text().isEmpty());
}

// While a run goes on its progress window is up and Accept cannot start a second run
// inside it; Accept comes back however the run ends.
TEST_F(FrmNmDelvoTest, AcceptIsOffWhileTheRunShowsItsProgress) {
  Crear(dir_);
  struct Visto {
    bool aceptaActivo = true;
    bool ventanaProgreso = false;
  } visto;
  int documentos = 0;
  dtm_->OnInicioDocumento = [&](QObject*, const QString&) {
    if (documentos++ > 0) return;
    visto.aceptaActivo = forma_->BitBtnAcepta->isEnabled();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<progress::TFrmInfoP50*>(w) && w->isVisible()) visto.ventanaProgreso = true;
    forma_->BitBtnAcepta->click();  // ignored: the button is off
  };
  forma_->EValorPesosDolar->setText(QStringLiteral("4000"));
  forma_->BitBtnAcepta->click();
  EXPECT_FALSE(visto.aceptaActivo);
  EXPECT_TRUE(visto.ventanaProgreso);
  EXPECT_EQ(mensajes_.vistos.size(), 1u);
  EXPECT_TRUE(forma_->BitBtnAcepta->isEnabled());

  // An error that leaves the run: no outcome message, Errors as the clean run before left
  // it (on), Accept is back.
  mensajes_.vistos.clear();
  dtm_->OnInicioDocumento = [](QObject*, const QString&) {
    throw std::runtime_error("fallo del anfitrion");
  };
  forma_->BitBtnAcepta->click();
  EXPECT_EQ(ErroresMostrados(), QStringList{QStringLiteral("fallo del anfitrion")});
  EXPECT_TRUE(mensajes_.vistos.empty());
  EXPECT_TRUE(forma_->BitBtnErrores->isEnabled());
  EXPECT_TRUE(forma_->BitBtnAcepta->isEnabled());
}

TEST_F(FrmNmDelvoTest, QueryByExampleRestrictsWhatTheRunExports) {
  Crear(dir_);
  host::TQbeRestriccion r;
  r.Agregar(host::TQbeRestriccion::Interpretar(QStringLiteral("TIP_CONT = N")));
  forma_->ZSDBQbe1->SetRestriccion(r);
  EXPECT_EQ(forma_->DtsNmNCMov->rowCount(), resumen_.movementsByType.value(QStringLiteral("N")));
  forma_->EValorPesosDolar->setText(QStringLiteral("4000"));
  forma_->BitBtnAcepta->click();
  ASSERT_EQ(mensajes_.vistos.size(), 1u);
  ASSERT_EQ(dtm_->ArchivosEscritos().size(), 1u);
  EXPECT_TRUE(dtm_->ArchivosEscritos()[0].Ruta.endsWith(QStringLiteral("ZNmDelvo - Nomina.txt")));
  // The restriction stays on the selection shown after the run.
  EXPECT_EQ(forma_->DtsNmNCMov->rowCount(), resumen_.movementsByType.value(QStringLiteral("N")));
}

TEST_F(FrmNmDelvoTest, ReportPreviewOfTheFormServesTheGeneralLibrary) {
  Crear(dir_);
  EXPECT_EQ(libre_->ReportPreview(), forma_->PreviewAnfitrion());
  ASSERT_EQ(forma_->ComponentesConReportes().size(), 2u);
  EXPECT_EQ(forma_->ComponentesConReportes()[0], dtm_.get());
  EXPECT_EQ(forma_->ComponentesConReportes()[1], libre_.get());
}

}  // namespace

namespace {

void Tecla(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
           const QString& text = {}) {
  QKeyEvent e(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &e);
}

// The editing keys work, the keypad's decimal key types the locale's separator; a rate
// typed with another locale's separator stays as typed and is refused, never read as a
// number a hundred times off; a paste goes in whole or is refused with the rate message.
// Beside the field, the rate as the run will use it.
TEST_F(FrmNmDelvoTest, RateFieldEditsLikeAnyFieldAndRefusesWhatIsNoRate) {
  Crear(dir_);
  QLineEdit* e = forma_->EValorPesosDolar;
  Escribir(QStringLiteral("3950"));
  Tecla(e, Qt::Key_Period, Qt::KeypadModifier, QStringLiteral("."));
  Escribir(QStringLiteral("25"));
  EXPECT_EQ(e->text(), QStringLiteral("3950,25"));
  EXPECT_EQ(forma_->LTasaUsada->text(), QStringLiteral("1 USD = 3.950,25 COP"));
  // The "." of another keyboard stays: no rate is shown, and Accept refuses it.
  e->clear();
  Escribir(QStringLiteral("3950.25"));
  EXPECT_EQ(e->text(), QStringLiteral("3950.25"));
  EXPECT_TRUE(forma_->LTasaUsada->text().isEmpty());
  forma_->BitBtnAcepta->click();
  EXPECT_EQ(ErroresMostrados(),
            QStringList{process_form::MensajeTasaNoValida(rtl::CurrentFormatSettings())});
  EXPECT_TRUE(dtm_->ArchivosEscritos().empty());

  Tecla(e, Qt::Key_Home);
  Tecla(e, Qt::Key_Delete);
  EXPECT_EQ(e->text(), QStringLiteral("950.25"));
  Tecla(e, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
  EXPECT_EQ(e->selectedText(), QStringLiteral("950.25"));
  Tecla(e, Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18"));
  EXPECT_TRUE(e->text().isEmpty());
  Tecla(e, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
  EXPECT_EQ(e->text(), QStringLiteral("950.25"));

  const struct {
    const char* portapapeles;
    int tecla;
    Qt::KeyboardModifiers mods;
    const char* queda;  // empty: refused with the message
  } pegados[] = {
      {"-4000", Qt::Key_V, Qt::ControlModifier, ""},
      {"1e3", Qt::Key_Insert, Qt::ShiftModifier, ""},
      {"$ 3,950.25", Qt::Key_V, Qt::ControlModifier, ""},
      {" 4.100,5 ", Qt::Key_V, Qt::ControlModifier, "4.100,5"},
  };
  for (const auto& p : pegados) {
    e->clear();
    mensajes_.vistos.clear();
    QApplication::clipboard()->setText(QString::fromUtf8(p.portapapeles));
    Tecla(e, p.tecla, p.mods, p.tecla == Qt::Key_V ? QStringLiteral("\x16") : QString());
    EXPECT_EQ(e->text(), QString::fromUtf8(p.queda)) << p.portapapeles;
    if (*p.queda) {
      EXPECT_TRUE(mensajes_.vistos.empty()) << p.portapapeles;
    } else {
      ASSERT_EQ(mensajes_.vistos.size(), 1u) << p.portapapeles;
      EXPECT_EQ(mensajes_.vistos[0].tipo, host::TTipoMensaje::Advertencia);
      EXPECT_EQ(mensajes_.vistos[0].texto,
                process_form::MensajeTasaNoValida(rtl::CurrentFormatSettings()));
    }
  }
  EXPECT_EQ(forma_->LTasaUsada->text(), QStringLiteral("1 USD = 4.100,50 COP"));
  // A text set another way that is no rate runs nothing.
  e->setText(QStringLiteral("-1e3,5"));
  forma_->BitBtnAcepta->click();
  EXPECT_EQ(ErroresMostrados(),
            QStringList{process_form::MensajeTasaNoValida(rtl::CurrentFormatSettings())});
  EXPECT_TRUE(dtm_->ArchivosEscritos().empty());
}

// Focus starts in the rate field; Enter there runs Accept.
TEST_F(FrmNmDelvoTest, FocusStartsInTheRateAndEnterRuns) {
  Crear(dir_);
  forma_->show();
  QApplication::setActiveWindow(forma_.get());
  EXPECT_EQ(forma_->focusWidget(), forma_->EValorPesosDolar);
  Escribir(QStringLiteral("4000"));
  Tecla(forma_->EValorPesosDolar, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  ASSERT_EQ(mensajes_.vistos.size(), 1u);
  EXPECT_EQ(mensajes_.vistos[0].tipo, host::TTipoMensaje::Informacion);
  EXPECT_DOUBLE_EQ(dtm_->ValorDolar(), 4000);
}

// The last committed run as a hint beside the field, never in it.
TEST_F(FrmNmDelvoTest, LastRunRateIsAHintAndNeverPrefilled) {
  QFile f(QDir(dir_).filePath(QStringLiteral("ZNmDelvo.json")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"({"program":"ZNmDelvo","files":[],"started":"2026-12-20T08:15:00",)"
          R"("rate":{"typed":"3950,25","value":3950.25},"outcome":{"code":"committed"}})");
  f.close();
  Crear(dir_);
  EXPECT_EQ(forma_->LUltimaCorrida->text(),
            QStringLiteral("Última corrida: 3.950,25 el 20/12/2026 08:15"));
  EXPECT_TRUE(forma_->EValorPesosDolar->text().isEmpty());
  EXPECT_TRUE(forma_->LTasaUsada->text().isEmpty());
}

// Titles end in "…" with the whole title in a tooltip; amounts with thousands and two
// decimals, right-aligned; dates in the short form; the grid takes the room the host
// gives; the line under it counts the rows and says the restriction in words.
TEST_F(FrmNmDelvoTest, GridReadsLikeTheClerksOwnFigures) {
  Crear(dir_);
  QHeaderView* h = forma_->DBGrid->horizontalHeader();
  EXPECT_EQ(h->textElideMode(), Qt::ElideRight);
  EXPECT_TRUE(h->defaultAlignment() & Qt::AlignLeft);
  int valor = -1, fecha = -1;
  for (int c = 0; c < forma_->DtsNmNCMov->columnCount(); ++c) {
    const QString campo = forma_->DtsNmNCMov->FieldOfColumn(c)->FieldName();
    if (campo == QLatin1String("VAL_TRAN")) valor = c;
    if (campo == QLatin1String("FEC_PROC")) fecha = c;
    EXPECT_EQ(forma_->DtsNmNCMov->headerData(c, Qt::Horizontal, Qt::ToolTipRole),
              forma_->DtsNmNCMov->headerData(c, Qt::Horizontal));
  }
  ASSERT_GE(valor, 0);
  ASSERT_GE(fecha, 0);
  const QRegularExpression importe(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})*,\\d{2}$"));
  const QRegularExpression corta(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
  for (int r = 0; r < 20; ++r) {
    const QString v = forma_->DtsNmNCMov->data(forma_->DtsNmNCMov->index(r, valor)).toString();
    EXPECT_TRUE(importe.match(v).hasMatch()) << v.toStdString();
    const QString d = forma_->DtsNmNCMov->data(forma_->DtsNmNCMov->index(r, fecha)).toString();
    EXPECT_TRUE(corta.match(d).hasMatch()) << d.toStdString();
  }
  EXPECT_TRUE(forma_->DtsNmNCMov->data(forma_->DtsNmNCMov->index(0, valor), Qt::TextAlignmentRole)
                  .value<Qt::Alignment>() &
              Qt::AlignRight);

  forma_->show();
  EXPECT_EQ(forma_->DBGrid->size(), QSize(585, 200));  // the designed size at the designed form
  forma_->CambiarTamano(1000, 700);
  QApplication::sendPostedEvents();
  EXPECT_EQ(forma_->DBGrid->size(), QSize(585 + 326, 200 + 203));
  EXPECT_EQ(forma_->LblResumenGrid->y(), forma_->DBGrid->geometry().bottom() + 5);

  const QString filas =
      rtl::FormatFloat(QStringLiteral("#,##0"), MovimientosNoR()) + QStringLiteral(" movimientos");
  EXPECT_EQ(forma_->LblResumenGrid->text(), filas);
  host::TQbeRestriccion r;
  r.Agregar(host::TQbeRestriccion::Interpretar(QStringLiteral("TIP_CONT = N")));
  forma_->ZSDBQbe1->SetRestriccion(r);
  QCoreApplication::processEvents();
  EXPECT_EQ(forma_->LblResumenGrid->text(),
            rtl::FormatFloat(QStringLiteral("#,##0"),
                             resumen_.movementsByType.value(QStringLiteral("N"))) +
                QStringLiteral(" movimientos · Restricción: Tipo de Contabilización = N"));
}

// During the run the grid shows the rows as they were, never a dataset's error; when the
// outcome box comes up the selection is back.
TEST_F(FrmNmDelvoTest, GridKeepsItsRowsDuringTheRunAndIsBackForTheOutcome) {
  Crear(dir_);
  forma_->show();
  auto textos = [this] {
    QStringList out;
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < forma_->DtsNmNCMov->columnCount(); ++c)
        out << forma_->DtsNmNCMov->data(forma_->DtsNmNCMov->index(r, c)).toString();
    return out;
  };
  const QStringList antes = textos();
  QStringList durante;
  dtm_->OnInicioDocumento = [&](QObject*, const QString&) {
    if (durante.isEmpty()) durante = textos();
  };
  struct Espia : host::IMensajes {
    TFrmNmDelvo* f = nullptr;
    int filas = -1;
    void Mostrar(host::TTipoMensaje, const QString&) override { filas = f->DtsNmNCMov->rowCount(); }
  } espia;
  espia.f = forma_.get();
  forma_->SetMensajes(&espia);
  forma_->EValorPesosDolar->setText(QStringLiteral("4000"));
  forma_->BitBtnAcepta->click();
  EXPECT_EQ(durante, antes);
  EXPECT_EQ(espia.filas, MovimientosNoR());
  EXPECT_FALSE(forma_->DtsNmNCMov->Frozen());
}

}  // namespace

namespace {

// The context menu's paste and a drop from another window go through the same filter: in
// whole, or refused.
TEST_F(FrmNmDelvoTest, ContextMenuPasteAndDropAreFilteredToo) {
  Crear(dir_);
  QLineEdit* e = forma_->EValorPesosDolar;
  forma_->show();
  QApplication::clipboard()->setText(QStringLiteral("3.950,5"));
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), e->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(e, &menu);
  QAction* pegar = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
      for (QAction* a : m->actions())
        if (a->objectName() == QLatin1String("edit-paste")) pegar = a;
  ASSERT_NE(pegar, nullptr);
  pegar->trigger();
  EXPECT_EQ(e->text(), QStringLiteral("3.950,5"));

  e->clear();
  QMimeData datos;
  datos.setText(QStringLiteral("4.020,10"));
  // A drop lands where the drag entered first.
  auto entrar = [&] {
    QDragEnterEvent llega(QPoint(5, 5), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e, &llega);
  };
  entrar();
  QDropEvent soltar(QPointF(5, 5), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(e, &soltar);
  EXPECT_EQ(e->text(), QStringLiteral("4.020,10"));
  EXPECT_TRUE(mensajes_.vistos.empty());
  // Not a rate's characters: refused whole, not cut down to "4.020,10".
  datos.setText(QStringLiteral("US$ 4.020,10"));
  entrar();
  QDropEvent nada(QPointF(5, 5), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(e, &nada);
  EXPECT_EQ(e->text(), QStringLiteral("4.020,10"));
  ASSERT_EQ(mensajes_.vistos.size(), 1u);
  EXPECT_EQ(mensajes_.vistos[0].texto,
            process_form::MensajeTasaNoValida(rtl::CurrentFormatSettings()));
}

}  // namespace

namespace {

// The user and the session the host passed reach the report: the footer names the user,
// the summary the user and the session; the document and its preview carry the title.
TEST_F(FrmNmDelvoTest, ReportShowsTheHostsUserAndSession) {
  Crear(dir_);
  libre_->GrabarLogQ2Cli(QStringLiteral("Un error de prueba"));
  PreviewFalso preview;
  libre_->SetReportPreview(&preview);
  forma_->BitBtnErroresClick(forma_->BitBtnErrores);
  libre_->SetReportPreview(nullptr);
  ASSERT_EQ(preview.veces, 1);
  QStringList textos;
  for (const auto& t : preview.ultimo->PageAt(0).texts) textos << t.text;
  EXPECT_TRUE(textos.contains(QStringLiteral("Usuario: ana")));
  EXPECT_TRUE(textos.contains(QStringLiteral("Usuario: ana — Sesión: 41")))
      << textos.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(preview.ultimo->Title(),
            QStringLiteral("Reporte de Errores Plano Interfaz Contable Tessora"));
  EXPECT_EQ(preview.ultimo->Definition().info.author, QStringLiteral("ana"));
}

}  // namespace
