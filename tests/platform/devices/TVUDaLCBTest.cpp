// The serial bar-code reader on a pseudo-terminal: readings cut at the suffix, prefix and suffix
// removed, readings split across writes or sharing one, a line that hangs up.
#include "platform/devices/TVUDaLCB.h"

#include <gtest/gtest.h>

#include <termios.h>

#include <string>
#include <vector>

#include "tests/support/PseudoTerminal.h"
#include "tests/support/Raises.h"

namespace {

using platform::devices::DecodificaCaracteres;
using platform::devices::DefinirCaminhoPorta;
using platform::devices::EDeviceException;
using platform::devices::TVUDaLCB;
using testsupport::PseudoTerminal;

// A reading is closed by its suffix, or by CR or LF when none is set, and not by the end of a
// write. That is why the tail 3 of the third case is not expected as a reading.
TEST(TVUDaLCB, ReadingsOnAPseudoTerminal) {
  struct Caso {
    const char* nome;
    const char* prefixo;
    const char* sufixo;
    bool excluirSufixo;
    std::vector<std::string> escritas;
    std::vector<std::string> leituras;
  } casos[] = {
      {"prefix and suffix removed", "]C1", "#13", true, {"]C17891234567895\r"}, {"7891234567895"}},
      {"split across writes", "]C1", "#13", true, {"]C", "1789123", "4567895", "\r"}, {"7891234567895"}},
      {"two readings in one write", "", "#13#10", true, {"111\r\n222\r\n3"}, {"111", "222"}},
      {"suffix kept when not removed", "", "#13", false, {"789\r"}, {"789\r"}},
      {"literal suffix", "", "$", true, {"ABC$DEF$"}, {"ABC", "DEF"}},
      {"no suffix: CR or LF end it", "", "", false, {"12\r\n34\n", "56\r"}, {"12", "34", "56"}},
      {"a reading without the prefix keeps its start", "]E0", "#13", true, {"]C1123\r"}, {"]C1123"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    DefinirCaminhoPorta("COM6", pty.SlavePath());
    TVUDaLCB leitor;
    leitor.Porta = "COM6";
    leitor.PrefixoAExcluir = c.prefixo;
    leitor.Sufixo = c.sufixo;
    leitor.ExcluirSufixo = c.excluirSufixo;
    std::vector<std::string> lidas;
    leitor.OnLeCodigo = [&lidas](const std::string& codigo) { lidas.push_back(codigo); };
    leitor.Ativar();
    ASSERT_TRUE(leitor.Ativo());
    for (const std::string& escrita : c.escritas) {
      ASSERT_TRUE(pty.Write(escrita));
      // A short wait between writes lets the reader take each piece by itself. The result is
      // ignored, since a piece such as ]C completes no reading.
      leitor.AguardarLeitura(100);
    }
    // One write can hold two readings, so the waiting goes on until the expected number has
    // arrived or a long wait brings none.
    while (lidas.size() < c.leituras.size() && leitor.AguardarLeitura(2000)) {
    }
    EXPECT_EQ(lidas, c.leituras);
    EXPECT_EQ(leitor.UltimaLeitura(), c.leituras.back());
  }
}

TEST(TVUDaLCB, LineSettingsReachThePortAndBadOnesAreRefused) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.Ok());
  DefinirCaminhoPorta("COM6", pty.SlavePath());
  TVUDaLCB leitor;
  leitor.Porta = "COM6";
  leitor.Baud = 19200;
  leitor.Data = 7;
  leitor.Parity = 3;  // mark
  leitor.Stop = 2;
  leitor.SoftFlow = true;
  EXPECT_EQ(leitor.ParamsString(), "BAUD=19200 DATA=7 PARITY=M STOP=2 HANDSHAKE=NENHUM HARDFLOW=OFF SOFTFLOW=ON");
  leitor.Ativar();
  // Terminal settings belong to the device and not to a descriptor, so a second descriptor on the
  // slave shows what the reader set. O_NOCTTY keeps the terminal from becoming the controlling
  // one.
  int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios tio{};
  ASSERT_EQ(::tcgetattr(fd, &tio), 0);
  ::close(fd);
  // A pseudo-terminal keeps eight bits without parity whatever is asked; speed, stop bits and flow
  // control it keeps.
  EXPECT_EQ(::cfgetispeed(&tio), B19200);
  EXPECT_TRUE(tio.c_cflag & CSTOPB);
  EXPECT_TRUE(tio.c_iflag & IXON);
  leitor.Desativar();
  EXPECT_FALSE(leitor.Ativo());

  leitor.Parity = 5;
  EXPECT_RAISES(leitor.Ativar(), EDeviceException, "Paridade inválida: 5");
  // Each bad value is put back before the next is tried, so every message has a single cause.
  leitor.Parity = 0;
  leitor.Baud = 1234;
  EXPECT_RAISES(leitor.Ativar(), EDeviceException, "Velocidade serial não suportada: 1234");
  leitor.Baud = 9600;
  leitor.Porta = "TCP:127.0.0.1:9";
  EXPECT_RAISES(leitor.Ativar(), EDeviceException,
                "O leitor de código de barras usa uma porta serial: \"TCP:127.0.0.1:9\"");
  // The line settings are valid again here, so the refusal comes from opening a path that does not
  // exist.
  DefinirCaminhoPorta("COM29", "/nao/existe/ttyS8");
  leitor.Porta = "COM29";
  EXPECT_THROW(leitor.Ativar(), EDeviceException);
  EXPECT_FALSE(leitor.Ativo());
}

TEST(TVUDaLCB, ALineThatHangsUpStopsTheReaderAfterItsLastReading) {
  auto pty = std::make_unique<PseudoTerminal>();
  ASSERT_TRUE(pty->Ok());
  DefinirCaminhoPorta("COM6", pty->SlavePath());
  TVUDaLCB leitor;
  leitor.Porta = "COM6";
  leitor.Sufixo = "#13";
  leitor.ExcluirSufixo = true;
  std::vector<std::string> lidas;
  leitor.OnLeCodigo = [&lidas](const std::string& codigo) { lidas.push_back(codigo); };
  leitor.Ativar();
  // The 45 has no suffix after it: it stays unfinished and must not be delivered when the line
  // drops.
  ASSERT_TRUE(pty->Write("123\r45"));
  EXPECT_TRUE(leitor.AguardarLeitura(2000));
  // Destroying the master end hangs up the line; the next wait then returns false and the reader
  // deactivates itself.
  pty.reset();
  EXPECT_FALSE(leitor.AguardarLeitura(2000));
  EXPECT_FALSE(leitor.Ativo());
  EXPECT_EQ(lidas, std::vector<std::string>{"123"});
}

TEST(TVUDaLCB, CharacterCodesOfTheSettings) {
  EXPECT_EQ(DecodificaCaracteres("#13#10"), "\r\n");
  // A code takes the digits that follow the #, so 9 becomes a tab and X stays text. A # without
  // digits is kept as it stands.
  EXPECT_EQ(DecodificaCaracteres("#9X#"), "\tX#");
  // The literal is split because c is a hexadecimal digit and would otherwise join the \x03
  // escape.
  EXPECT_EQ(DecodificaCaracteres("ab#3c"), std::string("ab\x03" "c"));
  // 999 does not fit in one byte, so the text stays unchanged.
  EXPECT_EQ(DecodificaCaracteres("#999"), "#999");
  EXPECT_EQ(DecodificaCaracteres(""), "");
}

}  // namespace
