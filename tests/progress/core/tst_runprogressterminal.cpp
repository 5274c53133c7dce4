#include "progress/core/InfoP50Logic.h"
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
};

TEST(RunProgressTerminal, OneLineForTheWholeRunThatKeepsItsLength) {
  for (int columnas : {200, 120, 90}) {
    Corrida c(columnas);
    c.barra->SetTotales(600, 3);
    c.Tipo(QStringLiteral("A"), "Parafiscales", 100);
    c.Tipo(QStringLiteral("N"), "Nómina", 300);
    c.Tipo(QStringLiteral("P"), "Provisiones", 200);
    c.barra->Terminar(QStringLiteral("Proceso Terminado Exitosamente"));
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

}  // namespace
