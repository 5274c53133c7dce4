/*
 * Tests the static rounding functions of TDtmGnLibre and its intersection of two ranges. The
 * tables fix how halves, negative numbers, zero steps and powers beyond a single are treated, as
 * these differ from one function to the next. The range tests also check the variant type of the
 * result, because a bound is returned in the type it came with.
 */
#include "general_library/UGnLibre.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using G = TDtmGnLibre;
using rtl::Variant;

// The values fit adding a half to the quotient and dropping the fraction. 1250 by 100 is 12.5,
// then 13.0, giving 1300; -2.7 becomes -2.2, giving -2. Negative numbers therefore do not mirror
// positive ones.
TEST(Rounding, RedondearFloatToPowersOfTen) {
  struct Caso {
    long double numero;
    std::int16_t potencia;
    long double esperado;
  } const casos[] = {
      {1234.5L, 2, 1200},  {1250, 2, 1300},   {1249.999L, 2, 1200}, {2.5L, 0, 3},
      {2.4999L, 0, 2},     {0, 3, 0},         {-2.7L, 0, -2},       {-1250, 2, -1200},
      {123456, 3, 123000}, {999.5L, 0, 1000}, {5, 1, 10},           {4.99L, 1, 0},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(G::RedondearFloat(c.numero, c.potencia), c.esperado)
        << static_cast<double>(c.numero) << " k=" << c.potencia;
  }
}

TEST(Rounding, RedondearFloatNegativePowerCarriesTheSingleError) {
  // 10^-2 as a single is 0.00999999977648258209228515625: 1.234 lands below 1.23.
  const long double p = static_cast<long double>(0.01f);
  // Compared exactly with 123 times the widened single: the power must be computed as a single and
  // the product in long double. A power held as a double would give a different last part.
  EXPECT_EQ(G::RedondearFloat(1.234L, -2), 123 * p);
  EXPECT_LT(G::RedondearFloat(1.234L, -2), 1.23L);
  EXPECT_NEAR(static_cast<double>(G::RedondearFloat(1.234L, -2)), 1.2299999725, 1e-9);
  EXPECT_EQ(G::RedondearFloat(1.235L, -2), 124 * p);
}

TEST(Rounding, RedondearFloatPowersBeyondASingle) {
  // No 0 × infinity: a power too large for a single is an overflow, one that vanishes a
  // division by zero.
  EXPECT_THROW(G::RedondearFloat(5, 39), rtl::EMathError);
  EXPECT_THROW(G::RedondearFloat(5, -50), rtl::EZeroDivide);
  // 10^38 still fits a single, so this is an ordinary rounding of a tiny quotient to 0.
  EXPECT_EQ(G::RedondearFloat(5, 38), 0);
}

TEST(Rounding, RedondearValorModes) {
  struct Caso {
    long double numero;
    std::int32_t paso;
    TTipoRedondeo tipo;
    long double esperado;
  } const casos[] = {
      {1234, 100, trNormal, 1200},
      {1234, 100, trPorArriba, 1300},
      {1234, 100, trPorAbajo, 1200},
      {1250, 100, trNormal, 1300},
      {1249, 100, trNormal, 1200},
      {1200, 100, trPorArriba, 1200},
      {1200, 100, trPorAbajo, 1200},
      {1200, 100, trNormal, 1200},
      {-1234, 100, trNormal, -1234},
      {-1234, 100, trPorArriba, -1234},
      {-1234, 100, trPorAbajo, -1234},
      {1.2L, 1, trPorArriba, 2},
      {7, 5, trNormal, 5},
      {8, 5, trNormal, 10},
      {0, 1000, trPorArriba, 0},
      {1001, 1000, trPorArriba, 2000},
  };
  for (const Caso& c : casos) {
    // The quotient is a double: -12.34 times 100 is -1234 only to double precision.
    EXPECT_DOUBLE_EQ(static_cast<double>(G::RedondearValor(c.numero, c.paso, c.tipo)),
                     static_cast<double>(c.esperado))
        << static_cast<double>(c.numero) << " paso " << c.paso << " tipo " << c.tipo;
  }
}

TEST(Rounding, RedondearValorStepZeroRaisesZeroDivide) {
  for (TTipoRedondeo t : {trNormal, trPorArriba, trPorAbajo})
    EXPECT_THROW(G::RedondearValor(10, 0, t), rtl::EZeroDivide);
  // Zero divided by zero must raise the same error and not yield a NaN.
  EXPECT_THROW(G::RedondearValor(0, 0, trNormal), rtl::EZeroDivide);
}

// The limit is 0.45 of a cent, not a half: 12.3446 is 1234.46 cents and goes up to 12.35, while
// 12.3444 stays at 12.34. Exactly 0.45 does not go up, as 0.0045 shows. Negative amounts do not
// use this limit: -12.3449 gives -12.34.
TEST(Rounding, RedondearVenezRaisesCentsAboveFortyFiveHundredths) {
  struct Caso {
    long double numero;
    long double esperado;
  } const casos[] = {
      {12.3446L, 12.35L}, {12.3449L, 12.35L},   {12.3444L, 12.34L},  {12.999L, 13},
      {0.0046L, 0.01L},   {0.0044L, 0},         {12.35L, 12.35L},    {100, 100},
      {0.0045L, 0},       {-12.3449L, -12.34L}, {-12.346L, -12.35L}, {-0.0046L, 0},
      {1.5L, 1.5L},       {99.9951L, 100},
  };
  for (const Caso& c : casos) {
    const long double r = G::RedondearVenez(c.numero);
    EXPECT_NEAR(static_cast<double>(r), static_cast<double>(c.esperado), 1e-12)
        << static_cast<double>(c.numero);
    // Whole cents: nothing beyond the second decimal survives.
    EXPECT_NEAR(static_cast<double>(r * 100 - std::round(r * 100)), 0, 1e-9);
  }
}

// The result runs from the larger lower bound to the smaller upper one; 1 to 5 and 5 to 9 meet in
// the single value 5. The bounds are not converted: "10" wins against 20 as a number but is
// returned as text.
TEST(Rounding, IntersecRangNum) {
  struct Caso {
    Variant a1, a2, b1, b2;
    Variant l, r;  // both null when the ranges do not meet
  } const casos[] = {
      {1, 10, 5, 20, 5, 10},
      {5, 20, 1, 10, 5, 10},
      {1, 4, 5, 20, Variant::Null(), Variant::Null()},
      {1, 5, 5, 9, 5, 5},
      {1, 20, 5, 9, 5, 9},
      {2.5, 7.5, 3, 7, 3, 7},
      {"1", "10", 5, 20, 5, "10"},  // texts that read as numbers compare as numbers
      {"a", "m", "f", "z", "f", "m"},
  };
  for (const Caso& c : casos) {
    const TArrayVar v = G::IntersecRangNum(c.a1, c.a2, c.b1, c.b2);
    if (c.l.IsNull()) {
      EXPECT_TRUE(v[0].IsNull());
      EXPECT_TRUE(v[1].IsNull());
    } else {
      EXPECT_EQ(v[0].Type(), c.l.Type()) << c.l.ToString().toStdString();
      EXPECT_EQ(v[0].ToString(), c.l.ToString());
      EXPECT_EQ(v[1].Type(), c.r.Type()) << c.r.ToString().toStdString();
      EXPECT_EQ(v[1].ToString(), c.r.ToString());
    }
  }
}

// 5 equals 5.0 and 9 equals 9.0, so only the type tells which range supplied the bound.
TEST(Rounding, IntersecRangNumTiesTakeTheSecondRangesBound) {
  const TArrayVar v =
      G::IntersecRangNum(Variant(5), Variant(std::int16_t(9)), Variant(5.0), Variant(9.0));
  EXPECT_EQ(v[0].Type(), rtl::VarType::Double);
  EXPECT_EQ(v[1].Type(), rtl::VarType::Double);
}

// "abc" cannot be read as a number to compare with 5, and the error reaches the caller instead of
// an empty intersection.
TEST(Rounding, IntersecRangNumIncomparableBoundsRaise) {
  EXPECT_THROW(G::IntersecRangNum(Variant("abc"), Variant(10), Variant(5), Variant(20)),
               rtl::EVariantError);
}

}  // namespace
