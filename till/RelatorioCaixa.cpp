/*
 * Builds the pieces of a till listing page: fonts, labels, rules, frames, bands, the page header
 * and the page footer. Horizontal positions come in millimetres and pass through Mm, while
 * vertical ones are already report pixels, so the two units must not be mixed in a call. Prepara
 * sets the paper and margins and has to run before Banda and Rodape, which take their width from
 * the report's usable width. Cabecalho and Rodape hand back the labels whose text the caller fills
 * in.
 */
#include "till/RelatorioCaixa.h"

#include <cmath>

#include "platform/rtl/System.h"
#include "till/ApoioListagens.h"

namespace till::relatorio {

using namespace platform::report;

TFonte Fonte(bool negrito, int pontos) {
  TFonte f;
  f.Nome = "Arial";
  f.SetTamanho(pontos);
  f.Negrito = negrito;
  return f;
}

// Rounds to the nearest pixel; a plain cast would cut the fraction and shift labels to the left.
int Mm(double mm) { return static_cast<int>(std::lround(mm * kPixelsPorMilimetro)); }

int Linha(const TFonte& fonte) { return AlturaLinha(fonte) + 3; }

TRotulo* Rotulo(TControle* pai, const std::string& nome, double esquerda, double largura, int topo,
                const TFonte& fonte, TAlinhamentoTexto alinhamento, const std::string& texto) {
  auto* l = pai->Criar<TRotulo>(nome);
  // With automatic sizing off the label keeps the given width, which centring and right alignment
  // need as their box.
  l->AutoSize = false;
  l->Left = Mm(esquerda);
  l->Width = Mm(largura);
  l->Top = topo;
  l->Height = AlturaLinha(fonte);
  l->Font = fonte;
  l->Alignment = alinhamento;
  l->Caption = texto;
  return l;
}

TRotulo* RotuloAte(TControle* pai, const std::string& nome, double fim, double largura, int topo,
                   const TFonte& fonte, const std::string& texto) {
  // An end at 100 mm with a width of 30 mm puts the left edge at 70 mm.
  return Rotulo(pai, nome, fim - largura, largura, topo, fonte, TAlinhamentoTexto::atDireita, texto);
}

TDesenho* Regua(TControle* pai, const std::string& nome, int topo, double esquerda, double largura) {
  auto* d = pai->Criar<TDesenho>(nome);
  d->Left = Mm(esquerda);
  d->Top = topo;
  d->Height = 3;
  // A width of 0 takes what remains of the parent, so the parent's own width must be set before
  // the rule is made.
  d->Width = largura > 0 ? Mm(largura) : pai->Width - Mm(esquerda);
  return d;
}

TDesenho* Moldura(TControle* pai, const std::string& nome, double esquerda, double largura, int topo, int altura) {
  auto* d = pai->Criar<TDesenho>(nome);
  d->Forma = TFormaDesenho::fdRetangulo;
  d->Left = Mm(esquerda);
  d->Width = Mm(largura);
  d->Top = topo;
  d->Height = altura;
  return d;
}

// Drops one character at a time from the end and measures again; when not even one character fits,
// the result is empty.
std::string Cabe(const TFonte& fonte, const std::string& texto, double largura) {
  std::string t = texto;
  const double limite = largura * kPixelsPorMilimetro;
  while (!t.empty() && LarguraTexto(fonte, t) > limite) t = platform::rtl::Copy(t, 1, platform::rtl::Length(t) - 1);
  return t;
}

void Prepara(TRelatorio& r, const std::string& titulo, platform::data::TClientDataSet& dados) {
  r.LarguraPapelMm = 215.9;
  r.AlturaPapelMm = 279.4;
  r.MargemEsquerda = r.MargemDireita = r.MargemSuperior = 10;
  r.MargemInferior = 22.5;
  r.Titulo = titulo;
  // The preview opens maximised at the page's width.
  r.Zoom = TZoomVisualizacao::zvLarguraPagina;
  r.VisualizacaoMaximizada = true;
  // The first record rewinds the dataset, so a report run again starts from the top. An empty
  // dataset is at its end right after First, which yields no record at all. The dataset is held by
  // reference and must outlive the report.
  r.OnDataRecord = [&dados](int rec) {
    if (rec == 1)
      dados.First();
    else
      dados.Next();
    return !dados.Eof();
  };
}

TBanda* Banda(TSecao& secao, const TRelatorio& r, const std::string& nome, TTipoBanda tipo, int altura) {
  TBanda* b = secao.CriarBanda(nome, tipo);
  b->Width = r.LarguraUtil();
  b->Height = altura;
  return b;
}

TCabecalho Cabecalho(TBanda& banda) {
  const TFonte negrito = Fonte(true);
  const int largura = banda.Width;
  auto linha = [&](const std::string& nome, int topo, const std::string& texto) {
    auto* l = banda.Criar<TRotulo>(nome);
    l->AutoSize = false;
    l->Width = largura;
    l->Top = topo;
    l->Height = AlturaLinha(negrito);
    l->Font = negrito;
    l->Alignment = TAlinhamentoTexto::atCentro;
    l->Caption = texto;
    return l;
  };
  const int h = Linha(negrito);
  TCabecalho c{};
  c.qrLoja = linha("qrLoja", 0, "");
  linha("qrTitulo", h, "LISTAGEM DE CAIXA");
  c.qrPeriodo = linha("qrPeriodo", 2 * h, "");
  Regua(&banda, "qrRegraCabecalho", 3 * h);
  // With a line step of 15 the texts sit at 0, 15 and 30 and the rule at 45; the height of 49
  // covers the 3-pixel rule and one pixel below it.
  c.Altura = 3 * h + 4;
  return c;
}

TRotulo* Rodape(TRelatorio& r) {
  const TFonte f = Fonte();
  const int topo = 5;
  TBanda* b = Banda(r, r, "QRBand5", TTipoBanda::btRodape, topo + Linha(f));
  Regua(b, "qrRegraRodape", 0);
  auto* pagina = Rotulo(b, "qrPagina", 0, 40, topo, f, TAlinhamentoTexto::atEsquerda);
  Rotulo(b, "qrTextoUsuario", 70, 15, topo, f, TAlinhamentoTexto::atEsquerda, "Usuário: ");
  auto* usuario = Rotulo(b, "qrUsuario", 85, 50, topo, f, TAlinhamentoTexto::atEsquerda);
  // The usable width is in pixels and is turned back into millimetres because RotuloAte expects
  // its right edge in them.
  auto* quando = RotuloAte(b, "qrDataHora", r.LarguraUtil() / kPixelsPorMilimetro, 45, topo, f);
  // Page number and time are written as the band prints, since the page is not known while the
  // report is being built.
  b->BeforePrint = [&r, pagina, quando](TControle&, bool&) {
    pagina->Caption = "PÁGINA: " + std::to_string(r.PaginaAtual());
    quando->Caption = listagem::DataHoraImpressa(listagem::Agora());
  };
  return usuario;
}

}  // namespace till::relatorio
