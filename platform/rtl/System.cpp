/*
 * Maps 1-based character positions onto UTF-8 bytes and brings doubles to 64-bit integers. Copy,
 * Delete and Insert find their start with ByteOffsetOfChar and the first two then walk on with
 * NextCodePoint, so count means characters. Pos searches bytes and turns the hit back into a
 * character index through Length. Trunc and Round share one range check.
 */
#include "platform/rtl/System.h"

#include <cmath>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"

namespace platform::rtl {

// For "ação" and index 3 the loop passes "a" (1 byte) and "ç" (2 bytes) and returns 3; an index
// below 2 returns 0.
std::size_t ByteOffsetOfChar(std::string_view s, int index) {
  std::size_t i = 0;
  for (int k = 1; k < index && i < s.size(); ++k) NextCodePoint(s, i);
  return i;
}

int Length(std::string_view s) {
  int n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) {
    if (static_cast<unsigned char>(s[i]) < 0x80) ++i;  // ASCII: one byte, one character
    else NextCodePoint(s, i);
  }
  return n;
}

std::string Copy(std::string_view s, int index, int count) {
  if (count <= 0) return {};
  if (index < 1) index = 1;
  std::size_t from = ByteOffsetOfChar(s, index);
  std::size_t to = from;
  for (int k = 0; k < count && to < s.size(); ++k) NextCodePoint(s, to);
  return std::string(s.substr(from, to - from));
}

int Pos(std::string_view sub, std::string_view s, int offset) {
  if (sub.empty() || offset < 1) return 0;
  std::size_t from = ByteOffsetOfChar(s, offset);
  if (from >= s.size()) return 0;
  std::size_t at = s.find(sub, from);
  if (at == std::string_view::npos) return 0;
  return Length(s.substr(0, at)) + 1;
}

// An index below 1 deletes nothing, while Copy and Insert take it as 1.
void Delete(std::string& s, int index, int count) {
  if (count <= 0 || index < 1) return;
  std::size_t from = ByteOffsetOfChar(s, index);
  std::size_t to = from;
  for (int k = 0; k < count && to < s.size(); ++k) NextCodePoint(s, to);
  s.erase(from, to - from);
}

void Insert(std::string_view source, std::string& s, int index) {
  if (index < 1) index = 1;
  s.insert(ByteOffsetOfChar(s, index), source);
}

std::string StringOfChar(char ch, int count) { return count > 0 ? std::string(static_cast<std::size_t>(count), ch) : ""; }

std::string StringOfChar(std::string_view ch, int count) {
  std::string out;
  for (int k = 0; k < count; ++k) out += ch;
  return out;
}

namespace {
// The upper test is >= because 2^63 is exact as a double but one too large for int64_t; -2^63
// still fits.
void CheckInt64(double v) {
  if (std::isnan(v) || v >= 9223372036854775808.0 || v < -9223372036854775808.0)
    throw EConvertError("Valor fora da faixa de um inteiro");
}
}  // namespace

int64_t Trunc(double v) {
  CheckInt64(v);
  return static_cast<int64_t>(v);
}

int64_t Round(double v) {
  double r = std::nearbyint(v);  // default rounding mode: halves to even
  CheckInt64(r);
  return static_cast<int64_t>(r);
}

double Int(double v) { return std::trunc(v); }
double Frac(double v) { return v - std::trunc(v); }

}  // namespace platform::rtl
