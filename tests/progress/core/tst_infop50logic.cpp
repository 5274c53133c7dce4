/*
 * Drives TInfoP50Logic, the model behind a progress window, through whole runs and checks the
 * texts, gauge, bar colour, button states and view calls it produces. A run goes Inicializar, then
 * a start and an end call for each item, then Finalizar; the tests read the model's state between
 * those steps. Time comes from a hand-moved clock given to the model at construction, so spans are
 * exact and no test waits. A recording view stands in for the window where the calls themselves
 * matter, and the other tests run with no view set.
 */
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "progress/core/InfoP50Logic.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using progress::TInfoP50Logic;

// A TDateTime counts days, so milliseconds are divided by 24 * 60 * 60 * 1000 before they are
// added to one.
constexpr double kMsPorDia = 86400000.0;

// A clock the test moves by hand, so that the time texts come out exactly.
struct RelojFalso {
  // The starting moment is arbitrary, since the tests compare spans and not dates.
  rtl::TDateTime ahora = rtl::EncodeDateTime(2026, 3, 14, 9, 30, 0, 0);
  // Takes fractions and negative values; a negative one sets the clock back.
  void Avanzar(double ms) { ahora += ms / kMsPorDia; }
  TInfoP50Logic::Clock Reloj() {
    // The lambda holds a pointer to this object, not a copy of the time, so later Avanzar calls
    // are seen by the model. The clock must therefore stay in place and outlive every model that
    // uses it.
    return [this] { return ahora; };
  }
};

// Packs red into the low byte and blue into the third, so Rgb(0, 0, 255) is 0xFF0000. Arguments
// must already lie in 0..255, because nothing is masked here and a larger value would spill into
// the next colour.
int Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Plain aggregate, so the colour tables can be written as nested braces.
struct Rgb3 {
  int r, g, b;
};

// Records what the model asks of its view.
struct VistaEspia : progress::IInfoP50View {
  // One entry per Changed call, holding its bit mask of changed parts; the second argument is not
  // recorded.
  std::vector<unsigned> cambios;
  // One entry per ProcessMessages call, true where the pump was forced.
  std::vector<bool> bombeos;
  void Changed(unsigned parts, bool) override { cambios.push_back(parts); }
  void ProcessMessages(bool force) override { bombeos.push_back(force); }
};

class InfoP50Logic : public ::testing::Test {
 protected:
  // Declared before the model because members are built in order and destroyed in reverse: the
  // clock exists before the model takes its function and is still there when the model goes.
  RelojFalso reloj;
  TInfoP50Logic m{reloj.Reloj()};

  // Runs one complete item: start, let ms pass, end. The start raises the counter, the end moves
  // the gauge and the colour.
  void Item(double ms = 10) {
    m.NombreItemActual(QStringLiteral("item"));
    reloj.Avanzar(ms);
    m.ItemActualTerminado();
  }
};

TEST_F(InfoP50Logic, CreatedHiddenWithDetailsAndNoStopAllowed) {
  EXPECT_FALSE(m.ContinuarProceso());
  EXPECT_TRUE(m.VerDetalles());
  EXPECT_FALSE(m.Shown());
  EXPECT_EQ(m.GaugeMinValue(), 0);
  EXPECT_EQ(m.GaugeMaxValue(), 0);
  EXPECT_EQ(m.GaugeProgress(), 0);
  EXPECT_EQ(m.BarColor(), Rgb(0, 255, 0));  // lime
  EXPECT_EQ(m.ClientHeight(), 181);
  EXPECT_EQ(m.GBTiemposHeight(), 60);
}

// The bar's colour after Inicializar and after each ended item, then at Finalizar.
struct CasoColor {
  int items;
  // Expected colour step, 510 / items: red climbs 255 and then green falls 255, 510 units in all.
  // Four items give 127.5, and zero items give 0.
  double paso;
  // One colour per ended item; it may hold more entries than items, to run past the announced
  // total.
  std::vector<Rgb3> colores;
};

class InfoP50LogicColor : public InfoP50Logic, public ::testing::WithParamInterface<CasoColor> {};

TEST_P(InfoP50LogicColor, StepsFromGreenThroughYellowToRedThenBlue) {
  const CasoColor& c = GetParam();
  m.Inicializar(c.items, true);
  EXPECT_DOUBLE_EQ(m.PasosDeColor(), c.paso);
  EXPECT_EQ(m.BarColor(), Rgb(0, 255, 0));
  for (size_t i = 0; i < c.colores.size(); ++i) {
    Item();
    const Rgb3 e = c.colores[i];
    EXPECT_EQ(m.BarColor(), Rgb(e.r, e.g, e.b)) << "after item " << i + 1;
    // The bounds are checked on the stored doubles as well, because the packed colour keeps just
    // the low byte: an unclamped green of 85 - 170 = -85 would show as 171 and not as an obvious
    // negative.
    EXPECT_GE(m.ColorVerde(), 0.0);
    EXPECT_LE(m.ColorRojo(), 255.0);
  }
  m.Finalizar();
  EXPECT_EQ(m.BarColor(), Rgb(0, 0, 255));
}

// After an item ends, progress / total decides the channel: up to and including one half red
// rises, above it green falls. With 3 items the step is 170: 1/3 gives red 170, 2/3 gives green
// 255 - 170 = 85, 3/3 gives 85 - 170, held at 0. Red never reaches 255 there, so the last colour
// is a dark red. With 4 items, 2/4 is exactly one half and still raises red.
INSTANTIATE_TEST_SUITE_P(
    Tabla, InfoP50LogicColor,
    ::testing::Values(
        CasoColor{4, 127.5, {{127, 255, 0}, {255, 255, 0}, {255, 127, 0}, {255, 0, 0}}},
        CasoColor{2, 255.0, {{255, 255, 0}, {255, 0, 0}}},
        CasoColor{3, 170.0, {{170, 255, 0}, {170, 85, 0}, {170, 0, 0}}},
        // A single item: green falls below 0 while red is still 0, so black.
        CasoColor{1, 510.0, {{0, 0, 0}}},
        CasoColor{
            5, 102.0, {{102, 255, 0}, {204, 255, 0}, {204, 153, 0}, {204, 51, 0}, {204, 0, 0}}},
        // More items than announced: the bar stays full and the colour in its bounds.
        CasoColor{2, 255.0, {{255, 255, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}}},
        // Nothing announced: no step, the bar keeps its green (our choice).
        CasoColor{0, 0.0, {{0, 255, 0}, {0, 255, 0}}}));

// The fraction is dropped first and the low byte taken afterwards: 257.7 becomes 257 and then 1,
// while -1.0 becomes 255. -0.5 cuts to 0, so it does not wrap.
TEST_F(InfoP50Logic, ColourFromDoublesCutsTowardZeroAndKeepsLowByte) {
  struct {
    double r, g, b;
    int esperado;
  } casos[] = {
      {127.5, 255.0, 0.0, Rgb(127, 255, 0)}, {127.99, 0.999, 254.5, Rgb(127, 0, 254)},
      {256.0, 0.0, 0.0, Rgb(0, 0, 0)},       {257.7, 511.0, 0.0, Rgb(1, 255, 0)},
      {-1.0, 0.0, 0.0, Rgb(255, 0, 0)},      {-0.5, 0.0, 0.0, Rgb(0, 0, 0)},
  };
  for (const auto& c : casos)
    EXPECT_EQ(TInfoP50Logic::ColorDe(c.r, c.g, c.b), c.esperado) << c.r << "," << c.g << "," << c.b;
}

// The gauge takes the given position, but the colour moves one step per call however far the jump
// goes. The step here is 127.5, so green goes 255, 127.5, 0, and red then rises to 127.5, shown as
// 127.
TEST_F(InfoP50Logic, ProgressJumpMovesTheColourByOneStep) {
  m.Inicializar(4, true);
  m.NombreItemActual(QStringLiteral("a"));
  m.EmpleadoActualTerminado(3);  // 3 / 4 > 0.5: green falls once
  EXPECT_EQ(m.GaugeProgress(), 3);
  EXPECT_EQ(m.BarColor(), Rgb(0, 127, 0));
  m.EmpleadoActualTerminado(99);  // kept within the gauge
  EXPECT_EQ(m.GaugeProgress(), 4);
  EXPECT_EQ(m.BarColor(), Rgb(0, 0, 0));
  m.EmpleadoActualTerminado(-3);
  EXPECT_EQ(m.GaugeProgress(), 0);
  // 0 / 4 is not above one half: red rises.
  EXPECT_EQ(m.BarColor(), Rgb(127, 0, 0));
}

TEST_F(InfoP50Logic, CounterReadsItemOfTotal) {
  m.Inicializar(5, true);
  EXPECT_EQ(m.LItemActual(), QStringLiteral("0 de 5"));
  m.NombreItemActual(QStringLiteral("uno"));
  EXPECT_EQ(m.LItemActual(), QStringLiteral("1 de 5"));
  m.ItemActualTerminado();
  EXPECT_EQ(m.LItemActual(), QStringLiteral("1 de 5"));  // only starts count
  for (int i = 2; i <= 5; ++i) Item();
  EXPECT_EQ(m.LItemActual(), QStringLiteral("5 de 5"));
  EXPECT_EQ(m.GaugeProgress(), 5);
  // The counter may pass the announced total, whereas the gauge is held at its maximum.
  m.NombreItemActual(QStringLiteral("sobra"));
  EXPECT_EQ(m.LItemActual(), QStringLiteral("6 de 5"));
  m.ItemActualTerminado();
  EXPECT_EQ(m.GaugeProgress(), 5);
  EXPECT_EQ(m.GaugePercentDone(), 100);
  // An explicit number replaces the counter instead of adding one to it.
  m.NombreItemActual(QStringLiteral("x"), 42);
  EXPECT_EQ(m.LItemActual(), QStringLiteral("42 de 5"));
  EXPECT_EQ(m.ItemActual(), 42);
  EXPECT_EQ(m.LNombreItemActual(), QStringLiteral("x"));
}

// Halves round away from zero: 12.5 gives 13, where rounding to even would give 12, and -7.5 gives
// -8. The 13-digit identification does not fit in 32 bits, so the conversion needs a wider
// integer.
TEST_F(InfoP50Logic, EmployeeNameIsRoundedIdentificationThreeBlanksAndName) {
  struct {
    double id;
    const char* nombre;
    const char* esperado;
  } casos[] = {
      {12, "Juan", "12   Juan"}, {12.5, "Ana", "13   Ana"},
      {12.4, "", "12   "},       {1234567890123.0, "Luis", "1234567890123   Luis"},
      {-7.5, "N", "-8   N"},
  };
  m.Inicializar(10, true);
  for (const auto& c : casos) {
    m.EmpleadoActual(c.id, QString::fromUtf8(c.nombre));
    EXPECT_EQ(m.LNombreItemActual(), QString::fromUtf8(c.esperado));
  }
  // Five starts from the table with no end call between them: starting is enough to count.
  EXPECT_EQ(m.LItemActual(), QStringLiteral("5 de 10"));
  m.EmpleadoActual(99, QStringLiteral("Eva"), 8);
  EXPECT_EQ(m.LNombreItemActual(), QStringLiteral("99   Eva"));
  EXPECT_EQ(m.LItemActual(), QStringLiteral("8 de 10"));
  // A caption and a name given apart read as the two joined, and count as the next item;
  // a name given whole afterwards carries no caption.
  const QString cuenta = QStringLiteral("  Cuenta: ");
  // The caption brings its own two leading blanks, which add to the three of the separator, hence
  // five in the expected text. The counter goes on from the explicit 8 to 9.
  m.EmpleadoActual(3, cuenta, QStringLiteral("510572"));
  EXPECT_EQ(m.LNombreItemActual(), QStringLiteral("3     Cuenta: 510572"));
  EXPECT_EQ(m.LItemActual(), QStringLiteral("9 de 10"));
  m.EmpleadoActual(3, cuenta, QStringLiteral("237010"));
  EXPECT_EQ(m.LNombreItemActual(), QStringLiteral("3     Cuenta: 237010"));
  m.EmpleadoActual(4, QStringLiteral("Eva"));
  EXPECT_EQ(m.LNombreItemActual(), QStringLiteral("4   Eva"));
}

// Fields carry no leading zeros, so 2045 ms reads 2s:45ms. Adding a fraction of a day to a date is
// not exact in a double, so the span has to be rounded to the millisecond; cutting it could show
// 44.
TEST_F(InfoP50Logic, ItemTimeShowsMinutesSecondsAndMilliseconds) {
  struct {
    double ms;
    const char* esperado;
  } casos[] = {
      {0, "0m:0s:0ms"},           {2045, "0m:2s:45ms"},
      {3723500, "2m:3s:500ms"},  // 1 h 2 min 3.5 s: the hours are not shown
      {3599999, "59m:59s:999ms"}, {86400000 + 61001, "1m:1s:1ms"},  // nor whole days
  };
  m.Inicializar(100, true);
  for (const auto& c : casos) {
    m.NombreItemActual(QStringLiteral("i"));
    reloj.Avanzar(c.ms);
    m.ItemActualTerminado();
    EXPECT_EQ(m.LUltimoTiempo(), QString::fromLatin1(c.esperado)) << c.ms;
  }
}

// Hours are unpadded and run to 23, minutes and seconds have two digits. The separator is read
// from the current format settings, so the test changes those for each case.
TEST_F(InfoP50Logic, ElapsedTimeUsesHourPatternAndLocaleTimeSeparator) {
  struct {
    double ms;
    QChar separador;
    const char* esperado;
  } casos[] = {
      {65000, u':', "0h:01m:05s"},
      {25 * 3600000.0, u':', "1h:00m:00s"},  // 25 hours: whole days are not shown
      {13 * 3600000.0 + 5 * 60000 + 7000, u':', "13h:05m:07s"},
      {65000, u'.', "0h.01m.05s"},
  };
  // The settings outlive this test, so they are saved here and put back after the loop; otherwise
  // the '.' of the last case would leak into later tests.
  const rtl::FormatSettings antes = rtl::CurrentFormatSettings();
  for (const auto& c : casos) {
    rtl::FormatSettings fs = antes;
    fs.TimeSeparator = c.separador;
    rtl::SetCurrentFormatSettings(fs);
    // A new model per case, so that no start time carries over from the previous one.
    TInfoP50Logic run(reloj.Reloj());
    run.Inicializar(3, true);
    // Holds for the '.' case too: the initial text is fixed and does not follow the separator.
    EXPECT_EQ(run.LTiempoTranscurrido(), QStringLiteral("0h:00m:00s"));
    run.NombreItemActual(QStringLiteral("a"));  // the run's clock starts here
    reloj.Avanzar(c.ms);
    run.ItemActualTerminado();
    EXPECT_EQ(run.LTiempoTranscurrido(), QString::fromLatin1(c.esperado)) << c.ms;
  }
  rtl::SetCurrentFormatSettings(antes);
}

// An end earlier than its start gives a negative span, which both time texts show as zero.
TEST_F(InfoP50Logic, ClockPutBackShowsZeroSpans) {
  m.Inicializar(2, true);
  m.NombreItemActual(QStringLiteral("a"));
  reloj.Avanzar(-5000);
  m.ItemActualTerminado();
  EXPECT_EQ(m.LUltimoTiempo(), QStringLiteral("0m:0s:0ms"));
  EXPECT_EQ(m.LTiempoTranscurrido(), QStringLiteral("0h:00m:00s"));
}

TEST_F(InfoP50Logic, InicializarWithResetPreparesAFreshRun) {
  m.Inicializar(3, true);
  EXPECT_TRUE(m.Shown());
  EXPECT_TRUE(m.ContinuarProceso());
  EXPECT_FALSE(m.BSalirEnabled());
  EXPECT_TRUE(m.BDetenerProcesoEnabled());
  EXPECT_EQ(m.LNombreItemActual(), QString());
  // The placeholder has two digits per field, unlike a measured zero, which reads 0m:0s:0ms.
  EXPECT_EQ(m.LUltimoTiempo(), QStringLiteral("00m:00s:00ms"));
  EXPECT_EQ(m.LTiempoTranscurrido(), QStringLiteral("0h:00m:00s"));
  EXPECT_EQ(m.LNumeroDeErroresProducidos(), QStringLiteral("0"));
  EXPECT_EQ(m.LMensajeDelProceso(), QString());
  EXPECT_EQ(m.GaugeMaxValue(), 3);
  EXPECT_EQ(m.GaugeProgress(), 0);
  EXPECT_EQ(m.ItemsAProcesar(), 3);
}

// Of the 93 seconds after the first run only the last 2 count. The 60 between runs and the 30
// before the first item are left out, because with a reset the start time is taken at the first
// item and not in Inicializar.
TEST_F(InfoP50Logic, SecondRunWithResetStartsItsClockAtItsFirstItem) {
  m.Inicializar(2, true);
  Item(1000);
  m.UltimoError(QStringLiteral("malo"));
  m.Finalizar();
  reloj.Avanzar(60000);
  m.Inicializar(2, true);
  reloj.Avanzar(30000);  // before the first item: not counted
  m.NombreItemActual(QStringLiteral("b"));
  reloj.Avanzar(2000);
  m.ItemActualTerminado();
  EXPECT_EQ(m.LTiempoTranscurrido(), QStringLiteral("0h:00m:02s"));
  EXPECT_EQ(m.NumeroDeErroresProducidos(), 0);
  EXPECT_EQ(m.LUltimoError(), QString());
  EXPECT_FALSE(m.BSalirEnabled());
}

TEST_F(InfoP50Logic, InicializarWithoutResetKeepsTheRunGoing) {
  m.Inicializar(2, true);
  m.MensajeDelProceso(QStringLiteral("Nomina"));
  m.NombreItemActual(QStringLiteral("a"));
  reloj.Avanzar(5000);
  m.ItemActualTerminado();
  m.UltimoError(QStringLiteral("sin cuenta"));
  m.Finalizar();
  // Kept to prove that the second Inicializar leaves the start time alone; exact comparison works
  // because the value is not recomputed.
  const rtl::TDateTime inicio = m.HoraDeInicioTrans();

  reloj.Avanzar(10000);
  m.Inicializar(4, false);
  EXPECT_EQ(m.NumeroDeErroresProducidos(), 1);
  EXPECT_EQ(m.LUltimoError(), QStringLiteral("a: sin cuenta"));
  EXPECT_EQ(m.LUltimoTiempo(), QStringLiteral("0m:5s:0ms"));
  // Ten more seconds have passed, yet the text still reads 5: Inicializar without reset does not
  // refresh it.
  EXPECT_EQ(m.LTiempoTranscurrido(), QStringLiteral("0h:00m:05s"));
  EXPECT_TRUE(m.BSalirEnabled());  // as Finalizar left them
  EXPECT_FALSE(m.BDetenerProcesoEnabled());
  // Finalizar does not lower this flag; in these tests the stop button does.
  EXPECT_TRUE(m.ContinuarProceso());
  EXPECT_EQ(m.HoraDeInicioTrans(), inicio);
  // Still refreshed: counter, message, gauge and colour.
  EXPECT_EQ(m.LItemActual(), QStringLiteral("0 de 4"));
  EXPECT_EQ(m.LMensajeDelProceso(), QString());
  EXPECT_EQ(m.GaugeMaxValue(), 4);
  EXPECT_EQ(m.BarColor(), Rgb(0, 255, 0));

  m.NombreItemActual(QStringLiteral("b"));
  reloj.Avanzar(1000);
  m.ItemActualTerminado();
  // 5 s of the first item, 10 s of pause and 1 s of the second make 16, since the start time was
  // kept.
  EXPECT_EQ(m.LTiempoTranscurrido(), QStringLiteral("0h:00m:16s"));  // from the earlier run
}

TEST_F(InfoP50Logic, StopButtonFreezesTheMessageAndRaisesStopRequested) {
  int pedidos = 0;
  m.OnStopRequested = [&] {
    ++pedidos;
    EXPECT_FALSE(m.ContinuarProceso());  // the flag is down when the owner hears of it
  };
  m.Inicializar(3, true);
  m.MensajeDelProceso(QStringLiteral("Procesando Nomina"));
  Item();
  m.BDetenerProcesoClick();
  EXPECT_EQ(pedidos, 1);
  EXPECT_FALSE(m.ContinuarProceso());
  EXPECT_EQ(m.LMensajeDelProceso(), QStringLiteral("DETENIENDO EL PROCESO..."));
  // After a stop, new messages are dropped, including the closing text of Finalizar, so the user
  // keeps seeing that the stop was taken.
  m.MensajeDelProceso(QStringLiteral("otra cosa"));
  // The model still accepts items after a stop. Ending the loop is up to the caller, who has to
  // look at ContinuarProceso.
  Item();
  m.Finalizar();
  EXPECT_EQ(m.LMensajeDelProceso(), QStringLiteral("DETENIENDO EL PROCESO..."));
  EXPECT_FALSE(m.ContinuarProceso());
  EXPECT_TRUE(m.BSalirEnabled());
  EXPECT_EQ(m.BarColor(), Rgb(0, 0, 255));

  // Without reset the flag stays down; with reset the run may go on again.
  m.Inicializar(3, false);
  EXPECT_FALSE(m.ContinuarProceso());
  m.Inicializar(3, true);
  EXPECT_TRUE(m.ContinuarProceso());
  EXPECT_EQ(m.LMensajeDelProceso(), QString());
}

TEST_F(InfoP50Logic, FinalizarShowsProcessEnded) {
  m.Inicializar(1, true);
  Item();
  reloj.Avanzar(3000);
  m.Finalizar();
  EXPECT_EQ(m.LMensajeDelProceso(), QStringLiteral("PROCESO TERMINADO"));
  // Finalizar refreshes the elapsed time itself: 10 ms of the item plus 3000 ms after it cut down
  // to 3 seconds.
  EXPECT_EQ(m.LTiempoTranscurrido(), QStringLiteral("0h:00m:03s"));
  EXPECT_TRUE(m.BSalirEnabled());
  EXPECT_FALSE(m.BDetenerProcesoEnabled());
  m.BSalirClick();
  EXPECT_FALSE(m.Shown());
}

// The prefix is the item text as displayed, identification included. An empty error clears the
// text but leaves the count as it was, so the number stays the total for the run.
TEST_F(InfoP50Logic, LastErrorNamesTheItemAndCountsOnlyRealErrors) {
  m.Inicializar(3, true);
  m.EmpleadoActual(12, QStringLiteral("Juan"));
  m.UltimoError(QStringLiteral("Cuenta no existe"));
  EXPECT_EQ(m.LUltimoError(), QStringLiteral("12   Juan: Cuenta no existe"));
  EXPECT_EQ(m.LNumeroDeErroresProducidos(), QStringLiteral("1"));
  m.UltimoError(QString());
  EXPECT_EQ(m.LUltimoError(), QString());
  EXPECT_EQ(m.NumeroDeErroresProducidos(), 1);
  m.NombreItemActual(QStringLiteral("otro"));
  m.UltimoError(QStringLiteral("x"));
  EXPECT_EQ(m.LUltimoError(), QStringLiteral("otro: x"));
  EXPECT_EQ(m.LNumeroDeErroresProducidos(), QStringLiteral("2"));
}

TEST_F(InfoP50Logic, DetailsToggledTwiceGivesBackTheSizes) {
  m.SBVerDetallesClick();
  EXPECT_FALSE(m.VerDetalles());
  EXPECT_FALSE(m.PSuperiorVisible());
  EXPECT_FALSE(m.PSuperior1Visible());
  // Hiding the details takes a fixed 115 off the window and 26 off the times box; showing them
  // adds the same amounts back, so toggling does not drift.
  EXPECT_EQ(m.ClientHeight(), 181 - 115);
  EXPECT_EQ(m.GBTiemposHeight(), 60 - 26);
  m.SBVerDetallesClick();
  EXPECT_TRUE(m.VerDetalles());
  EXPECT_TRUE(m.PSuperiorVisible());
  EXPECT_EQ(m.ClientHeight(), 181);
  EXPECT_EQ(m.GBTiemposHeight(), 60);
}

// Our choices for counts no caller passes: a negative one is taken as 0, and 0 makes
// no division by zero.
TEST_F(InfoP50Logic, EmptyAndNegativeCountsGiveAnEmptyRun) {
  // The last value is the smallest int, written as a subtraction because 2147483648 does not fit
  // in an int. Negating it would overflow, so it checks that the clamp to 0 works without a sign
  // change.
  for (int n : {0, -5, -2147483647 - 1}) {
    TInfoP50Logic run(reloj.Reloj());
    run.Inicializar(n, true);
    EXPECT_EQ(run.ItemsAProcesar(), 0) << n;
    EXPECT_EQ(run.LItemActual(), QStringLiteral("0 de 0"));
    EXPECT_EQ(run.GaugeMaxValue(), 0);
    EXPECT_DOUBLE_EQ(run.PasosDeColor(), 0.0);
    // An item that arrives in an empty run is still named and counted, but the gauge has no room
    // to move and a step of 0 leaves the colour green.
    run.EmpleadoActual(1, QStringLiteral("inesperado"));
    run.EmpleadoActualTerminado();
    EXPECT_EQ(run.LItemActual(), QStringLiteral("1 de 0"));
    EXPECT_EQ(run.GaugeProgress(), 0);
    EXPECT_EQ(run.GaugePercentDone(), 0);
    EXPECT_EQ(run.BarColor(), Rgb(0, 255, 0));
    run.Finalizar();
    EXPECT_EQ(run.BarColor(), Rgb(0, 0, 255));
  }
}

TEST_F(InfoP50Logic, MessagesArePumpedAtInicializarAndEachItemStartOnly) {
  auto espia = std::make_unique<VistaEspia>();
  // SetView takes ownership, so this plain pointer is valid only while the model keeps the view.
  VistaEspia* v = espia.get();
  m.SetView(std::move(espia));
  m.Inicializar(2, true);
  // Once from the item start inside Inicializar, once forced at its end.
  EXPECT_EQ(v->bombeos, (std::vector<bool>{false, true}));
  v->bombeos.clear();
  m.NombreItemActual(QStringLiteral("a"));
  EXPECT_EQ(v->bombeos, std::vector<bool>{false});
  m.ItemActualTerminado();
  m.UltimoError(QStringLiteral("e"));
  m.MensajeDelProceso(QStringLiteral("m"));
  m.Finalizar();
  // Still the single pump of the item start: the end, the error, the message and Finalizar added
  // none.
  EXPECT_EQ(v->bombeos.size(), 1u);
  // Parts may be reported over several calls, so the masks are joined before checking that every
  // bit of the two groups turned up at some point.
  unsigned todo = 0;
  for (unsigned c : v->cambios) todo |= c;
  EXPECT_EQ(todo & progress::kInfoP50RunStarted, progress::kInfoP50RunStarted);
  EXPECT_EQ(todo & progress::kInfoP50RunEnded, progress::kInfoP50RunEnded);
}

// A factory that returns null and an empty factory both leave the model without a view, and a
// whole run must still work and keep its state.
TEST_F(InfoP50Logic, FactoryMayGiveNoView) {
  m.AttachView([](TInfoP50Logic&) { return std::unique_ptr<progress::IInfoP50View>(); });
  EXPECT_EQ(m.View(), nullptr);
  m.AttachView({});
  EXPECT_EQ(m.View(), nullptr);
  m.Inicializar(1, true);
  Item();
  m.Finalizar();
  EXPECT_EQ(m.BarColor(), Rgb(0, 0, 255));
}

}  // namespace

namespace {

// The generator names the type it works on; the view hears of it once per change.
TEST(InfoP50LogicTipo, NamesTheAccountingTypeInProgress) {
  const struct {
    const char* tipo;
    const char* etiqueta;
    const char* texto;
  } casos[] = {
      {"N", "Nómina", "Tipo: N — Nómina"},
      {" n ", "Nómina", "Tipo: n — Nómina"},
      {"X", "", "Tipo: X"},
      {"", "Nómina", ""},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(TInfoP50Logic::TextoTipo(QString::fromUtf8(c.tipo), QString::fromUtf8(c.etiqueta)),
              QString::fromUtf8(c.texto))
        << c.tipo;
  }
  TInfoP50Logic m;
  auto espia = std::make_unique<VistaEspia>();
  VistaEspia* v = espia.get();
  m.SetView(std::move(espia));
  m.SetTipoEnProceso(QStringLiteral("N"), QStringLiteral("Nómina"));
  EXPECT_EQ(m.LTipoEnProceso(), QStringLiteral("Tipo: N — Nómina"));
  // ASSERT and not EXPECT, because the next line reads element 0 and must not run on an empty
  // vector.
  ASSERT_EQ(v->cambios.size(), 1u);
  EXPECT_TRUE(v->cambios[0] & progress::kInfoP50LTipo);
  m.SetTipoEnProceso(QStringLiteral("N"), QStringLiteral("Nómina"));  // no change, no call
  EXPECT_EQ(v->cambios.size(), 1u);
  // An empty type clears the text, so no stale type stays on display.
  m.SetTipoEnProceso(QString());
  EXPECT_TRUE(m.LTipoEnProceso().isEmpty());
}

}  // namespace
