// Basic routines of the language run time: text by character (UTF-8 code points, 1-based as in the
// design), and the number conversions Trunc, Round, Int, Frac.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::rtl {

// Number of characters (code points), not bytes.
int Length(std::string_view s);
// count characters from the 1-based character index; an index below 1 counts from the first,
// a count past the end stops at the end.
std::string Copy(std::string_view s, int index, int count);
// 1-based character index of the first sub at or after offset, 0 when absent or sub is empty.
int Pos(std::string_view sub, std::string_view s, int offset = 1);
void Delete(std::string& s, int index, int count);
void Insert(std::string_view source, std::string& s, int index);
// count copies of a character (UTF-8 text of one character, or a plain char).
std::string StringOfChar(char ch, int count);
std::string StringOfChar(std::string_view ch, int count);

// Towards zero. Raises EConvertError-like Exception when the value does not fit 64 bits or is NaN.
int64_t Trunc(double v);
// Nearest integer, halves to the even one (the processor's default rounding).
int64_t Round(double v);
// Integer part and fraction part, with the sign of v.
double Int(double v);
double Frac(double v);

// Byte offset of the 1-based character index (clamped to the text); shared by the text units.
std::size_t ByteOffsetOfChar(std::string_view s, int index);

}  // namespace platform::rtl
