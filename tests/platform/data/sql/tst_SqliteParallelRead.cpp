// Long results read by several connections at once give the same rows, in the same order,
// with the same values, as one connection reading alone; and only where they can.

#include "SqlTestDb.h"

#include "platform/data/sql/SQuery.h"
#include "platform/data/sql/SqliteParallelRead.h"
#include "platform/data/sql/SqliteRanges.h"
#include "platform/data/sql/SqliteStatement.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdio>

#include <sqlite3.h>

namespace {

using testsupport::TestDatabase;

using sqltest::ReadThreads;

TEST(SqliteRanges, OnlyPlainOneTableSelectionsAreSplit) {
  struct Case {
    const char* statement;
    const char* ranged;  // null: not split
  };
  // The original condition goes into parentheses because AND binds tighter than OR: without them
  // "A = ? or B = ? AND _ROWID_ BETWEEN ? AND ?" would limit only the second half to the range.
  // The two range placeholders come last, so the statement's own parameters keep their places.
  // ORDER BY or LIMIT inside a subquery, a literal or a comment does not prevent the split; at the
  // outer level it does.
  const Case cases[] = {
      {"SELECT A, B FROM T", "SELECT A, B FROM T\nWHERE _ROWID_ BETWEEN ? AND ?"},
      {"SELECT A, B\r\nFROM T\r\nWHERE A <> 'R'\r\n \r\n",
       "SELECT A, B\r\nFROM T\r\nWHERE ( A <> 'R'\n) AND _ROWID_ BETWEEN ? AND ?"},
      {"select * from T where A = ? or B = ?; ",
       "select * from T where ( A = ? or B = ?\n) AND _ROWID_ BETWEEN ? AND ?"},
      {"SELECT T.A AS X, \"B\" Y FROM T WHERE A IN (SELECT A FROM U ORDER BY A LIMIT 3) -- x",
       "SELECT T.A AS X, \"B\" Y FROM T WHERE ( A IN (SELECT A FROM U ORDER BY A LIMIT 3)\n) AND "
       "_ROWID_ BETWEEN ? AND ?"},
      {"SELECT A FROM T WHERE B = 'ORDER BY A' /* LIMIT 1 */",
       "SELECT A FROM T WHERE ( B = 'ORDER BY A'\n) AND _ROWID_ BETWEEN ? AND ?"},
      {"SELECT A FROM T ORDER BY A", nullptr},
      {"SELECT A FROM T WHERE B = 1 ORDER BY A", nullptr},
      {"SELECT A FROM T WHERE B = 1 LIMIT 10", nullptr},
      {"SELECT A FROM T WHERE B = 1 GROUP BY A", nullptr},
      {"SELECT A FROM T UNION SELECT A FROM U", nullptr},
      {"SELECT DISTINCT A FROM T", nullptr},
      {"SELECT count(*) FROM T", nullptr},
      {"SELECT A + 1 FROM T", nullptr},
      {"SELECT A FROM T, U", nullptr},
      {"SELECT A FROM T JOIN U ON U.A = T.A", nullptr},
      {"SELECT A FROM T m WHERE m.A = 1", nullptr},
      {"SELECT A FROM T WHERE", nullptr},
      {"SELECT A FROM T WHERE B = 'open", nullptr},
      {"SELECT A FROM T WHERE (B = 1", nullptr},
      {"SELECT A FROM T; SELECT B FROM U", nullptr},
      {"UPDATE T SET A = 1", nullptr},
  };
  for (const Case& c : cases) {
    const auto got = sql::RowidRangeStatement(QString::fromUtf8(c.statement));
    EXPECT_EQ(got.has_value(), c.ranged != nullptr) << c.statement;
    if (got && c.ranged) {
      EXPECT_EQ(got->text.toStdString(), std::string(c.ranged)) << c.statement;
      EXPECT_EQ(got->table, QStringLiteral("T"));
    }
  }
}

// A table of values that are easy to get wrong, with holes in its rowids.
class ParallelReadTest : public ::testing::Test {
 protected:
  static constexpr int kRows = 200000;

  // On PostgreSQL the skip returns here and the test body does not run, so db_ stays null.
  void SetUp() override {
    tdb_ = std::make_unique<TestDatabase>("parallel", false);
    if (tdb_->IsPg()) GTEST_SKIP() << "SQLite's own reading";
    db_ = sqltest::Connect(*tdb_);
    db_->ExecSQL(
        "CREATE TABLE T_P (K INTEGER, S VARCHAR(20), TS TIMESTAMP, BIG BIGINT, "
        "D DOUBLE PRECISION, N SMALLINT)");
    // One transaction for all the inserts; otherwise SQLite would commit each row by itself, which
    // is far slower.
    db_->StartTransaction();
    SQuery ins(db_.get());
    ins.SetSQL("INSERT INTO T_P VALUES (:K, :S, :TS, :BIG, :D, :N)");
    const char* const texts[] = {"ñandú", "Ärger", "plain", "", "€uro", "日本"};
    for (int i = 0; i < kRows; ++i) {
      ins.ParamByName("K").SetAsInteger(i);
      if (i % 11 == 0)
        ins.ParamByName("S").Clear();
      else
        ins.ParamByName("S").SetAsString(QString::fromUtf8(texts[i % 6]) + QString::number(i % 5));
      // Days stop at 28, so every month gets a valid date, and the milliseconds vary from row to
      // row.
      ins.ParamByName("TS").SetAsDateTime(
          rtl::EncodeDateTime(2021, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 59, i % 1000));
      // The first value is 2^53 + 1, the smallest positive integer a double cannot hold, so a
      // detour through floating point would show.
      ins.ParamByName("BIG").SetAsLargeInt(9007199254740993LL + i * 1000003LL);
      // Sevenths have no exact binary form, and every 13th row holds a negative zero, whose sign
      // ordinary comparison ignores.
      ins.ParamByName("D").SetAsFloat(i % 13 == 0 ? -0.0 : (i - 100000) / 7.0);
      if (i % 17 == 0)
        ins.ParamByName("N").Clear();
      else
        ins.ParamByName("N").SetAsSmallInt(static_cast<std::int16_t>(i % 30000 - 15000));
      ins.ExecSQL();
    }
    db_->Commit();
    // Leaves 178143 of the 200000 rows: one hole of 20001 neighbouring keys, and single gaps at
    // the multiples of 97 elsewhere.
    db_->ExecSQL("DELETE FROM T_P WHERE K BETWEEN 50000 AND 70000 OR K % 97 = 0");
  }

  // Every row of the statement as text, value by value.
  QStringList Rows(const QString& statement, const char* threads, const QString& text = QString()) {
    ReadThreads set(threads);
    SQuery q(db_.get());
    q.SetSQL(statement);
    if (q.FindParam("S")) q.ParamByName("S").SetAsString(text);
    q.Open();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next()) {
      QString row;
      for (int f = 0; f < q.FieldCount(); ++f) {
        const data::TField& field = q.Fields(f);
        // Seventeen significant digits tell any two different doubles apart, and the sign mark
        // separates -0.0 from 0.0 however the number itself is printed. "<null>" keeps a null
        // distinct from an empty text.
        row += field.IsNull() ? QStringLiteral("<null>")
               : field.DataType() == data::TFieldType::Float
                   ? QString::number(field.AsFloat(), 'g', 17) +
                         (std::signbit(field.AsFloat()) ? QStringLiteral("-") : QString())
               : field.DataType() == data::TFieldType::DateTime
                   ? QString::number(field.AsDateTime(), 'g', 17)
                   : field.AsString();
        row += u'|';
      }
      rows << row;
    }
    return rows;
  }

  // The message of the database error the query's open raises; a failure when it opens.
  static QString OpenFailure(SQuery& q) {
    try {
      q.Open();
    } catch (const rtl::EDatabaseError& e) {
      return e.Message();
    }
    ADD_FAILURE() << "the open did not fail";
    return {};
  }

  sqlite3* Handle() { return sql::SqliteHandle(db_->Handle()); }

  std::unique_ptr<TestDatabase> tdb_;
  // Declared after tdb_, so it is destroyed first and the connection goes before its database.
  std::unique_ptr<SDatabase> db_;
};

TEST_F(ParallelReadTest, SameRowsInTheSameOrderAsOneConnection) {
  struct Case {
    const char* statement;
    const char* s;  // the value of :S where there is one
  };
  // The UPPER case matches keys with K % 6 = 0 and K % 5 = 1, such as 6, whose text is "ñandú1".
  const Case cases[] = {
      {"SELECT K, S, TS, BIG, D, N FROM T_P", nullptr},
      {"SELECT K, S, TS, BIG, D, N\r\nFROM T_P\r\nWHERE N IS NOT NULL AND K % 3 <> 1\r\n", nullptr},
      // UPPER is the suite's own, over all of Unicode, on every connection.
      {"SELECT S, K FROM T_P WHERE UPPER(S) = :S", "ÑANDÚ1"},
      {"SELECT * FROM T_P WHERE D < 0", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const QString text = QString::fromUtf8(c.statement);
    const QString s = c.s ? QString::fromUtf8(c.s) : QString();
    const QStringList one = Rows(text, "1", s);
    const QStringList four = Rows(text, "4", s);
    // Guards against two empty or tiny lists passing as equal.
    ASSERT_GT(one.size(), 100);
    EXPECT_EQ(one.size(), four.size());
    // Compared as a bool, so a mismatch does not print both whole lists.
    EXPECT_TRUE(one == four);
  }
  // Rowids at both ends of their range: the ranges grow wide instead of countless.
  db_->ExecSQL(
      "INSERT INTO T_P (rowid, K, S, D) VALUES (-9223372036854775807, -1, 'first', -1.5), "
      "(9223372036854775807, 300000, 'last', 1.5)");
  // The two rowids lie 2^64 - 2 apart, more than a signed 64-bit integer holds, so a plain signed
  // subtraction of the bounds would overflow.
  const QString all = QString::fromUtf8(cases[0].statement);
  const QStringList one = Rows(all, "1");
  EXPECT_TRUE(one == Rows(all, "4"));
  ASSERT_GT(one.size(), 2);
  EXPECT_TRUE(one.front().startsWith(QStringLiteral("-1|first|")));
  EXPECT_TRUE(one.back().startsWith(QStringLiteral("300000|last|")));
}

TEST_F(ParallelReadTest, SplitsOnlyWhereTheRowsAreSureToBeTheSame) {
  const std::vector<QVariant> none;
  const std::vector<data::TFieldType> types = {data::TFieldType::Integer};
  const QString plain = QStringLiteral("SELECT K FROM T_P WHERE K > 10");
  // Tells whether a parallel read starts for the statement. The main statement is stepped to its
  // first row beforehand, so this connection already holds its read lock and, with a rollback
  // journal, no other connection can commit a change meanwhile. Each statement passed here must
  // therefore return at least one row.
  auto startOn = [&](const QString& statement, int threads) {
    sql::SqliteStatement main;
    EXPECT_TRUE(main.Prepare(Handle(), statement));
    EXPECT_EQ(main.Next(), sql::SqliteStatement::Step::Row);
    sql::SqliteParallelRead read;
    const bool started = read.Start(Handle(), statement, none, types, threads);
    // Ends the main statement's read; left open, it would stand in the way of later steps such as
    // DROP TABLE.
    main.Reset();
    return started;
  };
  EXPECT_TRUE(startOn(plain, 3));
  EXPECT_FALSE(startOn(plain, 1));
  // SQLite would not read the table in rowid order.
  EXPECT_FALSE(startOn(QStringLiteral("SELECT K FROM T_P ORDER BY S"), 3));
  db_->ExecSQL("CREATE INDEX IX_T_P_N ON T_P (N)");
  EXPECT_FALSE(startOn(QStringLiteral("SELECT K FROM T_P WHERE N = 5"), 3));
  // Adding 0 keeps SQLite from using the index on N, so it scans the table in rowid order again.
  EXPECT_TRUE(startOn(QStringLiteral("SELECT K FROM T_P WHERE N + 0 = 5"), 3));
  // A write of this connection that others cannot see yet.
  db_->StartTransaction();
  db_->ExecSQL("UPDATE T_P SET N = 1 WHERE K = 1");
  EXPECT_FALSE(startOn(plain, 3));
  db_->Rollback();
  // A temporary table that hides the file's own from this connection.
  db_->ExecSQL("CREATE TEMP TABLE T_P (K INTEGER)");
  // Both keys pass K > 10, so the main statement has a row, and rowids 1 and 100000 span enough
  // that the refusal cannot be put down to a small table.
  db_->ExecSQL("INSERT INTO temp.T_P (rowid, K) VALUES (1, 11), (100000, 12)");
  EXPECT_FALSE(startOn(plain, 3));
  db_->ExecSQL("DROP TABLE temp.T_P");
  // The same statement splits again once the temporary table is gone, which ties the refusal to
  // that table alone.
  EXPECT_TRUE(startOn(plain, 3));
  // Few rowids.
  db_->ExecSQL("CREATE TABLE T_SMALL (K INTEGER)");
  db_->ExecSQL("INSERT INTO T_SMALL VALUES (1)");
  EXPECT_FALSE(startOn(QStringLiteral("SELECT K FROM T_SMALL"), 3));
  // Under WAL another connection may see a later commit.
  db_->ExecSQL("PRAGMA journal_mode = WAL");
  EXPECT_FALSE(startOn(plain, 3));
  db_->ExecSQL("PRAGMA journal_mode = DELETE");
  EXPECT_TRUE(startOn(plain, 3));
}

TEST_F(ParallelReadTest, FailuresFarIntoTheResultReachTheCaller) {
  ReadThreads set("4");
  SQuery q(db_.get());
  // A database error raised by one reader, in its range.
  q.SetSQL("SELECT K FROM T_P WHERE CASE WHEN K = 150001 THEN CHR(-1) END IS NULL");
  const QString error = OpenFailure(q);
  EXPECT_TRUE(error.contains(QStringLiteral("CHR: character code out of range")))
      << error.toStdString();
  EXPECT_FALSE(q.Active());
  // A value that does not convert, met while loading another reader's rows.
  db_->ExecSQL("UPDATE T_P SET TS = 'not a date' WHERE K = 190001");
  q.SetSQL("SELECT K, TS FROM T_P");
  EXPECT_THROW(q.Open(), rtl::EConvertError);
  EXPECT_FALSE(q.Active());
  db_->ExecSQL("UPDATE T_P SET TS = '2021-01-28 00:00:00' WHERE K = 190001");
  q.Open();
  EXPECT_GT(q.RecordCount(), 100000);
}

TEST_F(ParallelReadTest, ADatabaseReplacedUnderTheConnectionFailsTheRead) {
  const QString path = tdb_->Params().database;
  const QString copy = path + QStringLiteral(".copy");
  db_->ExecSQL(QStringLiteral("VACUUM INTO '%1'").arg(copy));
  // The rows one connection reads from the file it has open, before and after.
  const QStringList before = Rows("SELECT K, S FROM T_P", "1");
  // A restore: a fresh copy renamed over the path while the connection stays open on the
  // file it opened (an older one, or another database altogether: the same rows here).
  ASSERT_EQ(std::rename(copy.toLocal8Bit().constData(), path.toLocal8Bit().constData()), 0);
  {
    ReadThreads set("4");
    SQuery q(db_.get());
    q.SetSQL("SELECT K, S FROM T_P");
    const QString error = OpenFailure(q);
    EXPECT_TRUE(error.startsWith(
        QStringLiteral("La base de datos cambió durante la lectura: el archivo \"%1\"").arg(path)))
        << error.toStdString();
    EXPECT_FALSE(q.Active());
  }
  EXPECT_EQ(Rows("SELECT K, S FROM T_P", "1"), before);
  {
    // Nor does a statement answered beside the connection's reads.
    db_->StartTransaction();
    SQuery q(db_.get());
    q.SetSQL("SELECT K, S FROM T_P");
    const std::unique_ptr<sql::SqliteAside> aside =
        q.SumAside(QStringLiteral("SELECT count(*) FROM (%1) M"), 0);
    ASSERT_TRUE(aside);
    QString error;  // none when it was answered from another file than the connection's
    try {
      aside->Take();
    } catch (const rtl::EDatabaseError& e) {
      error = e.Message();
    }
    EXPECT_TRUE(error.startsWith(QStringLiteral("La base de datos cambió"))) << error.toStdString();
    db_->Rollback();
  }
  // A connection opened on the file now under the path reads it in parallel again.
  db_ = sqltest::Connect(*tdb_);
  EXPECT_EQ(Rows("SELECT K, S FROM T_P", "4"), before);
}

// Whole numbers from 1 to 16 are taken as given, blanks around them ignored. Anything else falls
// back to the default, which stays between 1 and 4, so an explicit setting may exceed it.
TEST(SqliteReadThreads, TheSettingOrTheMachinesCores) {
  struct Case {
    const char* value;
    int expected;  // 0: the machine's default
  } const cases[] = {{"1", 1}, {"3", 3},  {"16", 16},  {" 2 ", 2},
                     {"0", 0}, {"17", 0}, {"many", 0}, {"", 0}};
  int fallback = 0;
  {
    // An empty value counts as no setting. The inner scope restores the variable before the cases
    // set their own.
    ReadThreads unset("");
    fallback = sql::ReadThreads();
  }
  EXPECT_GE(fallback, 1);
  EXPECT_LE(fallback, 4);
  for (const Case& c : cases) {
    ReadThreads set(c.value);
    EXPECT_EQ(sql::ReadThreads(), c.expected ? c.expected : fallback) << c.value;
  }
}

}  // namespace
