/*
 * Drives an in-memory dataset through navigation, editing, indexing, searching, derived fields,
 * notifications and loading. Tests built on DataSetTest start on the first of six rows that SetUp
 * puts into ds; the others make small datasets of their own. A change goes through Edit, Insert or
 * Append, then the field setters, then Post or Cancel, and the cursor, the index order and later
 * searches must agree with it afterwards. Small subclasses reach the protected calls, where rows
 * are loaded in the order BeginLoad, LoadRow, EndLoad.
 */
#include "DataTest.h"

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

using data::TClientDataSet;
using data::TDataSet;
using data::TFieldType;
using data::TLocateOption;
using rtl::Variant;

namespace {

// The expected values below follow from these rows, in fetch order. COD_CUEN: 110505, 510506,
// 110505, 233595, 510506, 110505. COD_EMPR: 1, 1, 2, 1, 2, 1. TIP_CONT: N, P, N, S, N, P.
// VAL_TRAN: 100.5, 20, -7.25, 0, 1000, 55. Changing one of them in FillMovements shifts record
// numbers in many tests.
class DataSetTest : public datatest::LocaleTest {
 protected:
  void SetUp() override {
    // The override hides the base set-up, so it has to be called here, before the rows are filled.
    LocaleTest::SetUp();
    datatest::FillMovements(ds);
  }
  TClientDataSet ds;
};

TEST_F(DataSetTest, NavigatesTheFetchOrder) {
  EXPECT_EQ(ds.RecordCount(), 6);
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  ds.Next();
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_FALSE(ds.Bof());
  ds.Last();
  EXPECT_EQ(ds.RecNo(), 6);
  EXPECT_TRUE(ds.Eof());
  ds.Next();  // past the end stays on the last row
  EXPECT_EQ(ds.RecNo(), 6);
  ds.Prior();
  EXPECT_EQ(ds.RecNo(), 5);
  EXPECT_FALSE(ds.Eof());
  ds.First();
  // Mirror of the step past the end: Prior on the first row stays there and leaves Bof set.
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(datatest::Column(ds, "COD_CUEN"), "110505,510506,110505,233595,510506,110505");
}

TEST_F(DataSetTest, EmptyDatasetReadsNullAndRefusesEdit) {
  ds.EmptyDataSet();
  EXPECT_TRUE(ds.Active());
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.Bof());
  // An open dataset without rows is at record 0; a closed one reports -1, as the subclass test
  // further down shows.
  EXPECT_EQ(ds.RecNo(), 0);
  EXPECT_TRUE(ds.FieldByName("COD_CUEN").IsNull());
  EXPECT_EQ(ds.FieldByName("COD_EMPR").AsInteger(), 0);
  EXPECT_THROW(ds.Edit(), rtl::EDatabaseError);
  EXPECT_THROW(ds.Delete(), rtl::EDatabaseError);
}

TEST_F(DataSetTest, FieldsAreFoundWithoutRegardToCase) {
  EXPECT_EQ(&ds.FieldByName("cod_cuen"), &ds.FieldByName("COD_CUEN"));
  EXPECT_EQ(ds.FindField("nope"), nullptr);
  try {
    ds.FieldByName("NO_EXISTE");
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("No se encontró el campo 'NO_EXISTE'"));
  }
  // Field positions run from 0 to 5, so 6 is the first one out of range.
  EXPECT_THROW(ds.Fields(6), rtl::EListError);
}

TEST_F(DataSetTest, InsertGoesBeforeTheCurrentRowAppendAtTheEnd) {
  ds.SetRecNo(3);
  ds.Insert();
  ds.FieldByName("COD_CUEN").SetAsString("INS");
  ds.Post();
  // The new row takes position 3 and the old third row moves to 4. With seven rows now present,
  // the appended one becomes number 8.
  EXPECT_EQ(ds.RecNo(), 3);
  ds.Append();
  ds.FieldByName("COD_CUEN").SetAsString("APP");
  ds.Post();
  EXPECT_EQ(ds.RecNo(), 8);
  EXPECT_EQ(datatest::Column(ds, "COD_CUEN"), "110505,510506,INS,110505,233595,510506,110505,APP");
}

TEST_F(DataSetTest, CancelAndDeleteKeepTheRest) {
  ds.SetRecNo(2);
  ds.Edit();
  ds.FieldByName("COD_CUEN").SetAsString("CHANGED");
  EXPECT_EQ(ds.FieldByName("COD_CUEN").AsString(), "CHANGED");
  // While editing, the field shows the pending value and OldValue still gives the stored one,
  // which Cancel brings back.
  EXPECT_EQ(ds.FieldByName("COD_CUEN").OldValue().ToString(), "510506");
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("COD_CUEN").AsString(), "510506");
  ds.Delete();
  // After a delete the number stays and the following row moves up into it.
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_EQ(ds.RecordCount(), 5);
  EXPECT_EQ(datatest::Column(ds, "COD_CUEN"), "110505,110505,233595,510506,110505");
  ds.Last();
  ds.Delete();
  // No row follows the deleted last one, so the cursor steps back from 5 to 4.
  EXPECT_EQ(ds.RecNo(), 4);
  // Post needs a pending edit or insert; in plain browsing it raises.
  EXPECT_THROW(ds.Post(), rtl::EDatabaseError);
}

TEST_F(DataSetTest, BadValueRaisesAndChangesNothing) {
  ds.Edit();
  EXPECT_THROW(ds.FieldByName("COD_EMPR").SetAsString("abc"), rtl::EConvertError);
  // 70000 is a proper integer but outside the field's range, and it is refused, not wrapped.
  EXPECT_THROW(ds.FieldByName("COD_EMPR").SetAsInteger(70000), rtl::EConvertError);
  EXPECT_THROW(ds.FieldByName("FEC_PROC").SetAsString("32/13/2024"), rtl::EConvertError);
  // The failed setters leave the edit open, so Post still works and stores the row unchanged.
  ds.Post();
  EXPECT_EQ(ds.FieldByName("COD_EMPR").AsInteger(), 1);
  EXPECT_THROW(ds.FieldByName("COD_EMPR").SetAsInteger(3), rtl::EDatabaseError);  // not editing
}

// --- field conversions

struct ConversionCase {
  TFieldType type;
  int size;
  Variant in;
  const char* asString;
  // Compared only for numeric and date-time types; the 0 in the text and Boolean cases is a
  // filler.
  double asFloat;
};

class FieldConversionTest : public datatest::LocaleTest,
                            public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(FieldConversionTest, StoresAndReadsBack) {
  const ConversionCase& c = GetParam();
  TClientDataSet ds;
  ds.FieldDefs().Add("F", c.type, c.size);
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName("F").SetValue(c.in);
  ds.Post();
  const data::TField& f = ds.FieldByName("F");
  EXPECT_EQ(f.AsString(), QString::fromUtf8(c.asString));
  if (data::IsNumericType(c.type) || data::IsDateTimeType(c.type)) {
    EXPECT_DOUBLE_EQ(f.AsFloat(), c.asFloat);
  }
}

// Bounded texts are cut to their size, also when they come from a number: 12345678 becomes
// "12345". A memo ignores its size of 3. Currency keeps four decimals, so 1.23456 becomes 1.2346.
// A Date drops the time, 45000.75 becoming 45000, while a DateTime keeps it, .5 being noon. Null
// gives an empty text and 0.
INSTANTIATE_TEST_SUITE_P(
    Types, FieldConversionTest,
    ::testing::Values(
        ConversionCase{TFieldType::String, 5, Variant("abcdefgh"), "abcde", 0},
        ConversionCase{TFieldType::String, 5, Variant(12345678), "12345", 0},
        ConversionCase{TFieldType::WideString, 3, Variant(QStringLiteral("ñandú")), "ñan", 0},
        ConversionCase{TFieldType::Memo, 3, Variant("long memo text"), "long memo text", 0},
        ConversionCase{TFieldType::SmallInt, 0, Variant("42"), "42", 42},
        ConversionCase{TFieldType::SmallInt, 0, Variant(-7.0), "-7", -7},
        ConversionCase{TFieldType::Integer, 0, Variant(2.5), "2", 2},  // halves to even
        ConversionCase{TFieldType::LargeInt, 0, Variant(std::int64_t{9000000000}), "9000000000",
                       9e9},
        ConversionCase{TFieldType::Float, 0, Variant("2.5"), "2.5", 2.5},
        ConversionCase{TFieldType::Currency, 0, Variant(1.23456), "1.2346", 1.2346},
        ConversionCase{TFieldType::Date, 0, Variant::FromDateTime(45000.75), "3/15/2023", 45000},
        ConversionCase{TFieldType::DateTime, 0, Variant::FromDateTime(45000.5),
                       "3/15/2023 12:00:00 PM", 45000.5},
        ConversionCase{TFieldType::Boolean, 0, Variant("true"), "True", 0},
        ConversionCase{TFieldType::Integer, 0, Variant::Null(), "", 0}));

TEST_F(DataSetTest, DisplayFormatShapesTheGridText) {
  data::TField& val = ds.FieldByName("VAL_TRAN");
  data::TField& fec = ds.FieldByName("FEC_PROC");
  val.SetDisplayFormat("#,##0.00");
  fec.SetDisplayFormat("yyyy-mm-dd");
  // The format affects display only; AsString keeps the plain text, so code that reads values does
  // not depend on the grid's settings.
  EXPECT_EQ(val.AsString(), "100.5");
  EXPECT_EQ(val.DisplayText(), "100.50");
  // Rows count from 0 here, unlike RecNo: 4 is the fifth row, with 1000. The call leaves the
  // current row alone.
  EXPECT_EQ(ds.DisplayTextAt(4, val.Index()), "1,000.00");
  EXPECT_EQ(ds.DisplayTextAt(0, fec.Index()), "2024-05-03");
  EXPECT_EQ(ds.DisplayTextAt(1, ds.FieldByName("COD_TERC").Index()), "");
  // The six rows have positions 0 to 5, so 6 raises.
  EXPECT_THROW(ds.ValueAt(6, 0), rtl::EListError);
}

TEST_F(DataSetTest, NullReadsAsZeroAndEmptyText) {
  ds.SetRecNo(2);
  const data::TField& terc = ds.FieldByName("COD_TERC");
  EXPECT_TRUE(terc.IsNull());
  EXPECT_EQ(terc.AsString(), "");
  EXPECT_EQ(terc.AsInteger(), 0);
  EXPECT_EQ(terc.AsFloat(), 0.0);
  EXPECT_TRUE(terc.Value().IsNull());
  ds.Edit();
  ds.FieldByName("VAL_TRAN").Clear();
  ds.Post();
  EXPECT_TRUE(ds.FieldByName("VAL_TRAN").IsNull());
  EXPECT_EQ(ds.FieldByName("VAL_TRAN").AsFloat(), 0.0);
}

// --- index

TEST_F(DataSetTest, IndexIsAscendingAndStable) {
  ds.SetIndexFieldNames("TIP_CONT");
  EXPECT_EQ(datatest::Column(ds, "TIP_CONT"), "N,N,N,P,P,S");
  // equal keys keep the fetch order
  EXPECT_EQ(datatest::Column(ds, "COD_CUEN"), "110505,110505,510506,510506,110505,233595");
  ds.SetIndexFieldNames("cod_empr;FEC_PROC");
  // The four rows of COD_EMPR 1 come first, ordered by date among themselves, then the two of
  // COD_EMPR 2. Key names are matched without regard to case.
  EXPECT_EQ(datatest::Column(ds, "COD_CUEN"), "510506,233595,110505,110505,110505,510506");
  ds.SetIndexFieldNames("COD_TERC");  // nulls first
  EXPECT_EQ(datatest::Column(ds, "COD_TERC"), ",,800,800,900,abc");
  ds.SetIndexFieldNames("");
  EXPECT_EQ(datatest::Column(ds, "COD_CUEN"), "110505,510506,110505,233595,510506,110505");
}

TEST_F(DataSetTest, IndexPlacesPostedRowsAndRefusesUnknownFields) {
  ds.SetIndexFieldNames("VAL_TRAN");
  EXPECT_EQ(datatest::Column(ds, "VAL_TRAN"), "-7.25,0,20,55,100.5,1000");
  ds.Append();
  ds.FieldByName("VAL_TRAN").SetAsFloat(30);
  ds.Post();
  // 30 falls after -7.25, 0 and 20. The cursor follows the posted row to its sorted place, number
  // 4.
  EXPECT_EQ(ds.RecNo(), 4);
  ds.First();
  ds.Edit();
  ds.FieldByName("VAL_TRAN").SetAsFloat(5000);
  ds.Post();
  // The edited row goes from the lowest value to the highest, and the cursor moves with it from 1
  // to 7.
  EXPECT_EQ(ds.RecNo(), 7);
  EXPECT_THROW(ds.SetIndexFieldNames("VAL_TRAN;NOPE"), rtl::EDatabaseError);
  // One unknown name refuses the whole list, and the index in force before the call stays, with
  // its order.
  EXPECT_EQ(ds.IndexFieldNames(), "VAL_TRAN");
  EXPECT_EQ(datatest::Column(ds, "VAL_TRAN"), "0,20,30,55,100.5,1000,5000");
}

TEST_F(DataSetTest, InsertedRowsTakeTheirPlaceAmongEqualKeys) {
  ds.SetRecNo(3);  // 110505 N, the second N
  ds.Insert();
  ds.FieldByName("COD_CUEN").SetAsString("INS");
  ds.FieldByName("TIP_CONT").SetAsString("N");
  ds.Post();
  ds.SetIndexFieldNames("TIP_CONT");
  // Equal keys follow the place of insertion, not the time: INS was put before the second N, so it
  // sorts between the first N and the second, although it was added last.
  EXPECT_EQ(datatest::Column(ds, "COD_CUEN"), "110505,INS,110505,510506,510506,110505,233595");
  ds.First();
  // Deleting through the index removes that row from the fetch order too, as the reset below
  // shows.
  ds.Delete();  // the first N
  ds.SetIndexFieldNames("");
  EXPECT_EQ(datatest::Column(ds, "COD_CUEN"), "510506,INS,110505,233595,510506,110505");
}

TEST_F(DataSetTest, TwoRunsOverTheSameRowsGiveTheSameOrder) {
  TClientDataSet other;
  datatest::FillMovements(other);
  ds.SetIndexFieldNames("COD_EMPR");
  other.SetIndexFieldNames("COD_EMPR");
  EXPECT_EQ(datatest::Column(ds, "VAL_TRAN"), datatest::Column(other, "VAL_TRAN"));
}

// --- locate

struct LocateCase {
  // Field names separated by semicolons. With more than one, values holds an array with one entry
  // per name, in the same order.
  const char* keys;
  Variant values;
  data::TLocateOptions options;
  int recNo;  // 0: not found
};

class LocateTest : public DataSetTest, public ::testing::WithParamInterface<LocateCase> {};

TEST_P(LocateTest, FindsTheFirstMatchOrStaysPut) {
  const LocateCase& c = GetParam();
  ds.SetRecNo(4);
  // Twice: the second search goes through the hashed index.
  for (int pass = 0; pass < 3; ++pass) {
    // Each pass starts again from row 4, since a hit moves the cursor. Finding row 1 from here
    // shows that the search covers rows before the current one, and a miss must leave 4.
    ds.SetRecNo(4);
    const bool found = ds.Locate(c.keys, c.values, c.options);
    EXPECT_EQ(found, c.recNo != 0) << "pass " << pass;
    EXPECT_EQ(ds.RecNo(), c.recNo != 0 ? c.recNo : 4) << "pass " << pass;
  }
}

static Variant Keys(std::initializer_list<Variant> v) { return Variant(rtl::VariantArray(v)); }

// Where several rows match, the lowest record number is expected. COD_EMPR 2 is found given as
// text or as 2.0, but 2.5 finds nothing. "5105" matches 510506 only with PartialKey, and "ABC"
// matches "abc" only with CaseInsensitive. A null key finds the first null, row 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocateTest,
    ::testing::Values(
        LocateCase{"COD_CUEN", Variant("110505"), {}, 1},
        LocateCase{"cod_cuen", Variant("233595"), {}, 4},
        LocateCase{"COD_CUEN", Variant("999"), {}, 0},
        LocateCase{"COD_EMPR;COD_CUEN", Keys({Variant(2), Variant("510506")}), {}, 5},
        LocateCase{"COD_EMPR;COD_CUEN;TIP_CONT",
                   Keys({Variant(1), Variant("110505"), Variant("P")}),
                   {},
                   6},
        LocateCase{"COD_EMPR;COD_CUEN;TIP_CONT",
                   Keys({Variant(1), Variant("110505"), Variant("X")}),
                   {},
                   0},
        LocateCase{"COD_EMPR", Variant("2"), {}, 3},  // text read as a number
        LocateCase{"COD_EMPR", Variant(2.0), {}, 3},
        LocateCase{"COD_EMPR", Variant(2.5), {}, 0},  // no rounding to the field's type
        LocateCase{"VAL_TRAN", Variant("-7.25"), {}, 3}, LocateCase{"VAL_TRAN", Variant(55), {}, 6},
        LocateCase{"COD_EMPR", Variant("x"), {}, 0},  // converts to nothing: no match
        LocateCase{"COD_TERC", Variant("ABC"), {}, 0},
        LocateCase{"COD_TERC", Variant("ABC"), TLocateOption::CaseInsensitive, 6},
        LocateCase{"COD_CUEN", Variant("5105"), TLocateOption::PartialKey, 2},
        LocateCase{"COD_CUEN", Variant("5105"), {}, 0},
        LocateCase{"COD_TERC", Variant::Null(), {}, 2},
        LocateCase{"COD_TERC", Variant(900), {}, 3},  // number against texts
        LocateCase{"FEC_PROC", Variant::FromDateTime(rtl::EncodeDate(2024, 5, 2)), {}, 3}));

TEST_F(DataSetTest, LocateSeesChangesAfterTheIndexWasBuilt) {
  // Repeating the search gets the hashed index built before the row is changed.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(ds.Locate("COD_CUEN;TIP_CONT", Keys({Variant("233595"), Variant("S")})));
  ds.Edit();
  ds.FieldByName("TIP_CONT").SetAsString("N");
  ds.Post();
  // The old key is searched twice, so a stale entry would show in the search right after the
  // change and in the one after that.
  EXPECT_FALSE(ds.Locate("COD_CUEN;TIP_CONT", Keys({Variant("233595"), Variant("S")})));
  EXPECT_FALSE(ds.Locate("COD_CUEN;TIP_CONT", Keys({Variant("233595"), Variant("S")})));
  ds.First();
  EXPECT_TRUE(ds.Locate("COD_CUEN;TIP_CONT", Keys({Variant("233595"), Variant("N")})));
  EXPECT_EQ(ds.RecNo(), 4);
  ds.SetIndexFieldNames("VAL_TRAN");  // positions move: the index must follow
  EXPECT_TRUE(ds.Locate("COD_CUEN;TIP_CONT", Keys({Variant("233595"), Variant("N")})));
  EXPECT_TRUE(ds.Locate("COD_CUEN;TIP_CONT", Keys({Variant("233595"), Variant("N")})));
  // This row's VAL_TRAN is 0, second after -7.25, so the same row is now number 2 instead of 4.
  EXPECT_EQ(ds.RecNo(), 2);
  // Two field names need an array of two values; a single value raises instead of matching on the
  // first field.
  EXPECT_THROW(ds.Locate("COD_CUEN;TIP_CONT", Variant("x")), rtl::EDatabaseError);
  EXPECT_THROW(ds.Locate("NOPE", Variant("x")), rtl::EDatabaseError);
}

TEST_F(DataSetTest, LookupDoesNotMoveTheCursor) {
  ds.SetRecNo(2);
  // The match is row 4 and the cursor stands on 2, so a search that moved it would show in the
  // last check.
  EXPECT_EQ(ds.Lookup("COD_CUEN", Variant("233595"), "VAL_TRAN").ToDouble(), 0.0);
  EXPECT_EQ(ds.Lookup("COD_EMPR;TIP_CONT", Keys({Variant(2), Variant("N")}), "VAL_TRAN").ToDouble(),
            -7.25);
  EXPECT_TRUE(ds.Lookup("COD_CUEN", Variant("nada"), "VAL_TRAN").IsNull());
  EXPECT_EQ(ds.RecNo(), 2);
}

// --- calculated and look-up fields

TEST(DataSetCalc, CalculatedFieldsAreComputedOnlyForRowsRead) {
  TClientDataSet ds;
  ds.FieldDefs().Add("N", TFieldType::Integer);
  data::TField& twice = ds.AddCalculatedField("TWICE", TFieldType::Integer);
  twice.SetDisplayLabel("Twice N");
  int calls = 0;
  ds.OnCalcFields = [&](TDataSet& d) {
    ++calls;
    d.FieldByName("TWICE").SetAsInteger(d.FieldByName("N").AsInteger() * 2);
  };
  ds.CreateDataSet();
  for (int i = 0; i < 1000; ++i) ds.AppendRecord({Variant(i)});
  // Calls made while the rows were appended are discarded, so the counts below come from reads
  // alone.
  calls = 0;
  ds.SetRecNo(10);
  // Row 10 holds 9, so the result is 18. The second read of the same row must not run the handler
  // again.
  EXPECT_EQ(ds.FieldByName("TWICE").AsInteger(), 18);
  EXPECT_EQ(ds.FieldByName("twice").AsInteger(), 18);
  EXPECT_EQ(calls, 1);
  for (int r = 500; r < 540; ++r) EXPECT_EQ(ds.ValueAt(r, twice.Index()).ToInt32(), 2 * r);
  // One call for row 10 and one for each of the forty rows read by position, 500 to 539.
  EXPECT_EQ(calls, 41);
  EXPECT_EQ(twice.DisplayLabel(), "Twice N");
  EXPECT_EQ(ds.FieldByName("N").DisplayLabel(), "N");
  EXPECT_THROW(twice.SetAsInteger(3), rtl::EDatabaseError);  // only inside OnCalcFields
}

TEST(DataSetCalc, LookupDatasetGoingFirstLeavesANullField) {
  TClientDataSet movs;
  {
    TClientDataSet companies;
    companies.FieldDefs().Add("COD_EMPR", TFieldType::SmallInt);
    companies.FieldDefs().Add("NOM_EMPR", TFieldType::String, 40);
    companies.CreateDataSet();
    companies.AppendRecord({Variant(1), Variant("Uno")});
    movs.FieldDefs().Add("COD_EMPR", TFieldType::SmallInt);
    movs.AddLookupField("NOMBRE", TFieldType::String, 40, "COD_EMPR", &companies, "COD_EMPR",
                        "NOM_EMPR");
    movs.CreateDataSet();
    movs.AppendRecord({Variant(1)});
    EXPECT_EQ(movs.FieldByName("NOMBRE").AsString(), "Uno");
  }
  // The companies dataset has been destroyed while movs still refers to it. The field must drop
  // its pointer, and the "Uno" read before must not remain as a kept value.
  EXPECT_EQ(movs.FieldByName("NOMBRE").LookupDataSet(), nullptr);
  EXPECT_TRUE(movs.FieldByName("NOMBRE").IsNull());
}

TEST(DataSetCalc, LookupFieldShowsTheOtherDatasetsResult) {
  TClientDataSet companies;
  companies.FieldDefs().Add("COD_EMPR", TFieldType::SmallInt);
  companies.FieldDefs().Add("NOM_EMPR", TFieldType::String, 40);
  companies.CreateDataSet();
  companies.AppendRecord({Variant(1), Variant("Uno S.A.")});
  companies.AppendRecord({Variant(2), Variant("Dos Ltda.")});
  companies.First();

  TClientDataSet movs;
  movs.FieldDefs().Add("COD_EMPR", TFieldType::SmallInt);
  movs.AddLookupField("DtfNmbEmpresa", TFieldType::String, 5, "COD_EMPR", &companies, "COD_EMPR",
                      "NOM_EMPR");
  movs.CreateDataSet();
  movs.AppendRecord({Variant(2)});
  movs.AppendRecord({Variant(3)});
  movs.AppendRecord({Variant::Null()});
  movs.First();
  // The look-up field has its own size of 5, shorter than the 40 of the source field.
  EXPECT_EQ(movs.FieldByName("DtfNmbEmpresa").AsString(), "Dos L");  // cut to the size
  movs.Next();
  // 3 has no match in companies, and the third row has no key at all; both give null and not an
  // error.
  EXPECT_TRUE(movs.FieldByName("DtfNmbEmpresa").IsNull());
  movs.Next();
  EXPECT_TRUE(movs.FieldByName("DtfNmbEmpresa").IsNull());
  // Three rows were looked up and the cursor of companies still stands where First put it.
  EXPECT_EQ(companies.RecNo(), 1);
  // A change in the look-up dataset shows at the next read, whatever index it built.
  movs.First();
  // Repeated reads give the look-up a chance to build a search index or keep its result before the
  // source row changes.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(movs.FieldByName("DtfNmbEmpresa").AsString(), "Dos L");
  companies.Last();
  companies.Edit();
  companies.FieldByName("NOM_EMPR").SetAsString("Nueva");
  companies.Post();
  EXPECT_EQ(movs.FieldByName("DtfNmbEmpresa").AsString(), "Nueva");
  // The field survives a reopen.
  movs.Close();
  movs.CreateDataSet();
  EXPECT_NE(movs.FindField("DtfNmbEmpresa"), nullptr);
}

// --- controls and observers

struct CountingObserver : data::TDataSetObserver {
  int changes = 0, scrolls = 0;
  // The event kind alone decides the counter: Scrolled goes to scrolls and any other kind to
  // changes.
  void DataSetChanged(TDataSet&, data::TDataSetEvent e, int) override {
    (e == data::TDataSetEvent::Scrolled ? scrolls : changes)++;
  }
};

TEST_F(DataSetTest, DisabledControlsHearOneChangeAtTheOutermostEnable) {
  CountingObserver o;
  ds.AddObserver(&o);
  ds.DisableControls();
  // Disabling nests, so two calls need two EnableControls before anything is reported.
  ds.DisableControls();
  EXPECT_TRUE(ds.ControlsDisabled());
  ds.Edit();
  ds.FieldByName("VAL_TRAN").SetAsFloat(1);
  ds.Post();
  ds.Next();
  ds.Delete();
  ds.EnableControls();
  // The inner enable must stay silent although a post, a move and a delete are waiting.
  EXPECT_EQ(o.changes, 0);
  EXPECT_TRUE(ds.ControlsDisabled());
  ds.EnableControls();
  EXPECT_FALSE(ds.ControlsDisabled());
  EXPECT_EQ(o.changes, 1);
  EXPECT_EQ(o.scrolls, 0);
  // Six rows less one leaves five with the cursor on 2, so this move and the two later ones really
  // change the row.
  ds.Next();
  EXPECT_EQ(o.scrolls, 1);
  ds.DisableControls();
  ds.Next();  // a move alone is news too
  ds.EnableControls();
  EXPECT_EQ(o.changes, 2);
  // ds belongs to the fixture and outlives o, so the observer has to be removed before the test
  // returns.
  ds.RemoveObserver(&o);
  ds.Next();
  EXPECT_EQ(o.scrolls, 1);
}

TEST_F(DataSetTest, EventsRunInOrder) {
  QStringList log;
  ds.BeforePost = [&](TDataSet&) { log << "BeforePost"; };
  ds.AfterPost = [&](TDataSet&) { log << "AfterPost"; };
  // The handler runs when the record is appended and before it is posted, so it can fill in
  // defaults; the N it sets is stored by Post.
  ds.OnNewRecord = [&](TDataSet& d) {
    log << "OnNewRecord";
    d.FieldByName("TIP_CONT").SetAsString("N");
  };
  ds.AfterScroll = [&](TDataSet&) { log << "AfterScroll"; };
  ds.Append();
  ds.Post();
  ds.Last();
  // AfterScroll comes once and after AfterPost, so Append itself reports no scroll.
  EXPECT_EQ(log.join(','), "OnNewRecord,BeforePost,AfterPost,AfterScroll");
  EXPECT_EQ(ds.FieldByName("TIP_CONT").AsString(), "N");
}

TEST(DataSetRequired, MissingRequiredValueRefusesThePost) {
  TClientDataSet ds;
  ds.FieldDefs().Add("K", TFieldType::Integer, 0, true);
  ds.CreateDataSet();
  ds.Append();
  try {
    ds.Post();
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("El campo 'K' debe tener un valor"));
  }
  // A refused Post leaves the new record pending, so its value can still be supplied or the record
  // cancelled.
  EXPECT_EQ(ds.State(), data::TDataSetState::Insert);
  ds.Cancel();
  EXPECT_TRUE(ds.IsEmpty());
}

// --- subclasses that load rows themselves

class LoadedDataSet : public TDataSet {
 public:
  int rows = 3;
  bool fail = false;

 protected:
  // Runs on each Open and reads rows and fail at that moment, so a test changes them while the
  // dataset is closed. LoadRow takes one value per field in the order of defs.
  void DoOpen() override {
    data::TFieldDefs defs;
    defs.Add("ID", TFieldType::Integer);
    defs.Add("NAME", TFieldType::String, 4);
    BeginLoad(defs);
    for (int i = 0; i < rows; ++i) LoadRow({Variant(i), Variant(QStringLiteral("name%1").arg(i))});
    // The text cannot become an Integer, so LoadRow throws and EndLoad is never reached, with good
    // rows already loaded.
    if (fail) LoadRow({Variant("not a number"), Variant("x")});
    EndLoad();
  }
};

TEST(DataSetLoad, SubclassFillsRowsAndStaysClosedOnFailure) {
  LoadedDataSet ds;
  data::TField* before = nullptr;
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 3);
  // "name0" is cut to the field's size of 4.
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "name");
  before = &ds.FieldByName("ID");
  ds.Close();
  EXPECT_EQ(ds.RecNo(), -1);
  ds.rows = 5;
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 5);
  // Code may hold a pointer to a field while the dataset is closed and opened again.
  EXPECT_EQ(&ds.FieldByName("ID"), before);  // fields keep their identity across reopen
  ds.Close();
  ds.fail = true;
  EXPECT_THROW(ds.Open(), rtl::EConvertError);
  EXPECT_FALSE(ds.Active());
}

TEST(DataSetLoad, PostedBookmarkNamesTheRowEvenWhenFilteredOut) {
  struct Probe : TClientDataSet {
    // PostedBookmark is protected, so the subclass passes it on; it is -1 until a row has been
    // posted.
    std::int64_t Posted() const { return PostedBookmark(); }
  } ds;
  ds.FieldDefs().Add("K", TFieldType::Integer);
  ds.CreateDataSet();
  EXPECT_EQ(ds.Posted(), -1);
  ds.AppendRecord({Variant(1)});
  ds.AppendRecord({Variant(2)});
  ds.SetFilter("K = 1");
  ds.SetFiltered(true);
  // With the filter on, the row with 1 is the only one shown, so this is its bookmark.
  const std::int64_t first = ds.GetBookmark();
  ds.Append();
  ds.FieldByName("K").SetAsInteger(3);
  ds.Post();
  // The posted 3 fails the filter and the cursor falls back to the shown row. GetBookmark
  // therefore cannot name the new row and PostedBookmark has to.
  EXPECT_EQ(ds.GetBookmark(), first);  // the new row is not shown
  EXPECT_NE(ds.Posted(), first);
  ds.SetFiltered(false);
  // The hidden row can be reached once the filter is off, by the bookmark it got when posted.
  ASSERT_TRUE(ds.GotoBookmark(ds.Posted()));
  EXPECT_EQ(ds.FieldByName("K").AsInteger(), 3);
}

TEST(DataSetLoad, ClientDataSetWithoutStructureRefusesToOpen) {
  TClientDataSet ds;
  EXPECT_THROW(ds.Open(), rtl::EDatabaseError);
  EXPECT_THROW(ds.CreateDataSet(), rtl::EDatabaseError);
  EXPECT_FALSE(ds.Active());
}

}  // namespace

namespace {

class WideSource : public data::TDataSet {
 protected:
  // Loads three columns whatever fields were declared on the dataset; leaving out undeclared ones
  // is up to the base class.
  void DoOpen() override {
    data::TFieldDefs defs;
    defs.Add("cod_pais", data::TFieldType::SmallInt);
    defs.Add("cod_dpto", data::TFieldType::SmallInt);
    defs.Add("nom_mpio", data::TFieldType::String, 30);
    BeginLoad(defs);
    LoadRow({rtl::Variant(1), rtl::Variant(5), rtl::Variant("Antioquia")});
    LoadRow({rtl::Variant(1), rtl::Variant(8), rtl::Variant("Atlántico")});
    EndLoad();
  }
};

TEST(DataSetDeclared, DeclaredFieldsKeepOnlyTheirColumns) {
  WideSource ds;
  ds.AddDataField("COD_DPTO", data::TFieldType::SmallInt);
  ds.AddDataField("nom_mpio", data::TFieldType::String, 30).SetDisplayLabel("Nombre Departamento");
  EXPECT_EQ(ds.FieldCount(), 2);  // known before the first open
  ds.Open();
  ASSERT_EQ(ds.FieldCount(), 2);
  // The field keeps the name as declared, though the source column is cod_dpto; the two are
  // matched without regard to case.
  EXPECT_EQ(ds.Fields(0).Name(), "COD_DPTO");
  EXPECT_EQ(ds.Fields(1).DisplayLabel(), "Nombre Departamento");
  EXPECT_EQ(ds.FindField("cod_pais"), nullptr);
  EXPECT_EQ(ds.FieldByName("NOM_MPIO").AsString(), "Antioquia");
  ds.Last();
  EXPECT_EQ(ds.FieldByName("cod_dpto").AsInteger(), 8);

  WideSource missing;
  // No source column has this name. The declaration itself is accepted, and the error comes on
  // Open.
  missing.AddDataField("cod_mpio", data::TFieldType::SmallInt);
  try {
    missing.Open();
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("No se encontró el campo 'cod_mpio'"));
  }
  EXPECT_FALSE(missing.Active());
}

TEST(DataSetDeclared, ClientDataSetCreatesFromDeclaredFields) {
  data::TClientDataSet ds;
  // Declared fields are enough for CreateDataSet; no FieldDefs are needed.
  ds.AddDataField("TXT_ERRO", data::TFieldType::String, 1024);
  ds.CreateDataSet();
  ds.AppendRecord({rtl::Variant("uno")});
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName("TXT_ERRO").AsString(), "uno");
}

TEST(DataSetAdopt, TakesTheRowsAndLeavesTheSourceEmpty) {
  WideSource source;
  source.Open();
  // Adopting empties its source, so the two adopters need one each.
  WideSource second;
  second.Open();
  struct Adopter : data::TClientDataSet {
    void Take(data::TDataSet& s) { AdoptRows(s); }
  } adopter, narrow;
  adopter.FieldDefs().Add("x", data::TFieldType::Integer);
  adopter.CreateDataSet();
  adopter.Take(source);
  EXPECT_EQ(adopter.RecordCount(), 2);
  // The structure came from FieldDefs, not from declared fields, so it is replaced: x gives way to
  // the source's three columns.
  EXPECT_EQ(adopter.FieldCount(), 3);
  adopter.Last();
  EXPECT_EQ(adopter.FieldByName("nom_mpio").AsString(), QString::fromUtf8("Atlántico"));
  // The source loses its rows but stays open, and can still be read as an empty dataset.
  EXPECT_TRUE(source.Active());
  EXPECT_TRUE(source.IsEmpty());

  narrow.AddDataField("NOM_MPIO", data::TFieldType::String, 30);
  narrow.CreateDataSet();
  narrow.Take(second);
  // A declared field stays in force, so only the matching column of the three is taken over.
  ASSERT_EQ(narrow.FieldCount(), 1);
  EXPECT_EQ(narrow.RecordCount(), 2);
  EXPECT_EQ(narrow.FieldByName("NOM_MPIO").AsString(), "Antioquia");
  EXPECT_TRUE(second.IsEmpty());
}

}  // namespace

namespace {

TEST(DataSetTexts, ManyDistinctTextsReadBackAndSort) {
  data::TClientDataSet ds;
  ds.FieldDefs().Add("T", data::TFieldType::String, 6);
  ds.CreateDataSet();
  ds.DisableControls();
  // Appended in descending order, so the ascending index has to reverse all 5000 rows.
  for (int i = 4999; i >= 0; --i)
    ds.AppendRecord({rtl::Variant(QStringLiteral("k%1xyz").arg(i, 4, 10, QLatin1Char('0')))});
  ds.EnableControls();
  ds.First();
  EXPECT_EQ(ds.FieldByName("T").AsString(), "k4999x");  // cut to six characters
  ds.SetIndexFieldNames("T");
  int n = 0;
  // Walking the index must meet k0000x to k4999x in turn; ASSERT stops at the first gap rather
  // than reporting thousands.
  for (ds.First(); !ds.Eof(); ds.Next(), ++n)
    ASSERT_EQ(ds.FieldByName("T").AsString(),
              QStringLiteral("k%1x").arg(n, 4, 10, QLatin1Char('0')));
  EXPECT_EQ(n, 5000);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(ds.Locate("T", rtl::Variant("k1234x")));
    // Numbering starts at 1 with k0000x, so k1234x is record 1235. The second pass repeats the
    // search from the row already found.
    EXPECT_EQ(ds.RecNo(), 1235);
  }
}

}  // namespace
