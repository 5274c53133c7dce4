// Text helpers and the list of texts.

#include "platform/rtl/Exception.h"
#include "platform/rtl/Text.h"

#include "RtlTest.h"

#include <gtest/gtest.h>

namespace {

// Checks the free text functions and then StringList, mostly through small tables of input and
// expected output. Trimming, ASCII case changes, searching and replacing come first and share no
// state. The list tests follow one list through a sequence of edits, where each expectation
// depends on the steps before it, and then check that SetText and Text fit together.
TEST(Text, TrimCutsCodesUpTo32AtBothEnds) {
  const struct {
    QString in, both, left, right;
  } cases[] = {
      {QStringLiteral(" \t a b \r\n"), QStringLiteral("a b"), QStringLiteral("a b \r\n"),
       QStringLiteral(" \t a b")},
      {QStringLiteral("\x01x\x1f"), QStringLiteral("x"), QStringLiteral("x\x1f"),
       QStringLiteral("\x01x")},
      {QString(), QString(), QString(), QString()},
      {QStringLiteral("   "), QString(), QString(), QString()},
      {QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("abc")},
      // A no-break space is above 32 and stays.
      {QString(QChar(0xA0)) + QStringLiteral("x "), QString(QChar(0xA0)) + QStringLiteral("x"),
       QString(QChar(0xA0)) + QStringLiteral("x "), QString(QChar(0xA0)) + QStringLiteral("x")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rtl::Trim(c.in), c.both) << c.in.toStdString();
    EXPECT_EQ(rtl::TrimLeft(c.in), c.left) << c.in.toStdString();
    EXPECT_EQ(rtl::TrimRight(c.in), c.right) << c.in.toStdString();
  }
}

// Two notions of case meet here. The Ascii functions leave ñ and ú alone, while searching and
// replacing fold them too, so "nómina" matches "NÓMINA".
TEST(Text, AsciiCaseAndCaseInsensitiveFindAndReplace) {
  EXPECT_EQ(rtl::UpperCaseAscii(QStringLiteral("ñandú abc-Z9")), QStringLiteral("ñANDú ABC-Z9"));
  EXPECT_EQ(rtl::LowerCaseAscii(QStringLiteral("ÑANDÚ ABC-z9")), QStringLiteral("ÑandÚ abc-z9"));

  // The text sought comes first, and positions count from 0, with -1 for no match; an empty search
  // text also gives -1.
  EXPECT_EQ(rtl::PosText(QStringLiteral("LO"), QStringLiteral("hello")), 3);
  EXPECT_EQ(rtl::PosText(QStringLiteral("L"), QStringLiteral("hello")), 2);
  EXPECT_EQ(rtl::PosText(QStringLiteral("x"), QStringLiteral("hello")), -1);
  EXPECT_EQ(rtl::PosText(QString(), QStringLiteral("hello")), -1);
  EXPECT_EQ(rtl::PosText(QStringLiteral("hello!"), QStringLiteral("hello")), -1);

  const struct {
    const char *s, *from, *to, *expected;
  } cases[] = {
      {"aXbxc", "x", "--", "a--b--c"},
      {"aa", "a", "aa", "aaaa"},
      {"abc", "", "x", "abc"},
      {"abc", "z", "x", "abc"},
      {"Nómina NÓMINA", "nómina", "N", "N N"},
      {"WHERE a=1 where", "where", "", " a=1 "},
      {"xxx", "xx", "y", "yx"},
  };
  // Replacement runs left to right and goes on after the inserted text. Otherwise "aa" with "a" to
  // "aa" would never end; "xxx" gives "yx" because the first match uses up two characters.
  for (const auto& c : cases)
    EXPECT_EQ(rtl::ReplaceAllText(QString::fromUtf8(c.s), QString::fromUtf8(c.from),
                                  QString::fromUtf8(c.to)),
              QString::fromUtf8(c.expected))
        << c.s;
}

TEST(StringList, KeepsOrderDuplicatesAndEmptyEntriesAndJoinsWithCrLf) {
  rtl::StringList l;
  EXPECT_EQ(l.Text(), QString());
  l.Add(QStringLiteral("a"));
  l.Add(QString());
  l.Add(QStringLiteral("a"));
  l.Add(QStringLiteral("B"));
  EXPECT_EQ(l.Count(), 4);
  EXPECT_EQ(l.Text(), QStringLiteral("a\r\n\r\na\r\nB\r\n"));
  // The comparison ignores case and the first match wins, so "A" finds entry 0 and not the
  // duplicate at 2.
  EXPECT_EQ(l.IndexOf(QStringLiteral("b")), 3);
  EXPECT_EQ(l.IndexOf(QStringLiteral("A")), 0);
  EXPECT_EQ(l.IndexOf(QStringLiteral("c")), -1);
  l.Insert(0, QStringLiteral("first"));
  // Insert accepts Count itself as a position and appends there; indexing and Delete stop one
  // earlier.
  l.Insert(l.Count(), QStringLiteral("last"));
  // After the two insertions index 2 is the empty entry, so its blank line disappears from the
  // text below.
  l.Delete(2);
  EXPECT_EQ(l.Text(), QStringLiteral("first\r\na\r\na\r\nB\r\nlast\r\n"));
  l[1] = QStringLiteral("z");
  EXPECT_EQ(l[1], QStringLiteral("z"));
  for (qsizetype bad : {qsizetype(-1), l.Count()}) {
    EXPECT_THROW(l[bad], rtl::EListError);
    EXPECT_THROW(l.Delete(bad), rtl::EListError);
  }
  EXPECT_THROW(l.Insert(l.Count() + 1, QString()), rtl::EListError);
  // Reading through a const reference checks the bounds on const access as well.
  const rtl::StringList& cl = l;
  EXPECT_THROW(cl[99], rtl::EListError);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
}

// CR LF counts as one break, a lone CR or LF as one each, so "\n\r" makes two. A break at the very
// end closes the last line and opens no empty one.
TEST(StringList, SetTextSplitsAtEveryKindOfLineBreak) {
  const struct {
    const char* text;
    std::vector<const char*> lines;
  } cases[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n", {"a"}},
      {"\r\n", {""}},
      {"a\n\nb", {"a", "", "b"}},
      {"", {}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\r", {"a", ""}},
  };
  for (const auto& c : cases) {
    rtl::StringList l;
    // The earlier entry must be gone afterwards: SetText replaces the contents and does not
    // append.
    l.Add(QStringLiteral("old"));
    l.SetText(QString::fromUtf8(c.text));
    // A wrong count has to stop the test, since the loop below would index past the end and throw.
    ASSERT_EQ(l.Count(), qsizetype(c.lines.size())) << c.text;
    for (std::size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(l[qsizetype(i)], QString::fromUtf8(c.lines[i])) << c.text;
  }
  rtl::StringList round;
  round.SetText(QStringLiteral("x\r\n\r\ny"));
  // Text ends every entry with CR LF, so a text without a final break gains one on the way
  // through.
  EXPECT_EQ(round.Text(), QStringLiteral("x\r\n\r\ny\r\n"));
}

}  // namespace
