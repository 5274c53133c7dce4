// What reaches the files is what the database holds: values of another form, texts longer
// than their column, characters of no code page, warnings, the reconciliation with the
// database and a database replaced under the run.
#include "GenerationRunFixture.h"

namespace {

using namespace genrun;

TEST_F(GenerationRunDb, TypesTheFileWouldShowAlikeAreNotOneType) {
  if (db_->IsPg()) GTEST_SKIP() << "PostgreSQL keeps VARCHAR(1) to one character";
  Cuenta(1, 1, "1", "'N'", "'N'");
  OldSet();
  const auto antes = Snapshot();
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D");
  Mov(1, 1, "N ", "2021-04-30 00:00:00", "1", 4, "C");
  Mov(1, 1, "NX", "2021-04-30 00:00:00", "1", 8, "D");
  db_->Exec(
      QStringLiteral("INSERT INTO NM_NCMOV (RMT_MOVI, COD_EMPR, COD_CONT, TIP_CONT, FEC_PROC, "
                     "COD_CUEN, VAL_TRAN, NAT_TRAN) VALUES (901, 1, 1, 'N' || char(0), "
                     "'2021-04-30 00:00:00', '1', 8, 'C')"));
  Mov(1, 1, "n", "2021-04-30 00:00:00", "1", 4, "D");  // lower case keeps a type of its own
  dtm_->IniciarProceso();
  // The run reads each type whole: "N ", "NX" and "N" followed by a NUL are not "N" cut to
  // the column's width, but values too long for it, each an error of its movement.
  EXPECT_TRUE(dtm_->HuboError());
  const QStringList errors = Errors();
  ASSERT_EQ(errors.size(), 3) << errors.join(QLatin1Char('\n')).toStdString();
  for (const QString& e : errors)
    EXPECT_TRUE(e.contains(QStringLiteral(
        "Texto más largo que su columna en Tipo de Contabilización (TIP_CONT): empresa 1")))
        << e.toStdString();
  const QByteArray bytes = Bytes(kNomina);
  // Two movements, two detail lines: N's own, then n's own entry.
  EXPECT_EQ(bytes.count("NOMINA,"), 2) << bytes.toStdString();
  EXPECT_EQ(bytes.count("0000000001,71,"), 1);
  EXPECT_EQ(bytes.count("0000000001,,"), 1);
  EXPECT_TRUE(dtm_->Corrida().Conciliado);
  EXPECT_NE(Snapshot(), antes);
}

TEST_F(GenerationRunDb, ValuesTheFileCannotCarryAsTheyAreAreErrors) {
  MovimientosSinRestricciones();
  Cuenta(1, 1, "1", "'N'", "'N'");
  Cuenta(1, 1, "3", "'N'", "'S'");  // handles third parties
  struct Caso {
    const char* empresa;
    const char* contabilizacion;
    const char* cuenta;  // UTF-8
    const char* tercero;
    const char* causa;  // empty: sound
  } casos[] = {
      {"1", "1", "1", "NULL", ""},
      {"1", "1", "5105中6", "NULL",
       "Carácter fuera de la página de códigos en Código de Cuenta (COD_CUEN)"},
      {"1", "1", "5105😀6", "NULL",
       "Carácter fuera de la página de códigos en Código de Cuenta (COD_CUEN)"},
      {"1", "1", "5105Ω6", "NULL",
       "Carácter fuera de la página de códigos en Código de Cuenta (COD_CUEN)"},
      {"1", "1", "5105\u20286", "NULL",
       "Carácter fuera de la página de códigos en Código de Cuenta (COD_CUEN)"},
      {"1", "1", "3", "NULL",
       "Movimiento sin Código de Tercero (COD_TERC) en una cuenta que maneja terceros"},
      {"1", "1", "3", "900", ""},
      {"NULL", "1", "1", "NULL", "Movimiento sin Código de Empresa (COD_EMPR)"},
      {"-1", "1", "1", "NULL", "Valor fuera de rango en Código de Empresa (COD_EMPR)"},
      {"1", "NULL", "1", "NULL", "Movimiento sin Codigo de Contabilización (COD_CONT)"},
      {"1", "-2", "1", "NULL", "Valor fuera de rango en Codigo de Contabilización (COD_CONT)"},
  };
  int rmt = 0;
  for (const Caso& c : casos)
    db_->Exec(
        QStringLiteral("INSERT INTO NM_NCMOV (RMT_MOVI, COD_EMPR, COD_CONT, TIP_CONT, "
                       "FEC_PROC, COD_CUEN, VAL_TRAN, NAT_TRAN, COD_TERC) VALUES (%1, %2, %3, "
                       "'N', '2021-04-30 00:00:00', '%4', 4, 'D', %5)")
            .arg(++rmt)
            .arg(QLatin1String(c.empresa), QLatin1String(c.contabilizacion),
                 QString::fromUtf8(c.cuenta), QLatin1String(c.tercero)));
  dtm_->IniciarProceso();
  const QStringList errores = Errors();
  const QString todos = errores.join(QLatin1Char('\n'));
  int sanos = 0;
  for (const Caso& c : casos) {
    if (!*c.causa) {
      ++sanos;
      continue;
    }
    EXPECT_TRUE(todos.contains(QString::fromUtf8(c.causa) + QStringLiteral(": empresa ")))
        << c.cuenta << " " << c.causa << "\n"
        << todos.toStdString();
  }
  EXPECT_EQ(errores.size(), static_cast<qsizetype>(std::size(casos)) - sanos)
      << todos.toStdString();
  // The entry names the character and the code page.
  EXPECT_TRUE(
      todos.contains(QStringLiteral("U+4E2D (中) no existe en la página de códigos windows-1252")))
      << todos.toStdString();
  EXPECT_TRUE(todos.contains(QStringLiteral("U+2028 no existe"))) << todos.toStdString();
  const QByteArray bytes = Bytes(kNomina);
  EXPECT_EQ(bytes.count("NOMINA,"), sanos) << bytes.toStdString();
  EXPECT_FALSE(bytes.contains('?'));
  EXPECT_TRUE(bytes.contains(",D,,900\r\n"));

  // Another code page lacks other characters: "€" has no place in ISO-8859-1, "Ñ" has.
  db_->Exec(QStringLiteral("DELETE FROM NM_NCMOV"));
  Mov(1, 1, "N", "2021-04-30 00:00:00", "€1", 4, "D");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "Ñ1", 4, "C");
  rtl::SetCurrentCodePage(QStringLiteral("ISO-8859-1"));
  dtm_->IniciarProceso();
  rtl::SetCurrentCodePage(QString());
  const QStringList otra = Errors();
  EXPECT_TRUE(
      otra.join(QLatin1Char('\n'))
          .contains(QStringLiteral("U+20AC (€) no existe en la página de códigos ISO-8859-1")))
      << otra.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(
      Bytes(kNomina).contains(",\xD1"
                              "1,04/2021,NOMINA,4.00,"));
}

// A value the database holds that its field cannot take, or longer than its column, is an
// error naming the movement and the field; the run goes on and reconciles.
TEST_F(GenerationRunDb, ValuesOfAnotherFormAreErrorsOfTheirMovement) {
  MovimientosSinRestricciones();
  Cuenta(1, 1, "1", "'N'", "'S'");
  struct Caso {
    const char* columna;  // what the sound movement gets instead
    const char* valor;    // SQL
    const char* causa;
    bool pg;  // only PostgreSQL's typed columns hold it; the others only SQLite's
  } casos[] = {
      {"FEC_PROC", "'mañana'", "Valor no válido en Fecha de Proceso (FEC_PROC)", false},
      {"FEC_PROC", "'2021-02-30 00:00:00'", "Valor no válido en Fecha de Proceso (FEC_PROC)",
       false},
      {"FEC_PROC", "'infinity'", "Valor no válido en Fecha de Proceso (FEC_PROC)", true},
      {"VAL_TRAN", "'cuatro'", "Valor no válido en Valor Transacción (VAL_TRAN)", false},
      {"COD_TERC", "'novecientos'", "Valor no válido en Código de Tercero (COD_TERC)", false},
      {"COD_CCOS", "70000", "Código Centro Costo (COD_CCOS)", false},
      {"COD_CUEN", "'1234567890123456789012345678901'",
       "Texto más largo que su columna en Código de Cuenta (COD_CUEN)", false},
      {"NAT_TRAN", "'DC'",
       "Texto más largo que su columna en Naturaleza de la Transacción (NAT_TRAN)", false},
  };
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D", "900");
  int esperados = 0;
  for (const Caso& c : casos) {
    if (c.pg != db_->IsPg()) continue;  // each backend's columns hold what they can
    Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "C", "900");
    db_->Exec(QStringLiteral("UPDATE NM_NCMOV SET %1 = %2 WHERE RMT_MOVI = %3")
                  .arg(QLatin1String(c.columna), QLatin1String(c.valor))
                  .arg(rmt_));
    ++esperados;
  }
  dtm_->IniciarProceso();
  const QString errores = Errors().join(QLatin1Char('\n'));
  EXPECT_EQ(Errors().size(), esperados) << errores.toStdString();
  for (const Caso& c : casos) {
    if (c.pg != db_->IsPg()) continue;
    EXPECT_TRUE(errores.contains(QString::fromUtf8(c.causa))) << c.valor << "\n"
                                                              << errores.toStdString();
  }
  EXPECT_EQ(Bytes(kNomina).count("NOMINA,"), 1);
  EXPECT_TRUE(dtm_->Corrida().Conciliado);
}

// Many large amounts with a third decimal: the database's sums and the run's agree to the
// cent (read beside the run in ranges on SQLite, on the run's connection elsewhere).
TEST_F(GenerationRunDb, ManyLargeAmountsReconcileToTheCent) {
  Cuenta(1, 1, "1", "'N'", "'N'");
  const QString valores =
      db_->IsPg()
          ? QStringLiteral(
                "SELECT x, 1, 1, CASE WHEN x % 3 = 0 THEN 'P' ELSE 'N' END, "
                "TIMESTAMP '2021-04-30 00:00:00', '1', ((x * 7919) % 9999999999991) / 1000.0, "
                "CASE WHEN x % 2 = 0 THEN 'D' ELSE 'C' END FROM generate_series(1, 70000) AS x")
          : QStringLiteral(
                "WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM s WHERE x < "
                "70000) SELECT x, 1, 1, CASE WHEN x % 3 = 0 THEN 'P' ELSE 'N' END, "
                "'2021-04-30 00:00:00', '1', ((x * 7919) % 9999999999991) / 1000.0, "
                "CASE WHEN x % 2 = 0 THEN 'D' ELSE 'C' END FROM s");
  db_->Exec(QStringLiteral("INSERT INTO NM_NCMOV (RMT_MOVI, COD_EMPR, COD_CONT, TIP_CONT, "
                           "FEC_PROC, COD_CUEN, VAL_TRAN, NAT_TRAN) ") +
            valores);
  dtm_->IniciarProceso();
  EXPECT_FALSE(dtm_->HuboError()) << Errors().join(QLatin1Char('\n')).toStdString();
  const generator::TRegistroCorrida& c = dtm_->Corrida();
  EXPECT_TRUE(c.Conciliado);
  std::int64_t movimientos = 0;
  for (const auto& t : c.TotalesBaseDatos) movimientos += t.Movimientos;
  EXPECT_EQ(movimientos, 70000);
}

// What the suite writes as it is but an accountant must see is a warning: counted by cause,
// the movement written. A strict run makes each an error of its movement (or its type).
TEST_F(GenerationRunDb, WarningsLeaveTheMovementAsTheSuiteWritesItUnlessStrict) {
  Cuenta(1, 1, "1", "'N'", "'N'");
  Cuenta(1, 1, "2", "'S'", "'N'");  // handles cost centres; centre 9 has no relation row
  Cuenta(2, 1, "1", "'N'", "'N'");
  const char* fecha = "2021-04-30 00:00:00";
  Mov(1, 1, "N", fecha, "1", 10, "D");
  Mov(1, 1, "N", fecha, "1", 10, "C");
  Mov(1, 1, "N", fecha, "1", 3, "X");               // a nature of neither kind
  Mov(1, 1, "N", fecha, "999", 5, "D");             // an account the set-up lacks
  Mov(1, 1, "N", fecha, "2", 5, "C", "NULL", "9");  // no relation for its cost centre
  Mov(2, 1, "N", fecha, "1", 6, "D");               // another company's
  Mov(1, 1, "N", fecha, "1", 4, "D");               // more than two decimals
  db_->Exec(QStringLiteral("UPDATE NM_NCMOV SET VAL_TRAN = VAL_TRAN + 0.005 WHERE RMT_MOVI >= %1")
                .arg(rmt_ - 1));
  Mov(1, 1, "P", fecha, "1", 7, "D");  // a type whose pesos do not balance
  Mov(1, 1, "P", fecha, "1", 3, "C");
  const QStringList causas = {
      "Naturaleza distinta de D y C en Naturaleza de la Transacción (NAT_TRAN)",
      "Cuenta que la configuración contable (NM_NCMCO) no tiene",
      "Cuenta con centro de costo sin relación (NM_NCRCO)",
      "Movimiento de otra empresa",
      "Valor con más de dos decimales en Valor Transacción (VAL_TRAN)",
      "Débitos y créditos en pesos del tipo no cuadran"};

  dtm_->IniciarProceso();
  EXPECT_FALSE(dtm_->HuboError()) << Errors().join(QLatin1Char('\n')).toStdString();
  const generator::TRegistroCorrida& c = dtm_->Corrida();
  QStringList vistas;
  for (const auto& a : c.Advertencias) vistas << a.Causa;
  for (const QString& causa : causas) EXPECT_TRUE(vistas.contains(causa)) << causa.toStdString();
  EXPECT_EQ(Bytes(kNomina).count("NOMINA,"), 7);
  EXPECT_EQ(Bytes(kProvisiones).count("PROVISIONES,"), 2);
  EXPECT_TRUE(
      dtm_->ResumenSalida().join(QLatin1Char('\n')).contains(QStringLiteral("Advertencias: ")));
  EXPECT_TRUE(dtm_->Advertencias()
                  .join(QLatin1Char('\n'))
                  .contains(QStringLiteral("cuenta 1, 2 movimientos, diferencia de redondeo")))
      << dtm_->Advertencias().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(c.Conciliado);

  TDtmNmDelvo::TSolicitud estricta;
  estricta.Estricto = true;
  dtm_->SetSolicitud(estricta);
  dtm_->IniciarProceso();
  EXPECT_TRUE(dtm_->HuboError());
  const QString errores = Errors().join(QLatin1Char('\n'));
  for (const QString& causa : causas) EXPECT_TRUE(errores.contains(causa)) << causa.toStdString();
  EXPECT_EQ(Bytes(kNomina).count("NOMINA,"), 2);
  EXPECT_FALSE(QFile::exists(Path(kProvisiones)));
  EXPECT_TRUE(dtm_->Corrida().Advertencias.empty());
  EXPECT_TRUE(dtm_->Corrida().Estricto);
  EXPECT_TRUE(dtm_->Corrida().Conciliado);
}

TEST_F(GenerationRunDb, ADatabaseReplacedDuringTheRunChangesNothing) {
  if (db_->IsPg()) GTEST_SKIP() << "a SQLite file replaced under its connections";
  Cuenta(1, 1, "1", "'N'", "'N'");
  // Enough movements for several connections to read them.
  db_->Exec(QStringLiteral(
      "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 70000) "
      "INSERT INTO NM_NCMOV (RMT_MOVI, COD_EMPR, COD_CONT, TIP_CONT, FEC_PROC, COD_CUEN, "
      "VAL_TRAN, NAT_TRAN) SELECT k, 1, 1, 'N', '2021-04-30 00:00:00', '1', 4, "
      "CASE k % 2 WHEN 0 THEN 'D' ELSE 'C' END FROM n"));
  sqltest::ReadThreads threads("4");
  dtm_->IniciarProceso();
  ASSERT_EQ(dtm_->Salida(), TDtmNmDelvo::TSalida::Confirmada);
  const auto before = Snapshot();
  // A restore: a fresh copy put in place of the file the run's connection has open.
  const QString path = db_->Params().database;
  db_->Exec(QStringLiteral("VACUUM INTO '%1.copy'").arg(path));
  ASSERT_EQ(std::rename((path + QStringLiteral(".copy")).toLocal8Bit().constData(),
                        path.toLocal8Bit().constData()),
            0);
  try {
    dtm_->IniciarProceso();
    ADD_FAILURE() << "the run read from two databases";
  } catch (const rtl::Exception& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("La base de datos cambió durante la lectura")))
        << e.Message().toStdString();
  }
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace

namespace {

using namespace genrun;

// A relation code longer than its column reaches the run whole, and its movement is an
// error: the file never carries the code cut.
TEST_F(GenerationRunDb, ARelationCodeLongerThanItsColumnIsAnError) {
  if (db_->IsPg()) GTEST_SKIP() << "PostgreSQL keeps VARCHAR(30) to thirty characters";
  Cuenta(1, 1, "1", "'S'", "'N'");
  Relacion(1, 1, 3, "01.02.003.000000000000000000001");  // 31 characters
  Relacion(1, 1, 4, "01.02.004");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D", "NULL", "3");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "C", "NULL", "4");
  dtm_->IniciarProceso();
  const QString errores = Errors().join(QLatin1Char('\n'));
  EXPECT_TRUE(errores.contains(QStringLiteral(
      "(COD_CREL) es más largo que su columna (31 caracteres, la columna admite 30)")))
      << errores.toStdString();
  EXPECT_FALSE(Bytes(kNomina).contains("01.02.003.00000")) << Bytes(kNomina).toStdString();
  EXPECT_TRUE(Bytes(kNomina).contains("01.02.004,1,04/2021,NOMINA,4.00,"));
  EXPECT_TRUE(dtm_->Corrida().Conciliado);
}

// A third party with a fraction is written as its rounding, as the suite writes it, and
// said; a strict run keeps it out.
TEST_F(GenerationRunDb, AThirdPartyWithAFractionIsAWarning) {
  Cuenta(1, 1, "1", "'N'", "'S'");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D", "900");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "C", "12.5");
  dtm_->IniciarProceso();
  EXPECT_FALSE(dtm_->HuboError());
  EXPECT_TRUE(Bytes(kNomina).contains(",C,,13\r\n"));
  ASSERT_EQ(dtm_->Corrida().Advertencias.size(), 1u);
  EXPECT_EQ(dtm_->Corrida().Advertencias[0].Causa,
            QStringLiteral("Código de Tercero (COD_TERC) con decimales, escrito redondeado"));
  EXPECT_TRUE(dtm_->Advertencias().join(QString()).contains(QStringLiteral("; tercero 12.5")));

  TDtmNmDelvo::TSolicitud estricta;
  estricta.Estricto = true;
  dtm_->SetSolicitud(estricta);
  dtm_->IniciarProceso();
  EXPECT_TRUE(dtm_->HuboError());
  EXPECT_FALSE(Bytes(kNomina).contains(",C,,13\r\n"));
}

}  // namespace
