// Text routines of the design's string unit, by character (UTF-8 code points).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform::rtl {

std::string LeftStr(std::string_view s, int count);
std::string RightStr(std::string_view s, int count);
std::string MidStr(std::string_view s, int start, int count);
std::string DupeString(std::string_view s, int count);
std::string ReverseString(std::string_view s);
bool StartsStr(std::string_view sub, std::string_view s);
bool EndsStr(std::string_view sub, std::string_view s);
bool ContainsStr(std::string_view s, std::string_view sub);
// Without regard to case, accents included.
bool StartsText(std::string_view sub, std::string_view s);
bool EndsText(std::string_view sub, std::string_view s);
bool ContainsText(std::string_view s, std::string_view sub);
std::string ReplaceStr(std::string_view s, std::string_view from, std::string_view to);   // every occurrence
std::string ReplaceText(std::string_view s, std::string_view from, std::string_view to);  // ignoring case
int PosEx(std::string_view sub, std::string_view s, int offset = 1);
inline std::string IfThen(bool condition, std::string_view whenTrue, std::string_view whenFalse = {}) {
  return std::string(condition ? whenTrue : whenFalse);
}
// Index of the first equal text, -1 when none (Text: ignoring case).
int AnsiIndexStr(std::string_view s, std::initializer_list<std::string_view> values);
int AnsiIndexText(std::string_view s, std::initializer_list<std::string_view> values);
// Filled to width characters with fill on the left (PadLeft) or the right (PadRight); a longer
// text is cut to its first width characters. PadCenter splits the fill, the extra one on the right.
std::string PadLeft(std::string_view s, int width, char fill = ' ');
std::string PadRight(std::string_view s, int width, char fill = ' ');
std::string PadCenter(std::string_view s, int width, char fill = ' ');
// The text with & < > " as XML references, for element text and attribute values; with cr, a CR
// as "&#13;" too, so that it survives a parser's line-end normalisation.
std::string EscaparXml(std::string_view s, bool cr = false);

}  // namespace platform::rtl
