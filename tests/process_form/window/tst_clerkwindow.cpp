// The run the clerk meant, from the window: a rate read one way in each locale, a rate far
// from the last run's confirmed, the outcome that says where and what, the record of a
// window run, the progress windows of the whole run, the grid's titles.
#include "process_form/window/UNmDelvo.h"

#include "FormFixture.h"

namespace {

using formtest::ErroresMostrados;
using formtest::FrmNmDelvoTest;
using formtest::PreviewFalso;

}  // namespace

// Takes the URLs the desktop is asked to open, in place of the file manager.
class AbridorUrls : public QObject {
  Q_OBJECT
 public slots:
  void Abrir(const QUrl& url) { urls.push_back(url); }

 public:
  std::vector<QUrl> urls;
};

namespace {

// The same table of rates as the command line's, typed into the window's field: what Accept
// runs with, or its refusal naming the locale, for es_CO, en_US and C.
TEST_F(FrmNmDelvoTest, TheRateFieldReadsARateOneWayInEachLocale) {
  constexpr double kNo = -1;
  const struct {
    const char* locale;
    const char* texto;
    double valor;
  } casos[] = {
      {"es_CO", "3950,25", 3950.25}, {"es_CO", "3.950,25", 3950.25}, {"es_CO", "3950.25", kNo},
      {"en_US", "3950.25", 3950.25}, {"en_US", "3,950.25", 3950.25}, {"en_US", "3950,25", kNo},
      {"en_US", "3.950,25", kNo},    {"C", "3950.25", 3950.25},      {"C", "3.950,25", kNo},
  };
  for (const auto& c : casos) {
    rtl::SetCurrentFormatSettings(rtl::FormatSettings::ForLocale(QString::fromUtf8(c.locale)));
    const QString salida = testsupport::ScratchDir(QStringLiteral("tasa-ventana"));
    Crear(salida);
    Escribir(QString::fromUtf8(c.texto));
    EXPECT_EQ(forma_->EValorPesosDolar->text(), QString::fromUtf8(c.texto)) << c.texto;
    forma_->BitBtnAcepta->click();
    const QStringList errores = ErroresMostrados();
    if (c.valor == kNo) {
      ASSERT_EQ(errores.size(), 1) << c.locale << " " << c.texto;
      EXPECT_TRUE(errores[0].endsWith(
          QStringLiteral("(configuración regional %1)").arg(QString::fromUtf8(c.locale))))
          << errores[0].toStdString();
      EXPECT_TRUE(dtm_->ArchivosEscritos().empty());
    } else {
      EXPECT_TRUE(errores.isEmpty()) << c.locale << " " << c.texto;
      EXPECT_DOUBLE_EQ(dtm_->ValorDolar(), c.valor) << c.locale << " " << c.texto;
      EXPECT_FALSE(dtm_->ArchivosEscritos().empty());
      EXPECT_EQ(generator::VerificarCarpeta(salida), QStringList());
    }
    forma_.reset();
  }
}

// A rate far from the last committed run's is asked about, with both rates and the last
// run's date; No (the default) runs nothing. The first run into a folder asks nothing.
TEST_F(FrmNmDelvoTest, ARateFarFromTheLastRunsIsConfirmed) {
  rtl::SetCurrentFormatSettings(rtl::FormatSettings::ForLocale(QStringLiteral("en_US")));
  Crear(dir_);
  forma_->EValorPesosDolar->setText(QStringLiteral("3950.25"));
  forma_->BitBtnAcepta->click();
  EXPECT_TRUE(mensajes_.preguntas.isEmpty());
  ASSERT_EQ(mensajes_.vistos.size(), 1u);
  const QByteArray antes = testsupport::ReadAll(dir_ + QStringLiteral("/ZNmDelvo - Nomina.txt"));

  // "3.950" typed as the thousands it means is 3.95 here.
  forma_->EValorPesosDolar->setText(QStringLiteral("3.950"));
  forma_->BitBtnAcepta->click();
  ASSERT_EQ(mensajes_.preguntas.size(), 1);
  const QString hoy = rtl::FormatDateTime(QStringLiteral("ddddd"), rtl::Now());
  EXPECT_TRUE(mensajes_.preguntas[0].contains(QStringLiteral("3.95")));
  EXPECT_TRUE(mensajes_.preguntas[0].contains(QStringLiteral("3,950.25")));
  EXPECT_TRUE(mensajes_.preguntas[0].contains(hoy)) << mensajes_.preguntas[0].toStdString();
  EXPECT_EQ(mensajes_.vistos.size(), 1u);  // no run, no outcome
  EXPECT_EQ(testsupport::ReadAll(dir_ + QStringLiteral("/ZNmDelvo - Nomina.txt")), antes);
  EXPECT_DOUBLE_EQ(process_form::LeerUltimaCorrida(dir_)->Valor, 3950.25);

  // Within the threshold nothing is asked; beyond it, Sí runs.
  forma_->EValorPesosDolar->setText(QStringLiteral("4100"));
  forma_->BitBtnAcepta->click();
  EXPECT_EQ(mensajes_.preguntas.size(), 1);
  EXPECT_EQ(mensajes_.vistos.size(), 2u);
  mensajes_.respuesta = true;
  forma_->EValorPesosDolar->setText(QStringLiteral("3.950"));
  forma_->BitBtnAcepta->click();
  EXPECT_EQ(mensajes_.preguntas.size(), 2);
  EXPECT_EQ(mensajes_.vistos.size(), 3u);
  EXPECT_DOUBLE_EQ(process_form::LeerUltimaCorrida(dir_)->Valor, 3.95);
}

// The question box itself: Sí and No, No the default, so that Enter does not confirm.
TEST_F(FrmNmDelvoTest, TheRateQuestionDefaultsToNo) {
  host::TMensajesVentana ventana;
  bool visto = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || w->objectName() != QLatin1String("ZnmPregunta")) continue;
      visto = true;
      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QApplication::sendEvent(box->defaultButton(), &enter);
      box->defaultButton()->click();
    }
  });
  EXPECT_FALSE(ventana.Confirmar(QStringLiteral("¿Seguro?")));
  EXPECT_TRUE(visto);
}

// The outcome says where and what: the folder, the error count and the totals per file,
// with "Abrir carpeta", which leaves the box open and opens the folder as a file URL.
TEST_F(FrmNmDelvoTest, TheOutcomeNamesTheFolderAndTheErrors) {
  testsupport::ExecSqliteFile(
      db_, QStringLiteral("INSERT INTO NM_NCMOV (RMT_MOVI, COD_EMPR, COD_CONT, TIP_CONT, "
                          "FEC_PROC, COD_CUEN, VAL_TRAN, NAT_TRAN) VALUES (999999, 1, 1, 'X', "
                          "'2021-04-30 00:00:00', '510', 10, 'D')"));
  Crear(dir_);
  forma_->EValorPesosDolar->setText(QStringLiteral("4000"));
  forma_->BitBtnAcepta->click();
  ASSERT_EQ(mensajes_.vistos.size(), 1u);
  const QString& m = mensajes_.vistos[0].texto;
  EXPECT_TRUE(
      m.contains(QStringLiteral("\r\n\r\nCarpeta de salida: ") +
                 QDir::toNativeSeparators(dtm_->PathArchivoSalida()) +
                 QStringLiteral("\r\nErrores: 1; advertencias: ") +
                 rtl::FormatFloat(QStringLiteral("#,##0"),
                                  static_cast<double>(dtm_->Corrida().TotalAdvertencias())) +
                 QStringLiteral("\r\nZNmDelvo - ")))
      << m.toStdString();
  EXPECT_EQ(mensajes_.carpetas, QStringList{dtm_->PathArchivoSalida()});

  AbridorUrls abridor;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &abridor, "Abrir");
  host::TMensajesVentana ventana;
  QString textoCaja;
  bool abiertaTrasClic = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || w->objectName() != QLatin1String("ZnmResultado")) continue;
      textoCaja = box->text();
      auto* abrir = box->findChild<QPushButton*>(QStringLiteral("BAbrirCarpeta"));
      ASSERT_NE(abrir, nullptr);
      EXPECT_EQ(abrir->text(), QStringLiteral("Abrir carpeta"));
      abrir->click();
      abiertaTrasClic = box->isVisible();
      box->button(QMessageBox::Ok)->click();
    }
  });
  const QString carpeta = QStringLiteral("/tmp/una carpeta; rm -rf ~");
  ventana.MostrarConCarpeta(host::TTipoMensaje::Informacion, QStringLiteral("listo"), carpeta);
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  EXPECT_EQ(textoCaja, QStringLiteral("listo"));
  EXPECT_TRUE(abiertaTrasClic);
  EXPECT_EQ(abridor.urls, std::vector<QUrl>{QUrl::fromLocalFile(carpeta)});
}

// The record of a window run holds what the clerk asked: the restriction of the
// query-by-example button, the suite's user and session, the folder and the database.
TEST_F(FrmNmDelvoTest, TheRecordOfAWindowRunHoldsItsRestrictionAndSession) {
  Crear(dir_);
  host::TQbeRestriccion r;
  r.Agregar(host::TQbeRestriccion::Interpretar(QStringLiteral("TIP_CONT = N")));
  r.Agregar(host::TQbeRestriccion::Interpretar(QStringLiteral("COD_CUEN EMPIEZA 5")));
  forma_->ZSDBQbe1->SetRestriccion(r);
  forma_->EValorPesosDolar->setText(QStringLiteral("4000"));
  forma_->BitBtnAcepta->click();
  ASSERT_EQ(mensajes_.vistos.size(), 1u);
  const auto registro = generator::LeerRegistroCorrida(dir_);
  ASSERT_TRUE(registro.has_value());
  EXPECT_EQ(registro->Restricciones, (QStringList{QStringLiteral("TIP_CONT = N"),
                                                  QStringLiteral("COD_CUEN Empieza por 5")}));
  EXPECT_LT(registro->Movimientos, MovimientosNoR());
  EXPECT_EQ(registro->Usuario, QStringLiteral("ana"));
  EXPECT_EQ(registro->Sesion, 41);
  EXPECT_EQ(registro->Salida, dtm_->PathArchivoSalida());
  EXPECT_EQ(registro->Origen.Driver, QStringLiteral("SQLITE"));
  EXPECT_EQ(registro->Origen.Archivo, db_);
  EXPECT_EQ(registro->TasaEscrita, QStringLiteral("4000"));
  EXPECT_EQ(registro->Locale, QStringLiteral("es_CO"));
}

}  // namespace

namespace {

// The progress windows of a run from the window: each type's shows where the whole run
// stands; their details show the run's errors as they come (the last one and the count);
// after the last type a window says the files are being checked and saved, with the run's
// errors, and goes when the outcome comes.
TEST_F(FrmNmDelvoTest, TheProgressWindowsShowTheWholeRunAndItsErrors) {
  testsupport::ExecSqliteFile(
      db_, QStringLiteral("INSERT INTO NM_NCMOV (RMT_MOVI, COD_EMPR, COD_CONT, TIP_CONT, "
                          "FEC_PROC, COD_CUEN, VAL_TRAN, NAT_TRAN) VALUES (999998, 1, 1, 'N', "
                          "'2000-01-03 00:00:00', '', 10, 'D')"));
  Crear(dir_);
  std::vector<progress::TFrmInfoP50*> ventanas;
  QStringList avances, errores;
  QString erroresCierre, ultimoCierre;
  forma_->OnVentanaProgreso = [&](progress::TFrmInfoP50& w) {
    ventanas.push_back(&w);
    if (w.LMensajeDelProceso->text() != progress::TVentanasCorrida::TextoCierre()) return;
    EXPECT_FALSE(w.BDetenerProceso->isEnabled());
    erroresCierre = w.LNumeroDeErroresProducidos->text();
    ultimoCierre = w.LUltimoError->text();
  };
  dtm_->OnFinalDocumento = [&](QObject*) {
    progress::TFrmInfoP50* w = ventanas.empty() ? nullptr : ventanas.back();
    if (!w) return;
    w->Refrescar();
    avances << w->LAvanceCorrida->text();
    errores << w->LNumeroDeErroresProducidos->text();
  };
  forma_->EValorPesosDolar->setText(QStringLiteral("4000"));
  forma_->BitBtnAcepta->click();
  ASSERT_EQ(mensajes_.vistos.size(), 1u);
  ASSERT_FALSE(avances.isEmpty());
  const QString total = rtl::FormatFloat(QStringLiteral("#,##0"), MovimientosNoR() + 1);
  EXPECT_EQ(avances.first(), QStringLiteral("1 de ") + total + QStringLiteral(" movimientos"));
  EXPECT_TRUE(errores.contains(QStringLiteral("1"))) << errores.join(u' ').toStdString();

  // The window after the last type holds the run's errors.
  EXPECT_EQ(erroresCierre, QStringLiteral("1"));
  EXPECT_TRUE(ultimoCierre.contains(QStringLiteral("Movimiento sin Código de Cuenta")))
      << ultimoCierre.toStdString();
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<progress::TFrmInfoP50*>(w) && w->isVisible())
        << "a progress window outlived the run";
}

}  // namespace

namespace {

// With room to spare every title reads whole; at the designed size the columns keep their
// designed widths and a long title ends in "…".
TEST_F(FrmNmDelvoTest, GridTitlesAreWholeWhenTheWidthAllows) {
  Crear(dir_);
  forma_->show();
  auto* h = static_cast<ui::ElidedHeaderView*>(forma_->DBGrid->horizontalHeader());
  auto cortados = [&] {
    QStringList out;
    for (int c = 0; c < forma_->DtsNmNCMov->columnCount(); ++c) {
      if (forma_->DBGrid->isColumnHidden(c)) continue;
      const QString titulo = forma_->DtsNmNCMov->headerData(c, Qt::Horizontal).toString();
      if (h->ShownText(c, forma_->DBGrid->columnWidth(c)) != titulo) out << titulo;
    }
    return out;
  };
  EXPECT_FALSE(cortados().isEmpty());  // 585 pixels hold no nine whole titles
  forma_->CambiarTamano(1900, 900);
  QApplication::sendPostedEvents();
  EXPECT_EQ(cortados(), QStringList());
}

}  // namespace

namespace {

// A session without a user of the suite: the record and the report name the same account,
// the one the session runs as, never a blank.
TEST_F(FrmNmDelvoTest, WithoutTheSuitesUserRecordAndReportNameTheSameAccount) {
  host::gStCodiUsua.clear();
  Crear(dir_);
  forma_->EValorPesosDolar->setText(QStringLiteral("4000"));
  forma_->BitBtnAcepta->click();
  const auto registro = generator::LeerRegistroCorrida(dir_);
  ASSERT_TRUE(registro.has_value());
  EXPECT_FALSE(registro->Usuario.isEmpty());
  PreviewFalso preview;
  libre_->SetReportPreview(&preview);
  forma_->BitBtnErroresClick(forma_->BitBtnErrores);
  libre_->SetReportPreview(nullptr);
  EXPECT_EQ(libre_->gStCodUsua, registro->Usuario);
  ASSERT_EQ(preview.veces, 1);
  EXPECT_EQ(preview.ultimo->Definition().info.author, registro->Usuario);
}

}  // namespace

#include "tst_clerkwindow.moc"
