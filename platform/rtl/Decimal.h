// Decimal digit form of a number, shared by the conversions and formats of rtl:
// value = 0.digits x 10^point, digits without leading or trailing zeros (empty for zero).
#pragma once

#include <cstdint>
#include <string>

namespace platform::rtl {

class Currency;

struct Decimal {
  bool negative = false;
  std::string digits;
  int point = 0;

  bool IsZero() const { return digits.empty(); }
  // Rounds to this many digits after the point, halves away from zero (may go negative: tens...).
  void RoundAt(int decimals);
  // Cuts to this many digits after the point.
  void TruncateAt(int decimals);
  // Digits before the point ("0" when none) and the given number of digits after it.
  std::string IntegerDigits() const;
  std::string FractionDigits(int count) const;
  // Digits with the separator and no exponent, trailing zeros dropped ("0" for zero).
  std::string PlainText(char decimalSeparator) const;
  double ToDouble() const;
  // Rounds to 4 decimals and gives the Currency raw value; false when out of range.
  bool ToCurrencyRaw(int64_t& raw) const;
};

// Written with at most `significant` significant digits (15 as the design's doubles), then
// trailing zeros dropped. Locale-free. Raises EConvertError when v is not finite.
Decimal DecimalFromDouble(double v, int significant = 15);
Decimal DecimalFromCurrency(Currency c);

}  // namespace platform::rtl
