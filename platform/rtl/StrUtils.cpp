/*
 * Cuts, pads, searches, replaces and escapes text, handing much of the work to Copy, Pos,
 * StringOfChar and StringReplace. Character positions start at 1. The Text searches fold the case
 * of both sides with AnsiUpperCase and then run the matching Str search, so they copy both texts
 * on each call.
 */
#include "platform/rtl/StrUtils.h"

#include <vector>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

namespace platform::rtl {

std::string LeftStr(std::string_view s, int count) { return Copy(s, 1, count); }

std::string RightStr(std::string_view s, int count) {
  int n = Length(s);
  // With "abcde" and 2 the copy starts at 5 - 2 + 1 = 4 and gives "de".
  return count >= n ? std::string(s) : Copy(s, n - count + 1, count);
}

std::string MidStr(std::string_view s, int start, int count) { return Copy(s, start, count); }

std::string DupeString(std::string_view s, int count) { return StringOfChar(s, count); }

std::string ReverseString(std::string_view s) {
  // Reversing whole code points keeps multi-byte characters valid; a combining accent, being its
  // own code point, ends up before its letter.
  std::vector<std::string_view> chars;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t start = i;
    NextCodePoint(s, i);
    chars.push_back(s.substr(start, i - start));
  }
  std::string out;
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) out += *it;
  return out;
}

bool StartsStr(std::string_view sub, std::string_view s) { return s.substr(0, sub.size()) == sub; }
bool EndsStr(std::string_view sub, std::string_view s) {
  // The size test comes first because the unsigned subtraction would wrap for a text shorter than
  // sub.
  return s.size() >= sub.size() && s.substr(s.size() - sub.size()) == sub;
}
bool ContainsStr(std::string_view s, std::string_view sub) { return s.find(sub) != std::string_view::npos; }
bool StartsText(std::string_view sub, std::string_view s) { return StartsStr(AnsiUpperCase(sub), AnsiUpperCase(s)); }
bool EndsText(std::string_view sub, std::string_view s) { return EndsStr(AnsiUpperCase(sub), AnsiUpperCase(s)); }
bool ContainsText(std::string_view s, std::string_view sub) { return ContainsStr(AnsiUpperCase(s), AnsiUpperCase(sub)); }

std::string ReplaceStr(std::string_view s, std::string_view from, std::string_view to) {
  return StringReplace(s, from, to, rfReplaceAll);
}

std::string ReplaceText(std::string_view s, std::string_view from, std::string_view to) {
  return StringReplace(s, from, to, rfReplaceAll | rfIgnoreCase);
}

int PosEx(std::string_view sub, std::string_view s, int offset) { return Pos(sub, s, offset); }

int AnsiIndexStr(std::string_view s, std::initializer_list<std::string_view> values) {
  int i = 0;
  for (std::string_view v : values) {
    if (v == s) return i;
    ++i;
  }
  return -1;
}

int AnsiIndexText(std::string_view s, std::initializer_list<std::string_view> values) {
  int i = 0;
  for (std::string_view v : values) {
    if (AnsiSameText(v, s)) return i;
    ++i;
  }
  return -1;
}

std::string PadLeft(std::string_view s, int width, char fill) {
  int n = Length(s);
  // The cut keeps the beginning, also for numbers: "12345" in width 3 gives "123", while "7"
  // filled with '0' gives "007".
  if (n >= width) return Copy(s, 1, width);
  return StringOfChar(fill, width - n) + std::string(s);
}

std::string PadRight(std::string_view s, int width, char fill) {
  int n = Length(s);
  if (n >= width) return Copy(s, 1, width);
  return std::string(s) + StringOfChar(fill, width - n);
}

std::string PadCenter(std::string_view s, int width, char fill) {
  int n = Length(s);
  if (n >= width) return Copy(s, 1, width);
  // For "ab" in width 5, left is 3 / 2 = 1 and the right side gets the other 2.
  int left = (width - n) / 2;
  return StringOfChar(fill, left) + std::string(s) + StringOfChar(fill, width - n - left);
}

std::string EscaparXml(std::string_view s, bool cr) {
  std::string r;
  r.reserve(s.size());
  // One pass over the input, so the '&' of a reference just written is not escaped again; calling
  // this on escaped text does escape it again. Apostrophes stay, so an attribute holding the
  // result must be delimited by double quotes.
  for (char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\r':
        if (cr) {
          r += "&#13;";
          break;
        }
        [[fallthrough]];
      default: r += c;
    }
  }
  return r;
}

}  // namespace platform::rtl
