// Code pages: text is UTF-8 in memory; settings files, printers and old data may be Windows-1252.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::rtl {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view s);
// Every byte is one Windows-1252 character; the five unassigned bytes map to the C1 controls.
std::string Win1252ToUtf8(std::string_view s);
// Characters Windows-1252 cannot hold, and malformed bytes, become '?'.
std::string Utf8ToWin1252(std::string_view s);

// One code point from s at i (advancing i); a malformed byte is returned as U+FFFD and skipped.
char32_t NextCodePoint(std::string_view s, std::size_t& i);
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace platform::rtl
