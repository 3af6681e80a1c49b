// The DOS code pages of receipt printers (437, 850, 852, 860) to and from UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform::rtl {

// Characters the page cannot hold, and malformed bytes, become '?'. Raises Exception on a page other
// than 437, 850, 852 or 860.
std::string Utf8ToDosCodePage(std::string_view s, int page);
std::string DosCodePageToUtf8(std::string_view s, int page);

}  // namespace platform::rtl
