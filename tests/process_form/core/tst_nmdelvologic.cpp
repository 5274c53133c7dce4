#include "process_form/core/NmDelvoLogic.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include "host/core/QbeRestriction.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

using process_form::TResultadoProceso;

rtl::FormatSettings Locale(const char* name) {
  return rtl::FormatSettings::ForLocale(QString::fromUtf8(name));
}

TEST(NmDelvoLogic, KeyFilterLetsOnlyDigitsAndTheDecimalSeparatorThrough) {
  const auto us = Locale("en_US");
  const auto co = Locale("es_CO");
  for (char16_t c = u'0'; c <= u'9'; ++c) {
    EXPECT_EQ(process_form::FiltrarTeclaValorDolar(QChar(c), us), QChar(c));
  }
  struct Case {
    char16_t key;
    bool usPasses;
    bool coPasses;
  } cases[] = {
      {u'.', true, false},   {u',', false, true},    {u'a', false, false},
      {u'-', false, false},  {u' ', false, false},   {8, false, false},
      {u'\r', false, false}, {0x0660, false, false}, {0x2024, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!process_form::FiltrarTeclaValorDolar(QChar(c.key), us).isNull(), c.usPasses)
        << int(c.key);
    EXPECT_EQ(!process_form::FiltrarTeclaValorDolar(QChar(c.key), co).isNull(), c.coPasses)
        << int(c.key);
  }
}

TEST(NmDelvoLogic, RateConversionAndTheFormsMessage) {
  const auto us = Locale("en_US");
  const QString message = QStringLiteral(
      "No ha escrito un valor de Pesos por Dolar valido.\r\n"
      "Debe escribir el valor de la tasa de cambio del Dolar");
  EXPECT_EQ(process_form::MensajeValorDolarInvalido(), message);

  EXPECT_DOUBLE_EQ(process_form::ConvertirValorDolar(QStringLiteral("3950.25"), us), 3950.25);
  EXPECT_DOUBLE_EQ(process_form::ConvertirValorDolar(QStringLiteral("0"), us), 0.0);
  EXPECT_DOUBLE_EQ(process_form::ValidarValorDolarEscrito(QStringLiteral("0"), us), 0.0);
  EXPECT_DOUBLE_EQ(process_form::ValidarValorDolarEscrito(QStringLiteral("1234567890.12"), us),
                   1234567890.12);
  EXPECT_DOUBLE_EQ(
      process_form::ValidarValorDolarEscrito(QStringLiteral("3950,5"), Locale("es_CO")), 3950.5);

  const char* bad[] = {"", "1.2.3", "12a", "-5", " 5", "1e3", "12345678901234", "3950,5", "."};
  for (const char* text : bad) {
    try {
      process_form::ValidarValorDolarEscrito(QString::fromUtf8(text), us);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), message) << text;
    }
  }
  EXPECT_THROW(process_form::ConvertirValorDolar(QString(), us), rtl::Exception);
}

TEST(NmDelvoLogic, OutcomeTexts) {
  EXPECT_EQ(process_form::ResultadoDelProceso(false, true), TResultadoProceso::Abortado);
  EXPECT_EQ(process_form::ResultadoDelProceso(false, false), TResultadoProceso::Abortado);
  EXPECT_EQ(process_form::ResultadoDelProceso(true, true), TResultadoProceso::ConErrores);
  EXPECT_EQ(process_form::ResultadoDelProceso(true, false), TResultadoProceso::Exitoso);
  EXPECT_EQ(process_form::TextoResultado(TResultadoProceso::Exitoso),
            QStringLiteral("Proceso Terminado Exitosamente"));
  EXPECT_EQ(process_form::TextoResultado(TResultadoProceso::ConErrores),
            QStringLiteral("Proceso Terminado con Errores"));
  EXPECT_EQ(process_form::TextoResultado(TResultadoProceso::Abortado),
            QStringLiteral("Proceso Abortado"));
}

TEST(NmDelvoLogic, DurationText) {
  const auto us = Locale("en_US");
  const rtl::TDateTime ms = 1.0 / 86400000.0;
  EXPECT_EQ(process_form::DuracionTexto(137045 * ms, us), QStringLiteral("0h:02m:17s:045ms"));
  EXPECT_EQ(process_form::DuracionTexto((25 * 3600 + 3 * 60) * 1000 * ms, us),
            QStringLiteral("1h:03m:00s:000ms"));
  EXPECT_EQ(process_form::DuracionTexto(-1000 * ms, us), QStringLiteral("0h:00m:00s:000ms"));
  auto dot = us;
  dot.TimeSeparator = QLatin1Char('.');
  EXPECT_EQ(process_form::DuracionTexto(137045 * ms, dot), QStringLiteral("0h.02m.17s.045ms"));
  EXPECT_EQ(
      process_form::MensajeResultado(TResultadoProceso::ConErrores, 137045 * ms, us),
      QStringLiteral("Proceso Terminado con Errores\r\nTiempo de Ejecución: 0h:02m:17s:045ms"));
}

}  // namespace

namespace {

// What a paste or a drop leaves, and the rate shown beside the field as it will be used:
// a separator the locale does not know is dropped, and the preview shows it at once.
TEST(NmDelvoLogicTasa, PastedTextIsFilteredAndTheRateShownAsItWillBeUsed) {
  const auto co = Locale("es_CO");
  const auto us = Locale("en_US");
  const struct {
    const char* texto;
    const rtl::FormatSettings* fs;
    const char* filtrado;
    const char* tasa;
  } casos[] = {
      {"3950,25", &co, "3950,25", "1 USD = 3.950,25 COP"},
      {"3950.25", &co, "395025", "1 USD = 395.025,00 COP"},  // the dropped "." shows
      {"3950.25", &us, "3950.25", "1 USD = 3,950.25 COP"},
      {"-4000", &co, "4000", "1 USD = 4.000,00 COP"},
      {"1e3", &co, "13", "1 USD = 13,00 COP"},
      {" 4.100,5 ", &co, "4100,5", "1 USD = 4.100,50 COP"},
      {"abc", &co, "", ""},
      {"1,2,", &co, "1,2,", ""},  // two separators: no rate
      {"0", &co, "0", "1 USD = 0,00 COP"},
  };
  for (const auto& c : casos) {
    const QString f = process_form::FiltrarTextoValorDolar(QString::fromUtf8(c.texto), *c.fs);
    EXPECT_EQ(f, QString::fromUtf8(c.filtrado)) << c.texto;
    EXPECT_EQ(process_form::TasaComoSeUsara(f, *c.fs), QString::fromUtf8(c.tasa)) << c.texto;
  }
}

// The last committed run as a hint: read from the run record, never trusted blindly.
TEST(NmDelvoLogicTasa, LastRunHintComesFromTheRunRecordOrNotAtAll) {
  const QString dir = testsupport::ScratchDir(QStringLiteral("ultima-corrida"));
  EXPECT_FALSE(process_form::LeerUltimaCorrida(dir).has_value());  // no record yet
  const QString ruta = QDir(dir).filePath(process_form::kArchivoRegistroCorrida);
  auto escribir = [&](const QByteArray& contenido) {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenido);
  };
  for (const char* malo : {"{no es json", "[]", R"({"rate":{"value":4000}})",
                           R"({"started":"ayer","rate":{"value":4000}})",
                           R"({"started":"2026-12-24T17:40:02","rate":{"typed":"4000"}})"}) {
    escribir(QByteArray(malo));
    EXPECT_FALSE(process_form::LeerUltimaCorrida(dir).has_value()) << malo;
  }
  escribir(R"({"program":"ZNmDelvo","files":[],"started":"2026-12-24T17:40:02.125",)"
           R"("rate":{"typed":"3950,25","value":3950.25},"outcome":{"code":"committed"}})");
  const auto c = process_form::LeerUltimaCorrida(dir);
  ASSERT_TRUE(c.has_value());
  EXPECT_DOUBLE_EQ(c->Valor, 3950.25);
  EXPECT_EQ(c->Tecleado, QStringLiteral("3950,25"));
  EXPECT_EQ(c->Resultado, QStringLiteral("committed"));
  EXPECT_EQ(process_form::TextoUltimaCorrida(*c, Locale("es_CO")),
            QStringLiteral("Última corrida: 3.950,25 el 24/12/2026 17:40"));

  // The module folder is shared ground: a FIFO or a link to an endless device there gives no
  // hint, at once, and never holds the window back.
  QFile::remove(ruta);
  ASSERT_EQ(::mkfifo(QFile::encodeName(ruta).constData(), 0644), 0);
  EXPECT_FALSE(process_form::LeerUltimaCorrida(dir).has_value());
  QFile::remove(ruta);
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), ruta));
  EXPECT_FALSE(process_form::LeerUltimaCorrida(dir).has_value());
  QDir(dir).removeRecursively();
}

TEST(NmDelvoLogicGrid, RowCountAndRestrictionInWords) {
  const auto co = Locale("es_CO");
  EXPECT_EQ(process_form::TextoFilas(0, co), QStringLiteral("Sin movimientos"));
  EXPECT_EQ(process_form::TextoFilas(1, co), QStringLiteral("1 movimiento"));
  EXPECT_EQ(process_form::TextoFilas(1300, co), QStringLiteral("1.300 movimientos"));

  host::TQbeRestriccion r;
  auto etiqueta = [](const QString& campo) {
    return campo == QLatin1String("TIP_CONT") ? QStringLiteral("Tipo de Contabilización") : campo;
  };
  EXPECT_TRUE(process_form::TextoRestriccion(r, etiqueta).isEmpty());
  r.Agregar(host::TQbeRestriccion::Interpretar(QStringLiteral("TIP_CONT = N")));
  r.Agregar(host::TQbeRestriccion::Interpretar(QStringLiteral("COD_CUEN EMPIEZA 51")));
  r.Agregar(host::TQbeRestriccion::Interpretar(QStringLiteral("COD_TERC ENTRE 1 Y 9")));
  EXPECT_EQ(process_form::TextoRestriccion(r, etiqueta),
            QStringLiteral("Restricción: Tipo de Contabilización = N y COD_CUEN empieza por 51 y "
                           "COD_TERC entre 1 y 9"));
}

// The outcome keeps its two lines; the per-file totals come after a blank line.
TEST(NmDelvoLogicResultado, FileTotalsFollowTheDuration) {
  const auto co = Locale("es_CO");
  const QString m = process_form::MensajeResultado(TResultadoProceso::Exitoso, 0, co,
                                                   {QStringLiteral("Nomina: 3 asientos")});
  EXPECT_EQ(m, QStringLiteral("Proceso Terminado Exitosamente\r\nTiempo de Ejecución: "
                              "0h:00m:00s:000ms\r\n\r\nNomina: 3 asientos"));
}

}  // namespace
