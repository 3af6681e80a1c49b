/*
 * Compares the Brazilian text forms of money, tax documents, postal codes, telephones and state
 * registrations with literal expected texts. The formatters are called one by one and share no
 * state. Input that already carries punctuation gives the same result as bare digits, and input
 * that fits no layout is expected back unchanged.
 */
#include "platform/rtl/FormatBR.h"

#include <gtest/gtest.h>

TEST(FormatBR, NumbersAndDocuments) {
  using platform::rtl::FormataCNPJouCPF;
  using platform::rtl::FormataRealBR;
  EXPECT_EQ(FormataRealBR(1234.5), "1.234,50");
  // The minus in the mask is literal text, and a negative value adds its own sign before it, so
  // -0.5 shows two.
  EXPECT_EQ(FormataRealBR(-0.5, "-,0.00"), "--0,50");
  EXPECT_EQ(FormataRealBR(1234567.891, ",0.000"), "1.234.567,891");
  // Nine digits are filled with zeros to the eleven of a CPF, while thirteen fit neither layout.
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

TEST(FormatBR, MoneyPostalCodeTelephoneAndStateRegistration) {
  using namespace platform::rtl;
  // Raw counts ten-thousandths: 12345678 is 1234.5678, rounded to 1.234,57.
  EXPECT_EQ(FormataRealBR(Currency::FromRaw(12345678), "+,0.00"), "+1.234,57");
  EXPECT_EQ(FormataRealBR(Currency(2), "-,0.00"), "-2,00");
  EXPECT_EQ(FormataCEP(1310100), "01310-100");
  // Zero stands for no postal code, not for 00000-000.
  EXPECT_EQ(FormataCEP(0), "");
  struct Caso {
    const char* entrada;
    const char* esperado;
  } fones[] = {{"1132654000", "(11)3265-4000"}, {"(11) 98765-4321", "(11)98765-4321"}, {"32654000", "3265-4000"},
               {"987654321", "98765-4321"}, {"0800123", "0800123"}, {"", ""}};
  for (const auto& c : fones) {
    SCOPED_TRACE(c.entrada);
    EXPECT_EQ(FormataFone(c.entrada), c.esperado);
  }
  // The state picks the layout, in either letter case; an unknown state or a wrong digit count
  // changes nothing.
  struct CasoIE {
    const char* ie;
    const char* uf;
    const char* esperado;
  } ies[] = {{"111072115110", "SP", "111.072.115.110"}, {"111.072.115.110", "sp", "111.072.115.110"},
             {"0623079040081", "MG", "062.307.904/0081"}, {"12345678", "RJ", "12.345.67-8"},
             {"1234567890", "RS", "123/4567890"},      {"251040852", "SC", "251.040.852"},
             {"1234567", "SP", "1234567"},             {"ISENTO", "SP", "ISENTO"},
             {"111072115110", "XX", "111072115110"}};
  for (const auto& c : ies) {
    SCOPED_TRACE(c.ie);
    EXPECT_EQ(FormataIE(c.ie, c.uf), c.esperado);
  }
}
