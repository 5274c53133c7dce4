/*
 * Tests the demo database: its schema on SQLite and PostgreSQL, and the rows the generator writes
 * into it. The tests get a scratch database from TestDatabase, most often fill it with
 * WriteDemoData, and then check it with plain SQL. The helpers at the top hide what differs
 * between the two backends: letter case of names, wording of types, and how a width is declared.
 * The tests share no rows, so what one writes does not reach another; the expected counts follow
 * from the options set in the fixture or in the test itself.
 */
#include "demodb/DemoDb.h"
#include "generator/MovementColumns.h"
#include "platform/rtl/Exception.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <map>
#include <utility>

namespace {

using testsupport::TestDatabase;

// The column names come back in the table's own order, which the callers compare as well. They are
// put in upper case because PostgreSQL reports unquoted names in lower case.
QStringList Columns(TestDatabase& t, const QString& table) {
  QSqlQuery q(t.Connection());
  // The condition that is never true yields no rows, yet the result still describes its columns,
  // so this works on an empty table too.
  EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1 = 0")))
      << q.lastError().text().toStdString();
  QStringList out;
  const QSqlRecord rec = q.record();
  for (int i = 0; i < rec.count(); ++i) out << rec.fieldName(i).toUpper();
  return out;
}

int Count(TestDatabase& t, const QString& sql) { return t.Scalar(sql).toInt(); }

// The movement columns the module reads, as one select list.
QString MovementColumns() {
  // The list follows the order of kColumnasMovimiento, so a digest built on it does not depend on
  // the order of the columns in the table.
  QStringList names;
  for (const generator::TDefColumnaMovimiento& c : generator::kColumnasMovimiento)
    names << QLatin1String(c.nombre);
  return names.join(QLatin1String(", "));
}

// A column's declared type as its backend words it, in lower case, and the n of a VARCHAR(n)
// (0 for other types).
std::pair<QString, int> DeclaredType(TestDatabase& t, const QString& table, const QString& column) {
  QSqlQuery q(t.Connection());
  // PostgreSQL gives type and width apart in its catalogue. SQLite hands back the declared text,
  // such as VARCHAR(12), so its query returns 0 as width and the real one is cut out of the text
  // further down.
  if (t.IsPg()) {
    q.prepare(QStringLiteral(
        "SELECT data_type, COALESCE(character_maximum_length, 0) FROM information_schema.columns "
        "WHERE table_schema = current_schema() AND table_name = ? AND column_name = ?"));
    // The catalogue holds unquoted names in lower case and compares them as plain text, so an
    // upper-case name would find nothing.
    q.addBindValue(table.toLower());
    q.addBindValue(column.toLower());
  } else {
    // The comparison with name minds letter case, so the column has to be passed as the SQLite
    // schema spells it.
    q.prepare(QStringLiteral("SELECT type, 0 FROM pragma_table_info(?) WHERE name = ?"));
    q.addBindValue(table);
    q.addBindValue(column);
  }
  EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
  // An unknown column gives an empty type, which the caller's table of known types does not hold,
  // so the test stops there.
  if (!q.next()) return {QString(), 0};
  QString type = q.value(0).toString().toLower();
  int width = q.value(1).toInt();
  const qsizetype open = type.indexOf(u'(');
  // For "varchar(12)" the bracket opens at 7 and closes at 10: mid(8, 2) gives 12, and cutting at
  // 7 leaves "varchar". Text without a bracket keeps the width the query returned.
  if (open >= 0) {
    width = type.mid(open + 1, type.indexOf(u')') - open - 1).toInt();
    type.truncate(open);
  }
  return {type.trimmed(), width};
}

// A digest of every row the generator wrote, in a fixed order.
QByteArray Digest(TestDatabase& t) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // SQL promises no row order without ORDER BY, and the hash depends on order; without the sort
  // keys two equal databases could give different digests.
  const QStringList queries = {
      QStringLiteral("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO FROM GN_EMPRE ORDER "
                     "BY COD_EMPR"),
      QStringLiteral("SELECT * FROM NM_NCMCO ORDER BY COD_EMPR, COD_CONT, COD_CUEN"),
      QStringLiteral("SELECT * FROM NM_NCRCO ORDER BY COD_EMPR, COD_CONT, COD_CCOS"),
      QStringLiteral("SELECT * FROM GN_CCOST ORDER BY COD_EMPR, COD_CCOS"),
      QStringLiteral("SELECT %1 FROM NM_NCMOV ORDER BY RMT_MOVI").arg(MovementColumns())};
  for (const QString& sql : queries) {
    QSqlQuery q(t.Connection());
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    const int columns = q.record().count();
    while (q.next()) {
      for (int i = 0; i < columns; ++i) {
        // A null is hashed as a marker of its own, so it differs from an empty string. The bar
        // after the value keeps neighbours apart: "1", "23" and "12", "3" would otherwise feed the
        // same bytes.
        hash.addData(q.value(i).isNull() ? QByteArray("<null>") : q.value(i).toString().toUtf8());
        hash.addData(QByteArray("|"));
      }
    }
  }
  return hash.result();
}

// The names are spelled as in the schema texts, two of them in lower case, because
// BothSchemaTextsDeclareTheSameTables searches for them with case in mind.
const QStringList kTables = {
    QStringLiteral("NM_NCMOV"), QStringLiteral("NM_NCMCO"), QStringLiteral("NM_NCRCO"),
    QStringLiteral("GN_CCOST"), QStringLiteral("GN_EMPRE"), QStringLiteral("gn_paise"),
    QStringLiteral("gn_divip"), QStringLiteral("GN_DLOGE"), QStringLiteral("GN_PROGR"),
    QStringLiteral("GN_LOGPR"), QStringLiteral("GN_RGPRO"), QStringLiteral("GN_DLOGF"),
    QStringLiteral("GN_CORMT")};

TEST(DemoDbSchema, EveryTableLoadsWithTheColumnsTheModuleReads) {
  TestDatabase t(QStringLiteral("schema"));
  for (const QString& table : kTables) {
    EXPECT_EQ(Count(t, QStringLiteral("SELECT COUNT(*) FROM ") + table), 0) << table.toStdString();
  }
  // The relation look-up reads "SELECT *" by these seven columns, and the record-number
  // generator inserts into GN_CORMT without a column list.
  EXPECT_EQ(Columns(t, QStringLiteral("NM_NCRCO")),
            QStringList({"ACT_USUA", "ACT_HORA", "ACT_ESTA", "COD_EMPR", "COD_CONT", "COD_CCOS",
                         "COD_CREL"}));
  // The order counts here: an insert without a column list fills the columns by position.
  EXPECT_EQ(Columns(t, QStringLiteral("GN_CORMT")),
            QStringList({"COD_EMPR", "NOM_TABL", "RMT_MAXI"}));
  EXPECT_EQ(Columns(t, QStringLiteral("gn_paise")),
            QStringList({"COD_PAIS", "NOM_PAIS", "ABR_PAIS", "IND_PAIS", "COD_MONE", "ACT_USUA",
                         "ACT_HORA", "ACT_ESTA"}));
  // Each movement column the module reads is in the schema, of the type and width the module
  // takes it for.
  const std::map<QString, data::TFieldType> kinds = {
      {QStringLiteral("smallint"), data::TFieldType::SmallInt},
      {QStringLiteral("timestamp"), data::TFieldType::DateTime},
      {QStringLiteral("timestamp without time zone"), data::TFieldType::DateTime},
      {QStringLiteral("double precision"), data::TFieldType::Float},
      {QStringLiteral("varchar"), data::TFieldType::String},
      {QStringLiteral("character varying"), data::TFieldType::String}};
  const QStringList movementColumns = Columns(t, QStringLiteral("NM_NCMOV"));
  for (const generator::TDefColumnaMovimiento& c : generator::kColumnasMovimiento) {
    const QString name = QLatin1String(c.nombre);
    EXPECT_TRUE(movementColumns.contains(name)) << c.nombre;
    const auto [type, width] = DeclaredType(t, QStringLiteral("NM_NCMOV"), name);
    // The map holds the wording of both backends: what SQLite declares as varchar or timestamp,
    // PostgreSQL calls "character varying" and "timestamp without time zone".
    const auto kind = kinds.find(type);
    // This must stop the test, since the next check reads through the iterator.
    ASSERT_NE(kind, kinds.end()) << c.nombre << ": " << type.toStdString();
    EXPECT_EQ(kind->second, c.tipo) << c.nombre;
    // DeclaredType gives 0 for a type without a length, so the module's table has to carry 0 for
    // its numbers and dates.
    EXPECT_EQ(width, c.ancho) << c.nombre;
  }
  // By position this sets COD_EMPR to 1, NOM_TABL to GN_DLOGF and RMT_MAXI to 7.
  t.Exec(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, UPPER('gn_dlogf'), 7)"));
  EXPECT_EQ(t.Scalar(QStringLiteral("SELECT NOM_TABL FROM GN_CORMT")).toString(),
            QStringLiteral("GN_DLOGF"));
}

TEST(DemoDbSchema, ErrorLogRowNumbersComeFromTheDatabase) {
  TestDatabase t(QStringLiteral("dloge"));
  // RMT_ERRO is left out of the column list, so its value has to come from the database.
  const QString insert = QStringLiteral(
      "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
      "FEC_PROC, RMT_THRD, TXT_ERRO) VALUES ('ADMIN', '2021-04-30 10:11:12', 'A', 1, 77, 'ADMIN', "
      "'ZNMDELVO', '2021-04-30 00:00:00', 0, 'uno')");
  t.Exec(insert);
  // The same statement again: the two rows can differ only in the number the database gave them.
  t.Exec(insert);
  QSqlQuery q(t.Connection());
  ASSERT_TRUE(q.exec(QStringLiteral("SELECT RMT_ERRO, ACT_HORA FROM GN_DLOGE ORDER BY RMT_ERRO")));
  ASSERT_TRUE(q.next());
  const int first = q.value(0).toInt();
  EXPECT_GT(first, 0);
  // Date-times read back whole, whether the backend holds them as text or as timestamps.
  QDateTime stamp = q.value(1).toDateTime();
  // If the driver returns text that does not convert by itself, it is parsed with its exact
  // format. Both ways end in the same written form for the comparison.
  if (!stamp.isValid())
    stamp = QDateTime::fromString(q.value(1).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  EXPECT_EQ(stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            QStringLiteral("2021-04-30 10:11:12"));
  ASSERT_TRUE(q.next());
  // The second number need only be larger; a gap between the two is allowed.
  EXPECT_GT(q.value(0).toInt(), first);
}

TEST(DemoDbSchema, AFailingStatementNamesItselfAndLeavesNoHalfSchema) {
  // The false leaves the database without the schema, so the test can put a single clashing table
  // there first.
  TestDatabase t(QStringLiteral("half"), false);
  // This table has another shape but a name the schema needs, so CreateSchema fails when it
  // reaches its own GN_CORMT.
  t.Exec(QStringLiteral("CREATE TABLE GN_CORMT (X INTEGER)"));
  QSqlDatabase db = t.Connection();
  try {
    demodb::CreateSchema(db);
    FAIL() << "a table already there must fail";
  } catch (const rtl::EDatabaseError& e) {
    // The message has to quote the statement that failed, not just the driver's error text.
    EXPECT_TRUE(e.Message().contains(QStringLiteral("CREATE TABLE GN_CORMT"))) << e.what();
  }
  QSqlQuery q(db);
  // The query is expected to fail: after the error GN_EMPRE must not exist, even if its statement
  // had already run.
  EXPECT_FALSE(q.exec(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")));
}

TEST(DemoDbSchema, BothSchemaTextsDeclareTheSameTables) {
  for (const QString& backend : {QStringLiteral("SQLITE"), QStringLiteral("PG")}) {
    const QString text = demodb::SchemaText(backend);
    // The space and bracket after the name make the match cover the whole name, so a longer table
    // name with the same beginning does not count.
    for (const QString& table : kTables)
      EXPECT_TRUE(text.contains(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (")))
          << backend.toStdString() << " " << table.toStdString();
  }
  // A backend without a schema text must raise an error and not return an empty text.
  EXPECT_THROW(demodb::SchemaText(QStringLiteral("ORA")), rtl::EDatabaseError);
}

class DemoDbData : public ::testing::Test {
 protected:
  // Small figures that can be worked out by hand. 3001 is not a multiple of 100, so the share per
  // type has to be rounded, and the rounding is tested too.
  static demodb::DemoOptions Options() {
    demodb::DemoOptions o;
    o.movements = 3001;
    o.companies = 3;
    o.costCentres = 5;
    o.dates = 4;
    return o;
  }
};

TEST_F(DemoDbData, CountsPerTypeAndSetUp) {
  TestDatabase t(QStringLiteral("demo"));
  QSqlDatabase db = t.Connection();
  const demodb::DemoSummary s = demodb::WriteDemoData(db, Options());
  EXPECT_EQ(s.movements, 3001);
  EXPECT_EQ(Count(t, QStringLiteral("SELECT COUNT(*) FROM NM_NCMOV")), 3001);
  int sum = 0;
  for (const QString type : {"N", "P", "S", "A", "R"}) {
    const int n =
        Count(t, QStringLiteral("SELECT COUNT(*) FROM NM_NCMOV WHERE TIP_CONT = '%1'").arg(type));
    // A type missing from the summary reads as 0 here, and the check on the next line then demands
    // that rows exist.
    EXPECT_EQ(n, s.movementsByType.value(type)) << type.toStdString();
    EXPECT_GT(n, 0) << type.toStdString();
    sum += n;
  }
  // The five counts add up to the whole table, so no movement carries a type outside the list.
  EXPECT_EQ(sum, 3001);
  // Five in a hundred, in whole numbers: 15005 / 100 gives 150.
  EXPECT_EQ(s.movementsByType.value("R"), 3001 * 5 / 100);
  EXPECT_EQ(Count(t, QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")), 3);
  // Three companies with five cost centres apiece.
  EXPECT_EQ(Count(t, QStringLiteral("SELECT COUNT(*) FROM GN_CCOST")), 15);
  EXPECT_EQ(Count(t, QStringLiteral("SELECT COUNT(*) FROM NM_NCMCO")), s.accounts);
  // Relation codes for every cost centre but the last of each company and code.
  EXPECT_EQ(Count(t, QStringLiteral("SELECT COUNT(*) FROM NM_NCRCO")), 3 * 2 * 4);
  // The code is built from company, accounting code and cost centre, padded to two, two and three
  // digits: 2, 1 and 3 give 02.01.003.
  EXPECT_EQ(t.Scalar(QStringLiteral(
                         "SELECT COD_CREL FROM NM_NCRCO WHERE COD_EMPR = 2 AND COD_CONT = 1 AND "
                         "COD_CCOS = 3"))
                .toString(),
            QStringLiteral("02.01.003"));
  // With five centres, number 5 is the last one and has no relation code, which is why the product
  // above ends in 4.
  EXPECT_EQ(Count(t, QStringLiteral("SELECT COUNT(*) FROM NM_NCRCO WHERE COD_CCOS = 5")), 0);
}

TEST_F(DemoDbData, MovementsMakeAMeaningfulExport) {
  TestDatabase t(QStringLiteral("export"));
  QSqlDatabase db = t.Connection();
  demodb::WriteDemoData(db, Options());
  // Every movement's account is set up for its company and accounting code.
  EXPECT_EQ(
      Count(t, QStringLiteral(
                   "SELECT COUNT(*) FROM NM_NCMOV m WHERE NOT EXISTS (SELECT 1 FROM NM_NCMCO c "
                   "WHERE c.COD_EMPR = m.COD_EMPR AND c.COD_CONT = m.COD_CONT AND "
                   "c.COD_CUEN = m.COD_CUEN)")),
      0);
  // Some movements must fall on accounts with the flag set to "S", or an export of this data would
  // not show that case. The next check asks the same of MAN_TERC.
  EXPECT_GT(
      Count(t,
            QStringLiteral(
                "SELECT COUNT(*) FROM NM_NCMOV m JOIN NM_NCMCO c ON c.COD_EMPR = m.COD_EMPR "
                "AND c.COD_CONT = m.COD_CONT AND c.COD_CUEN = m.COD_CUEN WHERE c.MAN_CCOS = 'S'")),
      0);
  EXPECT_GT(
      Count(t,
            QStringLiteral(
                "SELECT COUNT(*) FROM NM_NCMOV m JOIN NM_NCMCO c ON c.COD_EMPR = m.COD_EMPR "
                "AND c.COD_CONT = m.COD_CONT AND c.COD_CUEN = m.COD_CUEN WHERE c.MAN_TERC = 'S'")),
      0);
  // Flags that count as no are there too: null, "N" and a lower-case "s".
  EXPECT_GT(Count(t, QStringLiteral("SELECT COUNT(*) FROM NM_NCMCO WHERE MAN_CCOS IS NULL")), 0);
  EXPECT_GT(Count(t, QStringLiteral("SELECT COUNT(*) FROM NM_NCMCO WHERE MAN_CCOS = 's'")), 0);
  // Each type balances in pesos, to the cent.
  QSqlQuery q(db);
  // Debits and credits are added up in separate columns of one row per type, so they can be
  // compared directly.
  ASSERT_TRUE(q.exec(
      QStringLiteral("SELECT TIP_CONT, SUM(CASE WHEN NAT_TRAN = 'D' THEN VAL_TRAN ELSE 0 END), "
                     "SUM(CASE WHEN NAT_TRAN = 'C' THEN VAL_TRAN ELSE 0 END) FROM NM_NCMOV "
                     "GROUP BY TIP_CONT")));
  int types = 0;
  while (q.next()) {
    ++types;
    // Sums of doubles are seldom exact; half a cent of tolerance absorbs that, while a difference
    // of one cent still fails.
    EXPECT_NEAR(q.value(1).toDouble(), q.value(2).toDouble(), 0.005)
        << q.value(0).toString().toStdString();
    // Without this a type whose amounts are all zero would pass as balanced.
    EXPECT_GT(q.value(1).toDouble(), 0.0);
  }
  EXPECT_EQ(types, 5);
  // Several processing dates, one of them twice on the same day at another time.
  EXPECT_EQ(
      Count(t, QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT FEC_PROC FROM NM_NCMOV) d")),
      5);
  // Some credits carry no cost centre; amounts are whole cents.
  EXPECT_GT(Count(t, QStringLiteral("SELECT COUNT(*) FROM NM_NCMOV WHERE COD_CCOS IS NULL")), 0);
  // A debit without a cost centre would break the rule that only credits may lack one.
  EXPECT_EQ(
      Count(t, QStringLiteral(
                   "SELECT COUNT(*) FROM NM_NCMOV WHERE COD_CCOS IS NULL AND NAT_TRAN = 'D'")),
      0);
  ASSERT_TRUE(q.exec(QStringLiteral("SELECT VAL_TRAN FROM NM_NCMOV")));
  while (q.next()) {
    const double cents = q.value(0).toDouble() * 100.0;
    // Multiplying by 100 can leave a tiny binary remainder, hence the tolerance. A fraction of a
    // cent, such as 12.345, gives 1234.5 and fails.
    ASSERT_NEAR(cents, std::round(cents), 1e-6);
  }
}

TEST_F(DemoDbData, DeterministicBySeed) {
  // Three separate databases: two get the same options, the third differs in its seed alone.
  TestDatabase a(QStringLiteral("seed-a")), b(QStringLiteral("seed-b")),
      c(QStringLiteral("seed-c"));
  demodb::DemoOptions o = Options();
  QSqlDatabase da = a.Connection(), dbb = b.Connection(), dc = c.Connection();
  demodb::WriteDemoData(da, o);
  demodb::WriteDemoData(dbb, o);
  o.seed += 1;
  demodb::WriteDemoData(dc, o);
  EXPECT_EQ(Digest(a), Digest(b));
  EXPECT_NE(Digest(a), Digest(c));
}

TEST_F(DemoDbData, CompanyLogoIsAPicture) {
  TestDatabase t(QStringLiteral("logo"));
  QSqlDatabase db = t.Connection();
  demodb::WriteDemoData(db, Options());
  QSqlQuery q(db);
  ASSERT_TRUE(
      q.exec(QStringLiteral("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO FROM GN_EMPRE "
                            "ORDER BY COD_EMPR")));
  // It starts empty, so the first comparison also demands a picture that is not empty. After that
  // a company's logo is compared with the one before it in code order.
  QByteArray previous;
  while (q.next()) {
    EXPECT_FALSE(q.value(1).toString().isEmpty());
    EXPECT_FALSE(q.value(2).toString().isEmpty());
    EXPECT_EQ(q.value(3).toInt(), 1);
    const QByteArray blob = q.value(4).toByteArray();
    EXPECT_TRUE(blob.startsWith("\x89PNG"));
    // Data that cannot be decoded gives a null image of size 0 by 0, so the size check covers that
    // as well.
    const QImage image = QImage::fromData(blob);
    EXPECT_EQ(image.size(), QSize(48, 32));
    EXPECT_NE(blob, previous);
    previous = blob;
  }
  // This is the country that PAI_EMPR points to in the company rows checked above.
  EXPECT_EQ(t.Scalar(QStringLiteral("SELECT nom_pais FROM gn_paise WHERE cod_pais = 1")).toString(),
            QStringLiteral("COLOMBIA"));
}

TEST_F(DemoDbData, DivisionsFollowTheirLevels) {
  TestDatabase t(QStringLiteral("divip"));
  QSqlDatabase db = t.Connection();
  demodb::WriteDemoData(db, Options());
  // One department code in two countries, and one row per level.
  EXPECT_EQ(
      Count(t, QStringLiteral("SELECT COUNT(*) FROM gn_divip WHERE cod_dpto = 5 AND cod_mpio = 0")),
      2);
  // A zero in a lower code marks the row of the level above it: cod_loca 0 is the municipality
  // itself, as cod_mpio 0 is the department.
  EXPECT_EQ(t.Scalar(QStringLiteral(
                         "SELECT nom_mpio FROM gn_divip WHERE cod_pais = 1 AND cod_dpto = 5 AND "
                         "cod_mpio = 1 AND cod_loca = 0"))
                .toString(),
            QStringLiteral("MEDELLIN"));
  EXPECT_GT(Count(t, QStringLiteral("SELECT COUNT(*) FROM gn_divip WHERE cod_loca > 0")), 0);
  EXPECT_EQ(Count(t, QStringLiteral("SELECT COUNT(*) FROM GN_PROGR WHERE COD_PROG = 'ZNMDELVO'")),
            1);
}

TEST_F(DemoDbData, NoMovementsAndAFileOfItsOwn) {
  const QString path =
      testsupport::ScratchDir(QStringLiteral("demo-file")) + QStringLiteral("/demo.db");
  demodb::DemoOptions o;
  // With no movements the set-up rows must still be written, so the accounts are counted below.
  o.movements = 0;
  demodb::DemoSummary s = demodb::CreateDemoDatabaseFile(path, o);
  EXPECT_EQ(s.movements, 0);
  EXPECT_GT(s.accounts, 0);
  o.movements = 10;
  s = demodb::CreateDemoDatabaseFile(path, o);  // replaces the file
  EXPECT_EQ(s.movements, 10);
  {
    // The inner block makes the query and the connection object go away before removeDatabase; Qt
    // warns that the connection is still in use if either is alive then.
    QSqlDatabase db =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo-file-check"));
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM NM_NCMOV")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 10);
  }
  QSqlDatabase::removeDatabase(QStringLiteral("demo-file-check"));
}

TEST_F(DemoDbData, ABigLoadKeepsTheMovementIndex) {
  TestDatabase t(QStringLiteral("big"));
  if (t.IsPg()) GTEST_SKIP() << "the index is set aside for SQLite loads only";
  QSqlDatabase db = t.Connection();
  demodb::DemoOptions o;
  o.movements = 60000;
  demodb::WriteDemoData(db, o);
  // SQLite keeps the text of the statement that made an index, so this shows that the index is
  // there after the load with the same columns in the same order.
  EXPECT_EQ(
      t.Scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'IX_NM_NCMOV_TIPO'"))
          .toString(),
      QStringLiteral("CREATE INDEX IX_NM_NCMOV_TIPO ON NM_NCMOV (TIP_CONT, FEC_PROC)"));
  // INDEXED BY makes SQLite refuse the statement if it cannot use that index, so the count really
  // goes through it. Five in a hundred of 60000 is 3000.
  EXPECT_EQ(
      Count(t,
            QStringLiteral(
                "SELECT COUNT(*) FROM NM_NCMOV INDEXED BY IX_NM_NCMOV_TIPO WHERE TIP_CONT = 'R'")),
      3000);
}

TEST(DemoDbHelper, ParametersReachTheSameDatabase) {
  TestDatabase t(QStringLiteral("params"));
  const testsupport::DbParams& p = t.Params();
  EXPECT_EQ(p.driverName, testsupport::TestBackend());
  EXPECT_FALSE(p.database.isEmpty());
  // The row is written on the first connection and read on the second; finding it shows that both
  // reach the same database and that the insert is visible outside its own connection.
  t.Exec(QStringLiteral("INSERT INTO GN_PROGR (COD_PROG) VALUES ('ZTEST')"));
  QSqlDatabase other = t.OpenConnection(QStringLiteral("params-second"));
  QSqlQuery q(other);
  ASSERT_TRUE(q.exec(QStringLiteral("SELECT COD_PROG FROM GN_PROGR")));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), QStringLiteral("ZTEST"));
  // Server and port are checked for PostgreSQL alone, since SQLite opens a file and needs neither.
  if (t.IsPg()) {
    EXPECT_GT(p.port, 0);
    EXPECT_FALSE(p.server.isEmpty());
  }
}

}  // namespace
