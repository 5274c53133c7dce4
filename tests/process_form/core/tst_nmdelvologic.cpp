/*
 * Checks the rules behind a form that asks for an exchange rate, runs a process and reports how it
 * went. A rate is followed from the single key or the pasted text, which are filtered by character
 * only, to the reading of the whole text, where the locale decides whether it is a number. Other
 * tests cover the texts shown afterwards: outcome, duration, row count, restriction and the hint
 * about the last run. Expected texts are written out in full, with \r\n between lines, so a change
 * of wording must be made here too. The tests share no state, and only the one on the last run
 * touches the disk.
 */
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

// Returned by value, so a test can alter its own copy, as DurationText does with the time
// separator. The tables that keep pointers to settings must point at named locals that outlive
// them, not at the result of this call.
rtl::FormatSettings Locale(const char* name) {
  return rtl::FormatSettings::ForLocale(QString::fromUtf8(name));
}

// Both separators of the locale pass the key: a misplaced one is refused when the rate is
// read, instead of dropped while typing (which made "3950.25" under es_CO 395025).
TEST(NmDelvoLogic, KeyFilterLetsOnlyDigitsAndTheLocalesSeparatorsThrough) {
  const auto us = Locale("en_US");
  const auto co = Locale("es_CO");
  for (char16_t c = u'0'; c <= u'9'; ++c) {
    EXPECT_EQ(process_form::FiltrarTeclaValorDolar(QChar(c), us), QChar(c));
  }
  // A refused key comes back as a null QChar. The last two are look-alikes, an Arabic-Indic zero
  // and a one dot leader, so the filter has to compare with 0 to 9 and the separators and not ask
  // Unicode whether the character is a digit. The 8 is the backspace code.
  struct Case {
    char16_t key;
    bool usPasses;
    bool coPasses;
  } cases[] = {
      {u'.', true, true},    {u',', true, true},     {u'a', false, false},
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
  // Zero is accepted as a rate at this level; only the form of the text is judged.
  EXPECT_DOUBLE_EQ(process_form::ValidarValorDolarEscrito(QStringLiteral("0"), us), 0.0);
  EXPECT_DOUBLE_EQ(process_form::ValidarValorDolarEscrito(QStringLiteral("1234567890.12"), us),
                   1234567890.12);
  EXPECT_DOUBLE_EQ(
      process_form::ValidarValorDolarEscrito(QStringLiteral("3950,5"), Locale("es_CO")), 3950.5);

  // "3950,5" is refused here and accepted just above under es_CO, so the locale alone decides.
  // "12345678901234" has nothing but digits and is refused for its length, while the ten whole
  // digits of 1234567890.12 pass.
  const char* bad[] = {"", "1.2.3", "12a", "-5", " 5", "1e3", "12345678901234", "3950,5", "."};
  for (const char* text : bad) {
    try {
      process_form::ValidarValorDolarEscrito(QString::fromUtf8(text), us);
      // Reached only when nothing was thrown; without it an accepted text would pass the test in
      // silence.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const rtl::Exception& e) {
      // The message must be the bare one, without the hint on the expected form that
      // MensajeTasaNoValida adds.
      EXPECT_EQ(e.Message(), message) << text;
    }
  }
  EXPECT_THROW(process_form::ConvertirValorDolar(QString(), us), rtl::Exception);
}

TEST(NmDelvoLogic, OutcomeTexts) {
  // A false first argument gives Abortado whatever the second says; the second chooses between
  // ConErrores and Exitoso only when the first is true.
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
  // One millisecond as a fraction of a day, the unit of TDateTime. 137045 of them are 2 minutes,
  // 17 seconds and 45 milliseconds.
  const rtl::TDateTime ms = 1.0 / 86400000.0;
  EXPECT_EQ(process_form::DuracionTexto(137045 * ms, us), QStringLiteral("0h:02m:17s:045ms"));
  // Whole days are dropped: 25 hours and 3 minutes show as 1h:03m, because the hour is that of the
  // day and not a running total.
  EXPECT_EQ(process_form::DuracionTexto((25 * 3600 + 3 * 60) * 1000 * ms, us),
            QStringLiteral("1h:03m:00s:000ms"));
  // A negative duration, as when the clock is put back during a run, shows as zero.
  EXPECT_EQ(process_form::DuracionTexto(-1000 * ms, us), QStringLiteral("0h:00m:00s:000ms"));
  auto dot = us;
  // The separator between the parts comes from the settings, not from a fixed colon.
  dot.TimeSeparator = QLatin1Char('.');
  EXPECT_EQ(process_form::DuracionTexto(137045 * ms, dot), QStringLiteral("0h.02m.17s.045ms"));
  EXPECT_EQ(
      process_form::MensajeResultado(TResultadoProceso::ConErrores, 137045 * ms, us),
      QStringLiteral("Proceso Terminado con Errores\r\nTiempo de Ejecución: 0h:02m:17s:045ms"));
}

}  // namespace

namespace {

// A rate is read one way only: the same table for the window's field (what Accept reads,
// what the rate beside it shows) and for the command line (ValidarValorDolarEscrito).
// Refused: a separator out of its place, a text another locale would read otherwise.
TEST(NmDelvoLogicTasa, ARateIsReadOneWayOnlyInEachLocale) {
  // Named locals, because the table below stores their addresses.
  const auto co = Locale("es_CO");
  const auto us = Locale("en_US");
  const auto c = Locale("C");
  // A negative number can mark a refusal because no text with a minus sign is accepted as a rate.
  // It is copied and never calculated, so the exact comparison below is sound.
  constexpr double kNo = -1;
  // Grouping is optional but must be right when present: under es_CO "3950,25" and "3.950,25" are
  // the same rate, while "39.50,25" is refused for its group of two. A decimal separator needs
  // digits on both sides, so "3950," and ",25" fail. The same "3.950" is 3950 under es_CO and 3.95
  // under en_US, which is why the rate is also shown written out.
  const struct {
    const char* texto;
    const rtl::FormatSettings* fs;
    double valor;  // kNo: refused
    const char* tasa;
  } casos[] = {
      {"3950,25", &co, 3950.25, "1 USD = 3.950,25 COP"},
      {"3.950,25", &co, 3950.25, "1 USD = 3.950,25 COP"},
      {"3.950", &co, 3950, "1 USD = 3.950,00 COP"},
      {"1.234.567,5", &co, 1234567.5, "1 USD = 1.234.567,50 COP"},
      {"0", &co, 0, "1 USD = 0,00 COP"},
      {"3950.25", &co, kNo, ""},  // was 395025
      {"$ 3,950.25", &co, kNo, ""},
      {"39.50,25", &co, kNo, ""},
      {"3950,", &co, kNo, ""},
      {",25", &co, kNo, ""},
      {"3,950,25", &co, kNo, ""},
      {"3950.25", &us, 3950.25, "1 USD = 3,950.25 COP"},
      {"3,950.25", &us, 3950.25, "1 USD = 3,950.25 COP"},
      {"3.950", &us, 3.95, "1 USD = 3.95 COP"},  // valid here: the rate-change check catches it
      {"3950,25", &us, kNo, ""},                 // was 395,025.00
      {"3.950,25", &us, kNo, ""},
      {"3,95", &us, kNo, ""},
      {"3950.25", &c, 3950.25, "1 USD = 3,950.25 COP"},
      {"3,950.25", &c, 3950.25, "1 USD = 3,950.25 COP"},
      {"3950,25", &c, kNo, ""},
      {"3.950,25", &c, kNo, ""},  // was 3.95025
      {"", &c, kNo, ""},
      {"1e3", &c, kNo, ""},
      {"-5", &c, kNo, ""},
      {" 5", &c, kNo, ""},
  };
  for (const auto& k : casos) {
    const QString texto = QString::fromUtf8(k.texto);
    const std::optional<double> v = process_form::LeerTasa(texto, *k.fs);
    // Checked for accepted and refused texts alike: a refused one must give an empty string, so
    // that no rate is shown beside the field.
    EXPECT_EQ(process_form::TasaComoSeUsara(texto, *k.fs), QString::fromUtf8(k.tasa)) << k.texto;
    if (k.valor == kNo) {
      EXPECT_FALSE(v.has_value()) << k.texto << " " << k.fs->Name.toStdString();
      EXPECT_THROW(process_form::ConvertirValorDolar(texto, *k.fs), rtl::Exception) << k.texto;
      EXPECT_THROW(process_form::ValidarValorDolarEscrito(texto, *k.fs), rtl::Exception);
    } else {
      // Stops the test here if there is no value, since the next line dereferences it.
      ASSERT_TRUE(v.has_value()) << k.texto << " " << k.fs->Name.toStdString();
      EXPECT_DOUBLE_EQ(*v, k.valor) << k.texto;
      EXPECT_DOUBLE_EQ(process_form::ValidarValorDolarEscrito(texto, *k.fs), k.valor);
    }
  }
  // The refusal names the locale and shows the form it expects.
  EXPECT_EQ(process_form::MensajeTasaNoValida(co),
            process_form::MensajeValorDolarInvalido() +
                QStringLiteral("\r\nEscriba la tasa como 3950,25 o 3.950,25 (configuración "
                               "regional es_CO)"));
  // The example follows the separators of the settings, and the locale's name closes the sentence.
  EXPECT_EQ(process_form::FormaEsperadaTasa(c),
            QStringLiteral("Escriba la tasa como 3950.25 o 3,950.25 (configuración regional C)"));
}

// A paste or a drop goes in whole, without the blanks around it, or not at all: a text
// that is not a rate's characters is refused, never cut down to what passes.
TEST(NmDelvoLogicTasa, PastedTextGoesInWholeOrNotAtAll) {
  const auto co = Locale("es_CO");
  const auto us = Locale("en_US");
  // An empty third column means that nothing goes in. "3950.25" under es_CO goes in although
  // LeerTasa refuses it there: pasting looks at the characters only, and the misplaced separator
  // is left for the reading to report. A line end counts as a blank around the text.
  const struct {
    const char* texto;
    const rtl::FormatSettings* fs;
    const char* entra;
  } casos[] = {
      {"3950,25", &co, "3950,25"},
      {" 4.100,5 ", &co, "4.100,5"},
      {"3950.25", &co, "3950.25"},
      {"$ 3,950.25", &us, ""},
      {"-4000", &co, ""},
      {"1e3", &co, ""},
      {"abc", &co, ""},
      {"3950,25\n", &us, "3950,25"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(process_form::TextoPegadoValorDolar(QString::fromUtf8(c.texto), *c.fs),
              QString::fromUtf8(c.entra))
        << c.texto;
  }
}

// The last committed run as a hint: read from the run record, never trusted blindly.
TEST(NmDelvoLogicTasa, LastRunHintComesFromTheRunRecordOrNotAtAll) {
  const QString dir = testsupport::ScratchDir(QStringLiteral("ultima-corrida"));
  // Must come before the first write, while the folder holds no record.
  EXPECT_FALSE(process_form::LeerUltimaCorrida(dir).has_value());  // no record yet
  const QString ruta = QDir(dir).filePath(process_form::kArchivoRegistroCorrida);
  // Truncating matters because the contents differ in length, and a leftover tail would change
  // what is tested. The file is closed when the lambda returns, so the bytes are on disk before
  // the next read.
  auto escribir = [&](const QByteArray& contenido) {
    QFile f(ruta);
    // Within the lambda a failed assertion leaves only the lambda, not the test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenido);
  };
  // Each text fails at a later point than the one before: not JSON, JSON but not an object, no
  // start time, a start time that is no date, and a rate typed but without its value.
  for (const char* malo : {"{no es json", "[]", R"({"rate":{"value":4000}})",
                           R"({"started":"ayer","rate":{"value":4000}})",
                           R"({"started":"2026-12-24T17:40:02","rate":{"typed":"4000"}})"}) {
    escribir(QByteArray(malo));
    EXPECT_FALSE(process_form::LeerUltimaCorrida(dir).has_value()) << malo;
  }
  // The two raw strings join into one object. It carries more than the hint needs, and the extra
  // members must not get in the way.
  escribir(R"({"program":"ZNmDelvo","files":[],"started":"2026-12-24T17:40:02.125",)"
           R"("rate":{"typed":"3950,25","value":3950.25},"outcome":{"code":"committed"}})");
  const auto c = process_form::LeerUltimaCorrida(dir);
  ASSERT_TRUE(c.has_value());
  EXPECT_DOUBLE_EQ(c->Valor, 3950.25);
  EXPECT_EQ(c->Tecleado, QStringLiteral("3950,25"));
  EXPECT_EQ(c->Resultado, QStringLiteral("committed"));
  // The rate is formatted from the number and not from what was typed, so 3950,25 gains its
  // thousands separator. The time stops at the minutes.
  EXPECT_EQ(process_form::TextoUltimaCorrida(*c, Locale("es_CO")),
            QStringLiteral("Última corrida: 3.950,25 el 24/12/2026 17:40"));

  // The module folder is shared ground: a FIFO or a link to an endless device there gives no
  // hint, at once, and never holds the window back.
  QFile::remove(ruta);
  // The path has to be free first, since mkfifo fails on an existing name. A plain open for
  // reading would wait here for a writer that never comes, so a mistake shows as a hanging test
  // rather than a failed one.
  ASSERT_EQ(::mkfifo(QFile::encodeName(ruta).constData(), 0644), 0);
  EXPECT_FALSE(process_form::LeerUltimaCorrida(dir).has_value());
  QFile::remove(ruta);
  // A link is followed when opened, and /dev/zero never reaches an end, so reading the whole file
  // would not return.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), ruta));
  EXPECT_FALSE(process_form::LeerUltimaCorrida(dir).has_value());
  // Removes the link itself, not the device it leads to.
  QDir(dir).removeRecursively();
}

TEST(NmDelvoLogicGrid, RowCountAndRestrictionInWords) {
  const auto co = Locale("es_CO");
  // Zero and one have wordings of their own; from there on the plural is used, with the number
  // grouped as the locale does.
  EXPECT_EQ(process_form::TextoFilas(0, co), QStringLiteral("Sin movimientos"));
  EXPECT_EQ(process_form::TextoFilas(1, co), QStringLiteral("1 movimiento"));
  EXPECT_EQ(process_form::TextoFilas(1300, co), QStringLiteral("1.300 movimientos"));

  host::TQbeRestriccion r;
  // Gives a label for one field and returns the name itself for the others, so the sentence below
  // shows both a label and bare names.
  auto etiqueta = [](const QString& campo) {
    return campo == QLatin1String("TIP_CONT") ? QStringLiteral("Tipo de Contabilización") : campo;
  };
  // With no condition there is no text at all, not even the leading word.
  EXPECT_TRUE(process_form::TextoRestriccion(r, etiqueta).isEmpty());
  // Conditions appear in the order they were added, joined by "y". The operators turn into
  // lower-case words: EMPIEZA 51 becomes "empieza por 51" and ENTRE 1 Y 9 becomes "entre 1 y 9".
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
  // The last argument is optional: DurationText calls without it and gets two lines with nothing
  // after them. A duration of zero is still written in full.
  const QString m = process_form::MensajeResultado(TResultadoProceso::Exitoso, 0, co,
                                                   {QStringLiteral("Nomina: 3 asientos")});
  EXPECT_EQ(m, QStringLiteral("Proceso Terminado Exitosamente\r\nTiempo de Ejecución: "
                              "0h:00m:00s:000ms\r\n\r\nNomina: 3 asientos"));
}

}  // namespace
