// Rows converted on the reader threads give the dataset the loading thread would have built
// on its own (ZNM_READ_THREADS=1): every cell, its type and its nulls, and the same error,
// with no row kept, when a value does not convert.

#include "SqlTestDb.h"

#include "platform/data/sql/SQuery.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <bit>
#include <optional>
#include <typeinfo>

namespace {

using sqltest::ReadThreads;
using testsupport::TestDatabase;

// A cell with its variant type, doubles and date-times to the bit.
QString Show(const rtl::Variant& v) {
  if (v.IsNull()) return QStringLiteral("<null>");
  const QString type = QString::number(static_cast<int>(v.Type())) + u':';
  if (v.Type() == rtl::VarType::Double || v.Type() == rtl::VarType::Date)
    return type + QString::number(std::bit_cast<std::uint64_t>(v.ToDouble()), 16);
  return type + v.ToString();
}

// What an Open gave: the fields' types and every row, or the error it raised.
struct Outcome {
  QStringList rows;
  std::optional<QString> error;
};

class ReaderConversionDb : public ::testing::Test {
 protected:
  static constexpr int kRows = 100000;  // past the size that calls for parallel reading

  void SetUp() override {
    tdb_ = std::make_unique<TestDatabase>("convert", false);
    db_ = sqltest::Connect(*tdb_);
    if (tdb_->IsPg()) {
      db_->ExecSQL(
          "CREATE TABLE T_C (K INTEGER, SM SMALLINT, I INTEGER, BIG BIGINT, "
          "D DOUBLE PRECISION, TS TIMESTAMP, S VARCHAR(5), DT DATE, B BOOLEAN, "
          "N NUMERIC(12,3), M TEXT, U VARCHAR(12))");
      db_->ExecSQL(
          "INSERT INTO T_C SELECT k, "
          "CASE WHEN k % 9 = 0 THEN NULL ELSE k % 30000 - 15000 END, "
          "CASE WHEN k % 7 = 0 THEN NULL ELSE k * 3 END, "
          "CASE WHEN k % 11 = 0 THEN NULL ELSE 9007199254740993 + k END, "
          "CASE k % 6 WHEN 0 THEN NULL WHEN 1 THEN -0.0::float8 ELSE (k - 50000) / 7.0 END, "
          "CASE k % 5 WHEN 0 THEN NULL WHEN 1 THEN timestamp '2021-04-30' ELSE "
          "timestamp '2021-03-28 12:34:56.789' + (k % 400) * interval '1 hour' END, "
          "CASE k % 4 WHEN 0 THEN NULL WHEN 1 THEN 'ñandú' WHEN 2 THEN '' ELSE 'a' || (k % 13) "
          "END, "
          "CASE WHEN k % 8 = 0 THEN NULL ELSE date '1900-02-28' + k % 900 END, "
          "CASE WHEN k % 10 = 0 THEN NULL ELSE k % 3 = 0 END, "
          "CASE WHEN k % 12 = 0 THEN NULL ELSE k * 1.125 END, "
          "repeat('x', k % 9) || 'Ä', 'u' || k "
          "FROM generate_series(0, 99999) AS k");
      return;
    }
    // SQLite keeps what it is given: numbers in text columns, texts and reals in integer
    // ones, dates as texts or as numbers. The odd cells come now and then, so that some
    // batches convert where they are read and others on the loading thread.
    db_->ExecSQL(
        "CREATE TABLE T_C (K INTEGER, SM SMALLINT, I INTEGER, BIG BIGINT, "
        "D DOUBLE PRECISION, TS TIMESTAMP, S VARCHAR(5), TM TIME, B BOOLEAN, CU MONEY, "
        "BL BLOB, U VARCHAR(12))");
    db_->ExecSQL(
        "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 99999) "
        "INSERT INTO T_C SELECT k, "
        "CASE WHEN k % 9 = 0 THEN NULL WHEN k % 5003 = 1 THEN k % 100 + 0.25 "
        "ELSE k % 30000 - 15000 END, "
        "CASE WHEN k % 7 = 0 THEN NULL WHEN k % 6007 = 3 THEN k / 4.0 ELSE k * 3 END, "
        "CASE WHEN k % 11 = 0 THEN NULL ELSE 9007199254740993 + k END, "
        "CASE k % 6 WHEN 0 THEN NULL WHEN 1 THEN k WHEN 2 THEN -0.0 ELSE (k - 50000) / 7.0 END, "
        "CASE k % 5 WHEN 0 THEN NULL WHEN 1 THEN '2021-04-30 00:00:00' "
        "WHEN 2 THEN printf('2021-03-%02d 12:34:56.%03d', 1 + k % 28, k % 1000) "
        "WHEN 3 THEN 44000 + k % 300 ELSE 44000.5 + (k % 97) / 1000.0 END, "
        "CASE k % 6 WHEN 0 THEN NULL WHEN 1 THEN 'ñandú€x' WHEN 2 THEN '' "
        "WHEN 3 THEN '日本語のテキスト' WHEN 4 THEN 'ab' || (k % 13) ELSE k % 1000 END, "
        "CASE k % 4 WHEN 0 THEN NULL WHEN 1 THEN '12:34:56' WHEN 2 THEN 0.75 "
        "ELSE '2021-03-01 06:00:00' END, "
        "CASE WHEN k % 10 = 0 THEN NULL ELSE k % 2 END, "
        "CASE WHEN k % 12 = 0 THEN NULL ELSE k * 1.125 END, "
        "CASE WHEN k % 13 = 0 THEN NULL ELSE x'00ff41' END, 'u' || k "
        "FROM n");
  }

  Outcome Open(const QString& statement, const char* threads) {
    ReadThreads set(threads);
    SQuery q(db_.get());
    q.SetSQL(statement);
    Outcome out;
    try {
      q.Open();
    } catch (const rtl::Exception& e) {
      out.error = QString::fromUtf8(typeid(e).name()) + u' ' + e.Message();
      EXPECT_FALSE(q.Active());
      return out;
    }
    QString types;
    for (int f = 0; f < q.FieldCount(); ++f)
      types += QString::number(static_cast<int>(q.Fields(f).DataType())) + u',';
    out.rows << types;
    for (q.First(); !q.Eof(); q.Next()) {
      QString row;
      for (int f = 0; f < q.FieldCount(); ++f) row += Show(q.Fields(f).Value()) + u'|';
      out.rows << row;
    }
    return out;
  }

  std::unique_ptr<TestDatabase> tdb_;
  std::unique_ptr<SDatabase> db_;
};

TEST_F(ReaderConversionDb, SameDataSetAndSameErrorsAsTheLoadingThreadAlone) {
  const bool pg = tdb_->IsPg();
  struct Case {
    const char* what;
    const char* change;  // run first, on a fresh table; null for none
    const char* pgChange;
    bool fails;
  };
  const Case cases[] = {
      {"every kind of cell", nullptr, nullptr, false},
      {"an integer out of its column's range", "UPDATE T_C SET SM = 70000 WHERE K = 77777", nullptr,
       true},
      {"a text that is no number", "UPDATE T_C SET I = 'abc' WHERE K = 88888", nullptr, true},
      {"a text that is no date", "UPDATE T_C SET TS = 'not a date' WHERE K = 66666",
       "UPDATE T_C SET TS = timestamp '0044-03-15 10:00:00 BC' WHERE K = 66666", true},
  };
  // The columns the readers convert; with a text of its own in every row (more than a
  // reader keeps an index of); and all of them (some kinds are always left to the loading
  // thread).
  const QString statements[] = {QStringLiteral("SELECT K, SM, I, BIG, D, TS, S FROM T_C"),
                                QStringLiteral("SELECT K, SM, I, TS, U, S FROM T_C"),
                                QStringLiteral("SELECT * FROM T_C")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const char* change = pg ? c.pgChange : c.change;
    if (c.change && !change) continue;
    if (change) db_->ExecSQL(QString::fromUtf8(change));
    for (const QString& statement : statements) {
      SCOPED_TRACE(statement.toStdString());
      const Outcome one = Open(statement, "1");
      const Outcome four = Open(statement, "4");
      EXPECT_EQ(one.error.has_value(), c.fails) << one.error.value_or(QString()).toStdString();
      EXPECT_EQ(one.error, four.error);
      if (c.fails) continue;
      ASSERT_EQ(one.rows.size(), kRows + 1);
      ASSERT_EQ(four.rows.size(), one.rows.size());
      int shown = 0;
      for (qsizetype r = 0; r < one.rows.size() && shown < 5; ++r)
        if (one.rows[r] != four.rows[r]) {
          ++shown;
          ADD_FAILURE() << "row " << r << "\n one  " << one.rows[r].toStdString() << "\n four "
                        << four.rows[r].toStdString();
        }
    }
    if (change) {
      db_->ExecSQL("DELETE FROM T_C WHERE K IN (66666, 77777, 88888)");
      db_->ExecSQL(
          "INSERT INTO T_C (K) VALUES (66666), (77777), (88888)");  // clean again, at the end
    }
  }
}

}  // namespace
