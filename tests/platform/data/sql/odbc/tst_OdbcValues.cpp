// Values through unixODBC's real drivers (ZNM_TEST_BACKEND=ODBC_MARIADB, ODBC_PG,
// ODBC_SQLITE): what the server receives for bound texts, dates and numbers, and what the
// connection learns of its server. Skipped on the native backends.
#include "platform/data/sql/Dialect.h"
#include "platform/data/sql/SDatabase.h"
#include "platform/data/sql/SQuery.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Patterns.h"
#include "support/SqlConnectionParams.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QVariant>

#include <memory>

namespace {

class OdbcValues : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::TestBackend().startsWith(QLatin1String("ODBC")))
      GTEST_SKIP() << "a backend reached through ODBC only";
    tdb_ = std::make_unique<testsupport::TestDatabase>(QStringLiteral("odbc"), false);
    tdb_->Exec(QStringLiteral(
        "CREATE TABLE T_VALOR (ID INTEGER NOT NULL, TXT VARCHAR(40), FEC TIMESTAMP(3) NULL, "
        "VAL DOUBLE PRECISION)"));
    db_ = std::make_unique<SDatabase>(tdb_->Params().driverName);
    db_->SetParams(testsupport::ToConnectionParams(tdb_->Params()));
    db_->Open();
  }
  void TearDown() override {
    db_.reset();
    tdb_.reset();
  }

  void Insert(int id, const QString& text) {
    SQuery q(db_.get());
    q.SetSQL({QStringLiteral("INSERT INTO T_VALOR (ID, TXT) VALUES (:ID, :TXT)")});
    q.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("TXT")).SetAsString(text);
    q.ExecSQL();
  }

  // What the server holds, asked with literals only: no parameter of ours in between.
  QString Stored(int id) {
    QSqlQuery q(tdb_->Connection());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT TXT || '|' FROM T_VALOR WHERE ID = %1").arg(id)));
    return q.next() ? q.value(0).toString() : QStringLiteral("<ninguna fila>");
  }

  std::unique_ptr<testsupport::TestDatabase> tdb_;
  std::unique_ptr<SDatabase> db_;
};

// The account rules' question: a bound text compared with a column. MariaDB's driver
// takes the length Qt gives, which counts the terminator; the connection leaves it out.
TEST_F(OdbcValues, BoundTextsReachTheServerAsTheyAre) {
  const QString texts[] = {QStringLiteral("510575"), QStringLiteral("ND  "),
                           QStringLiteral("ñandú y año"), QString(30, u'x')};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(texts[i].toStdString());
    Insert(i + 1, texts[i]);
    EXPECT_EQ(Stored(i + 1), texts[i] + u'|');
    SQuery q(db_.get());
    q.SetSQL(
        {QStringLiteral("SELECT ID FROM T_VALOR WHERE TXT = :TXT AND UPPER(TXT) = UPPER(:TXT)")});
    q.ParamByName(QStringLiteral("TXT")).SetAsString(texts[i]);
    q.Open();
    ASSERT_FALSE(q.IsEmpty());
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID")).AsInteger(), i + 1);
  }
}

// Qt's own binding, bypassing the dialect: where the server keeps the terminator, the
// connection must have learnt to leave it out, and only there.
TEST_F(OdbcValues, TheConnectionKnowsWhetherItsDriverCountsTheTerminator) {
  QSqlQuery raw(tdb_->Connection());
  ASSERT_TRUE(raw.prepare(QStringLiteral("INSERT INTO T_VALOR (ID, TXT) VALUES (9, ?)")));
  raw.addBindValue(QStringLiteral("ab"));
  ASSERT_TRUE(raw.exec());
  const bool terminator = Stored(9) != QStringLiteral("ab|");
  EXPECT_EQ(terminator, db_->Dialect().TextMarkerRepeats() > 1) << Stored(9).toStdString();
  EXPECT_EQ(terminator, tdb_->OnMariaDb());
}

TEST_F(OdbcValues, DatesAndNumbersGoAndComeBackUnchanged) {
  const rtl::TDateTime fecha = rtl::EncodeDate(2021, 1, 31) + rtl::EncodeTime(13, 45, 7, 250);
  {
    SQuery q(db_.get());
    q.SetSQL({QStringLiteral("INSERT INTO T_VALOR (ID, FEC, VAL) VALUES (:ID, :FEC, :VAL)")});
    q.ParamByName(QStringLiteral("ID")).SetAsInteger(1);
    q.ParamByName(QStringLiteral("FEC")).SetAsDateTime(fecha);
    q.ParamByName(QStringLiteral("VAL")).SetAsFloat(-1234567.89);
    q.ExecSQL();
  }
  SQuery q(db_.get());
  q.SetSQL({QStringLiteral("SELECT FEC, VAL FROM T_VALOR WHERE FEC = :FEC AND VAL < :CERO")});
  q.ParamByName(QStringLiteral("FEC")).SetAsDateTime(fecha);
  q.ParamByName(QStringLiteral("CERO")).SetAsFloat(0);
  q.Open();
  ASSERT_FALSE(q.IsEmpty());
  EXPECT_EQ(rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"),
                                q.FieldByName(QStringLiteral("FEC")).AsDateTime()),
            QStringLiteral("2021-01-31 13:45:07.250"));
  EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("VAL")).AsFloat(), -1234567.89);
}

TEST_F(OdbcValues, TheConnectionLearnsItsServer) {
  const sql::Server expected = tdb_->OnMariaDb()    ? sql::Server::MariaDb
                               : tdb_->OnPostgres() ? sql::Server::Postgres
                                                    : sql::Server::Sqlite;
  EXPECT_EQ(db_->Dialect().ServerKind(), expected);
  EXPECT_EQ(sql::ServerOf(tdb_->Connection()), expected);
}

}  // namespace
