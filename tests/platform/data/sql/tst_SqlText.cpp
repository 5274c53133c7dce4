/*
 * Runs SQL texts through the sql scanning functions and compares the results with literal
 * expectations, without opening a database. Parameter cases pass through ScanParams and then
 * ToPositional, whose name lists must agree; further tests reduce names to distinct ones, detect a
 * second statement and expand driver blocks. Quoted text has to pass untouched through the
 * parameter, statement and marker scans alike.
 */
#include "platform/data/sql/SqlText.h"

#include <gtest/gtest.h>

namespace {

struct ScanCase {
  const char* text;
  const char* names;       // every occurrence, joined with ','
  const char* positional;  // the text as the driver gets it
};

// A colon starts a parameter only when a name follows directly: ": B" and ":=" yield nothing, and
// in ":PD::int" only PD counts, the double colon being a cast. An unclosed quote runs to the end
// of the text and hides what is in it.
const ScanCase kScanCases[] = {
    {"SELECT * FROM T WHERE A = :PA AND B = :PB", "PA,PB", "SELECT * FROM T WHERE A = ? AND B = ?"},
    {"WHERE X = ':NOPE' AND Y = :PY", "PY", "WHERE X = ':NOPE' AND Y = ?"},
    {"WHERE X = 'it''s :NOPE' AND Y=:PY", "PY", "WHERE X = 'it''s :NOPE' AND Y=?"},
    {"SELECT \"A:B\" FROM T WHERE C = :PC", "PC", "SELECT \"A:B\" FROM T WHERE C = ?"},
    {"SELECT X::text FROM T WHERE D = :PD::int", "PD", "SELECT X::text FROM T WHERE D = ?::int"},
    {"WHERE A = :P AND B = :p AND C = :P", "P,p,P", "WHERE A = ? AND B = ? AND C = ?"},
    {"-- :COMMENT\nWHERE A = :PA /* :NOT */", "PA", "-- :COMMENT\nWHERE A = ? /* :NOT */"},
    {"VALUES(:PSTACT_USUA,:PDTACT_HORA)", "PSTACT_USUA,PDTACT_HORA", "VALUES(?,?)"},
    {"SELECT '10:30' AS H, :P_1 FROM DUAL", "P_1", "SELECT '10:30' AS H, ? FROM DUAL"},
    {"WHERE A = : B AND C := 1", "", "WHERE A = : B AND C := 1"},
    {"WHERE A = 'unclosed :P", "", "WHERE A = 'unclosed :P"},
    {"TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO ", "PST_TXT_ERRO",
     "TXT_ERRO || CHR(13)||CHR(10) || ? "},
};

TEST(SqlTextParams, ScanFindsParametersOutsideQuotesCommentsAndCasts) {
  for (const ScanCase& c : kScanCases) {
    const QString text = QString::fromUtf8(c.text);
    QStringList found;
    for (const sql::ParamOccurrence& p : sql::ScanParams(text)) {
      found << p.name;
      // Position and length cover the colon too: in "VALUES(:PSTACT_USUA" the occurrence starts at
      // 7 and is 12 long.
      EXPECT_EQ(text.mid(p.position, p.length), u':' + p.name) << c.text;
    }
    EXPECT_EQ(found.join(u','), QString::fromUtf8(c.names)) << c.text;
    const sql::PositionalText pt = sql::ToPositional(text);
    EXPECT_EQ(pt.text, QString::fromUtf8(c.positional)) << c.text;
    // One name per question mark, repeats and letter case kept, so values can be bound by place.
    EXPECT_EQ(pt.names, found) << c.text;
  }
}

TEST(SqlTextParams, DistinctNamesKeepFirstUseAndIgnoreCase) {
  EXPECT_EQ(sql::ParamNames("A = :PB AND B = :pa AND C = :pb AND D = :PA"),
            QStringList({"PB", "pa"}));
  EXPECT_TRUE(sql::ParamNames("SELECT 1").isEmpty());
}

// Semicolons, blanks and comments after the first statement are no second one, but any other token
// is, even the lone literal 'x'.
TEST(SqlTextParams, SecondStatementsAreFoundOutsideQuotesAndComments) {
  EXPECT_FALSE(sql::HasSecondStatement("SELECT 1"));
  EXPECT_FALSE(sql::HasSecondStatement("SELECT 1;  \n"));
  EXPECT_FALSE(sql::HasSecondStatement("SELECT ';DROP' FROM T; -- done"));
  EXPECT_FALSE(sql::HasSecondStatement("SELECT 1; /* end */ ;"));
  EXPECT_TRUE(sql::HasSecondStatement("SELECT 1; SELECT 2"));
  EXPECT_TRUE(sql::HasSecondStatement("UPDATE T SET A = 1;\nDELETE FROM T"));
  EXPECT_TRUE(sql::HasSecondStatement("SELECT 1; 'x'"));
}

struct MarkerCase {
  const char* text;
  const char* driver;
  const char* expected;
};

// Nested blocks pair each {fi} with the nearest open {IF}. For MSSQL "A{IF MSSQL}1{IF
// ORA}2{fi}3{fi}B" loses only the 2; for ORA the outer block goes and takes the matching inner one
// with it, leaving "AB".
const MarkerCase kMarkerCases[] = {
    {"FROM GN_DLOGE {IF MSSQL}WITH (NOLOCK){fi} WHERE", "MSSQL",
     "FROM GN_DLOGE WITH (NOLOCK) WHERE"},
    {"FROM GN_DLOGE {IF MSSQL}WITH (NOLOCK){fi} WHERE", "ORA", "FROM GN_DLOGE  WHERE"},
    {"FROM GN_DLOGE {IF MSSQL}WITH (NOLOCK){fi} WHERE", "SQLITE", "FROM GN_DLOGE  WHERE"},
    {"A{IF ORA}||{fi}{IF MSSQL}+{fi}B", "ORA", "A||B"},
    {"A{IF ORA}||{fi}{IF MSSQL}+{fi}B", "MSSQL", "A+B"},
    {"A{if mssql}+{FI}B", "MSSQL", "A+B"},
    {"A{IF MSSQL}1{IF ORA}2{fi}3{fi}B", "MSSQL", "A13B"},
    {"A{IF MSSQL}1{IF ORA}2{fi}3{fi}B", "ORA", "AB"},
    {"X = '{IF MSSQL}kept{fi}'", "ORA", "X = '{IF MSSQL}kept{fi}'"},
    {"A{IF MSSQL}unclosed", "ORA", "A"},
    {"A{fi}B {other}", "ORA", "A{fi}B {other}"},
};

TEST(SqlTextMarkers, BlocksStayOnlyForTheirDriver) {
  for (const MarkerCase& c : kMarkerCases) {
    EXPECT_EQ(sql::ExpandMarkers(QString::fromUtf8(c.text), QString::fromUtf8(c.driver)),
              QString::fromUtf8(c.expected))
        << c.text << " / " << c.driver;
  }
}

}  // namespace
