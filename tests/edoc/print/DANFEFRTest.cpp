// The DANFE through the project's templates: NFC-e PDFs (authorised, contingency, homologation, no
// consumer) read back with pdftotext, pdfinfo and zbarimg, several documents in one PDF, events and a
// voided range, templates from files or text, the driver's errors, and new margins.
#include "edoc/print/DUZaZIvDANFEFR.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/print/NFCeTeste.h"
#include "tests/edoc/print/RelatorioTeste.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Substitutos.h"
#include "tests/support/Visualizacao.h"
#include "tests/support/TempDir.h"

using edoc::nfe::TNFe;
using edoc::print::EDUZaZIvDANFEFR;
using edoc::print::TDUZaZIvDANFEFR;
using printtest::EmOrdem;
namespace fs = std::filesystem;
namespace rtl = platform::rtl;
namespace report = platform::report;
using rtl::Currency;

namespace {

// The project's own templates are used where they lie. The one test that needs a different file
// name copies a template into its temporary folder instead of touching this one.
const fs::path kModelos = LV_MODELOS_DANFE;
// The 44 digits of the access key in eleven groups of four, as the DANFE and the event report both
// print them.
const char* const kChaveGrupos = "3524 0311 2223 3300 0181 6500 1000 0001 2310 0000 1234";

// One print setup per test: the component linked to the driver, and an authorised NFC-e to alter
// before printing. dir is declared first, so it is destroyed last, after the objects that write
// into it.
struct TCenario {
  testsupport::TempDir dir;
  edoc::nfe_services::TDUZaZIv componente;
  TDUZaZIvDANFEFR danfe;
  TNFe nfe;
  // The NFC-e is filled here but not put in the component's list. A test either passes &nfe to the
  // print or adds a document to NotasFiscais() itself. The "pdf" folder is only named, not
  // created, which lets a test check that printing nothing leaves no folder behind.
  TCenario() {
    printtest::ConfigurarComponente(componente);
    componente.VincularDANFE(&danfe);
    danfe.SetPathPDF((dir.Path() / "pdf").string() + "/");
    danfe.SetFastFile((kModelos / "DANFeNFCe.fr3").string());
    danfe.SetFastFileEvento((kModelos / "EventoNFe.fr3").string());
    danfe.SetFastFileInutilizacao((kModelos / "InutilizacaoNFe.fr3").string());
    danfe.ExibeCampoDePagamento = edoc::nfe::TdfInformacoesDePagamento::eipQuadro;
    // This source and the user below show up in the expected texts, as "(Fonte: IBPT)" and
    // "Lumivendo-e - caixa 1".
    danfe.FonteTributos = "IBPT";
    danfe.SetUsuario("caixa 1");
    // As the main screen sets this renderer: the templates' own margins.
    danfe.SetMargemSuperior(0);
    danfe.SetMargemInferior(0);
    danfe.SetMargemEsquerda(0);
    danfe.SetMargemDireita(0);
    printtest::NFCeAutorizada(nfe);
  }
  // The PDF's text with line breaks as blanks (lines wrap in the roll's columns).
  std::string Texto(const std::string& artefato) {
    // Call this after a print: it reads whatever file ArquivoPDF() names at that moment, so a
    // second print changes what it returns.
    printtest::GuardarArtefato(danfe.ArquivoPDF(), artefato + ".pdf");
    return rtl::StringReplace(printtest::TextoPDF(danfe.ArquivoPDF()), "\n", " ", rtl::rfReplaceAll);
  }
  // Works from the current fields of nfe, so call it after the test has altered the document.
  // Otherwise the address would differ from the one the driver asks for while printing.
  std::string QRCodeCalculado() {
    return componente.GetURLQRCode(nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.ID, nfe.Dest.CNPJCPF, nfe.Ide.dEmi,
                                   nfe.Total.ICMSTot.vNF, nfe.Total.ICMSTot.vICMS, nfe.signature.DigestValue, 4.0);
  }
};

// Needs pdfinfo on the path. A failed run is recorded but does not stop the test. The output comes
// back as pdfinfo lays it out, which is why the expected lines hold a run of blanks after each
// label.
std::string Info(const fs::path& pdf) {
  const auto r = testsupport::RunProgram({"pdfinfo", pdf.string()});
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

// Turns an exception into its message so that a table of cases can compare plain strings. The text
// returned when nothing was thrown matches no expected message, so a missing error fails the
// comparison and says why. Exceptions not derived from std::exception pass through.
template <class F>
std::string Erro(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// The values agree with each other: items of 6,45, 37,00 and 14,97 make 58,42; less 2,00 of
// discount and plus 1,50 of freight gives 57,92; payments of 50,00 and 10,00 leave 2,08 of change.
// Altering one amount in the sample document means altering the lines that follow from it.
TEST(DANFEFR, NFCeAutorizadaContingenciaHomologacaoESemConsumidor) {
  // preparar alters the fresh scenario before the print. The texts in emOrdem must follow one
  // another on the page, those in ausentes must not occur at all, and qrCalculado tells which QR
  // content to expect.
  const struct {
    const char* nome;
    std::function<void(TCenario&)> preparar;
    std::vector<std::string> emOrdem;
    std::vector<std::string> ausentes;
    bool qrCalculado;
  } casos[] = {
      {"autorizada",
       [](TCenario&) {},
       {"PADARIA SÃO JOSÉ LTDA", "CNPJ: 11.222.333/0001-81 IE: 111072115110",
        "AVENIDA PAULISTA, 1000, LOJA 2 - BELA VISTA - SAO PAULO - SP - CEP: 01310-100", "DANFE NFC-e",
        "1001 PÃO FRANCÊS", "0,50 KG X 12,90", "6,45", "2002 CAFÉ TORRADO", "3003 LEITE INTEGRAL 1L",
        "QTD. TOTAL DE ITENS VALOR TOTAL R$ 3 58,42", "DESCONTO R$ -2,00", "FRETE R$ 1,50",
        "VALOR A PAGAR R$ 57,92", "FORMA DE PAGAMENTO VALOR PAGO R$", "Dinheiro 50,00", "Cartão de Crédito 10,00",
        "Troco R$ 2,08", "Tributos Totais Incidentes (Lei Federal 12.741/2012): R$ 9,87 (Fonte: IBPT)",
        "Consulte pela Chave de Acesso em", "https://www.nfce.fazenda.sp.gov.br/consulta", kChaveGrupos,
        "CONSUMIDOR CPF: 123.456.789-09 MARIA DA SILVA", "NFC-e nº 000.000.123 Série 1 15/03/2024 14:30:00",
        "Protocolo de Autorização: 135240000012345 15/03/2024 14:30:05", "ÁREA DE MENSAGEM FISCAL",
        "Obrigado pela preferência", "Volte sempre", "Lumivendo-e - caixa 1"},
       {"CONTINGÊNCIA", "HOMOLOGAÇÃO", "NFe sem"},
       false},
      {"contingencia",
       [](TCenario& c) {
         // An off-line issue has no answer from the tax authority yet, so number, date and status
         // of the protocol go together. The old number is then listed among the absent texts.
         c.nfe.Ide.tpEmis = edoc::nfe::TdfTipoEmissao::teOffLine;
         c.nfe.procNFe.nProt.clear();
         c.nfe.procNFe.dhRecbto = 0;
         c.nfe.procNFe.cStat = 0;
         // With no QR content of its own the document needs the component to compute it, which is
         // why this case sets qrCalculado to true.
         c.nfe.infNFeSupl.qrCode.clear();
       },
       {"PADARIA SÃO JOSÉ LTDA", "DANFE NFC-e", "EMITIDA EM CONTINGÊNCIA", "1001 PÃO FRANCÊS", "VALOR A PAGAR R$",
        "NFC-e nº 000.000.123", "Protocolo de Autorização:",
        "DANFE NFC-e emitido em contingência: não é a via autorizada",
        "EMITIDA EM CONTINGÊNCIA Pendente de autorização", "NFe sem Autorização de Uso da SEFAZ"},
       {"135240000012345", "ÁREA DE MENSAGEM FISCAL"},
       true},
      {"homologacao",
       [](TCenario& c) { c.nfe.Ide.tpAmb = edoc::nfe::TdfTipoAmbiente::taHomologacao; },
       {"DANFE NFC-e", "VALOR A PAGAR R$", "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL",
        "NFe sem Valor Fiscal - HOMOLOGAÇÃO"},
       {"CONTINGÊNCIA", "ÁREA DE MENSAGEM FISCAL"},
       false},
      {"sem-consumidor",
       [](TCenario& c) {
         // Both fields are emptied, so neither a document number nor a name is left to identify
         // the consumer.
         c.nfe.Dest.CNPJCPF.clear();
         c.nfe.Dest.xNome.clear();
       },
       {"Consulte pela Chave de Acesso em", "CONSUMIDOR NÃO IDENTIFICADO", "NFC-e nº 000.000.123"},
       {"CONSUMIDOR CPF"},
       false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // A new scenario for each case, so the changes of one case and its PDF cannot reach the next.
    TCenario c;
    caso.preparar(c);
    c.danfe.ImprimirDANFEPDF(&c.nfe);
    const fs::path esperado = c.dir.Path() / "pdf" / (std::string(printtest::kChaveNFCe) + "-nfe.pdf");
    // Fatal on purpose: the text and the QR code below are read from this file, so going on with a
    // wrong path would only add misleading failures.
    ASSERT_EQ(fs::path(c.danfe.ArquivoPDF()), esperado);
    const std::string texto = c.Texto(std::string("danfe-modelo-") + caso.nome);
    EmOrdem(texto, caso.emOrdem);
    for (const auto& a : caso.ausentes) EXPECT_EQ(texto.find(a), std::string::npos) << a << "\n" << texto;
    // The QR code beside ImgQrCode1: the document's, or the component's when it has none.
    const auto codigos = printtest::CodigosPDF(esperado, std::string("danfe-modelo-") + caso.nome);
    // The comparison is with a list of exactly one entry, so a second code on the page fails as
    // well as a missing or different one.
    const std::vector<std::string> qr{"QR-Code:" + (caso.qrCalculado ? c.QRCodeCalculado() : printtest::kQRCodeNFCe)};
    EXPECT_EQ(codigos, qr);
  }
}

TEST(DANFEFR, InformacoesDoPDFENomeDoDocumento) {
  TCenario c;
  // The system name is expected in Author, Creator and Producer, while Title, Subject and Keywords
  // carry the kind of document.
  c.danfe.SetSistema("Lumivendo-e 7.1");
  c.danfe.ImprimirDANFEPDF(&c.nfe);
  const std::string info = Info(c.danfe.ArquivoPDF());
  for (const char* linha : {"Title:           Nota Fiscal Eletrônica", "Subject:         Nota Fiscal Eletrônica",
                            "Keywords:        Nota Fiscal Eletrônica", "Author:          Lumivendo-e 7.1",
                            "Creator:         Lumivendo-e 7.1", "Producer:        Lumivendo-e 7.1"})
    EXPECT_NE(info.find(linha), std::string::npos) << linha << "\n" << info;
  // NomeDocumento names the file; a missing folder is made with its parents.
  c.danfe.SetPathPDF((c.dir.Path() / "a" / "b").string() + "/");
  // The given name takes the place of the key and its "-nfe" suffix, and ".pdf" is added to it:
  // "cupom" becomes "cupom.pdf".
  c.danfe.SetNomeDocumento("cupom");
  c.danfe.ImprimirDANFEPDF(&c.nfe);
  EXPECT_EQ(fs::path(c.danfe.ArquivoPDF()), c.dir.Path() / "a" / "b" / "cupom.pdf");
  EXPECT_TRUE(fs::exists(c.danfe.ArquivoPDF()));
}

// Covers the print without an argument, which takes its documents from the component's list.
TEST(DANFEFR, TresNFeCarregadasNumSoPDFNaOrdemDaListaENenhumaNaoGeraArquivo) {
  TCenario c;
  // The list is still empty here. The call raises nothing, names no file and does not even create
  // the output folder.
  c.danfe.ImprimirDANFEPDF();
  EXPECT_EQ(c.danfe.ArquivoPDF(), "");
  EXPECT_FALSE(fs::exists(c.dir.Path() / "pdf"));
  // The numbers are neither rising nor falling, so a driver that sorted the documents, or reversed
  // them, would fail the order check at the end.
  for (int numero : {7, 5, 9}) {
    TNFe& n = c.componente.NotasFiscais().Add()->NFe();
    printtest::NFCeAutorizada(n);
    n.Ide.nNF = numero;
    // The number is written as one digit, so this key has its 44 digits only for numbers from 0 to
    // 9: 33 digits, the number, then the ten fixed ones.
    n.infNFe.ID = "NFe352403112223330001816500100000000" + std::to_string(numero) + "1000001234";
  }
  c.danfe.ImprimirDANFEPDF();
  // The shared PDF is named after the last document of the list, number 9, and not after the
  // first.
  ASSERT_EQ(fs::path(c.danfe.ArquivoPDF()).filename(), "35240311222333000181650010000000091000001234-nfe.pdf");
  // One page for each document, since each starts a page of its own.
  EXPECT_NE(Info(c.danfe.ArquivoPDF()).find("Pages:           3"), std::string::npos);
  EmOrdem(c.Texto("danfe-modelo-tres"), {"NFC-e nº 000.000.007", "NFC-e nº 000.000.005", "NFC-e nº 000.000.009"});
}

TEST(DANFEFR, EventosEInutilizacao) {
  TCenario c;
  // Makes "|" the line break mark in the texts. The correction below holds one; Texto() then turns
  // the break into a blank, so the expected text reads "Endereço correto: Rua das Flores, 10".
  c.componente.Configuracoes().WebServices().SetQuebradeLinha("|");
  auto& cancelamento = c.componente.EventoNFe().Evento.New()->InfEvento;
  // The id is "ID", the six digits of the event type, the 44 of the key and two of the sequence.
  // The file name expected further down is this id without its "ID".
  cancelamento.id = std::string("ID110111") + printtest::kChaveNFCe + "01";
  cancelamento.chNFe = printtest::kChaveNFCe;
  cancelamento.tpEvento = edoc::frame::TdfTpEvento::teCancelamento;
  cancelamento.nSeqEvento = 1;
  cancelamento.versaoEvento = "1.00";
  cancelamento.dhEvento = rtl::EncodeDate(2024, 3, 15) + rtl::EncodeTime(15, 0, 0, 0);
  cancelamento.detEvento.xJust = "Venda cancelada a pedido do cliente";
  auto* cce = c.componente.EventoNFe().Evento.New();
  cce->InfEvento.id = std::string("ID110110") + printtest::kChaveNFCe + "02";
  cce->InfEvento.chNFe = printtest::kChaveNFCe;
  cce->InfEvento.tpEvento = edoc::frame::TdfTpEvento::teCCe;
  cce->InfEvento.nSeqEvento = 2;
  cce->InfEvento.detEvento.xCorrecao = "Endereço correto:|Rua das Flores, 10";
  cce->InfEvento.detEvento.SetxCondUso("");
  // Only the correction letter gets an answer. Its status and reason are expected as "Situação:
  // 135 - Evento registrado e vinculado a NF-e".
  cce->RetInfEvento.cStat = 135;
  cce->RetInfEvento.xMotivo = "Evento registrado e vinculado a NF-e";
  cce->RetInfEvento.nProt = "135240000099999";

  // With the given NF-e its data follows the events.
  c.danfe.ImprimirEVENTOPDF(&c.nfe);
  // With two events in the list the file takes the id of the first, the cancellation.
  ASSERT_EQ(fs::path(c.danfe.ArquivoPDF()).filename(),
            std::string("110111") + printtest::kChaveNFCe + "01-procEventoNFe.pdf");
  EXPECT_NE(Info(c.danfe.ArquivoPDF()).find("Title:           Eventos Nota Fiscal Eletrônica"), std::string::npos);
  const std::string eventos = c.Texto("evento-modelo");
  // Model, series, number and month agree with digits inside the key: 2403 gives 03/24, followed
  // after the CNPJ by 65, 001 and 000000123.
  EmOrdem(eventos, {"CANCELAMENTO DE NF-e", "Modelo: 65 Série: 001 Número: 000000123 Mês/Ano: 03/24", kChaveGrupos,
                    "Evento: 110111 - Cancelamento", "Justificativa: Venda cancelada a pedido do cliente",
                    "Evento: 110110 - Carta de Correcao",
                    "Situação: 135 - Evento registrado e vinculado a NF-e", "Correção: Endereço correto: Rua das Flores, 10",
                    "Condições de uso:", "Documento: nº 000.000.123", "Emitente: PADARIA SÃO JOSÉ LTDA",
                    "Valor total: R$ 57,92"});
  // Shows that the mark became a break and was not printed as it stands.
  EXPECT_EQ(eventos.find("|Rua"), std::string::npos) << eventos;
  // Without one loaded in the component and none given, the events alone.
  ASSERT_TRUE(c.danfe.Dados().PrepareReportEvento(nullptr));
  // Reads the text from the prepared pages, without writing a PDF. The document block has to be
  // missing, not merely empty.
  EXPECT_EQ(report::TextoPaginas(c.danfe.Dados().frxReport.Paginas()).find("Documento: nº"), std::string::npos);

  // Fills the answer to the voiding request, which is what the report prints from. No NF-e takes
  // part.
  auto& inut = c.componente.InutNFe().RetInutNFe;
  inut.Id = "ID35241122233300018165001000000200000000210";
  // Thirteen digits on purpose, as when a leading zero is lost. The report is expected to fill it
  // up to fourteen and print 01.222.333/0001-81, which also shows that the number comes from this
  // field and not from the Id, where the CNPJ begins with 11.
  inut.CNPJ = "1222333000181";
  inut.tpAmb = edoc::frame::TdfTipoAmbiente::taHomologacao;
  inut.cUF = 35;
  inut.ano = 24;
  inut.Modelo = 65;
  inut.Serie = 1;
  inut.nNFIni = 200;
  inut.nNFFin = 210;
  // Longer than the report's room for it: of the 60 letters, 50 are expected before "Situação".
  inut.xJust = std::string(60, 'J');
  inut.cStat = 102;
  inut.xMotivo = "Inutilização de número homologado";
  inut.nProt = "135240000077777";
  c.danfe.ImprimirINUTILIZACAOPDF();
  ASSERT_EQ(fs::path(c.danfe.ArquivoPDF()).filename(), "35241122233300018165001000000200000000210-procInutNFe.pdf");
  EXPECT_NE(Info(c.danfe.ArquivoPDF()).find("Title:           Inutilização de Numeração"), std::string::npos);
  EmOrdem(c.Texto("inutilizacao-modelo"),
          {"INUTILIZAÇÃO DE NUMERAÇÃO", "HOMOLOGAÇÃO - SEM VALOR FISCAL", "CNPJ: 01.222.333/0001-81 UF: SP Ano: 24",
           "Modelo: 65 Série: 1", "Números: de 200 a 210", "Justificativa: " + std::string(50, 'J') + " Situação: 102",
           "Protocolo: 135240000077777"});
}

TEST(DANFEFR, ModeloDeArquivoOuDeTextoQRCodeSoNosImgQrCodeEMargens) {
  TCenario c;
  // PreparedReport() takes no document, so the NFC-e has to be in the component's list.
  c.componente.NotasFiscais().Add()->NFe() = c.nfe;
  // A file whose name ends in ".fr3" in small letters loads like ".FR3".
  const fs::path arquivo = c.dir / "copia.fr3";
  fs::copy_file(kModelos / "DANFeNFCe.fr3", arquivo);
  c.danfe.SetFastFile(arquivo.string());
  report::TModeloRelatorio* r = c.danfe.PreparedReport();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->FileName, arquivo.string());
  ASSERT_EQ(r->Paginas().size(), 1u);
  // Kept as a number, because the report is prepared again below and r is taken anew from that
  // call.
  const double x = r->Paginas()[0].Operacoes.front().X;
  // A margin above 0 replaces the template's, what the page holds moving with it; 0 keeps it.
  c.danfe.SetMargemEsquerda(5);
  r = c.danfe.PreparedReport();
  ASSERT_NE(r, nullptr);
  // The top margin is still set to 0, so the template's 2 mm stay, while the left one changes.
  EXPECT_EQ(r->Paginas()[0].MargemSuperior, 2);
  EXPECT_EQ(r->Paginas()[0].MargemEsquerda, 5);
  // The template's left margin is 2 mm and the new one 5 mm, so the first drawing operation moves
  // by 3 mm, converted to the report's pixels. The small tolerance is for floating-point rounding.
  EXPECT_NEAR(r->Paginas()[0].Operacoes.front().X - x, 3 * report::kPixelsPorMilimetro, 1e-6);

  // The template as text: ImgQrCode followed by anything is painted, ImgQR is not.
  c.danfe.SetFastFile(R"(<relatorio><pagina largura="80" altura="100" continua="sim"/>
    <banda nome="B" tipo="titulo" altura="40">
      <imagem nome="ImgQR" largura="30" altura="30"/>
      <imagem nome="ImgQrCode2" esquerda="35" largura="30" altura="30"/>
    </banda></relatorio>)");
  r = c.danfe.PreparedReport();
  ASSERT_NE(r, nullptr);
  // A report loaded from text has no file, so its name is empty rather than that of the template
  // used before.
  EXPECT_EQ(r->FileName, "");
  // The casts are unchecked: both names must belong to imagem elements of the template text above.
  EXPECT_TRUE(static_cast<report::TImagem*>(r->Procurar("ImgQR"))->Picture.Vazia());
  EXPECT_FALSE(static_cast<report::TImagem*>(r->Procurar("ImgQrCode2"))->Picture.Vazia());
  // Exported as an image so that the painted symbol can be scanned, and not just found to be
  // non-empty.
  report::TFiltroPNG png;
  png.FileName = (c.dir / "qr.png").string();
  r->Exportar(png);
  const auto zbar = testsupport::RunProgram({"zbarimg", "-q", png.FileName});
  // One symbol, the document's (zbarimg may say more about the session bus).
  EXPECT_NE(zbar.output.find(std::string("QR-Code:") + printtest::kQRCodeNFCe + "\n"), std::string::npos) << zbar.output;
  // The first and the last occurrence being at the same place means that there is only one.
  EXPECT_EQ(zbar.output.find("QR-Code:"), zbar.output.rfind("QR-Code:")) << zbar.output;

  // A template holding a script is refused, never run.
  c.danfe.SetFastFile("<relatorio><script>Shell('rm -rf /')</script></relatorio>");
  EXPECT_NE(Erro([&] { c.danfe.ImprimirDANFEPDF(&c.nfe); }).find("scripts não são aceitos"), std::string::npos);
}

TEST(DANFEFR, OsErrosDoDriver) {
  EXPECT_EQ(Erro([] { edoc::print::TDUZaZIvFRClass dm(nullptr); }), "AOwner deve ser do tipo TROReVIzDANFeReport");
  TCenario c;
  // It gets the valid template paths of the other driver, so that the missing component is the
  // first thing its prints can fail on.
  TDUZaZIvDANFEFR solto;  // linked to no component
  solto.SetFastFile(c.danfe.FastFile());
  solto.SetFastFileEvento(c.danfe.FastFileEvento());
  solto.SetFastFileInutilizacao(c.danfe.FastFileInutilizacao());
  // The actions share c and run in table order, so the paths set by one case are still there for
  // the next. Each case therefore sets the template it depends on. Extensions in capitals or mixed
  // case are in the table because they too must be taken as paths and not as template text.
  const struct {
    std::function<void()> acao;
    std::string mensagem;
  } casos[] = {
      {[&] {
         c.danfe.SetFastFile("  ");
         c.danfe.ImprimirDANFEPDF(&c.nfe);
       },
       "Caminho do arquivo de impressão do DANFE não assinalado."},
      {[&] {
         c.danfe.SetFastFile("/nao/existe/DANFE.FR3");
         c.danfe.ImprimirDANFE(&c.nfe);
       },
       "Caminho do arquivo de impressão do DANFE \"/nao/existe/DANFE.FR3\" inválido."},
      {[&] {
         c.danfe.SetFastFileEvento("");
         c.danfe.ImprimirEVENTOPDF(&c.nfe);
       },
       "Caminho do arquivo de impressão do EVENTO não assinalado."},
      {[&] {
         c.danfe.SetFastFileEvento("evento.fr3");
         c.danfe.ImprimirEVENTO();
       },
       "Caminho do arquivo de impressão do EVENTO \"evento.fr3\" inválido."},
      {[&] {
         c.danfe.SetFastFileInutilizacao("");
         c.danfe.ImprimirINUTILIZACAO();
       },
       "Caminho do arquivo de impressão de INUTILIZAÇÃO não assinalado."},
      {[&] {
         c.danfe.SetFastFileInutilizacao("/x/inut.Fr3");
         c.danfe.ImprimirINUTILIZACAOPDF();
       },
       "Caminho do arquivo de impressão de INUTILIZAÇÃO \"/x/inut.Fr3\" inválido."},
      {[&] { solto.ImprimirDANFEPDF(); }, "Propriedade DUZaZIv não assinalada."},
      {[&] { solto.ImprimirEVENTOPDF(&c.nfe); }, "Propriedade DUZaZIv não assinalada."},
      {[&] { solto.ImprimirINUTILIZACAO(); }, "Propriedade DUZaZIv não assinalada."},
      {[&] {
         // An earlier case left a path that does not exist. With a valid one again, the print gets
         // as far as the empty list of events, which is the error wanted here.
         c.danfe.SetFastFileEvento((kModelos / "EventoNFe.fr3").string());
         c.danfe.ImprimirEVENTOPDF(&c.nfe);
       },
       "Evento não foi assinalado."},
      {[&] {
         // The path is made valid again for the same reason, so that the missing voiding data is
         // what gets reported.
         c.danfe.SetFastFileInutilizacao((kModelos / "InutilizacaoNFe.fr3").string());
         c.danfe.ImprimirINUTILIZACAOPDF();
       },
       "INUTILIZAÇÃO não foi assinalada."},
  };
  // The actions run here, not while the table is built, and the whole message has to match.
  for (const auto& caso : casos) EXPECT_EQ(Erro(caso.acao), caso.mensagem);
  // The DANFE of a given NF-e needs no component.
  solto.SetPathPDF(c.dir.Path().string());
  solto.ImprimirDANFEPDF(&c.nfe);
  EXPECT_TRUE(fs::exists(solto.ArquivoPDF()));
}


TEST(DANFEFR, PreviewPrintDialogAndSheetsFollowTheSettings) {
  testsupport::TImpressoraPDF impressora;
  TCenario c;
  c.danfe.SetImpressora("Laser da Loja");
  c.danfe.SetNumCopias(2);
  // The preview opens at the driver's zoom, is paged through and printed from: the printer and copies
  // asked, the DANFE's text on the pages.
  c.danfe.SetMostraPreview(true);
  c.danfe.Dados().ZoomModePadrao = edoc::print::TfrxZoomMode::zmPageWidth;
  testsupport::TVisualizacaoVista vista;
  // Set up before the print, because ImprimirDANFE opens the preview itself and the answers must
  // be ready by then. What was seen is written into vista.
  testsupport::ResponderVisualizacao(vista);
  c.danfe.ImprimirDANFE(&c.nfe);
  // Page width is passed to the preview as zoom mode 1.
  EXPECT_EQ(vista.zoom, 1);
  EXPECT_TRUE(vista.maximizada);
  ASSERT_GE(vista.paginas, 1);
  // The last page looked at is the last one there is, so the paging reached the end.
  EXPECT_EQ(vista.paginasVistas.back(), vista.paginas);
  ASSERT_EQ(impressora.Arquivos().size(), 1u);
  EXPECT_EQ(impressora.Impressoras()[0], "Laser da Loja");
  EXPECT_EQ(impressora.Copias()[0], 2);
  auto paginas = testsupport::TextoPaginasPDF(impressora.Arquivos()[0]);
  // Both copies end up in the same file, so a DANFE of one page gives two pages here.
  ASSERT_EQ(static_cast<int>(paginas.size()), 2 * vista.paginas);
  EXPECT_NE(paginas[0].find("NFC-e nº 000.000.123"), std::string::npos) << paginas[0];

  // Without the preview: the print dialog only with MostraSetup, and a cancelled one prints nothing.
  c.danfe.SetMostraPreview(false);
  c.danfe.SetNumCopias(1);
  c.danfe.SetMostraSetup(true);
  bool mostrado = false;
  // The first argument cancels the dialog. The flag proves that it was really shown, since a
  // dialog that never opened would also leave no new file.
  testsupport::ResponderDialogoImpressao(false, 0, &mostrado);
  c.danfe.ImprimirDANFE(&c.nfe);
  EXPECT_TRUE(mostrado);
  EXPECT_EQ(impressora.Arquivos().size(), 1u);
  c.danfe.SetMostraSetup(false);
  c.danfe.ImprimirDANFE(&c.nfe);
  ASSERT_EQ(impressora.Arquivos().size(), 2u);
  // Back to one copy: the file has as many pages as the preview showed, not twice as many.
  EXPECT_EQ(testsupport::TextoPaginasPDF(impressora.Arquivos()[1]).size(), static_cast<std::size_t>(vista.paginas));

  // Print mode and pages on sheet: two DANFEs scaled onto one sheet.
  TCenario dois;
  // The same document twice, so the sheet must hold the same number line two times.
  dois.componente.NotasFiscais().Add()->NFe() = dois.nfe;
  dois.componente.NotasFiscais().Add()->NFe() = dois.nfe;
  dois.danfe.SetMostraPreview(false);
  dois.danfe.Dados().PrintMode = edoc::print::TfrxPrintMode::pmScale;
  dois.danfe.Dados().PrintOnSheet = 2;
  dois.danfe.ImprimirDANFE();
  ASSERT_EQ(impressora.Arquivos().size(), 3u);
  paginas = testsupport::TextoPaginasPDF(impressora.Arquivos()[2]);
  ASSERT_EQ(paginas.size(), 1u);
  const auto primeira = paginas[0].find("NFC-e nº 000.000.123");
  ASSERT_NE(primeira, std::string::npos);
  // The search starts one place after the first hit, so it can only succeed on a second DANFE on
  // the sheet.
  EXPECT_NE(paginas[0].find("NFC-e nº 000.000.123", primeira + 1), std::string::npos) << paginas[0];
}

}  // namespace
