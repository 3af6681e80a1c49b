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
  // Nearest 4-decimal value, halves away from zero.
  static Currency FromDouble(double v);

  constexpr int64_t Raw() const { return raw_; }
  double ToDouble() const { return static_cast<double>(raw_) / kScale; }

  constexpr Currency operator-() const { return FromRaw(-raw_); }
  constexpr Currency& operator+=(Currency o) { raw_ += o.raw_; return *this; }
  constexpr Currency& operator-=(Currency o) { raw_ -= o.raw_; return *this; }
  friend constexpr Currency operator+(Currency a, Currency b) { return a += b; }
  friend constexpr Currency operator-(Currency a, Currency b) { return a -= b; }
  // Products and quotients are rounded to 4 decimals, halves away from zero.
  friend Currency operator*(Currency a, Currency b);
  friend Currency operator/(Currency a, Currency b);  // raises EZeroDivide-like Exception on 0
  friend constexpr auto operator<=>(Currency a, Currency b) = default;
  friend constexpr bool operator==(Currency a, Currency b) = default;

 private:
  int64_t raw_ = 0;
};

}  // namespace platform::rtl
