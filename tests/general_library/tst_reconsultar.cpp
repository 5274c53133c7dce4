/*
 * Tests ReConsultar, which gives a look-up its parameter values and runs it again only when
 * needed, on a client data set behind the remote data server and on a direct SQuery. Statement
 * counters on either side show whether a call reached the database. VerOrden and SentenciaWhere
 * are tried here on real data set objects. The last test needs no database: it looks at the type a
 * parameter ends up with after assignment, although the open that follows fails.
 */
#include "general_library/UGnLibre.h"
#include "host/core/DataServer.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "platform/data/sql/SDatabase.h"
#include "platform/data/sql/SQuery.h"
#include "platform/rtl/Exception.h"
#include "support/SqlConnectionParams.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using rtl::Variant;
using rtl::VariantArray;
using testsupport::TestDatabase;

// ReConsultar assigns values by position, so the order of the parameters here, company and then
// cost centre, is the order of the values in the calls below.
const QString kCentro = QStringLiteral(
    "SELECT NOM_CCOS FROM GN_CCOST WHERE COD_EMPR = :PSM_COD_EMPR AND COD_CCOS = :PSM_COD_CCOS");

// A cost-centre look-up served by the remote data server, as the generator makes them,
// and the same look-up as a direct query.
class ReConsultarDb : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(QStringLiteral("reconsultar"));
    // Cost centre 10 exists in companies 1 and 2 under different names, so a look-up that mixed up
    // the company would show the wrong one.
    db_->Exec(
        QStringLiteral("INSERT INTO GN_CCOST (COD_EMPR, COD_CCOS, NOM_CCOS) VALUES "
                       "(1, 10, 'Nomina'), (1, 20, 'Ventas'), (2, 10, 'Planta')"));
    conn_ = std::make_unique<SDCOMConnection>();
    conn_->SetDatabase(db_->Params().driverName, testsupport::ToConnectionParams(db_->Params()));
    conn_->Open();
    cds_ = std::make_unique<SClientDataSet>();
    cds_->SetName(QStringLiteral("QryCentro"));
    // The client gets a plain pointer to the connection. conn_ is declared before cds_ and
    // therefore outlives it; the same holds for database_ and qry_.
    cds_->SetRemoteServer(conn_.get());
    cds_->SetProviderName(QStringLiteral("DtsPTemporal"));
    cds_->SetCommandText(kCentro);

    database_ = std::make_unique<SDatabase>();
    database_->SetDriverName(db_->Params().driverName);
    database_->SetParams(testsupport::ToConnectionParams(db_->Params()));
    database_->Open();
    qry_ = std::make_unique<SQuery>(database_.get());
    qry_->SetName(QStringLiteral("QryDirecta"));
    qry_->SetSQL(kCentro);
  }

  // Counts on the server's own database object, separate from database_, so it measures only what
  // the client look-ups cost.
  std::int64_t ServerStatements() { return conn_->Server().Database().StatementCount(); }
  QString Nombre(data::TDataSet& ds) {
    return ds.FieldByName(QStringLiteral("NOM_CCOS")).AsString();
  }

  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<SDCOMConnection> conn_;
  std::unique_ptr<SClientDataSet> cds_;
  std::unique_ptr<SDatabase> database_;
  std::unique_ptr<SQuery> qry_;
};

// Fifty calls with the same key must leave the server's count unchanged: the open data set already
// holds the answer.
TEST_F(ReConsultarDb, RepeatedKeyAsksTheServerOnce) {
  TDtmGnLibre::ReConsultar(*cds_, {Variant(1), Variant(10)});
  ASSERT_TRUE(cds_->Active());
  EXPECT_EQ(Nombre(*cds_), QStringLiteral("Nomina"));
  const auto after = ServerStatements();
  for (int i = 0; i < 50; ++i) TDtmGnLibre::ReConsultar(*cds_, {Variant(1), Variant(10)});
  EXPECT_EQ(ServerStatements(), after);
  EXPECT_EQ(cds_->RecNo(), 1);
  // A new key, and a value of another type that is equal by the variant rules.
  TDtmGnLibre::ReConsultar(*cds_, {Variant(1), Variant(20)});
  EXPECT_EQ(Nombre(*cds_), QStringLiteral("Ventas"));
  const auto afterChange = ServerStatements();
  EXPECT_GT(afterChange, after);
  // 1.0 equals 1 and the text "20" equals 20, so neither value counts as a change and nothing is
  // sent.
  TDtmGnLibre::ReConsultar(*cds_, {Variant(1.0), Variant(QStringLiteral("20"))});
  EXPECT_EQ(ServerStatements(), afterChange);
}

TEST_F(ReConsultarDb, DirectQueryRunsAgainOnlyOnChangeOrForce) {
  TDtmGnLibre::ReConsultar(*qry_, {Variant(2), Variant(10)});
  EXPECT_EQ(Nombre(*qry_), QStringLiteral("Planta"));
  const auto runs = database_->StatementCount();
  TDtmGnLibre::ReConsultar(*qry_, {Variant(2), Variant(10)});
  EXPECT_EQ(database_->StatementCount(), runs);
  // The third argument forces a run although the key is the same, for callers that need fresh
  // data.
  TDtmGnLibre::ReConsultar(*qry_, {Variant(2), Variant(10)}, true);
  EXPECT_EQ(database_->StatementCount(), runs + 1);
  EXPECT_EQ(database_->PrepareCount(), 1) << "a re-run keeps the prepared statement";
}

// A null or empty value is not assigned but still causes a run. After company 1 and centre 20,
// passing null for the company leaves parameter 0 at 1, so the answer is still Ventas.
TEST_F(ReConsultarDb, NullOrEmptyValueRunsAgainAndKeepsTheOldValue) {
  TDtmGnLibre::ReConsultar(*cds_, {Variant(1), Variant(20)});
  const auto before = ServerStatements();
  TDtmGnLibre::ReConsultar(*cds_, {Variant::Null(), Variant(20)});
  EXPECT_GT(ServerStatements(), before);
  EXPECT_EQ(cds_->Params()[0].AsInteger(), 1);
  EXPECT_EQ(Nombre(*cds_), QStringLiteral("Ventas"));
  const auto again = ServerStatements();
  TDtmGnLibre::ReConsultar(*cds_, {Variant(1), Variant()});
  EXPECT_GT(ServerStatements(), again);
  // No values at all: a re-run with the parameters as they stand.
  const auto empty = ServerStatements();
  TDtmGnLibre::ReConsultar(*cds_, {});
  EXPECT_GT(ServerStatements(), empty);
  EXPECT_EQ(Nombre(*cds_), QStringLiteral("Ventas"));
}

// Only the first of two parameters gets a value, and the check before opening names the second,
// counting from 1. Assignment comes before that check, so the 1 stays in the closed query.
TEST_F(ReConsultarDb, InputParameterLeftNullIsRefusedAndTheDataSetStaysClosed) {
  try {
    TDtmGnLibre::ReConsultar(*qry_, {Variant(1)});
    FAIL() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("No se ha asignado el parámetro 2 de la consulta QryDirecta"));
  }
  EXPECT_FALSE(qry_->Active());
  EXPECT_EQ(qry_->Params()[0].AsInteger(), 1) << "values assigned so far stay";
  // With an empty list and nothing assigned earlier, both parameters are null and the client is
  // refused as well. An empty list works only after an earlier call has filled them.
  EXPECT_THROW(TDtmGnLibre::ReConsultar(*cds_, {}), rtl::Exception);
  EXPECT_FALSE(cds_->Active());
}

// The third value has no parameter to go to; it is not silently dropped.
TEST_F(ReConsultarDb, MoreValuesThanParametersGiveTheIndexError) {
  EXPECT_THROW(TDtmGnLibre::ReConsultar(*cds_, {Variant(1), Variant(10), Variant(3)}),
               rtl::EListError);
}

// A key without rows is no error. The caller has to ask IsEmpty() before using the fields.
TEST_F(ReConsultarDb, EmptyResultIsLeftOpen) {
  TDtmGnLibre::ReConsultar(*cds_, {Variant(9), Variant(99)});
  EXPECT_TRUE(cds_->Active());
  EXPECT_TRUE(cds_->IsEmpty());
}

TEST_F(ReConsultarDb, VerOrdenReplacesTheOrderingAndReopens) {
  qry_->SetSQL(QStringLiteral(
      "SELECT COD_CCOS, NOM_CCOS FROM GN_CCOST WHERE COD_EMPR = 1 ORDER BY COD_CCOS"));
  qry_->Open();
  TDtmGnLibre::VerOrden(*qry_, QStringLiteral("NOM_CCOS DESC"));
  ASSERT_TRUE(qry_->Active());
  EXPECT_EQ(Nombre(*qry_), QStringLiteral("Ventas"));
  // The text is cut before ORDER BY and the new ordering is added as a line of its own, which
  // makes two. A blank ordering adds none and leaves one.
  EXPECT_EQ(qry_->SQL().Count(), 2);
  TDtmGnLibre::VerOrden(*qry_, QStringLiteral("   "));
  EXPECT_TRUE(qry_->Active());
  EXPECT_EQ(qry_->SQL().Count(), 1);
  EXPECT_FALSE(qry_->SQLText().contains(QStringLiteral("ORDER BY")));
}

TEST_F(ReConsultarDb, SentenciaWhereCutsTheClientsCommandText) {
  cds_->SetCommandText(QStringLiteral("select a from t where x = 1 group by a order by a"));
  EXPECT_EQ(TDtmGnLibre::SentenciaWhere(*cds_), QStringLiteral("where x = 1 group by a "));
}

}  // namespace

// Parameters typed by their declared data type, and by the value's type where the declared
// one decides nothing.
TEST(ReConsultarAssignment, ByParameterAndValueType) {
  using data::TFieldType;
  using rtl::VarType;
  // Gives the declared type and the value, then the type the parameter has afterwards and the
  // variant type it stores. The declared type itself can change: Word becomes Integer and Currency
  // becomes Float.
  struct Case {
    TFieldType paramType;
    Variant value;
    TFieldType storedType;
    VarType storedValue;
  };
  // FixedChar and Unknown do not decide the result, so the value's own type does: an 8-bit 4 is
  // stored as Integer, a 16-bit 4 as SmallInt. String does decide, so the number 12 is stored as
  // text.
  const Case cases[] = {
      {TFieldType::String, Variant(12), TFieldType::String, VarType::String},
      {TFieldType::SmallInt, Variant(QStringLiteral("7")), TFieldType::SmallInt, VarType::SmallInt},
      {TFieldType::Word, Variant(7.0), TFieldType::Integer, VarType::Integer},
      {TFieldType::Currency, Variant(3), TFieldType::Float, VarType::Double},
      {TFieldType::Date, Variant(45000.75), TFieldType::Date, VarType::Date},
      {TFieldType::DateTime, Variant(45000.75), TFieldType::DateTime, VarType::Date},
      {TFieldType::Unknown, Variant(std::int16_t{4}), TFieldType::SmallInt, VarType::SmallInt},
      {TFieldType::FixedChar, Variant(std::uint8_t{4}), TFieldType::Integer, VarType::Integer},
      {TFieldType::Unknown, Variant(2.5f), TFieldType::Float, VarType::Double},
      {TFieldType::WideString, Variant(QStringLiteral("x")), TFieldType::String, VarType::String},
      {TFieldType::Unknown, Variant(true), TFieldType::Boolean, VarType::Boolean},
  };
  for (const Case& c : cases) {
    SQuery qry;
    qry.SetSQL(QStringLiteral("SELECT 1 WHERE 1 = :P"));
    qry.Params()[0].SetDataType(c.paramType);
    // No connection: the assignment happens, then the open fails.
    EXPECT_ANY_THROW(TDtmGnLibre::ReConsultar(qry, {c.value}));
    const data::TParam& p = qry.Params()[0];
    EXPECT_EQ(p.DataType(), c.storedType) << data::FieldTypeName(c.paramType).toStdString();
    EXPECT_EQ(p.Value().Type(), c.storedValue) << data::FieldTypeName(c.paramType).toStdString();
  }
  // A value that does not fit the 16-bit parameter is refused, not wrapped to another key.
  SQuery qry;
  qry.SetSQL(QStringLiteral("SELECT 1 WHERE 1 = :P"));
  qry.Params()[0].SetDataType(TFieldType::SmallInt);
  // 70000 is above the 16-bit limit of 32767. Cut to 16 bits it would become 4464, a valid key of
  // some other record.
  EXPECT_THROW(TDtmGnLibre::ReConsultar(qry, {Variant(70000)}), rtl::EVariantError);
  EXPECT_TRUE(qry.Params()[0].IsNull());
}
