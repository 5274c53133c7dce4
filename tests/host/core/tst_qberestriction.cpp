/*
 * Checks how filter conditions (a column, an operator and one or two values) become SQL text with
 * named parameters, get spliced into an existing SELECT and are applied to open datasets. The
 * first tests work on strings and values alone, covering splicing, operator text, parsing of typed
 * conditions and conversion to a column type. Later ones hand a TQbeRestriccion to a
 * TQbeAplicador, which rewrites statement and parameters through a TQbeDestino and leaves the
 * dataset open on the result. They run on a dataset that can be told to fail, then on a real
 * query, then on a client dataset behind a provider.
 */
#include "host/core/QbeRestriction.h"

#include "host/core/DataServer.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Param.h"
#include "platform/data/sql/SDatabase.h"
#include "platform/data/sql/SQuery.h"
#include "platform/rtl/Exception.h"
#include "support/SqlConnectionParams.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QVariant>

namespace {

using host::TQbeCondicion;
using host::TQbeOperador;
using host::TQbeRestriccion;

// Fills the fields directly and checks nothing, so the tests can pass bad names or missing values
// on to Agregar. Without v2 the second value stays an empty Variant, which is how the incomplete
// Entre case is built.
TQbeCondicion Cond(const char* campo, TQbeOperador op, rtl::Variant v,
                   rtl::Variant v2 = rtl::Variant()) {
  TQbeCondicion c;
  c.Campo = QLatin1String(campo);
  c.Operador = op;
  c.Valor = std::move(v);
  c.Valor2 = std::move(v2);
  return c;
}

TEST(QbeRestriction, StatementGetsTheConditionsInTheRightPlace) {
  TQbeRestriccion r;
  r.Agregar(Cond("COD_CUEN", TQbeOperador::Igual, rtl::Variant(QStringLiteral("x"))));
  // The number in the parameter name is the position of the condition, counted from 1, and the
  // value itself has no place in the expected text.
  const QString c = QStringLiteral("(COD_CUEN = :PQBE_1)");
  // Each pair is compared exactly, blanks included. An existing WHERE clause has to come back in
  // parentheses because AND binds tighter than OR: without them, TIP_CONT <> 'R' OR X = 1 AND the
  // new condition would let through every row whose TIP_CONT is not 'R'.
  struct Caso {
    const char* antes;
    QString despues;
  } casos[] = {
      {"SELECT * FROM NM_NCMOV", "SELECT * FROM NM_NCMOV WHERE " + c},
      {"SELECT * FROM NM_NCMOV WHERE TIP_CONT <> 'R' OR X = 1",
       "SELECT * FROM NM_NCMOV WHERE (TIP_CONT <> 'R' OR X = 1) AND " + c + " "},
      {"SELECT * FROM NM_NCMOV WHERE A = 1 ORDER BY FEC_PROC",
       "SELECT * FROM NM_NCMOV WHERE (A = 1) AND " + c + " ORDER BY FEC_PROC"},
      {"SELECT TIP_CONT FROM NM_NCMOV GROUP BY TIP_CONT",
       "SELECT TIP_CONT FROM NM_NCMOV WHERE " + c + " GROUP BY TIP_CONT"},
      // Words inside literals, quoted names, comments and sub-queries do not count.
      {"SELECT 'a WHERE b' AS \"ORDER\" FROM T -- WHERE x\n",
       "SELECT 'a WHERE b' AS \"ORDER\" FROM T WHERE " + c + " -- WHERE x\n"},
      // A line comment closing the clause keeps to its line, after the conditions.
      {"SELECT * FROM T WHERE A = 1 -- nota\nORDER BY A",
       "SELECT * FROM T WHERE (A = 1) AND " + c + " -- nota\nORDER BY A"},
      {"SELECT * FROM T WHERE A IN (SELECT B FROM U WHERE C = 'it''s' ORDER BY B) ORDER BY A",
       "SELECT * FROM T WHERE (A IN (SELECT B FROM U WHERE C = 'it''s' ORDER BY B)) AND " + c +
           " ORDER BY A"},
      {"SELECT * FROM T /* ORDER BY */ ORDER BY A",
       "SELECT * FROM T WHERE " + c + " /* ORDER BY */ ORDER BY A"},
      {"SELECT * FROM T;", "SELECT * FROM T WHERE " + c + " ;"},
      {"SELECT * FROM TWHERE", "SELECT * FROM TWHERE WHERE " + c},
      // Found by fuzzing: a control character after a line comment was taken for the end
      // of the clause, the trim took the newline, and the comment swallowed the conditions.
      {"SELECT * FROM T WHERE A = 1 -- nota\n\x04",
       "SELECT * FROM T WHERE (A = 1) AND " + c + " -- nota\n\x04"},
  };
  for (const Caso& k : casos) {
    EXPECT_EQ(host::AplicarRestriccionSql(QString::fromUtf8(k.antes), r), k.despues) << k.antes;
  }
  // A condition placed after the last SELECT would restrict only that branch of the UNION, so the
  // statement has to be refused.
  EXPECT_THROW(
      host::AplicarRestriccionSql(QStringLiteral("SELECT A FROM T UNION SELECT A FROM U"), r),
      rtl::Exception);
  // With no conditions the statement must come back untouched, without a dangling WHERE.
  EXPECT_EQ(host::AplicarRestriccionSql(QStringLiteral("SELECT 1"), TQbeRestriccion()),
            QStringLiteral("SELECT 1"));
}

TEST(QbeRestriction, OperatorsBecomeFixedTextAndValuesParameters) {
  TQbeRestriccion r;
  r.Agregar(Cond("A", TQbeOperador::Distinto, rtl::Variant(5)));
  r.Agregar(Cond("B", TQbeOperador::MenorIgual, rtl::Variant(2.5)));
  // This value holds both LIKE wildcards and the escape character itself, so each of the three
  // needs escaping.
  r.Agregar(Cond("C", TQbeOperador::EmpiezaPor, rtl::Variant(QStringLiteral("50%_!"))));
  r.Agregar(Cond("D", TQbeOperador::Contiene, rtl::Variant(QStringLiteral("x"))));
  // A range uses one condition number but two parameters, PQBE_5 and PQBE_5_B, so five conditions
  // give six parameters.
  r.Agregar(Cond("E", TQbeOperador::Entre, rtl::Variant(1), rtl::Variant(9)));
  EXPECT_EQ(r.Texto(), QStringLiteral("(A <> :PQBE_1) AND (B <= :PQBE_2) AND "
                                      "(C LIKE :PQBE_3 ESCAPE '!') AND (D LIKE :PQBE_4 ESCAPE "
                                      "'!') AND (E BETWEEN :PQBE_5 AND :PQBE_5_B)"));
  const auto p = r.Parametros();
  // Stops the test here on a wrong count, since the lines below index up to p[5].
  ASSERT_EQ(p.size(), 6u);
  // The characters %, _ and ! each get a ! in front, turning 50%_! into 50!%!_!!, and the final
  // unescaped % is the wildcard that makes it a prefix match.
  EXPECT_EQ(p[2].second.ToString(), QStringLiteral("50!%!_!!%"));
  EXPECT_EQ(p[3].second.ToString(), QStringLiteral("%x%"));
  EXPECT_EQ(p[5].first, QStringLiteral("PQBE_5_B"));
  EXPECT_EQ(p[5].second.ToInt32(), 9);

  // Column names go into the text: anything but a plain identifier is refused.
  for (const char* malo : {"A;DROP", "A B", "1A", "", "A--", "\"A\""}) {
    EXPECT_THROW(r.Agregar(Cond(malo, TQbeOperador::Igual, rtl::Variant(1))), rtl::Exception)
        << malo;
  }
  // Contiene works on text, so a numeric value is refused; the next line does the same for Entre
  // without its upper bound.
  EXPECT_THROW(r.Agregar(Cond("A", TQbeOperador::Contiene, rtl::Variant(3))), rtl::Exception);
  EXPECT_THROW(r.Agregar(Cond("A", TQbeOperador::Entre, rtl::Variant(3))), rtl::Exception);
  // The restriction holds conditions on C, D and E, which are not in this list of columns, so
  // validation has to raise.
  EXPECT_THROW(r.ValidarCampos({QStringLiteral("a"), QStringLiteral("b")}), rtl::Exception);
}

TEST(QbeRestriction, CommandLineConditionsAreRead) {
  // The cases fix the accepted syntax: blanks around symbols are optional, operator words match in
  // either case, and a range is split by Y or by and. Quotes are removed but blanks inside them
  // stay, as in 'Ana '. An unquoted value runs to the end of the text, semicolons and dashes
  // included. A null v2 marks the operators that take one value.
  struct Caso {
    const char* texto;
    const char* campo;
    TQbeOperador op;
    const char* v1;
    const char* v2;
  } casos[] = {
      {"COD_CUEN = 5105", "COD_CUEN", TQbeOperador::Igual, "5105", nullptr},
      {"COD_CUEN<>5105", "COD_CUEN", TQbeOperador::Distinto, "5105", nullptr},
      {"VAL_TRAN >= 10,5", "VAL_TRAN", TQbeOperador::MayorIgual, "10,5", nullptr},
      {"NOM empieza 'Ana '", "NOM", TQbeOperador::EmpiezaPor, "Ana ", nullptr},
      {"NOM CONTIENE x'; DROP TABLE T; --", "NOM", TQbeOperador::Contiene, "x'; DROP TABLE T; --",
       nullptr},
      {"FEC_PROC ENTRE 01/01/2021 Y 31/01/2021", "FEC_PROC", TQbeOperador::Entre, "01/01/2021",
       "31/01/2021"},
      {"A entre 'x y' and z", "A", TQbeOperador::Entre, "x y", "z"},
  };
  for (const Caso& c : casos) {
    const TQbeCondicion k = TQbeRestriccion::Interpretar(QString::fromUtf8(c.texto));
    EXPECT_EQ(k.Campo, QLatin1String(c.campo)) << c.texto;
    EXPECT_EQ(k.Operador, c.op) << c.texto;
    EXPECT_EQ(k.Valor.ToString(), QString::fromUtf8(c.v1)) << c.texto;
    if (c.v2) {
      EXPECT_EQ(k.Valor2.ToString(), QString::fromUtf8(c.v2)) << c.texto;
    }
  }
  // In order: empty text, no column, no operator, an operator word that is not accepted, a range
  // with one bound, and a column name that is not a plain identifier.
  for (const char* malo : {"", "= 5", "A", "A LIKE 5", "A ENTRE 5", "A;B = 1"}) {
    EXPECT_THROW(TQbeRestriccion::Interpretar(QLatin1String(malo)), rtl::Exception) << malo;
  }
}

TEST(QbeRestriction, ValuesAreTypedForTheirColumn) {
  // Blanks around a number are ignored, so " 42 " gives 42.
  EXPECT_EQ(host::ValorTipado(QStringLiteral(" 42 "), data::TFieldType::Integer).ToInt64(), 42);
  // The column type decides, not the look of the value: the same digits stay text for a String
  // column.
  EXPECT_TRUE(host::ValorTipado(QStringLiteral("42"), data::TFieldType::String).IsString());
  EXPECT_TRUE(host::ValorTipado(QStringLiteral("falso"), data::TFieldType::Boolean).IsOrdinal() ||
              !host::ValorTipado(QStringLiteral("falso"), data::TFieldType::Boolean).ToBoolean());
  // The whole text has to convert; a leading number such as the 4 in 4x is not enough.
  EXPECT_THROW(host::ValorTipado(QStringLiteral("4x"), data::TFieldType::Integer),
               rtl::EConvertError);
  EXPECT_THROW(host::ValorTipado(QStringLiteral("1;DROP"), data::TFieldType::Float),
               rtl::EConvertError);
  EXPECT_THROW(host::ValorTipado(QStringLiteral("mañana"), data::TFieldType::Date),
               rtl::EConvertError);
}

// A dataset whose next open fails, as a lost connection would make it.
class ConjuntoFragil : public data::TDataSet {
 public:
  // Points destino at this object's own statement and parameters. The lambdas capture this, so
  // destino is usable only while the object lives at the same address.
  ConjuntoFragil() {
    FieldDefs().Add(QStringLiteral("COD_CUEN"), data::TFieldType::String, 20);
    destino.DataSet = this;
    destino.LeerSentencia = [this] { return sentencia; };
    destino.EscribirSentencia = [this](const QString& s) { sentencia = s; };
    // The explicit reference return type matters: a plain lambda would return a copy, and
    // parameters written through destino would not reach params.
    destino.Params = [this]() -> data::TParams& { return params; };
  }
  QString sentencia = QStringLiteral("SELECT COD_CUEN FROM T");
  data::TParams params;
  host::TQbeDestino destino;
  bool fallar = false;

 protected:
  void DoOpen() override {
    // Raised before the base class opens, so the attempt fails as a whole. The flag is read on
    // every open, which lets a test switch the failure on and off.
    if (fallar) throw rtl::EDatabaseError(QStringLiteral("se cayó la conexión"));
    data::TDataSet::DoOpen();
  }
};

TEST(QbeRestriction, ASelectionThatDoesNotOpenLeavesThePreviousOne) {
  ConjuntoFragil ds;
  host::TQbeAplicador qbe(ds.destino);
  TQbeRestriccion r1;
  r1.Agregar(Cond("COD_CUEN", TQbeOperador::Igual, rtl::Variant(QStringLiteral("5105"))));
  qbe.Aplicar(r1);
  // Nothing opened the dataset before this point, so Aplicar itself must have done it.
  ASSERT_TRUE(ds.Active());
  const QString antes = ds.sentencia;

  ds.fallar = true;
  TQbeRestriccion r2;
  // Operator and value both differ from r1, so anything left over from the failed attempt shows up
  // in the checks below.
  r2.Agregar(Cond("COD_CUEN", TQbeOperador::Distinto, rtl::Variant(QStringLiteral("9"))));
  EXPECT_THROW(qbe.Aplicar(r2), rtl::EDatabaseError);
  EXPECT_EQ(ds.sentencia, antes);
  EXPECT_EQ(qbe.Restriccion().Condiciones().size(), 1u);
  EXPECT_EQ(qbe.Restriccion().Condiciones()[0].Operador, TQbeOperador::Igual);
  // Both restrictions call their parameter PQBE_1, so restoring the text alone would not be
  // enough: the value must be 5105 again and not 9.
  EXPECT_EQ(ds.params.ParamByName(QStringLiteral("PQBE_1")).AsString(), QStringLiteral("5105"));

  // Limpiar has to leave the dataset open, which needs DoOpen to succeed again.
  ds.fallar = false;
  qbe.Limpiar();
  EXPECT_EQ(ds.sentencia, QStringLiteral("SELECT COD_CUEN FROM T"));
  EXPECT_TRUE(ds.Active());
}

// The restriction on a real statement: hostile values reach the database only as
// parameters, match exactly the rows that hold them, and harm nothing.
class QbeRestrictionDb : public ::testing::Test {
 protected:
  // Creates and fills the table through db_ first, then opens a separate connection for the query
  // under test. Rows are numbered from 1 in the order of Valores.
  void SetUp() override {
    db_ = std::make_unique<testsupport::TestDatabase>(QStringLiteral("qbe"), false);
    db_->Exec(QStringLiteral("CREATE TABLE QBE_PRUEBA (NOM_TEXT VARCHAR(60), NUM_VALO INTEGER)"));
    int n = 0;
    for (const QString& v : Valores()) {
      QString lit = v;
      // The fixture writes its rows as literals, so quotes are doubled: O'Brien becomes 'O''Brien'
      // and is stored with a single quote.
      lit.replace(QLatin1Char('\''), QLatin1String("''"));
      // The second arg call works on text that already contains the value, so a value added to
      // Valores must not hold a % followed by a digit.
      db_->Exec(QStringLiteral("INSERT INTO QBE_PRUEBA VALUES ('%1', %2)").arg(lit).arg(++n));
    }
    const auto& p = db_->Params();
    con_.SetDriverName(p.driverName);
    con_.SetParams(testsupport::ToConnectionParams(p));
    con_.Open();
    qry_ = std::make_unique<SQuery>(&con_);
    // The base statement has its own condition, parameter and ORDER BY, so the restriction must go
    // in the middle and leave PIN_MINI bound.
    qry_->SetSQL(QStringLiteral(
        "SELECT NOM_TEXT, NUM_VALO FROM QBE_PRUEBA WHERE NUM_VALO > :PIN_MINI ORDER BY NUM_VALO"));
    // Row numbers start at 1, so a minimum of 0 lets all seven rows through.
    qry_->ParamByName(QStringLiteral("PIN_MINI")).SetAsInteger(0);
  }

  // Serves both to fill the table and as the expected results. Values must stay distinct, and the
  // tests count on seven. The entry 5000 off is there to be matched wrongly if the % in 50% were
  // taken as a wildcard.
  static QStringList Valores() {
    return {QStringLiteral("O'Brien"),     QStringLiteral("x'; DROP TABLE QBE_PRUEBA; --"),
            QStringLiteral("50%_off"),     QStringLiteral("5000 off"),
            QStringLiteral("a /* b */ c"), QStringLiteral("' OR '1'='1"),
            QStringLiteral("plain")};
  }

  // Walks the whole result and leaves the cursor at the end. Being a set, the result ignores row
  // order and would hide duplicates.
  QSet<QString> Filas() {
    QSet<QString> out;
    for (qry_->First(); !qry_->Eof(); qry_->Next())
      out.insert(qry_->FieldByName(QStringLiteral("NOM_TEXT")).AsString());
    return out;
  }

  // Members are destroyed in reverse order, so the query goes before the connection it points to,
  // and the connection before the test database.
  std::unique_ptr<testsupport::TestDatabase> db_;
  SDatabase con_;
  std::unique_ptr<SQuery> qry_;
};

TEST_F(QbeRestrictionDb, HostileValuesTravelOnlyAsParameters) {
  host::TQbeAplicador qbe(host::TQbeDestino::De(*qry_));
  qry_->Open();
  ASSERT_EQ(qry_->RecordCount(), 7);

  for (const QString& v : Valores()) {
    TQbeRestriccion r;
    r.Agregar(Cond("NOM_TEXT", TQbeOperador::Igual, rtl::Variant(v)));
    qbe.Aplicar(r);
    // Exactly one row must match. Pasted into the text as SQL, a value like ' OR '1'='1 would
    // change the condition instead of being compared.
    EXPECT_EQ(Filas(), QSet<QString>{v}) << v.toStdString();
    EXPECT_FALSE(qry_->SQLText().contains(v)) << v.toStdString();
  }
  // Wildcards in the value are matched as written.
  TQbeRestriccion r;
  r.Agregar(Cond("NOM_TEXT", TQbeOperador::EmpiezaPor, rtl::Variant(QStringLiteral("50%"))));
  qbe.Aplicar(r);
  EXPECT_EQ(Filas(), QSet<QString>{QStringLiteral("50%_off")});
  r.Limpiar();
  r.Agregar(Cond("NOM_TEXT", TQbeOperador::Contiene, rtl::Variant(QStringLiteral("'; DROP"))));
  // Rows 1 to 3 include row 2, the only one containing '; DROP, so both conditions joined by AND
  // leave that single row.
  r.Agregar(Cond("NUM_VALO", TQbeOperador::Entre, rtl::Variant(1), rtl::Variant(3)));
  qbe.Aplicar(r);
  EXPECT_EQ(Filas(), QSet<QString>{QStringLiteral("x'; DROP TABLE QBE_PRUEBA; --")});

  // The base statement's own parameter kept its value, and clearing brings every row back.
  EXPECT_EQ(qry_->ParamByName(QStringLiteral("PIN_MINI")).AsInteger(), 0);
  qbe.Limpiar();
  EXPECT_EQ(qry_->RecordCount(), 7);
  // Counted through db_ rather than the restricted query, which shows that the table still exists
  // with all its rows.
  EXPECT_EQ(db_->Scalar(QStringLiteral("SELECT COUNT(*) FROM QBE_PRUEBA")).toInt(), 7);
}

TEST_F(QbeRestrictionDb, UnknownColumnChangesNothing) {
  host::TQbeAplicador qbe(host::TQbeDestino::De(*qry_));
  qry_->Open();
  const QString antes = qry_->SQLText();
  TQbeRestriccion r;
  // The name is a well-formed identifier, so Agregar accepts it and the failure comes from
  // Aplicar.
  r.Agregar(Cond("NO_EXISTE", TQbeOperador::Igual, rtl::Variant(1)));
  EXPECT_THROW(qbe.Aplicar(r), rtl::Exception);
  // Text and open state must both be as they were before the failed call.
  EXPECT_EQ(qry_->SQLText(), antes);
  EXPECT_TRUE(qry_->Active());
}

// The movement selection as the process form holds it: a client dataset of the remote
// data server, its statement rewritten through the provider.
TEST(QbeRestrictionServerDb, ClientDataSetOfAProviderIsRestricted) {
  testsupport::TestDatabase db(QStringLiteral("qbecds"));
  const QString cuentas[] = {QStringLiteral("5105"), QStringLiteral("x' OR 1=1 --"),
                             QStringLiteral("2505")};
  int n = 0;
  for (const QString& c : cuentas) {
    QString lit = c;
    lit.replace(QLatin1Char('\''), QLatin1String("''"));
    ++n;
    // VAL_TRAN becomes 10, 20 and 30, the amounts the range check further down relies on. NM_NCMOV
    // is not created here, so the test database has to provide it.
    db.Exec(QStringLiteral("INSERT INTO NM_NCMOV (RMT_MOVI, COD_EMPR, COD_CONT, TIP_CONT, "
                           "FEC_PROC, COD_CUEN, VAL_TRAN, NAT_TRAN) VALUES (%1, 1, 1, 'N', "
                           "'2021-01-31 00:00:00', '%2', %3, 'D')")
                .arg(n)
                .arg(lit)
                .arg(n * 10));
  }
  const auto& p = db.Params();
  const SConnectionParams cp = testsupport::ToConnectionParams(p);
  SDCOMConnection cnx;
  cnx.SetDatabase(p.driverName, cp);
  // The provider must be registered under the same name that the client dataset asks for below.
  cnx.Server().EnsureProvider(QStringLiteral("DtsPNmNCMov"), SProvider::Kind::ClientStatement);
  {
    // Lives in an inner block so that it is gone before the connection is closed.
    SClientDataSet qry;
    qry.SetProviderName(QStringLiteral("DtsPNmNCMov"));
    qry.SetRemoteServer(&cnx);
    qry.SetSQL({QStringLiteral("SELECT COD_CUEN, VAL_TRAN FROM NM_NCMOV"),
                QStringLiteral("WHERE TIP_CONT <> 'R'")});
    host::TQbeAplicador qbe(host::TQbeDestino::Para(&qry));
    ASSERT_TRUE(qbe.Destino().Valido());
    qry.Open();
    EXPECT_EQ(qry.RecordCount(), 3);

    TQbeRestriccion r;
    r.Agregar(Cond("COD_CUEN", TQbeOperador::Igual, rtl::Variant(cuentas[1])));
    qbe.Aplicar(r);
    ASSERT_EQ(qry.RecordCount(), 1);
    EXPECT_EQ(qry.FieldByName(QStringLiteral("COD_CUEN")).AsString(), cuentas[1]);
    // The statement's own WHERE has to survive, in parentheses, beside the new condition.
    EXPECT_TRUE(qry.CommandText().contains(QStringLiteral("(TIP_CONT <> 'R')")));

    r.Limpiar();
    r.Agregar(Cond("VAL_TRAN", TQbeOperador::Mayor, rtl::Variant(15.0)));
    qbe.Aplicar(r);  // replaces the previous restriction
    // Amounts 20 and 30 exceed 15. Had the earlier account condition stayed in force, only the row
    // with 20 would remain.
    EXPECT_EQ(qry.RecordCount(), 2);
    qbe.Limpiar();
    EXPECT_EQ(qry.RecordCount(), 3);
    // Detaches the dataset from the connection while both still exist.
    qry.SetRemoteServer(nullptr);
  }
  cnx.Close();
}

}  // namespace
