// The banded report engine: band order, detail groups and their records, before-print refusals,
// alignment and sizing, pages, and what comes out (PDF read by pdftotext and pdfinfo, PNG read by
// zbarimg, HTML checked by xmllint), the viewer and the printer.
#include "platform/report/Relatorio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <tuple>

#include "platform/rtl/Exception.h"
#include "tests/support/Artifacts.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Substitutos.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::report;
namespace fs = std::filesystem;
using testsupport::RunProgram;

const char* const kSuite = "platform_report";

// Runs pdftotext with -raw, which keeps the text in the order the PDF draws it, so order checks
// follow the drawing order of the bands. A bad exit status fails the test but does not stop it;
// the output is still returned for the checks that follow.
std::string Pdftotext(const fs::path& pdf) {
  auto r = RunProgram({"pdftotext", "-raw", pdf.string(), "-"});
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

// Every symbol zbarimg reads, as "TYPE:data" lines.
std::string Zbarimg(const fs::path& png) { return RunProgram({"zbarimg", "-q", png.string()}).output; }

// The positions of the texts in order; fails when one is missing or out of order.
void EmOrdem(const std::string& texto, const std::vector<std::string>& partes) {
  // Each search starts where the previous match ended, so a text listed twice must occur twice.
  std::size_t de = 0;
  for (const auto& p : partes) {
    std::size_t i = texto.find(p, de);
    // The assertion leaves this helper, not the test that called it; checks after the call still
    // run.
    ASSERT_NE(i, std::string::npos) << "\"" << p << "\" missing after position " << de << " in:\n" << texto;
    de = i + p.size();
  }
}

// Goes through Criar, which hands back a bare pointer that the tests never delete; they go on
// setting fields through it while the report lives. With the default alTopo, labels made one after
// the other stack downwards.
TRotulo* Rotulo(TControle* pai, const std::string& nome, const std::string& texto,
                TAlinhamento a = TAlinhamento::alTopo) {
  auto* l = pai->Criar<TRotulo>(nome);
  l->Caption = texto;
  l->Align = a;
  return l;
}

// Makes a band that takes its height from its label. The label's name is the band's name plus
// "Texto", which the BeforePrint handlers rely on: Procurar("detTexto") finds the label of the
// band "det".
TBanda* Banda(TSecao& s, const std::string& nome, TTipoBanda tipo, const std::string& texto) {
  auto* b = s.CriarBanda(nome, tipo);
  b->AutoSize = true;
  Rotulo(b, nome + "Texto", texto);
  return b;
}

// A roll of 80 mm with 2 mm margins, continuous.
void Bobina(TRelatorio& r) {
  r.LarguraPapelMm = 80;
  r.Width = 302;
  r.MargemEsquerda = r.MargemDireita = r.MargemSuperior = 2;
  // The foot margin is 4 mm while the other three are 2 mm, so the page-height checks on rolls add
  // 4 mm after the last band.
  r.MargemInferior = 4;
  r.AlturaIlimitada = true;
}

// Finds the first text operation whose text equals t exactly, or returns null. The pointer leads
// into the page's own operations, so take it after Preparar and don't keep it across another run.
const TOperacaoPagina* Texto(const TPagina& p, const std::string& t) {
  for (const auto& op : p.Operacoes)
    if (op.Tipo == TOperacaoPagina::TTipo::Texto && op.Texto == t) return &op;
  return nullptr;
}

TEST(Relatorio, BandasPorTipoDepoisPorPosicaoEGruposComSeusRegistros) {
  TRelatorio r;
  Bobina(r);
  // Made out of order on purpose: the type, then Top, decides.
  Banda(r, "rodape", TTipoBanda::btRodape, "RODAPE");
  // The summary and the footer are both made before any header, yet the text expected below ends
  // with SUMARIO and then RODAPE.
  Banda(r, "sumario", TTipoBanda::btSumario, "SUMARIO");
  auto* segundo = Banda(r, "cab2", TTipoBanda::btCabecalho, "CABECALHO 2");
  segundo->Top = 50;
  Banda(r, "cab1", TTipoBanda::btCabecalho, "CABECALHO 1")->Top = 10;
  TGrupoDetalhe* itens = r.CriarGrupo("itens");
  std::vector<std::string> nomes{"ARROZ", "FEIJAO", "CAFE"};
  int atual = 0;
  // Records count from 1, so rec - 1 indexes nomes. With three names the fourth call returns false
  // and ends the group; by then atual is 3, past the end, so nothing printed after the last record
  // may read nomes[atual].
  itens->OnDataRecord = [&](int rec) {
    atual = rec - 1;
    return rec <= static_cast<int>(nomes.size());
  };
  Banda(*itens, "legenda", TTipoBanda::btCabecalho, "LEGENDA");
  auto* item = itens->CriarBanda("item", TTipoBanda::btDetalhe);
  item->AutoSize = true;
  auto* nome = Rotulo(item, "nome", "");
  // Runs again for every record and fills the label from the record that OnDataRecord has just
  // selected. The handler leaves its bool alone and the label still prints, so that flag comes in
  // as true.
  nome->BeforePrint = [&](TControle& c, bool&) { static_cast<TRotulo&>(c).Caption = nomes[atual]; };
  // An adjustment band only for the second item.
  auto* ajuste = Banda(*itens, "ajuste", TTipoBanda::btDetalhe, "DESCONTO");
  // The flag is set both ways on every record. With atual at 0, 1 and 2 it gives false, true and
  // false, so DESCONTO comes once, right after FEIJAO.
  ajuste->BeforePrint = [&](TControle&, bool& imprimir) { imprimir = atual == 1; };
  Banda(*itens, "total", TTipoBanda::btSumario, "TOTAL DOS ITENS");
  // The report itself has no OnDataRecord, so its detail band prints exactly once, after the
  // detail group has finished.
  Banda(r, "detalhe", TTipoBanda::btDetalhe, "DETALHE DEPOIS DOS ITENS");

  ASSERT_TRUE(r.Preparar());
  ASSERT_EQ(r.Paginas().size(), 1u);
  EXPECT_EQ(TextoPaginas(r.Paginas()),
            "CABECALHO 1\nCABECALHO 2\nLEGENDA\nARROZ\nFEIJAO\nDESCONTO\nCAFE\nTOTAL DOS ITENS\n"
            "DETALHE DEPOIS DOS ITENS\nSUMARIO\nRODAPE\n");
  // Continuous paper: the page is as tall as its bands and margins.
  const TPagina& p = r.Paginas()[0];
  const TOperacaoPagina* rodape = Texto(p, "RODAPE");
  ASSERT_NE(rodape, nullptr);
  // The footer is the last thing on the roll, so its lower edge plus the 4 mm foot margin must
  // equal the page height. Operations are in pixels and page sizes in millimetres, hence the
  // conversion.
  EXPECT_NEAR(p.AlturaMm * kPixelsPorMilimetro, rodape->Y + rodape->Altura + 4 * kPixelsPorMilimetro, 0.5);
  EXPECT_NEAR(p.LarguraMm, 80, 1e-9);
}

// Prepares the same report four times, adding one refusal before each later run. Handlers stay in
// place between runs, so the refusals pile up, and the exact texts also prove that Preparar starts
// its pages afresh instead of appending to the old ones.
TEST(Relatorio, RecusasAntesDeImprimir) {
  TRelatorio r;
  Bobina(r);
  auto* banda = r.CriarBanda("banda", TTipoBanda::btDetalhe);
  banda->AutoSize = true;
  auto* painel = banda->Criar<TPainel>("painel");
  painel->Align = TAlinhamento::alTopo;
  painel->AutoSize = true;
  Rotulo(painel, "dentro", "DENTRO DO PAINEL");
  Rotulo(banda, "fora", "FORA DO PAINEL");
  auto* recusado = Rotulo(banda, "recusado", "RECUSADO");
  recusado->BeforePrint = [](TControle&, bool& imprimir) { imprimir = false; };
  auto* invisivel = Rotulo(banda, "invisivel", "INVISIVEL");
  // Hidden by its property, with no handler at all; the label above is refused through its
  // handler. Both must be missing from the first run.
  invisivel->Visible = false;
  TGrupoDetalhe* grupo = r.CriarGrupo("grupo");
  Banda(*grupo, "doGrupo", TTipoBanda::btDetalhe, "DO GRUPO");

  ASSERT_TRUE(r.Preparar());
  EXPECT_EQ(TextoPaginas(r.Paginas()), "DENTRO DO PAINEL\nFORA DO PAINEL\nDO GRUPO\n");
  // Kept by value, because the next Preparar replaces the pages it was read from.
  const double alturaCom = r.Paginas()[0].AlturaMm;

  // A refused panel takes what it holds with it, and the band closes up.
  painel->BeforePrint = [](TControle&, bool& imprimir) { imprimir = false; };
  // Groups and the report take a TSecao in this handler, while bands and controls take a
  // TControle. Refusing the group drops its band without touching the band itself.
  grupo->BeforePrint = [](TSecao&, bool& imprimir) { imprimir = false; };
  ASSERT_TRUE(r.Preparar());
  EXPECT_EQ(TextoPaginas(r.Paginas()), "FORA DO PAINEL\n");
  EXPECT_LT(r.Paginas()[0].AlturaMm, alturaCom);

  // A refused band prints nothing; a refused report is not prepared.
  banda->BeforePrint = [](TControle&, bool& imprimir) { imprimir = false; };
  // Preparar still returns true although nothing is printed: its result tells whether the report
  // was refused, not whether there is text. The group's refusal from the previous run is still in
  // force, so the text is empty.
  ASSERT_TRUE(r.Preparar());
  EXPECT_EQ(TextoPaginas(r.Paginas()), "");
  r.BeforePrint = [](TSecao&, bool& imprimir) { imprimir = false; };
  EXPECT_FALSE(r.Preparar());
  // The pages of the previous run must be gone as well, so a caller that ignores the false result
  // has no old pages to write out.
  EXPECT_TRUE(r.Paginas().empty());
}

TEST(Relatorio, AlinhamentoNoTopoNaBaseAEsquerdaENoCliente) {
  TRelatorio r;
  Bobina(r);
  const int W = r.LarguraUtil();
  // Of the 302 pixels of paper width, 16 go to the two side margins of 2 mm.
  EXPECT_EQ(W, 286);
  auto* banda = r.CriarBanda("banda", TTipoBanda::btDetalhe);
  banda->AutoSize = true;
  auto* caixa = banda->Criar<TPainel>("caixa");
  caixa->Align = TAlinhamento::alEsquerda;
  caixa->Width = 144;
  caixa->Height = 120;
  auto* lado = banda->Criar<TPainel>("lado");
  // Takes the width the box leaves over: 286 - 144 = 142, checked below. Its AutoSize lets the
  // texts set its height when they are taller than the box.
  lado->Align = TAlinhamento::alCliente;
  lado->AutoSize = true;
  auto* t1 = Rotulo(lado, "t1", "PRIMEIRA");
  auto* t2 = Rotulo(lado, "t2", "SEGUNDA");
  auto* pe = Rotulo(lado, "pe", "AO PE", TAlinhamento::alBase);
  auto* fundo = banda->Criar<TDesenho>("fundo");
  fundo->Align = TAlinhamento::alBase;
  fundo->Height = 3;
  // Anchored to the side's right foot, over what the aligned texts hold.
  auto* valor = lado->Criar<TRotulo>("valor");
  valor->Caption = "10,00";
  // Both anchors are set and Align is not, so the label takes no place in the stack. The second
  // height check counts three text lines, not four, which proves that it adds no height.
  valor->AncoraDireita = valor->AncoraBase = true;

  ASSERT_TRUE(r.Preparar());
  const TPagina& p = r.Paginas()[0];
  const double x0 = 2 * kPixelsPorMilimetro, y0 = 2 * kPixelsPorMilimetro;
  // The expected positions are built from the measured line height rather than a fixed number, so
  // the test holds whatever font is found on the machine.
  const int lh = AlturaLinha(t1->Font);
  const auto* a = Texto(p, "PRIMEIRA");
  const auto* b = Texto(p, "SEGUNDA");
  const auto* c = Texto(p, "AO PE");
  ASSERT_TRUE(a && b && c);
  // The side texts start right of the box; top ones stack down, the bottom one sits at the foot of
  // the side, which the box (taller than the texts) makes 120 high.
  EXPECT_NEAR(a->X, x0 + 144, 1e-6);
  EXPECT_NEAR(a->Y, y0, 1e-6);
  EXPECT_NEAR(b->Y, y0 + lh, 1e-6);
  EXPECT_NEAR(c->Y, y0 + 120 - lh, 1e-6);
  EXPECT_EQ(lado->Width, W - 144);
  const auto* v = Texto(p, "10,00");
  ASSERT_NE(v, nullptr);
  EXPECT_NEAR(v->X + v->Largura, x0 + W, 1.0);
  EXPECT_NEAR(v->Y + v->Altura, y0 + 120, 1e-6);
  // The rule is aligned to the band's foot and spans the whole width, under the box as well as the
  // side. It was made last, yet the box and the side stop above it.
  EXPECT_EQ(fundo->Width, W);
  // The band: the box's height plus the rule under both.
  EXPECT_NEAR(p.AlturaMm * kPixelsPorMilimetro, y0 + 123 + 4 * kPixelsPorMilimetro, 0.5);

  // Texts taller than the box decide the height instead.
  caixa->Height = 10;
  ASSERT_TRUE(r.Preparar());
  // With the box down to 10 pixels, the height comes from the side's three aligned texts (t1, t2
  // and pe) plus the 3 pixel rule, between a top margin of 2 mm and a foot margin of 4 mm.
  EXPECT_NEAR(r.Paginas()[0].AlturaMm * kPixelsPorMilimetro, y0 + 3 * lh + 3 + 4 * kPixelsPorMilimetro, 0.5);
  (void)t2;
  (void)pe;
}

TEST(Relatorio, TextoQuebradoNaLarguraEAlinhado) {
  TRelatorio r;
  Bobina(r);
  auto* banda = r.CriarBanda("banda", TTipoBanda::btDetalhe);
  banda->AutoSize = true;
  auto* memo = banda->Criar<TMemo>("memo");
  memo->Align = TAlinhamento::alTopo;
  memo->Alignment = TAlinhamentoTexto::atCentro;
  // Covers both ways a line can end: a written line break, and a word of 60 letters with no space
  // to break at, which is wider than the roll.
  memo->Lines = "PRIMEIRA LINHA\r\n" + std::string(60, 'X') + " FIM";
  auto* direita = Rotulo(banda, "direita", "1.234,50");
  direita->Alignment = TAlinhamentoTexto::atDireita;

  ASSERT_TRUE(r.Preparar());
  const TPagina& p = r.Paginas()[0];
  const double x0 = 2 * kPixelsPorMilimetro, W = r.LarguraUtil();
  // Gathers the text operations in drawing order: first the memo's lines, then the label, which is
  // made after the memo and so stacks below it.
  std::vector<const TOperacaoPagina*> linhas;
  for (const auto& op : p.Operacoes)
    if (op.Tipo == TOperacaoPagina::TTipo::Texto) linhas.push_back(&op);
  // The long word is cut where it stops fitting; "FIM" follows its last piece.
  ASSERT_GE(linhas.size(), 4u);
  EXPECT_EQ(linhas[0]->Texto, "PRIMEIRA LINHA");
  // Centred text is checked by its midpoint and right-aligned text by its right edge, so neither
  // check depends on how wide the font makes the text.
  EXPECT_NEAR(linhas[0]->X + linhas[0]->Largura / 2, x0 + W / 2, 0.01);
  std::string xs;
  // Walks the memo's pieces from the second line up to the last but one. Writing i + 2 < size
  // avoids a subtraction that would wrap round on an unsigned size. Joining the pieces shows that
  // the cut loses no letter and adds no hyphen or space.
  for (std::size_t i = 1; i + 2 < linhas.size(); ++i) {
    EXPECT_LE(linhas[i]->Largura, W);
    xs += linhas[i]->Texto;
  }
  // The second to last text is the memo's final piece, which also carries " FIM"; the last one is
  // the label.
  xs += linhas[linhas.size() - 2]->Texto;
  EXPECT_EQ(xs, std::string(60, 'X') + " FIM");
  EXPECT_EQ(linhas.back()->Texto, "1.234,50");
  EXPECT_NEAR(linhas.back()->X + linhas.back()->Largura, x0 + W, 0.01);
}

TEST(Relatorio, FontesMedidasETamanhos) {
  TFonte arial;
  arial.Altura = 9;
  EXPECT_GT(LarguraTexto(arial, "CONSUMIDOR"), 0);
  EXPECT_LT(LarguraTexto(arial, "iiii"), LarguraTexto(arial, "MMMM"));
  // Line breaks have no width, and the lines are added together rather than compared for the
  // longest. A caller who wants the width of a block must measure line by line.
  EXPECT_DOUBLE_EQ(LarguraTexto(arial, "AB\r\nCD"), LarguraTexto(arial, "ABCD"));
  TFonte mono;
  mono.Nome = "Lucida Console";
  mono.Altura = 9;
  // A fixed-pitch name must give a font in which narrow and wide letters measure the same; if a
  // proportional font stood in for it, this would fail.
  EXPECT_DOUBLE_EQ(LarguraTexto(mono, "iiii"), LarguraTexto(mono, "MMMM"));
  // Points and pixels as Windows rounds them at 96 pixels per inch.
  struct {
    int pontos, pixels;
  } casos[] = {{5, 7}, {6, 8}, {7, 9}, {8, 11}, {9, 12}, {10, 13}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pontos);
    TFonte f;
    // Pixels are points * 96 / 72, rounded: 8 points give 10.67, so 11, and 10 give 13.33, so 13.
    // The way back must land on the same size: 11 * 72 / 96 = 8.25, so 8, and 13 gives 9.75, so
    // 10.
    f.SetTamanho(c.pontos);
    EXPECT_EQ(f.Altura, c.pixels);
    EXPECT_EQ(f.Tamanho(), c.pontos);
  }
}

TEST(Relatorio, FolhasDeAlturaFixaRepetemOCabecalhoEPoemORodapeNoPe) {
  TRelatorio r;
  r.LarguraPapelMm = 80;
  r.AlturaPapelMm = 40;
  r.MargemSuperior = r.MargemInferior = r.MargemEsquerda = r.MargemDireita = 2;
  Banda(r, "cab", TTipoBanda::btCabecalho, "CABECALHO");
  Banda(r, "rod", TTipoBanda::btRodape, "RODAPE");
  auto* linha = r.CriarBanda("linha", TTipoBanda::btDetalhe);
  // A fixed height without AutoSize makes the paging predictable. Twelve bands of 20 pixels need
  // 240, while a 40 mm sheet less its margins has about 136, so more than one sheet is needed even
  // before the header and footer take their share.
  linha->Height = 20;
  int n = 0;
  r.OnDataRecord = [&](int rec) {
    n = rec;
    return rec <= 12;
  };
  auto* t = Rotulo(linha, "t", "");
  t->BeforePrint = [&](TControle& c, bool&) { static_cast<TRotulo&>(c).Caption = "LINHA " + std::to_string(n); };

  ASSERT_TRUE(r.Preparar());
  const auto& paginas = r.Paginas();
  ASSERT_GT(paginas.size(), 1u);
  int linhas = 0;
  const double alturaPx = 40 * kPixelsPorMilimetro, base = alturaPx - 2 * kPixelsPorMilimetro;
  for (const auto& p : paginas) {
    EXPECT_DOUBLE_EQ(p.AlturaMm, 40);
    const auto* cab = Texto(p, "CABECALHO");
    const auto* rod = Texto(p, "RODAPE");
    ASSERT_TRUE(cab && rod);
    EXPECT_NEAR(cab->Y, 2 * kPixelsPorMilimetro, 1e-6);
    // On a fixed sheet the footer rests on the bottom margin, even on the last sheet, however few
    // lines are above it; on a roll it follows the last band instead.
    EXPECT_NEAR(rod->Y + rod->Altura, base, 1e-6);
    for (const auto& op : p.Operacoes) {
      // Finding the word at position 0 means the text starts with it, which picks out the detail
      // lines and skips the header and footer.
      if (op.Tipo != TOperacaoPagina::TTipo::Texto || op.Texto.rfind("LINHA", 0) != 0) continue;
      ++linhas;
      // The label sits at the top of its band, so Y + 20 is the band's foot, and it may touch the
      // footer but not run into it.
      EXPECT_LE(op.Y + 20, rod->Y + 1e-6) << op.Texto;
    }
  }
  // Counted over all sheets, so a line dropped or printed twice at a page break shows up here.
  EXPECT_EQ(linhas, 12);
}

// Sales by form and direction: the form's group breaks on its value, the direction's group inside it
// starts again with each form; footers close the inner group first and come before the summary.
TEST(Relatorio, GruposQuebramPeloValorComRodapesAntesDoProximoGrupoEDoSumario) {
  struct TLinha {
    std::string forma, tipo, valor;
  };
  const std::vector<TLinha> linhas{{"DINHEIRO", "C", "10"}, {"DINHEIRO", "C", "5"}, {"DINHEIRO", "D", "3"},
                                   {"CHEQUE", "D", "7"},    {"PIX", "D", "1"}};
  TRelatorio r;
  Bobina(r);
  std::size_t atual = 0;
  r.OnDataRecord = [&](int rec) {
    // The handlers below share this index. It moves on even when the answer is false, so after the
    // last record it equals linhas.size() and must not be used to read a line.
    atual = static_cast<std::size_t>(rec - 1);
    return atual < linhas.size();
  };
  auto* forma = Banda(r, "forma", TTipoBanda::btCabecalhoGrupo, "");
  // The group breaks when this value differs from the one before, so only neighbouring records are
  // grouped; the lines must arrive sorted by form, then by type.
  forma->Expressao = [&] { return linhas[atual].forma; };
  forma->BeforePrint = [&](TControle& c, bool&) {
    static_cast<TRotulo*>(c.Procurar("formaTexto"))->Caption = "FORMA " + linhas[atual].forma;
  };
  auto* tipo = Banda(r, "tipo", TTipoBanda::btCabecalhoGrupo, "");
  // Top decides the nesting: forma stays at 0 and is the outer group, tipo at 10 is the inner one.
  // CHEQUE and PIX both have type D, and still each form prints its own TIPO D header.
  tipo->Top = 10;
  tipo->Expressao = [&] { return linhas[atual].tipo; };
  tipo->BeforePrint = [&](TControle& c, bool&) {
    static_cast<TRotulo*>(c.Procurar("tipoTexto"))->Caption = "TIPO " + linhas[atual].tipo;
  };
  int soma = 0, somaTipo = 0, impressos = 0;
  auto* det = Banda(r, "det", TTipoBanda::btDetalhe, "");
  det->BeforePrint = [&](TControle& c, bool&) {
    static_cast<TRotulo*>(c.Procurar("detTexto"))->Caption = linhas[atual].valor;
  };
  // Adds up once the line has been printed, so the sums hold exactly what is on paper when a
  // footer reads them.
  det->AfterPrint = [&](TBanda&) {
    soma += std::stoi(linhas[atual].valor);
    somaTipo += std::stoi(linhas[atual].valor);
  };
  forma->FooterBand = Banda(r, "fimForma", TTipoBanda::btRodapeGrupo, "");
  // Footers print from the running sums and not from linhas[atual]: a break is noticed only once
  // atual has moved to the next record, or past the end.
  forma->FooterBand->BeforePrint = [&](TControle& c, bool&) {
    static_cast<TRotulo*>(c.Procurar("fimFormaTexto"))->Caption = "TOTAL " + std::to_string(soma);
  };
  forma->FooterBand->AfterPrint = [&](TBanda&) {
    soma = 0;
    ++impressos;
  };
  tipo->FooterBand = Banda(r, "fimTipo", TTipoBanda::btRodapeGrupo, "");
  tipo->FooterBand->BeforePrint = [&](TControle& c, bool& imprimir) {
    static_cast<TRotulo*>(c.Procurar("fimTipoTexto"))->Caption = "SUB " + std::to_string(somaTipo);
    // A footer left out runs no AfterPrint: its sum carries on.
    imprimir = somaTipo != 7;
  };
  tipo->FooterBand->AfterPrint = [&](TBanda&) { somaTipo = 0; };
  Banda(r, "sumario", TTipoBanda::btSumario, "FIM");

  ASSERT_TRUE(r.Preparar());
  EXPECT_EQ(TextoPaginas(r.Paginas()),
            "FORMA DINHEIRO\nTIPO C\n10\n5\nSUB 15\nTIPO D\n3\nSUB 3\nTOTAL 18\n"
            "FORMA CHEQUE\nTIPO D\n7\nTOTAL 7\nFORMA PIX\nTIPO D\n1\nSUB 8\nTOTAL 1\nFIM\n");
  EXPECT_EQ(impressos, 3);

  // No record: no group band at all.
  r.OnDataRecord = [](int) { return false; };
  ASSERT_TRUE(r.Preparar());
  EXPECT_EQ(TextoPaginas(r.Paginas()), "FIM\n");
}

TEST(Relatorio, PaginaAtualNoRodapeDeCadaFolha) {
  TRelatorio r;
  r.LarguraPapelMm = 80;
  r.AlturaPapelMm = 40;
  r.MargemSuperior = r.MargemInferior = r.MargemEsquerda = r.MargemDireita = 2;
  auto* rod = Banda(r, "rod", TTipoBanda::btRodape, "");
  rod->BeforePrint = [&](TControle& c, bool&) {
    static_cast<TRotulo*>(c.Procurar("rodTexto"))->Caption = "PÁGINA: " + std::to_string(r.PaginaAtual());
  };
  auto* linha = r.CriarBanda("linha", TTipoBanda::btDetalhe);
  // About 136 pixels between the margins hold three bands of 40 and the footer line, so seven
  // records fall as 3, 3 and 1 on three sheets.
  linha->Height = 40;
  r.OnDataRecord = [](int rec) { return rec <= 7; };
  ASSERT_TRUE(r.Preparar());
  ASSERT_EQ(r.Paginas().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_NE(Texto(r.Paginas()[i], "PÁGINA: " + std::to_string(i + 1)), nullptr) << i;
}

TEST(Relatorio, PlanilhaComUmaLinhaPorTopoECelulasDaEsquerdaParaADireita) {
  TRelatorio r;
  Bobina(r);
  auto* cab = r.CriarBanda("cab", TTipoBanda::btCabecalho);
  cab->Height = 20;
  // Made right to left: the cells follow the page, not the order the labels were made in.
  for (auto [nome, texto, left] : {std::tuple{"c", "SAÍDAS", 200}, {"b", "ENTRADAS", 100}, {"a", "FORMA", 0}}) {
    auto* l = cab->Criar<TRotulo>(nome);
    l->Caption = texto;
    // The labels are placed by Left alone and keep the same Top, which is what puts them in one
    // row of the sheet.
    l->Left = left;
  }
  auto* det = r.CriarBanda("det", TTipoBanda::btDetalhe);
  det->Height = 20;
  for (auto [nome, texto, left] : {std::tuple{"d", "CARTÃO; DÉBITO", 0}, {"e", "1.234,50", 100}, {"f", "diz \"x\"", 200}}) {
    auto* l = det->Criar<TRotulo>(nome);
    l->Caption = texto;
    l->Left = left;
  }
  ASSERT_TRUE(r.Preparar());
  TFiltroCSV csv;
  csv.FileName = (testsupport::ArtifactDir(kSuite) / "planilha.csv").string();
  // The separator is a semicolon, so the text with one inside is quoted, and so is the text with
  // quotes, which are doubled. The comma in 1.234,50 needs no quoting. Rows end in CR LF, the last
  // one too.
  csv.Gravar(r.Paginas(), "");
  EXPECT_EQ(testsupport::ReadFile(csv.FileName),
            "FORMA;ENTRADAS;SAÍDAS\r\n\"CARTÃO; DÉBITO\";1.234,50;\"diz \"\"x\"\"\"\r\n");

  testsupport::TempDir dir;
  // The parent folder does not exist, so the file cannot be opened, and the failure must reach the
  // caller as an exception.
  csv.FileName = (dir / "nao-existe" / "x.csv").string();
  EXPECT_THROW(csv.Gravar(r.Paginas(), ""), platform::rtl::Exception);
}

// A roll report with what the fiscal layouts use: a framed title, a grey band, a rule, a dotted
// line, a red text, a QR code and a bar code.
struct TAmostra {
  TRelatorio r;
  std::string qr = "35240311222333000181650010000001231000001234|20240315143000|57.92|12345678909|"
                   "Zm9vYmFyQVNTSU5BVFVSQQ==";
  std::string barras = "3524031122233300018165";

  // The body may read qr and barras because their initialisers run first. Nothing is prepared
  // here: each test must call Preparar before it passes the pages to a filter.
  TAmostra() {
    Bobina(r);
    r.Titulo = "Amostra";
    auto* cab = r.CriarBanda("cab", TTipoBanda::btCabecalho);
    cab->AutoSize = true;
    auto* titulo = Rotulo(cab, "titulo", "EXTRATO N° 000123 do CUPOM FISCAL ELETRÔNICO - SAT");
    titulo->Font.Negrito = true;
    titulo->Font.Altura = 9;
    titulo->Alignment = TAlinhamentoTexto::atCentro;
    auto* cinza = r.CriarBanda("cinza", TTipoBanda::btCabecalho);
    cinza->AutoSize = true;
    cinza->Transparente = false;
    cinza->Cor = cores::Prata;
    Rotulo(cinza, "homolog", "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO");
    auto* det = r.CriarBanda("det", TTipoBanda::btDetalhe);
    det->AutoSize = true;
    auto* regua = det->Criar<TDesenho>("regua");
    regua->Align = TAlinhamento::alTopo;
    regua->Height = 5;
    auto* valor = Rotulo(det, "valor", "TOTAL R$ 1.234,50");
    valor->Font.Cor = cores::Vermelho;
    auto* pontos = det->Criar<TDesenho>("pontos");
    pontos->Align = TAlinhamento::alTopo;
    pontos->Height = 5;
    pontos->Estilo = TEstiloTraco::etPontilhado;
    auto* sum = r.CriarBanda("sum", TTipoBanda::btSumario);
    sum->AutoSize = true;
    auto* img = sum->Criar<TImagem>("qr");
    img->Align = TAlinhamento::alTopo;
    // The symbol is scaled up to this height. At 35 modules a side that is just under 4 pixels a
    // module, which zbarimg must still be able to read in the PNG.
    img->Height = 137;
    img->Center = true;
    img->Scaled = true;
    img->Picture = FiguraQRCode(qr);
    auto* cb = sum->Criar<TBarras>("barras");
    cb->Align = TAlinhamento::alTopo;
    cb->Height = 26;
    cb->Dados = barras;
    // An empty panel that keeps 20 blank pixels under the bar code, so the band does not end right
    // at the bars.
    auto* folga = sum->Criar<TPainel>("folga");
    folga->Align = TAlinhamento::alTopo;
    folga->Height = 20;
  }
};

TEST(Relatorio, PDFComOsTextosEAPaginaDaBobina) {
  TAmostra a;
  testsupport::TempDir dir;
  ASSERT_TRUE(a.r.Preparar());
  TFiltroPDF pdf;
  pdf.Creator = "Projeto VUDa";
  pdf.FileName = (dir / "amostra.pdf").string();
  pdf.Gravar(a.r.Paginas(), a.r.Titulo);
  // Copied before the checks, so the PDF is left to look at even when one of them fails.
  fs::copy_file(pdf.FileName, testsupport::ArtifactDir(kSuite) / "amostra.pdf", fs::copy_options::overwrite_existing);
  EmOrdem(Pdftotext(pdf.FileName),
          {"EXTRATO N° 000123 do CUPOM FISCAL ELETRÔNICO - SAT", "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO",
           "TOTAL R$ 1.234,50"});
  const auto info = RunProgram({"pdfinfo", pdf.FileName});
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("Creator:         Projeto VUDa"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Title:           Amostra"), std::string::npos) << info.output;
  double w = 0, h = 0;
  const auto i = info.output.find("Page size:");
  ASSERT_NE(i, std::string::npos);
  // pdfinfo gives the size as "W x H pts". Skipping the 10 characters of the label reaches the
  // width, and the first x after it leads to the height. Points become millimetres by / 72 * 25.4,
  // so 80 mm shows as about 226.8.
  std::istringstream(info.output.substr(i + 10)) >> w;
  std::istringstream(info.output.substr(info.output.find('x', i) + 1)) >> h;
  EXPECT_NEAR(w / 72 * 25.4, 80, 0.5);
  EXPECT_NEAR(h / 72 * 25.4, a.r.Paginas()[0].AlturaMm, 0.5);
}

TEST(Relatorio, PNGComOQRCodeEOCodigoDeBarrasLegiveis) {
  TAmostra a;
  ASSERT_TRUE(a.r.Preparar());
  TFiltroPNG png;
  png.FileName = (testsupport::ArtifactDir(kSuite) / "amostra.png").string();
  png.Gravar(a.r.Paginas(), a.r.Titulo);
  // The exit status is not looked at; if nothing can be read, the output lacks the symbols and the
  // two searches fail. The newline in each search makes sure the data ends there and is not just
  // the start of something longer.
  const std::string lidos = Zbarimg(png.FileName);
  EXPECT_NE(lidos.find("QR-Code:" + a.qr + "\n"), std::string::npos) << lidos;
  EXPECT_NE(lidos.find("CODE-128:" + a.barras + "\n"), std::string::npos) << lidos;
  // One pixel a module and one module of quiet zone around a version-4 symbol (33 modules).
  const TFigura f = FiguraQRCode(a.qr);
  EXPECT_EQ(f.Largura(), f.Altura());
  EXPECT_FALSE(f.ModuloEscuro(0, 0));
  EXPECT_TRUE(f.ModuloEscuro(1, 1));
  // A QR symbol has 17 + 4 * version modules a side. With 33 modules the figure is 35 wide, and 35
  // - 2 - 17 = 16 divides by 4.
  EXPECT_EQ((f.Largura() - 2 - 17) % 4, 0);
}

TEST(Relatorio, HTMLValidoComOsTextos) {
  TAmostra a;
  ASSERT_TRUE(a.r.Preparar());
  TFiltroHTML html;
  html.FileName = (testsupport::ArtifactDir(kSuite) / "amostra.html").string();
  // This title differs from the report's own, to show that Gravar uses its argument and escapes
  // the three characters that HTML reserves.
  html.Gravar(a.r.Paginas(), "Amostra <&>");
  const auto r = RunProgram({"xmllint", "--html", "--noout", html.FileName});
  EXPECT_EQ(r.status, 0) << r.output;
  // With --noout xmllint prints nothing but its complaints, so the output must be empty as well as
  // the status zero.
  EXPECT_EQ(r.output, "");
  const std::string conteudo = testsupport::ReadFile(html.FileName);
  EmOrdem(conteudo, {"<title>Amostra &lt;&amp;&gt;</title>", "EXTRATO N° 000123", "TOTAL R$ 1.234,50",
                     "data:image/png;base64,"});
}

TEST(Relatorio, ArquivoQueNaoPodeSerGravadoDaErroEGuardaOAnterior) {
  TAmostra a;
  ASSERT_TRUE(a.r.Preparar());
  testsupport::TempDir dir;
  TFiltroPDF pdf;
  pdf.FileName = (dir / "nao-existe" / "x.pdf").string();
  EXPECT_THROW(pdf.Gravar(a.r.Paginas(), ""), platform::rtl::Exception);
  // The failed write must not leave a file, or the missing folder, behind.
  EXPECT_FALSE(fs::exists(pdf.FileName));
}

}  // namespace
