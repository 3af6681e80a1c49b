/*
 * Checks the scale at two levels: the parsing of an answer into kilograms, and the whole exchange
 * over a pseudo-terminal that plays the scale. The answer is set on the terminal first, then
 * LePeso sends a request, waits and hands the weight both to its caller and to the event. A wait
 * handler, shared through a free function, can watch or end that wait.
 */
#include "platform/devices/TVUDaBAL.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/rtl/Wait.h"
#include "tests/support/BalancaPty.h"
#include "tests/support/Raises.h"

namespace {

using platform::devices::EDeviceException;
using platform::devices::PesoDaResposta;
using platform::devices::TVUDaBAL;
using platform::devices::TVUDaBALModelo;

// Digits without a separator count grams, so 01250 is 1.25; with a comma or a point the number is
// taken as written, so 12.5 stays 12.5. Answers of letters and the empty answer give 0. The
// literals are split after \x02 because the digits that follow would otherwise join the hex
// escape.
TEST(TVUDaBAL, AnswersCarryTheWeightInKilograms) {
  struct Caso {
    const char* resposta;
    double peso;
  } casos[] = {{"\x02" "01250" "\x03", 1.25}, {"\x02" "00000" "\x03", 0}, {"  1,250 kg\r", 1.25},
               {"PESO L:   0.405 kg\r", 0.405}, {"\x02IIIII\x03", 0}, {"\x02NNNNN\x03", 0},
               {"\x02SSSSS\x03", 0}, {"", 0}, {"01250", 1.25}, {"12.5", 12.5}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.resposta);
    EXPECT_DOUBLE_EQ(PesoDaResposta(c.resposta), c.peso);
  }
}

TEST(TVUDaBAL, ReadsTheWeightFromTheSerialLineAndHandsItToTheEvent) {
  testsupport::BalancaPty pty("COM11");
  TVUDaBAL bal;
  bal.SetModelo(TVUDaBALModelo::balToledo);
  bal.SetPorta("COM11");
  bal.Serial().Baud = 4800;
  bal.Ativar();
  // The model cannot be changed while the port is active.
  EXPECT_THROW(bal.SetModelo(TVUDaBALModelo::balFilizola), EDeviceException);
  double lido = -1;
  std::string resposta;
  int esperas = 0;
  // Returning true lets the wait go on; the count shows that LePeso calls the handler while it
  // waits.
  platform::rtl::SetWaitHandler([&esperas](const platform::rtl::TWaitProgress&) {
    ++esperas;
    return true;
  });
  bal.OnLePeso = [&](double peso, const std::string& r) {
    lido = peso;
    resposta = r;
  };
  pty.Responde("\x02" "01250" "\x03");
  EXPECT_DOUBLE_EQ(bal.LePeso(2000), 1.25);
  EXPECT_DOUBLE_EQ(lido, 1.25);
  EXPECT_EQ(resposta, "\x02" "01250" "\x03");
  EXPECT_GE(esperas, 1);

  // A silent scale gives 0 once the wait is over.
  pty.Responde("");
  auto inicio = std::chrono::steady_clock::now();
  EXPECT_DOUBLE_EQ(bal.LePeso(300), 0);
  // Allows 50 ms less than the 300 asked for, to leave room for timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(250));
  // The event left 1.25 here, so the 0 shows that it also fires when no answer came.
  EXPECT_DOUBLE_EQ(lido, 0);
  EXPECT_EQ(pty.Pedidos(), 2);
  // The operator cancels the wait: no weight.
  pty.Responde("");
  // Returns false from 100 ms on, so a 5000 ms wait must end well before the 3000 ms checked
  // below.
  platform::rtl::SetWaitHandler([](const platform::rtl::TWaitProgress& p) { return p.ElapsedMs < 100; });
  inicio = std::chrono::steady_clock::now();
  EXPECT_DOUBLE_EQ(bal.LePeso(5000), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(3000));
  // The handler does not belong to bal and would otherwise stay set for later tests.
  platform::rtl::SetWaitHandler(nullptr);
  bal.Desativar();
  EXPECT_THROW(bal.LePeso(100), EDeviceException);
}

TEST(TVUDaBAL, NoModelAsksNothingAndReadsZero) {
  testsupport::BalancaPty pty("COM12");
  TVUDaBAL bal;
  bal.SetPorta("COM12");
  bal.Ativar();
  // An answer stands ready, so the 0 below cannot come from a silent line.
  pty.Responde("\x02" "01250" "\x03");
  EXPECT_DOUBLE_EQ(bal.LePeso(200), 0);
  EXPECT_EQ(pty.Pedidos(), 0);
}

TEST(TVUDaBAL, LineSettingsTheLineCannotTakeAreRefusedBeforeOpening) {
  testsupport::BalancaPty pty("COM13");
  struct Caso {
    int handShake, parity, stop;
    const char* texto;
  } casos[] = {{3, 0, 0, "Controle de fluxo DTR/DSR não suportado pela balança"},
               {0, 3, 0, "Paridade da balança não suportada: 3"},
               {0, 0, 1, "Stop bits da balança não suportados: 1"}};
  // One setting differs from 0 in each case, so the message can only be about that one.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    TVUDaBAL bal;
    bal.SetPorta("COM13");
    bal.Serial().HandShake = c.handShake;
    bal.Serial().Parity = c.parity;
    bal.Serial().Stop = c.stop;
    EXPECT_RAISES(bal.Ativar(), EDeviceException, c.texto);
    EXPECT_FALSE(bal.Ativo());
  }
  TVUDaBAL bal;
  bal.SetPorta("COM13");
  // Replaces the whole settings object with values other than the refused ones, and the port then
  // opens.
  bal.Serial() = {.HandShake = 2, .Parity = 2, .Stop = 2, .Data = 7, .Baud = 2400};
  bal.Ativar();
  EXPECT_TRUE(bal.Ativo());
}

}  // namespace
