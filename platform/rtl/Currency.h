// Money: a 64-bit fixed point with 4 decimals, as Delphi's Currency. Never a double in a total.
#pragma once

#include <compare>
#include <cstdint>

namespace platform::rtl {

class Currency {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Currency() = default;
  // Whole units (Currency(5) is 5.0000).
  constexpr Currency(int units) : raw_(int64_t{units} * kScale) {}  // NOLINT: implicit like Delphi
  static constexpr Currency FromRaw(int64_t raw) { Currency c; c.raw_ = raw; return c; }
  static constexpr Currency FromUnits(int64_t units) { return FromRaw(units * kScale); }
  // Nearest 4-decimal value, halves away from zero; the double is first written with 15
  // significant digits so that 0.29 is 0.2900, not 0.2899. Raises EConvertError when v is not
  // finite or lies outside the Currency range.
  static Currency FromDouble(double v);

  constexpr int64_t Raw() const { return raw_; }
  double ToDouble() const { return static_cast<double>(raw_) / kScale; }
  // Whole units, towards zero.
  constexpr int64_t Trunc() const { return raw_ / kScale; }
  constexpr Currency Abs() const { return FromRaw(raw_ < 0 ? -raw_ : raw_); }

  // To 0..4 decimals, halves away from zero (money shown: RoundTo(2)).
  Currency RoundTo(int decimals) const;
  // To 0..4 decimals, halves to the even digit (the tax rounding of ABNT NBR 5891 on exact values).
  Currency RoundHalfEven(int decimals) const;
  // To 0..4 decimals, towards zero.
  Currency Truncate(int decimals) const;

  constexpr Currency operator-() const { return FromRaw(-raw_); }
  constexpr Currency& operator+=(Currency o) { raw_ += o.raw_; return *this; }
  constexpr Currency& operator-=(Currency o) { raw_ -= o.raw_; return *this; }
  Currency& operator*=(Currency o) { return *this = *this * o; }
  Currency& operator/=(Currency o) { return *this = *this / o; }
  friend constexpr Currency operator+(Currency a, Currency b) { return a += b; }
  friend constexpr Currency operator-(Currency a, Currency b) { return a -= b; }
  // Products and quotients are rounded to 4 decimals, halves away from zero.
  friend Currency operator*(Currency a, Currency b);
  friend Currency operator/(Currency a, Currency b);  // raises Exception "Divisão por zero" on 0
  friend constexpr auto operator<=>(Currency a, Currency b) = default;
  friend constexpr bool operator==(Currency a, Currency b) = default;

 private:
  int64_t raw_ = 0;
};

}  // namespace platform::rtl
