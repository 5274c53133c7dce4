/*
 * Runs SepararParametros and SepararVersion over literal texts and compares what comes out with
 * the expected pieces. SepararParametros works on its text argument in place: words and quoted
 * phrases go to the list, and the piece that begins with AND is what the text holds afterwards.
 * Each case therefore starts from a fresh text and a fresh list and checks both.
 */
#include "boundary/SepararParametros.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// `resto` is what `texto` must hold after the call, empty when no piece begins with AND.
struct Caso {
  const char* texto;
  QStringList lista;
  const char* resto;
};

QStringList Entradas(const rtl::StringList& l) {
  QStringList out;
  for (const QString& s : l.Items()) out << s;
  return out;
}

TEST(SepararParametros, SplitsWordsPhrasesAndTakesOutAnd) {
  // AND counts in either letter case and as a mere prefix, so ANDES is taken out too. With two
  // such pieces the first stays in the text and the second reaches neither output: "AND1 y AND2"
  // gives the list "y" and the text "AND1".
  const Caso casos[] = {
      {"a b \"AND X = 1\"", {"a", "b"}, "AND X = 1"},
      {"uno AND X=1", {"uno", "X=1"}, "AND"},
      {"a b c", {"a", "b", "c"}, ""},
      {"a  b", {"a", "b"}, ""},
      {"abc", {"abc"}, ""},
      {"\"and x=1\"", {}, "and x=1"},
      {"ANDES x", {"x"}, "ANDES"},
      {"AND1 y AND2", {"y"}, "AND1"},
      {" a b", {"", "a", "b"}, ""},
      {"\"dos palabras\" tres", {"dos palabras", "tres"}, ""},
      {"x \"\" y", {"x", "", "y"}, ""},
  };
  for (const Caso& c : casos) {
    QString texto = QString::fromUtf8(c.texto);
    rtl::StringList lista;
    boundary::SepararParametros(texto, lista);
    EXPECT_EQ(Entradas(lista), c.lista) << c.texto;
    EXPECT_EQ(texto, QString::fromUtf8(c.resto)) << c.texto;
  }
}

TEST(SepararParametros, OddQuotesEndWithoutLosingText) {
  const Caso casos[] = {
      // A quote inside a word ends the word and opens a phrase.
      {"ab\"cd ef\" gh", {"ab", "cd ef", "gh"}, ""},
      // A quote that is never closed is dropped; the rest splits as words.
      {"\"abc def", {"abc", "def"}, ""},
      {"\"", {}, ""},
      {"a \"", {"a"}, ""},
  };
  for (const Caso& c : casos) {
    QString texto = QString::fromUtf8(c.texto);
    rtl::StringList lista;
    boundary::SepararParametros(texto, lista);
    EXPECT_EQ(Entradas(lista), c.lista) << c.texto;
    EXPECT_EQ(texto, QString::fromUtf8(c.resto)) << c.texto;
  }
}

TEST(SepararParametros, LongestTextIsSplitWhole) {
  QString texto;
  for (int i = 0; i < 4000; ++i) texto += QStringLiteral("w%1 ").arg(i % 10);
  // The 4000 words take three characters each, so the z run fills the remaining kMaxParametro -
  // 12000 and becomes entry 4001.
  texto += QString(boundary::kMaxParametro - texto.size(), QLatin1Char('z'));
  ASSERT_EQ(texto.size(), boundary::kMaxParametro);
  rtl::StringList lista;
  boundary::SepararParametros(texto, lista);
  EXPECT_EQ(lista.Count(), 4001);
  EXPECT_EQ(lista[4000].size(), boundary::kMaxParametro - 4000 * 3);
}

TEST(SepararVersion, CutsAtTheFirstSemicolon) {
  QString v, f;
  boundary::SepararVersion(QStringLiteral("21.0.1.1;23/04/2021"), v, f);
  EXPECT_EQ(v, QStringLiteral("21.0.1.1"));
  EXPECT_EQ(f, QStringLiteral("23/04/2021"));
  // `f` still holds the date from the call before, so this also shows that a missing second part
  // clears it.
  boundary::SepararVersion(QStringLiteral("21.0"), v, f);
  EXPECT_EQ(v, QStringLiteral("21.0"));
  EXPECT_TRUE(f.isEmpty());
  boundary::SepararVersion(QStringLiteral("1;2;3"), v, f);
  EXPECT_EQ(v, QStringLiteral("1"));
  EXPECT_EQ(f, QStringLiteral("2;3"));
  boundary::SepararVersion(QString(), v, f);
  EXPECT_TRUE(v.isEmpty() && f.isEmpty());
}

}  // namespace
