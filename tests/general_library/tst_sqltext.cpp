#include "general_library/UGnLibre.h"

#include <gtest/gtest.h>

namespace {

using G = TDtmGnLibre;

TEST(SqlText, SentenciaWhereCutsFromWhereToGroupOrOrderBy) {
  struct {
    const char* sql;
    const char* esperado;
  } casos[] = {
      {"select a from t where x = 1 group by a order by a", "where x = 1 group by a "},
      {"select a from t", ""},
      {"", ""},
      {"SELECT * FROM NM_NCMOV WHERE COD_EMPR = :PSM_COD_EMPR", "WHERE COD_EMPR = :PSM_COD_EMPR"},
      {"select a from t Where b = 'X' ORDER BY a", "Where b = 'X' "},
      {"select a, count(*) from t where b > 0 group by a", "where b > 0 "},
      {"select a from t where b = 1\r\norder by a", "where b = 1\r\n"},
      // A plain substring search: the first occurrence counts wherever it stands.
      {"select nowhere_col from t where a = 1", "where_col from t where a = 1"},
      {"select a from (select b from u where c = 1) v where d = 2 order by a",
       "where c = 1) v where d = 2 "},
      // An ordering before the WHERE leaves nothing to cut.
      {"select a from (select b from u order by b) v where d = 2", ""},
      {"select a from t where", "where"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(G::SentenciaWhereTexto(QString::fromLatin1(c.sql)), QString::fromLatin1(c.esperado))
        << c.sql;
}

TEST(SqlText, SentenciaWhereKeepsPositionsInTextsWithNonAsciiLetters) {
  // Upper-casing "ß" would give two letters; the cut must still fall in the right place.
  const QString sql = QString::fromUtf8("select straße from t where x = 'ß' order by 1");
  EXPECT_EQ(G::SentenciaWhereTexto(sql), QString::fromUtf8("where x = 'ß' "));
  QString largo = QStringLiteral("select a from t where a in (");
  while (largo.size() < 40000) largo += QStringLiteral("1,");
  largo += QStringLiteral("1) order by a");
  const QString where = G::SentenciaWhereTexto(largo);
  EXPECT_TRUE(where.startsWith(QStringLiteral("where a in (1,1,")));
  EXPECT_TRUE(where.endsWith(QStringLiteral("1) ")));
}

TEST(SqlText, VerOrdenReplacesOrAddsOrRemovesTheOrdering) {
  struct {
    QStringList sql;
    const char* filtro;
    QStringList esperado;
  } casos[] = {
      {{"select a", "from t", "order by a"},
       "b desc",
       {"select a\r\nfrom t\r\n", " ORDER BY b desc"}},
      {{"select a from t"}, "a", {"select a from t", " ORDER BY a"}},
      // A blank expression only removes the ordering.
      {{"select a from t Order By a"}, "   ", {"select a from t "}},
      {{"select a from t"}, "", {"select a from t"}},
      {{"select a from t order by a"}, "\t", {"select a from t "}},
      // The expression goes in as given, blanks included.
      {{"select a from t"}, " a , b ", {"select a from t", " ORDER BY  a , b "}},
      {{}, "a", {" ORDER BY a"}},
  };
  for (const auto& c : casos)
    EXPECT_EQ(G::VerOrdenTexto(c.sql, QString::fromLatin1(c.filtro)), c.esperado)
        << c.sql.join(u'|').toStdString() << " / " << c.filtro;
}

TEST(SqlText, SepararPalabrasSplitsAtBlanksOnly) {
  struct {
    const char* frase;
    QStringList palabras;
  } casos[] = {
      {"uno   dos", {"uno", "dos"}},
      {"", {}},
      {"     ", {}},
      {" hola ", {"hola"}},
      {"a b c", {"a", "b", "c"}},
      // Tabs and line breaks do not separate and stay inside the word ...
      {"uno\tdos tres\r\n", {"uno\tdos", "tres\r\n"}},
      // ... but a word made of them alone is no word.
      {"a \t b", {"a", "b"}},
      {"\x01 \n", {}},
  };
  for (const auto& c : casos)
    EXPECT_EQ(G::SepararPalabras(QString::fromLatin1(c.frase)), c.palabras) << c.frase;
  // A no-break space is not a blank and is a character of its own.
  EXPECT_EQ(G::SepararPalabras(QString::fromUtf8("a\xC2\xA0"
                                                 "b \xC2\xA0")),
            (QStringList{QString::fromUtf8("a\xC2\xA0"
                                           "b"),
                         QString::fromUtf8("\xC2\xA0")}));
  QString largo;
  for (int i = 0; i < 20000; ++i) largo += QStringLiteral("ab ");
  EXPECT_EQ(G::SepararPalabras(largo).size(), 20000);
}

}  // namespace
