// PostgreSQL selections read through libpq give what the driver gives: the same columns,
// the same rows in the same order, the same values; and a failure far into a result
// leaves the session usable.

#include "SqlTestDb.h"

#include "platform/data/sql/PgStatement.h"
#include "platform/data/sql/SQuery.h"
#include "platform/data/sql/SqlValues.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <bit>
#include <cmath>

namespace {

using testsupport::TestDatabase;

// A cell as text that tells every value apart (the sign of zero, NaN, the exact double).
QString Show(const rtl::Variant& v) {
  if (v.IsNull()) return QStringLiteral("<null>");
  if (v.Type() == rtl::VarType::Double || v.Type() == rtl::VarType::Date)
    return QString::number(std::bit_cast<std::uint64_t>(v.ToDouble()), 16);
  return v.ToString();
}

class PgReadDb : public ::testing::Test {
 protected:
  static constexpr int kRows = 6000;

  void SetUp() override {
    tdb_ = std::make_unique<TestDatabase>("pgread", false);
    if (!tdb_->IsPg()) GTEST_SKIP() << "PostgreSQL's own reading";
    db_ = sqltest::Connect(*tdb_);
    db_->ExecSQL(
        "CREATE TABLE T_G (K INTEGER, S VARCHAR(12), C CHAR(4), M TEXT, SM SMALLINT, "
        "BIG BIGINT, D DOUBLE PRECISION, R REAL, N NUMERIC(12,3), B BOOLEAN, "
        "TS TIMESTAMP, DT DATE)");
    // Values the conversions get wrong easily, repeated over rows enough for several
    // batches; NULLs in every column now and then.
    db_->ExecSQL(
        "INSERT INTO T_G SELECT k, "
        "CASE k % 5 WHEN 0 THEN NULL WHEN 1 THEN 'ñandú' WHEN 2 THEN '€ ' || k ELSE "
        "'日本' || (k % 7) END, "
        "CASE WHEN k % 6 = 0 THEN NULL ELSE 'a' || (k % 3) END, "
        "CASE WHEN k % 7 = 0 THEN NULL ELSE repeat('x', k % 40) || 'Ä' END, "
        "CASE WHEN k % 8 = 0 THEN NULL ELSE (k % 60000) - 30000 END, "
        "CASE WHEN k % 9 = 0 THEN NULL ELSE 9007199254740993 + k * 1000003::bigint END, "
        "CASE k % 10 WHEN 0 THEN NULL WHEN 1 THEN 'NaN'::float8 WHEN 2 THEN "
        "'-Infinity'::float8 WHEN 3 THEN -0.0::float8 WHEN 4 THEN 1e308 WHEN 5 THEN 5e-324 "
        "ELSE (k - 3000) / 7.0 END, "
        "CASE WHEN k % 11 = 0 THEN NULL ELSE k / 3.0 END, "
        "CASE WHEN k % 12 = 0 THEN NULL ELSE k * 1.125 END, "
        "CASE WHEN k % 13 = 0 THEN NULL ELSE k % 2 = 0 END, "
        "CASE k % 6 WHEN 0 THEN NULL WHEN 1 THEN timestamp '2021-03-28 12:34:56.789' + "
        "k * interval '1 hour' WHEN 2 THEN timestamp '2021-01-31 23:59:59.9996' WHEN 3 THEN "
        "timestamp '1899-12-29 06:00:00.5' + k * interval '1 day' WHEN 4 THEN timestamp "
        "'0044-03-15 10:00:00 BC' ELSE timestamp '2021-06-30' + k * interval '1 second' END, "
        "CASE WHEN k % 14 = 0 THEN NULL ELSE date '1900-02-28' + k END "
        "FROM generate_series(0, 5999) AS k");
  }

  std::unique_ptr<TestDatabase> tdb_;
  std::unique_ptr<SDatabase> db_;
};

TEST_F(PgReadDb, SameColumnsRowsAndValuesAsTheDriver) {
  const QString statement = QStringLiteral(
      "SELECT K, S, C, M, SM, BIG, D, R, N, B, TS, DT FROM T_G WHERE K >= :FROM ORDER BY K");
  // A time stamp of no calendar date fails both ways (see below).
  db_->ExecSQL("UPDATE T_G SET TS = NULL WHERE K % 6 = 4");
  // The driver's reading, as the dataset held it before.
  QSqlQuery plain(db_->Handle());
  plain.setForwardOnly(true);
  ASSERT_TRUE(plain.exec(QStringLiteral(
      "SELECT K, S, C, M, SM, BIG, D, R, N, B, TS, DT FROM T_G WHERE K >= 0 ORDER BY K")));
  const QSqlRecord rec = plain.record();
  std::vector<data::TFieldDef> wantDefs;
  for (int i = 0; i < rec.count(); ++i)
    wantDefs.push_back(sql::FieldDefFromDriver(rec.field(i), sql::ColumnTypes::PostgresOid, QString()));
  QStringList want;
  while (plain.next()) {
    QString row;
    for (int i = 0; i < rec.count(); ++i) {
      row += Show(sql::FromDriverValue(plain.value(i), wantDefs[static_cast<size_t>(i)].DataType));
      row += u'|';
    }
    want << row;
  }
  ASSERT_EQ(want.size(), kRows);

  SQuery q(db_.get());
  q.SetSQL(statement);
  q.ParamByName("FROM").SetAsInteger(0);
  q.Open();
  ASSERT_EQ(q.FieldCount(), static_cast<int>(wantDefs.size()));
  for (int i = 0; i < q.FieldCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(q.Fields(i).FieldName(), wantDefs[static_cast<size_t>(i)].Name);
    EXPECT_EQ(q.Fields(i).DataType(), wantDefs[static_cast<size_t>(i)].DataType);
    EXPECT_EQ(q.Fields(i).Size(), wantDefs[static_cast<size_t>(i)].Size);
  }
  QStringList got;
  for (q.First(); !q.Eof(); q.Next()) {
    QString row;
    for (int i = 0; i < q.FieldCount(); ++i) row += Show(q.Fields(i).Value()) + u'|';
    got << row;
  }
  ASSERT_EQ(got.size(), want.size());
  int shown = 0;
  for (int r = 0; r < got.size() && shown < 5; ++r)
    if (got[r] != want[r]) {
      ++shown;
      ADD_FAILURE() << "row " << r << "\n got  " << got[r].toStdString() << "\n want "
                    << want[r].toStdString();
    }

  // Run again with another value: the same prepared statement.
  q.Close();
  q.ParamByName("FROM").SetAsInteger(5990);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 10);
  EXPECT_EQ(q.FieldByName("K").AsInteger(), 5990);
}

TEST_F(PgReadDb, FailuresFarIntoTheResultLeaveTheSessionUsable) {
  for (const bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "in a transaction" : "on its own");
    if (inTransaction) db_->StartTransaction();
    SQuery q(db_.get());
    // The server's error after rows have come.
    q.SetSQL("SELECT K, 1 / (K - 5000) AS X FROM T_G ORDER BY K");
    EXPECT_THROW(q.Open(), rtl::EDatabaseError);
    EXPECT_FALSE(q.Active());
    if (inTransaction) {
      db_->Rollback();
      db_->StartTransaction();
    }
    // A value that does not convert, far into the result: the rest of it is drained.
    q.SetSQL("SELECT K, TS FROM T_G ORDER BY K");
    EXPECT_THROW(q.Open(), rtl::EConvertError);
    EXPECT_FALSE(q.Active());
    q.SetSQL("SELECT count(*) AS N FROM T_G");
    q.Open();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), kRows);
    if (inTransaction) db_->Commit();
  }
}

TEST(PgStatementText, ParametersAreNumberedInOrder) {
  struct Case {
    const char* in;
    const char* out;
  } const cases[] = {
      {"SELECT A FROM T", "SELECT A FROM T"},
      {"SELECT A FROM T WHERE A = :A AND B = :B OR A = :A",
       "SELECT A FROM T WHERE A = $1 AND B = $2 OR A = $3"},
      {"SELECT ':X', A::text FROM T -- :Y\nWHERE B = :B",
       "SELECT ':X', A::text FROM T -- :Y\nWHERE B = $1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sql::PgStatement::Numbered(QString::fromUtf8(c.in)).toStdString(), c.out);
}

}  // namespace
