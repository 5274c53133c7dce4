/*
 * Checks the view that draws the progress model as a single terminal line. Most tests collect the
 * bytes it writes in a buffer, or ask it for the line directly, and use two hand-moved clocks: one
 * for the model's times and one for the pace of redrawing. The last tests give the factory real
 * streams, a plain file where it must stay silent and a pseudo-terminal where it must draw.
 */
#include "progress/core/InfoP50Logic.h"
#include "progress/core/InfoP50Terminal.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

using progress::TInfoP50Logic;
using progress::TInfoP50Terminal;
using progress::TInfoP50TerminalOptions;

// Takes the place of the output stream. The sink keeps a pointer to this object, so it has to
// outlive any view that writes to it. Each call counts as one write, whatever its length.
struct Pantalla {
  QByteArray todo;
  int escrituras = 0;
  TInfoP50Terminal::Sink Sink() {
    return [this](const QByteArray& b) {
      todo += b;
      ++escrituras;
    };
  }
};

struct Fixture : ::testing::Test {
  // Days for the model, whereas ms below feeds only the view's redraw limit; moving one leaves the
  // other still. Both clocks and pantalla are declared before m so that they outlive it: a view
  // dropped in the middle of a run still writes a newline.
  rtl::TDateTime ahora = 46000.5;
  qint64 ms = 0;
  Pantalla pantalla;
  TInfoP50Logic m{[this] { return ahora; }};

  // With ten cells, each stands for 10%. The model owns the view; the pointer returned is only for
  // asking it for its line and ends with the attachment.
  TInfoP50Terminal* Adjuntar(bool color) {
    TInfoP50TerminalOptions o;
    o.trueColor = color;
    o.barWidth = 10;
    auto v = std::make_unique<TInfoP50Terminal>(m, pantalla.Sink(), o, [this] { return ms; });
    TInfoP50Terminal* raw = v.get();
    m.SetView(std::move(v));
    return raw;
  }
  void Item() {
    m.NombreItemActual(QStringLiteral("i"));
    ahora += 1.0 / 86400.0;  // a second per item
    m.ItemActualTerminado();
  }
};

using InfoP50Terminal = Fixture;

TEST_F(InfoP50Terminal, LineShowsCounterBarInModelColourAndElapsedTime) {
  TInfoP50Terminal* t = Adjuntar(true);
  m.Inicializar(4, true);
  Item();
  Item();
  m.UltimoError(QStringLiteral("x"));
  // Built from the model's present state, without regard to the redraw limit: the millisecond
  // clock has not moved since Inicializar, yet both items are in it.
  const QByteArray linea = t->RenderLine();
  EXPECT_TRUE(linea.contains("2 de 4")) << linea.constData();
  EXPECT_TRUE(linea.contains("50%"));
  EXPECT_TRUE(linea.contains("0h:00m:02s"));
  EXPECT_TRUE(linea.contains("errores: 1"));
  // Yellow after half the items, 24-bit foreground; five of ten cells filled.
  EXPECT_TRUE(
      linea.contains("\x1b[38;2;255;255;0m\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88"
                     "\xe2\x96\x88\x1b[0m\xc2\xb7"));
  m.Finalizar();
  EXPECT_TRUE(t->RenderLine().contains("\x1b[38;2;0;0;255m"));
  EXPECT_TRUE(t->RenderLine().contains("PROCESO TERMINADO"));
}

TEST_F(InfoP50Terminal, PlainBarWithoutColourSupport) {
  TInfoP50Terminal* t = Adjuntar(false);
  m.Inicializar(4, true);
  Item();
  const QByteArray linea = t->RenderLine();
  EXPECT_FALSE(linea.contains('\x1b'));
  // One of four is 2.5 cells out of ten, cut to two.
  EXPECT_TRUE(linea.contains("[##--------] 1 de 4 25%")) << linea.constData();
}

// What the line takes on screen: characters, not bytes, and no colour sequences.
int Ancho(const QByteArray& linea) {
  // Decoding first makes a block of three bytes count as one character. Only sequences that end in
  // m are removed, so any other escape sequence would add to the width.
  QString s = QString::fromUtf8(linea);
  s.remove(QRegularExpression(QStringLiteral("\x1b\\[[0-9;]*m")));
  return static_cast<int>(s.size());
}

// When room is short the message goes as a whole, while counter, percentage, time and errors stay:
// those take 36 of the 44 characters allowed at 45 columns. Control characters in the message must
// not come through, since a carriage return or a clear-screen sequence would act on the terminal.
TEST_F(InfoP50Terminal, LineFitsTheTerminalWidth) {
  m.Inicializar(123456, true);
  m.MensajeDelProceso(QStringLiteral("Generando el archivo de Parafiscales\r\x1b[2J"));
  for (int i = 0; i < 3; ++i) m.UltimoError(QStringLiteral("e"));
  struct {
    int columnas;
    bool conMensaje;
  } casos[] = {{200, true}, {100, true}, {80, false}, {45, false}};
  for (const auto& c : casos) {
    TInfoP50TerminalOptions o;
    o.trueColor = true;
    o.columns = c.columnas;
    // Not attached to the model and given an empty sink, so it hears of no changes. The line still
    // comes out right because the view reads the model when it draws.
    TInfoP50Terminal t(m, {}, o, [] { return qint64(0); });
    const QByteArray linea = t.RenderLine();
    EXPECT_LT(Ancho(linea), c.columnas) << linea.constData();
    EXPECT_EQ(linea.contains("Generando el archivo"), c.conMensaje) << c.columnas;
    EXPECT_FALSE(linea.contains('\r'));
    EXPECT_FALSE(linea.contains("\x1b[2J"));
    EXPECT_TRUE(linea.contains("0 de 123456 0% 0h:00m:00s errores: 3"));
  }
}

TEST(InfoP50TerminalColour, TrueColourOnlyWhenAskedForAndNotRefused) {
  // The environment belongs to the whole process, so the values are read before the table
  // overwrites them and put back afterwards.
  const QByteArray colorterm = qgetenv("COLORTERM");
  const QByteArray nocolor = qgetenv("NO_COLOR");
  struct {
    const char* colorterm;
    const char* nocolor;
    bool esperado;
  } casos[] = {{"truecolor", "", true},
               {"24bit", "", true},
               {"", "", false},
               {"256", "", false},
               {"truecolor", "1", false}};
  for (const auto& c : casos) {
    qputenv("COLORTERM", c.colorterm);
    qputenv("NO_COLOR", c.nocolor);
    EXPECT_EQ(progress::TerminalSupportsTrueColor(), c.esperado) << c.colorterm << c.nocolor;
  }
  qputenv("COLORTERM", colorterm);
  // A null array means the variable was not set, which differs from set but empty, so it is
  // removed again in that case.
  if (nocolor.isNull())
    qunsetenv("NO_COLOR");
  else
    qputenv("NO_COLOR", nocolor);
}

// Twenty a second means 50 ms between drawings: at 49 ms nothing is written, and one more
// millisecond lets the next item through. That item is number 300 + 1 + 1 = 302.
TEST_F(InfoP50Terminal, RedrawsAtMostTwentyTimesASecond) {
  Adjuntar(true);
  m.Inicializar(1000, true);
  EXPECT_EQ(pantalla.escrituras, 1);
  for (int i = 0; i < 300; ++i) Item();  // no time passes on the monotonic clock
  EXPECT_EQ(pantalla.escrituras, 1);
  ms += 49;
  Item();
  EXPECT_EQ(pantalla.escrituras, 1);
  ms += 1;
  Item();
  EXPECT_EQ(pantalla.escrituras, 2);
  EXPECT_TRUE(pantalla.todo.endsWith("\x1b[K"));
  EXPECT_TRUE(pantalla.todo.contains("302 de 1000"));  // the latest state, not a stale one
  m.Finalizar();  // the last state is always drawn, and the line ended
  // Finalizar adds two writes to the two before it, although no time has passed since the last
  // drawing.
  EXPECT_EQ(pantalla.escrituras, 4);
  EXPECT_TRUE(pantalla.todo.endsWith("\n"));
  EXPECT_TRUE(pantalla.todo.contains("302 de 1000"));
  const int antes = pantalla.escrituras;
  ms += 1000;
  m.MensajeDelProceso(QStringLiteral("fuera de la corrida"));
  EXPECT_EQ(pantalla.escrituras, antes);  // nothing between runs
}

TEST_F(InfoP50Terminal, LineCutShortStillEndsWithNewline) {
  Adjuntar(false);
  m.Inicializar(3, true);
  Item();
  // Dropping the view in the middle of a run has to end the open line, or whatever is printed next
  // would follow on from it.
  m.SetView(nullptr);
  EXPECT_TRUE(pantalla.todo.endsWith("\n"));
}

TEST(InfoP50TerminalFactory, SilentWhenTheStreamIsNotATerminal) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  TInfoP50Logic m;
  m.AttachView(progress::InfoP50TerminalFactory(f));
  EXPECT_EQ(m.View(), nullptr);
  m.Inicializar(2, true);
  m.Finalizar();
  // The position is still 0 after a full run, so not a single byte went to the file.
  EXPECT_EQ(std::ftell(f), 0L);
  std::fclose(f);
}

TEST(InfoP50TerminalFactory, DrawsOnATerminal) {
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  // grantpt and unlockpt have to succeed before the other end can be opened.
  const int maestro = posix_openpt(O_RDWR | O_NOCTTY);
  if (maestro < 0 || grantpt(maestro) != 0 || unlockpt(maestro) != 0)
    GTEST_SKIP() << "no pseudo-terminal here";
  const int esclavo = open(ptsname(maestro), O_RDWR | O_NOCTTY);
  ASSERT_GE(esclavo, 0);
  std::FILE* f = fdopen(esclavo, "w");
  ASSERT_NE(f, nullptr);
  {
    // The inner block ends the model, and its view with it, while the stream is still open.
    TInfoP50Logic m;
    m.AttachView(progress::InfoP50TerminalFactory(f));
    ASSERT_NE(m.View(), nullptr);
    m.Inicializar(3, true);
    m.Finalizar();
  }
  QByteArray leido;
  char buf[512];
  pollfd p{maestro, POLLIN, 0};
  // The other end stays open, so no end of file will come; 200 ms without data is what ends the
  // loop.
  while (poll(&p, 1, 200) > 0) {
    const ssize_t n = read(maestro, buf, sizeof buf);
    if (n <= 0) break;
    leido.append(buf, static_cast<int>(n));
  }
  EXPECT_TRUE(leido.contains("0 de 3")) << leido.constData();
  EXPECT_TRUE(leido.contains("PROCESO TERMINADO"));
  // Closes esclavo too, since fdopen handed that descriptor to the stream.
  std::fclose(f);
  close(maestro);
}

}  // namespace
