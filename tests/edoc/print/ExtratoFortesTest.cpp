// The CF-e extract as a report on the roll, of documents the emulated SAT device signed: the PDF's
// texts in band order, its page, the codes read back from its picture, its file name, the HTML.
#include "edoc/print/VUDaSATExtratoFortes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/dfUtil.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/print/CFeTeste.h"
#include "tests/edoc/print/RelatorioTeste.h"
#include "tests/support/Raises.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Substitutos.h"
#include "tests/support/Visualizacao.h"
#include "tests/support/TempDir.h"

using edoc::print::TVUDaSATExtratoFortes;
using edoc::sat::TCFe;
using edoc::sat::TCFeCanc;
using edoc::sat::TVUDaSATExtratoFiltro;
using printtest::EmOrdem;
namespace fs = std::filesystem;
namespace rtl = platform::rtl;

namespace {

// Each test builds its own scenario: a report with its settings, plus a sale and its cancellation
// parsed from the emitted XML. The tests then change these objects freely, since nothing is shared
// between scenarios. dir comes first, so it is destroyed after the report that writes below it.
struct TCenario {
  testsupport::TempDir dir;
  TVUDaSATExtratoFortes extrato;
  TCFe cfe;
  TCFeCanc canc;
  TCenario() {
    cfe.SetXMLString(printtest::CFeEmitidos().venda);
    canc.SetXMLString(printtest::CFeEmitidos().cancelamento);
    // The trailing slash makes this a folder, and it is one this constructor doesn't create: the
    // report has to do that before it can save.
    extrato.SetPathPDF((dir.Path() / "pdf").string() + "/");
    extrato.Filtro = TVUDaSATExtratoFiltro::fiPDF;
  }
  // The production sale numbered 123 and its cancellation 124 (printing checks no signature).
  void Producao() {
    // Only the parsed objects change. infCFe.ID keeps the key of the signed document, so file
    // names and bar codes still follow that key and not the new numbers.
    cfe.ide.tpAmb = edoc::frame::TdfTipoAmbiente::taProducao;
    cfe.ide.nCFe = 123;
    canc.ide.nCFe = 124;
  }
  std::string Chave(const std::string& id) const { return edoc::frame::FormatarChaveAcesso(id); }
  // The formatted key has blanks between its groups, and each becomes an underscore: prefix CFe
  // and extension .pdf give CFe-, the groups joined by underscores, then .pdf. An empty ext gives
  // the bare document name, as the printer test needs.
  std::string NomeArquivo(const std::string& prefixo, const std::string& id, const std::string& ext) const {
    return prefixo + "-" + rtl::StringReplace(Chave(id), " ", "_", rtl::rfReplaceAll) + ext;
  }
  // Prints first and asks for ArquivoPDF afterwards, because the path belongs to the latest print.
  // A second call on the same scenario therefore reads the second report.
  std::string Venda(const std::string& artefato) {
    extrato.ImprimirExtrato(&cfe);
    printtest::GuardarArtefato(extrato.ArquivoPDF(), artefato + ".pdf");
    return printtest::TextoPDF(extrato.ArquivoPDF());
  }
  std::string QRVenda() const {
    // 9350 is the sale's total of 93.50 in cents, and the CPF is the one in the emitted sale. Both
    // are fixed here, so a test that changes the total must build its own expected content.
    return printtest::ConteudoQRCode(cfe.infCFe.ID, cfe.ide.DataHoraEmissao(), 9350, "12345678909",
                                     cfe.ide.assinaturaQRCODE);
  }
  std::string QRCancelamento() const {
    // The total is that of the cancelled sale, while key, time and signature come from the
    // cancellation. The consumer's document is trimmed so that padding doesn't enter the expected
    // content.
    return printtest::ConteudoQRCode(canc.infCFe.ID, canc.ide.DataHoraEmissao(), 9350, rtl::Trim(canc.Dest.CNPJCPF),
                                     canc.ide.assinaturaQRCODE);
  }
};

TEST(ExtratoFortes, VendaEmHomologacaoNaOrdemDasBandas) {
  TCenario c;
  c.extrato.ImprimeQRCodeLateral = false;
  const std::string t = c.Venda("extrato-fortes-venda");
  EXPECT_EQ(fs::path(c.extrato.ArquivoPDF()),
            fs::path(c.extrato.PathPDF()) / c.NomeArquivo("CFe", c.cfe.infCFe.ID, ".pdf"));
  // The amounts hang together: 2 x 5.00, 2.50 x 30.00 and 2 x 5.00 make 95.00; less 1.00 on the
  // item and 0.50 on the subtotal that leaves 93.50. Payments of 90.00 and 10.00 exceed it by the
  // 6.50 of change. A change to the emitted sale has to be carried through all of these lines.
  EmOrdem(t, {"EXTRATO N° 000000 do CUPOM FISCAL ELETRÔNICO - SAT", "= T E S T E =",
              ">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>", "CPF/CNPJ Consumidor: 123.456.789-09",
              "Razão Social/Nome: MARIA DA SILVA", "#|COD|DESC|QTD|UN| VL UN R$|(VLTR R$)*| VL ITEM R$",
              "001 P1 CAFE TORRADO 500G 2 UN X 5,00 (0,50) 10,00", "desconto sobre item -1,00",
              "rateio de desconto sobre subtotal -0,05", "002 P2 QUEIJO MINAS 2,50 KG X 30,00 (12,50) 75,00",
              "003 P3 PAO DE QUEIJO CONGELADO 2 UN X 5,00 10,00", "Total Bruto de Itens 95,00",
              "Total de descontos / acréscimos sobre item -1,00", "Desconto sobre subtotal -0,50", "TOTAL R$ 93,50",
              "Dinheiro 90,00", "Cartão de Crédito 10,00", "Troco R$ 6,50",
              "ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional", "ENDEREÇO DE ENTREGA: RUA DAS FLORES, 025",
              "OBSERVAÇÕES DO CONTRIBUINTE", "Volte sempre", "Obrigado pela preferencia",
              "Valor aproximado dos Tributos deste Cupom", "13,00", "* Valor Aproximado dos Tributos dos Itens",
              "SAT N°: 900.000.001", c.Chave(c.cfe.infCFe.ID), "Consulte o QR Code pelo aplicativo",
              "Lumivendo-e"});
  const auto [largura, altura] = printtest::TamanhoPaginaMm(c.extrato.ArquivoPDF());
  EXPECT_NEAR(largura, 80, 0.5);
  // The roll fixes only the width; the height gets just a lower bound, as its exact value isn't
  // part of the check.
  EXPECT_GT(altura, 100);
  const std::string id = c.cfe.infCFe.ID;
  // The 44 digits of the key are printed as two bar codes of 22 each. CodigosPDF returns a sorted
  // list and this one isn't sorted, so the comparison relies on the first half of the key sorting
  // before the second.
  EXPECT_EQ(printtest::CodigosPDF(c.extrato.ArquivoPDF(), "extrato-fortes-venda"),
            (std::vector<std::string>{"CODE-128:" + id.substr(0, 22), "CODE-128:" + id.substr(22, 22),
                                      "QR-Code:" + c.QRVenda()}));
}


TEST(ExtratoFortes, ProducaoEOCancelamentoComSeusNumerosEQuatroCodigos) {
  TCenario c;
  c.Producao();
  // Raw values count ten-thousandths, so 12345000 is 1234.50. The new total is large enough to
  // show the thousands separator, and appears again below as 123450 cents in the QR code.
  c.cfe.Total.vCFe = rtl::Currency::FromRaw(12345000);
  c.extrato.ImprimeQRCodeLateral = false;
  const std::string venda = c.Venda("extrato-fortes-producao");
  EmOrdem(venda, {"EXTRATO N° 000123 do CUPOM FISCAL ELETRÔNICO - SAT", "CPF/CNPJ Consumidor", "TOTAL R$ 1.234,50"});
  // The test banner belongs to homologation only and must be gone once tpAmb says production.
  EXPECT_EQ(venda.find("T E S T E"), std::string::npos);

  // The same report object prints again, and ArquivoPDF moves on to the cancellation, named with
  // its own prefix and key.
  c.extrato.ImprimirExtratoCancelamento(&c.cfe, &c.canc);
  const fs::path pdf = c.extrato.ArquivoPDF();
  EXPECT_EQ(pdf, fs::path(c.extrato.PathPDF()) / c.NomeArquivo("CFeCan", c.canc.infCFe.ID, ".pdf"));
  printtest::GuardarArtefato(pdf, "extrato-fortes-cancelamento.pdf");
  // The SAT number is listed twice on purpose: EmOrdem continues after each match, so the second
  // one must stand below the sale's key. The cancellation's number appears as 124 without leading
  // zeros, whereas the sale's heading pads 123 to 000123.
  EmOrdem(printtest::TextoPDF(pdf),
          {"EXTRATO N° 124 do CUPOM FISCAL ELETRÔNICO - SAT", "CANCELAMENTO", "DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO",
           "CPF/CNPJ Consumidor: 123.456.789-09", "TOTAL R$ 1.234,50", "SAT N°: 900.000.001", c.Chave(c.cfe.infCFe.ID),
           "DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO", "SAT N°: 900.000.001", c.Chave(c.canc.infCFe.ID),
           "Consulte o QR Code pelo aplicativo"});
  const std::string v = c.cfe.infCFe.ID, k = c.canc.infCFe.ID;
  std::vector<std::string> esperados{"CODE-128:" + v.substr(0, 22), "CODE-128:" + v.substr(22, 22),
                                     "CODE-128:" + k.substr(0, 22), "CODE-128:" + k.substr(22, 22),
                                     "QR-Code:" + printtest::ConteudoQRCode(v, c.cfe.ide.DataHoraEmissao(), 123450,
                                                                            "12345678909", c.cfe.ide.assinaturaQRCODE),
                                     "QR-Code:" + c.QRCancelamento()};
  // Both keys begin alike: zbarimg reads that bar code once.
  std::sort(esperados.begin(), esperados.end());
  // unique drops only neighbours that are equal, so the sort has to come first; it also gives the
  // order CodigosPDF returns. With equal first halves the six entries become five.
  esperados.erase(std::unique(esperados.begin(), esperados.end()), esperados.end());
  EXPECT_EQ(printtest::CodigosPDF(pdf, "extrato-fortes-cancelamento"), esperados);
}

TEST(ExtratoFortes, CancelamentoEmHomologacao) {
  TCenario c;
  c.extrato.ImprimirExtratoCancelamento(&c.cfe, &c.canc);
  printtest::GuardarArtefato(c.extrato.ArquivoPDF(), "extrato-fortes-cancelamento-homologacao.pdf");
  // In homologation the heading shows 000000 in place of the document's number, and the test
  // banner stands between the cancellation title and the data of the cancelled sale.
  EmOrdem(printtest::TextoPDF(c.extrato.ArquivoPDF()),
          {"EXTRATO N° 000000 do CUPOM FISCAL ELETRÔNICO - SAT", "CANCELAMENTO", "= T E S T E =",
           "DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO"});
}

TEST(ExtratoFortes, ResumoSemItens) {
  TCenario c;
  c.extrato.ImprimeQRCodeLateral = false;
  c.extrato.ImprimirExtratoResumido(&c.cfe);
  printtest::GuardarArtefato(c.extrato.ArquivoPDF(), "extrato-fortes-resumido.pdf");
  const std::string t = printtest::TextoPDF(c.extrato.ArquivoPDF());
  // The summary leaves out the item lines but still prints the gross total of 95,00 taken over
  // those items.
  EmOrdem(t, {"EXTRATO N° 000000", "CPF/CNPJ Consumidor", "Total Bruto de Itens 95,00", "TOTAL R$ 93,50", "Dinheiro 90,00",
              "Troco R$ 6,50", "OBSERVAÇÕES DO CONTRIBUINTE", "SAT N°:", c.Chave(c.cfe.infCFe.ID)});
  for (const char* ausente : {"#|COD|DESC", "CAFE TORRADO", "desconto sobre item", "* Valor Aproximado dos Tributos"})
    EXPECT_EQ(t.find(ausente), std::string::npos) << ausente;
}

TEST(ExtratoFortes, ConsumidorEmFaixaOuAoLadoDoQRCode) {
  // naoInformado decides whether a sale without a document prints a notice or no consumer line at
  // all. lateral moves the consumer beside the QR code, where the labels differ too: the serial
  // number stands under its own heading and the labels of the full-width band must be absent.
  struct {
    const char* caso;
    const char* documento;
    const char* nome;
    bool naoInformado, lateral;
    std::vector<std::string> presentes, ausentes;
  } casos[] = {
      {"sem documento, sem aviso", "", "", false, false, {"EXTRATO N°", "TOTAL R$"}, {"CPF/CNPJ Consumidor", "CONSUMIDOR"}},
      {"sem documento, com aviso", "", "", true, false,
       {"CPF/CNPJ Consumidor: CONSUMIDOR NÃO IDENTIFICADO", "SAT N°:"}, {"Razão Social/Nome"}},
      {"ao lado, com documento", "11222333000181", "ATACADO BOM PRECO", true, true,
       {"Consumidor", "11.222.333/0001-81 - ATACADO BOM PRECO", "N° Série SAT", "900.000.001",
        "Consulte o QR Code pelo aplicativo", "* Valor Aproximado dos Tributos dos Itens"},
       {"CPF/CNPJ Consumidor", "SAT N°:"}},
      {"ao lado, sem documento", "", "", true, true, {"Consumidor", "CONSUMIDOR NÃO IDENTIFICADO", "N° Série SAT"}, {}},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.caso);
    // A fresh scenario for each row keeps the consumer and options of one case out of the next.
    // The artifact name tells only lateral from faixa, so the later row of each kind overwrites
    // the earlier picture.
    TCenario c;
    c.cfe.Dest.CNPJCPF = k.documento;
    c.cfe.Dest.xNome = k.nome;
    c.extrato.ImprimeCPFNaoInformado = k.naoInformado;
    c.extrato.ImprimeQRCodeLateral = k.lateral;
    // The side column is narrow: its lines break anywhere.
    const std::string t = rtl::StringReplace(
        c.Venda(std::string("extrato-fortes-consumidor-") + (k.lateral ? "lateral" : "faixa")), "\n", " ",
        rtl::rfReplaceAll);
    for (const auto& p : k.presentes) EXPECT_NE(t.find(p), std::string::npos) << p << " in:\n" << t;
    for (const auto& a : k.ausentes) EXPECT_EQ(t.find(a), std::string::npos) << a << " in:\n" << t;
  }
}

TEST(ExtratoFortes, LinhasDosItens) {
  TCenario c;
  c.extrato.ImprimeQRCodeLateral = false;
  c.extrato.ImprimeEmUmaLinha = false;
  // On a line of its own the description is printed whole, as QUEIJO MINAS FRESCAL shows; the
  // one-line layout cuts it to QUEIJO MINAS. Description and amounts are separate parts here
  // because a line break lies between them.
  EmOrdem(c.Venda("extrato-fortes-duas-linhas"),
          {"001 P1 CAFE TORRADO 500G", "2 UN X 5,00 (0,50) 10,00", "002 P2 QUEIJO MINAS FRESCAL",
           "2,50 KG X 30,00 (12,50) 75,00"});
  // A code that fills the measured columns leaves no room for the description.
  c.extrato.ImprimeEmUmaLinha = true;
  c.cfe.Det.Items(0)->Prod.cProd = std::string(20, '9');
  const std::string t = c.Venda("extrato-fortes-codigo-longo");
  // The amounts follow the code directly: the description is dropped altogether rather than cut to
  // a few letters.
  EmOrdem(t, {"001 " + std::string(20, '9') + " 2 UN X 5,00 (0,50) 10,00"});
  EXPECT_EQ(t.find("CAFE TORRADO"), std::string::npos);
}

TEST(ExtratoFortes, HTMLComAExtensaoDoFiltro) {
  TCenario c;
  c.extrato.Filtro = TVUDaSATExtratoFiltro::fiHTML;
  c.extrato.ImprimirExtrato(&c.cfe);
  // Despite its name, ArquivoPDF gives the path of whatever the filter wrote, here the HTML.
  const fs::path html = c.extrato.ArquivoPDF();
  EXPECT_EQ(html, fs::path(c.extrato.PathPDF()) / c.NomeArquivo("CFe", c.cfe.infCFe.ID, ".html"));
  printtest::GuardarArtefato(html, "extrato-fortes-venda.html");
  // With --noout xmllint prints nothing but its complaints, so empty output together with status 0
  // means the page parsed without a warning.
  const auto r = testsupport::RunProgram({"xmllint", "--html", "--noout", html.string()});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "");
  // The label and the amount are looked for separately, since this is the raw source and markup
  // may stand between them.
  EmOrdem(testsupport::ReadFile(html), {"EXTRATO N° 000000 do CUPOM FISCAL ELETRÔNICO - SAT", "TOTAL R$", "93,50"});
}

TEST(ExtratoFortes, NomesPastasEErros) {
  TCenario c;
  // A name of the settings, its extension replaced by the filter's.
  c.extrato.SetNomeDocumento("extrato-da-venda.txt");
  c.extrato.ImprimirExtrato(&c.cfe);
  EXPECT_EQ(fs::path(c.extrato.ArquivoPDF()), fs::path(c.extrato.PathPDF()) / "extrato-da-venda.pdf");
  EXPECT_TRUE(fs::exists(c.extrato.ArquivoPDF()));

  TCenario bloqueado;
  // A plain file takes the place of a parent folder, so the folder below it can't be created and
  // the report must raise.
  testsupport::WriteFile(bloqueado.dir / "arquivo", "");
  bloqueado.extrato.SetPathPDF((bloqueado.dir / "arquivo" / "pdf").string() + "/");
  EXPECT_RAISES(bloqueado.extrato.ImprimirExtrato(&bloqueado.cfe), edoc::frame::EROReVIzException,
                "Erro ao gerar PDF. Diretório: " + bloqueado.extrato.PathPDF() + " não pode ser criado");
  // After the failure no path may remain that would point to a report never written.
  EXPECT_EQ(bloqueado.extrato.ArquivoPDF(), "");

  // Without an argument the report takes its document from the component it is attached to; this
  // one has none.
  TVUDaSATExtratoFortes sozinho;
  EXPECT_RAISES(sozinho.ImprimirExtrato(), platform::rtl::Exception, "Componente VUDaSAT não atribuído");
}

TEST(ExtratoFortes, ImpressoraEVisualizacao) {
  // Collects the print jobs of this test. Arquivos, Impressoras and Copias share one index per
  // job, and the jobs add up through the test: 1, 2, then 3.
  testsupport::TImpressoraPDF impressora;
  TCenario c;
  c.extrato.Filtro = TVUDaSATExtratoFiltro::fiNenhum;
  c.extrato.SetMostraPreview(false);
  c.extrato.SetImpressora("Bobina-80");
  c.extrato.SetNumCopias(2);
  c.extrato.ImprimirExtrato(&c.cfe);
  ASSERT_EQ(impressora.Arquivos().size(), 1u);
  EXPECT_EQ(impressora.Impressoras()[0], "Bobina-80");
  EXPECT_EQ(impressora.Copias()[0], 2);
  // The document name starts at the third character of the job's file name, after a two-character
  // prefix.
  EXPECT_EQ(impressora.Arquivos()[0].filename().string().find(c.NomeArquivo("CFe", c.cfe.infCFe.ID, "")),
            2u);
  // No copies asked: one; the print dialog only with MostraSetup.
  c.extrato.SetNumCopias(0);
  c.extrato.SetMostraSetup(true);
  bool mostrado = false;
  // The answer is set up before printing, because the dialog opens inside ImprimirExtrato;
  // mostrado records that it really appeared.
  testsupport::ResponderDialogoImpressao(true, 0, &mostrado);
  c.extrato.ImprimirExtrato(&c.cfe);
  EXPECT_TRUE(mostrado);
  ASSERT_EQ(impressora.Arquivos().size(), 2u);
  EXPECT_EQ(impressora.Copias()[1], 1);

  // The preview, paged through and printed from: the extract's text on the roll.
  c.extrato.SetMostraSetup(false);
  c.extrato.SetMostraPreview(true);
  testsupport::TVisualizacaoVista vista;
  // Prepared in advance like the dialog's answer. The third job comes from printing inside the
  // preview, not from a direct print.
  testsupport::ResponderVisualizacao(vista);
  c.extrato.ImprimirExtrato(&c.cfe);
  EXPECT_EQ(vista.paginas, 1);
  ASSERT_EQ(impressora.Arquivos().size(), 3u);
  const auto paginas = testsupport::TextoPaginasPDF(impressora.Arquivos()[2]);
  // Stops the test here when the count is wrong, since the next line reads the first page.
  ASSERT_EQ(paginas.size(), 1u);
  EXPECT_NE(paginas[0].find("CUPOM FISCAL ELETRÔNICO - SAT"), std::string::npos) << paginas[0];
}

}  // namespace
