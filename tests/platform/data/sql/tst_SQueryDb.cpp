#include "SqlTestDb.h"

#include "platform/data/sql/SQuery.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <iterator>

namespace {

using data::TFieldType;
using testsupport::TestDatabase;

void CreateTq(SDatabase& db) {
  db.ExecSQL(
      "CREATE TABLE T_Q (S VARCHAR(12), SM SMALLINT, I INTEGER, D DOUBLE PRECISION, "
      "R REAL, TS TIMESTAMP, M TEXT)");
}

void InsertTq(SDatabase& db, const QString& s, int sm, int i, double d, rtl::TDateTime ts) {
  SQuery q(&db);
  q.SetSQL("INSERT INTO T_Q (S, SM, I, D, R, TS, M) VALUES (:S, :SM, :I, :D, :D, :TS, :S)");
  q.ParamByName("S").SetAsString(s);
  q.ParamByName("SM").SetAsSmallInt(static_cast<std::int16_t>(sm));
  q.ParamByName("I").SetAsInteger(i);
  q.ParamByName("D").SetAsFloat(d);
  q.ParamByName("TS").SetAsDateTime(ts);
  q.ExecSQL();
}

TEST(SQueryDb, FieldTypesAndValuesFollowTheDeclaredColumns) {
  TestDatabase tdb("sq_types", false);
  auto db = sqltest::Connect(tdb);
  CreateTq(*db);
  const rtl::TDateTime withMs = rtl::EncodeDateTime(2024, 2, 29, 23, 59, 58, 123);
  const rtl::TDateTime midnight = rtl::EncodeDate(1999, 12, 31);
  InsertTq(*db, "alpha", -32768, 2147483647, 1234.5, withMs);
  InsertTq(*db, QString::fromUtf8("ñandú"), 7, -5, 0.125, midnight);
  db->ExecSQL("INSERT INTO T_Q (S) VALUES (NULL)");

  SQuery q(db.get());
  q.SetSQL(QStringList{"SELECT S, SM, I, D, R, TS, M", "FROM T_Q", "ORDER BY I"});
  q.Open();
  struct Expect {
    const char* name;
    TFieldType type;
    int size;
  };
  const Expect kinds[] = {{"S", TFieldType::String, 12}, {"SM", TFieldType::SmallInt, 0},
                          {"I", TFieldType::Integer, 0}, {"D", TFieldType::Float, 0},
                          {"R", TFieldType::Float, 0},   {"TS", TFieldType::DateTime, 0},
                          {"M", TFieldType::Memo, 0}};
  ASSERT_EQ(q.FieldCount(), 7);
  for (const Expect& k : kinds) {
    const data::TField& f = q.FieldByName(k.name);
    EXPECT_EQ(f.FieldName(), QString::fromUtf8(k.name));
    EXPECT_EQ(f.DataType(), k.type) << k.name;
    EXPECT_EQ(f.Size(), k.size) << k.name;
  }
  ASSERT_EQ(q.RecordCount(), 3);
  // ORDER BY I: the null row sorts first on SQLite and last on PostgreSQL.
  if (!tdb.IsPg()) q.Next();
  EXPECT_EQ(q.FieldByName("S").AsString(), QString::fromUtf8("ñandú"));
  EXPECT_EQ(q.FieldByName("SM").AsInteger(), 7);
  EXPECT_EQ(q.FieldByName("I").AsInteger(), -5);
  EXPECT_DOUBLE_EQ(q.FieldByName("D").AsFloat(), 0.125);
  EXPECT_DOUBLE_EQ(q.FieldByName("TS").AsDateTime(), midnight);
  EXPECT_EQ(q.FieldByName("M").AsString(), QString::fromUtf8("ñandú"));
  q.Next();
  EXPECT_EQ(q.FieldByName("S").AsString(), QStringLiteral("alpha"));
  EXPECT_EQ(q.FieldByName("SM").AsInteger(), -32768);
  EXPECT_EQ(q.FieldByName("I").AsInteger(), 2147483647);
  EXPECT_DOUBLE_EQ(q.FieldByName("D").AsFloat(), 1234.5);
  EXPECT_NEAR(q.FieldByName("TS").AsDateTime(), withMs, 0.5 / 86400000.0);
  q.First();
  if (tdb.IsPg()) q.Last();
  EXPECT_TRUE(q.FieldByName("S").IsNull());
  EXPECT_TRUE(q.FieldByName("TS").IsNull());

  // The text form in SQLite: ISO, milliseconds only when there are some.
  if (!tdb.IsPg()) {
    EXPECT_EQ(tdb.Scalar("SELECT TS FROM T_Q WHERE I = -5").toString(),
              QStringLiteral("1999-12-31 00:00:00"));
    EXPECT_EQ(tdb.Scalar("SELECT TS FROM T_Q WHERE I = 2147483647").toString(),
              QStringLiteral("2024-02-29 23:59:58.123"));
  }
  // Date-time parameters find the stored rows.
  SQuery byDate(db.get());
  byDate.SetSQL("SELECT I FROM T_Q WHERE TS = :TS");
  byDate.ParamByName("TS").SetAsDateTime(midnight);
  byDate.Open();
  ASSERT_EQ(byDate.RecordCount(), 1);
  EXPECT_EQ(byDate.FieldByName("I").AsInteger(), -5);
}

TEST(SQueryDb, ParamsFollowTheTextAndKeepValuesOfNamesThatStay) {
  TestDatabase tdb("sq_params", false);
  auto db = sqltest::Connect(tdb);
  SQuery q(db.get());
  q.SQL().Add("SELECT :A AS X, :B AS Y");
  EXPECT_EQ(q.ParamsCount(), 2);
  EXPECT_EQ(q.Params()[0].Name(), QStringLiteral("A"));
  q.ParamByName("A").SetAsInteger(1);
  q.ParamByName("B").SetAsString("b");
  // Lines changed in place are seen as well.
  q.SQL()[0] = "SELECT :B AS Y, :C AS Z FROM T WHERE Q = :b";
  EXPECT_EQ(q.ParamsCount(), 2);
  EXPECT_EQ(q.Params()[0].Name(), QStringLiteral("B"));
  EXPECT_EQ(q.ParamByName("B").AsString(), QStringLiteral("b"));
  EXPECT_TRUE(q.ParamByName("C").IsNull());
  EXPECT_EQ(q.FindParam("A"), nullptr);
  EXPECT_THROW(q.ParamByName("A"), rtl::EDatabaseError);

  // A repeated name is bound at each of its places.
  db->ExecSQL("CREATE TABLE T_P (A INTEGER, B INTEGER)");
  db->ExecSQL("INSERT INTO T_P VALUES (1, 2)");
  db->ExecSQL("INSERT INTO T_P VALUES (2, 1)");
  db->ExecSQL("INSERT INTO T_P VALUES (3, 3)");
  q.SetSQL("SELECT A FROM T_P WHERE A = :K OR B = :K ORDER BY A");
  EXPECT_EQ(q.ParamsCount(), 1);
  q.ParamByName("K").SetAsInteger(1);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);
  q.Close();

  // Conditional markers go by the connection's driver; none of them is PG or SQLITE.
  q.SetSQL("SELECT COUNT(*) AS N FROM T_P {IF MSSQL}WITH (NOLOCK){fi}{IF ORA}WHERE 1 = 0{fi}");
  EXPECT_EQ(q.ExpandedSQL(), QStringLiteral("SELECT COUNT(*) AS N FROM T_P "));
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 3);
}

struct WrongValue {
  const char* what;
  TFieldType type;
  rtl::Variant value;
};

TEST(SQueryDb, WrongParameterTypesRaiseBeforeAnythingRuns) {
  TestDatabase tdb("sq_wrong", false);
  auto db = sqltest::Connect(tdb);
  CreateTq(*db);
  const WrongValue cases[] = {
      {"text to SmallInt", TFieldType::SmallInt, rtl::Variant("abc")},
      {"SmallInt overflow", TFieldType::SmallInt, rtl::Variant(std::int32_t(70000))},
      {"text to Integer", TFieldType::Integer, rtl::Variant("12x")},
      {"fraction to Integer", TFieldType::Integer, rtl::Variant(1.5)},
      {"text to Float", TFieldType::Float, rtl::Variant("one")},
      {"text to DateTime", TFieldType::DateTime, rtl::Variant("not a date")},
  };
  for (const WrongValue& c : cases) {
    SQuery q(db.get());
    q.SetSQL("SELECT * FROM T_Q WHERE SM = :V");
    data::TParam& p = q.ParamByName("V");
    p.SetDataType(c.type);
    p.SetValue(c.value);
    const auto statements = db->StatementCount();
    const auto prepares = db->PrepareCount();
    EXPECT_THROW(q.Open(), rtl::EConvertError) << c.what;
    EXPECT_THROW(q.ExecSQL(), rtl::EConvertError) << c.what;
    EXPECT_EQ(db->StatementCount(), statements) << c.what;
    EXPECT_EQ(db->PrepareCount(), prepares) << c.what;
    EXPECT_FALSE(q.Active());
  }
  // The same parameter with a value that converts runs.
  SQuery q(db.get());
  q.SetSQL("SELECT * FROM T_Q WHERE SM = :V");
  q.ParamByName("V").SetDataType(TFieldType::SmallInt);
  q.ParamByName("V").SetValue(rtl::Variant("12"));
  EXPECT_NO_THROW(q.Open());
}

TEST(SQueryDb, ReRunWithNewValuesIsNotPreparedAgain) {
  TestDatabase tdb("sq_prep", false);
  auto db = sqltest::Connect(tdb);
  db->ExecSQL("CREATE TABLE T_K (K1 SMALLINT, K2 VARCHAR(4), K3 INTEGER, V DOUBLE PRECISION)");
  for (int i = 0; i < 20; ++i)
    db->ExecSQL(QStringLiteral("INSERT INTO T_K VALUES (%1, 'k%2', %3, %4)")
                    .arg(i % 3)
                    .arg(i % 5)
                    .arg(i)
                    .arg(i * 1.5));
  SQuery q(db.get());
  q.SetSQL(QStringList{"SELECT V FROM T_K", "WHERE K1 = :K1 AND K2 = :K2 AND K3 = :K3"});
  const auto prepares = db->PrepareCount();
  for (int i = 0; i < 20; ++i) {
    q.Close();
    q.ParamByName("K1").SetAsSmallInt(static_cast<std::int16_t>(i % 3));
    q.ParamByName("K2").SetAsString(QStringLiteral("k%1").arg(i % 5));
    q.ParamByName("K3").SetAsInteger(i);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1) << i;
    EXPECT_DOUBLE_EQ(q.FieldByName("V").AsFloat(), i * 1.5);
    EXPECT_TRUE(q.Prepared());
  }
  EXPECT_EQ(db->PrepareCount(), prepares + 1);
  // A key with no row gives an open, empty result.
  q.Close();
  q.ParamByName("K3").SetAsInteger(999);
  q.Open();
  EXPECT_TRUE(q.Active());
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_EQ(db->PrepareCount(), prepares + 1);

  // A new text, or a connection opened anew, needs a new preparation.
  q.Close();
  q.SQL().Add("ORDER BY V");
  EXPECT_FALSE(q.Prepared());
  q.Open();
  EXPECT_EQ(db->PrepareCount(), prepares + 2);
  db->Close();
  EXPECT_FALSE(q.Active());
  EXPECT_FALSE(q.Prepared());
  q.Open();  // opens the connection again
  EXPECT_TRUE(db->Connected());
  EXPECT_EQ(db->PrepareCount(), prepares + 3);
}

TEST(SQueryDb, ErrorsCarryTheDriverMessageAndTheStatement) {
  TestDatabase tdb("sq_errors", false);
  auto db = sqltest::Connect(tdb);
  struct Bad {
    const char* sql;
    const char* mentions;
  };
  const Bad cases[] = {
      {"SELECT * FROM NO_SUCH_TABLE_Q WHERE A = :A", "no_such_table_q"},
      {"SELEKT 1", "SELEKT"},
      {"INSERT INTO NO_SUCH_TABLE_Q (A) VALUES (1)", "no_such_table_q"},
  };
  for (const Bad& c : cases) {
    SQuery q(db.get());
    q.SetSQL(c.sql);
    try {
      q.Open();
      ADD_FAILURE() << c.sql;
    } catch (const rtl::EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.sql))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(c.mentions, Qt::CaseInsensitive))
          << e.Message().toStdString();
    }
    EXPECT_FALSE(q.Active());
  }
  // Two statements in one text are refused rather than half run.
  db->ExecSQL("CREATE TABLE T_TWO (A INTEGER)");
  SQuery two(db.get());
  two.SetSQL(QStringList{"INSERT INTO T_TWO (A) VALUES (1);", "INSERT INTO T_TWO (A) VALUES (2);"});
  EXPECT_THROW(two.ExecSQL(), rtl::EDatabaseError);
  EXPECT_EQ(tdb.Scalar("SELECT COUNT(*) FROM T_TWO").toInt(), 0);
  two.SetSQL("INSERT INTO T_TWO (A) VALUES (3);  ");
  EXPECT_NO_THROW(two.ExecSQL());
  EXPECT_EQ(tdb.Scalar("SELECT COUNT(*) FROM T_TWO").toInt(), 1);

  // A statement without rows cannot be opened, but runs.
  db->ExecSQL("CREATE TABLE T_E (A INTEGER)");
  SQuery ins(db.get());
  ins.SetSQL("INSERT INTO T_E (A) VALUES (:A)");
  ins.ParamByName("A").SetAsInteger(5);
  EXPECT_THROW(ins.Open(), rtl::EDatabaseError);
  ins.ExecSQL();
  EXPECT_EQ(ins.RowsAffected(), 1);
  SQuery empty(db.get());
  EXPECT_THROW(empty.Open(), rtl::EDatabaseError);
}

// The cached query of the database error log: rows appended stay pending until applied,
// all in one transaction, and the log row number is the database's.
TEST(SQueryDb, CachedUpdatesApplyFailAndCommit) {
  TestDatabase tdb("sq_cache");
  auto db = sqltest::Connect(tdb);
  SQuery q(db.get());
  q.SetSQL(QStringList{"SELECT ACT_USUA, ACT_HORA, ACT_ESTA,", "COD_EMPR, RMT_LOGP, COD_USUA,",
                       "COD_PROG, FEC_PROC, RMT_ERRO,", "RMT_THRD, TXT_ERRO", "FROM GN_DLOGE",
                       "WHERE 1 = 0"});
  q.SetCachedUpdates(true);
  q.SetAutoIncFields({"RMT_ERRO"});
  q.Open();
  EXPECT_TRUE(q.IsEmpty());
  auto append = [&q](const QString& user, const QString& text) {
    q.Append();
    if (!user.isNull()) q.FieldByName("ACT_USUA").SetAsString(user);
    q.FieldByName("ACT_HORA").SetAsDateTime(rtl::EncodeDateTime(2024, 5, 2, 8, 30, 0, 0));
    q.FieldByName("ACT_ESTA").SetAsString("A");
    q.FieldByName("COD_EMPR").SetAsInteger(1);
    q.FieldByName("RMT_LOGP").SetAsInteger(500);
    q.FieldByName("COD_USUA").SetAsString("ANA");
    q.FieldByName("COD_PROG").SetAsString("NMDELVO");
    q.FieldByName("FEC_PROC").SetAsDateTime(rtl::EncodeDate(2024, 5, 2));
    q.FieldByName("RMT_THRD").SetAsInteger(0);
    q.FieldByName("TXT_ERRO").SetAsString(text);
    q.Post();
  };
  const auto rowsInDb = [&tdb] { return tdb.Scalar("SELECT COUNT(*) FROM GN_DLOGE").toInt(); };

  append("ana", "uno");
  append("ana", "dos");
  append("ana", "tres");
  EXPECT_EQ(q.ChangeCount(), 3);
  EXPECT_EQ(rowsInDb(), 0);
  EXPECT_EQ(q.ApplyUpdates(-1), 0);
  EXPECT_EQ(rowsInDb(), 3);
  EXPECT_EQ(q.ChangeCount(), 3);  // written, but pending until committed
  q.CommitUpdates();
  EXPECT_EQ(q.ChangeCount(), 0);
  EXPECT_EQ(q.ApplyUpdates(-1), 0);
  EXPECT_EQ(rowsInDb(), 3);
  // The database numbered the rows.
  EXPECT_EQ(tdb.Scalar("SELECT COUNT(DISTINCT RMT_ERRO) FROM GN_DLOGE").toInt(), 3);
  EXPECT_EQ(tdb.Scalar("SELECT TXT_ERRO FROM GN_DLOGE WHERE RMT_ERRO = "
                       "(SELECT MAX(RMT_ERRO) FROM GN_DLOGE)")
                .toString(),
            QStringLiteral("tres"));

  // A row the database refuses (ACT_USUA is required): nothing of the batch is kept and
  // every row stays pending.
  append("ana", "cuatro");
  append(QString(), "cinco");
  append("ana", "seis");
  EXPECT_EQ(q.ChangeCount(), 3);
  EXPECT_EQ(q.ApplyUpdates(-1), 1);
  EXPECT_EQ(q.UpdateErrors().size(), 1);
  EXPECT_TRUE(q.UpdateErrors().value(0).contains("GN_DLOGE"))
      << q.UpdateErrors().value(0).toStdString();
  EXPECT_EQ(rowsInDb(), 3);
  EXPECT_EQ(q.ChangeCount(), 3);
  EXPECT_FALSE(db->InTransaction());

  // Mended, the same rows go in.
  ASSERT_TRUE(q.Locate("TXT_ERRO", rtl::Variant("cinco")));
  q.Edit();
  q.FieldByName("ACT_USUA").SetAsString("ana");
  q.Post();
  EXPECT_EQ(q.ChangeCount(), 3);
  EXPECT_EQ(q.ApplyUpdates(0), 0);
  q.CommitUpdates();
  EXPECT_EQ(rowsInDb(), 6);

  // Inside the caller's transaction the apply leaves the decision to the caller.
  append("ana", "siete");
  db->StartTransaction();
  EXPECT_EQ(q.ApplyUpdates(-1), 0);
  q.CommitUpdates();
  db->Rollback();
  EXPECT_EQ(rowsInDb(), 6);

  // Rows posted implicitly (by the next Append, by moving) and through a plain dataset
  // reference are pending too.
  data::TDataSet& plain = q;
  plain.Append();
  q.FieldByName("ACT_USUA").SetAsString("ana");
  q.FieldByName("TXT_ERRO").SetAsString("implicit");
  q.Append();
  EXPECT_EQ(q.ChangeCount(), 1);
  q.Cancel();
  plain.AppendRecord({rtl::Variant("ana"), rtl::Variant::Null(), rtl::Variant("A")});
  EXPECT_EQ(q.ChangeCount(), 2);
  q.CancelUpdates();

  // Cancelled rows leave the dataset.
  append("ana", "ocho");
  const int shown = q.RecordCount();
  q.CancelUpdates();
  EXPECT_EQ(q.ChangeCount(), 0);
  EXPECT_EQ(q.RecordCount(), shown - 1);
}

}  // namespace

namespace {

QStringList g_logged;
void Capture(QtMsgType, const QMessageLogContext& ctx, const QString& msg) {
  if (QLatin1String(ctx.category) == QLatin1String("znm.sql")) g_logged << msg;
}

// The statement log names the statement and its parameters, never their values.
TEST(SQueryDb, StatementLogShowsNoParameterValues) {
  TestDatabase tdb("sq_log", false);
  auto db = sqltest::Connect(tdb);
  SQuery q(db.get());
  q.SetName("QryLog");
  q.SetSQL("SELECT :PST_CLAVE AS X");
  q.ParamByName("PST_CLAVE").SetAsString("Zq9-secret-value");
  g_logged.clear();
  const QtMessageHandler previous = qInstallMessageHandler(Capture);
  q.Open();
  q.Close();
  q.SetSLogSQL(true);
  q.Open();
  qInstallMessageHandler(previous);
  ASSERT_EQ(g_logged.size(), 1);
  EXPECT_TRUE(g_logged[0].contains("QryLog"));
  EXPECT_TRUE(g_logged[0].contains("SELECT :PST_CLAVE AS X"));
  EXPECT_TRUE(g_logged[0].contains("PST_CLAVE:String"));
  EXPECT_FALSE(g_logged[0].contains("Zq9-secret-value"));
  EXPECT_EQ(q.FieldByName("X").AsString(), QStringLiteral("Zq9-secret-value"));
}

}  // namespace

namespace {

// A company logo goes in and comes out byte for byte (one character per byte).
TEST(SQueryDb, BlobsRoundTripByteForByte) {
  TestDatabase tdb("sq_blob");
  auto db = sqltest::Connect(tdb);
  QByteArray bytes;
  for (int i = 0; i < 256; ++i) bytes.append(static_cast<char>(i));
  bytes.append(QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
  SQuery ins(db.get());
  ins.SetSQL("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, BMP_REPO) VALUES (:C, :N, :B)");
  ins.ParamByName("C").SetAsSmallInt(9);
  ins.ParamByName("N").SetAsString(QString::fromUtf8("Compañía"));
  ins.ParamByName("B").SetDataType(TFieldType::Blob);
  ins.ParamByName("B").SetValue(rtl::Variant(QString::fromLatin1(bytes)));
  ins.ExecSQL();
  SQuery q(db.get());
  q.SetSQL("SELECT NOM_EMPR, BMP_REPO FROM GN_EMPRE WHERE COD_EMPR = :C");
  q.ParamByName("C").SetAsSmallInt(9);
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("BMP_REPO").DataType(), TFieldType::Blob);
  EXPECT_EQ(q.FieldByName("BMP_REPO").AsString().toLatin1(), bytes);
  EXPECT_EQ(q.FieldByName("NOM_EMPR").AsString(), QString::fromUtf8("Compañía"));
}

}  // namespace

namespace {

// Every failing row is counted, unless the caller allows fewer errors; either way nothing
// of the batch stays in the table.
TEST(SQueryDb, ApplyCountsFailedRowsUpToTheLimit) {
  TestDatabase tdb("sq_apply_limit", false);
  auto db = sqltest::Connect(tdb);
  db->ExecSQL("CREATE TABLE T_AP (K INTEGER NOT NULL PRIMARY KEY, V VARCHAR(10) NOT NULL)");
  SQuery q(db.get());
  q.SetSQL("SELECT K, V FROM T_AP WHERE 1 = 0");
  q.SetCachedUpdates(true);
  q.Open();
  const char* values[] = {"a", nullptr, "c", nullptr, "e"};
  int k = 1;
  for (const char* v : values) {
    q.Append();
    q.FieldByName("K").SetAsInteger(k++);
    if (v) q.FieldByName("V").SetAsString(v);
    q.Post();
  }
  ASSERT_EQ(q.ChangeCount(), 5);
  EXPECT_EQ(q.ApplyUpdates(-1), 2);
  EXPECT_EQ(q.UpdateErrors().size(), 2);
  EXPECT_EQ(q.ApplyUpdates(0), 1);
  EXPECT_EQ(q.ApplyUpdates(1), 2);
  EXPECT_EQ(tdb.Scalar("SELECT COUNT(*) FROM T_AP").toInt(), 0);
  EXPECT_EQ(q.ChangeCount(), 5);
  EXPECT_FALSE(db->InTransaction());
  // The table name comes from the statement; a name that is no identifier is refused.
  q.SetUpdateTableName("T_AP; DROP TABLE T_AP");
  EXPECT_THROW(q.ApplyUpdates(-1), rtl::EDatabaseError);
  EXPECT_EQ(tdb.Scalar("SELECT COUNT(*) FROM T_AP").toInt(), 0);
}

}  // namespace

namespace {

// Long results are decoded on a reader thread: every row arrives, in order, and a value
// that does not decode still fails the open cleanly.
TEST(SQueryDb, LongResultsLoadEveryRowInOrder) {
  TestDatabase tdb("sq_long", false);
  auto db = sqltest::Connect(tdb);
  db->ExecSQL("CREATE TABLE T_L (K INTEGER, S VARCHAR(10), TS TIMESTAMP, V DOUBLE PRECISION)");
  // The server has no reader thread; fewer rows keep its round trips short.
  const int kRows = tdb.IsPg() ? 5000 : 20000;
  db->StartTransaction();
  SQuery ins(db.get());
  ins.SetSQL("INSERT INTO T_L (K, S, TS, V) VALUES (:K, :S, :TS, :V)");
  for (int i = 0; i < kRows; ++i) {
    ins.ParamByName("K").SetAsInteger(i);
    ins.ParamByName("S").SetAsString(QStringLiteral("s%1").arg(i % 7));
    ins.ParamByName("TS").SetAsDateTime(rtl::EncodeDate(2021, 1 + i % 12, 28));
    ins.ParamByName("V").SetAsFloat(i * 0.5);
    ins.ExecSQL();
  }
  db->Commit();

  SQuery q(db.get());
  q.SetSQL("SELECT K, S, TS, V FROM T_L ORDER BY K");
  for (int run = 0; run < 2; ++run) {
    q.Open();
    ASSERT_EQ(q.RecordCount(), kRows);
    int i = 0;
    bool inOrder = true;
    for (q.First(); !q.Eof(); q.Next(), ++i) {
      inOrder = inOrder && q.FieldByName("K").AsInteger() == i &&
                q.FieldByName("S").AsString() == QStringLiteral("s%1").arg(i % 7) &&
                q.FieldByName("TS").AsDateTime() == rtl::EncodeDate(2021, 1 + i % 12, 28) &&
                q.FieldByName("V").AsFloat() == i * 0.5;
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(i, kRows);
    q.Close();
  }

  if (!tdb.IsPg()) {
    // A date-time text that is none, far into the result.
    db->ExecSQL("UPDATE T_L SET TS = 'not a date' WHERE K = 15000");
    EXPECT_THROW(q.Open(), rtl::EConvertError);
    EXPECT_FALSE(q.Active());
    db->ExecSQL("UPDATE T_L SET TS = '2021-01-28 00:00:00' WHERE K = 15000");
    q.Open();
    EXPECT_EQ(q.RecordCount(), kRows);
  }
}

// SQLite keeps whatever a column is given; the rows load as the declared types say, on
// the calling thread and, far into a long result, on the reader's.
TEST(SQuerySqlite, StoredValuesOfAnyClassLoadAsTheDeclaredTypes) {
  TestDatabase tdb("sq_loose", false);
  if (tdb.IsPg()) GTEST_SKIP();
  auto db = sqltest::Connect(tdb);
  db->ExecSQL(
      "CREATE TABLE T_X (K INTEGER, S VARCHAR(3), SM SMALLINT, D DOUBLE PRECISION, "
      "TS TIMESTAMP, E)");
  struct Case {
    const char* values;  // S, SM, D, TS, E as SQL literals
    const char* s;       // expected S (null: null)
    int sm;
    double d;
    rtl::TDateTime ts;
  };
  const rtl::TDateTime day = rtl::EncodeDate(2021, 3, 28);
  const Case cases[] = {
      {"'abcdef', 7, 1.5, '2021-03-28', 'one'", "abc", 7, 1.5, day},
      {"'ñandú', '12', 3, 44283, 'x'", "ñan", 12, 3.0, day},  // a day number stored as integer
      {"12345, 7.0, '2.25', 44283.5, 2.5", "123", 7, 2.25, day + 0.5},
      {"'', -32768, -0.0, '2021-03-28 12:00:00', NULL", "", -32768, 0.0, day + 0.5},
      {"NULL, NULL, NULL, NULL, NULL", nullptr, 0, 0.0, 0.0},
  };
  const int kRows = 10000;
  const int kCases = static_cast<int>(std::size(cases));
  db->StartTransaction();
  for (int i = 0; i < kRows; ++i)
    db->ExecSQL(QStringLiteral("INSERT INTO T_X VALUES (%1, %2)")
                    .arg(i)
                    .arg(QString::fromUtf8(cases[i % kCases].values)));
  db->Commit();

  SQuery q(db.get());
  q.SetSQL("SELECT K, S, SM, D, TS, E FROM T_X ORDER BY K");
  q.Open();
  ASSERT_EQ(q.RecordCount(), kRows);
  EXPECT_EQ(q.FieldByName("S").DataType(), TFieldType::String);
  EXPECT_EQ(q.FieldByName("E").DataType(), TFieldType::String);  // no type: the first value's
  for (int row : {0, 1, 2, 3, 4, 8001, 8002, 8003, 8004, 9999}) {
    q.SetRecNo(row + 1);
    const Case& c = cases[row % kCases];
    SCOPED_TRACE(row);
    ASSERT_EQ(q.FieldByName("K").AsInteger(), row);
    EXPECT_EQ(q.FieldByName("S").IsNull(), c.s == nullptr);
    if (c.s) {
      EXPECT_EQ(q.FieldByName("S").AsString(), QString::fromUtf8(c.s));
    }
    EXPECT_EQ(q.FieldByName("SM").AsInteger(), c.sm);
    EXPECT_DOUBLE_EQ(q.FieldByName("D").AsFloat(), c.d);
    EXPECT_DOUBLE_EQ(q.FieldByName("TS").AsDateTime(), c.ts);
  }
  q.SetRecNo(3);
  EXPECT_EQ(q.FieldByName("E").AsString(), QStringLiteral("2.5"));
  q.Close();

  // Declared fields: only theirs, in their order, from the same loader.
  SQuery some(db.get());
  some.AddDataField("TS", TFieldType::DateTime);
  some.AddDataField("K", TFieldType::Integer);
  some.SetSQL("SELECT K, S, SM, D, TS, E FROM T_X ORDER BY K");
  some.Open();
  ASSERT_EQ(some.FieldCount(), 2);
  EXPECT_EQ(some.Fields(0).FieldName(), QStringLiteral("TS"));
  some.SetRecNo(9003);
  EXPECT_EQ(some.FieldByName("K").AsInteger(), 9002);
  EXPECT_DOUBLE_EQ(some.FieldByName("TS").AsDateTime(), day + 0.5);
  some.Close();

  // A value that is no number for a number column fails the open, near or far.
  for (int k : {3, 9000}) {
    db->ExecSQL(QStringLiteral("UPDATE T_X SET SM = 'many' WHERE K = %1").arg(k));
    EXPECT_THROW(q.Open(), rtl::EConvertError) << k;
    EXPECT_FALSE(q.Active());
    db->ExecSQL(QStringLiteral("UPDATE T_X SET SM = 1 WHERE K = %1").arg(k));
  }
  db->ExecSQL("UPDATE T_X SET SM = 40000 WHERE K = 9500");
  EXPECT_THROW(q.Open(), rtl::EConvertError);
}

}  // namespace
