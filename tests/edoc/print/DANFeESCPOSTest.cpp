// The DANFE NFC-e on the receipt printer, read back from the printer's bytes and from the paper.
#include "edoc/print/DUZaZIvDANFeESCPOS.h"

#include <gtest/gtest.h>

#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/rtl/Exception.h"
#include "tests/edoc/print/ImpressoraTeste.h"
#include "tests/edoc/print/NFCeTeste.h"
#include "tests/support/Raises.h"

using edoc::nfe::TNFe;
using edoc::print::TDUZaZIvDANFeESCPOS;
using platform::devices::TVUDaPosPrinterModelo;
using printtest::Achar;
using printtest::TImpressoraTeste;

namespace {

// A receipt printer, the component and the driver wired together, with an authorised NFC-e ready
// to alter. The printer is declared first and so outlives the driver, which is given its address.
struct TCenario {
  TImpressoraTeste impressora;
  edoc::nfe_services::TDUZaZIv componente;
  TDUZaZIvDANFeESCPOS danfe;
  TNFe nfe;
  // The defaults are a 48-column printer with page mode, the combination that prints logo and QR
  // code beside the text. Other values bring out the stacked layout.
  explicit TCenario(int colunas = 48, TVUDaPosPrinterModelo modelo = TVUDaPosPrinterModelo::ppEscPos)
      : impressora(colunas, modelo) {
    printtest::ConfigurarComponente(componente);
    componente.VincularDANFE(&danfe);
    danfe.SetPosPrinter(&impressora.Impressora());
    // The main form's design values for this renderer.
    danfe.ImprimeQRCodeLateral = true;
    danfe.ImprimeLogoLateral = true;
    printtest::NFCeAutorizada(nfe);
  }
  // Prints the scenario's own document, so the component's list may stay empty. The result holds
  // the receipt both decoded from the bytes and as the paper the scanner reads.
  testsupport::TPapelImpresso Imprimir(const std::string& nome) {
    danfe.ImprimirDANFE(&nfe);
    return impressora.Ler(nome);
  }
  // The QR content the component computes for the document.
  std::string QRCodeCalculado() {
    // A foreign id, when there is one, goes into the address in place of the CPF or CNPJ. The
    // fields are read as they are now, so call this after altering the document.
    const std::string consumidor = nfe.Dest.idEstrangeiro.empty() ? nfe.Dest.CNPJCPF : nfe.Dest.idEstrangeiro;
    return componente.GetURLQRCode(nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.ID, consumidor, nfe.Ide.dEmi,
                                   nfe.Total.ICMSTot.vNF, nfe.Total.ICMSTot.vICMS, nfe.signature.DigestValue, 4.0);
  }
};

// The lines every layout shares from the key block on, as the stacked form prints them.
const std::vector<std::string> kItens48 = {
    "#   Código   Descrição   Qtde   Un    Valor unit.    Valor total",
    "001 1001 PÃO FRANCÊS",
    "0,50            KG     X 12,90                              6,45",
    "002 2002 CAFÉ TORRADO E MOÍDO EXTRA FORTE 500G",
    "2               UN     X 18,50                             37,00",
    "Desconto           -2,00                                        ",
    "Frete           +1,50                                      36,50",
    "003 3003 LEITE INTEGRAL 1L",
    "3               UN     X 4,99                              14,97",
};

}  // namespace

// Compares the whole receipt line by line. At 48 columns the condensed font gives 64 characters to
// a line, and the expanded amount to pay takes half of that, 32.
TEST(DANFeESCPOS, AuthorisedAt48ColumnsWithLogoAndQRCodeBesideTheText) {
  TCenario c(48);
  auto papel = c.Imprimir("autorizada-48");
  const auto& d = papel.decodificado;
  // Adds the transcription of the receipt to any failure below, which is easier to read than the
  // two lists.
  SCOPED_TRACE(d.transcricao);
  std::vector<std::string> esperado = {
      "",  // the logo's region
      "PADARIA SÃO JOSÉ LTDA",
      "CNPJ:11.222.333/0001-81",
      "IE:111.072.115.110",
      "AVENIDA PAULISTA, 1000 LOJA 2",
      "BELA VISTA SAO PAULO-SP",
      "(11)3265-4000",
      "",
      "Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"};
  // The second item shows the sum on its last line: 37,00 less 2,00 of discount plus 1,50 of
  // freight is 36,50.
  esperado.insert(esperado.end(), kItens48.begin(), kItens48.end());
  const std::vector<std::string> resto = {
      "Qtde. total de itens                                         003",
      "Valor total R$                                             58,42",
      "Desconto total                                             -2,00",
      "Frete total                                                +1,50",
      "Valor a Pagar R$           57,92",
      "FORMA DE PAGAMENTO                                 VALOR PAGO R$",
      "Dinheiro                                                   50,00",
      "Cartão de Crédito Visa                                     10,00",
      "Troco R$                                                    2,08",
      "Consulte pela Chave de Acesso em",
      "https://www.nfce.fazenda.sp.gov.br/consulta",
      "3524 0311 2223 3300 0181 6500 1000 0001 2310 0000 1234",
      " ",
      "",  // the QR code's region
      "",
      "CONSUMIDOR - CPF 123.456.789-09 ",
      "MARIA DA SILVA",
      "NFC-e nº 000000123 Série 001",
      "15/03/2024 14:30:00",
      "Protocolo de Autorização:",
      "135240000012345",
      "Data de Autorização",
      "15/03/2024 14:30:05",
      "",
      "Obrigado pela preferência",
      "Volte sempre",
      "Tributos Totais Incidentes(Lei Federal 12.741/12): R$ 9,87",
      "Lumivendo-e",
      "",
  };
  esperado.insert(esperado.end(), resto.begin(), resto.end());
  // Blank lines count too: they stand for the logo, the QR code and the spacing, so a changed line
  // feed fails here.
  EXPECT_EQ(d.Textos(), esperado);
  // Header and identification are page-mode regions; the name and the totals' styles.
  EXPECT_TRUE(d.linhas[1].modoPagina);
  // The indexes from here on are positions in esperado: 1 is the company's name and 8 the document
  // title. A line added to the expected list moves them.
  EXPECT_TRUE(d.linhas[1].Negrito());
  EXPECT_FALSE(d.linhas[8].modoPagina);
  // The amount to pay: nine header lines and nine item lines come first, and it is the fifth of
  // the rest, so 9 + 9 + 4 = 22.
  EXPECT_TRUE(d.linhas[22].segmentos[0].expandido);
  // The line with the NFC-e's number, 9 + 9 + 17 = 35, which stands beside the QR code.
  EXPECT_TRUE(d.linhas[35].modoPagina);
  EXPECT_EQ(d.logos, 1);
  EXPECT_EQ(d.cortesParciais, 1);
  // The QR code is checked twice, in the commands sent to the printer and then by scanning the
  // paper. The second check catches a symbol that was sent correctly but came out cut or covered.
  EXPECT_EQ(d.QRCodes(), std::vector<std::string>{printtest::kQRCodeNFCe});
  EXPECT_EQ(TImpressoraTeste::Zbar(papel), std::vector<std::string>{printtest::kQRCodeNFCe});
}

// Logo and QR code stand beside the text only with 48 columns and page mode together. The table
// tries fewer columns, one column short, and the right width on a model without page mode.
TEST(DANFeESCPOS, FewerColumnsOrNoPageModeStackTheHeaderAndTheQRCode) {
  // 42 columns: condensed 56, expanded totals, the item's second line in fixed widths.
  // 32 columns: condensed 42, plain totals, the second line spread by "|".
  const std::vector<std::string> esperado42 = {
      "",
      "CNPJ: 11.222.333/0001-81 PADARIA SÃO JOSÉ LTDA",
      "AVENIDA PAULISTA, 1000 LOJA 2 BELA VISTA SAO PAULO-SP",
      "01310-100",
      "Fone:(11)3265-4000 I.E.:111.072.115.110",
      "Documento Auxiliar da Nota Fiscal de Consumidor",
      "Eletrônica",
      "#  Código  Descrição  Qtde  Un  Valor unit.  Valor total",
      "001 1001 PÃO FRANCÊS",
      "0,50            KG     X 12,90                      6,45",
      "002 2002 CAFÉ TORRADO E MOÍDO EXTRA FORTE 500G",
      "2               UN     X 18,50                     37,00",
      "Desconto           -2,00                                ",
      "Frete           +1,50                              36,50",
      "003 3003 LEITE INTEGRAL 1L",
      "3               UN     X 4,99                      14,97",
      "Qtde. total de itens                                 003",
      "Valor total R$                                     58,42",
      "Desconto total                                     -2,00",
      "Frete total                                        +1,50",
      "Valor a Pagar R$       57,92",
      "FORMA DE PAGAMENTO                         VALOR PAGO R$",
      "Dinheiro                                           50,00",
      "Cartão de Crédito Visa                             10,00",
      "Troco R$                                            2,08",
      "Consulte pela Chave de Acesso em",
      "https://www.nfce.fazenda.sp.gov.br/consulta",
      "3524 0311 2223 3300 0181 6500 1000 0001 2310 0000 1234",
      "CONSUMIDOR - CPF 123.456.789-09 ",
      "MARIA DA SILVA",
      "",
      "NFC-e nº 000000123 Série 001 15/03/2024 14:30:00",
      "Protocolo de Autorização: 135240000012345",
      "Data de Autorização 15/03/2024 14:30:05",
      "",
      "",  // the QR code
      "Obrigado pela preferência",
      "Volte sempre",
      "Tributos Totais Incidentes(Lei Federal 12.741/12): R$",
      "9,87",
      "Lumivendo-e",
      "",
  };
  // Lines longer than 42 characters are broken by the printer. The consultation address has 43, so
  // its final "a" falls on a line of its own, and the item heading is cut at "Val".
  const std::vector<std::string> esperado32 = {
      "",
      "CNPJ: 11.222.333/0001-81 PADARIA SÃO",
      "JOSÉ LTDA",
      "AVENIDA PAULISTA, 1000 LOJA 2 BELA VISTA",
      "SAO PAULO-SP 01310-100",
      "Fone:(11)3265-4000",
      "I.E.:111.072.115.110",
      "Documento Auxiliar da Nota Fiscal de",
      "Consumidor Eletrônica",
      "# Código Descrição Qtde Un Valor unit. Val",
      "001 1001 PÃO FRANCÊS",
      "0,50            KG X 12,90            6,45",
      "002 2002 CAFÉ TORRADO E MOÍDO EXTRA FORTE ",  // the printer wraps the line
      "500G",
      "2             UN X 18,50             37,00",
      "Desconto           -2,00                  ",
      "Frete           +1,50                36,50",
      "003 3003 LEITE INTEGRAL 1L",
      "3             UN X 4,99              14,97",
      "Qtde. total de itens                   003",
      "Valor total R$                       58,42",
      "Desconto total                       -2,00",
      "Frete total                          +1,50",
      "Valor a Pagar R$                     57,92",
      "FORMA DE PAGAMENTO           VALOR PAGO R$",
      "Dinheiro                             50,00",
      "Cartão de Crédito Visa               10,00",
      "Troco R$                              2,08",
      "Consulte pela Chave de Acesso em",
      "https://www.nfce.fazenda.sp.gov.br/consult",
      "a",
      "3524 0311 2223 3300 0181 6500 1000 0001",
      "2310 0000 1234",
      "CONSUMIDOR - CPF 123.456.789-09 ",
      "MARIA DA SILVA",
      "",
      "NFC-e nº 000000123 Série 001 15/03/2024",
      "14:30:00",
      "Protocolo de Autorização:",
      "135240000012345",
      "Data de Autorização 15/03/2024",
      "14:30:05",
      "",
      "",
      "Obrigado pela preferência",
      "Volte sempre",
      "Tributos Totais Incidentes(Lei Federal",
      "12.741/12): R$ 9,87",
      "Lumivendo-e",
      "",
  };
  // Without an expected text a case goes through the shared checks alone, which is enough to show
  // that the layout is the stacked one.
  struct Caso {
    const char* nome;
    int colunas;
    TVUDaPosPrinterModelo modelo;
    const std::vector<std::string>* esperado;
  } casos[] = {
      {"empilhada-42", 42, TVUDaPosPrinterModelo::ppEscPos, &esperado42},
      {"empilhada-32", 32, TVUDaPosPrinterModelo::ppEscPos, &esperado32},
      {"empilhada-47", 47, TVUDaPosPrinterModelo::ppEscPos, nullptr},
      {"sem-modo-pagina-48", 48, TVUDaPosPrinterModelo::ppEscPosSemModoPagina, nullptr},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // The two widths and the model are all that changes; the document is the same in the four
    // cases.
    TCenario c(caso.colunas, caso.modelo);
    auto papel = c.Imprimir(caso.nome);
    const auto& d = papel.decodificado;
    SCOPED_TRACE(d.transcricao);
    if (caso.esperado) {
      EXPECT_EQ(d.Textos(), *caso.esperado);
    }
    // No line may come from a page-mode region, neither the header nor the identification.
    for (const auto& l : d.linhas) {
      EXPECT_FALSE(l.modoPagina) << l.Texto();
    }
    const auto linhas = d.Textos();
    // Achar gives -1 for a line it does not find, so a missing consumer's name fails here too.
    EXPECT_GT(Achar(linhas, "MARIA DA SILVA"), Achar(linhas, "Consulte pela Chave de Acesso em"));
    EXPECT_EQ(d.logos, 1);
    EXPECT_EQ(d.QRCodes(), std::vector<std::string>{printtest::kQRCodeNFCe});
    EXPECT_EQ(TImpressoraTeste::Zbar(papel), std::vector<std::string>{printtest::kQRCodeNFCe});
  }
}

// The notice has to appear in two places, below the title and again near the identification, so
// each block first finds a line it knows and then checks the ones next to it.
TEST(DANFeESCPOS, ContingencyAndHomologationNoticesUnderTheTitleAndBeforeTheQRCode) {
  // The text with its two blanks has 25 characters. The 39 left of the 64 are split into 19 and 20
  // signs, the odd one going to the right.
  const std::string pendente = std::string(19, '=') + " Pendente de autorização " + std::string(20, '=');
  {
    // Off-line contingency, not yet authorised: no protocol lines, the company's copy, the QR code the
    // component computes.
    TCenario c(48);
    c.nfe.Ide.tpEmis = edoc::nfe::TdfTipoEmissao::teOffLine;
    c.nfe.procNFe.nProt.clear();
    c.nfe.procNFe.dhRecbto = 0;
    c.nfe.infNFeSupl.qrCode.clear();
    // Taken after the fields are altered, so that it describes the same document as the one
    // printed next.
    const std::string qr = c.QRCodeCalculado();
    auto papel = c.Imprimir("contingencia-48");
    const auto& d = papel.decodificado;
    SCOPED_TRACE(d.transcricao);
    const auto l = d.Textos();
    int titulo = Achar(l, "Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica");
    // The lines that follow are read by index from this position, so the test cannot go on without
    // it.
    ASSERT_GE(titulo, 0);
    EXPECT_EQ(l[titulo + 1], "EMITIDA EM CONTINGÊNCIA");
    EXPECT_TRUE(d.linhas[titulo + 1].segmentos[0].expandido);
    EXPECT_TRUE(d.linhas[titulo + 1].Negrito());
    EXPECT_EQ(l[titulo + 2], pendente);
    // Nothing was said about whose copy it is, so the company's is printed. It stands between the
    // time of issue and the second notice.
    int via = Achar(l, "Via Empresa");
    ASSERT_GT(via, titulo);
    EXPECT_EQ(l[via - 1], "15/03/2024 14:30:00");
    EXPECT_EQ(l[via + 1], "EMITIDA EM CONTINGÊNCIA");
    EXPECT_EQ(l[via + 2], "Pendente de autorização");
    // An off-line document without a protocol leaves out both the number's and the date's line,
    // and not just their values.
    EXPECT_EQ(Achar(l, "Protocolo de Autorização:"), -1);
    EXPECT_EQ(Achar(l, "Data de Autorização"), -1);
    EXPECT_EQ(d.QRCodes(), std::vector<std::string>{qr});
    EXPECT_EQ(TImpressoraTeste::Zbar(papel), std::vector<std::string>{qr});
  }
  {
    // Contingency on a printer under 46 columns: the notice in the normal font; the consumer's copy.
    TCenario c(42);
    // Another kind of contingency, not the off-line one. The document keeps its own QR content
    // here and only the protocol number is emptied.
    c.nfe.Ide.tpEmis = edoc::nfe::TdfTipoEmissao::teContingencia;
    c.nfe.procNFe.nProt.clear();
    c.danfe.ViaConsumidor = true;
    auto papel = c.Imprimir("contingencia-42");
    const auto& d = papel.decodificado;
    const auto l = d.Textos();
    int aviso = Achar(l, "EMITIDA EM CONTINGÊNCIA");
    ASSERT_GE(aviso, 0);
    // Under 46 columns the notice is not expanded, unlike in the 48-column case above.
    EXPECT_FALSE(d.linhas[aviso].segmentos[0].expandido);
    // The line has 56 characters here, so 31 signs are left around the 25 of the text: 15 and 16.
    EXPECT_EQ(l[aviso + 1], std::string(15, '=') + " Pendente de autorização " + std::string(16, '='));
    // The search starts after the first notice and its pending line, so it has to find the second
    // one.
    EXPECT_GE(Achar(l, "EMITIDA EM CONTINGÊNCIA", aviso + 2), 0);
    // "Via Consumidor" does not fit: the line has 52 characters up to "Via", and the next word
    // would make 63 of the 56 available. That is why the two words are looked for on separate
    // lines.
    EXPECT_GE(Achar(l, "NFC-e nº 000000123 Série 001 15/03/2024 14:30:00 Via"), 0);
    EXPECT_GE(Achar(l, "Consumidor"), 0);
    // Not off-line: the protocol line prints even without a protocol.
    EXPECT_GE(Achar(l, "Protocolo de Autorização: "), 0);
  }
  {
    TCenario c(48);
    // Only the environment changes. The protocol stays, so the second notice can be looked for
    // below the authorisation date.
    c.nfe.Ide.tpAmb = edoc::nfe::TdfTipoAmbiente::taHomologacao;
    auto papel = c.Imprimir("homologacao-48");
    const auto l = papel.decodificado.Textos();
    int titulo = Achar(l, "Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica");
    ASSERT_GE(titulo, 0);
    EXPECT_EQ(l[titulo + 1], "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
    // The time of authorisation, 14:30:05, marks the place. The document was issued at 14:30:00,
    // so the two cannot be confused.
    int data = Achar(l, "15/03/2024 14:30:05");
    ASSERT_GT(data, titulo);
    // The notice that filled one line below the title is broken in two here, as it shares the
    // width with the QR code in the page-mode region.
    EXPECT_EQ(l[data + 1], "EMITIDA EM AMBIENTE DE");
    EXPECT_EQ(l[data + 2], "HOMOLOGAÇÃO - SEM VALOR FISCAL");
    EXPECT_TRUE(papel.decodificado.linhas[data + 1].modoPagina);
  }
}

// Covers how the consumer is identified on paper and in the QR code: by CPF, by CNPJ with an
// address, by a foreign id, or not at all.
TEST(DANFeESCPOS, ConsumerByCPFCNPJForeignIdOrNone) {
  struct Caso {
    const char* nome;
    const char* documento;
    const char* estrangeiro;
    const char* xNome;
    const char* xLgr;
    std::vector<std::string> linhas;
  } casos[] = {
      {"cpf", "12345678909", "", "MARIA DA SILVA", "", {"CONSUMIDOR - CPF 123.456.789-09 ", "MARIA DA SILVA", ""}},
      {"cnpj", "11444777000161", "", "EMPRESA X LTDA", "RUA A",
       {"CONSUMIDOR - CNPJ 11.444.777/0001-61 ", "EMPRESA X LTDA", "RUA A 10   CAMPINAS SP", ""}},
      {"estrangeiro", "", "AB123456", "JOHN SMITH", "", {"CONSUMIDOR - Id. Estrangeiro AB123456 ", "JOHN SMITH", ""}},
      {"nenhum", "", "", "", "", {"CONSUMIDOR NÃO IDENTIFICADO", ""}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TCenario c(42);
    c.nfe.Dest.CNPJCPF = caso.documento;
    c.nfe.Dest.idEstrangeiro = caso.estrangeiro;
    c.nfe.Dest.xNome = caso.xNome;
    c.nfe.Dest.EnderDest.xLgr = caso.xLgr;
    // Only the case with a street gets an address; the others expect no address line.
    if (*caso.xLgr) {
      c.nfe.Dest.EnderDest.nro = "10";
      c.nfe.Dest.EnderDest.xMun = "CAMPINAS";
      c.nfe.Dest.EnderDest.UF = "SP";
    }
    // The sample's ready QR content would hide the consumer. Emptied, it has to be computed from
    // the fields set above.
    c.nfe.infNFeSupl.qrCode.clear();
    const std::string qr = c.QRCodeCalculado();
    auto papel = c.Imprimir(std::string("consumidor-") + caso.nome);
    const auto l = papel.decodificado.Textos();
    int chave = Achar(l, "3524 0311 2223 3300 0181 6500 1000 0001 2310 0000 1234");
    ASSERT_GE(chave, 0);
    // As many lines as expected, taken right after the access key. The blank line that ends each
    // expected block shows that nothing more about the consumer follows.
    std::vector<std::string> bloco(l.begin() + chave + 1, l.begin() + chave + 1 + static_cast<int>(caso.linhas.size()));
    EXPECT_EQ(bloco, caso.linhas);
    // Bold type is required of the first line when there is a CPF or CNPJ. The foreign id and the
    // unidentified consumer are let through either way.
    EXPECT_TRUE(papel.decodificado.linhas[static_cast<std::size_t>(chave) + 1].Negrito() || *caso.documento == 0);
    // The QR code carries the consumer's document or foreign id.
    EXPECT_EQ(papel.decodificado.QRCodes(), std::vector<std::string>{qr});
  }
}

// Each item may have discount, freight and surcharge lines. The net value belongs on the last one
// printed, so it moves as lines are added.
TEST(DANFeESCPOS, ItemAdjustmentsPrintTheNetValueOnceOnTheLastLine) {
  TCenario c(48);
  auto* descontoSo = c.nfe.Det.Items(0);
  descontoSo->Prod.vDesc = 1;
  auto* acrescimo = c.nfe.Det.Items(2);
  // Raw currency counts ten-thousandths: 5000 is 0,50 and 2500 is 0,25. Together they are the 0,75
  // expected on the surcharge line.
  acrescimo->Prod.vOutro = platform::rtl::Currency::FromRaw(5000);
  acrescimo->Prod.vSeg = platform::rtl::Currency::FromRaw(2500);
  acrescimo->Prod.vFrete = 1;
  auto papel = c.Imprimir("ajustes-48");
  const auto l = papel.decodificado.Textos();
  SCOPED_TRACE(papel.decodificado.transcricao);
  // Returns the three lines after the given one, enough for the adjustment lines of an item.
  auto depois = [&](const std::string& linha) {
    int i = Achar(l, linha);
    EXPECT_GE(i, 0) << linha;
    return i < 0 ? std::vector<std::string>{} : std::vector<std::string>(l.begin() + i + 1, l.begin() + i + 4);
  };
  // Discount alone: the net value on the discount line (0.5 x 12.90 - 1.00).
  EXPECT_EQ(depois("0,50            KG     X 12,90                              6,45")[0],
            "Desconto           -1,00                                    5,45");
  // Discount and freight: on the freight line.
  EXPECT_EQ(depois("2               UN     X 18,50                             37,00")[1],
            "Frete           +1,50                                      36,50");
  // Freight and surcharge (vOutro + vSeg): on the surcharge line only.
  auto terceiro = depois("3               UN     X 4,99                              14,97");
  // More lines follow, so the value column stays blank: 21 characters of text and 43 blanks fill
  // the 64.
  EXPECT_EQ(terceiro[0], "Frete           +1,00" + std::string(43, ' '));
  // 14,97 plus 1,00 of freight and 0,75 of surcharge is 16,72.
  EXPECT_EQ(terceiro[1], "Acréscimo           +0,75                                  16,72");

  // Without the adjustments setting: none of those lines, and the totals' labels lose " total".
  TCenario s(48);
  s.danfe.ImprimeDescAcrescItem = false;
  const auto ls = s.Imprimir("sem-ajustes-48").decodificado.Textos();
  // The whole line is looked for, freight and net value together, since the total of the freight
  // is still allowed to print.
  EXPECT_EQ(Achar(ls, "Frete           +1,50                                      36,50"), -1);
  EXPECT_GE(Achar(ls, "Desconto                                                   -2,00"), 0);
}

// Item code, description and amounts share a single line of 64 characters, and the description
// gives way when they do not fit.
TEST(DANFeESCPOS, OneLineItemsFillTheWidthAndHoldBackTheirDetailLines) {
  TCenario c(48);
  c.danfe.SetImprimeEmUmaLinha(true);
  // The semicolon separates two detail lines. Both are expected after the item's line, indented by
  // nine blanks, the width of "001 1001 ".
  c.nfe.Det.Items(0)->infAdProd = "Lote 12;Val 10/2024";
  auto papel = c.Imprimir("uma-linha-48");
  const auto l = papel.decodificado.Textos();
  SCOPED_TRACE(papel.decodificado.transcricao);
  // The description takes what the line leaves: 64 - 9 - the quantity, unit, price and total.
  int i = Achar(l, "001 1001 PÃO FRANCÊS" + std::string(23, ' ') + " 0,50 KG X 12,90 6,45");
  ASSERT_GE(i, 0);
  EXPECT_EQ(l[i + 1], "         Lote 12");
  EXPECT_EQ(l[i + 2], "         Val 10/2024");
  // Cut when it is longer.
  EXPECT_EQ(l[i + 3], "002 2002 CAFÉ TORRADO E MOÍDO EXTRA FORTE 500 2 UN X 18,50 37,00");
  // The amounts of the third item take 18 characters, which leaves 37: a description of 17 and 20
  // blanks.
  EXPECT_GE(Achar(l, "003 3003 LEITE INTEGRAL 1L" + std::string(20, ' ') + " 3 UN X 4,99 14,97"), 0);
}

// Texts of the document go into a buffer where tags are commands. Tags that come with the data
// must be printed as they are written, so the counts of cuts and QR codes stay those of a normal
// receipt.
TEST(DANFeESCPOS, DataNeverActsAsAPrinterCommand) {
  const std::string hostil = "X</corte><qrcode>http://x</qrcode>";
  TCenario c(48);
  // The same text goes into fields printed in different parts of the receipt: the item, the
  // header, the consumer and the taxpayer's note. Each of them has to be treated on its own.
  c.nfe.Det.Items(0)->Prod.xProd = hostil;
  c.nfe.Det.Items(1)->infAdProd = "<e>grande</e>";
  c.nfe.Emit.xNome = hostil;
  c.nfe.Dest.xNome = hostil;
  c.nfe.InfAdic.infCpl = hostil;
  c.nfe.procNFe.xMsg = "</corte>";
  c.danfe.SetSistema("</corte>Sistema");
  auto papel = c.Imprimir("hostil-48");
  const auto& d = papel.decodificado;
  SCOPED_TRACE(d.transcricao);
  const auto l = d.Textos();
  // The one cut is the receipt's own, at its end. A tag acted on would raise this count or that of
  // the full cuts.
  EXPECT_EQ(d.cortesParciais, 1);
  EXPECT_EQ(d.cortesTotais, 0);
  EXPECT_EQ(d.QRCodes(), std::vector<std::string>{printtest::kQRCodeNFCe});
  EXPECT_GE(Achar(l, "001 1001 " + hostil), 0);
  EXPECT_GE(Achar(l, hostil), 0);  // the consumer's name and the taxpayer's note
  EXPECT_GE(Achar(l, "</corte>Sistema"), 0);
  // Had the tag in the item's details been obeyed, the word would have come out in expanded type.
  for (const auto& linha : d.linhas) {
    for (const auto& s : linha.segmentos) {
      if (s.texto.find("grande") != std::string::npos) {
        EXPECT_FALSE(s.expandido);
      }
    }
  }
  EXPECT_EQ(TImpressoraTeste::Zbar(papel), std::vector<std::string>{printtest::kQRCodeNFCe});
}

TEST(DANFeESCPOS, SummaryLeavesOutTheItemsAndTheDocumentComesFromTheComponent) {
  TCenario c(48);
  // Put in the component's list, because the summary below is called without a document. The
  // scenario's own nfe takes no part.
  printtest::NFCeAutorizada(c.componente.NotasFiscais().Add()->NFe());
  c.danfe.ImprimirDANFEResumido();
  // The summary is the same receipt with the items switched off for that one print, so the setting
  // must be on again for the next full one.
  EXPECT_TRUE(c.danfe.ImprimeItens);
  // Read directly, since the scenario's Imprimir would print the full receipt first.
  const auto l = c.impressora.Ler("resumida-48").decodificado.Textos();
  EXPECT_EQ(Achar(l, kItens48[0]), -1);
  EXPECT_EQ(Achar(l, kItens48[1]), -1);
  // The items are gone but still counted: the total of three comes from the document.
  EXPECT_GE(Achar(l, "Qtde. total de itens                                         003"), 0);
  EXPECT_GE(Achar(l, "MARIA DA SILVA"), 0);
}

// The buffer may hold another document's lines waiting to be printed. Whatever makes the print
// fail, those lines must be there afterwards, with nothing added.
TEST(DANFeESCPOS, ChecksComeBeforeTheBufferAndLeaveItAsItWas) {
  // Put in the buffer before each failing call and compared afterwards, so a cleared buffer is
  // noticed as well as an added line.
  const std::vector<std::string> marcador{"linha de outro documento"};
  {
    TCenario c(48);
    c.impressora.Impressora().Buffer() = marcador;
    c.danfe.SetPosPrinter(nullptr);
    EXPECT_RAISES(c.danfe.ImprimirDANFE(&c.nfe), platform::rtl::Exception, "Componente PosPrinter não associado");
    EXPECT_EQ(c.impressora.Impressora().Buffer(), marcador);
  }
  {
    TCenario c(48);
    c.impressora.Impressora().Buffer() = marcador;
    // A component is linked but its list is empty, so there is no document to print.
    EXPECT_RAISES(c.danfe.ImprimirDANFE(), platform::rtl::Exception, "XML da NFe não informado, obrigatório para o modelo ESCPOS");
    EXPECT_RAISES(c.danfe.ImprimirDANFECancelado(), platform::rtl::Exception, "XML da NFe não informado, obrigatório para o modelo ESCPOS");
    c.componente.VincularDANFE(nullptr);
    // The same call as above now reports the component: its absence is noticed before the empty
    // list is.
    EXPECT_RAISES(c.danfe.ImprimirDANFE(), platform::rtl::Exception, "Componente DUZaZIv não atribuído");
    // A document without its QR code needs the component to compute it.
    c.nfe.infNFeSupl.qrCode.clear();
    EXPECT_RAISES(c.danfe.ImprimirDANFE(&c.nfe), platform::rtl::Exception, "Componente DUZaZIv não atribuído");
    EXPECT_EQ(c.impressora.Impressora().Buffer(), marcador);
  }
  {
    // The height estimate refuses a QR content of 600 characters: the summary still restores its
    // setting, and nothing of the receipt is left behind.
    TCenario c(48);
    c.impressora.Impressora().Buffer() = marcador;
    c.nfe.infNFeSupl.qrCode = std::string(600, 'A');
    EXPECT_RAISES(c.danfe.ImprimirDANFEResumido(&c.nfe), platform::rtl::Exception, "QRCode muito grande");
    EXPECT_TRUE(c.danfe.ImprimeItens);
    EXPECT_EQ(c.impressora.Impressora().Buffer(), marcador);
  }
  {
    // A printer error passes through as the printer raised it.
    TCenario c(48);
    // The folder does not exist, so the failure comes from the printer at the moment of printing,
    // after the receipt has been composed.
    c.impressora.Impressora().SetPorta("FILE:/nao/existe/impressora.prn");
    c.impressora.Impressora().Buffer() = marcador;
    try {
      c.danfe.ImprimirDANFE(&c.nfe);
      ADD_FAILURE() << "the print did not fail";
    } catch (const platform::devices::EVUDaPosPrinterException& e) {
      // Searching backwards from position 0 can match only at the start, so this checks how the
      // message begins and leaves the rest of it free.
      EXPECT_EQ(e.Message().rfind("Impressora não disponível", 0), 0u) << e.Message();
    }
    EXPECT_EQ(c.impressora.Impressora().Buffer(), marcador);
  }
  {
    // A printer that goes away is forgotten.
    TDUZaZIvDANFeESCPOS danfe;
    {
      // The printer lives in this inner block and is destroyed before the driver. Afterwards the
      // driver must answer null and not keep an address that is no longer valid.
      platform::devices::TVUDaPosPrinter p;
      danfe.SetPosPrinter(&p);
      EXPECT_EQ(danfe.PosPrinter(), &p);
    }
    EXPECT_EQ(danfe.PosPrinter(), nullptr);
  }
}

// The area reserved for the QR code in page mode has to fit the symbol really drawn, which may be
// larger than the quick estimate says.
TEST(DANFeESCPOS, TheQRRegionIsTallEnoughForTheRealSymbol) {
  // 18 characters: version 1 by the estimate, version 2 in byte mode at level L; with wide modules
  // the symbol is taller than the estimate, and its region follows the symbol.
  TCenario c(48);
  auto& p = c.impressora.Impressora();
  p.ConfigQRCode().LarguraModulo = 10;
  // Small letters force byte mode, where version 1 at level L holds 17 characters, one fewer than
  // these 18. The estimate reckons with the alphanumeric mode at level M, where version 1 holds
  // 20. The real symbol therefore has 25 modules a side and not 21.
  const std::string qr = "https://x.br/q?p=1";
  c.nfe.infNFeSupl.qrCode = qr;
  // Makes sure the content still shows the difference. If both heights were equal, the rest of the
  // test would pass without proving anything.
  ASSERT_GT(p.CalcularAlturaQRCode(qr, 0), p.CalcularAlturaQRCodeAlfaNumM(qr));
  auto papel = c.Imprimir("qr-alto-48");
  EXPECT_EQ(papel.decodificado.QRCodes(), std::vector<std::string>{qr});

  // The same symbol in a region of the estimate's height is cut: what the check above guards against.
  p.Buffer() = {"</zera><mp>" + p.ConfigurarRegiaoModoPagina(0, 0, p.CalcularAlturaQRCodeAlfaNumM(qr), 270) +
                    "<qrcode_largura>10</qrcode_largura><qrcode>" + qr + "</qrcode></mp>"};
  // Sent straight through the printer, without the driver, so that the region has exactly the
  // height chosen here.
  p.Imprimir();
  // No code can be read from the cut symbol, so the reading above succeeds because of the taller
  // region and not because the reader overlooks a cut.
  EXPECT_TRUE(c.impressora.Ler("qr-cortado-48").decodificado.QRCodes().empty());
}
