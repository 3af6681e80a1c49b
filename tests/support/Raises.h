// EXPECT_RAISES(statement, ExceptionClass, "exact message"): checks the class and the exact text.
#pragma once

#include <gtest/gtest.h>

// Runs the statement once and passes only if it throws EClass, or a class derived from it, with
// what() equal to text. An exception of another type is not caught here and leaves the macro. The
// do/while (0) makes the whole a single statement, usable under an unbraced if.
#define EXPECT_RAISES(statement, EClass, text)                                      \
  do {                                                                              \
    bool lv_raised_ = false;                                                        \
    try {                                                                           \
      statement;                                                                    \
    } catch (const EClass& lv_e_) {                                                 \
      lv_raised_ = true;                                                            \
      EXPECT_EQ(std::string(lv_e_.what()), std::string(text));                      \
    }                                                                               \
    EXPECT_TRUE(lv_raised_) << "expected " #EClass " from " #statement;             \
  } while (0)
