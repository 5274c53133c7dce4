/*
 * Checks that TClientDataSet turns an XML packet into typed fields and rows and writes them back
 * without loss. The fixture holds one dataset, ds, which starts without structure: tests that need
 * the packet with sixteen fields and two rows call Load first, the others define or load their
 * own. Reading is compared with fixed values, writing by loading the saved bytes into a second
 * dataset and saving again. Failed loads are checked by catching the database error and then
 * looking at what ds still holds.
 */
#include "DataTest.h"

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

using data::TFieldType;

class DataPacketTest : public datatest::LocaleTest {
 protected:
  void Load() {
    const QByteArray xml = testsupport::ReadAll(testsupport::FixturePath("data/all_types.xml"));
    // ASSERT returns from Load only, not from the test that called it, so a caller goes on with ds
    // unloaded unless it checks Active, as ReadsEveryType does.
    ASSERT_FALSE(xml.isEmpty());
    ds.LoadFromXml(xml);
  }
  data::TClientDataSet ds;
};

TEST_F(DataPacketTest, ReadsEveryType) {
  Load();
  ASSERT_TRUE(ds.Active());
  EXPECT_EQ(ds.RecordCount(), 2);
  struct Expect {
    const char* field;
    TFieldType type;
    int size;
  };
  // Size is nonzero just for the bounded text types; memos, numbers, dates and the Boolean report
  // 0.
  const Expect defs[] = {
      {"COD_EMPR", TFieldType::SmallInt, 0},  {"NOM_EMPR", TFieldType::String, 20},
      {"ACT_ESTA", TFieldType::FixedChar, 1}, {"NOM_UNI", TFieldType::WideString, 10},
      {"OBS_MEMO", TFieldType::Memo, 0},      {"OBS_WIDE", TFieldType::WideMemo, 0},
      {"NUM_BYTE", TFieldType::ShortInt, 0},  {"NUM_WORD", TFieldType::Word, 0},
      {"RMT_LOGP", TFieldType::Integer, 0},   {"NUM_GRAN", TFieldType::LargeInt, 0},
      {"VAL_TRAN", TFieldType::Float, 0},     {"VAL_MONE", TFieldType::Currency, 0},
      {"FEC_PROC", TFieldType::Date, 0},      {"ACT_HORA", TFieldType::DateTime, 0},
      {"HOR_INIC", TFieldType::Time, 0},      {"IND_ACTI", TFieldType::Boolean, 0},
  };
  for (const Expect& e : defs) {
    const data::TField& f = ds.FieldByName(e.field);
    EXPECT_EQ(f.DataType(), e.type) << e.field;
    EXPECT_EQ(f.Size(), e.size) << e.field;
  }
  EXPECT_TRUE(ds.FieldByName("COD_EMPR").Required());
  EXPECT_EQ(ds.FieldByName("NOM_EMPR").AsString(), QString::fromUtf8("Compañía \"Uno\" & Cía"));
  EXPECT_EQ(ds.FieldByName("NOM_UNI").AsString(), QString::fromUtf8("Жж €"));
  EXPECT_EQ(ds.FieldByName("OBS_MEMO").AsString(), QString::fromUtf8("Más es cadena"));
  EXPECT_EQ(ds.FieldByName("OBS_WIDE").AsString(), QString::fromUtf8("Ж€"));
  EXPECT_EQ(ds.FieldByName("NUM_BYTE").AsInteger(), -5);
  // 65535 needs sixteen unsigned bits, -5 above needs a sign, and INT32_MIN below is the lowest
  // 32-bit value, so reading with the wrong width or sign shows up here.
  EXPECT_EQ(ds.FieldByName("NUM_WORD").AsInteger(), 65535);
  EXPECT_EQ(ds.FieldByName("RMT_LOGP").AsInteger(), INT32_MIN);
  EXPECT_EQ(ds.FieldByName("NUM_GRAN").AsLargeInt(), 9000000000000);
  EXPECT_DOUBLE_EQ(ds.FieldByName("VAL_TRAN").AsFloat(), 1234.56);
  EXPECT_DOUBLE_EQ(ds.FieldByName("VAL_MONE").AsCurrency(), -12.3456);
  EXPECT_DOUBLE_EQ(ds.FieldByName("FEC_PROC").AsDateTime(), rtl::EncodeDate(2024, 5, 31));
  EXPECT_DOUBLE_EQ(ds.FieldByName("ACT_HORA").AsDateTime(),
                   rtl::EncodeDateTime(2024, 5, 31, 23, 59, 58, 999));
  EXPECT_DOUBLE_EQ(ds.FieldByName("HOR_INIC").AsDateTime(), rtl::EncodeTime(8, 30, 0, 0));
  EXPECT_TRUE(ds.FieldByName("IND_ACTI").AsBoolean());
  ds.Next();
  EXPECT_EQ(ds.FieldByName("COD_EMPR").AsInteger(), 2);
  // The second row has a value for COD_EMPR alone, which is field 0, so the loop starts at 1. A
  // value the row lacks must read as null.
  for (int i = 1; i < ds.FieldCount(); ++i) EXPECT_TRUE(ds.Fields(i).IsNull()) << i;
}

TEST_F(DataPacketTest, RoundTripKeepsStructureAndValues) {
  Load();
  // Values that like to get lost: blanks, line breaks, quotes, markup, a tiny double.
  ds.Append();
  ds.FieldByName("COD_EMPR").SetAsInteger(3);
  ds.FieldByName("NOM_EMPR").SetAsString("  a<b>&'\"\n\tc  ");
  ds.FieldByName("OBS_MEMO").SetAsString("line 1\r\nline 2");
  // The sum is 0.30000000000000004, not 0.3. It survives only if enough digits are written, hence
  // the exact EXPECT_EQ on the copy instead of EXPECT_DOUBLE_EQ.
  ds.FieldByName("VAL_TRAN").SetAsFloat(0.1 + 0.2);
  // Day 0 is 1899-12-30, so this is day -1. The time part counts away from zero: 6:00 is 0.25 and
  // the value is -1.25, not -0.75.
  ds.FieldByName("ACT_HORA").SetAsDateTime(rtl::EncodeDateTime(1899, 12, 29, 6, 0, 0, 0));
  ds.FieldByName("IND_ACTI").SetAsBoolean(false);
  ds.Post();
  ds.SetIndexFieldNames("COD_EMPR");  // order and filter do not change what is saved
  ds.SetFilter("COD_EMPR > 2");
  ds.SetFiltered(true);
  const QByteArray first = ds.SaveToXml();
  EXPECT_TRUE(first.contains("<DATAPACKET Version=\"2.0\">"));
  // WIDTH of a string.uni field counts two per UTF-16 unit, so NOM_UNI with size 10 is written as
  // 20.
  EXPECT_TRUE(first.contains("fieldtype=\"string.uni\" WIDTH=\"20\""));
  // Milliseconds follow the seconds with no separator: 58 s and 999 ms become 58999.
  EXPECT_TRUE(first.contains("ACT_HORA=\"20240531T23:59:58999\""));
  EXPECT_TRUE(first.contains("FEC_PROC=\"20240531\""));

  data::TClientDataSet copy;
  copy.LoadFromXml(first);
  // Comparing bytes also pins attribute order and number format, which comparing values would
  // miss.
  EXPECT_EQ(copy.SaveToXml(), first);
  ASSERT_EQ(copy.RecordCount(), 3);
  copy.Last();
  EXPECT_EQ(copy.FieldByName("NOM_EMPR").AsString(), "  a<b>&'\"\n\tc  ");
  EXPECT_EQ(copy.FieldByName("OBS_MEMO").AsString(), "line 1\r\nline 2");
  EXPECT_EQ(copy.FieldByName("VAL_TRAN").AsFloat(), 0.1 + 0.2);
  EXPECT_DOUBLE_EQ(copy.FieldByName("ACT_HORA").AsDateTime(), -1.25);
  EXPECT_FALSE(copy.FieldByName("IND_ACTI").AsBoolean());
  // The appended row never set NOM_UNI; it must come back null and not as an empty text.
  EXPECT_TRUE(copy.FieldByName("NOM_UNI").IsNull());

  const QString dir = testsupport::ScratchDir("packet");
  const QString path = QDir(dir).filePath("cds.xml");
  copy.SaveToFile(path);
  data::TClientDataSet fromFile;
  fromFile.LoadFromFile(path);
  EXPECT_EQ(fromFile.SaveToXml(), first);
}

TEST_F(DataPacketTest, BadPacketRaisesAndKeepsRowsAndCursor) {
  // FIELDS is left open here, so each packet built on it closes the element itself.
  const char* head =
      "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      "<FIELD attrname=\"K\" fieldtype=\"i4\"/><FIELD attrname=\"D\" fieldtype=\"date\"/>";
  struct Bad {
    QByteArray xml;
    const char* names;
  };
  const QByteArray ok =
      QByteArray(head) + "</FIELDS></METADATA><ROWDATA><ROW K=\"1\"/></ROWDATA></DATAPACKET>";
  const Bad cases[] = {
      {QByteArray(head) + "</FIELDS></METADATA><ROWDATA><ROW K=\"1\"></ROWDATA></DATAPACKET>",
       "en la línea"},
      {QByteArray(head) + "</FIELDS></METADATA><ROWDATA><ROW K=\"1\"/>", "en la línea"},
      {"", "Premature end"},
      {"<OTHER/>", "se esperaba DATAPACKET"},
      {"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"X\" fieldtype=\"r16\"/>"
       "</FIELDS></METADATA><ROWDATA/></DATAPACKET>",
       "tipo 'r16' desconocido en el campo 'X'"},
      {QByteArray(head) + "</FIELDS></METADATA><ROWDATA><ROW K=\"abc\"/></ROWDATA></DATAPACKET>",
       "'abc' no es un valor válido para el campo 'K'"},
      {QByteArray(head) +
           "</FIELDS></METADATA><ROWDATA><ROW D=\"20241331\"/></ROWDATA></DATAPACKET>",
       "'20241331'"},
      {QByteArray(head) + "</FIELDS></METADATA><ROWDATA><ROW Z=\"1\"/></ROWDATA></DATAPACKET>",
       "campo desconocido 'Z'"},
      {"<DATAPACKET Version=\"2.0\"><ROWDATA><ROW K=\"1\"/></ROWDATA></DATAPACKET>",
       "ROW antes de los campos"},
      // Found by fuzzing: a currency beyond its range raised a variant error, not this.
      {"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"M\" fieldtype=\"fixed\"/>"
       "</FIELDS></METADATA><ROWDATA><ROW M=\"1e300\"/></ROWDATA></DATAPACKET>",
       "'1e300' no es un valor válido para el campo 'M'"},
      // Found by fuzzing: the rows before it would have no value for the new field.
      {QByteArray(head) +
           "</FIELDS></METADATA><ROWDATA><ROW K=\"1\"/><FIELD attrname=\"L\" fieldtype=\"i4\"/>"
           "<ROW K=\"2\" L=\"3\"/></ROWDATA></DATAPACKET>",
       "un campo definido después de las filas"},
  };
  Load();
  // Standing on row 2 makes a cursor that was reset to the first row visible in the checks below.
  ds.Next();
  for (const Bad& c : cases) {
    try {
      ds.LoadFromXml(c.xml);
      // ADD_FAILURE lets the remaining packets run. They all use the same ds, so each one also
      // starts from what the failed loads before it left behind.
      ADD_FAILURE() << c.xml.constData();
    } catch (const rtl::EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.names))) << e.Message().toStdString();
    }
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.FieldCount(), 16);
  }
  // A good packet after all the failures replaces the structure as well as the rows: sixteen
  // fields become two.
  ds.LoadFromXml(ok);
  EXPECT_EQ(ds.FieldCount(), 2);
  EXPECT_EQ(ds.FieldByName("K").AsInteger(), 1);
  EXPECT_THROW(ds.LoadFromFile("/nonexistent/packet.xml"), rtl::EInOutError);
}

// Each value is saved as an XML attribute named after its field, and a name with a blank cannot be
// one. CreateDataSet accepts it; the refusal comes on save.
TEST_F(DataPacketTest, NameThatIsNoAttributeIsRefusedOnSave) {
  ds.FieldDefs().Add("Nombre Centro", TFieldType::String, 10);
  ds.CreateDataSet();
  EXPECT_THROW(ds.SaveToXml(), rtl::EDatabaseError);
  data::TClientDataSet closed;
  EXPECT_THROW(closed.SaveToXml(), rtl::EDatabaseError);
}

// Found by fuzzing: a text holding half a surrogate pair stopped Qt's writer halfway, and
// the packet came out cut short without a word. The reader's cut to the width no longer
// splits a pair; a value that cannot be written is refused.
TEST_F(DataPacketTest, TextXmlCannotCarryIsRefusedAndCutsKeepWholeCharacters) {
  // Character 104678 lies above 65535 and takes two UTF-16 units, so the text is four units long
  // against a width of 6 / 2 = 3.
  const QByteArray packet =
      "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      "<FIELD attrname=\"U\" fieldtype=\"string.uni\" WIDTH=\"6\"/><FIELD attrname=\"K\" "
      "fieldtype=\"i4\"/></FIELDS></METADATA><ROWDATA><ROW U=\"ab&#104678;\" K=\"1\"/>"
      "</ROWDATA></DATAPACKET>";
  ds.LoadFromXml(packet);
  EXPECT_EQ(ds.FieldByName("U").AsString(), "ab");  // three units wide: the pair does not fit
  data::TClientDataSet copy;
  // K is written after U, so finding it in the copy shows that the packet did not end at the text.
  copy.LoadFromXml(ds.SaveToXml());
  EXPECT_EQ(copy.FieldByName("K").AsInteger(), 1);

  ds.Edit();
  // 0xD83D is the first half of a pair with no second half. The setter and Post take it; only
  // writing the packet refuses, and the message names the field.
  ds.FieldByName("U").SetAsString(QStringLiteral("a") + QChar(0xD83D));
  ds.Post();
  try {
    ds.SaveToXml();
    ADD_FAILURE() << "a broken packet was written";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("campo 'U' no se puede escribir")))
        << e.Message().toStdString();
  }
}

}  // namespace
