#include "generator/JournalRecords.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <map>
#include <tuple>

namespace {

using generator::TEstadoTipo;
using generator::TListaRegistros;
using generator::TMovimiento;

// Account set-up held in maps, with a switch to make a question fail.
class FakeReglas : public generator::IReglasCuenta {
 public:
  std::map<QString, bool> centro;            // account -> handles cost centres
  std::map<QString, bool> tercero;           // account -> handles third parties
  std::map<std::int16_t, QString> relacion;  // cost centre -> relation code
  bool fallaCentro = false;
  bool fallaTercero = false;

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
  QString CodigoRelacionCentroCosto(std::int16_t, std::int16_t, std::int16_t ccos) override {
    auto it = relacion.find(ccos);
    return it == relacion.end() ? QString() : it->second;
  }
};

rtl::FormatSettings Us() { return rtl::FormatSettings::ForLocale(QStringLiteral("en_US")); }

TMovimiento Mov(const QString& tipo, const QString& cuenta, double valor, const QString& nat,
                double tercero = 0, std::int16_t ccos = 0) {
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

// Builds a type the way the run does: one header for the date, then the details.
QStringList BuildType(const QString& tipo, const std::vector<TMovimiento>& movs, double tasa,
                      generator::IReglasCuenta& reglas, const rtl::FormatSettings& fs,
                      TEstadoTipo* estadoOut = nullptr) {
  TEstadoTipo estado;
  estado.TipoActual = tipo;
  estado.RegistrosTipo = static_cast<int>(movs.size());
  QStringList out;
  out << generator::EncabezadoAsiento(1, tipo, movs.front().FEC_PROC, fs);
  for (const auto& m : movs) {
    ++estado.MovimientosIniciados;
    out << generator::DetalleMovimiento(m, reglas, estado, tasa, fs);
  }
  if (estadoOut) *estadoOut = estado;
  return out;
}

// The dollar column of a detail line.
QString Dolares(const QString& line) { return line.split(QLatin1Char(','))[5]; }

TEST(JournalRecords, WorkedExampleByteForByte) {
  FakeReglas reglas;
  reglas.centro[QStringLiteral("510")] = true;
  reglas.tercero[QStringLiteral("510")] = true;
  reglas.relacion[3] = QStringLiteral("01.02.003");
  const auto fs = Us();
  const QStringList records = BuildType(
      QStringLiteral("N"),
      {Mov(QStringLiteral("N"), QStringLiteral("510"), 250.0, QStringLiteral("D"), 900, 3),
       Mov(QStringLiteral("N"), QStringLiteral("250"), 250.0, QStringLiteral("C"))},
      4.0, reglas, fs);

  TListaRegistros lista(QStringLiteral("windows-1252"));
  for (const auto& r : records) lista.Add(r);
  EXPECT_EQ(lista.Count(), 3);  // marker and header are one entry

  const QString path =
      testsupport::ScratchDir(QStringLiteral("worked")) + QStringLiteral("/ZNmDelvo - Nomina.txt");
  generator::GrabarRegistros(path, lista);
  EXPECT_EQ(testsupport::ReadAll(path),
            testsupport::ReadAll(
                testsupport::FixturePath(QStringLiteral("generator/worked_example_nomina.txt"))));
}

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
  dash.DateSeparator = QLatin1Char('-');
  dash.ShortDatePattern = QStringLiteral("dd/mm/yyyy");
  EXPECT_EQ(generator::EncabezadoAsiento(1, QStringLiteral("N"), d, dash),
            QStringLiteral("*ASIENTO*\r\n0000000001,71,2021-04-30,A"));
}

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

TEST(JournalRecords, AmountTextsAndRounding) {
  const auto us = Us();
  const auto co = rtl::FormatSettings::ForLocale(QStringLiteral("es_CO"));
  ASSERT_EQ(co.DecimalSeparator, QLatin1Char(','));
  struct Case {
    double valor;
    const char* texto;
  } amounts[] = {{1234.5, "1234.50"}, {0.5, "0.50"},   {-150, "-150.00"},
                 {0, "0.00"},         {0.125, "0.13"}, {1234567.891, "1234567.89"}};
  for (const auto& c : amounts) {
    EXPECT_EQ(generator::FormatearValorPlano(c.valor, us), QString::fromUtf8(c.texto));
    EXPECT_EQ(generator::FormatearValorPlano(c.valor, co), QString::fromUtf8(c.texto));
  }
  struct Round {
    double in;
    double out;
  } rounds[] = {{0.125, 0.13}, {-0.125, -0.13}, {0.004, 0}, {1234.567, 1234.57}, {2.345, 2.35}};
  for (const auto& r : rounds) {
    EXPECT_DOUBLE_EQ(generator::Redondea(r.in, us), r.out) << r.in;
    EXPECT_DOUBLE_EQ(generator::Redondea(r.in, co), r.out) << r.in;
    // Rounding and the amount text agree on every half.
    EXPECT_EQ(generator::FormatearValorPlano(generator::Redondea(r.in, us), us),
              generator::FormatearValorPlano(r.in, us));
  }
}

TEST(JournalRecords, DollarBalancingOnTheTypesLastLine) {
  FakeReglas reglas;
  const auto fs = Us();
  // 100 debit and two credits of 50 at 3: the last credit absorbs the hundredth.
  QStringList l =
      BuildType(QStringLiteral("N"),
                {Mov(QStringLiteral("N"), QStringLiteral("1"), 100, QStringLiteral("D")),
                 Mov(QStringLiteral("N"), QStringLiteral("2"), 50, QStringLiteral("C")),
                 Mov(QStringLiteral("N"), QStringLiteral("3"), 50, QStringLiteral("C"))},
                3.0, reglas, fs);
  EXPECT_EQ(Dolares(l[1]), QStringLiteral("33.33"));
  EXPECT_EQ(Dolares(l[2]), QStringLiteral("16.67"));
  EXPECT_EQ(Dolares(l[3]), QStringLiteral("16.66"));

  // A lone debit of 40 at 4 is balanced to nothing; the totals keep the unadjusted amount.
  TEstadoTipo estado;
  l = BuildType(QStringLiteral("N"),
                {Mov(QStringLiteral("N"), QStringLiteral("1"), 40, QStringLiteral("D"))}, 4.0,
                reglas, fs, &estado);
  EXPECT_EQ(Dolares(l[1]), QStringLiteral("0.00"));
  EXPECT_DOUBLE_EQ(estado.TotalDebitoDolar, 10.0);

  // A nature neither D nor C counts nowhere and is not adjusted, even last.
  l = BuildType(QStringLiteral("N"),
                {Mov(QStringLiteral("N"), QStringLiteral("1"), 40, QStringLiteral("D")),
                 Mov(QStringLiteral("N"), QStringLiteral("2"), 20, QStringLiteral("X"))},
                4.0, reglas, fs, &estado);
  EXPECT_EQ(Dolares(l[1]), QStringLiteral("10.00"));
  EXPECT_EQ(Dolares(l[2]), QStringLiteral("5.00"));
  EXPECT_DOUBLE_EQ(estado.TotalCreditoDolar, 0.0);

  // A lower-case "d" is no debit.
  l = BuildType(QStringLiteral("N"),
                {Mov(QStringLiteral("N"), QStringLiteral("1"), 40, QStringLiteral("d"))}, 4.0,
                reglas, fs, &estado);
  EXPECT_EQ(Dolares(l[1]), QStringLiteral("10.00"));
  EXPECT_DOUBLE_EQ(estado.TotalDebitoDolar, 0.0);
}

TEST(JournalRecords, DetailFieldsFollowTheRules) {
  FakeReglas reglas;
  reglas.centro[QStringLiteral("510   ")] = true;  // padded accounts are written as received
  reglas.tercero[QStringLiteral("510   ")] = true;
  auto fs = Us();
  TEstadoTipo estado;
  estado.RegistrosTipo = 99;

  TMovimiento m =
      Mov(QStringLiteral("s"), QStringLiteral("510   "), -150, QStringLiteral("D"), 12.5, 7);
  // Cost centre without a relation row: the line starts with a comma.
  EXPECT_EQ(generator::DetalleMovimiento(m, reglas, estado, 1.0, fs),
            QStringLiteral(",510   ,04/2021,SEGURIDAD SOCIAL,-150.00,-150.00,0,D,,13"));
  m.COD_TERC = 900.0;
  m.TIP_CONT = QStringLiteral("Q");
  fs.DateSeparator = QLatin1Char('-');
  EXPECT_EQ(generator::DetalleMovimiento(m, reglas, estado, 1.0, fs),
            QStringLiteral(",510   ,04-2021,,-150.00,-150.00,0,D,,900"));
}

TEST(JournalRecords, FailuresLeaveTheTotalsAsTheStepsLeftThem) {
  FakeReglas reglas;
  const auto fs = Us();
  TEstadoTipo estado;
  estado.RegistrosTipo = 5;
  const TMovimiento m = Mov(QStringLiteral("N"), QStringLiteral("1"), 100, QStringLiteral("D"));

  EXPECT_THROW(generator::DetalleMovimiento(m, reglas, estado, 0.0, fs), rtl::EZeroDivide);
  EXPECT_DOUBLE_EQ(estado.TotalDebitoDolar, 0.0);

  reglas.fallaCentro = true;
  EXPECT_THROW(generator::DetalleMovimiento(m, reglas, estado, 4.0, fs), rtl::EDatabaseError);
  EXPECT_DOUBLE_EQ(estado.TotalDebitoDolar, 0.0);

  // The third-party question comes after the totals: the amount stays counted.
  reglas.fallaCentro = false;
  reglas.fallaTercero = true;
  EXPECT_THROW(generator::DetalleMovimiento(m, reglas, estado, 4.0, fs), rtl::EDatabaseError);
  EXPECT_DOUBLE_EQ(estado.TotalDebitoDolar, 25.0);
}

TEST(JournalRecords, FileBytesAppendAndCodePage) {
  const QString dir = testsupport::ScratchDir(QStringLiteral("bytes"));
  const QString path = dir + QStringLiteral("/f.txt");
  TListaRegistros lista(QStringLiteral("windows-1252"));
  lista.Add(QStringLiteral("Cañón,€"));
  lista.Add(QStringLiteral("x"));
  generator::GrabarRegistros(path, lista);
  generator::GrabarRegistros(path, lista);  // an existing file is appended to
  const QByteArray one("Ca\xF1\xF3n,\x80\r\nx\r\n");
  EXPECT_EQ(testsupport::ReadAll(path), one + one);

  lista.Clear();
  EXPECT_EQ(lista.Count(), 0);
  generator::GrabarRegistros(dir + QStringLiteral("/empty.txt"), lista);
  EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/empty.txt")));
}

TEST(JournalRecords, FailedWritesRaise) {
  TListaRegistros lista(QStringLiteral("windows-1252"));
  for (int i = 0; i < 1000; ++i) lista.Add(QStringLiteral("0000000001,71,2021-04-30,A"));
  // A full disk: never a silently cut file.
  if (QFile::exists(QStringLiteral("/dev/full"))) {
    EXPECT_THROW(generator::GrabarRegistros(QStringLiteral("/dev/full"), lista), rtl::EInOutError);
  }
  const QString missing =
      testsupport::ScratchDir(QStringLiteral("missing")) + QStringLiteral("/no/such/folder/f.txt");
  EXPECT_THROW(generator::GrabarRegistros(missing, lista), rtl::EInOutError);
}

}  // namespace
