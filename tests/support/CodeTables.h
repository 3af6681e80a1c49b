// CheckCodeTable: checks a code enumeration's writer and reader against the expected table.
// Every value of the enumeration must have exactly one row; each row gives the code the writer
// gives and what that code reads back as (the value itself with ok true unless the row says
// otherwise). The code is also read in lower case, which must read the same.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

namespace lvtest {

template <class E>
struct CodeRow {
  E value;
  const char* code;
  // What `code` reads back as; by default the value itself with ok true.
  E readAs = value;
  bool readOk = true;
};

inline std::string AsciiLower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

template <class E>
void CheckCodeTable(const char* name, E lastValue, std::string (*toStr)(E),
                    E (*strTo)(bool&, std::string_view), std::initializer_list<CodeRow<E>> rows) {
  SCOPED_TRACE(name);
  std::set<int> seen;
  for (const auto& row : rows) {
    const int ordinal = static_cast<int>(row.value);
    SCOPED_TRACE("ordinal " + std::to_string(ordinal) + " code \"" + row.code + "\"");
    EXPECT_TRUE(seen.insert(ordinal).second) << "value listed twice";
    EXPECT_EQ(toStr(row.value), row.code);
    for (const std::string& text : {std::string(row.code), AsciiLower(row.code)}) {
      bool ok = !row.readOk;
      const E read = strTo(ok, text);
      EXPECT_EQ(static_cast<int>(read), static_cast<int>(row.readAs)) << "reading " << text;
      EXPECT_EQ(ok, row.readOk) << "reading " << text;
    }
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(lastValue) + 1) << "not every value is listed";
}

// Readers without a writer: each code and what it reads as.
template <class E>
void CheckReaderTable(const char* name, E lastValue, E (*strTo)(bool&, std::string_view),
                      std::initializer_list<std::pair<const char*, E>> rows) {
  SCOPED_TRACE(name);
  std::set<int> seen;
  for (const auto& [code, value] : rows) {
    SCOPED_TRACE(code);
    seen.insert(static_cast<int>(value));
    bool ok = false;
    EXPECT_EQ(static_cast<int>(strTo(ok, code)), static_cast<int>(value));
    EXPECT_TRUE(ok);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(lastValue) + 1) << "not every value is listed";
}

}  // namespace lvtest
