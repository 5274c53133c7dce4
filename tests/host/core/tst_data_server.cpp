/*
 * Runs the host's data server against a real test database: client data sets ask named providers
 * for rows through an SDCOMConnection, and the answers are checked against counts taken directly
 * from the database. Much of it pins down how a provider of kind Twin answers with the statement
 * and parameter values last given to the provider it names. Later tests cover direct server calls,
 * the read transaction of a run, lost sessions, connecting from the session globals, and the
 * statement text of a data set. DataServerDb builds a demo database and a connection for each
 * test, while the other tests make their own. Cases that need a server process run just on
 * PostgreSQL and skip or shrink elsewhere.
 */
#include "demodb/DemoDb.h"
#include "host/core/DataServer.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "host/core/SProvider.h"
#include "host/core/SessionGlobals.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/InstallRoot.h"
#include "support/SqlConnectionParams.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <memory>

namespace {

using testsupport::TestDatabase;

// Tests edit these lines by position: 0 is the start of the select list, 4 the WHERE line and 5 a
// blank line that a further restriction replaces. Inserting or reordering lines would make those
// edits hit the wrong clause.
const QStringList kMovementLines = {
    QStringLiteral("SELECT COD_EMPR, COD_CONT, TIP_CONT, FEC_PROC, "),
    QStringLiteral("       COD_CUEN, VAL_TRAN, NAT_TRAN, COD_TERC,"),
    QStringLiteral("       COD_CCOS"),
    QStringLiteral("FROM NM_NCMOV"),
    QStringLiteral("WHERE TIP_CONT <> 'R'"),
    QStringLiteral(" ")};

// The providers these tests ask for, given to the server as the layers above give theirs.
void AddProviders(SDCOMConnection& conn) {
  using K = SProvider::Kind;
  // A twin leaves its statement empty and names its partner in twinOf; the other kinds leave
  // twinOf empty. DtsPNmNcrco is the one ClientStatement entry here with a statement of its own,
  // used when no client has given one.
  struct Def {
    const char* name;
    K kind;
    const char* statement;
    const char* twinOf;
  };
  const Def defs[] = {
      {"DtsPNmNCMov", K::ClientStatement, "", ""},
      {"DSPNmNCMov", K::Twin, "", "DtsPNmNCMov"},
      {"DtsPMovPorTipo", K::ClientStatement, "", ""},
      {"DSPMovPorTipo", K::Twin, "", "DtsPMovPorTipo"},
      {"DtsPNmNcrco", K::ClientStatement, "SELECT *\r\nFROM NM_NCRCO\r\n", ""},
      {"DSPNmNcrco", K::Twin, "", "DtsPNmNcrco"},
      {"DtsPGnCCost", K::ClientStatement, "", ""},
      {"DtsPGnDloge", K::Fixed,
       "SELECT COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_ERRO, TXT_ERRO FROM GN_DLOGE "
       "WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP ORDER BY RMT_ERRO",
       ""},
  };
  // Each twin stands after its partner in the table, so the partner is already registered when the
  // twin is given.
  for (const Def& d : defs)
    conn.Server().EnsureProvider(QString::fromLatin1(d.name), d.kind,
                                 QString::fromLatin1(d.statement), QString::fromLatin1(d.twinOf));
}

// Gives each test a fresh demo database, the summary of what was written into it, and a connection
// to it. The expected counts come from that summary or from Count().
class DataServerDb : public ::testing::Test {
 protected:
  // The order matters: the demo rows go in before the connection is set up, and the providers are
  // given to the server before any client asks for one. SetDatabase fixes the driver and
  // parameters here, so these tests do not depend on the session globals.
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(QStringLiteral("dataserver"));
    QSqlDatabase qdb = db_->Connection();
    demodb::DemoOptions o;
    o.movements = 400;
    summary_ = demodb::WriteDemoData(qdb, o);
    conn_ = std::make_unique<SDCOMConnection>();
    conn_->SetDatabase(db_->Params().driverName, testsupport::ToConnectionParams(db_->Params()));
    AddProviders(*conn_);
  }
  void TearDown() override {
    // The connection goes before the database it is joined to. Clients are locals of the test
    // bodies, so they are already destroyed by now.
    conn_.reset();
    db_.reset();
  }

  // Makes a closed client tied to conn_ and a provider. With no lines given, SetSQL is not called
  // at all, so the client brings no statement and the provider must answer from its own or its
  // twin's.
  std::unique_ptr<SClientDataSet> Client(const QString& provider, const QStringList& sql = {}) {
    auto c = std::make_unique<SClientDataSet>();
    c->SetRemoteServer(conn_.get());
    c->SetProviderName(provider);
    if (!sql.isEmpty()) c->SetSQL(sql);
    return c;
  }
  // Counts through the test database itself, not through the server under test, so an expected
  // value does not depend on the code being checked.
  int Count(const QString& sql) { return db_->Scalar(sql).toInt(); }

  std::unique_ptr<TestDatabase> db_;
  demodb::DemoSummary summary_;
  // Declared after db_, so it would also be destroyed first if TearDown had not already released
  // it.
  std::unique_ptr<SDCOMConnection> conn_;
};

TEST_F(DataServerDb, ProviderAnswersWithTheClientsStatement) {
  auto qry = Client(QStringLiteral("DtsPNmNCMov"), kMovementLines);
  qry->Open();
  // The WHERE line leaves out type 'R', so the expected count is the total number of movements
  // less those of that type.
  EXPECT_EQ(qry->RecordCount(),
            summary_.movements - summary_.movementsByType.value(QStringLiteral("R")));
  EXPECT_EQ(qry->FieldCount(), 9);
  EXPECT_NE(qry->FindField(QStringLiteral("COD_CUEN")), nullptr);
  EXPECT_NE(qry->FindField(QStringLiteral("FEC_PROC")), nullptr);
  // A new statement: the server answers with its rows at the next open.
  qry->Close();
  // Changes one line in place through SQL() instead of giving a whole new statement; the edit must
  // still reach the server at the next open.
  qry->SQL()[4] = QStringLiteral("WHERE TIP_CONT = 'R'");
  qry->Open();
  EXPECT_EQ(qry->RecordCount(), summary_.movementsByType.value(QStringLiteral("R")));
  qry->First();
  EXPECT_EQ(qry->FieldByName(QStringLiteral("TIP_CONT")).AsString(), QStringLiteral("R"));
}

TEST_F(DataServerDb, TwinAnswersWithTheStatementItsTwinHoldsNow) {
  // The type query is given its statement and never opened.
  auto qry = Client(QStringLiteral("DtsPMovPorTipo"));
  // Setting the statement is what creates the parameter: the marker :E yields the single entry
  // that is given a value below.
  qry->SetSQL({QStringLiteral("SELECT TIP_CONT"),
               QStringLiteral("FROM NM_NCMOV WHERE TIP_CONT <> 'R' AND COD_EMPR = :E"),
               QStringLiteral("GROUP BY TIP_CONT")});
  ASSERT_EQ(qry->Params().Count(), 1);
  qry->Params().ParamByName(QStringLiteral("E")).SetAsSmallInt(1);
  // The twin's client has neither statement nor parameters. Both the text and the value 1 for :E
  // have to come from what qry was given, although qry is never opened.
  auto cds = Client(QStringLiteral("DSPMovPorTipo"));
  cds->Open();
  EXPECT_EQ(cds->RecordCount(), 4);
  cds->Close();

  // Rewritten without a reopen of its own: the twin sees it at once.
  qry->SetSQL({QStringLiteral("SELECT TIP_CONT"),
               QStringLiteral("FROM NM_NCMOV WHERE TIP_CONT IN ('N', 'A')"),
               QStringLiteral("GROUP BY TIP_CONT")});
  // The new statement has no marker, so the earlier :E must not linger. Its IN list names two
  // types, hence two groups instead of four.
  cds->Open();
  EXPECT_EQ(cds->RecordCount(), 2);
  cds->Close();

  // Once the client is gone its last statement still answers.
  qry.reset();
  // The provider keeps the statement after the client that gave it is destroyed, so a twin does
  // not depend on that client's lifetime.
  cds->Open();
  EXPECT_EQ(cds->RecordCount(), 2);
}

// Two clients share one provider, and the twin must follow whichever last gave a statement or
// opened. The steps run first opens, first is rewritten, second opens, and the twin's row count
// tells which statement answered.
TEST_F(DataServerDb, TwinFollowsTheClientThatAskedLast) {
  const QString one = QStringLiteral("SELECT * FROM NM_NCRCO WHERE COD_EMPR = 1");
  const QString two = QStringLiteral("SELECT * FROM NM_NCRCO WHERE COD_EMPR = 2 AND COD_CCOS = 1");
  const QString three = QStringLiteral("SELECT * FROM NM_NCRCO WHERE COD_CCOS IN (1, 2)");
  const int ones = Count(QStringLiteral("SELECT COUNT(*) FROM NM_NCRCO WHERE COD_EMPR = 1"));
  const int twos =
      Count(QStringLiteral("SELECT COUNT(*) FROM NM_NCRCO WHERE COD_EMPR = 2 AND COD_CCOS = 1"));
  const int threes =
      Count(QStringLiteral("SELECT COUNT(*) FROM NM_NCRCO WHERE COD_CCOS IN (1, 2)"));
  // The checks below tell statements apart by row count alone, so a demo set where ones equalled
  // either of the others would prove nothing; the test stops here in that case.
  ASSERT_NE(ones, twos);
  ASSERT_NE(ones, threes);
  auto first = Client(QStringLiteral("DtsPNmNcrco"), {one});
  auto second = Client(QStringLiteral("DtsPNmNcrco"), {two});
  auto twin = Client(QStringLiteral("DSPNmNcrco"));
  first->Open();
  twin->Open();
  EXPECT_EQ(twin->RecordCount(), ones);
  twin->Close();
  // Given a statement without opening: that is the statement the twin answers with.
  first->SetSQL({three});
  twin->Open();
  EXPECT_EQ(twin->RecordCount(), threes);
  twin->Close();
  // second was given its statement before first was rewritten, so it is this open, not the earlier
  // assignment, that makes it the latest to ask.
  second->Open();
  first.reset();  // an earlier client going away changes nothing
  twin->Open();
  EXPECT_EQ(twin->RecordCount(), twos);
  twin->Close();
  // Even with no client left on the provider, the twin still answers with the last statement asked
  // for.
  second.reset();
  twin->Open();
  EXPECT_EQ(twin->RecordCount(), twos);
}

TEST_F(DataServerDb, MovementTwinCarriesTheRestrictionAndItsValues) {
  auto qry = Client(QStringLiteral("DtsPNmNCMov"));
  QStringList lines = kMovementLines;
  // Fills the blank last line, so the restriction follows the WHERE line and continues it with
  // AND. Its two markers become the parameters given values below.
  lines[5] = QStringLiteral(" AND COD_EMPR = :PSM_COD_EMPR AND FEC_PROC >= :PDT_FEC_PROC");
  qry->SetSQL(lines);
  qry->Params().ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(2);
  qry->Params()
      .ParamByName(QStringLiteral("PDT_FEC_PROC"))
      .SetAsDateTime(rtl::EncodeDate(2021, 2, 1));
  auto cds = Client(QStringLiteral("DSPNmNCMov"));
  // A parameter the twin's client declares without a value keeps the restriction's.
  cds->Params().CreateParam(data::TFieldType::SmallInt, QStringLiteral("PSM_COD_EMPR"),
                            data::TParamType::Input);
  cds->Open();
  // The same restriction with the values 2 and 2021-02-01 written in as literals, so a value lost
  // on the way to the twin shows up as a different count.
  const int expected =
      Count(QStringLiteral("SELECT COUNT(*) FROM NM_NCMOV WHERE TIP_CONT <> 'R' AND COD_EMPR = 2 "
                           "AND FEC_PROC >= '2021-02-01'"));
  // Without this, a restriction matching no rows would let an empty answer pass as correct.
  EXPECT_GT(expected, 0);
  EXPECT_EQ(cds->RecordCount(), expected);
}

TEST_F(DataServerDb, ProvidersWithoutAStatementUseTheirOwn) {
  // No client gave the relation provider a statement: its own "SELECT * FROM NM_NCRCO".
  auto cds = Client(QStringLiteral("DSPNmNcrco"));
  cds->Open();
  EXPECT_EQ(cds->RecordCount(), summary_.relations);
  EXPECT_EQ(cds->FieldCount(), 7);
  // Finds a row by three fields at once: the names are separated by semicolons and the values come
  // in the same order. The key 1, 2, 3 leads to the row whose code is 01.02.003.
  EXPECT_TRUE(cds->Locate(
      QStringLiteral("COD_EMPR;COD_CONT;COD_CCOS"),
      rtl::Variant(rtl::VariantArray{std::int16_t(1), std::int16_t(2), std::int16_t(3)})));
  EXPECT_EQ(cds->FieldByName(QStringLiteral("COD_CREL")).AsString(), QStringLiteral("01.02.003"));
}

// One movement is given an account and a date that do not fit their fields. Providers set to keep
// database values must hand both over unchanged, while an ordinary provider refuses the date and
// cuts the account.
TEST_F(DataServerDb, ProvidersThatKeepTheDatabasesValuesGiveThemToTheirClients) {
  const int movement =
      Count(QStringLiteral("SELECT MIN(RMT_MOVI) FROM NM_NCMOV WHERE TIP_CONT = 'N'"));
  // An account past its width (PostgreSQL holds thirty characters of two UTF-16 units
  // each) and a date that is none.
  const QString account =
      db_->IsPg() ? QString::fromUtf8("😀").repeated(30) : QStringLiteral("5").repeated(31);
  // Each backend needs a value it will store but that is no calendar date: PostgreSQL accepts
  // infinity in a date column, and the other case uses 30 February.
  const QString date = db_->IsPg() ? QStringLiteral("infinity") : QStringLiteral("2021-02-30");
  db_->Exec(
      QStringLiteral("UPDATE NM_NCMOV SET COD_CUEN = '%1', FEC_PROC = '%2' WHERE RMT_MOVI = %3")
          .arg(account, date)
          .arg(movement));
  host::DataServer& server = conn_->Server();
  // The setting is switched on for both the provider and its twin, as the rows here are read
  // through the twin.
  server.EnsureProvider(QStringLiteral("DtsPEnteros"), SProvider::Kind::ClientStatement)
      .SetKeepDatabaseValues(true);
  server
      .EnsureProvider(QStringLiteral("DSPEnteros"), SProvider::Kind::Twin, {},
                      QStringLiteral("DtsPEnteros"))
      .SetKeepDatabaseValues(true);
  QStringList lines = kMovementLines;
  // Puts RMT_MOVI in front of the usual columns, since the altered row has to be recognised by its
  // number.
  lines[0] = QStringLiteral("SELECT RMT_MOVI, COD_EMPR, COD_CONT, TIP_CONT, FEC_PROC, ");

  // The twin's client takes the rows over, and filters and orders them as the run does.
  auto qry = Client(QStringLiteral("DtsPEnteros"), lines);
  auto cds = Client(QStringLiteral("DSPEnteros"));
  // qry is never opened; it just supplies the statement that the twin runs here.
  cds->Open();
  cds->SetFilter(QStringLiteral("TIP_CONT = 'N'"));
  cds->SetFiltered(true);
  cds->SetIndexFieldNames(QStringLiteral("FEC_PROC"));
  cds->First();  // nulls first
  EXPECT_EQ(cds->FieldByName(QStringLiteral("RMT_MOVI")).AsInteger(), movement);
  EXPECT_EQ(cds->FieldByName(QStringLiteral("COD_CUEN")).AsString(), account);
  QString text;
  // The field reads as null, yet the text the database held is still available through
  // ValorNoConvertido. That is how a caller can tell an unreadable date from a missing one.
  EXPECT_TRUE(cds->FieldByName(QStringLiteral("FEC_PROC")).ValorNoConvertido(&text));
  EXPECT_EQ(text, date);
  EXPECT_TRUE(cds->FieldByName(QStringLiteral("FEC_PROC")).IsNull());
  cds->Next();
  // The next row in date order has an ordinary date, so there is no unconverted text to report.
  EXPECT_FALSE(cds->FieldByName(QStringLiteral("FEC_PROC")).ValorNoConvertido());
  // The count respects the filter: the statement returns the other types too, but just those of
  // type 'N' are counted.
  EXPECT_EQ(cds->RecordCount(), summary_.movementsByType.value(QStringLiteral("N")));

  // The same rows through a provider that does not keep them: the date refuses the load,
  // and the account reads cut to its width.
  auto plain = Client(QStringLiteral("DtsPNmNCMov"), lines);
  // A date that cannot be converted fails the whole open, not just the one field.
  EXPECT_THROW(plain->Open(), rtl::EConvertError);
  // Repairs the date alone, so the open succeeds and the overlong account can be looked at by
  // itself.
  db_->Exec(
      QStringLiteral("UPDATE NM_NCMOV SET FEC_PROC = '2021-03-01 00:00:00' WHERE RMT_MOVI = %1")
          .arg(movement));
  plain->Open();
  ASSERT_TRUE(plain->Locate(QStringLiteral("RMT_MOVI"), rtl::Variant(movement)));
  // left(30) counts UTF-16 units. On PostgreSQL the account is 30 characters of two units, 60 in
  // all, and 15 characters remain; elsewhere 31 digits become 30.
  EXPECT_EQ(plain->FieldByName(QStringLiteral("COD_CUEN")).AsString(), account.left(30));
}

TEST_F(DataServerDb, ParamsFollowTheStatement) {
  auto qry = Client(QStringLiteral("DtsPGnCCost"));
  // Created before the statement exists. SetSQL must then match it by name and keep its Integer
  // type instead of replacing it with an untyped parameter.
  qry->Params().CreateParam(data::TFieldType::Integer, QStringLiteral("P_COD_EMPR"),
                            data::TParamType::Input);
  qry->SetSQL({QStringLiteral("SELECT COD_CCOS, NOM_CCOS"), QStringLiteral("FROM GN_CCOST"),
               QStringLiteral("WHERE COD_EMPR = :P_COD_EMPR"),
               QStringLiteral("     AND COD_CCOS =:COD_CCOS ")});
  // The second marker follows the equals sign with no blank between, as in "=:COD_CCOS", and must
  // still be recognised.
  ASSERT_EQ(qry->Params().Count(), 2);
  EXPECT_EQ(qry->Params()[0].Name(), QStringLiteral("P_COD_EMPR"));
  EXPECT_EQ(qry->Params()[0].DataType(), data::TFieldType::Integer);
  EXPECT_EQ(qry->Params()[1].Name(), QStringLiteral("COD_CCOS"));
  qry->Params()[0].SetAsInteger(2);
  qry->Params()[1].SetAsInteger(3);
  qry->Open();
  ASSERT_EQ(qry->RecordCount(), 1);
  EXPECT_EQ(qry->FieldByName(QStringLiteral("NOM_CCOS")).AsString(), QStringLiteral("PRODUCCION"));
  // The same statement again with other values (prepared once on the server).
  qry->Close();
  // Taken after the first open, so the comparison below shows whether the second run, with 99 in
  // place of 3, prepared the statement again.
  const std::int64_t prepared = conn_->AppServer().Database().PrepareCount();
  qry->Params()[1].SetAsInteger(99);
  qry->Open();
  EXPECT_TRUE(qry->IsEmpty());
  EXPECT_EQ(conn_->AppServer().Database().PrepareCount(), prepared);
  // The lines are joined with CR LF, in the order they were given.
  EXPECT_TRUE(qry->CommandText().startsWith(
      QStringLiteral("SELECT COD_CCOS, NOM_CCOS\r\nFROM GN_CCOST\r\n")));
}

TEST_F(DataServerDb, ErrorLogRowsOfOneSessionInOrder) {
  // RMT_ERRO is left out of the column list, so the database numbers the rows itself; the order
  // checked below rests on those numbers. The markers %1, %2 and %3 stand for company, session and
  // text.
  const QString insert = QStringLiteral(
      "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
      "FEC_PROC, RMT_THRD, TXT_ERRO) VALUES ('ADMIN', '2021-04-30 10:00:00', 'A', %1, %2, 'ADMIN', "
      "'ZNMDELVO', '2021-04-30 00:00:00', 0, '%3')");
  // Of the four rows just the first and last belong to company 1 and session 77. The middle two
  // differ in one key each, so dropping either condition from the provider's statement would
  // return three rows.
  db_->Exec(insert.arg(1).arg(77).arg(QStringLiteral("uno")));
  db_->Exec(insert.arg(1).arg(78).arg(QStringLiteral("otra sesion")));
  db_->Exec(insert.arg(2).arg(77).arg(QStringLiteral("otra empresa")));
  db_->Exec(insert.arg(1).arg(77).arg(QStringLiteral("dos")));
  auto log = Client(QStringLiteral("DtsPGnDloge"));
  // The statement of a Fixed provider lives on the server, so the client has no text to derive
  // parameters from and must create them by hand under the names the statement uses.
  log->Params()
      .CreateParam(data::TFieldType::SmallInt, QStringLiteral("PSM_COD_EMPR"),
                   data::TParamType::Input)
      .SetAsSmallInt(1);
  log->Params()
      .CreateParam(data::TFieldType::Integer, QStringLiteral("PIN_RMT_LOGP"),
                   data::TParamType::Input)
      .SetAsInteger(77);
  log->Open();
  ASSERT_EQ(log->RecordCount(), 2);
  EXPECT_EQ(log->FieldCount(), 7);
  log->First();
  EXPECT_EQ(log->FieldByName(QStringLiteral("TXT_ERRO")).AsString(), QStringLiteral("uno"));
  const int first = log->FieldByName(QStringLiteral("RMT_ERRO")).AsInteger();
  log->Next();
  EXPECT_EQ(log->FieldByName(QStringLiteral("TXT_ERRO")).AsString(), QStringLiteral("dos"));
  EXPECT_GT(log->FieldByName(QStringLiteral("RMT_ERRO")).AsInteger(), first);
}

TEST_F(DataServerDb, TemporalRunsWhatItsClientSends) {
  // Two clients with different statements on the same provider are open together, and each must
  // keep its own rows and columns.
  auto paises = Client(QStringLiteral("DtsPTemporal"), {QStringLiteral("select * from gn_paise")});
  auto divip = Client(
      QStringLiteral("DtsPTemporal"),
      {QStringLiteral(
          "select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0")});
  paises->Open();
  divip->Open();
  EXPECT_EQ(paises->RecordCount(), summary_.countries);
  EXPECT_EQ(paises->FieldCount(), 8);
  EXPECT_EQ(divip->RecordCount(),
            Count(QStringLiteral("SELECT COUNT(*) FROM gn_divip WHERE cod_loca > 0")));
  // DtsPTemporal has no statement to fall back on, so a client that brings none gets an error and
  // stays closed.
  auto empty = Client(QStringLiteral("DtsPTemporal"));
  EXPECT_THROW(empty->Open(), rtl::EDatabaseError);
  EXPECT_FALSE(empty->Active());
}

// Covers an unknown provider, a missing table, a client without a connection, and a client whose
// connection has gone. Each must raise EDatabaseError from Open and not some other failure.
TEST_F(DataServerDb, BadRequestsRaiseTheDatabaseError) {
  auto unknown = Client(QStringLiteral("DtsPNoExiste"), {QStringLiteral("SELECT 1")});
  EXPECT_THROW(unknown->Open(), rtl::EDatabaseError);
  auto missing = Client(QStringLiteral("DtsPTemporal"), {QStringLiteral("SELECT * FROM NO_TABLA")});
  try {
    missing->Open();
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("NO_TABLA"), Qt::CaseInsensitive)) << e.what();
  }
  EXPECT_FALSE(missing->Active());
  SClientDataSet orphan;
  orphan.SetProviderName(QStringLiteral("DtsPTemporal"));
  EXPECT_THROW(orphan.Open(), rtl::EDatabaseError);
  // The connection going first leaves its clients without a server, not dangling.
  auto client = Client(QStringLiteral("DtsPTemporal"), {QStringLiteral("select * from gn_paise")});
  // Destroying the connection while a client is still attached must clear the client's pointer to
  // it. TearDown then resets an already empty conn_, which does nothing.
  conn_.reset();
  EXPECT_EQ(client->RemoteServer(), nullptr);
  EXPECT_THROW(client->Open(), rtl::EDatabaseError);
}

TEST_F(DataServerDb, EjecutarSQLBindsValuesByPosition) {
  db_->Exec(
      QStringLiteral("INSERT INTO GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG) VALUES (1, 77, "
                     "'ADMIN', 'ZNMDELVO')"));
  db_->Exec(
      QStringLiteral("INSERT INTO GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG) VALUES (1, 78, "
                     "'ADMIN', 'ZNMDELVO')"));
  host::DataServer& server = conn_->AppServer();
  // The first element is the statement and the rest are its values in the order the markers
  // appear: company 1, session 77, user, program. The names of the markers play no part.
  rtl::Variant in(rtl::VariantArray{
      QStringLiteral(" DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = "
                     ":PIN_RMT_LOGP)    "
                     "AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND "
                     "(UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) "),
      std::int16_t(1), std::int32_t(77), QStringLiteral("ADMIN"), QStringLiteral("ZNMDELVO")});
  rtl::Variant out;
  // Starts with text in it, so the check below proves that a successful call empties the message.
  QString message = QStringLiteral("stale");
  EXPECT_EQ(server.Call(QStringLiteral("EjecutarSQL"), in, out, message), 0)
      << message.toStdString();
  EXPECT_TRUE(message.isEmpty());
  // One of the two rows inserted above matches session 77, so one row is deleted and the other
  // remains.
  EXPECT_EQ(out.ToInt32(), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GN_LOGPR")), 1);

  struct Case {
    const char* what;
    rtl::Variant input;
    const char* inMessage;
  };
  // Each request must return 1 with a message containing the given text. The wrong numbers of
  // values are refused before anything is deleted, and an empty array or a plain string holds no
  // statement to run.
  const Case cases[] = {
      {"missing table",
       rtl::Variant(rtl::VariantArray{QStringLiteral("DELETE FROM GN_NOEXISTE WHERE COD_EMPR = :E"),
                                      std::int16_t(1)}),
       "GN_NOEXISTE"},
      {"more values than parameters",
       rtl::Variant(
           rtl::VariantArray{QStringLiteral("DELETE FROM GN_LOGPR WHERE COD_EMPR = :E"), 1, 2}),
       "GN_LOGPR"},
      {"fewer values than parameters",
       rtl::Variant(rtl::VariantArray{
           QStringLiteral("DELETE FROM GN_LOGPR WHERE COD_EMPR = :E AND RMT_LOGP = :L"), 1}),
       "GN_LOGPR"},
      {"no statement", rtl::Variant(rtl::VariantArray{}), "sentencia"},
      {"not an array", rtl::Variant(QStringLiteral("DELETE FROM GN_LOGPR")), "sentencia"},
  };
  for (const Case& c : cases) {
    rtl::Variant input = c.input;
    // Emptied before each call, so the text of one case cannot satisfy the next.
    message.clear();
    EXPECT_EQ(server.Call(QStringLiteral("EjecutarSQL"), input, out, message), 1) << c.what;
    EXPECT_TRUE(message.contains(QLatin1String(c.inMessage), Qt::CaseInsensitive))
        << c.what << ": " << message.toStdString();
  }
  // The row of session 78 is still there, so none of the refused deletes took effect.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GN_LOGPR")), 1);
  // A failing statement is reported through the return value and message, but an unknown method
  // name is an exception.
  EXPECT_THROW(server.Call(QStringLiteral("NoSuchMethod"), in, out, message), rtl::Exception);
}

TEST_F(DataServerDb, DiviPolNamesEveryLevel) {
  // The codes run from country down through department and municipality to locality, and names
  // holds the expected answer for each level in the same order.
  struct Case {
    rtl::VariantArray codes;
    const char* names[4];
  };
  const rtl::Variant null = rtl::Variant::Null();
  // A level is looked up under the ones above it, so with 1, 99, 1, 0 the unknown department makes
  // the municipality unknown too. A locality of 0 or null gives an empty name, while an unknown
  // one such as 9 gives NO EXISTE. The last case mixes a text code with numbers.
  const Case cases[] = {
      {{1, 5, 1, 1}, {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", "EL POBLADO"}},
      {{3, 5, 1, 0},
       {"ECUADOR", "COTOPAXI", "LATACUNGA", ""}},  // same department code, other country
      {{1, 5, 1, 9}, {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", "NO EXISTE"}},
      {{1, 99, 1, 0}, {"COLOMBIA", "NO EXISTE", "NO EXISTE", ""}},
      {{0, 0, 0, 0}, {"NO EXISTE", "NO EXISTE", "NO EXISTE", ""}},  // code 0 is never found
      {{1, 0, 0, 0},
       {"COLOMBIA", "NO EXISTE", "NO EXISTE", ""}},  // the "SIN DEPARTAMENTO" row has code 0
      {{std::int16_t(1), QStringLiteral("11"), 1, null}, {"COLOMBIA", "BOGOTA D.C.", "BOGOTA", ""}},
  };
  host::DataServer& server = conn_->AppServer();
  for (const Case& c : cases) {
    rtl::Variant in(c.codes), out;
    QString message;
    // A code that is not found is still a successful call: it returns 0 and puts NO EXISTE in the
    // answer.
    ASSERT_EQ(server.Call(QStringLiteral("DiviPol"), in, out, message), 0) << message.toStdString();
    ASSERT_TRUE(out.IsArray());
    ASSERT_EQ(out.Array().size(), 4u);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(out.Array()[static_cast<std::size_t>(i)].ToString(),
                QString::fromLatin1(c.names[i]))
          << c.codes[0].ToString().toStdString() << "/" << c.codes[1].ToString().toStdString()
          << " level " << i;
  }
  // Text that is no number cannot serve as a code, so this one is an error with a message.
  rtl::Variant bad(rtl::VariantArray{QStringLiteral("abc"), 1, 1, 1}), out;
  QString message;
  EXPECT_EQ(server.Call(QStringLiteral("DiviPol"), bad, out, message), 1);
  EXPECT_FALSE(message.isEmpty());
}

TEST_F(DataServerDb, ReadTransactionKeepsTheRunWorking) {
  host::DataServer& server = conn_->AppServer();
  {
    host::TReadTransactionGuard guard(server);
    EXPECT_TRUE(guard.Active());
    EXPECT_TRUE(server.Database().InTransaction());
    // Just the outermost guard owns the transaction. A nested one reports itself inactive, so code
    // that opens its own guard can be called inside a run.
    host::TReadTransactionGuard nested(server);
    EXPECT_FALSE(nested.Active());

    auto cds = Client(QStringLiteral("DSPNmNcrco"));
    cds->Open();
    const int relations = cds->RecordCount();
    // A failing request inside the transaction spoils neither it nor the writes before it.
    rtl::Variant del(
        rtl::VariantArray{QStringLiteral("DELETE FROM NM_NCRCO WHERE COD_CCOS = :C"), 1}),
        out;
    QString message;
    ASSERT_EQ(server.EjecutarSQL(del, out, message), 0) << message.toStdString();
    // The write is in at once, not at the end of the run.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM NM_NCRCO WHERE COD_CCOS = 1")), 0);
    EXPECT_TRUE(server.InReadTransaction());
    // Fails on purpose, once through a direct call and once through a client. Afterwards cds must
    // still be able to reopen in the same run.
    rtl::Variant bad(rtl::VariantArray{QStringLiteral("DELETE FROM NO_TABLA")});
    EXPECT_EQ(server.EjecutarSQL(bad, out, message), 1);
    auto wrong = Client(QStringLiteral("DtsPTemporal"), {QStringLiteral("SELECT * FROM NO_TABLA")});
    EXPECT_THROW(wrong->Open(), rtl::EDatabaseError);
    cds->Close();
    cds->Open();
    // The delete removed the relations of cost centre 1, so a reopen inside the read transaction
    // sees the server's own write and finds fewer rows.
    EXPECT_LT(cds->RecordCount(), relations);
    EXPECT_TRUE(server.InReadTransaction());
  }
  // The inner block has ended and the guard with it, which closes the transaction; the delete
  // stays.
  EXPECT_FALSE(server.Database().InTransaction());
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM NM_NCRCO WHERE COD_CCOS = 1")), 0);
}

// The run's movements, read inside its read transaction by one connection or by several
// (SQLite) or through libpq (PostgreSQL), come in the same order with the same values.
TEST(DataServerReadDb, MovementsOfARunLoadAlikeOnEveryReadPath) {
  TestDatabase big(QStringLiteral("dataserver_big"));
  QSqlDatabase qdb = big.Connection();
  demodb::DemoOptions o;
  o.movements = 90000;  // more rowids than one connection reads alone
  demodb::WriteDemoData(qdb, o);
  SDCOMConnection conn;
  conn.SetDatabase(big.Params().driverName, testsupport::ToConnectionParams(big.Params()));
  AddProviders(conn);
  // The variable belongs to the whole process. Whether it was set is kept apart from its value,
  // because an unset variable and an empty one both read as an empty array.
  const bool had = qEnvironmentVariableIsSet("ZNM_READ_THREADS");
  const QByteArray before = qgetenv("ZNM_READ_THREADS");
  std::vector<QStringList> runs;
  for (const char* threads : {"1", "4"}) {
    qputenv("ZNM_READ_THREADS", threads);
    // Made inside the loop after the variable is set, so each pass reads in a transaction of its
    // own under its own thread count.
    host::TReadTransactionGuard guard(conn.AppServer());
    SClientDataSet qry;
    qry.SetRemoteServer(&conn);
    qry.SetProviderName(QStringLiteral("DtsPNmNCMov"));
    qry.SetSQL(kMovementLines);
    qry.Open();
    QStringList rows;
    for (qry.First(); !qry.Eof(); qry.Next()) {
      QString row;
      // The null flag is added after each value because a null and an empty text both read as an
      // empty string. An empty text gives "0|" and a null gives "1|".
      for (int f = 0; f < qry.FieldCount(); ++f)
        row += qry.Fields(f).AsString() + QString::number(qry.Fields(f).IsNull()) + u'|';
      rows << row;
    }
    runs.push_back(rows);
  }
  // Restored before the checks, so a failed assertion cannot leave the setting behind for later
  // tests.
  if (had)
    qputenv("ZNM_READ_THREADS", before);
  else
    qunsetenv("ZNM_READ_THREADS");
  // Leaving out type 'R' reduces the 90000 rows, so this confirms that enough remain for a large
  // read.
  ASSERT_GT(runs[0].size(), 80000);
  EXPECT_EQ(runs[0].size(), runs[1].size());
  // Compares order as well as content. EXPECT_TRUE reports just a false result on a mismatch,
  // where EXPECT_EQ would print the lists.
  EXPECT_TRUE(runs[0] == runs[1]);
}

TEST_F(DataServerDb, ReadTransactionSeesOneStateOfTheDatabase) {
  if (!db_->IsPg()) GTEST_SKIP() << "a second SQLite writer waits for the reader instead";
  host::DataServer& server = conn_->AppServer();
  auto cds = Client(QStringLiteral("DtsPTemporal"), {QStringLiteral("SELECT * FROM GN_PROGR")});
  // The transaction starts before the first read, so both opens below fall inside it.
  host::TReadTransactionGuard guard(server);
  cds->Open();
  const int before = cds->RecordCount();
  // Written and committed from another session while the run is reading. The reopen must still
  // give the old count, and the row may appear just after Finish().
  db_->Exec(QStringLiteral("INSERT INTO GN_PROGR (COD_PROG) VALUES ('ZOTRO')"));
  cds->Close();
  cds->Open();
  EXPECT_EQ(cds->RecordCount(), before);
  guard.Finish();
  cds->Close();
  cds->Open();
  EXPECT_EQ(cds->RecordCount(), before + 1);
}

// The session is cut off by the database in three situations: outside a run, inside one, and just
// before the connection is closed. The first request afterwards must fail cleanly and a later one
// must recover.
TEST_F(DataServerDb, ALostConnectionGivesAnError) {
  if (!db_->IsPg()) GTEST_SKIP() << "an embedded database cannot be cut off";
  for (const bool inRun : {false, true}) {
    SCOPED_TRACE(inRun ? "inside a run's read transaction" : "outside a run");
    conn_ = std::make_unique<SDCOMConnection>();
    conn_->SetDatabase(db_->Params().driverName, testsupport::ToConnectionParams(db_->Params()));
    auto cds = Client(QStringLiteral("DtsPTemporal"), {QStringLiteral("SELECT * FROM GN_PROGR")});
    // Opens once so that a session exists to be cut off.
    cds->Open();
    cds->Close();
    auto guard =
        inRun ? std::make_unique<host::TReadTransactionGuard>(conn_->AppServer()) : nullptr;
    // Ends the other sessions on this database. The pg_backend_pid() condition spares the test's
    // own session, which is still needed for the counts.
    QSqlQuery q(db_->Connection());
    ASSERT_TRUE(q.exec(
        QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                       "current_database() AND pid <> pg_backend_pid()")));
    EXPECT_THROW(cds->Open(), rtl::EDatabaseError);
    EXPECT_FALSE(cds->Active());
    // The next request connects again; a run goes on reading in one transaction.
    // The driver may need one more failed request to see the session gone; then the
    // server connects again, and a run goes on reading in one transaction.
    bool reopened = false;
    // Two attempts at most: a second refusal leaves reopened false and fails the test, so the
    // recovery cannot drag on unnoticed.
    for (int attempt = 0; attempt < 2 && !reopened; ++attempt) {
      try {
        cds->Open();
        reopened = true;
      } catch (const rtl::EDatabaseError&) {
        EXPECT_FALSE(cds->Active());
      }
    }
    ASSERT_TRUE(reopened);
    EXPECT_EQ(cds->RecordCount(), Count(QStringLiteral("SELECT COUNT(*) FROM GN_PROGR")));
    // Recovery must restore the state from before the loss: in a run the new session is inside a
    // read transaction again, and outside one it is not.
    EXPECT_EQ(conn_->AppServer().InReadTransaction(), inRun);
    EXPECT_EQ(conn_->AppServer().Database().InTransaction(), inRun);
    guard.reset();  // the end of the run has nothing left to commit, and says nothing
    cds.reset();
  }
  // Closing in the middle of a run whose session is gone lets the session go quietly.
  host::TReadTransactionGuard guard(conn_->AppServer());
  QSqlQuery q(db_->Connection());
  ASSERT_TRUE(q.exec(
      QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                     "current_database() AND pid <> pg_backend_pid()")));
  // The guard is still alive here and is destroyed at the end of the test, after the connection
  // has closed, so its end must cope with that too.
  EXPECT_NO_THROW(conn_->Close());
  EXPECT_FALSE(conn_->Connected());
}

class SessionConnectionDb : public ::testing::Test {
 protected:
  // The session globals and the settings file outlive a test, so both are cleared to keep one
  // test's credentials or driver from reaching the next.
  void TearDown() override {
    host::ResetSessionGlobals();
    QFile::remove(rtl::InstallationSettingsFile());
  }
};

TEST_F(SessionConnectionDb, ConnectsFromTheSessionGlobals) {
  TestDatabase t(QStringLiteral("session"));
  t.Exec(QStringLiteral("INSERT INTO GN_PROGR (COD_PROG) VALUES ('ZNMDELVO')"));
  const testsupport::DbParams& p = t.Params();
  host::gStProtocolo = p.driverName;
  host::gStAliasCnx = p.database;
  // The port travels inside the server text, as in "host:5432". When the port is 0 or less, the
  // server name is passed alone.
  host::gStParSrv = p.port > 0 ? QStringLiteral("%1:%2").arg(p.server).arg(p.port) : p.server;
  host::gStParUsu = p.user;
  host::gStParPas = p.password;
  // Through ODBC the installation's settings name the driver, as the host passes none.
  if (t.IsOdbc()) {
    // The file must be in place before the connection opens, since that is when the driver named
    // in it is needed.
    const QString ajustes = rtl::InstallationSettingsFile();
    QDir().mkpath(QFileInfo(ajustes).absolutePath());
    QFile f(ajustes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Conexion]\r\nOdbcDriver=" + p.odbcDriver.toUtf8() + "\r\n");
  }
  SDCOMConnection conn;
  conn.SetServerGUID(QStringLiteral("{5D59D6C8-E153-41E3-A914-351030C2CA12}"));
  conn.SetServerName(QStringLiteral("ZNmDelvo.ZNmDelvoDmr"));
  SClientDataSet cds;
  cds.SetRemoteServer(&conn);
  cds.SetProviderName(QStringLiteral("DtsPTemporal"));
  cds.SetCommandText(QStringLiteral("SELECT COD_PROG FROM GN_PROGR"));
  // Nothing has opened conn explicitly; opening the client makes it connect, using the globals set
  // above.
  cds.Open();
  EXPECT_TRUE(conn.Connected());
  EXPECT_EQ(conn.AppServer().Database().DriverName(), p.driverName);
  EXPECT_EQ(cds.RecordCount(), 1);
  EXPECT_EQ(conn.ServerName(), QStringLiteral("ZNmDelvo.ZNmDelvoDmr"));
  conn.Close();
  EXPECT_FALSE(conn.Connected());
  EXPECT_TRUE(cds.Active());  // the rows stay with the client
}

// Checks both halves of the message: it must carry the driver's own detail, such as the server or
// user name, and must not carry the password.
TEST_F(SessionConnectionDb, AFailedConnectionGivesTheDriversMessageNeverThePassword) {
  struct Case {
    const char* what;
    QString server;
    QString database;
    QString user;
    const char* inMessage;  // part of the driver's own message
  };
  std::vector<Case> cases = {
      {"unreachable server", QStringLiteral("127.0.0.1:1"), QStringLiteral("zelmar"),
       QStringLiteral("admin"), "127.0.0.1"},
  };
  std::unique_ptr<TestDatabase> t;
  // The unknown user and the missing database need a server that answers, so they are added just
  // when the tests run against PostgreSQL. The unreachable address is tried on each backend.
  if (testsupport::TestBackend() == QLatin1String("PG")) {
    t = std::make_unique<TestDatabase>(QStringLiteral("credentials"));
    const testsupport::DbParams& p = t->Params();
    const QString server = QStringLiteral("%1:%2").arg(p.server).arg(p.port);
    cases.push_back({"unknown user", server, p.database, QStringLiteral("znm_nadie"), "znm_nadie"});
    cases.push_back(
        {"missing database", server, QStringLiteral("znm_no_existe"), p.user, "znm_no_existe"});
  }
  for (const Case& c : cases) {
    // Fixed to PG whichever backend the tests use, because these cases concern a connection to a
    // server.
    host::gStProtocolo = QStringLiteral("PG");
    host::gStAliasCnx = c.database;
    host::gStParSrv = c.server;
    host::gStParUsu = c.user;
    host::gStParPas = QStringLiteral("Cl4ve-Secreta");
    SDCOMConnection conn;
    try {
      conn.Open();
      ADD_FAILURE() << c.what << ": connected";
    } catch (const rtl::EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.inMessage))) << c.what << ": " << e.what();
      EXPECT_FALSE(e.Message().contains(QStringLiteral("Cl4ve-Secreta"))) << e.what();
    }
    EXPECT_FALSE(conn.Connected()) << c.what;
  }
}

TEST(DataServerFile, AMissingSqliteFileIsNotCreated) {
  const QString path =
      testsupport::ScratchDir(QStringLiteral("missing")) + QStringLiteral("/no-such.db");
  SConnectionParams params;
  params.Database = path;
  SDCOMConnection conn;
  conn.SetDatabase(QStringLiteral("SQLITE"), params);
  try {
    conn.Open();
    FAIL() << "a missing file must not open";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(path)) << e.what();
  }
  // SQLite by default creates a database file that does not exist, so a mistyped path would
  // otherwise open as an empty database. The message must name the path and the disk must stay
  // untouched.
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_FALSE(conn.Connected());
}

TEST(DataServerProviders, TheHostHasOnlyItsOwnAndAProviderGivenTwiceStays) {
  // A server on its own, with no connection: registering and finding providers needs no database.
  host::DataServer server;
  // The generator's and the general library's statements are theirs: the host has none.
  EXPECT_EQ(server.ProviderNames(), QStringList{QStringLiteral("DtsPTemporal")});
  const QString statement = QStringLiteral("SELECT 1\r\n");
  SProvider& made =
      server.EnsureProvider(QStringLiteral("DtsPUno"), SProvider::Kind::ClientStatement, statement);
  SProvider& twin = server.EnsureProvider(QStringLiteral("DSPUno"), SProvider::Kind::Twin, {},
                                          QStringLiteral("DtsPUno"));
  EXPECT_EQ(twin.TwinOf(), QStringLiteral("DtsPUno"));
  // Given again, in another case and otherwise: the one a client may hold is kept as it was.
  SProvider& again = server.EnsureProvider(QStringLiteral("dtspuno"), SProvider::Kind::Fixed,
                                           QStringLiteral("SELECT 2\r\n"));
  EXPECT_EQ(&again, &made);
  EXPECT_EQ(again.ProviderKind(), SProvider::Kind::ClientStatement);
  EXPECT_EQ(again.DefaultStatement(), statement);
  EXPECT_EQ(server.FindProvider(QStringLiteral("DtsPUno")), &made);
}

TEST(SClientDataSetStatement, CommandTextAndLinesAgree) {
  SClientDataSet cds;
  // The text exactly as given: the clause helpers cut it by position.
  const QString text = QStringLiteral("select a from t where x = :X group by a order by a");
  cds.SetCommandText(text);
  EXPECT_EQ(cds.CommandText(), text);
  // Text given whole counts as one line and gets no line ending added; the CR LF form appears once
  // the lines are edited.
  ASSERT_EQ(cds.SQL().Count(), 1);
  ASSERT_EQ(cds.Params().Count(), 1);
  cds.Params()[0].SetAsInteger(4);
  // Lines edited in place: the text is rebuilt, each line followed by CR LF, and the
  // parameters follow, keeping the value of a name that stays.
  cds.SQL().Add(QStringLiteral("  AND y = :Y"));
  EXPECT_EQ(cds.CommandText(), text + QStringLiteral("\r\n  AND y = :Y\r\n"));
  ASSERT_EQ(cds.Params().Count(), 2);
  EXPECT_EQ(cds.Params()[0].AsInteger(), 4);
  EXPECT_EQ(cds.Params()[1].Name(), QStringLiteral("Y"));
  // This statement has no markers, so both X and Y must go.
  cds.SetSQL({QStringLiteral("SELECT 1 FROM t")});
  EXPECT_EQ(cds.Params().Count(), 0);
  EXPECT_EQ(cds.Company(), 0);
  EXPECT_FALSE(cds.SAuditFields());
}

TEST(SDCOMConnectionDriver, ProtocolGivesTheDriverName) {
  // Case does not matter, several names lead to the same driver, and both an empty protocol and
  // DCOM give SQLITE.
  const std::pair<const char*, const char*> cases[] = {
      {"DCOM", "SQLITE"},   {"", "SQLITE"},     {"sqlite", "SQLITE"},   {"pg", "PG"},
      {"PostgreSQL", "PG"}, {"MSSQL", "MSSQL"}, {"SQLSERVER", "MSSQL"}, {"ora", "ORA"},
  };
  for (const auto& [protocol, driver] : cases)
    EXPECT_EQ(SDCOMConnection::DriverForProtocol(QString::fromLatin1(protocol)),
              QString::fromLatin1(driver))
        << protocol;
}

}  // namespace
