// A text cut into its lines, as the design's string lists take a text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::rtl {

// Lines ended by CR LF, LF or CR; a last line without an ending counts, an empty text has none.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace platform::rtl
