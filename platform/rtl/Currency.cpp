/*
 * Does the rounding arithmetic of a fixed-point amount whose raw integer counts ten-thousandths.
 * Products and quotients share one 128-bit helper, while the rounding methods work on the raw
 * value in steps of a power of ten.
 */
#include "platform/rtl/Currency.h"

#include <cmath>

#include "platform/rtl/Decimal.h"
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
  // Adding half the divisor to the magnitudes rounds halves away from zero: 2 / 3 is 20000 * 10000
  // / 30000, which gives 6667.
  __int128 q = (an + ad / 2) / ad;
  if (q > INT64_MAX) throw EConvertError("Valor monetário fora da faixa");
  return static_cast<int64_t>(negative ? -q : q);
}

// Raw units in one digit of the wanted precision: 2 decimals give 100, 4 give 1.
int64_t Step(int decimals) {
  if (decimals < 0 || decimals > 4) throw Exception("Número de casas decimais inválido");
  int64_t step = 1;
  for (int k = decimals; k < 4; ++k) step *= 10;
  return step;
}

}  // namespace

Currency Currency::FromDouble(double v) {
  if (!std::isfinite(v) || std::fabs(v) >= 922337203685477.0)
    throw EConvertError("Valor monetário fora da faixa");
  int64_t raw = 0;
  if (!DecimalFromDouble(v).ToCurrencyRaw(raw)) throw EConvertError("Valor monetário fora da faixa");
  return FromRaw(raw);
}

Currency Currency::RoundTo(int decimals) const {
  int64_t step = Step(decimals);
  int64_t a = raw_ < 0 ? -raw_ : raw_;
  // 1.2350 to 2 decimals: (12350 + 50) / 100 * 100 = 12400, or 1.2400.
  int64_t r = (a + step / 2) / step * step;
  return FromRaw(raw_ < 0 ? -r : r);
}

Currency Currency::RoundHalfEven(int decimals) const {
  int64_t step = Step(decimals);
  int64_t a = raw_ < 0 ? -raw_ : raw_;
  int64_t q = a / step, rest = a % step;
  // 1.2250 leaves 50 over an even 122 and stays at 1.22; 1.2350 leaves 50 over 123 and goes up to
  // 1.24.
  if (rest * 2 > step || (rest * 2 == step && q % 2 == 1)) ++q;
  return FromRaw(raw_ < 0 ? -q * step : q * step);
}

Currency Currency::Truncate(int decimals) const {
  int64_t step = Step(decimals);
  // Integer division drops the remainder towards zero, so -1.2399 becomes -1.2300.
  return FromRaw(raw_ / step * step);
}

Currency operator*(Currency a, Currency b) { return Currency::FromRaw(MulDivRound(a.raw_, b.raw_, Currency::kScale)); }

Currency operator/(Currency a, Currency b) { return Currency::FromRaw(MulDivRound(a.raw_, Currency::kScale, b.raw_)); }

}  // namespace platform::rtl
