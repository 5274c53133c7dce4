// Code pages: the Windows-1252 table, one "?" per missing character, no byte-order mark.

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"

#include "RtlTest.h"

#include <gtest/gtest.h>

namespace {

// The code page's upper control range as Windows defines it; 0 where it has no character.
const char16_t k1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// All 256 byte values go through in order, so position and byte value coincide. 0x81, 0x8D, 0x8F,
// 0x90 and 0x9D have no character and must decode to the control character of the same number, or
// writing would lose the byte.
TEST(CodePage, Windows1252TableRoundTripsEveryByte) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(char(b));
  const QString text = rtl::DecodeText(all, QStringLiteral("windows-1252"));
  // Ends the test on a wrong size, since the loop below indexes up to 255.
  ASSERT_EQ(text.size(), 256);
  for (int b = 0; b < 256; ++b) {
    char16_t expected = char16_t(b);
    // Byte 0x80 expects U+20AC from entry 0; byte 0x81 finds 0 in entry 1 and keeps U+0081.
    if (b >= 0x80 && b <= 0x9F && k1252High[b - 0x80] != 0) expected = k1252High[b - 0x80];
    EXPECT_EQ(text[b].unicode(), expected) << "byte " << b;
  }
  // Read and written again, a file is unchanged, the undefined bytes included.
  EXPECT_EQ(rtl::EncodeText(text, QStringLiteral("windows-1252")), all);
  for (const char* name : {"cp1252", "CP1252", "Windows-1252", "1252"})
    EXPECT_EQ(rtl::EncodeText(text, QString::fromUtf8(name)), all) << name;
}

// Counts characters, not UTF-16 units: U+1F600 takes two units but gives one "?", and a surrogate
// without its partner gives one too.
TEST(CodePage, MissingCharactersBecomeOneQuestionMarkEach) {
  const struct {
    QString text;
    // The literals break off after an escape that a hex digit follows: "\x80" "5" unbroken would
    // read as the one escape \x805.
    QByteArray bytes;
  } cases[] = {
      {QStringLiteral("Nómina €5 “año” – ok…"), QByteArray("N\xF3mina \x80"
                                                           "5 \x93"
                                                           "a\xF1o\x94 \x96 ok\x85")},
      {QStringLiteral("中文"), QByteArray("??")},
      {QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b"),
       QByteArray("a?b")},
      {QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y"), QByteArray("x?y")},
      {QStringLiteral("x") + QChar(0xDC00), QByteArray("x?")},
      {QStringLiteral("Ā Ł"), QByteArray("? ?")},
      {QString(), QByteArray()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rtl::EncodeText(c.text, QStringLiteral("windows-1252")).toHex(), c.bytes.toHex())
        << c.text.toStdString();
  }
}

TEST(CodePage, OtherCodePagesThroughTheConverterStillWriteQuestionMarks) {
  // The euro sign is 0x88 in windows-1251 and absent from the next two pages; the Chinese
  // character is in none of the three, hence one or two "?".
  const QString text = QStringLiteral("a€中");
  EXPECT_EQ(rtl::EncodeText(text, QStringLiteral("windows-1251")), QByteArray("a\x88?"));
  EXPECT_EQ(rtl::EncodeText(text, QStringLiteral("ISO-8859-1")), QByteArray("a??"));
  EXPECT_EQ(rtl::EncodeText(text, QStringLiteral("IBM850")), QByteArray("a??"));
  EXPECT_EQ(rtl::EncodeText(text, QStringLiteral("UTF-8")), text.toUtf8());
  // No byte-order mark, whatever the code page.
  EXPECT_FALSE(
      rtl::EncodeText(QStringLiteral("x"), QStringLiteral("UTF-8")).startsWith("\xEF\xBB\xBF"));
  EXPECT_EQ(rtl::DecodeText(QByteArray("a\x88"), QStringLiteral("windows-1251")),
            QStringLiteral("a€"));
  EXPECT_THROW(rtl::EncodeText(text, QStringLiteral("no-such-page")), rtl::EConvertError);
  EXPECT_THROW(rtl::DecodeText(QByteArray("x"), QStringLiteral("no-such-page")),
               rtl::EConvertError);
}

// An explicit setting outranks the environment variable, which outranks the default; setting an
// empty name hands over to the next in line.
TEST(CodePage, TheSettingDefaultsToWindows1252) {
  const QByteArray savedEnv = qgetenv("ZNM_CODEPAGE");
  qunsetenv("ZNM_CODEPAGE");
  rtl::SetCurrentCodePage(QString());
  EXPECT_EQ(rtl::CurrentCodePage(), QStringLiteral("windows-1252"));
  EXPECT_EQ(rtl::EncodeText(QStringLiteral("€")), QByteArray("\x80"));
  qputenv("ZNM_CODEPAGE", "UTF-8");
  // No setter call comes between, so the variable has to be read at the query and not remembered
  // from an earlier one.
  EXPECT_EQ(rtl::CurrentCodePage(), QStringLiteral("UTF-8"));
  rtl::SetCurrentCodePage(QStringLiteral(" ISO-8859-1 "));
  EXPECT_EQ(rtl::CurrentCodePage(), QStringLiteral("ISO-8859-1"));
  EXPECT_EQ(rtl::DecodeText(QByteArray("\xE9")), QStringLiteral("é"));
  rtl::SetCurrentCodePage(QString());
  EXPECT_EQ(rtl::CurrentCodePage(), QStringLiteral("UTF-8"));
  // A null array means the variable was not set before, which differs from set but empty.
  if (savedEnv.isNull())
    qunsetenv("ZNM_CODEPAGE");
  else
    qputenv("ZNM_CODEPAGE", savedEnv);
}

}  // namespace
