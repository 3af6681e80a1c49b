// Check digits of CNPJ, CPF, GTIN and of the state registration of every state.
#include <gtest/gtest.h>

#include <string>

#include "edoc/frame/dfAuxiliar.h"

namespace edoc::frame {
namespace {

// The same number with its last digit changed.
std::string UltimoTrocado(std::string s) {
  char& c = s.back();
  c = c == '9' ? '0' : static_cast<char>(c + 1);
  return s;
}

TEST(ValidarCNPJeCPF, TableOfNumbers) {
  struct Caso {
    const char* numero;
    bool cnpj, cpf;
  } casos[] = {
      {"11.222.333/0001-81", true, false},
      {"11222333000181", true, false},
      {"11222333000182", false, false},
      {"11111111111111", false, false},   // all digits equal
      {"00000000000000", false, false},
      {"1122233300018", false, false},    // 13 digits
      {"11222333000181A", false, false},
      {"123.456.789-09", false, true},
      {"12345678909", false, true},
      {"12345678900", false, false},
      {"11111111111", false, false},
      {"529.982.247-25", false, true},
      {"", false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.numero);
    EXPECT_EQ(ValidarCNPJ(c.numero), c.cnpj);
    EXPECT_EQ(ValidarCPF(c.numero), c.cpf);
    EXPECT_EQ(ValidarCNPJOuCPF(c.numero), c.cnpj || c.cpf);
  }
}

TEST(ValidarGTIN, LengthsAndCheckDigit) {
  struct Caso {
    const char* gtin;
    bool valido, prefixo;
  } casos[] = {
      {"7891000315507", true, true},     // Brazil
      {"7891000315508", false, true},
      {"4006381333931", true, true},     // Germany
      {"036000291452", true, true},      // GTIN-12 (US)
      {"96385074", true, true},          // GTIN-8
      {"17891000315504", true, true},    // GTIN-14 with indicator 1
      {"2000000000008", true, false},    // restricted circulation
      {"9800000000007", true, false},    // refund receipts
      {"789100031550", false, true},     // 12 digits with a wrong check digit
      {"78910003155", false, false},     // 11 digits
      {"SEM GTIN", false, false},
      {"", false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.gtin);
    EXPECT_EQ(ValidarGTIN(c.gtin), c.valido);
    EXPECT_EQ(ValidarPrefixoGTIN(c.gtin), c.prefixo);
  }
}

// One registration number known valid for each state; the same number with its last digit
// changed must fail, and so must the number under another state's rule.
TEST(ValidarIE, EveryState) {
  struct Caso {
    const char* uf;
    const char* ie;
  } casos[] = {
      {"AC", "01.004.823/001-12"}, {"AL", "240000048"},      {"AP", "030123459"},
      {"AM", "04.341.448-6"},      {"BA", "123456-63"},      {"BA", "1000003-06"},
      {"BA", "612345-57"},         {"CE", "06000001-5"},     {"DF", "07300001001-09"},
      {"ES", "99999999-0"},        {"GO", "10.987.654-7"},   {"MA", "12000038-5"},
      {"MT", "0013000001-9"},      {"MS", "28.312.345-1"},   {"MG", "062.307.904/0081"},
      {"PA", "15-999999-5"},       {"PB", "06000001-5"},     {"PR", "123.45678-50"},
      {"PE", "0321418-40"},        {"PE", "18.1.001.0000004-9"}, {"PI", "012345679"},
      {"RJ", "99.999.99-3"},       {"RN", "20.040.040-1"},   {"RN", "20.0.040.040-0"},
      {"RS", "224/3658792"},       {"RO", "0000000062521-3"}, {"RO", "101.62521-3"},
      {"RR", "24006628-1"},        {"SC", "251.040.852"},    {"SP", "110.042.490.114"},
      {"SP", "P-01100424.3/002"},  {"SE", "27123456-3"},     {"TO", "29.01.022783-6"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.uf) + " " + c.ie);
    EXPECT_TRUE(ValidarIE(c.ie, c.uf));
    EXPECT_TRUE(ValidarIE(c.ie, std::string(c.uf) == "SP" ? "sp" : c.uf));
    if (std::string(c.ie).rfind("P-", 0) != 0) {
      EXPECT_FALSE(ValidarIE(UltimoTrocado(c.ie), c.uf));
    }
  }
  // A rural producer's check digit stands in the ninth place.
  EXPECT_FALSE(ValidarIE("P-01100424.4/002", "SP"));
  EXPECT_TRUE(ValidarIE("ISENTO", "SP"));
  EXPECT_TRUE(ValidarIE(" isento ", "RJ"));
  EXPECT_FALSE(ValidarIE("ISENTO", "XX"));
  EXPECT_FALSE(ValidarIE("110.042.490.114", "RJ"));
  EXPECT_FALSE(ValidarIE("11004249011A", "SP"));
  EXPECT_FALSE(ValidarIE("", "SP"));
  EXPECT_FALSE(ValidarIE("240000048", "EX"));
}

}  // namespace
}  // namespace edoc::frame
