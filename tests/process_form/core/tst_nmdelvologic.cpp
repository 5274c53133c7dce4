#include "process_form/core/NmDelvoLogic.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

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
