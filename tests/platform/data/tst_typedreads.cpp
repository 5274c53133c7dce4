#include "DataTest.h"

#include "platform/data/Field.h"

#include <iterator>

namespace {

using TypedReads = datatest::LocaleTest;
using TCelda = data::TDataSet::TCeldaLeida;
using Tipo = TCelda::Tipo;

// One field of the browsed row, read alone.
TCelda Leer(const data::TDataSet& ds, const data::TField& campo, Tipo tipo) {
  TCelda c{&campo, tipo};
  ds.LeerCeldas(&c, 1);
  return c;
}

// The typed reads give exactly what the fields' accessors give, row by row, filtered and
// ordered; and step aside (false) where the value is not stored in that kind.
TEST_F(TypedReads, AgreeWithTheAccessorsOrStepAside) {
  data::TClientDataSet ds;
  datatest::FillMovements(ds);
  ds.Append();  // a row of nulls
  ds.Post();
  ds.SetIndexFieldNames(QStringLiteral("FEC_PROC"));
  for (bool filtrado : {false, true}) {
    ds.SetFilter(QStringLiteral("TIP_CONT <> 'S'"));
    ds.SetFiltered(filtrado);
    const data::TField& empr = ds.FieldByName(QStringLiteral("COD_EMPR"));
    const data::TField& cuen = ds.FieldByName(QStringLiteral("COD_CUEN"));
    const data::TField& fec = ds.FieldByName(QStringLiteral("FEC_PROC"));
    const data::TField& val = ds.FieldByName(QStringLiteral("VAL_TRAN"));
    int filas = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      ++filas;
      const TCelda e = Leer(ds, empr, Tipo::Entero);
      const TCelda f = Leer(ds, fec, Tipo::Real);
      const TCelda v = Leer(ds, val, Tipo::Real);
      const TCelda c = Leer(ds, cuen, Tipo::Texto);
      ASSERT_TRUE(e.leida);
      ASSERT_TRUE(f.leida);
      ASSERT_TRUE(v.leida);
      ASSERT_TRUE(c.leida);
      EXPECT_EQ(e.entero, empr.AsInteger());
      EXPECT_EQ(f.real, fec.AsDateTime());
      EXPECT_EQ(v.real, val.AsFloat());
      EXPECT_EQ(c.texto ? *c.texto : QString(), cuen.AsString());
      // Another kind of column: through the field.
      EXPECT_FALSE(Leer(ds, empr, Tipo::Texto).leida);
      EXPECT_FALSE(Leer(ds, cuen, Tipo::Entero).leida);
      // All at once, the same; a cell of another kind is not read.
      TCelda celdas[] = {{&empr, Tipo::Entero},
                         {&fec, Tipo::Real},
                         {&val, Tipo::Real},
                         {&cuen, Tipo::Texto},
                         {&empr, Tipo::Texto}};
      ds.LeerCeldas(celdas, std::size(celdas));
      ASSERT_TRUE(celdas[0].leida && celdas[1].leida && celdas[2].leida && celdas[3].leida);
      EXPECT_EQ(celdas[0].entero, empr.AsInteger());
      EXPECT_EQ(celdas[1].real, fec.AsDateTime());
      EXPECT_EQ(celdas[2].real, val.AsFloat());
      EXPECT_EQ(celdas[3].nula, cuen.IsNull());
      EXPECT_EQ(celdas[3].texto ? *celdas[3].texto : QString(), cuen.AsString());
      EXPECT_FALSE(celdas[4].leida);
    }
    EXPECT_EQ(filas, filtrado ? 5 : 7);  // the null type passes no comparison
  }
  // A record being edited is read through the field.
  ds.First();
  ds.Edit();
  EXPECT_FALSE(Leer(ds, ds.FieldByName(QStringLiteral("COD_EMPR")), Tipo::Entero).leida);
  TCelda editada{&ds.FieldByName(QStringLiteral("COD_EMPR"))};
  ds.LeerCeldas(&editada, 1);
  EXPECT_FALSE(editada.leida);
  ds.Cancel();
  ds.Close();
  EXPECT_FALSE(Leer(ds, ds.FieldByName(QStringLiteral("COD_EMPR")), Tipo::Entero).leida);
}

}  // namespace
