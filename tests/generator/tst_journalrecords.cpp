/*
 * Checks the accounting journal text from both ends: movements go in through the record builders,
 * and the resulting text or bytes are compared with exact expected values or handed to the reader
 * LeerPlano. TRegistrosTipo writes its header and detail lines into a TListaRegistros, which holds
 * them in a chosen code page, so the list has to outlive it. A type is built in a fixed order:
 * header, details, Balancear, and after that the summary and bytes are read, because balancing
 * rewrites an amount already written. Totals are compared as whole cents, which keeps
 * floating-point error out of the sums. Account rules come from an in-memory fake that can be told
 * to fail.
 */
#include "generator/JournalRecords.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace {

using generator::TListaRegistros;
using generator::TMovimiento;
using generator::TRegistrosTipo;
using generator::TResumenTipo;

// Account set-up held in maps, with a switch to make a question fail.
class FakeReglas : public generator::IReglasCuenta {
 public:
  std::map<QString, bool> centro;            // account -> handles cost centres
  std::map<QString, bool> tercero;           // account -> handles third parties
  std::map<std::int16_t, QString> relacion;  // cost centre -> relation code
  bool fallaCentro = false;
  bool fallaTercero = false;

  // The switch is tested before the lookup, so a failing question throws whatever the account. An
  // account absent from the map answers false, and using find rather than operator[] keeps a
  // question from adding entries.
  bool ManejaCentroDeCosto(std::int16_t, std::int16_t, const QString& cuenta) override {
    if (fallaCentro) throw rtl::EDatabaseError(QStringLiteral("sin servidor"));
    auto it = centro.find(cuenta);
    return it != centro.end() && it->second;
  }
  bool ManejaTercero(std::int16_t, std::int16_t, const QString& cuenta) override {
    if (fallaTercero) throw rtl::EDatabaseError(QStringLiteral("sin servidor"));
    auto it = tercero.find(cuenta);
    return it != tercero.end() && it->second;
  }
  // A cost centre without an entry gives a null string, which the detail builder writes as an
  // empty first field. This question has no failure switch.
  QString CodigoRelacionCentroCosto(std::int16_t, std::int16_t, std::int16_t ccos) override {
    auto it = relacion.find(ccos);
    return it == relacion.end() ? QString() : it->second;
  }
};

// A named locale keeps separators and date patterns the same on whatever machine runs the tests.
rtl::FormatSettings Us() { return rtl::FormatSettings::ForLocale(QStringLiteral("en_US")); }

TMovimiento Mov(const QString& tipo, const QString& cuenta, double valor, const QString& nat,
                double tercero = 0, std::int16_t ccos = 0) {
  // The fixed date of 30 April 2021 is what gives 2021-04-30 in the headers and 04/2021 in the
  // details expected below. Third party and cost centre default to 0 for tests that do not look at
  // them.
  TMovimiento m;
  m.COD_EMPR = 1;
  m.COD_CONT = 1;
  m.TIP_CONT = tipo;
  m.FEC_PROC = rtl::EncodeDate(2021, 4, 30);
  m.COD_CUEN = cuenta;
  m.VAL_TRAN = valor;
  m.NAT_TRAN = nat;
  m.COD_TERC = tercero;
  m.COD_CCOS = ccos;
  return m;
}

// Builds a type the way the run does: one header for the date, then the details, then the
// balancing. Returns the header and the detail lines (without the marker).
QStringList BuildType(const QString& tipo, const std::vector<TMovimiento>& movs, double tasa,
                      generator::IReglasCuenta& reglas, const rtl::FormatSettings& fs,
                      TResumenTipo* resumen = nullptr, QByteArray* bytes = nullptr) {
  TListaRegistros lista(QStringLiteral("windows-1252"));
  TRegistrosTipo registros(tipo, lista, fs);
  // The header takes its date from the first movement, so movs must not be empty.
  registros.AgregarEncabezado(1, movs.front().FEC_PROC);
  for (const auto& m : movs) {
    try {
      registros.AgregarDetalle(m, reglas, tasa);
    } catch (const rtl::Exception&) {
      // as the run: the movement is an error entry, the type goes on
    }
  }
  // Balancing has to come before the summary and the bytes are taken: it changes the dollar amount
  // of a line already in the list, and the totals with it.
  registros.Balancear();
  if (resumen) *resumen = registros.Resumen();
  if (bytes) *bytes = lista.Bytes();
  // Every record ends in CR LF, so the split leaves one empty string at the end. The marker and
  // the header are separate lines; with the marker gone, index 0 is the header and index 1 the
  // first detail.
  QStringList lines = QString::fromLatin1(lista.Bytes()).split(QStringLiteral("\r\n"));
  lines.removeLast();   // after the last CR LF
  lines.removeFirst();  // the marker
  return lines;
}

// The dollar column of a detail line.
QString Dolares(const QString& line) { return line.split(QLatin1Char(','))[5]; }

// A debit of 250 with cost centre and third party meets a credit of 250 with neither. At a rate of
// 4 both give 62.50 dollars, that is 6250 cents, so nothing is left to adjust.
TEST(JournalRecords, WorkedExampleByteForByte) {
  FakeReglas reglas;
  reglas.centro[QStringLiteral("510")] = true;
  reglas.tercero[QStringLiteral("510")] = true;
  reglas.relacion[3] = QStringLiteral("01.02.003");
  QByteArray bytes;
  TResumenTipo resumen;
  BuildType(QStringLiteral("N"),
            {Mov(QStringLiteral("N"), QStringLiteral("510"), 250.0, QStringLiteral("D"), 900, 3),
             Mov(QStringLiteral("N"), QStringLiteral("250"), 250.0, QStringLiteral("C"))},
            4.0, reglas, Us(), &resumen, &bytes);
  // The whole output is compared, marker and line ends included, so a change in the format has to
  // be made in the fixture as well.
  EXPECT_EQ(bytes, testsupport::ReadAll(testsupport::FixturePath(
                       QStringLiteral("generator/worked_example_nomina.txt"))));
  EXPECT_EQ(resumen.Asientos, 1);
  EXPECT_EQ(resumen.Detalles, 2);
  EXPECT_EQ(resumen.Pesos, (generator::TTotales{25000, 25000}));
  EXPECT_EQ(resumen.Dolares, (generator::TTotales{6250, 6250}));
  EXPECT_EQ(resumen.Ajuste, 0);
}

// The number is padded with zeros to ten digits, so 1234567 becomes 0001234567. A and S share code
// 72, and a letter without a code leaves the field empty instead of failing.
TEST(JournalRecords, HeaderCodesAndNumbering) {
  const auto fs = Us();
  const rtl::TDateTime d = rtl::EncodeDate(2021, 4, 30);
  struct Case {
    int numero;
    const char* tipo;
    const char* esperado;
  } cases[] = {
      {1, "N", "*ASIENTO*\r\n0000000001,71,2021-04-30,A"},
      {3, "A", "*ASIENTO*\r\n0000000003,72,2021-04-30,A"},
      {12, "S", "*ASIENTO*\r\n0000000012,72,2021-04-30,A"},
      {1234567, "P", "*ASIENTO*\r\n0001234567,73,2021-04-30,A"},
      {1, "X", "*ASIENTO*\r\n0000000001,,2021-04-30,A"},
      {1, "n", "*ASIENTO*\r\n0000000001,,2021-04-30,A"},  // the code is compared exactly
  };
  for (const auto& c : cases) {
    EXPECT_EQ(generator::EncabezadoAsiento(c.numero, QString::fromUtf8(c.tipo), d, fs),
              QString::fromUtf8(c.esperado))
        << c.tipo << " " << c.numero;
  }
  // The header date keeps its hyphens under any date separator.
  auto dash = fs;
  // Both the separator and the short pattern change here, so a header date built from either
  // setting would show up as a difference.
  dash.DateSeparator = QLatin1Char('-');
  dash.ShortDatePattern = QStringLiteral("dd/mm/yyyy");
  EXPECT_EQ(generator::EncabezadoAsiento(1, QStringLiteral("N"), d, dash),
            QStringLiteral("*ASIENTO*\r\n0000000001,71,2021-04-30,A"));
}

// Names are found whatever the case of the letter, unlike the header code, which stays empty for
// "n". A and S have names of their own but share one file name. Text that is not exactly one known
// letter gives empty strings.
TEST(JournalRecords, TypeNamesAndFileNames) {
  struct Case {
    const char* tipo;
    const char* nombre;
    const char* archivo;
  } cases[] = {
      {"N", "NOMINA", "Nomina"},
      {"n", "NOMINA", "Nomina"},
      {"A", "PARAFISCALES", "ParafiscalesYSeguridadSocial"},
      {"s", "SEGURIDAD SOCIAL", "ParafiscalesYSeguridadSocial"},
      {"P", "PROVISIONES", "Provisiones"},
      {"R", "", ""},
      {"", "", ""},
      {"NN", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(generator::NombreTipoContabilizacion(QString::fromUtf8(c.tipo)),
              QString::fromUtf8(c.nombre));
    EXPECT_EQ(generator::NombreArchivoDeTipo(QString::fromUtf8(c.tipo)),
              QString::fromUtf8(c.archivo));
  }
}

// The text of an amount as the records write it.
QString Importe(double valor) {
  // An invalid amount is reported as a failure but does not stop the helper, so the caller still
  // gets a text to compare.
  const generator::TImporte i = generator::ImporteDe(valor);
  EXPECT_TRUE(i.Valido) << valor;
  return generator::TextoCentavos(i.Centavos);
}

// Halves round away from zero on both sides: 0.125, which binary holds exactly, gives 0.13, and
// -0.125 gives -0.13. Rounding half to even would give 0.12.
TEST(JournalRecords, AmountTextsAndRounding) {
  struct Case {
    double valor;
    const char* texto;
  } amounts[] = {{1234.5, "1234.50"}, {0.5, "0.50"},   {-150, "-150.00"},
                 {0, "0.00"},         {0.125, "0.13"}, {1234567.891, "1234567.89"}};
  for (const auto& c : amounts) EXPECT_EQ(Importe(c.valor), QString::fromUtf8(c.texto));
  struct Round {
    double in;
    double out;
  } rounds[] = {{0.125, 0.13}, {-0.125, -0.13}, {0.004, 0}, {1234.567, 1234.57}, {2.345, 2.35}};
  for (const auto& r : rounds) {
    EXPECT_DOUBLE_EQ(generator::Redondea(r.in), r.out) << r.in;
    // Rounding and the amount text agree on every half, and the dollars are that rounding.
    EXPECT_EQ(Importe(generator::Redondea(r.in)), Importe(r.in));
    // A rate of 1 leaves the value unchanged by the division, so any difference in cents would
    // come from a second rounding rule in the dollar path.
    EXPECT_EQ(generator::DolaresDe(r.in, 1.0).Centavos, generator::ImporteDe(r.in).Centavos);
  }
  // What the file cannot carry is no amount.
  for (double v : {std::numeric_limits<double>::quiet_NaN(), 1e15, -1e300})
    EXPECT_FALSE(generator::ImporteDe(v).Valido) << v;
  // Plain floating-point division by zero would give infinity, so the zero rate has to be caught
  // and raised as an exception.
  EXPECT_THROW(generator::DolaresDe(100, 0), rtl::EZeroDivide);
}

TEST(JournalRecords, DollarBalancingOnTheTypesLastLine) {
  FakeReglas reglas;
  const auto fs = Us();
  // 100 debit and two credits of 50 at 3: the last credit absorbs the hundredth.
  TResumenTipo r;
  QStringList l =
      BuildType(QStringLiteral("N"),
                {Mov(QStringLiteral("N"), QStringLiteral("1"), 100, QStringLiteral("D")),
                 Mov(QStringLiteral("N"), QStringLiteral("2"), 50, QStringLiteral("C")),
                 Mov(QStringLiteral("N"), QStringLiteral("3"), 50, QStringLiteral("C"))},
                3.0, reglas, fs, &r);
  // Each line is rounded on its own: 100/3 gives 33.33 and 50/3 gives 16.67 twice, so the credits
  // add up to 33.34. The extra cent comes off the last line, which ends at 16.66.
  EXPECT_EQ(Dolares(l[1]), QStringLiteral("33.33"));
  EXPECT_EQ(Dolares(l[2]), QStringLiteral("16.67"));
  EXPECT_EQ(Dolares(l[3]), QStringLiteral("16.66"));
  EXPECT_EQ(r.Ajuste, 1);  // credits minus debits, taken from the credit line
  EXPECT_EQ(r.Dolares, (generator::TTotales{3333, 3333}));

  // A lone debit of 40 at 4 is balanced to nothing.
  l = BuildType(QStringLiteral("N"),
                {Mov(QStringLiteral("N"), QStringLiteral("1"), 40, QStringLiteral("D"))}, 4.0,
                reglas, fs, &r);
  EXPECT_EQ(Dolares(l[1]), QStringLiteral("0.00"));
  // With no credits, the adjustment is 0 - 1000 = -1000 cents. A debit line has it added, 1000 -
  // 1000 = 0, whereas a credit line has it subtracted, as in 1667 - 1 = 1666 above.
  EXPECT_EQ(r.Ajuste, -1000);
  EXPECT_EQ(r.Dolares, (generator::TTotales{0, 0}));

  // A nature neither D nor C counts nowhere and is never adjusted: the last debit or
  // credit line before it takes the difference, so the column still balances.
  l = BuildType(QStringLiteral("N"),
                {Mov(QStringLiteral("N"), QStringLiteral("1"), 40, QStringLiteral("D")),
                 Mov(QStringLiteral("N"), QStringLiteral("2"), 20, QStringLiteral("X"))},
                4.0, reglas, fs, &r);
  // The debit of 40/4 = 10.00 drops to zero although it is not the last line. The X line after it
  // keeps its 20/4 = 5.00.
  EXPECT_EQ(Dolares(l[1]), QStringLiteral("0.00"));
  EXPECT_EQ(Dolares(l[2]), QStringLiteral("5.00"));

  // A lower-case "d" is no debit: nothing to balance.
  l = BuildType(QStringLiteral("N"),
                {Mov(QStringLiteral("N"), QStringLiteral("1"), 40, QStringLiteral("d"))}, 4.0,
                reglas, fs, &r);
  // The line is still written with 40/4 = 10.00 dollars; it just enters neither total, so the
  // difference is zero and the amount stays as it was.
  EXPECT_EQ(Dolares(l[1]), QStringLiteral("10.00"));
  EXPECT_EQ(r.Dolares, (generator::TTotales{0, 0}));

  // The last movement fails: the last line written balances the type all the same.
  reglas.tercero[QStringLiteral("2")] = true;
  // Throws for account 3 and leaves the other accounts to the base class, whose maps are empty in
  // this object. BuildType swallows the exception and goes on to the balancing.
  struct FallaUltima : FakeReglas {
    bool ManejaTercero(std::int16_t e, std::int16_t c, const QString& cuenta) override {
      if (cuenta == QLatin1String("3")) throw rtl::EDatabaseError(QStringLiteral("sin servidor"));
      return FakeReglas::ManejaTercero(e, c, cuenta);
    }
  } falla;
  l = BuildType(QStringLiteral("N"),
                {Mov(QStringLiteral("N"), QStringLiteral("1"), 100, QStringLiteral("D")),
                 Mov(QStringLiteral("N"), QStringLiteral("2"), 50, QStringLiteral("C")),
                 Mov(QStringLiteral("N"), QStringLiteral("3"), 50, QStringLiteral("C"))},
                4.0, falla, fs, &r);
  // One header and two details: the refused third movement left no line. This has to be an ASSERT
  // because l[2] is read next.
  ASSERT_EQ(l.size(), 3);
  // Account 2 starts at 50/4 = 12.50 against a debit of 25.00. The adjustment is 1250 - 2500 =
  // -1250, and subtracting it from the credit gives 2500 cents.
  EXPECT_EQ(Dolares(l[2]), QStringLiteral("25.00"));
  EXPECT_EQ(r.Dolares, (generator::TTotales{2500, 2500}));
  EXPECT_EQ(r.Detalles, 2);
}

TEST(JournalRecords, DetailFieldsFollowTheRules) {
  FakeReglas reglas;
  // The fake looks for an exact key, so the trailing spaces belong to it; a builder that trimmed
  // the account before asking would get false.
  reglas.centro[QStringLiteral("510   ")] = true;  // padded accounts are written as received
  reglas.tercero[QStringLiteral("510   ")] = true;
  auto fs = Us();

  // Lower-case "s" still finds its type name here. The third party 12.5 is written as 13, a half
  // rounded away from zero, and it follows an empty field; accounts that do not handle third
  // parties get ND in that place.
  TMovimiento m =
      Mov(QStringLiteral("s"), QStringLiteral("510   "), -150, QStringLiteral("D"), 12.5, 7);
  // Cost centre without a relation row: the line starts with a comma.
  EXPECT_EQ(generator::ConstruirDetalle(m, reglas, 1.0, fs).Texto,
            QStringLiteral(",510   ,04/2021,SEGURIDAD SOCIAL,-150.00,-150.00,0,D,,13"));
  // A whole third-party code is written without decimals, an unknown type leaves its name empty,
  // and the period, unlike the header date, follows the configured separator.
  m.COD_TERC = 900.0;
  m.TIP_CONT = QStringLiteral("Q");
  fs.DateSeparator = QLatin1Char('-');
  EXPECT_EQ(generator::ConstruirDetalle(m, reglas, 1.0, fs).Texto,
            QStringLiteral(",510   ,04-2021,,-150.00,-150.00,0,D,,900"));

  // A relation code that would make a field or a record of its own is refused.
  for (const char* code : {"01,02", "01\r\n*ASIENTO*", "01\t02"}) {
    // The movement is the one accepted just above, so the relation code for cost centre 7 is the
    // only thing that can cause the refusal.
    reglas.relacion[7] = QString::fromLatin1(code);
    EXPECT_THROW(generator::ConstruirDetalle(m, reglas, 1.0, fs), rtl::Exception) << code;
  }
}

TEST(JournalRecords, AFailedRecordCountsNothing) {
  FakeReglas reglas;
  const auto fs = Us();
  TListaRegistros lista(QStringLiteral("windows-1252"));
  TRegistrosTipo registros(QStringLiteral("N"), lista, fs);
  // One movement is reused for the three refusals. No header is added, so the list must still be
  // empty at the end; a single stray byte would show.
  const TMovimiento m = Mov(QStringLiteral("N"), QStringLiteral("1"), 100, QStringLiteral("D"));

  EXPECT_THROW(registros.AgregarDetalle(m, reglas, 0.0), rtl::EZeroDivide);
  reglas.fallaCentro = true;
  EXPECT_THROW(registros.AgregarDetalle(m, reglas, 4.0), rtl::EDatabaseError);
  // The third-party question is asked before anything is counted too.
  reglas.fallaCentro = false;
  reglas.fallaTercero = true;
  EXPECT_THROW(registros.AgregarDetalle(m, reglas, 4.0), rtl::EDatabaseError);
  // Checked after all three failures, so anything counted before its exception was thrown would
  // still be visible in the totals.
  EXPECT_EQ(registros.Resumen().Detalles, 0);
  EXPECT_EQ(registros.Resumen().Dolares, (generator::TTotales{0, 0}));
  EXPECT_EQ(lista.Count(), 0);
  EXPECT_TRUE(lista.Bytes().isEmpty());
}

// A UTF-8 run writes its non-ASCII texts in UTF-8, on the byte path as on the text path.
TEST(JournalRecords, DetailTextsInTheListsCodePage) {
  FakeReglas reglas;
  for (const char* pagina : {"windows-1252", "UTF-8"}) {
    TListaRegistros lista(QString::fromLatin1(pagina));
    TRegistrosTipo registros(QStringLiteral("N"), lista, Us());
    registros.AgregarDetalle(
        Mov(QStringLiteral("N"), QStringLiteral("CAJA-Ñ"), 100, QStringLiteral("D")), reglas, 4.0);
    // The Ñ is one byte in windows-1252 and two in UTF-8. The commas around the account make the
    // match cover the entire field, not just a part of it.
    const QByteArray cuenta =
        rtl::EncodeText(QStringLiteral(",CAJA-Ñ,"), QString::fromLatin1(pagina));
    EXPECT_TRUE(lista.Bytes().contains(cuenta)) << pagina << ": " << lista.Bytes().constData();
  }
}

TEST(JournalRecords, RecordBytesInTheCodePage) {
  TListaRegistros lista(QStringLiteral("windows-1252"));
  // Add returns the zero-based position of the record, which Reemplazar takes later. The euro sign
  // is byte 0x80 in windows-1252 and does not exist in ISO-8859-1, so it tells the two apart.
  EXPECT_EQ(lista.Add(QStringLiteral("Cañón,€")), 0);
  const qsizetype x = lista.Add(QStringLiteral("x"));
  lista.Add(QStringLiteral("y"));
  EXPECT_EQ(lista.Bytes(), QByteArray("Ca\xF1\xF3n,\x80\r\nx\r\ny\r\n"));
  // The new text is longer than the old one, three bytes instead of one, so the record after it
  // has to move without being damaged.
  lista.Reemplazar(x, QStringLiteral("año"));
  EXPECT_EQ(lista.Bytes(), QByteArray("Ca\xF1\xF3n,\x80\r\na\xF1o\r\ny\r\n"));
  EXPECT_EQ(lista.Count(), 3);
  lista.Clear();
  EXPECT_EQ(lista.Count(), 0);
  EXPECT_THROW(TListaRegistros(QStringLiteral("no-such-code-page")), rtl::Exception);
}

// The parser takes just the form the writer produces: an optional minus, at least one digit, a
// point and two decimals. Grouping commas, exponents and a missing integer part are refused, and
// so are twenty nines, which exceed 64 bits.
TEST(JournalRecords, CentsTexts) {
  struct Case {
    const char* texto;
    bool valido;
    std::int64_t centavos;
  } cases[] = {{"0.00", true, 0},         {"1234.50", true, 123450},
               {"-150.00", true, -15000}, {"0.5", false, 0},
               {"1,234.50", false, 0},    {"", false, 0},
               {"-.50", false, 0},        {"12.345", false, 0},
               {"1e3.00", false, 0},      {"99999999999999999999.00", false, 0}};
  for (const auto& c : cases) {
    // Starting from -1 means the "0.00" case passes only if the parser really stored its zero.
    std::int64_t v = -1;
    EXPECT_EQ(generator::CentavosDeTexto(QString::fromLatin1(c.texto), v), c.valido) << c.texto;
    if (c.valido) {
      EXPECT_EQ(v, c.centavos) << c.texto;
      EXPECT_EQ(generator::TextoCentavos(v), QString::fromLatin1(c.texto));
    }
  }
  // The integer part of -5 cents is zero and carries no sign, so the minus must come from the
  // whole value; otherwise the text would read 0.05.
  EXPECT_EQ(generator::TextoCentavos(-5), QStringLiteral("-0.05"));
}

TEST(JournalRecords, TheReaderParsesWhatTheBuildersWrite) {
  const QByteArray good(
      "*ASIENTO*\r\n0000000001,72,2021-04-30,A\r\n"
      "00.00.000,1,04/2021,PARAFISCALES,100.00,25.00,0,D,ND\r\n"
      "01.02.003,1,04/2021,PARAFISCALES,100.00,25.00,0,C,,900\r\n"
      "*ASIENTO*\r\n0000000002,72,2021-05-31,A\r\n"
      "*ASIENTO*\r\n0000000001,72,2021-04-30,A\r\n"
      "00.00.000,Ca\xF1\xF3n,04.2021,SEGURIDAD SOCIAL,8.00,2.00,0,X,ND\r\n");
  // Three headers make two sections, although all carry code 72: numbers 1 and 2 run on, and the
  // return to 1 opens the second section. The entry numbered 2 has no details and still counts.
  // The last line shows that a point is accepted in the period.
  const generator::TPlanoLeido l = generator::LeerPlano(good);
  EXPECT_TRUE(l.Fallas.isEmpty()) << l.Fallas.join(QLatin1Char('\n')).toStdString();
  // The sections are indexed right below, so a wrong count has to stop the test here.
  ASSERT_EQ(l.Secciones.size(), 2u);
  EXPECT_EQ(l.Secciones[0].Asientos, 2);
  EXPECT_EQ(l.Secciones[0].Detalles, 2);
  EXPECT_EQ(l.Secciones[0].NombreTipo, QStringLiteral("PARAFISCALES"));
  EXPECT_EQ(l.Secciones[0].Pesos, (generator::TTotales{10000, 10000}));
  EXPECT_EQ(l.Secciones[0].Dolares, (generator::TTotales{2500, 2500}));
  EXPECT_EQ(l.Secciones[1].Detalles, 1);
  EXPECT_EQ(l.Secciones[1].Dolares, (generator::TTotales{0, 0}));  // X counts nowhere

  // Each damage is found, with its line.
  struct Case {
    const char* bytes;
    const char* falla;
  } bad[] = {
      {"*ASIENTO*\r\n0000000001,71,2021-04-30,A\r\nx,1,04/2021,NOMINA,1.00,1.00,0,D,ND",
       "línea 3: la última línea no termina en CR LF"},
      {"*ASIENTO*\r\n0000000001,71,2021-04-30,A\r\nx,1,04/2021,NOMINA,1.00,1.00,0,D,ND,x\r\n",
       "línea 3: no es una línea de detalle"},
      {"*ASIENTO*\r\n0000000001,71,2021-04-30,A\r\n*ASIENTO*\r\n0000000003,71,2021-04-30,A\r\n",
       "línea 4: el asiento 3 sigue al 1"},
      {"x,1,04/2021,NOMINA,1.00,1.00,0,D,ND\r\n",
       "línea 1: línea de detalle antes del primer asiento"},
      {"*ASIENTO*\r\n0000000001,71,2021-4-30,A\r\n", "línea 2: no es un encabezado de asiento"},
      {"*ASIENTO*\r\n0000000001,71,2021-04-30,A\r\nx,1\r,04/2021\r\n",
       "línea 3: carácter de control o salto de línea dentro de un registro"},
      {"*ASIENTO*\r\n", "línea 1: el archivo termina después de \"*ASIENTO*\""},
      {"*ASIENTO*\r\n0000000001,71,2021-04-30,A\r\nx,1,04/2021,NOMINA,1.0,1.00,0,D,ND\r\n",
       "línea 3: no es una línea de detalle"},
  };
  for (const auto& c : bad) {
    const generator::TPlanoLeido r = generator::LeerPlano(QByteArray(c.bytes));
    // The match is on a complete message in the list, and further messages about the same damage
    // are allowed.
    EXPECT_TRUE(r.Fallas.contains(QString::fromUtf8(c.falla)))
        << c.falla << " got: " << r.Fallas.join(QStringLiteral(" | ")).toStdString();
  }
}

}  // namespace

namespace {

// The record written straight as bytes is the text record's bytes, in every case the fast
// path takes: halves, negatives, large and tiny amounts, other separators, non-ASCII accounts.
TEST(JournalRecords, BytesAndTextRecordsAgree) {
  FakeReglas reglas;
  reglas.centro[QStringLiteral("510")] = true;
  reglas.tercero[QStringLiteral("510")] = true;
  reglas.tercero[QStringLiteral("Cañón")] = true;
  reglas.relacion[3] = QStringLiteral("01.02.003");
  // Thirteen amounts by three accounts give 39 movements, each compared under three locales, three
  // date separators and three rates.
  std::vector<TMovimiento> movs;
  const double valores[] = {250,  0.005, -0.005,     2.345, -2.345, 1234567.891,  1e12 + 0.125,
                            -150, 0,     4450495.25, 0.125, 1.005,  999999999.995};
  const double terceros[] = {900, 12.5, -12.5, 800100020, 0.5, 1e15};
  int i = 0;
  for (double v : valores) {
    for (const char* cuenta : {"510", "250", "Cañón"}) {
      // The letters run through a normal one, a lower-case one and the unknown Q, so both paths
      // also have to agree when the type name is empty.
      TMovimiento m =
          Mov(QString::fromLatin1(i % 4 == 0   ? "N"
                                  : i % 4 == 1 ? "s"
                                  : i % 4 == 2 ? "A"
                                               : "Q"),
              QString::fromUtf8(cuenta), v, QLatin1String(i % 2 ? "D" : "C"), terceros[i % 6], 3);
      // The half adds noon to the date, so a time of day must not disturb the period. Days stay
      // within 1 to 28 and so exist in every month; i = 13 gives 14 February 2022.
      m.FEC_PROC = rtl::EncodeDate(2021 + i % 3, 1 + i % 12, 1 + i % 28) + 0.5;
      movs.push_back(m);
      ++i;
    }
  }
  for (const char* locale : {"en_US", "es_CO", "de_DE"}) {
    auto fs = rtl::FormatSettings::ForLocale(QString::fromLatin1(locale));
    for (const char* sep : {"/", "-", "."}) {
      fs.DateSeparator = QLatin1Char(sep[0]);
      // The byte path works from separators derived from the settings, so they have to be derived
      // again after each change. If they were not usable, the comparison would not represent the
      // fast path.
      const rtl::FastSeparators fast = rtl::FastSeparators::From(fs);
      ASSERT_TRUE(fast.usable);
      for (double tasa : {3950.25, 3.0, 0.7}) {
        for (const TMovimiento& m : movs) {
          const generator::TDetalle texto = generator::ConstruirDetalle(m, reglas, tasa, fs);
          QByteArray registro;
          const generator::TDetalle bytes = generator::AgregarDetalleBytes(
              registro, m, reglas, tasa, fast, QStringLiteral("windows-1252"));
          TListaRegistros lista(QStringLiteral("windows-1252"));
          lista.Add(texto.Texto);
          // AgregarDetalleBytes writes the record without its line end, while the list adds one to
          // each record; hence the CR LF on the right.
          ASSERT_EQ(lista.Bytes(), registro + "\r\n")
              << locale << " " << sep << " " << tasa << " " << m.VAL_TRAN;
          EXPECT_EQ(texto.CentavosPesos, bytes.CentavosPesos);
          EXPECT_EQ(texto.CentavosDolares, bytes.CentavosDolares);
          // One position counts bytes and the other characters. They can be compared through the
          // amounts they select, which matters because balancing overwrites exactly that stretch.
          EXPECT_EQ(registro.mid(bytes.PosicionDolares, bytes.LongitudDolares),
                    texto.Texto.mid(texto.PosicionDolares, texto.LongitudDolares).toLatin1());
        }
      }
    }
  }
}

}  // namespace

namespace {

// Totals that would not fit 64 bits are a failure of the movement and a fault of the file,
// never a wrapped sum.
TEST(JournalRecords, TotalsThatDoNotFitAreRefused) {
  // Each line adds almost 1e17 cents. A signed 64-bit total holds about 9.22e18, so 92 lines fit
  // and the 93rd does not; 100 lines are enough to pass the limit.
  QByteArray bytes("*ASIENTO*\r\n0000000001,71,2021-04-30,A\r\n");
  for (int i = 0; i < 100; ++i)
    bytes += "01.02.003,510,04/2021,NOMINA,999999999999999.99,62.50,0,D,,900\r\n";
  const generator::TPlanoLeido l = generator::LeerPlano(bytes);
  EXPECT_TRUE(l.Fallas.join(QLatin1Char('\n')).contains(QStringLiteral("no caben")));

  FakeReglas reglas;
  TListaRegistros lista(QStringLiteral("windows-1252"));
  TRegistrosTipo registros(QStringLiteral("N"), lista, Us());
  // This amount is just under 1e15, which is refused on its own, so here the running total is what
  // fails and not the single value.
  const TMovimiento m =
      Mov(QStringLiteral("N"), QStringLiteral("1"), 999999999999999.0, QStringLiteral("D"));
  int rechazados = 0;
  for (int i = 0; i < 100; ++i) {
    try {
      registros.AgregarDetalle(m, reglas, 1.0);
    } catch (const rtl::Exception&) {
      ++rechazados;
    }
  }
  EXPECT_GT(rechazados, 0);
  EXPECT_EQ(registros.Resumen().Detalles + rechazados, 100);
  // A sum that had wrapped past the 64-bit limit would turn negative at first.
  EXPECT_GT(registros.Resumen().Pesos.Debito, 0);
  // A refused record leaves no bytes behind: the list holds the counted lines only.
  EXPECT_EQ(lista.Count(), registros.Resumen().Detalles);
  EXPECT_EQ(lista.Bytes().count("\r\n"), registros.Resumen().Detalles);

  // An amount the file cannot carry is the movement's failure, on either path.
  for (double v : {1e16, std::nan(""), std::numeric_limits<double>::infinity()}) {
    const TMovimiento grande =
        Mov(QStringLiteral("N"), QStringLiteral("1"), v, QStringLiteral("D"));
    EXPECT_THROW(generator::ConstruirDetalle(grande, reglas, 1.0, Us()), rtl::Exception) << v;
    // The buffer starts with some content, so the check below shows that a refused record leaves
    // what was already there untouched, with no half-written fields after it.
    QByteArray registro("antes");
    EXPECT_THROW(
        generator::AgregarDetalleBytes(registro, grande, reglas, 1.0, rtl::FastSeparators{},
                                       QStringLiteral("windows-1252")),
        rtl::Exception)
        << v;
    EXPECT_EQ(registro, QByteArray("antes")) << v;
  }
}

}  // namespace

namespace {

// The table of types: what the files and the byte writer rely on of each row.
TEST(AccountingTypes, EachTypeHasOneLetterAndPlainFieldTexts) {
  // Accepts printable ASCII without the field separator. Such text has the same bytes in the code
  // pages used here and cannot split a field. The two bounds also reject non-ASCII bytes whether
  // char is signed or not.
  auto plano = [](QLatin1String t) {
    for (const char c : t) {
      if (c < 0x20 || c >= 0x7F || c == generator::kSeparador) return false;
    }
    return true;
  };
  QString letras;
  for (const generator::TTipoContabilizacion& t : generator::TiposContabilizacion()) {
    const QString tipo(QChar(t.Letra));
    // A repeated letter would make the lookup by letter ambiguous.
    EXPECT_FALSE(letras.contains(tipo)) << "twice: " << tipo.toStdString();
    letras += tipo;
    EXPECT_TRUE(t.Letra >= u'A' && t.Letra <= u'Z') << tipo.toStdString();
    EXPECT_TRUE(plano(t.NombreTipo) && !t.NombreTipo.isEmpty()) << tipo.toStdString();
    EXPECT_TRUE(plano(t.NombreArchivo) && !t.NombreArchivo.isEmpty()) << tipo.toStdString();
    EXPECT_EQ(t.CodigoContable.size(), 2) << tipo.toStdString();
    EXPECT_TRUE(plano(t.CodigoContable)) << tipo.toStdString();
    EXPECT_FALSE(QString::fromUtf8(t.Etiqueta).isEmpty()) << tipo.toStdString();
    // The addresses are compared, so the lookup has to return the row of the table itself, not a
    // copy. The same lower-case letter must find nothing in the exact lookup, which is why the
    // letters have to be capitals.
    EXPECT_EQ(generator::TipoSinCaso(tipo.toLower()), &t);
    EXPECT_EQ(generator::TipoExacto(tipo.toLower()), nullptr);
  }
  EXPECT_EQ(generator::TipoSinCaso(QStringLiteral("R")), nullptr);
}

// The benchmark's reference statements write the type names themselves: each names every type.
TEST(AccountingTypes, TheBenchmarksReferenceNamesEveryType) {
  for (const char* archivo : {"bench/reference.sql", "bench/reference_pg.sql"}) {
    // The source directory arrives as a string literal macro at compile time, so the files are
    // found whatever the working directory.
    const QByteArray sql =
        testsupport::ReadAll(QStringLiteral(ZNM_SOURCE_DIR "/") + QLatin1String(archivo));
    ASSERT_FALSE(sql.isEmpty()) << archivo;
    for (const generator::TTipoContabilizacion& t : generator::TiposContabilizacion()) {
      // For the letter N this builds WHEN 'N' THEN 'NOMINA'.
      const QByteArray cuando = "WHEN '" + QString(QChar(t.Letra)).toLatin1() + "' THEN '" +
                                QByteArray(t.NombreTipo.data(), t.NombreTipo.size()) + "'";
      // simplified() turns each run of white space into one space, so line breaks and alignment in
      // the SQL do not matter.
      EXPECT_TRUE(sql.simplified().contains(cuando)) << archivo << ": " << cuando.constData();
    }
  }
}

// Every type, on the text and the byte path, in every code page the files are written in:
// what the writers put in a file, the reader reads back as the same type with the same
// totals, and both paths write the same bytes.
TEST(JournalRecords, EveryTypeRoundTripsOnBothPathsInEveryCodePage) {
  FakeReglas reglas;
  reglas.centro[QStringLiteral("510")] = true;
  reglas.tercero[QStringLiteral("510")] = true;
  reglas.tercero[QStringLiteral("Cañón")] = true;
  reglas.relacion[3] = QStringLiteral("01.02.003");
  const rtl::FormatSettings bytes = Us();
  // A decimal separator the bytes cannot carry sends the records down the text path; the
  // file's amounts carry a point whatever it is.
  rtl::FormatSettings texto = Us();
  texto.DecimalSeparator = QChar(0x066B);
  // Without this check both runs could take the byte path, and comparing them would prove nothing.
  ASSERT_FALSE(rtl::FastSeparators::From(texto).usable);

  for (const generator::TTipoContabilizacion& t : generator::TiposContabilizacion()) {
    const QString tipo(QChar(t.Letra));
    // The pesos balance, 333.33 + 667.17 = 1000.50, and so do the dollars at a rate of 3: 111.11 +
    // 222.39 = 333.50. The three accounts cover a line with cost centre and third party, one with
    // a third party alone, and one with neither.
    const std::vector<TMovimiento> movs = {
        Mov(tipo, QStringLiteral("510"), 1000.5, QStringLiteral("D"), 900, 3),
        Mov(tipo, QStringLiteral("Cañón"), 333.33, QStringLiteral("C"), 12.5),
        Mov(tipo, QStringLiteral("250"), 667.17, QStringLiteral("C")),
    };
    for (const char* pagina : {"windows-1252", "UTF-8", "ISO-8859-1"}) {
      std::map<bool, QByteArray> escrito;
      for (const bool porBytes : {true, false}) {
        const std::string caso =
            tipo.toStdString() + " " + pagina + (porBytes ? " bytes" : " texto");
        TListaRegistros lista(QString::fromLatin1(pagina));
        TRegistrosTipo registros(tipo, lista, porBytes ? bytes : texto);
        registros.AgregarEncabezado(1, movs.front().FEC_PROC);
        for (const TMovimiento& m : movs) registros.AgregarDetalle(m, reglas, 3.0);
        registros.Balancear();
        escrito[porBytes] = lista.Bytes();

        // The reader is not told the code page. The marker, commas and line ends are ASCII, and
        // non-ASCII characters have no byte below 0x80 in these pages, so the fields split the
        // same way in each.
        const generator::TPlanoLeido leido = generator::LeerPlano(lista.Bytes());
        EXPECT_TRUE(leido.Fallas.isEmpty())
            << caso << ": " << leido.Fallas.join(u'|').toStdString();
        ASSERT_EQ(leido.Secciones.size(), 1u) << caso;
        const generator::TSeccionPlano& s = leido.Secciones[0];
        EXPECT_EQ(s.CodigoContable, QString(t.CodigoContable)) << caso;
        EXPECT_EQ(s.NombreTipo, QString(t.NombreTipo)) << caso;
        EXPECT_EQ(s.Asientos, 1) << caso;
        EXPECT_EQ(s.Detalles, 3) << caso;
        // The reader adds up the amounts in the file, while the summary was kept during building;
        // equality ties the written text to the totals.
        EXPECT_EQ(s.Pesos, registros.Resumen().Pesos) << caso;
        EXPECT_EQ(s.Dolares, registros.Resumen().Dolares) << caso;
        EXPECT_EQ(s.Dolares.Debito, s.Dolares.Credito) << caso;
        EXPECT_TRUE(lista.Bytes().contains(
            rtl::EncodeText(QStringLiteral(",Cañón,"), QString::fromLatin1(pagina))))
            << caso;
      }
      // Compared once both paths have stored their output for this type and page.
      EXPECT_EQ(escrito[true], escrito[false]) << tipo.toStdString() << " " << pagina;
    }
  }
}

// A record with one field more or fewer than the format gives it is no record, whichever
// field is missing or added.
TEST(JournalRecords, TheReaderRefusesAFieldMoreOrFewer) {
  const QByteArray encabezado("0000000001,72,2021-04-30,A");
  // The two valid shapes have nine fields ending in ND, or ten with an empty ninth and the third
  // party last. Counting fields is therefore not enough: dropping the empty one from the second
  // leaves nine, but ending in 900.
  const QByteArray detalles[] = {"00.00.000,1,04/2021,PARAFISCALES,100.00,25.00,0,D,ND",
                                 "01.02.003,1,04/2021,PARAFISCALES,100.00,25.00,0,C,,900"};
  // Makes one variant without each field and one with each field doubled. Doubling adds a value
  // that is valid in itself, so the refusal has to come from the structure. A line of n fields
  // yields 2n + 1 variants with the extra comma, 19 for the nine-field detail.
  auto variantes = [](const QByteArray& linea) {
    const QList<QByteArray> campos = linea.split(',');
    QList<QByteArray> v;
    for (qsizetype i = 0; i < campos.size(); ++i) {
      QList<QByteArray> menos = campos;
      menos.removeAt(i);
      v << menos.join(',');
      QList<QByteArray> mas = campos;
      mas.insert(i, campos[i]);
      v << mas.join(',');
    }
    // A trailing comma adds an empty last field, a case that doubling the filled last field does
    // not produce.
    v << linea + ",";
    return v;
  };
  const QByteArray marca = QByteArray(generator::kMarcaAsiento) + "\r\n";
  for (const QByteArray& detalle : detalles) {
    // The unchanged record must be accepted first; otherwise the refusals below could have some
    // other cause.
    ASSERT_TRUE(
        generator::LeerPlano(marca + encabezado + "\r\n" + detalle + "\r\n").Fallas.isEmpty());
    for (const QByteArray& otra : variantes(detalle)) {
      const generator::TPlanoLeido l =
          generator::LeerPlano(marca + encabezado + "\r\n" + otra + "\r\n");
      EXPECT_TRUE(l.Fallas.contains(QStringLiteral("línea 3: no es una línea de detalle")))
          << otra.constData();
    }
  }
  for (const QByteArray& otro : variantes(encabezado)) {
    const generator::TPlanoLeido l = generator::LeerPlano(marca + otro + "\r\n");
    EXPECT_TRUE(l.Fallas.contains(QStringLiteral("línea 2: no es un encabezado de asiento")))
        << otro.constData();
  }
}

}  // namespace
