/*
 * Turns doubles and Currency values into a sign, a digit string and a point position, then rounds,
 * cuts or prints that form or converts it back. Whatever builds or shortens the digits ends in
 * Normalise, so zero has a single form and the digit count gives the exact number of decimals to
 * print. Halves are judged on decimal digits, not on a binary fraction.
 */
#include "platform/rtl/Decimal.h"

#include <charconv>
#include <cmath>

#include "platform/rtl/Currency.h"
#include "platform/rtl/Exception.h"

namespace platform::rtl {

namespace {
// Each leading zero dropped lowers point by one: "0012" with point 3 becomes "12" with point 1. An
// all-zero string also loses its sign, so no negative zero is left.
void Normalise(Decimal& d) {
  std::size_t lead = d.digits.find_first_not_of('0');
  if (lead == std::string::npos) {
    d.digits.clear();
    d.point = 0;
    d.negative = false;
    return;
  }
  d.digits.erase(0, lead);
  d.point -= static_cast<int>(lead);
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
}
}  // namespace

void Decimal::RoundAt(int decimals) {
  int keep = point + decimals;  // digits kept
  if (keep >= static_cast<int>(digits.size())) return;
  if (keep < 0) {
    digits.clear();
    Normalise(*this);
    return;
  }
  bool up = digits[static_cast<std::size_t>(keep)] >= '5';
  digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    // The carry runs left through nines: 9.996 to two decimals keeps "999", which becomes "000",
    // then "1000" with point 2, that is 10. When keep is 0 the loop is skipped and the insert
    // alone does it: 0.07 to one decimal gives 0.1.
    int i = keep - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<std::size_t>(i)];
    } else {
      digits.insert(digits.begin(), '1');
      ++point;
    }
  }
  Normalise(*this);
}

void Decimal::TruncateAt(int decimals) {
  int keep = point + decimals;
  if (keep >= static_cast<int>(digits.size())) return;
  digits.resize(keep < 0 ? 0 : static_cast<std::size_t>(keep));
  Normalise(*this);
}

std::string Decimal::IntegerDigits() const {
  if (point <= 0) return "0";
  std::string out = digits.substr(0, static_cast<std::size_t>(point));
  out.append(static_cast<std::size_t>(point) - out.size(), '0');
  return out;
}

std::string Decimal::FractionDigits(int count) const {
  std::string out;
  for (int k = 0; k < count; ++k) {
    // Negative while still in the zeros after the separator: 0.05 is "5" with point -1, so the
    // decimals read '0', then '5'.
    int idx = point + k;  // index into digits of the k-th decimal
    out += idx >= 0 && idx < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(idx)] : '0';
  }
  return out;
}

std::string Decimal::PlainText(char decimalSeparator) const {
  if (IsZero()) return "0";
  std::string out = negative ? "-" : "";
  out += IntegerDigits();
  int decimals = static_cast<int>(digits.size()) - point;
  if (decimals > 0) {
    out += decimalSeparator;
    out += FractionDigits(decimals);
  }
  return out;
}

double Decimal::ToDouble() const {
  if (IsZero()) return 0;
  std::string text = (negative ? "-0." : "0.") + digits + "e" + std::to_string(point);
  double r = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), r);
  if (res.ec != std::errc()) return negative ? -HUGE_VAL : HUGE_VAL;
  return r;
}

bool Decimal::ToCurrencyRaw(int64_t& raw) const {
  Decimal d = *this;
  d.RoundAt(4);
  // Checked after rounding, which can raise point. At most 15 + 4 digits then reach the 128-bit
  // sum, so it cannot wrap before the INT64_MAX test.
  if (d.point > 15) return false;
  unsigned __int128 r = 0;
  for (char c : d.IntegerDigits() + d.FractionDigits(4)) r = r * 10 + static_cast<unsigned>(c - '0');
  if (r > static_cast<unsigned __int128>(INT64_MAX)) return false;
  raw = d.negative ? -static_cast<int64_t>(r) : static_cast<int64_t>(r);
  return true;
}

Decimal DecimalFromDouble(double v, int significant) {
  if (!std::isfinite(v)) throw EConvertError("Valor numérico inválido");
  Decimal d;
  if (v == 0) return d;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, significant - 1);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  std::size_t e = text.find('e');
  int exponent = 0;
  // from_chars does not accept a plus sign, so it is stepped over.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  for (char c : text.substr(0, e)) {
    if (c == '-') d.negative = true;
    else if (c >= '0' && c <= '9') d.digits += c;
  }
  d.point = exponent + 1;
  Normalise(d);
  return d;
}

Decimal DecimalFromCurrency(Currency c) {
  Decimal d;
  int64_t raw = c.Raw();
  d.negative = raw < 0;
  // Negating as unsigned also holds for INT64_MIN, whose magnitude does not fit int64_t.
  uint64_t a = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  d.digits = std::to_string(a);
  d.point = static_cast<int>(d.digits.size()) - 4;
  Normalise(d);
  return d;
}

}  // namespace platform::rtl
