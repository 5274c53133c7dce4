// A query that keeps the database's values reads texts whole and a value that does not
// convert to its column's type as a null that remembers the database's text, on every way
// of reading; one that does not keeps cutting texts and refusing such values.

#include "SqlTestDb.h"

#include "platform/data/sql/SQuery.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <map>

namespace {

using sqltest::ReadThreads;
using testsupport::TestDatabase;

constexpr int kRows = 100000;  // past the sizes that call for reader threads and parallel reading

// A text longer than its VARCHAR(3) column. SQLite keeps whatever it is given; PostgreSQL
// counts characters, so a text of three characters that needs more UTF-16 units is the
// one it holds.
struct TextCase {
  int id;
  const char* sqlite;  // the value as SQL; null: not on this backend
  const char* pg;
  const char* whole;  // UTF-8
};
// The cells wider than three characters: one far past any width, one line break, one
// pair of surrogates split by the cut.
const TextCase kTexts[] = {
    {3, "'abcd'", nullptr, "abcd"},
    {4100, "'5105123456789012345678901234567'", nullptr, "5105123456789012345678901234567"},
    {4101, "printf('%.*c', 100000, 'x')", nullptr, nullptr},
    {50001, "'ab' || char(10) || 'c'", nullptr, "ab\nc"},
    {99998, "'😀😀'", "'😀😀😀'", nullptr},
    {99999, "'Ω中€'", "'Ω中€'", "Ω中€"},
};

// A value that is no value of its column's type, and the database's text of it.
struct BadCase {
  int id;
  const char* column;
  const char* sqlite;
  const char* pg;
  const char* text;
  bool failsByDefault;  // else it reads as null, as the driver reads it
};
const BadCase kBad[] = {
    {5, "TS", "'abc'", nullptr, "abc", true},
    {4200, "TS", "'2021-02-30'", nullptr, "2021-02-30", true},
    {4201, "TS", "'2021-02-30 10:00:00'", nullptr, "2021-02-30 10:00:00", true},
    {4202, "TS", "'a' || char(9) || 'b' || char(13)", nullptr, "a\tb\r", true},
    {4203, "TS", nullptr, "'infinity'", "infinity", true},
    {4204, "TS", nullptr, "'-infinity'", "-infinity", true},
    {4205, "TS", nullptr, "timestamp '0044-03-15 10:00:00 BC'", "0044-03-15 10:00:00 BC", true},
    {60000, "AMT", "'abc'", nullptr, "abc", true},
    {60001, "AMT", "'1,5'", nullptr, "1,5", true},
    {60002, "AMT", nullptr, "('1' || repeat('0', 400))::numeric", nullptr, false},
    {60003, "TERC", "'12 345'", nullptr, "12 345", true},
    {70000, "SM", "70000", nullptr, "70000", true},
    {70001, "SM", "-40000", nullptr, "-40000", true},
    {70002, "SM", "1.5", nullptr, "1.5", false},
    {70003, "SM", "'x'", nullptr, "x", true},
    {99997, "SM", "1e10", nullptr, "10000000000", true},
};

class KeptValuesDb : public ::testing::Test {
 protected:
  void SetUp() override {
    tdb_ = std::make_unique<TestDatabase>("kept", false);
    db_ = sqltest::Connect(*tdb_);
    pg_ = tdb_->IsPg();
    if (pg_) {
      db_->ExecSQL(
          "CREATE TABLE T_K (ID INTEGER, TXT VARCHAR(3), TS TIMESTAMP, AMT NUMERIC, "
          "TERC DOUBLE PRECISION, SM SMALLINT)");
      db_->ExecSQL(
          "INSERT INTO T_K SELECT k, 'a' || (k % 7), "
          "timestamp '2021-03-01 08:00:00' + (k % 500) * interval '1 hour', "
          "(k % 1000) * 1.25, k % 300, k % 200 FROM generate_series(0, 99999) AS k");
    } else {
      db_->ExecSQL(
          "CREATE TABLE T_K (ID INTEGER PRIMARY KEY, TXT VARCHAR(3), TS TIMESTAMP, "
          "AMT DOUBLE PRECISION, TERC DOUBLE PRECISION, SM SMALLINT)");
      db_->ExecSQL(
          "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 99999) "
          "INSERT INTO T_K SELECT k, 'a' || (k % 7), "
          "printf('2021-03-%02d %02d:00:00', 1 + k % 28, k % 24), (k % 1000) * 1.25, k % 300, "
          "k % 200 FROM n");
    }
  }

  const char* Literal(const char* sqlite, const char* pg) const { return pg_ ? pg : sqlite; }

  void SetCell(int id, const char* column, const char* literal) {
    db_->ExecSQL(QStringLiteral("UPDATE T_K SET %1 = %2 WHERE ID = %3")
                     .arg(QLatin1String(column), QString::fromUtf8(literal))
                     .arg(id));
  }

  // Every row by its ID: each cell's value, or the database's text of a cell that did not
  // convert. Readings of numbers and dates without the locale.
  std::map<int, QString> Rows(SQuery& q) {
    std::map<int, QString> rows;
    for (q.First(); !q.Eof(); q.Next()) rows[q.FieldByName("ID").AsInteger()] = Row(q);
    return rows;
  }

  static QString Row(const SQuery& q) {
    QString row;
    for (int f = 0; f < q.FieldCount(); ++f) {
      const data::TField& field = q.Fields(f);
      QString text;
      if (field.ValorNoConvertido(&text)) {
        EXPECT_TRUE(field.IsNull()) << field.Name().toStdString();
        row += QStringLiteral("<not converted: %1>").arg(text);
      } else if (field.IsNull()) {
        row += QStringLiteral("<null>");
      } else if (field.DataType() == data::TFieldType::Float ||
                 field.DataType() == data::TFieldType::DateTime) {
        row += QString::number(field.AsFloat(), 'g', 17);
      } else {
        row += field.AsString();
      }
      row += u'|';
    }
    return row;
  }

  // The ways of reading a long result: on one connection converting on the loading thread;
  // with a reader thread converting (an order SQLite cannot split); several connections
  // over ranges of rowids (PostgreSQL: its reader thread); PostgreSQL's driver (a column
  // of a type its own reading leaves to it).
  struct Way {
    const char* what;
    const char* threads;
    const char* statement;
  };
  std::vector<Way> Ways() const {
    std::vector<Way> ways = {
        {"one connection", "1", "SELECT ID, TXT, TS, AMT, TERC, SM FROM T_K"},
        {"a reader thread", "4", "SELECT ID, TXT, TS, AMT, TERC, SM FROM T_K ORDER BY ID"},
        {"parallel readers", "4", "SELECT ID, TXT, TS, AMT, TERC, SM FROM T_K"},
    };
    if (pg_)
      ways.push_back({"the driver", "4",
                      "SELECT ID, TXT, TS, AMT, TERC, SM, CAST(NULL AS TIME) AS TM FROM T_K"});
    return ways;
  }

  std::map<int, QString> Open(const Way& way, bool keep) {
    ReadThreads set(way.threads);
    SQuery q(db_.get());
    q.SetKeepDatabaseValues(keep);
    q.SetSQL(QString::fromLatin1(way.statement));
    q.Open();
    EXPECT_EQ(q.RecordCount(), kRows);
    return Rows(q);
  }

  std::unique_ptr<TestDatabase> tdb_;
  std::unique_ptr<SDatabase> db_;
  bool pg_ = false;
};

TEST_F(KeptValuesDb, TextsAreWholeOnlyWhenKeptAndSoundRowsReadAlike) {
  for (const TextCase& c : kTexts)
    if (const char* literal = Literal(c.sqlite, c.pg)) SetCell(c.id, "TXT", literal);
  for (const Way& way : Ways()) {
    SCOPED_TRACE(way.what);
    const std::map<int, QString> cut = Open(way, false);
    const std::map<int, QString> kept = Open(way, true);
    ASSERT_EQ(cut.size(), kept.size());
    for (const TextCase& c : kTexts) {
      const char* literal = Literal(c.sqlite, c.pg);
      if (!literal) continue;
      SCOPED_TRACE(literal);
      const QString whole =
          c.whole ? QString::fromUtf8(c.whole)
                  : tdb_->Scalar(QStringLiteral("SELECT %1").arg(QString::fromUtf8(literal)))
                        .toString();
      QStringList keptCells = kept.at(c.id).split(u'|');
      QStringList cutCells = cut.at(c.id).split(u'|');
      EXPECT_EQ(keptCells[1], whole);
      EXPECT_EQ(cutCells[1], whole.left(3));
      keptCells.removeAt(1);
      cutCells.removeAt(1);
      EXPECT_EQ(keptCells, cutCells);
    }
    for (const auto& [id, row] : cut) {
      const bool changed =
          std::any_of(std::begin(kTexts), std::end(kTexts),
                      [&](const TextCase& c) { return c.id == id && Literal(c.sqlite, c.pg); });
      if (!changed) EXPECT_EQ(kept.at(id), row) << id;
    }
  }
}

TEST_F(KeptValuesDb, ValuesThatDoNotConvertAreNullsThatRememberTheDatabasesText) {
  std::map<int, QString> before;  // the sound table, read as it always was
  {
    ReadThreads set("1");
    SQuery q(db_.get());
    q.SetSQL("SELECT ID, TXT, TS, AMT, TERC, SM FROM T_K");
    q.Open();
    before = Rows(q);
  }
  std::vector<const BadCase*> cases;
  for (const BadCase& c : kBad)
    if (const char* literal = Literal(c.sqlite, c.pg)) {
      SetCell(c.id, c.column, literal);
      cases.push_back(&c);
    }
  for (const Way& way : Ways()) {
    SCOPED_TRACE(way.what);
    std::map<int, QString> kept = Open(way, true);
    ASSERT_EQ(kept.size(), before.size());
    for (const BadCase* c : cases) {
      SCOPED_TRACE(Literal(c->sqlite, c->pg));
      QString text = QString::fromUtf8(c->text ? c->text : "");
      if (!c->text)
        text = tdb_->Scalar(QStringLiteral("SELECT CAST(%1 AS TEXT)")
                                .arg(QString::fromUtf8(Literal(c->sqlite, c->pg))))
                   .toString();
      const bool driver = QByteArray(way.what) == "the driver";
      // The driver gives an invalid date-time for what it cannot read, and no text.
      if (driver && QByteArray(c->column) == "TS") text.clear();
      // Nor does it take a numeric beyond a double for anything but infinity.
      if (driver && QByteArray(c->column) == "AMT") continue;
      // The other cells of the row read as they did.
      const QStringList was = before.at(c->id).split(u'|');
      QStringList now = kept.at(c->id).split(u'|');
      const int column =
          QStringList{"ID", "TXT", "TS", "AMT", "TERC", "SM"}.indexOf(QLatin1String(c->column));
      EXPECT_EQ(now[column], QStringLiteral("<not converted: %1>").arg(text));
      now[column] = was[column];
      EXPECT_EQ(now.mid(0, 6), was.mid(0, 6));
      kept.erase(c->id);
    }
    for (const auto& [id, row] : kept)
      if (std::none_of(cases.begin(), cases.end(), [&](const BadCase* c) { return c->id == id; }))
        EXPECT_EQ(row.left(before.at(id).size()), before.at(id)) << id;
  }
}

TEST_F(KeptValuesDb, NotConvertedCellsFollowTheirRowsThroughFiltersAndOrder) {
  for (const BadCase& c : kBad)
    if (const char* literal = Literal(c.sqlite, c.pg)) SetCell(c.id, c.column, literal);
  ReadThreads set("4");
  SQuery q(db_.get());
  q.SetKeepDatabaseValues(true);
  q.SetSQL("SELECT ID, TXT, TS, AMT, TERC, SM FROM T_K");
  q.Open();
  // By date, nulls first, and without one sound row: every row at another place.
  q.SetIndexFieldNames("TS");
  q.SetFilter("ID <> 1");
  q.SetFiltered(true);
  for (const BadCase& c : kBad) {
    if (!Literal(c.sqlite, c.pg)) continue;
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(q.Locate("ID", rtl::Variant(c.id)));
    QString text;
    EXPECT_TRUE(q.FieldByName(QLatin1String(c.column)).ValorNoConvertido(&text));
    if (c.text) EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.text))) << text.toStdString();
    for (const char* other : {"ID", "TXT", "TS", "AMT", "TERC", "SM"})
      if (QByteArray(other) != c.column)
        EXPECT_FALSE(q.FieldByName(QLatin1String(other)).ValorNoConvertido()) << other;
  }
  ASSERT_TRUE(q.Locate("ID", rtl::Variant(2)));
  EXPECT_FALSE(q.FieldByName("TS").ValorNoConvertido());
  // A value written over the cell is no longer the database's.
  const BadCase& first = kBad[pg_ ? 4 : 0];
  ASSERT_TRUE(q.Locate("ID", rtl::Variant(first.id)));
  q.Edit();
  q.FieldByName("TS").SetAsDateTime(rtl::EncodeDate(2021, 3, 1));
  q.Post();
  ASSERT_TRUE(q.Locate("ID", rtl::Variant(first.id)));
  EXPECT_FALSE(q.FieldByName("TS").ValorNoConvertido());
}

TEST_F(KeptValuesDb, WithoutKeepingABadValueStillRefusesTheLoad) {
  for (const BadCase& c : kBad) {
    const char* literal = Literal(c.sqlite, c.pg);
    if (!literal) continue;
    SCOPED_TRACE(literal);
    db_->ExecSQL("DELETE FROM T_K WHERE ID > 3");
    SetCell(2, c.column, literal);
    for (const char* threads : {"1", "4"}) {
      ReadThreads set(threads);
      SQuery q(db_.get());
      q.SetSQL("SELECT ID, TXT, TS, AMT, TERC, SM FROM T_K");
      if (c.failsByDefault) {
        EXPECT_THROW(q.Open(), rtl::EConvertError);
        EXPECT_FALSE(q.Active());
      } else {
        q.Open();
        ASSERT_TRUE(q.Locate("ID", rtl::Variant(2)));
        EXPECT_FALSE(q.FieldByName(QLatin1String(c.column)).ValorNoConvertido());
      }
    }
    SetCell(2, c.column, "NULL");
  }
}

}  // namespace
