// Numeric routines of the design's math unit. Rounding works on the value written with 15
// significant digits, so that 2.675 rounds to 2.68 as a person reads it, not as binary holds it.
#pragma once

#include <cstdint>

namespace platform::rtl {

// digit is the power of ten to round to: -2 for cents, 0 for units, 1 for tens.
// RoundTo: halves to the even digit. SimpleRoundTo: halves away from zero.
double RoundTo(double value, int digit);
double SimpleRoundTo(double value, int digit = -2);
// Cuts to -digit decimals, towards zero, on the same 15-digit reading.
double TruncTo(double value, int digit);

double Power(double base, double exponent);
double IntPower(double base, int exponent);
int64_t Ceil(double v);
int64_t Floor(double v);

template <typename T>
constexpr T Max(T a, T b) { return a > b ? a : b; }
template <typename T>
constexpr T Min(T a, T b) { return a < b ? a : b; }
template <typename T>
constexpr T IfThen(bool condition, T whenTrue, T whenFalse) { return condition ? whenTrue : whenFalse; }
template <typename T>
constexpr bool InRange(T v, T low, T high) { return v >= low && v <= high; }
template <typename T>
constexpr T EnsureRange(T v, T low, T high) { return v < low ? low : v > high ? high : v; }
template <typename T>
constexpr int Sign(T v) { return v < T{} ? -1 : v > T{} ? 1 : 0; }

// epsilon 0 picks a tolerance from the magnitudes (as the design's SameValue).
bool SameValue(double a, double b, double epsilon = 0);
bool IsZero(double v, double epsilon = 0);
// -1, 0 or 1; equal within epsilon.
int CompareValue(double a, double b, double epsilon = 0);

}  // namespace platform::rtl
