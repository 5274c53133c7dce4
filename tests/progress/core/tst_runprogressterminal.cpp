#include "platform/rtl/FormatSettings.h"
#include "progress/core/InfoP50Logic.h"
#include "progress/core/RunProgress.h"
#include "progress/core/RunProgressTerminal.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <memory>

namespace {

using progress::TBarraCorrida;
using progress::TInfoP50Logic;

// The lines drawn, without colour codes, each redraw one entry.
QStringList Lineas(const QByteArray& todo) {
  QString t = QString::fromUtf8(todo);
  // Any final letter is accepted, so sequences that erase are taken out along with the colours.
  t.remove(QRegularExpression(QStringLiteral("\x1b\\[[0-9;]*[A-Za-z]")));
  QStringList out;
  for (const QString& l : t.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts))
    out << l;
  return out;
}

struct Corrida {
  QByteArray pantalla;
  qint64 ms = 0;
  std::unique_ptr<TBarraCorrida> barra;

  explicit Corrida(int columnas) {
    barra = std::make_unique<TBarraCorrida>([this](const QByteArray& b) { pantalla += b; },
                                            columnas, true, [this] { return ms; }, 0);
  }

  // One type's window as the run drives it, under the label the run gives the type: its
  // movements, one a millisecond.
  void Tipo(const QString& tipo, const char* etiqueta, int movimientos, int hasta = -1) {
    TInfoP50Logic ventana;
    ventana.SetView(barra->VistaDeTipo(ventana));
    ventana.Inicializar(movimientos, true);
    ventana.MensajeDelProceso(QStringLiteral("Plano Interfaz Contable Tessora..."));
    ventana.SetTipoEnProceso(tipo, QString::fromUtf8(etiqueta));
    for (int i = 0; i < (hasta < 0 ? movimientos : hasta); ++i) {
      ms += 1;
      ventana.EmpleadoActual(7, QStringLiteral("  Cuenta: 510"));
      ventana.EmpleadoActualTerminado();
    }
    ventana.Finalizar();
  }

  // A run of three types, 600 movements, that ends well.
  void TresTipos() {
    barra->SetTotales(600, 3);
    Tipo(QStringLiteral("A"), "Parafiscales", 100);
    Tipo(QStringLiteral("N"), "Nómina", 300);
    Tipo(QStringLiteral("P"), "Provisiones", 200);
    barra->Terminar(QStringLiteral("Proceso Terminado Exitosamente"));
  }
};

TEST(RunProgressTerminal, OneLineForTheWholeRunThatKeepsItsLength) {
  for (int columnas : {200, 120, 90}) {
    Corrida c(columnas);
    c.TresTipos();
    const QStringList lineas = Lineas(c.pantalla);
    ASSERT_GT(lineas.size(), 10) << columnas;
    for (int i = 0; i + 1 < lineas.size(); ++i) {
      EXPECT_EQ(lineas[i].size(), lineas[0].size()) << columnas << ": " << lineas[i].toStdString();
      EXPECT_LT(lineas[i].size(), columnas);
    }
    const QString todo = lineas.join(QLatin1Char('\n'));
    for (const char* tipo :
         {"A Parafiscales     1/3", "N Nómina           2/3", "P Provisiones      3/3"})
      EXPECT_TRUE(todo.contains(QString::fromUtf8(tipo))) << columnas << " " << tipo;
    EXPECT_TRUE(lineas.last().startsWith(QStringLiteral("Proceso Terminado Exitosamente")))
        << lineas.last().toStdString();
    EXPECT_TRUE(lineas.last().contains(QStringLiteral("600/600"))) << lineas.last().toStdString();
    // The whole message shows where it has room, and is never cut.
    EXPECT_EQ(todo.contains(QStringLiteral("Plano Interfaz Contable Tessora...")), columnas >= 120)
        << columnas;
    EXPECT_FALSE(todo.contains(QStringLiteral("Tessora.. ")));
    EXPECT_TRUE(c.pantalla.endsWith("\n"));
  }
}

TEST(RunProgressTerminal, AStoppedRunEndsWithItsOutcomeAndTheMovementsDone) {
  Corrida c(120);
  c.barra->SetTotales(1000, 2);
  c.Tipo(QStringLiteral("N"), "Nómina", 800, 250);
  c.barra->Terminar(QStringLiteral("Proceso Abortado"));
  const QStringList lineas = Lineas(c.pantalla);
  ASSERT_FALSE(lineas.isEmpty());
  EXPECT_TRUE(lineas.last().startsWith(QStringLiteral("Proceso Abortado ")))
      << lineas.last().toStdString();
  EXPECT_TRUE(lineas.last().contains(QStringLiteral("  250/1.000 ")))
      << lineas.last().toStdString();
  // 250 movements in 250 ms: a thousand a second, and 750 left take under a second.
  EXPECT_TRUE(lineas.last().contains(QStringLiteral("1.000 mov/s quedan 00:00:00")))
      << lineas.last().toStdString();
}

// However narrow the terminal, no line reaches its last column (a line that wraps scrolls
// a new one at every redraw): the message, the bar, the speed and the type's name give way
// in turn, and the place, the count and the time left stay; the last line says how the run
// ended.
TEST(RunProgressTerminal, TheLineNeverWrapsAtAnyWidth) {
  for (int columnas : {40, 60, 80, 200}) {
    Corrida c(columnas);
    c.barra->Empezar();
    c.TresTipos();
    const QStringList lineas = Lineas(c.pantalla);
    ASSERT_GT(lineas.size(), 10) << columnas;
    // The first line is drawn before any type, as soon as the run begins.
    EXPECT_TRUE(lineas.first().startsWith(QStringLiteral("Leyendo los movimientos…")));
    for (const QString& l : lineas)
      EXPECT_LT(l.size(), columnas) << columnas << ": " << l.toStdString();
    for (int i = 1; i + 1 < lineas.size(); ++i) {
      EXPECT_TRUE(lineas[i].contains(QStringLiteral("/600 quedan ")) ||
                  lineas[i].contains(QStringLiteral(" mov/s quedan ")))
          << columnas << ": " << lineas[i].toStdString();
    }
    EXPECT_EQ(lineas[1].contains(QLatin1Char('[')), columnas >= 60) << lineas[1].toStdString();
    EXPECT_TRUE(lineas.last().startsWith(QStringLiteral("Proceso Terminado Exitosamente")))
        << columnas << ": " << lineas.last().toStdString();
    EXPECT_TRUE(lineas.last().contains(QStringLiteral("600/600"))) << lineas.last().toStdString();
    // After the last type, before the outcome, the line says what the run is doing.
    EXPECT_TRUE(lineas[lineas.size() - 2].contains(QStringLiteral("Verificando")) || columnas < 120)
        << lineas[lineas.size() - 2].toStdString();
  }
}

// The time left counts the closing check of the files: a tenth of the movements' time.
TEST(RunProgressTerminal, TheTimeLeftIncludesTheCheck) {
  qint64 ms = 0;
  progress::TAvanceCorrida avance([&ms] { return ms; });
  avance.SetTotales(1000, 1);
  TInfoP50Logic ventana;
  ventana.SetView(std::make_unique<progress::TVistaDeAvance>(avance, ventana));
  ventana.Inicializar(1000, true);
  EXPECT_LT(avance.RestanteMs(), 0);  // nothing done: cannot be told yet
  for (int i = 0; i < 400; ++i) {
    ms += 2;
    ventana.EmpleadoActual(7, QStringLiteral("x"));
    ventana.EmpleadoActualTerminado();
  }
  // 2 ms a movement: 600 left take 1.2 s, the check of 1000 another 0.2 s.
  EXPECT_EQ(avance.RestanteMs(), 1400);
  const auto co = rtl::FormatSettings::ForLocale(QStringLiteral("es_CO"));
  EXPECT_EQ(avance.TextoAvance(co), QStringLiteral("400 de 1.000 movimientos"));
  EXPECT_EQ(avance.TextoRestante(co), QStringLiteral("Tiempo restante: 0h:00m:01s"));
  for (int i = 400; i < 1000; ++i) {
    ms += 2;
    ventana.EmpleadoActual(7, QStringLiteral("x"));
    ventana.EmpleadoActualTerminado();
  }
  ventana.Finalizar();
  EXPECT_TRUE(avance.EnCierre());
  EXPECT_EQ(avance.RestanteMs(), 200);
  ms += 150;
  EXPECT_EQ(avance.RestanteMs(), 50);
  EXPECT_EQ(avance.TranscurridoMs(), 2150);
}

}  // namespace
