// Variants: type tags, conversions by the variant rules, comparisons of text against numbers,
// and arrays that share their elements until written to.

#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Patterns.h"
#include "platform/rtl/Variant.h"

#include "RtlTest.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using rtl::Variant;
using rtl::VarType;

// The conversions read and write text in the current locale; pin it for each test.
class VariantTest : public ::testing::Test {
 protected:
  // The format settings are shared by the whole process and some tests switch locale halfway.
  // Saving them here and restoring them in TearDown, which runs after a failed test too, keeps one
  // test from changing the next.
  void SetUp() override {
    saved_ = rtl::CurrentFormatSettings();
    rtl::SetCurrentFormatSettings(rtltest::Locale("en_US"));
  }
  void TearDown() override { rtl::SetCurrentFormatSettings(saved_); }

 private:
  rtl::FormatSettings saved_;
};

TEST_F(VariantTest, ConstructorsGiveTheirTypeTags) {
  // The literals pick the constructor overload, so their exact types matter. Where std::int64_t is
  // long, 1LL is a different type and needs its own row. The plain "x" guards against the built-in
  // pointer-to-bool conversion, which C++ prefers to a conversion through QString.
  const struct {
    Variant v;
    VarType type;
  } cases[] = {
      {Variant(), VarType::Empty},
      {Variant::Null(), VarType::Null},
      {Variant(std::int8_t(-1)), VarType::ShortInt},
      {Variant(std::uint8_t(1)), VarType::Byte},
      {Variant(std::int16_t(1)), VarType::SmallInt},
      {Variant(std::uint16_t(1)), VarType::Word},
      {Variant(1), VarType::Integer},
      {Variant(1u), VarType::LongWord},
      {Variant(std::int64_t(1)), VarType::Int64},
      {Variant(1LL), VarType::Int64},
      {Variant(std::uint64_t(1)), VarType::UInt64},
      {Variant(1.5f), VarType::Single},
      {Variant(1.5), VarType::Double},
      {Variant::FromCurrency(1.5), VarType::Currency},
      {Variant::FromDateTime(45351.5), VarType::Date},
      {Variant(true), VarType::Boolean},
      {Variant("x"), VarType::String},
      {Variant(QStringLiteral("x")), VarType::String},
      {Variant(rtl::VariantArray{1, 2}), VarType::Array},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.v.Type(), c.type) << Variant::TypeName(c.type).toStdString();
  EXPECT_TRUE(Variant(std::uint8_t(1)).IsOrdinal());
  EXPECT_TRUE(Variant::FromCurrency(1).IsFloat());
  // Text is not numeric even when it would parse as a number; the tag decides, not the contents.
  EXPECT_FALSE(Variant("1").IsNumeric());
  EXPECT_TRUE(Variant::Null().IsEmptyOrNull());
}

TEST_F(VariantTest, ToStringFollowsTheVariantRules) {
  // Some rows have a trap behind them. 0.1f widened to double is 0.10000000149..., yet it must
  // print as "0.1". One third stops at 15 digits. Currency keeps four decimals, so 12.34567
  // becomes 12.3457. The lowest scaled currency cannot be negated within 64 bits, so its sign
  // needs care. A date at midnight prints without a time.
  const struct {
    Variant v;
    const char* text;
  } cases[] = {
      {Variant(), ""},
      {Variant::Null(), ""},
      {Variant(-12), "-12"},
      {Variant(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {Variant(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Variant(1.5), "1.5"},
      {Variant(0.1f), "0.1"},
      {Variant(1.0 / 3.0), "0.333333333333333"},
      {Variant::FromCurrency(1.5), "1.5"},
      {Variant::FromCurrency(-0.0001), "-0.0001"},
      {Variant::FromCurrency(12.34567), "12.3457"},
      {Variant::FromCurrencyScaled(std::numeric_limits<std::int64_t>::min()),
       "-922337203685477.5808"},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant::FromDateTime(rtl::EncodeDateTime(2024, 2, 29, 13, 5, 9, 0)),
       "2/29/2024 1:05:09 PM"},
      {Variant::FromDateTime(rtl::EncodeDate(2024, 2, 29)), "2/29/2024"},
      {Variant("texto"), "texto"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.ToString(), QString::fromUtf8(c.text)) << c.text;
  // An array has no text form, so it raises instead of giving an empty string.
  EXPECT_THROW(Variant(rtl::VariantArray{1}).ToString(), rtl::EVariantError);
  // The separator is looked up at the moment of conversion, so a change of locale takes effect at
  // once.
  rtl::SetCurrentFormatSettings(rtltest::Locale("es_CO"));
  EXPECT_EQ(Variant(1.5).ToString(), QStringLiteral("1,5"));
  EXPECT_EQ(Variant::FromCurrency(2.25).ToString(), QStringLiteral("2,25"));
}

TEST_F(VariantTest, NumbersFromTextParseInTheLocaleAndNullNeverConverts) {
  // An empty variant counts as zero or false, unlike Null and unlike the empty text, which both
  // raise below.
  EXPECT_EQ(Variant().ToDouble(), 0.0);
  EXPECT_EQ(Variant().ToInt32(), 0);
  EXPECT_FALSE(Variant().ToBoolean());
  EXPECT_DOUBLE_EQ(Variant("1.5").ToDouble(), 1.5);
  EXPECT_DOUBLE_EQ(Variant(" 2.5e1 ").ToDouble(), 25);
  EXPECT_EQ(Variant("42").ToInt32(), 42);
  // A leading '$' marks hexadecimal: $10 is 16.
  EXPECT_EQ(Variant("$10").ToInt32(), 16);
  // Text with decimals is rounded on its way to an integer, not cut: 12.7 gives 13.
  EXPECT_EQ(Variant("12.7").ToInt32(), 13);
  // True is -1 as a number, not 1.
  EXPECT_DOUBLE_EQ(Variant(true).ToDouble(), -1);
  EXPECT_EQ(Variant(true).ToInt32(), -1);
  EXPECT_DOUBLE_EQ(Variant::FromCurrency(2.5).ToDouble(), 2.5);
  // The scaled form counts ten-thousandths in an integer: 12345 stands for 1.2345, and the number
  // 3 becomes 30000.
  EXPECT_EQ(Variant::FromCurrencyScaled(12345).CurrencyScaled(), 12345);
  EXPECT_EQ(Variant(3).CurrencyScaled(), 30000);
  // None of these has a numeric value. "1,5" is in the list because en_US uses the point for
  // decimals, and the comma must not be dropped to read it as 15.
  for (const Variant& v : {Variant::Null(), Variant("abc"), Variant(""), Variant("1,5"),
                           Variant(rtl::VariantArray{})}) {
    EXPECT_THROW(v.ToDouble(), rtl::EVariantError) << Variant::TypeName(v.Type()).toStdString();
    EXPECT_THROW(v.ToInt32(), rtl::EVariantError);
    EXPECT_THROW(v.ToInt64(), rtl::EVariantError);
    EXPECT_THROW(v.ToInt16(), rtl::EVariantError);
    EXPECT_THROW(v.CurrencyScaled(), rtl::EVariantError);
  }
  EXPECT_THROW(Variant::Null().ToBoolean(), rtl::EVariantError);
  EXPECT_THROW(Variant::Null().ToDateTime(), rtl::EVariantError);
  // Under nl_NL the roles swap: the comma is now the decimal separator and the text with a point
  // is refused.
  rtl::SetCurrentFormatSettings(rtltest::Locale("nl_NL"));
  EXPECT_DOUBLE_EQ(Variant("1,5").ToDouble(), 1.5);
  EXPECT_THROW(Variant("1.5").ToDouble(), rtl::EVariantError);
}

TEST_F(VariantTest, IntegersRoundHalvesToEvenAndOverflowRaises) {
  // A half goes to the even neighbour: 2.5 gives 2 but 3.5 gives 4, and the negatives mirror them.
  // 2.4999 shows that values off the half round normally.
  const struct {
    double value;
    std::int32_t expected;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {1e9, 1000000000}};
  for (const auto& c : cases) EXPECT_EQ(Variant(c.value).ToInt32(), c.expected) << c.value;
  // Currency is held as a scaled integer (2.5 is 25000), and it must round halves the same way as
  // a double.
  EXPECT_EQ(Variant::FromCurrency(2.5).ToInt32(), 2);
  EXPECT_EQ(Variant::FromCurrency(3.5).ToInt32(), 4);
  EXPECT_EQ(Variant::FromCurrency(-2.5).ToInt64(), -2);
  // The value is above the 32-bit maximum of 2147483647; the next line does the same for 16 bits,
  // whose maximum is 32767.
  EXPECT_THROW(Variant(3e9).ToInt32(), rtl::EVariantError);
  EXPECT_THROW(Variant(40000).ToInt16(), rtl::EVariantError);
  EXPECT_THROW(Variant(1e300).ToInt64(), rtl::EVariantError);
  // NaN is false in every ordered comparison, so a check that only asks "below the minimum or
  // above the maximum" would let it through.
  EXPECT_THROW(Variant(std::numeric_limits<double>::quiet_NaN()).ToInt64(), rtl::EVariantError);
  // A plain cast would turn this value into -1.
  EXPECT_THROW(Variant(std::numeric_limits<std::uint64_t>::max()).ToInt64(), rtl::EVariantError);
  // Here building the variant already raises, before any conversion is asked for.
  EXPECT_THROW(Variant::FromCurrency(1e300), rtl::EVariantError);
  // The value fits in 64 bits, but multiplying it by 10000 for the scaled form does not.
  EXPECT_THROW(Variant(std::numeric_limits<std::int64_t>::max()).CurrencyScaled(),
               rtl::EVariantError);
  // The lower bound itself is still accepted.
  EXPECT_EQ(Variant(-32768).ToInt16(), -32768);
}

TEST_F(VariantTest, BooleansAndDatesFromText) {
  EXPECT_TRUE(Variant("true").ToBoolean());
  EXPECT_TRUE(Variant(" TRUE ").ToBoolean());
  EXPECT_FALSE(Variant("False").ToBoolean());
  EXPECT_FALSE(Variant("0").ToBoolean());
  // Text that is not a truth word is read as a number, and anything but zero is true.
  EXPECT_TRUE(Variant("2").ToBoolean());
  // The test is "not zero" on the value itself. Rounding to an integer first would turn 0.5 into
  // 0, hence false.
  EXPECT_TRUE(Variant(0.5).ToBoolean());
  EXPECT_FALSE(Variant(0).ToBoolean());
  EXPECT_THROW(Variant("yes").ToBoolean(), rtl::EVariantError);
  EXPECT_DOUBLE_EQ(Variant("2/29/2024").ToDateTime(), rtl::EncodeDate(2024, 2, 29));
  // The year-first form is accepted under en_US as well, and noon adds half a day to the serial.
  EXPECT_DOUBLE_EQ(Variant("2024-02-29 12:00").ToDateTime(), rtl::EncodeDate(2024, 2, 29) + 0.5);
  EXPECT_DOUBLE_EQ(Variant(45351.25).ToDateTime(), 45351.25);
  // A day that does not exist raises; it does not roll over into March.
  EXPECT_THROW(Variant("2/30/2024").ToDateTime(), rtl::EVariantError);
}

TEST_F(VariantTest, NumbersOutsideTheDateRangeOverflowAsDates) {
  // The bounds of the range with their day's fraction: 01/01/0001 00:00 is -693593 and a
  // negative serial carries its time as a positive fraction, so -693593.999 is still that day.
  const struct {
    double value;
    bool isDate;
  } cases[] = {
      {-693593.0, true},
      {-693593.999, true},
      {2958465.0, true},
      {2958465.999, true},
      {0.0, true},
      {-693594.0, false},
      {2958466.0, false},
      {2958466.0 - 2e-9, false},  // rounds to the next day
      {-700000.0, false},
      {3000000.0, false},
      {1e10, false},
      {-1e300, false},
      {std::numeric_limits<double>::quiet_NaN(), false},
      {std::numeric_limits<double>::infinity(), false},
  };
  // The row just under the upper bound is 2e-9 days short of it, about 0.17 milliseconds. That is
  // nearer to midnight than to the millisecond before, so it counts as day 2958466, which is out
  // of range.
  for (const auto& c : cases) {
    // Each value is tried as a plain double and as a date. FromDateTime takes numbers outside the
    // range without complaint; the check happens in ToDateTime.
    for (const Variant& v : {Variant(c.value), Variant::FromDateTime(c.value)}) {
      if (c.isDate) {
        EXPECT_NO_THROW(v.ToDateTime()) << c.value;
        // What converts must also format: the two answers agree.
        EXPECT_NO_THROW(rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), v.ToDateTime()))
            << c.value;
      } else {
        // A try block is used because the message matters: its start tells an overflow from other
        // failed conversions.
        try {
          static_cast<void>(v.ToDateTime());
          ADD_FAILURE() << c.value << " converted to a date";
        } catch (const rtl::EVariantError& e) {
          EXPECT_TRUE(
              e.Message().startsWith(QStringLiteral("Desbordamiento al convertir un variante")))
              << e.Message().toStdString();
        }
      }
    }
  }
  // Integers and currency meet the same limits as doubles do.
  EXPECT_THROW(Variant(std::int64_t(3000000)).ToDateTime(), rtl::EVariantError);
  EXPECT_THROW(Variant::FromCurrency(-700000).ToDateTime(), rtl::EVariantError);
}

TEST_F(VariantTest, TextAgainstNumberComparesAsNumbersOrRaises) {
  // The order column is the sign expected from a.Compare(b). With a number on one side text is
  // read as a number, so 10 is above "9", while the two texts "10" and "9" compare by character
  // and come out the other way. The UInt64 rows must stay in integers: as a double the maximum and
  // the value below it are equal, and as a signed number the maximum would be -1. Empty sorts
  // before Null, and Null before values.
  const struct {
    Variant a, b;
    int order;
  } cases[] = {
      {Variant(1), Variant("1"), 0},
      {Variant("1.50"), Variant(1.5), 0},
      {Variant(10), Variant("9"), 1},
      {Variant("10"), Variant("9"), -1},  // two texts compare as texts
      {Variant("B"), Variant("a"), -1},   // case-sensitive
      {Variant("a"), Variant("a"), 0},
      {Variant(1), Variant(1.0), 0},
      {Variant(2), Variant(1.5), 1},
      {Variant::FromCurrency(1.5), Variant(1.5), 0},
      {Variant::FromCurrency(1.5), Variant::FromCurrency(1.4999), 1},
      {Variant(std::numeric_limits<std::uint64_t>::max()), Variant(std::int64_t(-1)), 1},
      {Variant(std::int64_t(-1)), Variant(std::numeric_limits<std::uint64_t>::max()), -1},
      {Variant(std::numeric_limits<std::uint64_t>::max()),
       Variant(std::numeric_limits<std::uint64_t>::max() - 1), 1},
      {Variant(true), Variant(-1), 0},
      {Variant(true), Variant("True"), 0},
      {Variant::FromDateTime(rtl::EncodeDate(2024, 2, 29)), Variant("2/29/2024"), 0},
      {Variant::FromDateTime(rtl::EncodeDate(2024, 2, 29)), Variant("3/1/2024"), -1},
      {Variant::Null(), Variant::Null(), 0},
      {Variant(), Variant(), 0},
      {Variant(), Variant::Null(), -1},
      {Variant::Null(), Variant(0), -1},
      {Variant(0), Variant::Null(), 1},
      {Variant(), Variant(""), -1},
  };
  for (const auto& c : cases) {
    const std::string what =
        c.a.TypeName(c.a.Type()).toStdString() + " " + c.b.TypeName(c.b.Type()).toStdString();
    EXPECT_EQ(c.a.Compare(c.b), c.order) << what;
    // Swapping the sides must flip the sign exactly, so each pair is listed in one order only.
    EXPECT_EQ(c.b.Compare(c.a), -c.order) << what;
    EXPECT_EQ(c.a == c.b, c.order == 0) << what;
  }
  EXPECT_FALSE(Variant::Null() == Variant());
  EXPECT_FALSE(Variant::Null() == Variant(0));
  EXPECT_FALSE(Variant::Null() == Variant(""));
  // Text that is not a number raises instead of counting as different. The cast to void discards
  // the unused result.
  EXPECT_THROW((void)(Variant("abc") == Variant(1)), rtl::EVariantError);
  EXPECT_THROW((void)(Variant(1) < Variant("1x")), rtl::EVariantError);
  EXPECT_THROW((void)(Variant(rtl::VariantArray{1}) < Variant(1)), rtl::EVariantError);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN has no place in the order, so the comparison raises, whereas plain doubles would just
  // answer false.
  EXPECT_THROW((void)(Variant(nan) == Variant(5)), rtl::EVariantError);
  EXPECT_THROW((void)(Variant(1.5) < Variant(nan)), rtl::EVariantError);
}

TEST_F(VariantTest, ArraysAreCopiedOnWrite) {
  Variant a(rtl::VariantArray{1, "dos", rtl::VariantArray{3, 4}});
  Variant b = a;
  b.Array()[0] = Variant(10);
  // The inner array is shared between the copies too, so writing through both levels has to
  // separate both. If only the outer one were copied, a would see the 40.
  b.Array()[2].Array()[1] = Variant(40);
  EXPECT_EQ(a.Array()[0].ToInt32(), 1);
  EXPECT_EQ(a.Array()[2].Array()[1].ToInt32(), 4);
  EXPECT_EQ(b.Array()[0].ToInt32(), 10);
  EXPECT_EQ(b.Array()[2].Array()[1].ToInt32(), 40);
  EXPECT_FALSE(a == b);
  Variant c = a;
  EXPECT_TRUE(a == c);
  // Elements compare by the same rules as single variants, so 1 equals "1" inside an array; the
  // next line shows that lengths must match as well.
  EXPECT_TRUE(Variant(rtl::VariantArray{1, "2"}) == Variant(rtl::VariantArray{"1", 2}));
  EXPECT_FALSE(Variant(rtl::VariantArray{1}) == Variant(rtl::VariantArray{1, 2}));
  EXPECT_THROW(Variant(1).Array(), rtl::EVariantError);
  // Array has a const and a non-const form, and both must refuse a variant that holds no array.
  const Variant constant(5);
  EXPECT_THROW(constant.Array(), rtl::EVariantError);
}

}  // namespace
