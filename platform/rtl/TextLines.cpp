// Cutting a text into its lines.
#include "platform/rtl/TextLines.h"

namespace platform::rtl {

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // CR LF ends one line, not two: "a\r\n\r\nb" gives "a", "" and "b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // A closing line break adds no empty line: "a\n" gives just "a".
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace platform::rtl
