/*
 * Tests the dataset's row filter: which rows an expression selects, what a rejected one raises,
 * and how a parsed one prints. The fixture fills six movement rows for each test, and the
 * parameterised cases compare the visible VAL_TRAN values in view order. Later tests cover nesting
 * depth, edits under an index and a filter set on a closed dataset; the last one bypasses the view
 * and evaluates FilterExpression on hand-built columns. Filter text and the filtered flag are set
 * separately, so an unknown field raises in SetFilter, SetFiltered or Open depending on the
 * dataset's state.
 */
#include "DataTest.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/ColumnStore.h"
#include "platform/data/FilterExpression.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace {

// Rows of datatest::FillMovements, by COD_CUEN/TIP_CONT:
//  1 110505 N (empr 1, day 3, 100.5, terc 800)   2 510506 P (1, day 1, 20, null)
//  3 110505 N (2, day 2, -7.25, 900)             4 233595 S (1, day 1, 0, 800)
//  5 510506 N (2, day 3, 1000, null)             6 110505 P (1, day 2, 55, abc)
struct FilterCase {
  const char* expression;
  const char* values;  // VAL_TRAN of the rows shown, in order
};

// Serves TEST_P and TEST_F alike. The TEST_F bodies must not call GetParam, which has no value
// there. gtest builds a new fixture for each test, so edits and filters do not carry over.
class FilterTest : public datatest::LocaleTest, public ::testing::WithParamInterface<FilterCase> {
 protected:
  void SetUp() override {
    LocaleTest::SetUp();
    datatest::FillMovements(ds);
  }
  data::TClientDataSet ds;
};

// The text is set while the filter is off, so it takes effect in SetFiltered(true).
TEST_P(FilterTest, ShowsTheMatchingRows) {
  ds.SetFilter(GetParam().expression);
  ds.SetFiltered(true);
  EXPECT_EQ(datatest::Column(ds, "VAL_TRAN"), QString::fromLatin1(GetParam().values))
      << GetParam().expression;
}

// AND binds tighter than OR: without parentheses, the S of row 4 fails COD_EMPR = 2 and just the
// three N rows stay. A comparison with null counts as false and NOT turns it to true, so rows 2
// and 5 are missing from COD_TERC <> '800' but present in NOT COD_TERC = '800'. The date text
// '5/2/2024' is read month first, as 2 May.
INSTANTIATE_TEST_SUITE_P(
    Expressions, FilterTest,
    ::testing::Values(
        FilterCase{"TIP_CONT = 'N'", "100.5,-7.25,1000"},
        FilterCase{"tip_cont='N'", "100.5,-7.25,1000"},
        FilterCase{"TIP_CONT = 'n'", ""},  // texts compare with case
        FilterCase{"TIP_CONT <> 'N'", "20,0,55"}, FilterCase{"[TIP_CONT] = 'P'", "20,55"},
        FilterCase{"COD_EMPR = 2", "-7.25,1000"},
        FilterCase{"COD_EMPR = '2'", "-7.25,1000"},  // the literal takes the field's type
        FilterCase{"2 = COD_EMPR", "-7.25,1000"},
        FilterCase{"COD_EMPR = 2.5", ""},  // no rounding to the field's type
        FilterCase{"COD_EMPR < 1.5", "100.5,20,0,55"}, FilterCase{"VAL_TRAN = '100.5'", "100.5"},
        FilterCase{"VAL_TRAN > 20", "100.5,1000,55"},
        FilterCase{"VAL_TRAN >= 20", "100.5,20,1000,55"}, FilterCase{"VAL_TRAN < 0", "-7.25"},
        FilterCase{"VAL_TRAN <= -7.25", "-7.25"},
        FilterCase{"VAL_TRAN > -7.3 AND VAL_TRAN < 1e1", "-7.25,0"},
        FilterCase{"20 < VAL_TRAN", "100.5,1000,55"}, FilterCase{"COD_CUEN > '233595'", "20,1000"},
        FilterCase{"COD_CUEN = 110505", "100.5,-7.25,55"},  // texts read as numbers
        FilterCase{"COD_TERC = 800", "100.5,0"},            // 'abc' is no number: no match
        FilterCase{"COD_TERC IS NULL", "20,1000"},
        FilterCase{"COD_TERC IS NOT NULL", "100.5,-7.25,0,55"},
        FilterCase{"COD_TERC <> '800'", "-7.25,55"},  // a null side is never true
        FilterCase{"NOT COD_TERC = '800'", "20,-7.25,1000,55"},
        FilterCase{"TIP_CONT = 'N' OR TIP_CONT = 'S' AND COD_EMPR = 2", "100.5,-7.25,1000"},
        FilterCase{"(TIP_CONT = 'N' OR TIP_CONT = 'S') AND COD_EMPR = 1", "100.5,0"},
        FilterCase{"NOT (TIP_CONT = 'N' OR TIP_CONT = 'P')", "0"},
        FilterCase{"FEC_PROC = '5/2/2024'", "-7.25,55"},
        FilterCase{"FEC_PROC > '5/2/2024' or FEC_PROC < '5/2/2024'", "100.5,20,0,1000"},
        FilterCase{"COD_CUEN = COD_TERC", ""}, FilterCase{"1 = 1", "100.5,20,-7.25,0,1000,55"},
        FilterCase{"'a' = 'b'", ""}, FilterCase{"  ", "100.5,20,-7.25,0,1000,55"}));

struct BadFilter {
  const char* expression;
  const char* names;  // a part of the message
};

// With the filter on, SetFilter parses at once. A failure must leave the old text, the row count
// and the cursor as they were, which is checked after each case.
TEST_F(FilterTest, BadExpressionRaisesNamingItAndKeepsTheView) {
  // Positions in the messages count from 1: in VAL_TRAN < %0 the percent sign is the 12th
  // character. Inside quotes it is ordinary text, so in the next case the one at 17 is refused and
  // not the one at 13.
  const BadFilter cases[] = {
      {"TIP_CONT = ", "TIP_CONT = "},
      {"NOPE = 'N'", "No se encontró el campo 'NOPE'"},
      {"TIP_CONT = 'N", "texto sin cerrar"},
      {"(TIP_CONT = 'N'", "se esperaba ')'"},
      {"TIP_CONT = 'N')", "')' inesperado"},
      {"TIP_CONT 'N'", "se esperaba un operador de comparación"},
      {"TIP_CONT = 'N' AND", "se esperaba un valor"},
      {"TIP_CONT == 'N'", "TIP_CONT == 'N'"},
      {"COD_EMPR = 'abc'", "'abc'"},
      {"COD_TERC IS 'x'", "se esperaba NULL"},
      {"TIP_CONT ! 'N'", "'!' inesperado"},
      // Found by fuzzing: a '%' in the expression took the position, "%3" was left.
      {"VAL_TRAN < %0", "\"VAL_TRAN < %0\": '%' inesperado en la posición 12"},
      {"TIP_CONT = '%1' %", "\"TIP_CONT = '%1' %\": '%' inesperado en la posición 17"},
      // Found by fuzzing: a character of two code units was cut in half in the message.
      {"TIP_CONT = 'N' \xF0\x9F\x98\x80", "'\xF0\x9F\x98\x80' inesperado en la posición 16"},
  };
  ds.SetFilter("TIP_CONT = 'P'");
  ds.SetFiltered(true);
  // Moves to the second of the two P rows, so that a view rebuilt by a failed SetFilter would show
  // as a changed RecNo.
  ds.Next();
  for (const BadFilter& c : cases) {
    try {
      ds.SetFilter(c.expression);
      ADD_FAILURE() << c.expression;
    } catch (const rtl::Exception& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.names))) << e.Message().toStdString();
    }
    EXPECT_EQ(ds.Filter(), "TIP_CONT = 'P'");
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.RecNo(), 2);
  }
  // Turning a bad filter on leaves the dataset unfiltered.
  ds.SetFiltered(false);
  // While the filter is off an unknown field raises nothing here; the error comes when the filter
  // is turned on.
  ds.SetFilter("NOPE = 1");
  EXPECT_THROW(ds.SetFiltered(true), rtl::EDatabaseError);
  EXPECT_FALSE(ds.Filtered());
  EXPECT_EQ(ds.RecordCount(), 6);
}

// Found by fuzzing: a few thousand "(" (or NOT) ran the parser's stack out.
TEST_F(FilterTest, DeepNestingIsRefusedNotOverflowed) {
  // Turned on first, so that each SetFilter below parses immediately.
  ds.SetFiltered(true);
  const QString comparison = QStringLiteral("TIP_CONT = 'N'");
  for (const QString& deep : {QString(3000, u'(') + comparison + QString(3000, u')'),
                              QStringLiteral("NOT ").repeated(1000) + comparison}) {
    try {
      ds.SetFilter(deep);
      ADD_FAILURE() << "accepted";
    } catch (const rtl::EDatabaseError& e) {
      EXPECT_TRUE(
          e.Message().contains(QStringLiteral(": demasiados niveles de anidación en la posición ")))
          << e.Message().left(80).toStdString();
    }
  }
  // 256 levels must still be accepted, and the result is the same three N rows as without
  // parentheses.
  ds.SetFilter(QString(256, u'(') + comparison + QString(256, u')'));
  EXPECT_EQ(ds.RecordCount(), 3);
}

TEST_F(FilterTest, FilterAndIndexWorkTogetherAndFollowEdits) {
  ds.SetFilter("TIP_CONT = 'N'");
  ds.SetFiltered(true);
  ds.SetIndexFieldNames("FEC_PROC");
  // Days 2, 3 and 3: the two rows of day 3 keep their row order.
  EXPECT_EQ(datatest::Column(ds, "VAL_TRAN"), "-7.25,100.5,1000");
  ds.First();
  ds.Edit();
  ds.FieldByName("TIP_CONT").SetAsString("P");  // leaves the filter
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 2);
  ds.Append();
  ds.FieldByName("TIP_CONT").SetAsString("N");
  ds.FieldByName("FEC_PROC").SetAsDateTime(rtl::EncodeDate(2024, 4, 30));
  ds.FieldByName("VAL_TRAN").SetAsFloat(1);
  ds.Post();
  // 30 April sorts before the other dates, so the new row goes to the front and the cursor follows
  // it there.
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(datatest::Column(ds, "VAL_TRAN"), "1,100.5,1000");
  ds.SetFiltered(false);
  EXPECT_EQ(ds.RecordCount(), 7);
}

TEST(FilterClosed, FilterSetBeforeOpenAppliesOnOpen) {
  data::TClientDataSet ds;
  // K is not defined yet; the name is looked up when the dataset opens.
  ds.SetFilter("K > 1");
  ds.SetFiltered(true);
  ds.FieldDefs().Add("K", data::TFieldType::Integer);
  ds.CreateDataSet();
  ds.AppendRecord({rtl::Variant(1)});
  ds.AppendRecord({rtl::Variant(2)});
  EXPECT_EQ(ds.RecordCount(), 1);
  ds.Close();
  // Closed again, so the bad text is stored without an error; Open then raises and must leave the
  // dataset inactive.
  ds.SetFilter("NOPE > 1");
  EXPECT_THROW(ds.Open(), rtl::EDatabaseError);
  EXPECT_FALSE(ds.Active());
}

// The normal form: keywords raised, fields in brackets, literals as written, parentheses
// only where the grouping needs them; it reads back to a filter of the same rows that
// prints the same.
TEST(FilterText, PrintsANormalFormThatReadsBackTheSame) {
  data::TClientDataSet ds;  // the fields' names and types
  ds.FieldDefs().Add("K", data::TFieldType::Integer);
  ds.FieldDefs().Add("T", data::TFieldType::String, 5);
  ds.CreateDataSet();
  std::vector<data::detail::Column> columns;
  // Column 0 is K and column 1 is T, in the order of the field definitions, because resolve hands
  // out the field's index as the column number.
  columns.emplace_back(data::TFieldType::Integer, 0);
  columns.emplace_back(data::TFieldType::String, 5);
  const std::pair<int, const char*> rows[] = {{1, "a'b"}, {2, "x"}, {3, nullptr}};
  for (const auto& [k, t] : rows) {
    columns[0].Push(rtl::Variant(k));
    if (t)
      columns[1].Push(rtl::Variant(QString::fromUtf8(t)));
    else
      columns[1].PushNull();
  }
  auto resolve = [&ds](const QString& name) -> std::pair<int, const data::TField*> {
    const data::TField* f = ds.FindField(name);
    if (!f) throw rtl::EDatabaseError(QStringLiteral("No se encontró el campo '%1'").arg(name));
    return {f->Index(), f};
  };
  // One digit for each of the three rows, 1 where it matches: "110" means rows 1 and 2. The loop
  // bound must follow the size of rows.
  auto matches = [&](const data::detail::FilterExpression& e) {
    QString out;
    for (std::uint32_t r = 0; r < 3; ++r) out += e.Matches(r) ? u'1' : u'0';
    return out;
  };
  // For an expression that must fail, printed holds the expected error message instead. Row 1 has
  // K = 1 and T = a'b, so it passes the first case through K = 1 alone, but fails the second,
  // where the parentheses make T = 'x' apply to it as well.
  const struct {
    const char* expression;
    const char* printed;
    const char* rows;
  } cases[] = {
      {"k = 1 or k=2 and t = 'x'", "[K] = 1 OR [K] = 2 AND [T] = 'x'", "110"},
      {"(k = 1 or k=2) and (t = 'x')", "([K] = 1 OR [K] = 2) AND [T] = 'x'", "010"},
      {"k = 1 and (k=2 and (t = 'x'))", "[K] = 1 AND ([K] = 2 AND [T] = 'x')", "000"},
      {"not (K >= 2)", "NOT [K] >= 2", "100"},
      {"not not (K >= 2 or k = 1)", "NOT NOT ([K] >= 2 OR [K] = 1)", "111"},
      {"T = 'a''b'", "[T] = 'a''b'", "100"},
      {"2 < k", "2 < [K]", "001"},
      {"t is not null and not t is null", "[T] IS NOT NULL AND NOT [T] IS NULL", "110"},
      {"1 = 1 AND k <> 1.5e0", "1 = 1 AND [K] <> 1.5e0", "111"},
      {"null is null or true = false", "NULL IS NULL OR TRUE = FALSE", "111"},
      // A name in brackets is a name, also when it spells a keyword.
      {"[not] = 1", "No se encontró el campo 'not'", ""},
      {"[K] = 1 AND [NULL] IS NULL", "No se encontró el campo 'NULL'", ""},
  };
  for (const auto& c : cases) {
    try {
      const data::detail::FilterExpression e(QString::fromUtf8(c.expression), columns, resolve);
      EXPECT_EQ(e.Text(), QString::fromUtf8(c.printed)) << c.expression;
      EXPECT_EQ(matches(e), QString::fromLatin1(c.rows)) << c.expression;
      // Parsing the printed form again must give the same text and the same rows, so a parenthesis
      // wrongly dropped in printing shows up here.
      const data::detail::FilterExpression again(e.Text(), columns, resolve);
      EXPECT_EQ(again.Text(), e.Text());
      EXPECT_EQ(matches(again), matches(e)) << c.expression;
    } catch (const rtl::Exception& ex) {
      // A valid expression that raises fails here too, since its message differs from the printed
      // form.
      EXPECT_EQ(ex.Message(), QString::fromUtf8(c.printed)) << c.expression;
    }
  }
}

}  // namespace
