#include "generator/RunText.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(RunText, TypeQueryFromTheFirstFrom) {
  struct Case {
    QStringList movimientos;
    QString desde;  // the middle line of the type query
  } cases[] = {
      {{QStringLiteral("SELECT A"), QStringLiteral("FROM NM_NCMOV"),
        QStringLiteral("WHERE TIP_CONT <> 'R'"), QStringLiteral(" ")},
       QStringLiteral("FROM NM_NCMOV  WHERE TIP_CONT <> 'R'     ")},
      // Lower case is found; the text keeps its own case and the restriction's markers.
      {{QStringLiteral("select a from nm_ncmov where cod_cuen = :PQBE_1")},
       QStringLiteral("from nm_ncmov where cod_cuen = :PQBE_1  ")},
      // A sub-query of the select list holds the first "FROM ".
      {{QStringLiteral("SELECT (SELECT MAX(X) FROM T) M FROM NM_NCMOV")},
       QStringLiteral("FROM T) M FROM NM_NCMOV  ")},
      // Line breaks inside a line count as blanks.
      {{QStringLiteral("SELECT A FROM\nNM_NCMOV")}, QStringLiteral("FROM NM_NCMOV  ")},
  };
  for (const auto& c : cases) {
    const QStringList got = generator::SentenciaMovPorTipo(c.movimientos);
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0], QStringLiteral("SELECT TIP_CONT"));
    EXPECT_EQ(got[1], c.desde);
    EXPECT_EQ(got[2], QStringLiteral("GROUP BY TIP_CONT"));
    EXPECT_EQ(got[3], QStringLiteral("ORDER BY TIP_CONT"));
  }
}

TEST(RunText, NoFromIsAnError) {
  try {
    generator::SentenciaMovPorTipo({QStringLiteral("SELECT A FROM\tNM_NCMOV")});
    ADD_FAILURE();
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("No fue posible encontrar la sentencia \"FROM \" en la "
                                          "sentencia SQL SELECT A FROM\tNM_NCMOV  "));
  }
  EXPECT_THROW(generator::SentenciaMovPorTipo({}), rtl::Exception);
}

}  // namespace
