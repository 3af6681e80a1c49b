// Cutting a text into lines: every line ending, and the last line without one.
#include "platform/rtl/TextLines.h"

#include <gtest/gtest.h>

namespace platform::rtl {
namespace {

TEST(SplitLines, EveryLineEnding) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitLines(""), V{});
  EXPECT_EQ(SplitLines("a"), V{"a"});
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("a\n\nb\n"), (V{"a", "", "b"}));
  EXPECT_EQ(SplitLines("\r\n"), V{""});
}

}  // namespace
}  // namespace platform::rtl
