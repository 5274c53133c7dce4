/*
 * Tests query parameters and the list that holds them: lookup by name or index, typed values, and
 * copying. Typed setters change type and value together, while SetValue fills in the type just
 * when it is still unknown. Copies are independent of their source.
 */
#include "DataTest.h"

#include "platform/data/Param.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace {

using data::TFieldType;
using data::TParamType;

TEST(Params, ByNameWithoutCaseAndByPosition) {
  data::TParams params;
  params.CreateParam(TFieldType::Integer, "P_COD_EMPR", TParamType::Input);
  params.CreateParam(TFieldType::Unknown, "COD_CCOS", TParamType::Unknown);
  EXPECT_EQ(params.Count(), 2);
  // Compares addresses: lookup gives the stored parameter itself, so a value set through it
  // reaches the list.
  EXPECT_EQ(&params.ParamByName("p_cod_empr"), &params[0]);
  EXPECT_EQ(params.FindParam("nada"), nullptr);
  try {
    // Raises for a missing name, where FindParam returns null.
    params.ParamByName("PSM_COD_EMPR");
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("No se encontró el parámetro 'PSM_COD_EMPR'"));
  }
  try {
    params.Items(2);
    FAIL();
  } catch (const rtl::EListError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Índice de lista fuera de límites (2)"));
  }
  EXPECT_THROW(params[-1], rtl::EListError);
}

TEST(Params, TypedSettersSetTypeAndValue) {
  data::TParam p("X");
  EXPECT_TRUE(p.IsNull());
  EXPECT_EQ(p.AsInteger(), 0);
  EXPECT_EQ(p.AsString(), "");
  p.SetAsSmallInt(7);
  EXPECT_EQ(p.DataType(), TFieldType::SmallInt);
  EXPECT_EQ(p.AsInteger(), 7);
  p.SetAsString("abc");
  EXPECT_EQ(p.DataType(), TFieldType::String);
  EXPECT_EQ(p.AsString(), "abc");
  // A date drops the fraction, here 18:00; SetAsDateTime below keeps it.
  p.SetAsDate(45000.75);
  EXPECT_EQ(p.DataType(), TFieldType::Date);
  EXPECT_DOUBLE_EQ(p.AsDateTime(), 45000.0);
  p.SetAsDateTime(45000.75);
  EXPECT_DOUBLE_EQ(p.AsDateTime(), 45000.75);
  p.SetAsFloat(2.5);
  EXPECT_DOUBLE_EQ(p.AsFloat(), 2.5);
  p.Clear();
  EXPECT_TRUE(p.IsNull());
  // Clear removes the value but keeps the last type set.
  EXPECT_EQ(p.DataType(), TFieldType::Float);

  data::TParam untyped("Y");
  untyped.SetValue(rtl::Variant(std::int16_t{3}));
  EXPECT_EQ(untyped.DataType(), TFieldType::SmallInt);
  data::TParam typed("Z", TFieldType::Integer);
  typed.SetValue(rtl::Variant("12"));
  EXPECT_EQ(typed.DataType(), TFieldType::Integer);  // a set type stays
  EXPECT_EQ(typed.AsInteger(), 12);
}

TEST(Params, AssignCopiesDeeply) {
  data::TParams a;
  a.CreateParam(TFieldType::String, "A", TParamType::Input).SetAsString("x");
  data::TParams b;
  b.CreateParam(TFieldType::Integer, "OLD", TParamType::Output);
  b.Assign(a);
  ASSERT_EQ(b.Count(), 1);
  EXPECT_EQ(b[0].Name(), "A");
  EXPECT_EQ(b[0].ParamType(), TParamType::Input);
  // Changed after Assign, so b must still read x; c is copied later and sees the change.
  a[0].SetAsString("changed");
  EXPECT_EQ(b[0].AsString(), "x");
  data::TParams c = a;
  EXPECT_EQ(c.ParamByName("a").AsString(), "changed");
  b.Clear();
  EXPECT_EQ(b.Count(), 0);
}

}  // namespace
