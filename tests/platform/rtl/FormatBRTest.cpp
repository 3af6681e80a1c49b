#include "platform/rtl/FormatBR.h"

#include <gtest/gtest.h>

TEST(FormatBR, NumbersAndDocuments) {
  using platform::rtl::FormataCNPJouCPF;
  using platform::rtl::FormataRealBR;
  EXPECT_EQ(FormataRealBR(1234.5), "1.234,50");
  EXPECT_EQ(FormataRealBR(-0.5, "-,0.00"), "--0,50");
  EXPECT_EQ(FormataRealBR(1234567.891, ",0.000"), "1.234.567,891");
  struct Caso {
    const char* entrada;
    const char* esperado;
  } casos[] = {{"", ""},
               {"12345678000195", "12.345.678/0001-95"},
               {"12.345.678/0001-95", "12.345.678/0001-95"},
               {"12345678909", "123.456.789-09"},
               {"345678909", "003.456.789-09"},
               {"1234567890123", "1234567890123"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    EXPECT_EQ(FormataCNPJouCPF(c.entrada), c.esperado);
  }
}
