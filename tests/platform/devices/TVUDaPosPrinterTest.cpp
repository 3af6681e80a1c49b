/*
 * Drives the receipt printer component and judges it mainly by the bytes it sends. Most tests
 * build an Impressora, whose printer writes to a file in its own temporary folder, and decode that
 * file back into lines, fonts, cuts and drawer pulses. Status replies and connection counts are
 * tested against a loopback TCP peer, and a port that fails in use against a pseudo-terminal. Port
 * and model have to be set before Ativar, because an active printer refuses to change them.
 * Expected text is written in UTF-8 whatever code page went out, since the decoder converts it
 * back.
 */
#include "platform/devices/TVUDaPosPrinter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/platform/devices/PeerLoopback.h"
#include "tests/support/Artifacts.h"
#include "tests/support/EscPosDecoder.h"
#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"

using platform::devices::EVUDaPosPrinterException;
using platform::devices::NomesModelosPosPrinter;
using platform::devices::TVUDaPosPaginaCodigo;
using platform::devices::TVUDaPosPrinter;
using platform::devices::TVUDaPosPrinterModelo;
using testsupport::DecodificarEscPos;

namespace {

// The count must not be negative: the cast would turn it into a huge size.
std::string Rep(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// A printer of the given model writing to a file of its own.
class Impressora {
 public:
  // Only configures the printer; nothing is printed yet, so a test can still change other settings
  // before its first print.
  explicit Impressora(TVUDaPosPrinterModelo modelo = TVUDaPosPrinterModelo::ppEscPos, int colunas = 48) {
    p.SetModelo(modelo);
    p.SetColunasFonteNormal(colunas);
    p.SetPorta("FILE:" + (dir / "saida.prn").string());
  }
  // A file that was never created reads as empty, so a test that expects nothing to be sent need
  // not care whether the port was opened.
  std::string Bytes() const {
    return std::filesystem::exists(dir / "saida.prn") ? testsupport::ReadFile(dir / "saida.prn") : "";
  }
  testsupport::TEscPosDecodificado Ler() const { return DecodificarEscPos(Bytes(), p.LarguraPontos()); }

  // The folder must be declared before the printer. Members are destroyed in reverse order, so the
  // printer ends while the folder of its file still exists.
  testsupport::TempDir dir;
  TVUDaPosPrinter p;
};

}  // namespace

TEST(TVUDaPosPrinter, TagLanguagePerFontAndPaperWidth) {
  for (int n : {48, 42, 32}) {
    SCOPED_TRACE("colunas " + std::to_string(n));
    Impressora imp(TVUDaPosPrinterModelo::ppEscPos, n);
    // Integer division, as in the component: 48 columns give 64 condensed and 24 expanded, 42 give
    // 56 and 21, and 32 give 42 (128 / 3 rounded down) and 16.
    const int c = n * 4 / 3, e = n / 2;
    EXPECT_EQ(imp.p.ColunasFonteCondensada(), c);
    EXPECT_EQ(imp.p.ColunasFonteExpandida(), e);

    // Data that looks like a cut, a font change and a QR code. Once escaped it has to come out as
    // plain text and trigger none of them.
    const std::string produto = "P </corte><e>Q<qrcode>u</qrcode>";
    // Each entry becomes one printed line. The rules are filled to the width of the font in force,
    // which is why the first three entries give three different lengths.
    imp.p.Buffer() = {
        "</zera></linha_simples>",
        "<c></linha_simples></c>",
        "<e></linha_dupla></e>",
        "</ce><n>TITULO</n>",
        "</ae><c>condensado</c> normal",
        "<e>EXP</e>",
        "</fn><S>sub</s> <in>inv</in> <N>bold</N>",
        "<i>italico</i>",
        "<<Código>> a < b",
        TVUDaPosPrinter::EscaparTags(produto),
        "</corte>",
    };
    imp.p.Imprimir();
    EXPECT_TRUE(imp.p.Buffer().empty());
    auto d = imp.Ler();
    SCOPED_TRACE(d.transcricao);
    // The buffer's line feed after the cut starts the next receipt.
    ASSERT_EQ(d.linhas.size(), 11u);
    EXPECT_EQ(d.linhas[10].Texto(), "");
    EXPECT_EQ(d.linhas[0].Texto(), Rep('-', n));
    EXPECT_EQ(d.linhas[1].Texto(), Rep('-', c));
    EXPECT_TRUE(d.linhas[1].segmentos[0].condensado);
    EXPECT_EQ(d.linhas[2].Texto(), Rep('=', e));
    EXPECT_TRUE(d.linhas[2].segmentos[0].expandido);

    EXPECT_EQ(d.linhas[3].Texto(), "TITULO");
    // </ce> sets alignment 1, and </ae> at the start of the next entry sets it back to 0.
    EXPECT_EQ(d.linhas[3].alinhamento, 1);
    EXPECT_TRUE(d.linhas[3].Negrito());

    const auto& l4 = d.linhas[4];
    EXPECT_EQ(l4.alinhamento, 0);
    // </c> returns to the normal font inside the line, so the space after it already belongs to
    // the second segment.
    ASSERT_EQ(l4.segmentos.size(), 2u);
    EXPECT_EQ(l4.segmentos[0].texto, "condensado");
    EXPECT_TRUE(l4.segmentos[0].condensado);
    EXPECT_EQ(l4.segmentos[1].texto, " normal");
    EXPECT_FALSE(l4.segmentos[1].condensado);

    EXPECT_EQ(d.linhas[5].Texto(), "EXP");
    EXPECT_TRUE(d.linhas[5].segmentos[0].expandido);

    // Upper-case tags work as well; underline, inverse and bold each end at their closing tag.
    const auto& l6 = d.linhas[6];
    EXPECT_EQ(l6.Texto(), "sub inv bold");
    for (const auto& s : l6.segmentos) {
      SCOPED_TRACE(s.texto);
      EXPECT_EQ(s.sublinhado, s.texto == "sub");
      EXPECT_EQ(s.invertido, s.texto == "inv");
      EXPECT_EQ(s.negrito, s.texto == "bold");
    }
    // Italic is not in the command set: dropped, and listed as not supported.
    EXPECT_EQ(d.linhas[7].Texto(), "italico");
    auto nao = imp.p.TagsNaoSuportadas();
    EXPECT_NE(std::find(nao.begin(), nao.end(), "<i>"), nao.end());
    // <mp> does not occur in the text and this model has page mode, so it must not be listed.
    EXPECT_EQ(std::find(nao.begin(), nao.end(), "<mp>"), nao.end());

    // What is not a tag prints as it stands; data text can never act as one.
    EXPECT_EQ(d.linhas[8].Texto(), "<<Código>> a < b");
    EXPECT_EQ(d.linhas[9].Texto(), produto);
    EXPECT_FALSE(d.linhas[9].segmentos.back().expandido);
    EXPECT_TRUE(d.QRCodes().empty());
    EXPECT_EQ(d.cortesParciais, 1);
    EXPECT_EQ(d.cortesTotais, 0);
    // The single cut is the only thing that feeds paper, by the configured number of lines between
    // receipts.
    EXPECT_EQ(d.linhasAvancadas, imp.p.LinhasEntreCupons());
  }
}

TEST(TVUDaPosPrinter, CodePagesConvertTheTextAndSelectTheTable) {
  const std::string texto = "Ação ÇÃO ü é ñ";
  struct Caso {
    TVUDaPosPaginaCodigo pagina;
    // A std::string, because the table of page 437 is the byte 0: that case gives its length of 3
    // explicitly, where a C string would end early.
    std::string tabela;  // ESC t bytes expected after ESC @
    std::string lido;
  } casos[] = {
      {TVUDaPosPaginaCodigo::pc850, "\x1bt\x02", texto},
      {TVUDaPosPaginaCodigo::pc860, "\x1bt\x03", texto},
      {TVUDaPosPaginaCodigo::pc1252, "\x1bt\x10", texto},
      // 437 has no "Ã" or "ã".
      {TVUDaPosPaginaCodigo::pc437, std::string("\x1bt\x00", 3), "Aç?o Ç?O ü é ñ"},
      {TVUDaPosPaginaCodigo::pcUTF8, "", texto},
      {TVUDaPosPaginaCodigo::pcNone, "", texto},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.pagina));
    Impressora imp;
    imp.p.SetPaginaDeCodigo(c.pagina);
    imp.p.ImprimirLinha(texto + " €");
    std::string b = imp.Bytes();
    // Skips the two bytes of ESC @, which open the output.
    EXPECT_EQ(b.substr(2, c.tabela.size()), c.tabela);
    auto d = imp.Ler();
    ASSERT_EQ(d.linhas.size(), 1u);
    // Pages 850, 860 and 437 have no euro sign, so it is replaced by a question mark. Page 1252
    // has one, and UTF-8 text passes as it is.
    std::string euro = c.pagina == TVUDaPosPaginaCodigo::pc1252 || c.pagina == TVUDaPosPaginaCodigo::pcUTF8 ||
                               c.pagina == TVUDaPosPaginaCodigo::pcNone
                           ? "€"
                           : "?";
    EXPECT_EQ(d.linhas[0].Texto(), c.lido + " " + euro);
  }
  // Without page conversion the UTF-8 bytes go out unchanged.
  Impressora imp;
  imp.p.SetPaginaDeCodigo(TVUDaPosPaginaCodigo::pc850);
  // The last argument switches page conversion off: ç stays the two bytes C3 A7 instead of
  // becoming one byte of page 850.
  imp.p.Imprimir("ç\n", false, true, false);
  EXPECT_NE(imp.Bytes().find("\xC3\xA7\n"), std::string::npos);
}

TEST(TVUDaPosPrinter, CopiesBufferAndTagSwitches) {
  Impressora imp;
  imp.p.Buffer() = {"</ce><n>UM</n>", "dois"};
  // An empty text prints the buffer, here in two copies. Each copy begins with its own
  // initialisation, so no formatting carries over from the first, and the buffer is emptied only
  // after both.
  imp.p.Imprimir("", false, true, true, 2);
  auto d = imp.Ler();
  EXPECT_EQ(d.inicializacoes, 2);
  EXPECT_EQ(d.Textos(), (std::vector<std::string>{"UM", "dois", "UM", "dois"}));
  EXPECT_TRUE(imp.p.Buffer().empty());

  // Nothing to print sends nothing.
  Impressora vazio;
  vazio.p.Imprimir();
  EXPECT_EQ(vazio.Bytes(), "");

  Impressora literal;
  // With tag handling off, the tags are ordinary text and appear on paper.
  literal.p.Imprimir("<n>x</n>\n", false, false);
  EXPECT_EQ(literal.Ler().Textos(), std::vector<std::string>{"<n>x</n>"});

  Impressora ignora;
  // Ignoring tags differs from switching them off: they are still recognised and removed, but have
  // no effect.
  ignora.p.SetIgnorarTags(true);
  ignora.p.Imprimir("</ce><n>x</n></corte>\n");
  auto di = ignora.Ler();
  EXPECT_EQ(di.Textos(), std::vector<std::string>{"x"});
  EXPECT_FALSE(di.linhas[0].Negrito());
  EXPECT_EQ(di.cortesParciais, 0);
}

TEST(TVUDaPosPrinter, CutsFeedsAndDrawerFollowTheSettings) {
  Impressora imp;
  imp.p.SetLinhasEntreCupons(5);
  imp.p.Imprimir("a\n</pular_linhas></corte_total>");
  imp.p.AbrirGaveta();
  imp.p.AbrirGaveta(2);
  auto d = imp.Ler();
  // Both tags feed the 5 configured lines, </pular_linhas> alone and </corte_total> before it
  // cuts, which makes 10.
  EXPECT_EQ(d.linhasAvancadas, 10);
  EXPECT_EQ(d.cortesTotais, 1);
  EXPECT_EQ(d.gavetas, (std::vector<int>{1, 2}));
  // The length 5 is passed because the command contains a zero byte: drawer 1 goes out as 0.
  EXPECT_NE(imp.Bytes().find("\x1bp\x00\x19\x64", 0, 5), std::string::npos);
  EXPECT_THROW(imp.p.AbrirGaveta(3), EVUDaPosPrinterException);

  // Paper cut switched off, or a model without cutter: the cut tags only feed.
  for (bool semGuilhotina : {false, true}) {
    Impressora sem(semGuilhotina ? TVUDaPosPrinterModelo::ppEscPosSemGuilhotina : TVUDaPosPrinterModelo::ppEscPos);
    if (!semGuilhotina) sem.p.SetCortaPapel(false);
    sem.p.Imprimir("a\n</corte></corte_total>");
    auto ds = sem.Ler();
    EXPECT_EQ(ds.cortesParciais + ds.cortesTotais, 0);
    // Each of the two cut tags still feeds, so the paper can be torn by hand below the text.
    EXPECT_EQ(ds.linhasAvancadas, 2 * sem.p.LinhasEntreCupons());
  }
  Impressora semGaveta(TVUDaPosPrinterModelo::ppEscPosSemGaveta);
  EXPECT_RAISES(semGaveta.p.AbrirGaveta(), EVUDaPosPrinterException, "Modelo de impressora sem gaveta: ppEscPosSemGaveta");
  // The model is checked before anything is sent, so the port gets no bytes.
  EXPECT_EQ(semGaveta.Bytes(), "");
}

TEST(TVUDaPosPrinter, TextModelSendsOnlyText) {
  Impressora imp(TVUDaPosPrinterModelo::ppTexto, 32);
  imp.p.SetLinhasEntreCupons(2);
  imp.p.Imprimir("</zera></ce><n>Título</n>\n<c></linha_simples>\n<qrcode>http://q</qrcode><code128c>1234</code128c></logo></corte>");
  std::string b = imp.Bytes();
  // The loop variable must be unsigned: where char is signed, the byte 0xA1 of the í would be
  // negative and fail the comparison.
  for (unsigned char c : b) EXPECT_TRUE(c == '\n' || c >= 0x20) << static_cast<int>(c);
  // The rule keeps 32 dashes inside <c>, since plain text has no condensed font. The QR code and
  // bar code leave their data on lines of their own, the logo leaves nothing, and the cut adds the
  // two blank lines.
  EXPECT_EQ(b, "T\xa1tulo\n" + Rep('-', 32) + "\nhttp://q\n1234\n\n\n");
  EXPECT_THROW(imp.p.AbrirGaveta(), EVUDaPosPrinterException);
  EXPECT_EQ(imp.p.ColunasFonteCondensada(), 32);
}

TEST(TVUDaPosPrinter, ModelsWithoutACommandGetItsReplacementOrNothing) {
  // A throwaway printer only builds the region tags; the text then goes to each model in turn.
  const std::string texto = "<mp>" + TVUDaPosPrinter().ConfigurarRegiaoModoPagina(0, 0, 100, 200) +
                            "lado</mp>\n<qrcode>QR-1</qrcode><code128c>0123456789</code128c>";
  struct Caso {
    TVUDaPosPrinterModelo modelo;
    bool modoPagina;
    std::vector<std::string> tipos;  // codes as the decoder sees them
  } casos[] = {
      {TVUDaPosPrinterModelo::ppEscPos, true, {"qrcode", "code128"}},
      {TVUDaPosPrinterModelo::ppEscPosSemModoPagina, false, {"qrcode", "code128"}},
      {TVUDaPosPrinterModelo::ppEscPosQRImagem, true, {"raster", "code128"}},
      {TVUDaPosPrinterModelo::ppEscPosBarrasImagem, true, {"raster", "raster"}},
      {TVUDaPosPrinterModelo::ppEscPosCompacta, false, {"raster", "raster"}},
      {TVUDaPosPrinterModelo::ppEscPosSemCode128C, true, {"qrcode", "code128"}},
  };
  for (const auto& c : casos) {
    // The model serves as index into the name list, so the names must stay in the order of the
    // enumeration.
    SCOPED_TRACE(NomesModelosPosPrinter()[static_cast<std::size_t>(c.modelo)]);
    Impressora imp(c.modelo);
    imp.p.Imprimir(texto);
    auto d = imp.Ler();
    ASSERT_FALSE(d.linhas.empty());
    EXPECT_EQ(d.linhas[0].Texto(), "lado");
    // Without page mode the text inside <mp> still prints, as an ordinary line, and the tag is
    // reported as not supported.
    EXPECT_EQ(d.linhas[0].modoPagina, c.modoPagina);
    auto nao = imp.p.TagsNaoSuportadas();
    EXPECT_EQ(std::find(nao.begin(), nao.end(), "<mp>") == nao.end(), c.modoPagina);
    std::vector<std::string> tipos;
    for (const auto& cod : d.codigos) tipos.push_back(cod.tipo);
    EXPECT_EQ(tipos, c.tipos);
    // A bar code sent as an image has no data for the decoder to read back, so the digits are
    // compared only where the printer draws the code itself.
    if (c.tipos[1] == "code128") {
      EXPECT_EQ(d.Barras(), std::vector<std::string>{"0123456789"});
    }
    // {C selects code set C inside CODE128 data. The model without that set still prints the same
    // digits as a bar code, encoded another way.
    bool subC = imp.Bytes().find("{C") != std::string::npos;
    EXPECT_EQ(subC, c.modelo != TVUDaPosPrinterModelo::ppEscPosSemCode128C && c.tipos[1] == "code128");
  }
  Impressora externo(TVUDaPosPrinterModelo::ppExterno);
  EXPECT_RAISES(externo.p.Ativar(), EVUDaPosPrinterException, "Modelo ppExterno não disponível neste sistema");
  EXPECT_EQ(NomesModelosPosPrinter().size(), 13u);
  EXPECT_EQ(NomesModelosPosPrinter().front(), "ppTexto");
  EXPECT_EQ(NomesModelosPosPrinter().back(), "ppExterno");
}

TEST(TVUDaPosPrinter, HeightEstimatesAndPageModeRegion) {
  TVUDaPosPrinter p;
  EXPECT_EQ(p.CalcularAlturaTexto(4), 4 * 62);
  p.SetEspacoEntreLinhas(30);
  // The height of a line is not the spacing itself: with spacing 30 a line counts as 32, so four
  // make 128.
  EXPECT_EQ(p.CalcularAlturaTexto(4), 4 * 32);
  EXPECT_EQ(p.ConfigurarRegiaoModoPagina(270, 0, 376, 325),
            "<mp_esquerda>270</mp_esquerda><mp_topo>0</mp_topo><mp_altura>376</mp_altura>"
            "<mp_largura>325</mp_largura><mp_espaco>30</mp_espaco></mp_configurar>");
  struct Caso {
    // The sizes lie on both sides of the steps where the symbol grows: 19 characters still need
    // 248 and 20 need 280; 310 need 536 and 311 need 568. 599 is the longest text accepted, as 600
    // raises below.
    int tamanho;
    int altura;
  } casos[] = {{0, 248}, {19, 248}, {20, 280}, {100, 376}, {310, 536}, {311, 568}, {400, 600}, {599, 696}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tamanho);
    EXPECT_EQ(p.CalcularAlturaQRCodeAlfaNumM(Rep('a', c.tamanho)), c.altura);
  }
  // Characters, not bytes.
  EXPECT_EQ(p.CalcularAlturaQRCodeAlfaNumM("ç" + Rep('a', 18)), 248);
  EXPECT_RAISES(p.CalcularAlturaQRCodeAlfaNumM(Rep('a', 600)), EVUDaPosPrinterException, "QRCode muito grande");
}

TEST(TVUDaPosPrinter, PortErrorsRaiseAndNothingIsReportedPrinted) {
  TVUDaPosPrinter p;
  p.SetModelo(TVUDaPosPrinterModelo::ppEscPos);
  p.SetPorta("FILE:/nao/existe/saida.prn");
  EXPECT_RAISES(p.Ativar(), EVUDaPosPrinterException,
                "Impressora não disponível: Erro ao abrir o arquivo /nao/existe/saida.prn: No such file or directory");
  EXPECT_FALSE(p.Ativo());
  // Imprimir opens a closed port by itself, so the same cause appears again under a different
  // prefix.
  EXPECT_RAISES(p.Imprimir("x"), EVUDaPosPrinterException,
                "Erro de impressão: Erro ao abrir o arquivo /nao/existe/saida.prn: No such file or directory");
  p.SetPorta("");
  EXPECT_RAISES(p.Ativar(), EVUDaPosPrinterException, "Impressora não disponível: Porta não definida");
  // There are 13 models, numbered from 0, so 13 is the first number out of range.
  EXPECT_THROW(p.SetModelo(13), EVUDaPosPrinterException);
  EXPECT_THROW(p.SetPaginaDeCodigo(7), EVUDaPosPrinterException);

  Impressora ativa;
  ativa.p.Ativar();
  EXPECT_THROW(ativa.p.SetPorta("COM1"), EVUDaPosPrinterException);
  EXPECT_THROW(ativa.p.SetModelo(TVUDaPosPrinterModelo::ppTexto), EVUDaPosPrinterException);
}

TEST(TVUDaPosPrinter, PaperStatusOfModelsThatReportIt) {
  struct Caso {
    // 0x72 is 0x12 with the bits 0x60 added and 0x16 is 0x12 with the bit 0x04 added; the cases
    // show them read as no paper and as an open cover.
    std::string resposta;  // answer to each status query
    const char* erro;      // nullptr: printed
    TVUDaPosPrinterModelo modelo;
  } casos[] = {
      {"\x12", nullptr, TVUDaPosPrinterModelo::ppEscPos},
      {"", nullptr, TVUDaPosPrinterModelo::ppEscPos},  // never answers: the model does not report
      {"\x72", "Impressora sem papel", TVUDaPosPrinterModelo::ppEscPos},
      {"\x16", "Impressora com a tampa aberta", TVUDaPosPrinterModelo::ppEscPos},
      {"\x72", nullptr, TVUDaPosPrinterModelo::ppEscPosSemStatus},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.erro ? c.erro : "impresso");
    testsupport::PeerLoopback peer(c.resposta);
    TVUDaPosPrinter p;
    p.SetModelo(c.modelo);
    // Keeps the wait short for the peer that never answers; after it the receipt is printed
    // anyway.
    p.SetTempoLimiteStatus(100);
    p.SetPorta("TCP:127.0.0.1:" + std::to_string(peer.Porta()));
    // Activation succeeds even when paper is out or the cover is open; the status stops only the
    // print.
    p.Ativar();
    if (c.erro) {
      EXPECT_RAISES(p.Imprimir("recibo\n"), EVUDaPosPrinterException, c.erro);
    } else {
      p.Imprimir("recibo\n");
    }
    p.Desativar();
    bool chegou = peer.Recebido().find("recibo") != std::string::npos;
    // The status is checked before the text goes out, so a refused receipt must not have reached
    // the peer even in part.
    EXPECT_EQ(chegou, c.erro == nullptr);
  }
}

TEST(TVUDaPosPrinter, EscapedDataSurvivesRemovingTags) {
  std::string dados = "A<B </corte> C";
  std::string linha = "</ce><n>" + TVUDaPosPrinter::EscaparTags(dados) + "</n>";
  EXPECT_EQ(linha.find("</corte>"), std::string::npos);
  // Removing tags also turns the escapes back into the original characters, so data survives the
  // round trip unchanged.
  EXPECT_EQ(TVUDaPosPrinter::RemoverTags(linha), dados);
  EXPECT_EQ(TVUDaPosPrinter::RemoverTags("<c>x</c> <qrcode>u</qrcode>"), "x u");
}

TEST(TVUDaPosPrinter, PortControlOpensThePortForEachPrintOnly) {
  for (bool controle : {false, true}) {
    SCOPED_TRACE(controle);
    testsupport::PeerLoopback peer;
    TVUDaPosPrinter p;
    // A model without status sends no queries, so this peer needs no answers.
    p.SetModelo(TVUDaPosPrinterModelo::ppEscPosSemStatus);
    p.SetControlePorta(controle);
    p.SetPorta("TCP:127.0.0.1:" + std::to_string(peer.Porta()));
    p.Ativar();
    p.Imprimir("um\n");
    p.Imprimir("dois\n");
    p.AbrirGaveta();
    p.Desativar();
    std::string recebido = peer.Recebido();
    // With port control, Ativar, the two prints and the drawer each connect once, which makes 4.
    // Without it, one connection serves them all.
    EXPECT_EQ(peer.Conexoes(), controle ? 4 : 1);
    auto d = DecodificarEscPos(recebido);
    EXPECT_EQ(d.Textos(), (std::vector<std::string>{"um", "dois"}));
    EXPECT_EQ(d.gavetas, std::vector<int>{1});
  }
}

TEST(TVUDaPosPrinter, WindowsFilePathsAreMappedBelowTheRoot) {
  testsupport::TempDir raiz;
  ::setenv("QUENRIVOSA_ROOT", raiz.Path().c_str(), 1);
  std::filesystem::create_directories(raiz / "Loja" / "exec");
  TVUDaPosPrinter p;
  p.SetModelo(TVUDaPosPrinterModelo::ppTexto);
  // The root taken from the environment replaces the drive and the first folder, so the file lands
  // in Loja/exec below the temporary folder. The variable holds for the whole process and is set
  // only around this print.
  p.SetPorta("FILE:c:\\Quenrivosa\\Loja\\exec\\cupom.txt");
  p.ImprimirLinha("ok");
  ::unsetenv("QUENRIVOSA_ROOT");
  EXPECT_EQ(testsupport::ReadFile(raiz / "Loja" / "exec" / "cupom.txt"), "ok\n");
}

namespace {

// A pseudo-terminal standing for a serial printer; reads what the printer sent.
struct PtyImpressora {
  PtyImpressora() {
    mestre = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(mestre);
    ::unlockpt(mestre);
    // ptsname returns a static buffer that the next call overwrites, so the name is copied. The
    // slave can be opened only after grantpt and unlockpt.
    escravo = ::ptsname(mestre);
  }
  ~PtyImpressora() {
    if (mestre >= 0) ::close(mestre);
  }
  // Collects until 300 ms pass without new data; every piece that arrives starts the wait again.
  std::string Ler() {
    std::string r;
    char buf[512];
    pollfd pf{mestre, POLLIN, 0};
    while (::poll(&pf, 1, 300) > 0) {
      ssize_t n = ::read(mestre, buf, sizeof buf);
      // Once the other side has hung up, poll keeps reporting the descriptor as ready, so a failed
      // or empty read has to end the loop.
      if (n <= 0) break;
      r.append(buf, static_cast<std::size_t>(n));
    }
    return r;
  }
  int mestre = -1;
  std::string escravo;
};

}  // namespace

TEST(TVUDaPosPrinter, AFailedPortRaisesAndIsOpenedAfreshOnTheNextPrint) {
  auto primeira = std::make_unique<PtyImpressora>();
  platform::devices::DefinirCaminhoPorta("COM8", primeira->escravo);
  TVUDaPosPrinter p;
  p.SetModelo(TVUDaPosPrinterModelo::ppEscPosSemStatus);
  p.SetPorta("COM8");
  p.Ativar();
  p.Imprimir("um\n");
  EXPECT_NE(primeira->Ler().find("um\n"), std::string::npos);
  primeira.reset();  // the cable is pulled
  EXPECT_THROW(p.Imprimir("dois\n"), EVUDaPosPrinterException);

  PtyImpressora segunda;
  // The path is looked up again when the port is reopened, so the next print finds the new
  // terminal without another Ativar. The failed text is not queued: only tres arrives.
  platform::devices::DefinirCaminhoPorta("COM8", segunda.escravo);
  p.Imprimir("tres\n");
  std::string lido = segunda.Ler();
  EXPECT_NE(lido.find("tres\n"), std::string::npos);
  EXPECT_EQ(lido.find("dois"), std::string::npos);
}

TEST(TVUDaPosPrinter, ControlBytesInTextNeverReachThePrinter) {
  for (bool tags : {true, false}) {
    SCOPED_TRACE(tags);
    Impressora imp;
    // The length 14 is given because the text contains a zero byte, and the literal is split
    // because b would otherwise join the \xfa escape.
    imp.p.Imprimir(std::string("a\x1bp\x00\x19\xfa" "b\x1dV\x01\tc\x7f\n", 14), false, tags);
    auto d = imp.Ler();
    EXPECT_TRUE(d.gavetas.empty());
    EXPECT_EQ(d.cortesParciais + d.cortesTotais, 0);
    // A malformed UTF-8 byte becomes "?".
    EXPECT_EQ(d.Textos(), std::vector<std::string>{"ap?bV c"});
  }
}
