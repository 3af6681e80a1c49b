/*
 * Rounds, truncates, raises to powers and compares doubles. The decimal rounding functions turn
 * the value into digits, cut or round those and convert back; the others work on the binary value,
 * the comparisons with a tolerance. No state is kept between calls.
 */
#include "platform/rtl/Math.h"

#include <cmath>

#include "platform/rtl/Decimal.h"
#include "platform/rtl/Exception.h"

namespace platform::rtl {

double SimpleRoundTo(double value, int digit) {
  Decimal d = DecimalFromDouble(value);
  d.RoundAt(-digit);
  return d.ToDouble();
}

double RoundTo(double value, int digit) {
  Decimal d = DecimalFromDouble(value);
  // 2.675 to cents has the digits 2675 and point 1, so keep is 1 + 2 = 3: the digit there is a
  // final 5 and the 7 before it is odd, which rounds up to 2.68. In 2.665 the 6 is even, so the 5
  // is cut and 2.66 remains.
  int keep = d.point - digit;  // digits kept
  if (keep >= 0 && keep < static_cast<int>(d.digits.size())) {
    // An exact half (a 5 with nothing after it) goes to the even neighbour.
    bool exactHalf = d.digits[static_cast<std::size_t>(keep)] == '5' &&
                     static_cast<std::size_t>(keep) + 1 == d.digits.size();
    bool lastOdd = keep > 0 && (d.digits[static_cast<std::size_t>(keep) - 1] - '0') % 2 == 1;
    if (exactHalf && !lastOdd) {
      d.TruncateAt(-digit);
      return d.ToDouble();
    }
  }
  d.RoundAt(-digit);
  return d.ToDouble();
}

double TruncTo(double value, int digit) {
  Decimal d = DecimalFromDouble(value);
  d.TruncateAt(-digit);
  return d.ToDouble();
}

double Power(double base, double exponent) { return std::pow(base, exponent); }

double IntPower(double base, int exponent) {
  // Squares b once per bit of the exponent: 5 is binary 101, so r takes b and then b^4.
  double r = 1;
  double b = exponent < 0 ? 1 / base : base;
  for (unsigned e = static_cast<unsigned>(exponent < 0 ? -exponent : exponent); e; e >>= 1, b *= b)
    if (e & 1) r *= b;
  return r;
}

int64_t Ceil(double v) {
  double r = std::ceil(v);
  // 9.2e18 lies just under 2^63, so the cast below stays in range; NaN and infinities fail
  // isfinite.
  if (!std::isfinite(r) || std::fabs(r) >= 9.2e18) throw EConvertError("Valor fora da faixa de um inteiro");
  return static_cast<int64_t>(r);
}

int64_t Floor(double v) {
  double r = std::floor(v);
  if (!std::isfinite(r) || std::fabs(r) >= 9.2e18) throw EConvertError("Valor fora da faixa de um inteiro");
  return static_cast<int64_t>(r);
}

bool SameValue(double a, double b, double epsilon) {
  // The tolerance follows the smaller magnitude but stays at 1e-12 or more: for values near
  // 1000000 it is about 1e-6.
  if (epsilon == 0) epsilon = std::fmax(std::fmin(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
  return std::fabs(a - b) <= epsilon;
}

bool IsZero(double v, double epsilon) { return std::fabs(v) <= (epsilon == 0 ? 1e-12 : epsilon); }

int CompareValue(double a, double b, double epsilon) {
  if (SameValue(a, b, epsilon)) return 0;
  return a < b ? -1 : 1;
}

}  // namespace platform::rtl
