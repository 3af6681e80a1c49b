// The calculator's keys and what its display shows.
#include "platform/devices/TVUDaCalculadora.h"

#include <gtest/gtest.h>

#include "platform/devices/TVUDaDevice.h"

namespace {

using platform::devices::TVUDaCalculadora;

TEST(TVUDaCalculadora, KeySequences) {
  struct Caso {
    const char* teclas;
    const char* visor;
  } casos[] = {
      {"", "0"},
      {"12+3=", "15"},
      {"12+3+4=", "19"},
      {"12+*3=", "36"},          // a second operator replaces the first
      {"10/4=", "2,5"},
      {"1/3=", "0,3333"},
      {"0,1+0,2=", "0,3"},
      {"2,5*2=", "5"},
      {"200+10%=", "220"},       // percentage of the first operand
      {"200*10%=", "20"},
      {"5-8=", "-3"},
      {"1,,2", "1,2"},
      {"123\b\b", "1"},
      {"12+3E4=", "16"},         // entry cleared
      {"7/0=", "Erro"},
      {"7/0=5", "Erro"},         // nothing but C after an error
      {"7/0=C4+1=", "5"},
      {"9+1=*3=", "30"},         // a result goes on as the first operand
      {"99999999999999999", "999999999999999"},
      {",5", "0,5"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.teclas);
    TVUDaCalculadora calc;
    for (const char* t = c.teclas; *t; ++t) calc.Tecla(*t);
    EXPECT_EQ(calc.Visor(), c.visor);
  }
}

TEST(TVUDaCalculadora, ExecuteGoesThroughItsScreen) {
  TVUDaCalculadora calc;
  EXPECT_THROW(calc.Execute(), platform::devices::EDeviceException);
  calc.Tecla('9');
  std::string visto;
  calc.Tela = [&visto](TVUDaCalculadora& c) {
    visto = c.Visor();  // a new run starts from zero
    for (char t : std::string("6*7=")) c.Tecla(t);
    return true;
  };
  EXPECT_TRUE(calc.Execute());
  EXPECT_EQ(visto, "0");
  EXPECT_DOUBLE_EQ(calc.Valor(), 42);
}

}  // namespace
