// The DANFE NFC-e as a report on the roll: the sale's (authorised, contingency, homologation, never
// sent, summary) and the cancelled one, read back from the PDF (texts in band order, page width, QR
// code) and named after the key.
#include "edoc/print/DUZaZIvDANFCeFortes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/print/NFCeTeste.h"
#include "tests/edoc/print/RelatorioTeste.h"
#include "edoc/print/VUDaSATExtratoFortes.h"
#include "tests/edoc/print/CFeTeste.h"
#include "tests/support/Raises.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/Visualizacao.h"

using edoc::nfe::TNFe;
using edoc::print::TDUZaZIvDANFCeFortes;
using printtest::EmOrdem;
namespace fs = std::filesystem;
namespace rtl = platform::rtl;
using rtl::Currency;

namespace {

// One linked set of component, renderer and authorised document per test. Members are destroyed in
// reverse order, so the directory, declared first, goes only after the objects that write into it.
struct TCenario {
  testsupport::TempDir dir;
  edoc::nfe_services::TDUZaZIv componente;
  TDUZaZIvDANFCeFortes danfe;
  TNFe nfe;
  TCenario() {
    printtest::ConfigurarComponente(componente);
    componente.VincularDANFE(&danfe);
    danfe.SetPathPDF((dir.Path() / "pdf").string() + "/");
    // The main screen's settings for this renderer.
    danfe.ViaConsumidor = true;
    danfe.ImprimeItens = true;
    danfe.ImprimeDescAcrescItem = true;
    printtest::NFCeAutorizada(nfe);
  }
  // Prints the scenario's document, keeps a copy of the PDF under the given name and returns its
  // text on one line. ArquivoPDF is read only after printing, since it names the file just
  // written.
  std::string Venda(const std::string& artefato) {
    danfe.ImprimirDANFEPDF(&nfe);
    printtest::GuardarArtefato(danfe.ArquivoPDF(), artefato + ".pdf");
    // Lines that wrap in the narrow columns read as one.
    return rtl::StringReplace(printtest::TextoPDF(danfe.ArquivoPDF()), "\n", " ", rtl::rfReplaceAll);
  }
  // Gives the content expected in the QR code when the document carries none, computed from the
  // document's current fields so that it follows whatever a case has changed.
  std::string QRCodeCalculado() {
    return componente.GetURLQRCode(nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.ID, nfe.Dest.CNPJCPF, nfe.Ide.dEmi,
                                   nfe.Total.ICMSTot.vNF, nfe.Total.ICMSTot.vICMS, nfe.signature.DigestValue, 4.0);
  }
  // Contingency off-line, not yet authorised: no protocol, the QR code computed by the component.
  void Contingencia() {
    nfe.Ide.tpEmis = edoc::nfe::TdfTipoEmissao::teOffLine;
    nfe.procNFe.nProt.clear();
    nfe.procNFe.dhRecbto = 0;
    nfe.procNFe.cStat = 0;
    // A document that brings its own QR content is expected to be printed with it, so it must be
    // emptied here for the computed one to be used.
    nfe.infNFeSupl.qrCode.clear();
  }
};

// The 44 digits of the key in groups of four, as printed. They contain the CNPJ 11222333000181,
// series 001 and number 000000123, which the expected texts show as well, so these values have to
// change together.
const char* const kChaveGrupos = "3524 0311 2223 3300 0181 6500 1000 0001 2310 0000 1234";

TEST(DANFCeFortes, AutorizadaNaOrdemDasBandas) {
  TCenario c;
  // 1,234.50 in cash and 10.00 by card make 1,244.50; less the 1,186.58 of change that leaves
  // 57.92, the amount to pay. The size of the cash payment also brings a thousands separator into
  // the printed text.
  c.nfe.pag.Items(0)->vPag = Currency::FromRaw(12345000);
  c.nfe.pag.vTroco = Currency::FromRaw(11865800);
  const std::string t = c.Venda("danfce-fortes-autorizada");
  EXPECT_EQ(fs::path(c.danfe.ArquivoPDF()), fs::path(c.danfe.PathPDF()) / (std::string(printtest::kChaveNFCe) + "-nfe.pdf"));
  // The amounts agree with each other: the second item is 37.00 less 2.00 plus 1.50 of freight,
  // 36.50 net, and the total of 58.42 with the same discount and freight gives 57.92.
  EmOrdem(t, {"CNPJ: 11.222.333/0001-81 PADARIA SÃO JOSÉ LTDA", "AVENIDA PAULISTA, 1000 LOJA 2 BELA VISTA - SAO PAULO - SP 01310-100 Fone: (11)3265-4000 I.E.: 111.072.115.110",
              "DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA", "Descrição", "Vl Total",
              "001 1001 PÃO FRANCÊS", "0,50 KG X 12,90 6,45", "002 2002 CAFÉ TORRADO E MOÍDO EXTRA FORTE 500G",
              "Desconto -2,00", "Valor Líquido 35,00", "Frete +1,50", "Valor Líquido 36,50", "003 3003 LEITE INTEGRAL 1L",
              "QTD. TOTAL DE ITENS 003", "VALOR TOTAL R$ 58,42", "Descontos R$ -2,00", "Frete R$ +1,50",
              "VALOR A PAGAR R$ 57,92", "FORMA DE PAGAMENTO Valor Pago", "Dinheiro 1.234,50", "Cartão de Crédito Visa 10,00", "Troco R$ 1.186,58",
              "Consulte pela Chave de Acesso em", "https://www.nfce.fazenda.sp.gov.br/consulta", kChaveGrupos,
              "CONSUMIDOR CPF: 123.456.789-09", "MARIA DA SILVA", "NFC-e nº 000000123 Série 001 15/03/2024 14:30:00",
              "Protocolo de Autorização: 135240000012345", "Data de Autorização 15/03/2024 14:30:05",
              "Obrigado pela preferência", "Volte sempre", "Tributos Totais Incidentes(Lei Federal 12.741/12): R$ 9,87",
              "Lumivendo-e"});
  // Texts that belong to other states of the document. "Via Consumidor" is among them although
  // ViaConsumidor is on: an authorised sale does not print it, while the contingency and unsent
  // ones below do.
  for (const char* ausente : {"HOMOLOGAÇÃO", "CONTINGÊNCIA", "NFC-e CANCELADA", "Via Consumidor", "NÃO ENVIADA"})
    EXPECT_EQ(t.find(ausente), std::string::npos) << ausente;
  EXPECT_NEAR(printtest::TamanhoPaginaMm(c.danfe.ArquivoPDF()).first, 80, 0.5);
  // Comparing the whole list also proves that the page holds a single code.
  EXPECT_EQ(printtest::CodigosPDF(c.danfe.ArquivoPDF(), "danfce-fortes-autorizada"),
            std::vector<std::string>{std::string("QR-Code:") + printtest::kQRCodeNFCe});
  // The renderer keeps the address of the document it printed, not a copy, so the document must
  // live as long as pNFe is used.
  EXPECT_EQ(c.danfe.pNFe(), &c.nfe);
}

TEST(DANFCeFortes, ContingenciaHomologacaoENaoEnviada) {
  // Each case alters a fresh authorised document and lists the texts expected in page order and
  // those that must be missing. The warnings listed twice are expected both before and after the
  // key.
  struct {
    const char* caso;
    void (*preparar)(TCenario&);
    std::vector<std::string> presentes, ausentes;
  } casos[] = {
      {"contingência",
       [](TCenario& c) { c.Contingencia(); },
       {"EMITIDA EM CONTINGÊNCIA", "Pendente de Autorização", kChaveGrupos,
        "NFC-e nº 000000123 Série 001 15/03/2024 14:30:00 Via Consumidor", "EMITIDA EM CONTINGÊNCIA"},
       {"Protocolo de Autorização", "NÃO ENVIADA"}},
      {"homologação",
       [](TCenario& c) {
         // Only the environment changes; the protocol and the stored QR code remain, so the page
         // differs from the authorised one by its warnings and the message.
         c.nfe.Ide.tpAmb = edoc::nfe::TdfTipoAmbiente::taHomologacao;
         c.nfe.procNFe.xMsg = "Mensagem da SEFAZ ao contribuinte";
       },
       {"EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO", "SEM VALOR FISCAL", kChaveGrupos, "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO",
        "SEM VALOR FISCAL", "Mensagem da SEFAZ ao contribuinte"},
       {"CONTINGÊNCIA"}},
      {"nunca enviada",
       [](TCenario& c) {
         // Without protocol and status, but with the normal emission type, the document counts as
         // not sent rather than as contingency, and the key is withheld. The QR code is left in
         // place and is still expected on the page.
         c.nfe.procNFe.nProt.clear();
         c.nfe.procNFe.cStat = 0;
       },
       {"Consulte pela Chave de Acesso em", "NFC-E NÃO ENVIADA PARA SEFAZ", "CONSUMIDOR CPF", "Via Consumidor"},
       {kChaveGrupos, "Protocolo de Autorização"}},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.caso);
    TCenario c;
    k.preparar(c);
    const std::string t = c.Venda(std::string("danfce-fortes-") + k.caso);
    EmOrdem(t, k.presentes);
    for (const auto& a : k.ausentes) EXPECT_EQ(t.find(a), std::string::npos) << a;
    // Only the contingency case empties the stored content, so it is the one compared with the
    // computed code.
    const std::string qr = c.nfe.infNFeSupl.qrCode.empty() ? c.QRCodeCalculado() : printtest::kQRCodeNFCe;
    EXPECT_EQ(printtest::CodigosPDF(c.danfe.ArquivoPDF(), std::string("danfce-fortes-") + k.caso),
              std::vector<std::string>{"QR-Code:" + qr});
  }
}

TEST(DANFCeFortes, ResumoSemItensMesmoPeloImprimirDANFE) {
  // Both ways must give the same page: the summary method with ImprimeItens left on, and the
  // ordinary method with it turned off.
  for (bool peloResumido : {true, false}) {
    SCOPED_TRACE(peloResumido);
    TCenario c;
    if (peloResumido) {
      c.danfe.ImprimirDANFEResumidoPDF(&c.nfe);
    } else {
      c.danfe.ImprimeItens = false;
      c.danfe.ImprimirDANFEPDF(&c.nfe);
    }
    printtest::GuardarArtefato(c.danfe.ArquivoPDF(), "danfce-fortes-resumo.pdf");
    // Venda is not used here because it calls ImprimirDANFEPDF alone. Line breaks are therefore
    // not joined, and each expected text has to fit on one line.
    const std::string t = printtest::TextoPDF(c.danfe.ArquivoPDF());
    EmOrdem(t, {"DOCUMENTO AUXILIAR", "QTD. TOTAL DE ITENS 003", "VALOR A PAGAR R$ 57,92", kChaveGrupos});
    for (const char* ausente : {"Descrição", "PÃO FRANCÊS", "Valor Líquido"})
      EXPECT_EQ(t.find(ausente), std::string::npos) << ausente;
  }
}

// The cancelled document has a page of its own, with the CNPJ unpunctuated and the authorisation's
// protocol still shown. Compare the side-by-side QR test below, where the same flag only adds the
// mark to the sale's page.
TEST(DANFCeFortes, Cancelada) {
  TCenario c;
  c.danfe.Cancelada = true;
  c.danfe.ImprimirEVENTOPDF(&c.nfe);
  const fs::path pdf = c.danfe.ArquivoPDF();
  // The different ending keeps this file from overwriting the sale's, as both are named after the
  // same key.
  EXPECT_EQ(pdf, fs::path(c.danfe.PathPDF()) / (std::string(printtest::kChaveNFCe) + "-cancelado-nfe.pdf"));
  printtest::GuardarArtefato(pdf, "danfce-fortes-cancelada.pdf");
  EmOrdem(printtest::TextoPDF(pdf),
          {"PADARIA SÃO JOSÉ", "PADARIA SÃO JOSÉ LTDA", "CNPJ:11222333000181 IE:111072115110",
           "DANFE NFC-e - Documento Auxiliar", "da Nota Fiscal Eletrônica para Consumidor Final", "DOCUMENTO CANCELADO",
           "AREA DE MENSAGEM DE INTERESSE DO CONTRIBUINTE", "Obrigado pela preferência", "CONSUMIDOR",
           "CONSUMIDOR CPF: 123.456.789-09 MARIA DA SILVA", "Número 000000123 - Série 001",
           "Emissão 15/03/2024 14:30:00 - Via Consumidor", "Consulte pela Chave de Acesso em", "CHAVE DE ACESSO",
           kChaveGrupos, "NFC-e CANCELADA", "Consulta via leitor de QR Code",
           "Protocolo de Autorização: 135240000012345 15/03/2024 14:30:05", "Lumivendo-e"});
  EXPECT_EQ(printtest::CodigosPDF(pdf, "danfce-fortes-cancelada"),
            std::vector<std::string>{std::string("QR-Code:") + printtest::kQRCodeNFCe});
}

// The change recorded in the payment group wins over the renderer's own vTroco, which serves only
// when the group has none: 2.08 against 0.50 prints "2,08". With both at zero the line is left
// out, which the null expected text stands for.
TEST(DANFCeFortes, Troco) {
  struct {
    Currency grupo, renderer;
    const char* esperado;
  } casos[] = {
      {Currency::FromRaw(20800), Currency::FromRaw(5000), "Troco R$ 2,08"},
      {Currency(), Currency::FromRaw(5000), "Troco R$ 0,50"},
      {Currency(), Currency(), nullptr},
  };
  for (const auto& k : casos) {
    TCenario c;
    c.nfe.pag.vTroco = k.grupo;
    c.danfe.vTroco = k.renderer;
    const std::string t = c.Venda("danfce-fortes-troco");
    if (k.esperado)
      EXPECT_NE(t.find(k.esperado), std::string::npos) << k.esperado;
    else
      EXPECT_EQ(t.find("Troco"), std::string::npos);
  }
}

TEST(DANFCeFortes, QRCodeAoLadoEItensEmUmaLinha) {
  TCenario c;
  c.danfe.ImprimeQRCodeLateral = true;
  c.danfe.SetImprimeEmUmaLinha(true);
  c.danfe.Cancelada = true;
  const std::string t = c.Venda("danfce-fortes-lateral");
  // Number, series and time are separate pieces here, unlike on the full-width page, so other text
  // may come between them.
  EmOrdem(t, {"001 1001 PÃO FRANCÊS", "6,45", "Consulte pela Chave de Acesso em", kChaveGrupos, "NFC-e CANCELADA",
              "CONSUMIDOR CPF: 123.456.789-09", "NFC-e nº 000000123", "Série 001", "15/03/2024 14:30:00",
              "Protocolo de Autorização: 135240000012345"});
  EXPECT_EQ(printtest::CodigosPDF(c.danfe.ArquivoPDF(), "danfce-fortes-lateral"),
            std::vector<std::string>{std::string("QR-Code:") + printtest::kQRCodeNFCe});
}

TEST(DANFCeFortes, PaginaContinuaOuFolhaDeAlturaFixa) {
  TCenario c;
  c.danfe.FormularioContinuo = true;
  c.Venda("danfce-fortes-continuo");
  // Has to be read before the second print, which writes to the same file name because the key is
  // unchanged.
  const double continua = printtest::TamanhoPaginaMm(c.danfe.ArquivoPDF()).second;
  // On a continuous roll the height follows the content, so only a range is checked; with the
  // option off the sheet is always 297 mm tall.
  EXPECT_GT(continua, 80);
  EXPECT_LT(continua, 297);
  c.danfe.FormularioContinuo = false;
  c.Venda("danfce-fortes-folha");
  EXPECT_NEAR(printtest::TamanhoPaginaMm(c.danfe.ArquivoPDF()).second, 297, 0.5);
}

TEST(DANFCeFortes, PreviewOrPrinterAndTheDialogOnlyWithoutPreviewOrPrinter) {
  // Set up before anything is printed, so that each job ends as a PDF file the test can open.
  testsupport::TImpressoraPDF impressora;
  TCenario c;
  c.danfe.SetMostraPreview(true);
  testsupport::TVisualizacaoVista vista;
  // The answer to the preview is prepared before the call that opens it, and so is the one for the
  // print dialog below.
  testsupport::ResponderVisualizacao(vista);
  c.danfe.ImprimirDANFE(&c.nfe);
  EXPECT_EQ(vista.paginas, 1);
  EXPECT_EQ(vista.paginasVistas, (std::vector<int>{1, 1, 1, 1}));
  // One job has come out of the preview; the index of each later job builds on this count.
  ASSERT_EQ(impressora.Arquivos().size(), 1u);
  const auto paginas = testsupport::TextoPaginasPDF(impressora.Arquivos()[0]);
  ASSERT_EQ(paginas.size(), 1u);
  EXPECT_NE(paginas[0].find("DOCUMENTO AUXILIAR"), std::string::npos) << paginas[0];

  // No preview and no printer named: the print dialog; with a printer: straight to it.
  c.danfe.SetMostraPreview(false);
  bool mostrado = false;
  testsupport::ResponderDialogoImpressao(true, 0, &mostrado);
  c.danfe.ImprimirDANFECancelado(&c.nfe);
  EXPECT_TRUE(mostrado);
  c.danfe.SetImpressora("Bobina");
  c.danfe.SetNumCopias(2);
  c.danfe.ImprimirDANFE(&c.nfe);
  // The three jobs are the preview's, the dialog's and the one sent straight to the named printer.
  // Two copies make one job of two pages, not two jobs.
  ASSERT_EQ(impressora.Arquivos().size(), 3u);
  EXPECT_EQ(impressora.Impressoras()[2], "Bobina");
  EXPECT_EQ(testsupport::PaginasPDF(impressora.Arquivos()[2]), 2);
}

// Printing without an argument needs a linked component and a document in it, and each lack has
// its own message.
TEST(DANFCeFortes, SemNFeOuSemComponente) {
  TDUZaZIvDANFCeFortes sozinho;
  EXPECT_RAISES(sozinho.ImprimirDANFEPDF(), edoc::nfe::EDUZaZIvException, "Componente DUZaZIv não atribuído");
  TCenario c;
  EXPECT_RAISES(c.danfe.ImprimirDANFEPDF(), edoc::nfe::EDUZaZIvException, "Nenhuma NF-e carregada no componente DUZaZIv");
  // The component's first document when none is given.
  printtest::NFCeAutorizada(c.componente.NotasFiscais().Add()->NFe());
  c.danfe.ImprimirDANFEPDF();
  EXPECT_EQ(c.danfe.pNFe(), &c.componente.NotasFiscais().Items(0)->NFe());
  EXPECT_TRUE(fs::exists(c.danfe.ArquivoPDF()));
}


// Run by SemFonteUtilizavel.ImpressaoTermina in a process that sees no font at all (and, as part of
// the suite, with the machine's fonts): every measuring loop of the layouts ends and the files are
// written.
TEST(SemFonteUtilizavel, Filho) {
  // The variable is set only for the child process. A width of 0 proves that no font was found;
  // without this check the test could pass there with fonts present and show nothing.
  if (std::getenv("LV_SEM_FONTES")) {
    platform::report::TFonte arial;
    ASSERT_EQ(platform::report::LarguraTexto(arial, "CONSUMIDOR"), 0) << "the child must see no font";
  }
  TCenario c;
  // Tries one item per line, two lines, and the QR code at the side. All three options are written
  // on each pass, so none is carried over from the one before.
  for (int modo = 0; modo < 3; ++modo) {
    c.danfe.SetImprimeEmUmaLinha(modo == 0);
    c.danfe.SetImprimeEmDuasLinhas(modo == 1);
    c.danfe.ImprimeQRCodeLateral = modo == 2;
    c.danfe.ImprimirDANFEPDF(&c.nfe);
    EXPECT_TRUE(fs::exists(c.danfe.ArquivoPDF()));
  }
  edoc::print::TVUDaSATExtratoFortes extrato;
  edoc::sat::TCFe cfe;
  // The documents are kept per process, so the child issues its own sale here instead of receiving
  // the parent's.
  cfe.SetXMLString(printtest::CFeEmitidos().venda);
  extrato.SetPathPDF((c.dir.Path() / "sat").string() + "/");
  extrato.Filtro = edoc::sat::TVUDaSATExtratoFiltro::fiPDF;
  for (bool umaLinha : {true, false}) {
    extrato.ImprimeEmUmaLinha = umaLinha;
    extrato.ImprimirExtrato(&cfe);
    EXPECT_TRUE(fs::exists(extrato.ArquivoPDF()));
  }
}

// The fonts are chosen through the environment a process starts with, so the case needs a second
// process running this same program.
TEST(SemFonteUtilizavel, ImpressaoTermina) {
  testsupport::TempDir dir;
  // The configuration lists no font directory, so none is found, and its cache goes to the
  // temporary directory instead of the user's.
  testsupport::WriteFile(dir / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" +
                                                 (dir / "cache").string() + "</cachedir></fontconfig>\n");
  // The limit of 240 seconds turns a loop that never ends into a non-zero status, and the
  // offscreen platform lets the child run without a display.
  const auto r = testsupport::RunProgram({"timeout", "240", "env", "FONTCONFIG_FILE=" + (dir / "fonts.conf").string(),
                                          "QT_QPA_PLATFORM=offscreen", "LV_SEM_FONTES=1",
                                          fs::read_symlink("/proc/self/exe").string(),
                                          "--gtest_filter=SemFonteUtilizavel.Filho"});
  EXPECT_EQ(r.status, 0) << r.output;
  // The status is not enough: a filter that matches no test also ends with 0, so the output must
  // say that one test passed.
  EXPECT_NE(r.output.find("[  PASSED  ] 1 test"), std::string::npos) << r.output;
}

}  // namespace
