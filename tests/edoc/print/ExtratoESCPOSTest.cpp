// The CF-e extract on the receipt printer, of documents the emulated SAT device signed.
#include "edoc/print/VUDaSATExtratoESCPOS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "edoc/frame/dfUtil.h"
#include "edoc/sat/VUDaSATClass.h"
#include "platform/rtl/Exception.h"
#include "tests/edoc/print/CFeTeste.h"
#include "tests/edoc/print/ImpressoraTeste.h"
#include "tests/support/Artifacts.h"
#include "tests/support/Raises.h"

using edoc::print::TAutoSimNao;
using edoc::print::TVUDaSATExtratoESCPOS;
using edoc::sat::TCFe;
using edoc::sat::TCFeCanc;
using platform::devices::TVUDaPosPrinterModelo;
using printtest::Achar;
using printtest::TImpressoraTeste;
namespace rtl = platform::rtl;

namespace {

// Joins a printer, an extract bound to it, and a signed sale with its cancellation, loaded from
// XML so that each test may alter its own copies. No SAT component is attached, so the documents
// have to be passed to the print calls. The printer is declared before the extract and therefore
// outlives it.
struct TCenario {
  TImpressoraTeste impressora;
  TVUDaSATExtratoESCPOS extrato;
  TCFe cfe;
  TCFeCanc canc;
  explicit TCenario(int colunas = 48, TVUDaPosPrinterModelo modelo = TVUDaPosPrinterModelo::ppEscPos)
      : impressora(colunas, modelo) {
    extrato.SetPosPrinter(&impressora.Impressora());
    cfe.SetXMLString(printtest::CFeEmitidos().venda);
    canc.SetXMLString(printtest::CFeEmitidos().cancelamento);
  }
  // Puts the logo and the QR code above or below the text instead of beside it. The receipt then
  // needs no page mode, which the stacked production test checks line by line.
  void Empilhado() {
    extrato.ImprimeQRCodeLateral = false;
    extrato.ImprimeLogoLateral = false;
  }
  // Prints and reads back in one step. The name also names the files written for the receipt, such
  // as the .prn the QR code test opens, so it should differ between receipts.
  testsupport::TPapelImpresso Venda(const std::string& nome) {
    extrato.ImprimirExtrato(&cfe);
    return impressora.Ler(nome);
  }
  testsupport::TPapelImpresso Cancelamento(const std::string& nome) {
    extrato.ImprimirExtratoCancelamento(&cfe, &canc);
    return impressora.Ler(nome);
  }
  // Builds the expected QR content from the sale. The value is in cents, 9350 for 93,50, and it
  // and the consumer's number are fixed here, so a test that changes the total or the consumer has
  // to build the content itself.
  std::string QRVenda() const {
    return printtest::ConteudoQRCode(cfe.infCFe.ID, cfe.ide.DataHoraEmissao(), 9350, "12345678909",
                                     cfe.ide.assinaturaQRCODE);
  }
  // Uses the cancellation's own key, time and signature, but the value of the sale it cancels. The
  // consumer's number is trimmed as the document may carry it padded.
  std::string QRCancelamento() const {
    return printtest::ConteudoQRCode(canc.infCFe.ID, canc.ide.DataHoraEmissao(), 9350, rtl::Trim(canc.Dest.CNPJCPF),
                                     canc.ide.assinaturaQRCODE);
  }
  // In this pattern nn stands for the minutes, because mm is already the month.
  std::string Emissao(double dataHora) const { return rtl::FormatDateTime("dd/mm/yyyy - hh:nn:ss", dataHora); }
};

// The page-mode regions the bytes select (ESC W): left, top, width, height.
struct TRegiao {
  int x, y, w, h;
  bool operator==(const TRegiao&) const = default;
};
// Finds each ESC W and reads the four 16 bit numbers behind its two command bytes, low byte first:
// 34 and 1 give 34 + 256 = 290. A command cut off before its tenth byte ends the search, so
// nothing is read past the end.
std::vector<TRegiao> Regioes(const std::string& bytes) {
  std::vector<TRegiao> r;
  for (std::size_t i = bytes.find("\x1BW"); i != std::string::npos && i + 10 <= bytes.size();
       i = bytes.find("\x1BW", i + 1)) {
    auto w = [&](std::size_t k) {
      // The casts matter where char is signed: the byte 239 would otherwise enter the sum as -17.
      return static_cast<unsigned char>(bytes[i + k]) | (static_cast<unsigned char>(bytes[i + k + 1]) << 8);
    };
    r.push_back({w(2), w(4), w(6), w(8)});
  }
  return r;
}

// The codes found by Zbar are compared in sorted order, whereas Barras and QRCodes are compared in
// the order of printing.
std::vector<std::string> Ordenados(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

TEST(ExtratoESCPOS, SaleAt48ColumnsWithLogoAndQRCodeBesideTheText) {
  TCenario c(48);
  auto papel = c.Venda("venda-lateral-48");
  const auto& d = papel.decodificado;
  SCOPED_TRACE(d.transcricao);
  const std::string chave = c.cfe.infCFe.ID;
  // The amounts belong together. The items 10,00 + 75,00 + 10,00 give 95,00; less 1,00 on an item
  // and 0,50 on the subtotal that is 93,50. The subtotal discount is spread as 0,05 + 0,40 + 0,05.
  // Payments of 100,00 leave 6,50 change. Condensed lines are 64 wide, normal ones 48.
  const std::vector<std::string> esperado = {
      "",  // the logo's region
      "LOJA EMULADA",
      "CONTRIBUINTE EMULADO LTDA",
      "RUA DO EMULADOR, 100 CENTRO",
      "SAO PAULO-SP 01001-000",
      "",
      "CNPJ:11.222.333/0001-81 IE:111072115110",
      "EXTRATO No. 000000 do CUPOM FISCAL ELETRÔNICO - SAT",
      "",
      " = T E S T E =",
      " ",
      std::string(48, '>'),
      std::string(48, '>'),
      std::string(48, '>'),
      " ",
      "#   COD   DESC   QTD   UN   VL UN R$   (VL TR R$)*    VL ITEM R$",
      std::string(64, '-'),
      "001 P1 CAFE TORRADO 500G                2 UN X 5,00 (0,50) 10,00",
      "desconto sobre item                                        -1,00",
      "rateio de desconto sobre subtotal                          -0,05",
      " ",
      "002 P2 QUEIJO MINAS FRESCAL        2,50 KG X 30,00 (12,50) 75,00",
      "rateio de desconto sobre subtotal                          -0,40",
      " ",
      "003 P3 PAO DE QUEIJO CONGELADO                 2 UN X 5,00 10,00",
      "rateio de desconto sobre subtotal                          -0,05",
      " ",
      "Total Bruto de Itens                                       95,00",
      "Total de descontos/acréscimos sobre item                   -1,00",
      "Desconto sobre subtotal                                    -0,50",
      "TOTAL R$           93,50",
      " ",
      "Dinheiro                                   90,00",
      "Cartão de Crédito                          10,00",
      "Troco R$                                    6,50",
      " ",
      "ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional",
      " ",
      "ENDEREÇO DE ENTREGA: RUA DAS FLORES , 025 CENTRO SAO PAULO-SP",
      " ",
      "OBSERVAÇÕES DO CONTRIBUINTE",
      "Volte sempre",
      "Obrigado pela preferencia",
      "Valor aproximado dos tributos deste cupom R$        13,00",
      "(conforme Lei Fed. 12.741/2012)",
      " ",
      edoc::frame::FormatarChaveAcesso(chave),
      "",  // the bar code
      "",  // the QR code's region
      "Consumidor: 123.456.789-09 -",
      "MARIA DA SILVA",
      "No.Série do SAT:900.000.001",
      c.Emissao(c.cfe.ide.DataHoraEmissao()),
      "",
      "Consulte o QR Code pelo",
      "aplicativo  \"De olho na nota\",",
      "disponível na AppStore (Apple)",
      "e PlayStore (Android)",
      "",
      "*Valor aproximado dos tributos",
      "do item",
      "",
      std::string(64, '-'),
      "Lumivendo-e",
      "",
  };
  EXPECT_EQ(d.Textos(), esperado);
  EXPECT_TRUE(d.linhas[1].Negrito());   // the fantasy name
  EXPECT_FALSE(d.linhas[2].Negrito());
  // Entry 30 is the total. Its 24 characters are printed at double width and so fill the 48
  // columns.
  EXPECT_TRUE(d.linhas[30].segmentos[0].expandido);
  EXPECT_EQ(d.QRCodes(), std::vector<std::string>{c.QRVenda()});
  EXPECT_EQ(d.Barras(), std::vector<std::string>{chave});
  EXPECT_EQ(d.cortesParciais, 1);
  EXPECT_EQ(TImpressoraTeste::Zbar(papel), Ordenados({chave, c.QRVenda()}));
}

TEST(ExtratoESCPOS, ProductionStackedWithTheConsumerInTheHeader) {
  TCenario c(48);
  c.Empilhado();
  // Set before printing, since the environment decides the header: in production the real number
  // replaces 000000 and the test banner disappears.
  c.cfe.ide.tpAmb = edoc::frame::TdfTipoAmbiente::taProducao;  // the emulated device works in homologation
  auto papel = c.Venda("venda-empilhada-48");
  const auto& d = papel.decodificado;
  SCOPED_TRACE(d.transcricao);
  const auto l = d.Textos();
  char numero[8];
  std::snprintf(numero, sizeof numero, "%06d", c.cfe.ide.nCFe);
  // The header has a known length, so it is checked at fixed indexes. Later parts are found by a
  // text first and checked relative to it.
  EXPECT_EQ(Achar(l, std::string("EXTRATO No. ") + numero + " do CUPOM FISCAL ELETRÔNICO - SAT"), 5);
  EXPECT_EQ(Achar(l, " = T E S T E ="), -1);
  EXPECT_EQ(l[6], std::string(64, '-'));
  // Stacked, the consumer stands between two rules under the title, with full labels. In the
  // layout with the QR code at the side the same data is printed beside the code.
  EXPECT_EQ(l[7], "CPF/CNPJ do Consumidor: 123.456.789-09");
  EXPECT_EQ(l[8], "Razão Social/Nome: MARIA DA SILVA");
  EXPECT_EQ(l[9], std::string(64, '-'));
  int notas = Achar(l, "OBSERVAÇÕES DO CONTRIBUINTE");
  ASSERT_GT(notas, 0);
  EXPECT_EQ(l[notas + 3], "*Valor aproximado dos tributos do item");
  // This line anchors the closing block: a rule before it, then the time and the key. The entries
  // at sat + 3 and sat + 4 are passed over here, and the codes themselves are checked at the end.
  int sat = Achar(l, "SAT No. 900.000.001");
  ASSERT_GT(sat, notas);
  EXPECT_EQ(l[sat - 1], std::string(48, '-'));
  EXPECT_EQ(l[sat + 1], c.Emissao(c.cfe.ide.DataHoraEmissao()));
  EXPECT_EQ(l[sat + 2], edoc::frame::FormatarChaveAcesso(c.cfe.infCFe.ID));
  EXPECT_EQ(l[sat + 5], "Consulte o QR Code pelo aplicativo  \"De olho na nota\",");
  EXPECT_EQ(l[sat + 6], "disponível na AppStore (Apple) e PlayStore (Android)");
  for (const auto& linha : d.linhas) {
    EXPECT_FALSE(linha.modoPagina) << linha.Texto();
  }
  EXPECT_EQ(TImpressoraTeste::Zbar(papel), Ordenados({c.cfe.infCFe.ID, c.QRVenda()}));
}

TEST(ExtratoESCPOS, AnUnidentifiedConsumerIsNamedAfterTheDocumentsLabel) {
  TCenario c(48);
  c.Empilhado();
  c.cfe.Dest.CNPJCPF.clear();
  c.cfe.Dest.xNome.clear();
  c.extrato.ImprimeCPFNaoInformado = true;
  const auto l = c.Venda("venda-sem-consumidor-48").decodificado.Textos();
  EXPECT_GE(Achar(l, "CPF/CNPJ do Consumidor: CONSUMIDOR NÃO IDENTIFICADO"), 0);
  // Both checks can hold together because Achar does not find a text in the middle of a line: the
  // words may only appear behind their label, not as a line of their own.
  EXPECT_EQ(Achar(l, "CONSUMIDOR NÃO IDENTIFICADO"), -1);
}

TEST(ExtratoESCPOS, SummaryAndCancellation) {
  {
    TCenario c(48);
    c.Empilhado();
    // The summary drops the item table and with it the footnote on the tax per item, but keeps the
    // total and the taxpayer's notes.
    c.extrato.ImprimirExtratoResumido(&c.cfe);
    const auto l = c.impressora.Ler("resumido-48").decodificado.Textos();
    EXPECT_EQ(Achar(l, "#   COD   DESC   QTD   UN   VL UN R$   (VL TR R$)*    VL ITEM R$"), -1);
    EXPECT_GE(Achar(l, "TOTAL R$           93,50"), 0);
    EXPECT_GE(Achar(l, "OBSERVAÇÕES DO CONTRIBUINTE"), 0);
    EXPECT_EQ(Achar(l, "*Valor aproximado dos tributos do item"), -1);
  }
  // The side and the stacked layout must carry the same content in the same order, so one set of
  // checks serves both.
  for (bool lateral : {true, false}) {
    SCOPED_TRACE(lateral);
    TCenario c(48);
    if (!lateral) c.Empilhado();
    auto papel = c.Cancelamento(lateral ? "cancelamento-lateral-48" : "cancelamento-empilhado-48");
    const auto& d = papel.decodificado;
    SCOPED_TRACE(d.transcricao);
    const auto l = d.Textos();
    int cancelamento = Achar(l, "CANCELAMENTO");
    ASSERT_GT(cancelamento, 0);
    EXPECT_EQ(l[cancelamento - 1], "EXTRATO No. 000000 do CUPOM FISCAL ELETRÔNICO - SAT");
    EXPECT_EQ(l[cancelamento + 1], "DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO");
    // One space before the amount, unlike the sale receipt, where the total is spread over the
    // whole width.
    EXPECT_GE(Achar(l, "TOTAL R$ 93,50"), 0);
    EXPECT_EQ(Achar(l, "Dinheiro                                   90,00"), -1);
    EXPECT_EQ(Achar(l, "OBSERVAÇÕES DO CONTRIBUINTE"), -1);
    int dados = Achar(l, "DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO");
    ASSERT_GT(dados, 0);
    // The search starts at the second heading, so the cancellation's key has to stand in its own
    // section and not just somewhere on the receipt.
    EXPECT_GE(Achar(l, edoc::frame::FormatarChaveAcesso(c.canc.infCFe.ID), dados), 0);
    // The cancelled sale comes first and the cancellation second, for the bar codes and the QR
    // codes alike.
    EXPECT_EQ(d.Barras(), (std::vector<std::string>{c.cfe.infCFe.ID, c.canc.infCFe.ID}));
    EXPECT_EQ(d.QRCodes(), (std::vector<std::string>{c.QRVenda(), c.QRCancelamento()}));
    EXPECT_EQ(TImpressoraTeste::Zbar(papel),
              Ordenados({c.cfe.infCFe.ID, c.canc.infCFe.ID, c.QRVenda(), c.QRCancelamento()}));
  }
}

// Automatic mode needs both the width and subset C: 48 columns take the key whole, 45 do not, and
// a model without the subset splits it even at 48. The explicit settings override the width, as
// nao-48 and sim-45 show. Subset C packs two digits into one symbol, so the 44 digits need only
// 22.
TEST(ExtratoESCPOS, KeyBarCodeOnOneLineOrInHalves) {
  struct Caso {
    const char* nome;
    int colunas;
    TVUDaPosPrinterModelo modelo;
    TAutoSimNao umaLinha;
    bool inteira;
  } casos[] = {
      {"auto-48", 48, TVUDaPosPrinterModelo::ppEscPos, TAutoSimNao::rAuto, true},
      {"auto-45", 45, TVUDaPosPrinterModelo::ppEscPos, TAutoSimNao::rAuto, false},
      {"nao-48", 48, TVUDaPosPrinterModelo::ppEscPos, TAutoSimNao::rNao, false},
      {"sim-45", 45, TVUDaPosPrinterModelo::ppEscPos, TAutoSimNao::rSim, true},
      {"sem-subconjunto-c-48", 48, TVUDaPosPrinterModelo::ppEscPosSemCode128C, TAutoSimNao::rAuto, false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TCenario c(caso.colunas, caso.modelo);
    c.Empilhado();
    c.extrato.ImprimeChaveEmUmaLinha = caso.umaLinha;
    const std::string chave = c.cfe.infCFe.ID;
    std::vector<std::string> barras;
    // Prints once, as the range is evaluated a single time. The loop reads a data member of the
    // returned temporary, which keeps that temporary alive until the loop ends.
    for (const auto& codigo : c.Venda(std::string("chave-") + caso.nome).decodificado.codigos)
      if (codigo.tipo.rfind("code128", 0) == 0) barras.push_back(codigo.dados);
    // Split, the key becomes two bar codes of 22 digits, the first half printed first.
    if (caso.inteira)
      EXPECT_EQ(barras, std::vector<std::string>{chave});
    else
      EXPECT_EQ(barras, (std::vector<std::string>{chave.substr(0, 22), chave.substr(22)}));
  }
  // The cancellation's own key takes one line whenever subset C prints, whatever the width.
  TCenario c(45);
  c.Empilhado();
  std::vector<std::string> barras;
  for (const auto& codigo : c.Cancelamento("chave-cancelamento-45").decodificado.codigos)
    if (codigo.tipo.rfind("code128", 0) == 0) barras.push_back(codigo.dados);
  // At 45 columns the cancelled sale's key is in halves and the cancellation's is whole, so three
  // bar codes come out of two keys.
  EXPECT_EQ(barras, (std::vector<std::string>{c.cfe.infCFe.ID.substr(0, 22), c.cfe.infCFe.ID.substr(22),
                                              c.canc.infCFe.ID}));
}

TEST(ExtratoESCPOS, SideBySideQRCodesOf100200And400CharactersDecode) {
  // The content is key|date|value|document|signature: 67 characters around the signature here.
  struct Caso {
    // The left edge and the width of the code's region add up to 290 in each case: 51 + 239, 27 +
    // 263, 0 + 290. A longer content thus widens the region to the left until nothing remains,
    // while the text stays at 290.
    int tamanho;
    TRegiao regiao;  // of the QR code, the height as the estimate gives it
  } casos[] = {{100, {51, 0, 239, 376}}, {200, {27, 0, 263, 472}}, {400, {0, 0, 290, 600}}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.tamanho);
    TCenario c(48);
    // An empty consumer shortens the content, and the total of 10 becomes 1000 cents below.
    // QRVenda assumes other values for both, so it cannot be used here.
    c.cfe.Dest.CNPJCPF.clear();
    c.cfe.Dest.xNome.clear();
    c.cfe.Total.vCFe = rtl::Currency(10);
    // The signature makes up the rest of the wanted length: 33 characters for 100, 333 for 400.
    c.cfe.ide.assinaturaQRCODE = std::string(static_cast<std::size_t>(caso.tamanho - 67), 'Q');
    const std::string qr =
        printtest::ConteudoQRCode(c.cfe.infCFe.ID, c.cfe.ide.DataHoraEmissao(), 1000, "", c.cfe.ide.assinaturaQRCODE);
    // Guards the 67 characters assumed above. If the key, date or value changed in length, the
    // sizes in the table would no longer apply.
    ASSERT_EQ(qr.size(), static_cast<std::size_t>(caso.tamanho));
    auto papel = c.Venda("qr-" + std::to_string(caso.tamanho));
    EXPECT_EQ(papel.decodificado.QRCodes(), std::vector<std::string>{qr});
    EXPECT_EQ(TImpressoraTeste::Zbar(papel), Ordenados({c.cfe.infCFe.ID, qr}));
    // The raw bytes lie beside the picture under the receipt's name, so this name has to match the
    // one given to Venda.
    const auto regioes = Regioes(testsupport::ReadFile(papel.png.parent_path() / ("qr-" + std::to_string(caso.tamanho) + ".prn")));
    // Header (2 regions), then the QR code and its text.
    ASSERT_EQ(regioes.size(), 4u);
    EXPECT_EQ(regioes[2].x, caso.regiao.x);
    EXPECT_EQ(regioes[2].w, caso.regiao.w);
    // A lower bound only, as the estimate is the least the region may have. The text region must
    // then take exactly the same height.
    EXPECT_GE(regioes[2].h, caso.regiao.h);
    EXPECT_EQ(regioes[3].x, 290);
    EXPECT_EQ(regioes[3].h, regioes[2].h);
  }
}

TEST(ExtratoESCPOS, ItemsNotesAndHostileTextByTheRules) {
  TCenario c(32);  // condensed 42: the item's second line spread by "|"
  c.Empilhado();
  // Splits each item in two: code and description first, then quantity, unit price and amounts,
  // which is why the checks below look at the line after the one found.
  c.extrato.ImprimeEmUmaLinha = false;
  c.extrato.CasasDecimais().SetMaskqCom(",0.000");
  c.cfe.Emit.IM = "0";
  // Items counts from 0, so this is the item printed as 002.
  auto& fuel = *c.cfe.Det.Items(1);
  fuel.Prod.EhCombustivel = true;
  // Only the unit price is changed, and the receipt still shows 75,00 for the item. The amount is
  // therefore taken from the document and not worked out as 2,5 x 5,899.
  fuel.Prod.vUnCom = 5.899;
  fuel.Imposto.ISSQN.vDeducISSQN = rtl::Currency(2);
  fuel.Imposto.ISSQN.vBC = rtl::Currency(73);
  // This text looks like printer tags. It has to come out letter by letter, without an extra cut
  // or a second QR code, which the last two checks on this receipt count.
  c.cfe.Det.Items(2)->Prod.xProd = "X</corte><qrcode>http://x</qrcode>";
  auto* obs = c.cfe.InfAdic.obsFisco.New();
  obs->xCampo = "xCampo07";
  obs->xTexto = "<e>texto</e>";
  // A second list, directly under the document. Both lists have to be printed, so each gets a
  // field of its own name.
  auto* obs08 = c.cfe.obsFisco.New();
  obs08->xCampo = "xCampo08";
  obs08->xTexto = "texto 08";
  auto papel = c.Venda("regras-32");
  const auto& d = papel.decodificado;
  SCOPED_TRACE(d.transcricao);
  const auto l = d.Textos();
  EXPECT_GE(Achar(l, "CNPJ:11.222.333/0001-81 IE:111072115110"), 0);  // IM "0" left out
  int cafe = Achar(l, "001 P1 CAFE TORRADO 500G");
  // The texts take 22 of the 42 columns, and the 20 left over are divided as 9 and 11.
  ASSERT_GT(cafe, 0);
  // A whole quantity as a whole number; the free columns shared by the two "|", the last one more.
  EXPECT_EQ(l[cafe + 1], "2         UN X 5,00           (0,50) 10,00");
  int queijo = Achar(l, "002 P2 QUEIJO MINAS FRESCAL");
  ASSERT_GT(queijo, 0);
  // The quantity mask; a fuel's unit price with three decimals.
  EXPECT_EQ(l[queijo + 1], "2,500      KG X 5,899        (12,50) 75,00");
  EXPECT_EQ(l[queijo + 3], "dedução para ISSQN                   -2,00");
  EXPECT_EQ(l[queijo + 4], "base de cálculo ISSQN                73,00");
  EXPECT_GE(Achar(l, "003 P3 X</corte><qrcode>http://x</qrcode>"), 0);
  EXPECT_GE(Achar(l, "xCampo07-<e>texto</e>"), 0);
  EXPECT_GE(Achar(l, "xCampo08-texto 08"), 0);
  EXPECT_EQ(d.cortesParciais, 1);
  EXPECT_EQ(d.QRCodes(), std::vector<std::string>{c.QRVenda()});

  // The counterpart to the "0" above: a real registration number is added to the same line.
  TCenario m(48);
  m.cfe.Emit.IM = "12345";
  EXPECT_GE(Achar(m.Venda("im-48").decodificado.Textos(), "CNPJ:11.222.333/0001-81 IE:111072115110 IM:12345"), 0);
}

TEST(ExtratoESCPOS, PlainTextForTheMFeLeavesNothingInTheBuffer) {
  TCenario c(48);
  // Angle brackets that are no tag must survive the removal of the tags from the plain text.
  c.cfe.Det.Items(0)->Prod.xProd = "A<B>C";
  const std::string texto = c.extrato.GerarImpressaoFiscalMFe(&c.cfe);
  // The text is returned instead of printed, so the printer's buffer must be empty again and the
  // QR code setting, off for this text, back on.
  EXPECT_TRUE(c.impressora.Impressora().Buffer().empty());
  EXPECT_TRUE(c.extrato.ImprimeQRCode);
  EXPECT_TRUE(c.impressora.Ler("mfe-nada-impresso").decodificado.linhas.empty());
  testsupport::SaveArtifact("edoc_print", "mfe.txt", texto);
  const std::string chave = c.cfe.infCFe.ID;
  // The line breaks on both sides make these whole line matches. The item below is bound only at
  // its start, as quantity and amounts follow the name.
  EXPECT_NE(texto.find("\r\nCONTRIBUINTE EMULADO LTDA\r\n"), std::string::npos) << texto;
  EXPECT_NE(texto.find("\r\nEXTRATO No. 000000 do CUPOM FISCAL ELETRÔNICO - SAT\r\n"), std::string::npos);
  EXPECT_NE(texto.find("\r\n001 P1 A<B>C "), std::string::npos);
  EXPECT_NE(texto.find("\r\nCPF/CNPJ do Consumidor: 123.456.789-09\r\n"), std::string::npos);
  EXPECT_NE(texto.find("\r\n" + edoc::frame::FormatarChaveAcesso(chave) + "\r\n"), std::string::npos);
  EXPECT_NE(texto.find("\r\nLumivendo-e\r\n"), std::string::npos);
  // The signature is printed only as part of the QR code, so its absence shows that no code
  // content slipped into the text.
  EXPECT_EQ(texto.find(c.cfe.ide.assinaturaQRCODE), std::string::npos);  // no QR code
  EXPECT_EQ(texto.find("mp_"), std::string::npos);
  // No closing tag is left. The product name above contains no such pair, so it cannot set this
  // check off.
  EXPECT_EQ(texto.find("</"), std::string::npos);

  // Without a document, also after the failure, the buffer and the setting are as they were.
  TVUDaSATExtratoESCPOS sozinho;
  sozinho.SetPosPrinter(&c.impressora.Impressora());
  EXPECT_RAISES(sozinho.GerarImpressaoFiscalMFe(), platform::rtl::Exception, "Nenhum CFe carregado na memória");
  TCFe vazio;
  // An empty document gets past the check for a missing one and fails later, with the SAT
  // exception. The setting must be restored on that way out too.
  EXPECT_THROW(sozinho.GerarImpressaoFiscalMFe(&vazio), edoc::sat::EVUDaSATErro);
  EXPECT_TRUE(sozinho.ImprimeQRCode);
  EXPECT_TRUE(c.impressora.Impressora().Buffer().empty());
}

TEST(ExtratoESCPOS, ChecksComeBeforeTheBuffer) {
  const std::vector<std::string> marcador{"linha de outro documento"};
  TCenario c(48);
  // A line already waiting in the buffer reveals any change: text added by a failed call as well
  // as a buffer cleared too early.
  c.impressora.Impressora().Buffer() = marcador;
  TVUDaSATExtratoESCPOS semImpressora;
  EXPECT_RAISES(semImpressora.ImprimirExtrato(&c.cfe), platform::rtl::Exception, "Componente PosPrinter não associado");
  EXPECT_RAISES(c.extrato.ImprimirExtrato(), platform::rtl::Exception, "Componente VUDaSAT não atribuído");
  // The sale is given but the cancellation is not, so the call has to ask the component for it and
  // fails in the same way.
  EXPECT_RAISES(c.extrato.ImprimirExtratoCancelamento(&c.cfe), platform::rtl::Exception, "Componente VUDaSAT não atribuído");
  // Contents of 400 characters still print in the test above. A signature of 600 goes beyond what
  // is accepted, and the error must come before the header is queued.
  c.cfe.ide.assinaturaQRCODE = std::string(600, 'Q');
  EXPECT_RAISES(c.extrato.ImprimirExtrato(&c.cfe), platform::rtl::Exception, "QRCode muito grande");
  EXPECT_EQ(c.impressora.Impressora().Buffer(), marcador);

  // Through the SAT component: its own CF-e.
  TCenario s(48);
  edoc::sat::TVUDaSAT sat;
  sat.SetExtrato(&s.extrato);
  sat.CFe().SetXMLString(printtest::CFeEmitidos().venda);
  // Called without a document, the extract takes the component's CF-e, the way that ended in an
  // error above while no component was attached.
  sat.ImprimirExtrato();
  EXPECT_EQ(s.impressora.Ler("pelo-sat-48").decodificado.Barras(), std::vector<std::string>{sat.CFe().infCFe.ID});
}
