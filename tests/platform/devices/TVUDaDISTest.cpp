// The pole display on a pseudo-terminal: the model table, the bytes of clearing and writing a row,
// cutting, aligning and code page 850.
#include "platform/devices/TVUDaDIS.h"

#include <gtest/gtest.h>

#include "tests/support/PseudoTerminal.h"
#include "tests/support/Raises.h"

namespace {

using platform::devices::DefinirCaminhoPorta;
using platform::devices::EDeviceException;
using platform::devices::ModeloDisplay;
using platform::devices::TVUDaDIS;
using platform::devices::TVUDaDISAlinhamento;
using platform::devices::TVUDaDISModelo;
using testsupport::PseudoTerminal;

// Case is ignored but nothing is trimmed: a leading space makes the name unknown. Unknown and
// empty names give disNenhum instead of raising.
TEST(TVUDaDIS, ModelNamesInAnyCase) {
  struct Caso {
    const char* nome;
    TVUDaDISModelo modelo;
  } casos[] = {{"DISNENHUM", TVUDaDISModelo::disNenhum},
               {"DISGERTECSERIAL", TVUDaDISModelo::disGertecSerial},
               {"disgertecserial", TVUDaDISModelo::disGertecSerial},
               {"DISGERTECTECLADO", TVUDaDISModelo::disGertecTeclado},
               {"DisKeytecTeclado", TVUDaDISModelo::disKeytecTeclado},
               {"DISSMAKTECLADO", TVUDaDISModelo::disSmakTeclado},
               {"", TVUDaDISModelo::disNenhum},
               {"DISOUTRO", TVUDaDISModelo::disNenhum},
               {" DISGERTECSERIAL", TVUDaDISModelo::disNenhum}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(ModeloDisplay(c.nome), c.modelo);
  }
}

TEST(TVUDaDIS, ClearsAndWritesRowsAsTheDisplayReadsThem) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.Ok());
  DefinirCaminhoPorta("COM4", pty.SlavePath());
  TVUDaDIS dis;
  dis.Modelo = TVUDaDISModelo::disGertecSerial;
  dis.Porta = "COM4";
  dis.Ativar();
  dis.LimparDisplay();
  // Clearing is this single byte. Reading it here also empties the line, so the next read starts
  // at a row's first byte.
  EXPECT_EQ(pty.Read(1), "\x0C");

  // A row is always 20 characters. Centred, the 16 of "Aguardando itens" get 2 spaces on each
  // side; to the right, the 8 of "R$ 10,00" get 12 before them. Longer text is cut at 20. The cut
  // and the padding count characters: "Operação concluída" has 18 and gets 2 spaces, and each
  // accented letter becomes one byte in code page 850. ESC and CR inside the text turn into
  // spaces, so text cannot start a command.
  struct Caso {
    int linha;
    const char* texto;
    TVUDaDISAlinhamento alinhamento;
    const char* mostrado;  // what the row shows, UTF-8
    std::string bytes;     // the row's text as sent, code page 850
  } casos[] = {
      {1, "Caixa Livre", TVUDaDISAlinhamento::alEsquerda, "Caixa Livre         ", "Caixa Livre         "},
      {2, "Aguardando itens", TVUDaDISAlinhamento::alCentro, "  Aguardando itens  ", "  Aguardando itens  "},
      {2, "R$ 10,00", TVUDaDISAlinhamento::alDireita, "            R$ 10,00", "            R$ 10,00"},
      {1, "Digite uma nova operação: ", TVUDaDISAlinhamento::alEsquerda, "Digite uma nova oper",
       "Digite uma nova oper"},
      {1, "Operação concluída", TVUDaDISAlinhamento::alEsquerda, "Operação concluída  ",
       "Opera\x87\xC6o conclu\xA1" "da  "},
      {2, "a\x1b" "b\rc", TVUDaDISAlinhamento::alEsquerda, "a b c               ", "a b c               "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    dis.Escrever(c.linha, c.texto, c.alinhamento);
    // Each row goes out as a fixed prefix, the row number as a raw byte (1 or 2, not a digit
    // character) and the 20 bytes of text.
    std::string esperado = std::string("\x1Bl\x01") + static_cast<char>(c.linha) + c.bytes;
    EXPECT_EQ(pty.Read(esperado.size()), esperado);
    // Rows are numbered from 1 but stored from 0, and the stored copy stays in UTF-8.
    EXPECT_EQ(dis.Linhas()[static_cast<std::size_t>(c.linha - 1)], c.mostrado);
  }
  // The display is still active here, so the refusal is about the row number; after Desativar even
  // a valid row is refused.
  EXPECT_RAISES(dis.Escrever(3, "x"), EDeviceException, "Linha de display inválida: 3");
  dis.Desativar();
  EXPECT_RAISES(dis.Escrever(1, "x"), EDeviceException, "Display não está ativo");
}

TEST(TVUDaDIS, NoModelOrNoPortIsRefused) {
  TVUDaDIS dis;
  EXPECT_RAISES(dis.Ativar(), EDeviceException, "Modelo de display não informado");
  dis.Modelo = TVUDaDISModelo::disSmakTeclado;
  // With a model chosen, activation gets as far as the port, whose path does not exist; the
  // failure must leave the display inactive.
  DefinirCaminhoPorta("COM23", "/nao/existe/ttyS2");
  dis.Porta = "COM23";
  EXPECT_THROW(dis.Ativar(), EDeviceException);
  EXPECT_FALSE(dis.Ativo());
}

}  // namespace
