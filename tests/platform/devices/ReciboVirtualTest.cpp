// A whole receipt through the printer to a file port, read back by the decoder and from the virtual
// paper's picture by zbarimg.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/devices/TVUDaPosPrinter.h"
#include "tests/support/EscPosDecoder.h"
#include "tests/support/TempDir.h"

using platform::devices::TVUDaPosPaginaCodigo;
using platform::devices::TVUDaPosPrinter;
using platform::devices::TVUDaPosPrinterModelo;

namespace {

// 44 digits, an even count, as code set C of Code 128 packs digits in pairs: 22 symbols here.
const std::string kChave = "43201234567890123456650010000001231000001234";
const std::string kQR =
    "https://www.sefaz.exemplo.gov.br/nfce/qrcode?p=43201234567890123456650010000001231000001234|2|1|1|"
    "3A1F0C9B8E7D6C5B4A39281706F5E4D3C2B1A0F9";

// Pads to n characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are not counted.
// "DESCRIÇÃO" is 11 bytes but 9 characters, so a width of 25 adds 16 spaces. Text already n
// characters or longer comes back whole, never cut. With esquerda the spaces go on the left, which
// aligns the text to the right.
std::string Preencher(const std::string& s, std::size_t n, bool esquerda) {
  std::size_t chars = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++chars;
  std::string pad(n > chars ? n - chars : 0, ' ');
  return esquerda ? pad + s : s + pad;
}

// With a three-digit number the row is 3 + 1 + 25 + 8 + 11 = 48 columns, the width set for the
// normal font. The heading's "#" makes a row of 46.
std::string Item(const std::string& num, const std::string& desc, const std::string& qtd, const std::string& total) {
  return num + " " + Preencher(desc, 25, false) + Preencher(qtd, 8, true) + Preencher(total, 11, true);
}

}  // namespace

TEST(ReciboVirtual, SampleReceiptReadsBackFromBytesAndFromThePicture) {
  testsupport::TempDir dir;
  TVUDaPosPrinter p;
  p.SetModelo(TVUDaPosPrinterModelo::ppEscPos);
  p.SetPaginaDeCodigo(TVUDaPosPaginaCodigo::pc850);
  p.SetColunasFonteNormal(48);
  p.SetLinhasEntreCupons(4);
  p.SetPorta("FILE:" + (dir / "recibo.prn").string());
  p.Ativar();

  // Both names hold text that looks like a tag. Were </corte> in the second one obeyed, the count
  // of partial cuts below would not be 1.
  const std::string produto1 = "CAFÉ <TORRADO> 500G";
  const std::string produto2 = "AÇÚCAR </corte> 1KG";
  auto& b = p.Buffer();
  b.push_back("</zera></ce></logo>");
  b.push_back("</ce><n>MERCADO EXEMPLO LTDA</n>");
  b.push_back("</ce>Rua das Flores, 100 - Centro");
  b.push_back("</linha_simples>");
  b.push_back("</ae><n>" + Item("#", "DESCRIÇÃO", "QTDE", "TOTAL R$") + "</n>");
  // Padding is worked out on the escaped name here but on the raw name in the expected rows, so
  // the two agree only while escaping leaves the number of characters unchanged.
  b.push_back(Item("001", TVUDaPosPrinter::EscaparTags(produto1), "2", "31,80"));
  b.push_back(Item("002", TVUDaPosPrinter::EscaparTags(produto2), "1", "4,49"));
  b.push_back("</linha_simples>");
  // Expanded characters take two columns, so 12 + 12 = 24 of them fill the 48.
  b.push_back("<e>" + Preencher("TOTAL R$", 12, false) + Preencher("36,29", 12, true) + "</e>");
  b.push_back("</ce><qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error><qrcode_largura>4</qrcode_largura>"
              "<qrcode>" + TVUDaPosPrinter::EscaparTags(kQR) + "</qrcode>");
  // 44 digits and 10 spaces make 54 characters, more than the 48 normal columns, hence the
  // condensed font.
  b.push_back("</ce><c>4320 1234 5678 9012 3456 6500 1000 0001 2310 0000 1234</c>");
  b.push_back("</ce><code128c>" + kChave + "</code128c>");
  b.push_back("</corte>");
  p.Imprimir();
  // Comes after Imprimir and before Desativar, so the drawer pulse goes out through the port while
  // it is still open.
  p.AbrirGaveta();
  p.Desativar();

  std::string bytes = testsupport::ReadFile(dir / "recibo.prn");
  auto impresso = testsupport::ImprimirPapelVirtual(bytes, p.LarguraPontos(), "platform_devices", "recibo");
  const auto& d = impresso.decodificado;
  SCOPED_TRACE(d.transcricao);

  std::vector<std::string> esperado{
      "",  // the line the logo stands on
      "MERCADO EXEMPLO LTDA",
      "Rua das Flores, 100 - Centro",
      std::string(48, '-'),
      Item("#", "DESCRIÇÃO", "QTDE", "TOTAL R$"),
      Item("001", produto1, "2", "31,80"),
      Item("002", produto2, "1", "4,49"),
      std::string(48, '-'),
      Preencher("TOTAL R$", 12, false) + Preencher("36,29", 12, true),
      "",  // the line the QR code stands on
      "4320 1234 5678 9012 3456 6500 1000 0001 2310 0000 1234",
      "",  // the line of the bar code
      "",  // the buffer's line feed after the cut
  };
  // The indexes used below count from this list: 1 is the shop's name, 2 the address, 5 the first
  // product, 8 the total and 10 the spaced key.
  EXPECT_EQ(d.Textos(), esperado);
  EXPECT_EQ(d.logos, 1);
  EXPECT_EQ(d.linhas[1].alinhamento, 1);
  EXPECT_TRUE(d.linhas[1].Negrito());
  EXPECT_FALSE(d.linhas[2].Negrito());
  EXPECT_EQ(d.linhas[5].alinhamento, 0);
  EXPECT_TRUE(d.linhas[8].segmentos[0].expandido);
  EXPECT_TRUE(d.linhas[10].segmentos[0].condensado);
  EXPECT_EQ(d.QRCodes(), std::vector<std::string>{kQR});
  EXPECT_EQ(d.Barras(), std::vector<std::string>{kChave});
  EXPECT_EQ(d.cortesParciais, 1);
  EXPECT_EQ(d.gavetas, std::vector<int>{1});

  auto lidos = testsupport::LerCodigosComZbarimg(impresso.png);
  // Both lists are sorted, so the order in which the codes are found on the picture does not
  // matter.
  std::sort(lidos.begin(), lidos.end());
  std::vector<std::string> codigos{kChave, kQR};
  std::sort(codigos.begin(), codigos.end());
  EXPECT_EQ(lidos, codigos);
}

TEST(ReciboVirtual, PageModeRegionsAndPictureCodesOnThePaper) {
  // QR beside the text in page mode; bar codes sent as pictures still read back from the paper.
  for (auto modelo : {TVUDaPosPrinterModelo::ppEscPos, TVUDaPosPrinterModelo::ppEscPosBarrasImagem}) {
    SCOPED_TRACE(static_cast<int>(modelo));
    testsupport::TempDir dir;
    TVUDaPosPrinter p;
    p.SetModelo(modelo);
    p.SetPorta("FILE:" + (dir / "mp.prn").string());
    // The height the QR code needs is given to both regions, so they stand side by side: the first
    // starts at 0 and is 270 wide, the second starts at 270 and is 306 wide, 576 in all.
    int h = p.CalcularAlturaQRCodeAlfaNumM(kQR);
    p.Buffer().push_back("</zera><mp>" + p.ConfigurarRegiaoModoPagina(0, 0, h, 270) + "<qrcode>" + kQR + "</qrcode>");
    p.Buffer().push_back(p.ConfigurarRegiaoModoPagina(270, 0, h, 306) + "<n>Consumidor</n>\nCPF 123.456.789-09</mp>");
    // Twelve digits only. The weighted sum is 17 + 3 × 10 = 47, so the check digit is 3 and the
    // code reads back as 7891000100103.
    p.Buffer().push_back("</ce><ean13>789100010010</ean13>");
    p.Buffer().push_back("</corte_total>");
    // Nothing has called Ativar, so Imprimir has to open the port itself, and the bytes must be in
    // the file while the printer object still exists.
    p.Imprimir();
    std::string nome = modelo == TVUDaPosPrinterModelo::ppEscPos ? "modo-pagina" : "modo-pagina-imagens";
    auto impresso = testsupport::ImprimirPapelVirtual(testsupport::ReadFile(dir / "mp.prn"), p.LarguraPontos(),
                                                      "platform_devices", nome);
    const auto& d = impresso.decodificado;
    // The first region's line is the one the QR code stands on.
    ASSERT_GE(d.linhas.size(), 3u);
    EXPECT_EQ(d.linhas[0].Texto(), "");
    EXPECT_EQ(d.linhas[1].Texto(), "Consumidor");
    EXPECT_TRUE(d.linhas[1].modoPagina);
    EXPECT_TRUE(d.linhas[1].Negrito());
    EXPECT_EQ(d.linhas[2].Texto(), "CPF 123.456.789-09");
    EXPECT_FALSE(d.linhas[2].Negrito());
    auto lidos = testsupport::LerCodigosComZbarimg(impresso.png);
    std::sort(lidos.begin(), lidos.end());
    // EAN-13 gets its check digit.
    std::vector<std::string> codigos{"7891000100103", kQR};
    std::sort(codigos.begin(), codigos.end());
    EXPECT_EQ(lidos, codigos);
  }
}
