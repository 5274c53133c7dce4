// The view kept across changes (the order of all rows by the index, filter answers kept
// per text) against the view a dataset gives that has never seen those changes.

#include "DataTest.h"

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using data::TClientDataSet;
using data::TFieldType;
using data::TLocateOption;
using rtl::Variant;

// K is unique and never null; T repeats a few texts, in two cases, and nulls; D has five
// dates and nulls; V is a number.
const char* const kTexts[] = {"N", "P", nullptr, "n", "S", "N", "Ab", "P"};

void AppendRow(TClientDataSet& ds, int i, int textShift) {
  ds.Append();
  ds.FieldByName("K").SetAsInteger(i + 1);
  if (const char* t = kTexts[(i * 5 + textShift) % 8]) ds.FieldByName("T").SetAsString(t);
  if (i % 11 != 4) ds.FieldByName("D").SetAsDateTime(rtl::EncodeDate(2024, 3, 1 + (i * 3) % 5));
  ds.FieldByName("V").SetAsFloat((i * 37) % 50 - 10);
  ds.Post();
}

void Fill(TClientDataSet& ds, int textShift = 0) {
  for (int i = 0; i < 48; ++i) AppendRow(ds, i, textShift);
}

// A filter on one text column is answered per text; the same filter with a second column
// read goes the general way, row by row: the reference for what the filter lets through.
QString GeneralWay(const QString& filter) {
  return filter.trimmed().isEmpty() ? filter : "K = K AND (" + filter + ")";
}

QList<int> Keys(TClientDataSet& ds) {
  QList<int> keys;
  for (ds.First(); !ds.Eof(); ds.Next()) keys << ds.FieldByName("K").AsInteger();
  return keys;
}

// The rows the filter passes in natural order, stably sorted by the index fields here.
QList<int> ExpectedOrder(TClientDataSet& ds) {
  TClientDataSet natural;
  natural.LoadFromXml(ds.SaveToXml());
  natural.SetFilter(GeneralWay(ds.Filter()));
  natural.SetFiltered(ds.Filtered());
  const QStringList index = ds.IndexFieldNames().split(u';', Qt::SkipEmptyParts);
  struct Row {
    int key;
    std::vector<Variant> values;
  };
  std::vector<Row> rows;
  for (natural.First(); !natural.Eof(); natural.Next()) {
    Row r{natural.FieldByName("K").AsInteger(), {}};
    for (const QString& f : index) r.values.push_back(natural.FieldByName(f).Value());
    rows.push_back(r);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    for (size_t j = 0; j < a.values.size(); ++j) {
      const Variant &x = a.values[j], &y = b.values[j];
      if (x.IsNull() || y.IsNull()) {
        if (x.IsNull() != y.IsNull()) return x.IsNull();
        continue;
      }
      const int c = x.IsString() ? QString::compare(x.ToString(), y.ToString(), Qt::CaseSensitive)
                                 : x.Compare(y);
      if (c != 0) return c < 0;
    }
    return false;
  });
  QList<int> keys;
  for (const Row& r : rows) keys << r.key;
  return keys;
}

struct Probe {
  const char* fields;
  Variant values;
  data::TLocateOptions options;
};

// Where each probe lands (0: not found); twice each, the second through the hashed index.
QList<int> Locates(TClientDataSet& ds) {
  const Variant march2 = Variant::FromDateTime(rtl::EncodeDate(2024, 3, 2));
  const Probe probes[] = {
      {"T", Variant("N"), {}},
      {"T", Variant("n"), TLocateOption::CaseInsensitive},
      {"T", Variant("a"), TLocateOption::CaseInsensitive | TLocateOption::PartialKey},
      {"T", Variant::Null(), {}},
      {"D", march2, {}},
      {"T;D", Variant(rtl::VariantArray{Variant("P"), march2}), {}},
  };
  QList<int> found;
  for (const Probe& p : probes)
    for (int pass = 0; pass < 2; ++pass)
      found << (ds.Locate(p.fields, p.values, p.options) ? ds.RecNo() : 0);
  return found;
}

void ExpectSameAsFresh(TClientDataSet& ds, const QString& step) {
  SCOPED_TRACE(step.toStdString());
  TClientDataSet fresh;
  fresh.LoadFromXml(ds.SaveToXml());
  fresh.SetIndexFieldNames(ds.IndexFieldNames());
  fresh.SetFilter(ds.Filter());
  fresh.SetFiltered(ds.Filtered());
  const QList<int> expected = ExpectedOrder(ds);
  EXPECT_EQ(ds.RecordCount(), expected.size());
  EXPECT_EQ(Keys(ds), expected);
  EXPECT_EQ(Keys(fresh), expected);
  EXPECT_EQ(Locates(ds), Locates(fresh));
}

struct Step {
  QString name;
  std::function<void(TClientDataSet&)> apply;
};

Step Filter(const QString& text) {
  return {"filter " + text, [text](TClientDataSet& ds) {
            ds.SetFilter(text);
            ds.SetFiltered(true);
          }};
}
Step Unfiltered() {
  return {"no filter", [](TClientDataSet& ds) { ds.SetFiltered(false); }};
}
Step Index(const QString& names) {
  return {"index " + names, [names](TClientDataSet& ds) { ds.SetIndexFieldNames(names); }};
}
Step Edit(int key, const QString& field, const Variant& value) {
  return {QStringLiteral("edit %1 of %2").arg(field).arg(key), [=](TClientDataSet& ds) {
            ASSERT_TRUE(ds.Locate("K", key));
            ds.Edit();
            ds.FieldByName(field).SetValue(value);
            ds.Post();
          }};
}
Step InsertBefore(int key, const QString& text) {
  return {QStringLiteral("insert before %1").arg(key), [=](TClientDataSet& ds) {
            ASSERT_TRUE(ds.Locate("K", key));
            ds.Insert();
            ds.FieldByName("K").SetAsInteger(100 + key);
            ds.FieldByName("T").SetAsString(text);
            ds.FieldByName("D").SetAsDateTime(rtl::EncodeDate(2024, 3, 3));
            ds.Post();
          }};
}
Step Delete(int key) {
  return {QStringLiteral("delete %1").arg(key), [=](TClientDataSet& ds) {
            ASSERT_TRUE(ds.Locate("K", key));
            ds.Delete();
          }};
}
// Emptied and filled again with the texts shifted: each text code now names another text.
Step Refill() {
  return {"emptied and refilled", [](TClientDataSet& ds) {
            ds.EmptyDataSet();
            Fill(ds, 3);
          }};
}

struct ViewCase {
  const char* name;
  std::vector<Step> steps;
};
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class ViewTest : public datatest::LocaleTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewTest, MatchesAFreshDatasetAfterEveryStep) {
  TClientDataSet ds;
  ds.FieldDefs().Add("K", TFieldType::Integer);
  ds.FieldDefs().Add("T", TFieldType::String, 3);
  ds.FieldDefs().Add("D", TFieldType::DateTime);
  ds.FieldDefs().Add("V", TFieldType::Float);
  ds.CreateDataSet();
  Fill(ds);
  ExpectSameAsFresh(ds, "filled");
  for (const Step& step : GetParam().steps) {
    step.apply(ds);
    ExpectSameAsFresh(ds, step.name);
  }
}

const char* const kExportTypes = "T IS NULL OR NOT (T = 'N' OR T = 'P' OR T = 'S')";

INSTANTIATE_TEST_SUITE_P(
    Sequences, ViewTest,
    ::testing::Values(
        // The export's order of changes: no type first, then a date index and each type.
        ViewCase{"ExportSequence",
                 {Filter(kExportTypes), Unfiltered(), Index("D"), Filter("T = 'N'"), Index("D"),
                  Filter("T = 'P'"), Index("D"), Filter("T = 'S'"), Unfiltered(), Index("")}},
        // Answers per text: nulls, case, comparisons, a text read as a number.
        ViewCase{"OneTextColumn",
                 {Index("D"), Filter("T IS NULL"), Filter("T IS NOT NULL AND T <> 'N'"),
                  Filter("T > 'N'"), Filter("T = 'n' OR T = 'Ab'"), Filter("T = 1"),
                  Filter("NOT (T = 'P')")}},
        // Two columns read: the general way, with the cached order under it.
        ViewCase{"TwoColumns",
                 {Index("D"), Filter("T = 'N' AND V > 10"), Filter("T = 'P' OR D IS NULL"),
                  Index("T;D"), Filter("K < 5"), Index("K"), Unfiltered()}},
        // An edit of an indexed field after the order was kept, then other filters over it.
        ViewCase{"EditsAfterTheOrderWasKept",
                 {Index("D"), Filter("T = 'N'"),
                  Edit(1, "D", Variant::FromDateTime(rtl::EncodeDate(2024, 2, 1))),
                  Filter("T = 'P'"), Unfiltered(), Edit(4, "T", Variant("N")), Filter("T = 'N'"),
                  Index("D"), Edit(4, "D", Variant::Null()), Index("D"), Unfiltered()}},
        ViewCase{"InsertsAndDeletes",
                 {Index("T"), Filter("T = 'S'"), Unfiltered(), InsertBefore(10, "S"),
                  Filter("T = 'S'"), Delete(110), Index("T"), Unfiltered(), Delete(1),
                  InsertBefore(3, "zz"), Index(""), Index("T;D"), Filter(kExportTypes)}},
        // A filter and an order kept across the rows being emptied and loaded again.
        ViewCase{"RowsReplaced",
                 {Index("D"), Filter("T = 'N'"), Refill(), Filter("T = 'P'"), Unfiltered(),
                  Filter("T IS NULL"), Refill()}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
