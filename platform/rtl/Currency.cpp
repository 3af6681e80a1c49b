#include "platform/rtl/Currency.h"

#include <cmath>

#include "platform/rtl/Exception.h"

namespace platform::rtl {

namespace {

// a * b / d with the result rounded half away from zero; 128-bit so that no product overflows.
int64_t MulDivRound(int64_t a, int64_t b, int64_t d) {
  if (d == 0) throw Exception("Divisão por zero");
  __int128 n = static_cast<__int128>(a) * b;
  bool negative = (n < 0) != (d < 0);
  __int128 an = n < 0 ? -n : n;
  __int128 ad = d < 0 ? -static_cast<__int128>(d) : d;
  __int128 q = (an + ad / 2) / ad;
  return static_cast<int64_t>(negative ? -q : q);
}

}  // namespace

Currency Currency::FromDouble(double v) { return FromRaw(static_cast<int64_t>(std::llround(v * kScale))); }

Currency operator*(Currency a, Currency b) { return Currency::FromRaw(MulDivRound(a.raw_, b.raw_, Currency::kScale)); }

Currency operator/(Currency a, Currency b) { return Currency::FromRaw(MulDivRound(a.raw_, Currency::kScale, b.raw_)); }

}  // namespace platform::rtl
