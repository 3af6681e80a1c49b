#include "platform/rtl/Currency.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ((Currency::FromRaw(c.a) * Currency::FromRaw(c.b)).Raw(), c.expected);
  }
}

}  // namespace
}  // namespace platform::rtl
