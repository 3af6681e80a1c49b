// The tagged value of the writer and the reader: kinds kept apart and converted on request.
#include "edoc/frame/Variant.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::frame {
namespace {

using platform::rtl::Currency;
using Tipo = Variant::Tipo;

TEST(Variant, KindsAndConversions) {
  EXPECT_EQ(Variant().VarType(), Tipo::vtEmpty);
  EXPECT_EQ(Variant("x").VarType(), Tipo::vtString);
  EXPECT_EQ(Variant(5).VarType(), Tipo::vtInteger);
  EXPECT_EQ(Variant(int64_t{5}).VarType(), Tipo::vtInteger);
  EXPECT_EQ(Variant(std::size_t{5}).VarType(), Tipo::vtInteger);
  EXPECT_EQ(Variant(1.5).VarType(), Tipo::vtDouble);
  EXPECT_EQ(Variant(Currency(2)).VarType(), Tipo::vtCurrency);
  EXPECT_EQ(Variant(true).VarType(), Tipo::vtBoolean);
  EXPECT_EQ(Variant::Data(1.0).VarType(), Tipo::vtDate);

  EXPECT_EQ(Variant(" 42 ").AsInt64(), 42);
  EXPECT_EQ(Variant(2.5).AsInt64(), 2);  // halves to the even integer
  EXPECT_EQ(Variant(Currency::FromRaw(25000)).AsInt64(), 3);  // money halves away from zero
  EXPECT_THROW(Variant("4x").AsInt64(), platform::rtl::EConvertError);
  // An integer outside int never wraps round into another (4294967400 is not 104).
  EXPECT_EQ(Variant("2147483647").AsInteger(), 2147483647);
  EXPECT_EQ(Variant("-2147483648").AsInteger(), -2147483647 - 1);
  EXPECT_THROW(Variant("4294967400").AsInteger(), platform::rtl::EConvertError);
  EXPECT_THROW(Variant(int64_t{-2147483649}).AsInteger(), platform::rtl::EConvertError);
  EXPECT_EQ(Variant("12,5").AsCurrency(), Currency::FromRaw(125000));
  EXPECT_EQ(Variant("12.5").AsFloat(), 12.5);
  EXPECT_EQ(Variant(7).AsCurrency(), Currency(7));
  EXPECT_EQ(Variant(1.5).AsString(), "1,5");  // the program's decimal comma
  EXPECT_EQ(Variant(-3).AsString(), "-3");
  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  EXPECT_FALSE(Variant("0").AsBoolean());
  EXPECT_THROW(Variant("talvez").AsBoolean(), platform::rtl::EConvertError);
  EXPECT_EQ(Variant("15/03/2021").AsDateTime(), platform::rtl::EncodeDate(2021, 3, 15));
  EXPECT_THROW(Variant("31/02/2021").AsDateTime(), platform::rtl::EConvertError);
  EXPECT_EQ(Variant().AsString(), "");
  EXPECT_EQ(Variant().AsInt64(), 0);
}

}  // namespace
}  // namespace edoc::frame
