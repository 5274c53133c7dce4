#include "host/core/Application.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Gauge.h"
#include "progress/window/RunWindows.h"
#include "progress/window/UINFOP50.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include <functional>
#include <memory>
#include <vector>

namespace {

using progress::TFrmInfoP50;
using progress::TInfoP50Logic;

// Window with a hand-moved clock for the model and a frozen monotonic clock for the
// repaint interval, so that the tests decide when the interval has passed.
struct Ventana : ::testing::Test {
  // Counted in days, so a step of n / 86400.0 is n seconds.
  rtl::TDateTime ahora = 46000.25;
  qint64 ms = 1000;
  std::unique_ptr<TFrmInfoP50> w;

  void SetUp() override {
    // The lambdas read the members at each call, so a later change to ahora or ms reaches the
    // window at once. w is declared after both clocks and is therefore destroyed before them.
    w = std::make_unique<TFrmInfoP50>(
        nullptr, [this] { return ahora; }, [this] { return ms; });
  }
  // The pump belongs to the application object, which outlives a test, while the pumps set below
  // capture locals of the test body by reference. Without this reset the next test would call into
  // dead variables.
  void TearDown() override { host::Application().SetMessagePump({}); }

  // An item slower than the repaint interval at its start and at its end.
  void ItemLento() {
    ms += TFrmInfoP50::kIntervaloMs;
    w->NombreItemActual(QStringLiteral("lento"));
    // The repaint at the start begins a new interval, so without this second step the item's end
    // would be held back.
    ms += TFrmInfoP50::kIntervaloMs;
    w->ItemActualTerminado();
  }
  // Only ahora moves, by half a second an item. Since ms stands still, even hundreds of items fall
  // within one repaint interval.
  void Item(int n = 1) {
    for (int i = 0; i < n; ++i) {
      w->EmpleadoActual(100 + i, QStringLiteral("Empleado"));
      ahora += 0.5 / 86400.0;
      w->EmpleadoActualTerminado();
    }
  }
  // Samples a point near the left edge of the bar, which is filled as soon as there is some
  // progress. The grabbed image is in device pixels, hence the scaling of the point by the pixel
  // ratio.
  QColor ColorDeLaBarra() {
    const QImage img = w->grab().toImage();
    const QPoint p = w->GBarraDeAvance->mapTo(w.get(), QPoint(3, 5));
    return img.pixelColor(p * img.devicePixelRatio());
  }
};

TEST_F(Ventana, CaptionsFontsPositionsAndSizes) {
  EXPECT_EQ(w->objectName(), QStringLiteral("FrmInfoP50"));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Información del Proceso"));
  EXPECT_EQ(w->size(), QSize(507, 181));
  EXPECT_EQ(w->minimumSize(), w->maximumSize());  // single fixed border
  EXPECT_EQ(w->font().family(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(w->font().pointSize(), 8);
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(w->isModal());

  struct {
    QWidget* control;
    QRect geometria;
  } casos[] = {
      {w->PSuperior, {0, 0, 507, 89}},       {w->LNombreItemActual, {8, 8, 331, 13}},
      {w->LItemActual, {352, 8, 137, 13}},   {w->LMensajeDelProceso, {120, 24, 377, 13}},
      {w->LUltimoError, {72, 40, 417, 25}},  {w->GBTiempos, {0, 89, 507, 60}},
      {w->LUltimoTiempo, {144, 0, 129, 13}}, {w->LTiempoTranscurrido, {144, 12, 137, 13}},
      {w->GBarraDeAvance, {4, 2, 493, 11}},  {w->PInferior, {0, 149, 507, 31}},
      {w->SBVerDetalles, {194, 5, 95, 25}},  {w->BDetenerProceso, {294, 5, 131, 25}},
      {w->BSalir, {430, 5, 75, 25}},
  };
  for (const auto& c : casos)
    EXPECT_EQ(c.control->geometry(), c.geometria) << c.control->objectName().toStdString();
  struct {
    QWidget* control;
    QPoint posicion;
  } sueltas[] = {
      {w->LMensaje, {8, 24}}, {w->LUltimo, {8, 40}},
      {w->LErrores, {8, 72}}, {w->LNumeroDeErroresProducidos, {160, 72}},
      {w->LUltimoT, {7, 0}},  {w->LTmpTrn, {7, 12}},
  };
  for (const auto& c : sueltas)
    EXPECT_EQ(c.control->pos(), c.posicion) << c.control->objectName().toStdString();
  EXPECT_EQ(w->PSuperior1->height(), 26);
  EXPECT_EQ(w->PInferior1->height(), 17);

  EXPECT_EQ(w->LMensaje->text(), QStringLiteral("Mensaje del Proceso:"));
  EXPECT_EQ(w->LUltimo->text(), QStringLiteral("Ultimo Error:"));
  EXPECT_EQ(w->LErrores->text(), QStringLiteral("Número de errores producidos:"));
  EXPECT_EQ(w->GBTiempos->title(), QStringLiteral(" Estadísticas "));
  EXPECT_EQ(w->LUltimoT->text(), QStringLiteral("Ultimo tiempo Registrado:"));
  EXPECT_EQ(w->LTmpTrn->text(), QStringLiteral("Tiempo Transcurrido:"));
  // The details show from the start: the button says what a click does.
  EXPECT_EQ(w->SBVerDetalles->text(), QStringLiteral("&Ocultar Detalles"));
  EXPECT_EQ(w->BDetenerProceso->text(), QStringLiteral("Detener Proceso"));
  EXPECT_EQ(w->BSalir->text(), QStringLiteral("&Salir"));
  for (QPushButton* b : {w->SBVerDetalles, w->BDetenerProceso, w->BSalir}) {
    EXPECT_TRUE(b->isFlat());
    EXPECT_FALSE(b->icon().isNull());
  }
  EXPECT_TRUE(w->LItemActual->font().bold());
  EXPECT_EQ(w->LItemActual->palette().color(QPalette::WindowText), QColor(0, 0, 128));
  EXPECT_TRUE(w->LItemActual->alignment() & Qt::AlignRight);
  EXPECT_TRUE(w->LUltimoError->wordWrap());
  // The percentage reads at a glance: the window's sans serif, bold, as large as the bar.
  EXPECT_EQ(w->GBarraDeAvance->font().family(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(w->GBarraDeAvance->font().pointSize(), 7);
  EXPECT_TRUE(w->GBarraDeAvance->font().bold());
  EXPECT_EQ(w->GBarraDeAvance->MinValue(), 0);
  EXPECT_EQ(w->GBarraDeAvance->MaxValue(), 0);
  EXPECT_EQ(w->GBarraDeAvance->ForeColor(), QColor(0, 255, 0));
  EXPECT_EQ(w->GBarraDeAvance->BackColor(), QColor(Qt::white));
  EXPECT_TRUE(w->GBarraDeAvance->ShowText());
}

TEST_F(Ventana, InicializarShowsTheWindowCentredAndModeless) {
  w->Inicializar(10, true);
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->isModal());
  const QRect area = w->screen()->availableGeometry();
  // The length adds the horizontal and vertical offsets. Halving odd sizes such as 507 and 181 can
  // shift the centre by a pixel on each axis, hence the tolerance of 2.
  EXPECT_LE((w->frameGeometry().center() - area.center()).manhattanLength(), 2);
  EXPECT_EQ(w->LItemActual->text(), QStringLiteral("0 de 10"));
  // The starting text has padded zeros, whereas a measured time has none: 2.045 seconds shows as
  // 0m:2s:45ms.
  EXPECT_EQ(w->LUltimoTiempo->text(), QStringLiteral("00m:00s:00ms"));
  EXPECT_EQ(w->LTiempoTranscurrido->text(), QStringLiteral("0h:00m:00s"));
  EXPECT_EQ(w->LNumeroDeErroresProducidos->text(), QStringLiteral("0"));
  // During a run only stopping is possible; Finalizar swaps the state of the two buttons.
  EXPECT_FALSE(w->BSalir->isEnabled());
  EXPECT_TRUE(w->BDetenerProceso->isEnabled());
  EXPECT_EQ(w->GBarraDeAvance->MaxValue(), 10);
}

TEST_F(Ventana, LabelsFollowEachSlowItemAtOnce) {
  w->Inicializar(3, true);
  for (int i = 1; i <= 3; ++i) {
    // The interval is passed before the start and again before the end, so that both calls repaint
    // and the labels can be checked right after each.
    ms += progress::TFrmInfoP50::kIntervaloMs;
    w->EmpleadoActual(i, QStringLiteral("Ana"));
    EXPECT_EQ(w->LItemActual->text(), QStringLiteral("%1 de 3").arg(i));
    EXPECT_EQ(w->LNombreItemActual->text(), QStringLiteral("%1   Ana").arg(i));
    // 2.045 seconds as a fraction of a day, which the label splits into 2 s and 45 ms.
    ahora += 2.045 / 86400.0;
    ms += progress::TFrmInfoP50::kIntervaloMs;
    w->EmpleadoActualTerminado();
    EXPECT_EQ(w->LUltimoTiempo->text(), QStringLiteral("0m:2s:45ms"));
    EXPECT_EQ(w->GBarraDeAvance->Progress(), i);
  }
  ms += progress::TFrmInfoP50::kIntervaloMs;
  // The third item has already ended but is still the current one, so the error text carries its
  // name.
  w->UltimoError(QStringLiteral("sin tercero"));
  EXPECT_EQ(w->LUltimoError->text(), QStringLiteral("3   Ana: sin tercero"));
  EXPECT_EQ(w->LNumeroDeErroresProducidos->text(), QStringLiteral("1"));
  w->Finalizar();  // shown at once whatever the interval
  EXPECT_EQ(w->LMensajeDelProceso->text(), QStringLiteral("PROCESO TERMINADO"));
  EXPECT_TRUE(w->BSalir->isEnabled());
  EXPECT_FALSE(w->BDetenerProceso->isEnabled());
  EXPECT_EQ(w->GBarraDeAvance->ForeColor(), QColor(0, 0, 255));
}

TEST_F(Ventana, FastItemsAreHeldBackButTheModelStaysExact) {
  int bombeos = 0;
  host::Application().SetMessagePump([&] { ++bombeos; });
  w->Inicializar(1000, true);
  // Inicializar runs the pump itself, so later counts are compared with this number and not with
  // zero.
  const int bombeosInicio = bombeos;
  EXPECT_GE(bombeosInicio, 1);
  // The model's clock advances 250 seconds here, yet ms does not move, so neither the label nor
  // the pump count may change.
  Item(500);  // all within one interval
  EXPECT_EQ(w->Model().LItemActual(), QStringLiteral("500 de 1000"));
  EXPECT_EQ(w->Model().GaugeProgress(), 500);
  EXPECT_EQ(w->LItemActual->text(), QStringLiteral("0 de 1000"));
  EXPECT_EQ(bombeos, bombeosInicio);
  // Once the interval has passed, the next item start shows the latest state and lets
  // the messages through.
  ms += progress::TFrmInfoP50::kIntervaloMs;
  // Only the start of this item finds the interval passed. Its end follows with ms unchanged,
  // which is why exactly one more pump is expected.
  Item();
  EXPECT_EQ(bombeos, bombeosInicio + 1);
  EXPECT_EQ(w->LItemActual->text(), QStringLiteral("501 de 1000"));
  // A change held back is put on screen by Refrescar (the event loop's timer calls it).
  w->UltimoError(QStringLiteral("x"));
  EXPECT_EQ(w->LNumeroDeErroresProducidos->text(), QStringLiteral("0"));
  w->Refrescar();
  EXPECT_EQ(w->LNumeroDeErroresProducidos->text(), QStringLiteral("1"));
  // The bar now counts the end of item 501 too, which came with no time passed since the repaint
  // at its start.
  EXPECT_EQ(w->GBarraDeAvance->Progress(), 501);
  // Stop, end and layout changes never wait.
  w->SBVerDetalles->click();
  EXPECT_FALSE(w->PSuperior->isVisible());
  w->BDetenerProceso->click();
  EXPECT_EQ(w->LMensajeDelProceso->text(), QStringLiteral("DETENIENDO EL PROCESO..."));
}

TEST_F(Ventana, ChangeHeldBackInASlowItemShowsAtTheItemsEnd) {
  w->Inicializar(2, true);
  ms += TFrmInfoP50::kIntervaloMs;
  w->NombreItemActual(QStringLiteral("lento"));
  ms += 1;
  w->UltimoError(QStringLiteral("sin cuenta"));  // right after a repaint: held back
  EXPECT_EQ(w->LUltimoError->text(), QString());
  ms += 2000;  // the owner works on the item
  // The end repaints because over 2000 ms have gone by, and it brings out the earlier error
  // together with its own progress.
  w->ItemActualTerminado();
  EXPECT_EQ(w->LUltimoError->text(), QStringLiteral("lento: sin cuenta"));
  EXPECT_EQ(w->LNumeroDeErroresProducidos->text(), QStringLiteral("1"));
  EXPECT_EQ(w->GBarraDeAvance->Progress(), 1);
}

TEST_F(Ventana, HeldBackChangesShowOnceTheEventLoopRuns) {
  w->Inicializar(10, true);
  Item(3);
  EXPECT_EQ(w->LItemActual->text(), QStringLiteral("0 de 10"));
  // The ms clock stays frozen, so the change can only arrive through the running event loop. The
  // wait is in real time and limited to 2 seconds, so a refresh that never comes fails the test
  // instead of hanging it.
  QElapsedTimer t;
  t.start();
  while (w->LItemActual->text() != QStringLiteral("3 de 10") && t.elapsed() < 2000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(w->LItemActual->text(), QStringLiteral("3 de 10"));
  EXPECT_EQ(w->GBarraDeAvance->Progress(), 3);
}

TEST_F(Ventana, StopButtonClearsTheFlagAndTellsTheOwner) {
  // The stop is reported in two ways, by the window's signal and by the model's callback; each
  // must fire exactly once for one click.
  int señales = 0;
  int avisos = 0;
  QObject::connect(w.get(), &TFrmInfoP50::StopRequested, [&] { ++señales; });
  w->Model().OnStopRequested = [&] { ++avisos; };
  w->Inicializar(5, true);
  w->MensajeDelProceso(QStringLiteral("Nomina"));
  w->BDetenerProceso->click();
  EXPECT_EQ(señales, 1);
  EXPECT_EQ(avisos, 1);
  EXPECT_FALSE(w->ContinuarProceso());
  // Ending a stopped run keeps the stop message; PROCESO TERMINADO appears only when the run was
  // not stopped.
  w->Finalizar();
  EXPECT_EQ(w->LMensajeDelProceso->text(), QStringLiteral("DETENIENDO EL PROCESO..."));
}

// A click that arrives while an item start lets the messages through shows at once, not
// only once the item start is over.
TEST_F(Ventana, ClicksDuringTheMessagePumpShowAtOnce) {
  w->Inicializar(5, true);
  w->MensajeDelProceso(QStringLiteral("Nomina"));
  QString mensaje;
  // Starts as true so that a pump that is never called fails the test.
  bool detalles = true;
  // Set after Inicializar, so that the clicks happen inside NombreItemActual and not during the
  // start of the run. The texts are read within the pump, because afterwards the item start itself
  // could have repainted them.
  host::Application().SetMessagePump([&] {
    w->BDetenerProceso->click();
    mensaje = w->LMensajeDelProceso->text();
    w->SBVerDetalles->click();
    detalles = w->PSuperior->isVisible();
  });
  ms += TFrmInfoP50::kIntervaloMs;
  w->NombreItemActual(QStringLiteral("a"));
  EXPECT_EQ(mensaje, QStringLiteral("DETENIENDO EL PROCESO..."));
  EXPECT_FALSE(detalles);
  EXPECT_EQ(w->size(), QSize(507, 66));
}

TEST_F(Ventana, VerDetallesTwiceGivesBackTheSizes) {
  w->Inicializar(2, true);
  w->SBVerDetalles->click();
  EXPECT_EQ(w->size(), QSize(507, 66));
  EXPECT_FALSE(w->PSuperior->isVisible());
  EXPECT_FALSE(w->PSuperior1->isVisible());
  EXPECT_EQ(w->GBTiempos->geometry(), QRect(0, 0, 507, 34));
  EXPECT_EQ(w->PInferior->geometry(), QRect(0, 34, 507, 31));
  EXPECT_TRUE(w->GBarraDeAvance->isVisible());
  EXPECT_TRUE(w->BSalir->isVisible());
  EXPECT_EQ(w->SBVerDetalles->text(), QStringLiteral("&Ver Detalles"));
  EXPECT_FALSE(w->SBVerDetalles->isChecked());  // the button shows which way it toggles
  w->SBVerDetalles->click();
  EXPECT_TRUE(w->SBVerDetalles->isChecked());
  EXPECT_EQ(w->SBVerDetalles->text(), QStringLiteral("&Ocultar Detalles"));
  EXPECT_EQ(w->size(), QSize(507, 181));
  EXPECT_TRUE(w->PSuperior->isVisible());
  EXPECT_EQ(w->GBTiempos->geometry(), QRect(0, 89, 507, 60));
  EXPECT_EQ(w->PInferior->geometry(), QRect(0, 149, 507, 31));
}

TEST_F(Ventana, SalirAndTheCloseBoxHideTheWindow) {
  w->Inicializar(1, true);
  Item();
  w->Finalizar();
  // A click on a disabled button does nothing, so Finalizar has to come first to enable BSalir.
  w->BSalir->click();
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(w->Model().Shown());
  w->Inicializar(1, true);  // a further run on the same window
  EXPECT_TRUE(w->isVisible());
  // This time the run is still going. Closing hides the window without destroying it, and the
  // model's Shown follows.
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(w->Model().Shown());
}

// The picture of the window: the filled part of the bar in the model's colour.
TEST_F(Ventana, ScreenshotShowsTheBarColour) {
  w->Inicializar(4, true);
  EXPECT_EQ(ColorDeLaBarra(), QColor(Qt::white));  // nothing done yet
  EXPECT_EQ(w->GBarraDeAvance->ForeColor(), QColor(0, 255, 0));
  // The colours after 1, 2 and 3 of 4 items: red rises to 127 and then 255 at the half, after
  // which green falls to 127.
  for (const QColor& c : {QColor(127, 255, 0), QColor(255, 255, 0), QColor(255, 127, 0)}) {
    ItemLento();
    EXPECT_EQ(ColorDeLaBarra(), c) << ColorDeLaBarra().name().toStdString();
  }
  const QImage img = w->grab().toImage();
  // The bar is 493 wide, so three quarters end near 370 and the point at 489 lies in the unfilled
  // part.
  const QPoint vacio = w->GBarraDeAvance->mapTo(w.get(), QPoint(489, 5));
  EXPECT_EQ(img.pixelColor(vacio * img.devicePixelRatio()), QColor(Qt::white));  // 3 of 4 done
  w->Finalizar();
  EXPECT_EQ(ColorDeLaBarra(), QColor(0, 0, 255));
}

// Both time labels start at the same left edge, below the group's caption.
TEST_F(Ventana, TimeLabelsAreAlignedInsideTheFrame) {
  EXPECT_EQ(w->LUltimoT->x(), w->LTmpTrn->x());
  EXPECT_GE(w->LUltimoT->y(), 0);
  EXPECT_EQ(w->LUltimoT->y(), w->LUltimoTiempo->y());
}

TEST_F(Ventana, NamesTheAccountingTypeInProgress) {
  w->Inicializar(3, true);
  w->Model().SetTipoEnProceso(QStringLiteral("N"), QStringLiteral("Nómina"));
  EXPECT_EQ(w->LTipoEnProceso->text(), QStringLiteral("Tipo: N — Nómina"));
  EXPECT_TRUE(w->LTipoEnProceso->isVisible());
  w->SBVerDetalles->click();  // still shown without the details
  EXPECT_TRUE(w->LTipoEnProceso->isVisible());
  EXPECT_LE(w->LTipoEnProceso->geometry().right(), w->SBVerDetalles->x());
}

// Escape during a run asks first; "no" leaves the run alone, "yes" stops it as the button
// does; after the run Escape closes the window.
TEST_F(Ventana, EscapeAsksWhetherToStopTheRun) {
  w->Inicializar(3, true);
  int preguntas = 0;
  bool respuesta = false;
  // Replaces the question with a scripted answer and counts how often it is asked.
  w->ConfirmarDetener = [&] {
    ++preguntas;
    return respuesta;
  };
  int avisos = 0;
  QObject::connect(w.get(), &TFrmInfoP50::StopRequested, [&] { ++avisos; });
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // sendEvent delivers before it returns and does not take ownership, so the result can be checked
  // at once and the same event sent again.
  QApplication::sendEvent(w.get(), &esc);
  EXPECT_EQ(preguntas, 1);
  EXPECT_TRUE(w->ContinuarProceso());
  respuesta = true;
  QApplication::sendEvent(w.get(), &esc);
  EXPECT_EQ(preguntas, 2);
  EXPECT_FALSE(w->ContinuarProceso());
  EXPECT_EQ(avisos, 1);
  EXPECT_EQ(w->LMensajeDelProceso->text(), QStringLiteral("DETENIENDO EL PROCESO..."));
  w->Finalizar();
  QApplication::sendEvent(w.get(), &esc);
  // The count stays at 2: once the run is over, Escape hides the window without asking.
  EXPECT_EQ(preguntas, 2);
  EXPECT_FALSE(w->isVisible());
}

// Opened over the process form that started the run, not in the middle of the screen.
TEST(VentanaFabrica, OpensOverTheWindowThatStartedTheRun) {
  QWidget forma;
  forma.setGeometry(40, 60, 674, 497);
  forma.show();
  // Declared after forma, so the model goes away before the form its window was opened over.
  TInfoP50Logic m;
  m.AttachView(progress::InfoP50WindowFactory(&forma));
  auto* w = dynamic_cast<TFrmInfoP50*>(m.View());
  ASSERT_NE(w, nullptr);
  m.Inicializar(2, true);
  EXPECT_LE((w->frameGeometry().center() - forma.frameGeometry().center()).manhattanLength(), 2);
  m.Finalizar();
}

TEST(VentanaFabrica, TheModelOwnsTheWindowItMade) {
  // Other top-level widgets may exist already, so the final count is compared with this one and
  // not with zero.
  const auto antes = QApplication::topLevelWidgets().size();
  auto m = std::make_unique<TInfoP50Logic>();
  m->AttachView(progress::InfoP50WindowFactory());
  auto* w = dynamic_cast<TFrmInfoP50*>(m->View());
  ASSERT_NE(w, nullptr);
  // The window must work on the model that made it, not on one of its own.
  EXPECT_EQ(&w->Model(), m.get());
  m->Inicializar(2, true);
  EXPECT_TRUE(w->isVisible());
  m->EmpleadoActual(7, QStringLiteral("Rosa"));
  w->Refrescar();  // the item may have come within the repaint interval
  EXPECT_EQ(w->LNombreItemActual->text(), QStringLiteral("7   Rosa"));
  m->Finalizar();
  m.reset();  // releases the window; nothing is left dangling
  EXPECT_EQ(QApplication::topLevelWidgets().size(), antes);
}

}  // namespace

namespace {

// One type's model as the generator drives it, under a window made by the run's factory.
void UnTipo(const progress::InfoP50ViewFactory& fabrica, const QString& tipo, int movimientos,
            const std::function<void(int)>& cada = {}) {
  TInfoP50Logic m;
  m.AttachView(fabrica);
  m.Inicializar(movimientos, true);
  m.MensajeDelProceso(QStringLiteral("Plano Interfaz Contable Tessora..."));
  m.SetTipoEnProceso(tipo, QStringLiteral("Nómina"));
  for (int i = 0; i < movimientos; ++i) {
    m.EmpleadoActual(7, QStringLiteral("  Cuenta: 510"));
    m.EmpleadoActualTerminado();
    if (cada) cada(i + 1);
  }
  m.Finalizar();
}

// The run's windows: each type's shows where the whole run stands with grouped digits
// and the time left, the elapsed time going on from type to type; after the last type a
// window says the files are being checked and saved, with nothing left to stop, until
// the run is over.
TEST(VentanasCorrida, TheWholeRunAtAGlanceAndTheCheckAfterTheLastType) {
  rtl::SetCurrentFormatSettings(rtl::FormatSettings::ForLocale(QStringLiteral("es_CO")));
  QWidget forma;
  forma.setGeometry(40, 60, 674, 497);
  forma.show();
  progress::TVentanasCorrida corrida(&forma, [] { return std::pair<std::int64_t, int>(3000, 2); });
  std::vector<TFrmInfoP50*> abiertas;
  corrida.OnVentana = [&](TFrmInfoP50& w) { abiertas.push_back(&w); };
  const auto fabrica = corrida.Fabrica();

  QString aMitad, restante;
  QSize tamano;
  UnTipo(fabrica, QStringLiteral("N"), 1000);
  UnTipo(fabrica, QStringLiteral("P"), 2000, [&](int i) {
    if (i != 500) return;
    TFrmInfoP50& w = *abiertas.back();
    w.Refrescar();
    aMitad = w.LAvanceCorrida->text();
    restante = w.LTiempoRestante->text();
    tamano = w.size();
    EXPECT_TRUE(w.PCorrida->isVisible());
    EXPECT_TRUE(w.BDetenerProceso->isEnabled());
    EXPECT_EQ(w.LTipoEnProceso->text(), QStringLiteral("Tipo: P — Nómina"));
  });
  EXPECT_EQ(aMitad, QStringLiteral("1.500 de 3.000 movimientos"));
  EXPECT_TRUE(restante.startsWith(QStringLiteral("Tiempo restante: "))) << restante.toStdString();
  EXPECT_EQ(tamano, QSize(507, 181 + TFrmInfoP50::kAlturaPCorrida));

  // The types are done: one window stays, saying what the run does now.
  ASSERT_EQ(abiertas.size(), 3u);
  TFrmInfoP50* cierre = corrida.VentanaDeCierre();
  ASSERT_NE(cierre, nullptr);
  EXPECT_EQ(abiertas.back(), cierre);
  EXPECT_TRUE(cierre->isVisible());
  EXPECT_EQ(cierre->LMensajeDelProceso->text(),
            QStringLiteral("Verificando y guardando los archivos…"));
  EXPECT_EQ(cierre->LAvanceCorrida->text(), QStringLiteral("3.000 de 3.000 movimientos"));
  EXPECT_FALSE(cierre->BDetenerProceso->isEnabled());
  EXPECT_FALSE(cierre->BSalir->isEnabled());
  EXPECT_EQ(cierre->GBarraDeAvance->Progress(), cierre->GBarraDeAvance->MaxValue());
  corrida.Terminar();
  EXPECT_EQ(corrida.VentanaDeCierre(), nullptr);
}

// The percentage reads on every colour the bar takes, from green through yellow and red to
// the blue of the end: black or white, whichever gives a contrast of 4.5:1 or more.
TEST_F(Ventana, ThePercentageReadsOnEveryColourOfTheBar) {
  w->Inicializar(40, true);
  for (int i = 0; i <= 40; ++i) {
    if (i == 40)
      w->Finalizar();
    else
      Item();
    w->Refrescar();
    const QColor barra = w->GBarraDeAvance->ForeColor();
    EXPECT_GE(ui::TGauge::ContrastRatio(ui::TGauge::TextColorOn(barra), barra), 4.5)
        << i << " " << barra.name().toStdString();
  }
}

}  // namespace
