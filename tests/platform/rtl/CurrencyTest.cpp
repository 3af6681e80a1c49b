/*
 * Checks money held as a whole number of ten-thousandths (Raw 15000 is 1.5) and the rounding
 * functions for doubles. Most tests are tables: each row carries an input and its expected
 * results, and a trace names the row that failed. Three rules recur: halves away from zero, halves
 * to the even digit, and cutting towards zero. Results are compared as raw integers where money is
 * concerned, so no binary fraction can hide an error. Bad arguments and values out of range must
 * raise an exception with the exact message.
 */
#include "platform/rtl/Currency.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"
#include "tests/support/Raises.h"

namespace platform::rtl {
namespace {

TEST(Currency, ProductsRoundHalvesAwayFromZero) {
  struct Case { int64_t a, b, expected; };
  const Case cases[] = {
      {15000, 3333, 5000},     // 1.5 * 0.3333 = 0.49995 -> 0.5000
      {-15000, 3333, -5000},   // negative halves go away from zero too
      {10000, 10000, 10000},
      {12345, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    // The raw product carries the scale twice, so it is divided by 10000 and rounded once: 15000 *
    // 3333 = 49995000, which gives 4999.5 and then 5000.
    EXPECT_EQ((Currency::FromRaw(c.a) * Currency::FromRaw(c.b)).Raw(), c.expected);
  }
}

// Rounding of money to fewer decimals: halves, negatives, and the three rules side by side.
TEST(Currency, RoundingTable) {
  // Every amount is raw, expected ones included. Two decimals means steps of 100: 26850 is 268.5
  // steps, so 269 away from zero, 268 for even and 268 when cut.
  struct Case { int64_t raw; int decimals; int64_t away, even, trunc; };
  const Case cases[] = {
      {26750, 2, 26800, 26800, 26700},     // 2.675
      {26850, 2, 26900, 26800, 26800},     // 2.685: half-even keeps the even 8
      {-26750, 2, -26800, -26800, -26700},
      {-26850, 2, -26900, -26800, -26800},
      {2900, 2, 2900, 2900, 2900},         // 0.29 stays
      {19990, 2, 20000, 20000, 19900},     // 1.999
      {18090, 2, 18100, 18100, 18000},     // 1.809 (ICMS of 10.05 at 18 %)
      {13450, 2, 13500, 13400, 13400},     // 1.345: exact half, even rule keeps 4
      {-1, 2, 0, 0, 0},                    // -0.0001
      {-50, 2, -100, 0, 0},                // -0.005
      {5000, 0, 10000, 0, 0},              // 0.5 to units
      {15000, 0, 20000, 20000, 10000},     // 1.5 to units
      {12345, 4, 12345, 12345, 12345},
      {12345, 3, 12350, 12340, 12340},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.raw << " to " << c.decimals);
    Currency v = Currency::FromRaw(c.raw);
    EXPECT_EQ(v.RoundTo(c.decimals).Raw(), c.away);
    EXPECT_EQ(v.RoundHalfEven(c.decimals).Raw(), c.even);
    EXPECT_EQ(v.Truncate(c.decimals).Raw(), c.trunc);
  }
  // Four decimals is the finest the type holds, so asking for five is an error and not a silent
  // no-op.
  EXPECT_RAISES(Currency(1).RoundTo(5), Exception, "Número de casas decimais inválido");
}

TEST(Currency, FromDoubleReadsTheDecimalTextNotTheBinary) {
  struct Case { double v; int64_t raw; };
  const Case cases[] = {
      {0.29, 2900}, {2.675, 26750}, {1.00005, 10001}, {-1.00005, -10001}, {0.00004, 0},
      {123456789.1234, 1234567891234}, {-0.1, -1000}, {0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    // 1.00005 lies halfway between raw 10000 and 10001 as written, though a double can't hold it
    // exactly; going by its decimal text makes it a true half, which rounds up.
    EXPECT_EQ(Currency::FromDouble(c.v).Raw(), c.raw);
  }
  EXPECT_DOUBLE_EQ(Currency::FromRaw(-12345).ToDouble(), -1.2345);
  EXPECT_RAISES(Currency::FromDouble(1e300), EConvertError, "Valor monetário fora da faixa");
  // NaN compares false with everything, so a plain range test could let it through; it must raise
  // the same error as a value that is too large.
  EXPECT_RAISES(Currency::FromDouble(std::nan("")), EConvertError, "Valor monetário fora da faixa");
}

TEST(Currency, ArithmeticAndLimits) {
  Currency a = Currency::FromRaw(100000);  // 10
  EXPECT_EQ((a / 3).Raw(), 33333);
  EXPECT_EQ((-a / 3).Raw(), -33333);
  EXPECT_EQ((Currency::FromRaw(20000) / 3).Raw(), 6667);  // 0.66666 -> 0.6667
  // Trunc drops the fraction towards zero, so -1.9999 gives -1 and not -2.
  EXPECT_EQ(Currency::FromRaw(-19999).Trunc(), -1);
  EXPECT_EQ(Currency::FromRaw(-19999).Abs().Raw(), 19999);
  EXPECT_RAISES(a / 0, Exception, "Divisão por zero");
  EXPECT_RAISES(Currency::FromRaw(INT64_MAX) * 2, EConvertError, "Valor monetário fora da faixa");
  EXPECT_LT(Currency(-1), Currency(0));
}

TEST(Math, RoundToAndSimpleRoundTo) {
  // digit is a power of ten, the opposite sign to Currency's decimals: -2 rounds to hundredths and
  // 2 to hundreds. So 1250 at 2 is 12.5 hundreds, giving 1300 away from zero and 1200 for even.
  struct Case { double v; int digit; double simple, even, trunc; };
  const Case cases[] = {
      {2.675, -2, 2.68, 2.68, 2.67},    // binary 2.67499999... read as 2.675
      {2.665, -2, 2.67, 2.66, 2.66},
      {-2.675, -2, -2.68, -2.68, -2.67},
      {0.29, -2, 0.29, 0.29, 0.29},
      {1.999, -2, 2.0, 2.0, 1.99},
      {2.5, 0, 3.0, 2.0, 2.0},
      {3.5, 0, 4.0, 4.0, 3.0},
      {1250, 2, 1300, 1200, 1200},
      {1.005, -2, 1.01, 1.0, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v << " at " << c.digit);
    EXPECT_DOUBLE_EQ(SimpleRoundTo(c.v, c.digit), c.simple);
    EXPECT_DOUBLE_EQ(RoundTo(c.v, c.digit), c.even);
    EXPECT_DOUBLE_EQ(TruncTo(c.v, c.digit), c.trunc);
  }
}

}  // namespace
}  // namespace platform::rtl
