/*
 * Turns a tree of bands and controls into pages of plain drawing operations, and holds the font,
 * picture and text measuring that this needs. A print starts in TRelatorio::Preparar, which hands
 * the report to a TPreparacao; that sorts the bands, walks the records and prints band after band
 * at a running height. For a band it settles widths, runs the handlers, measures, breaks the page
 * if needed and only then draws, since a handler may change texts and sizes. Controls answer for
 * their natural size and add their own operations to the current page. Fonts are measured through
 * one shared cache, so wrapping, heights and alignment agree.
 */
#include "platform/report/Relatorio.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "platform/devices/TCodigoBarras.h"
#include "platform/devices/TZXingQRCode.h"
#include "platform/report/QtRelatorio.h"
#include "platform/rtl/Exception.h"

namespace platform::report {

namespace {

// Delphi's MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

// Joins the lines without a blank: "ab", line break, "cd" is measured as "abcd".
std::string SemQuebras(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  for (char c : texto)
    if (c != '\r' && c != '\n') r += c;
  return r;
}

// The text's own lines (CR LF, LF or a lone CR end a line).
std::vector<std::string> Paragrafos(std::string_view texto) {
  // There is one more line than there are breaks, so an empty text gives one empty line and "a\n"
  // gives "a" and "".
  std::vector<std::string> r;
  std::size_t i = 0;
  while (true) {
    std::size_t f = texto.find_first_of("\r\n", i);
    r.emplace_back(texto.substr(i, f == std::string_view::npos ? std::string_view::npos : f - i));
    if (f == std::string_view::npos) break;
    i = f + 1;
    // The LF of a CR LF pair belongs to the same break; without this step the pair would yield an
    // extra empty line.
    if (texto[f] == '\r' && i < texto.size() && texto[i] == '\n') ++i;
  }
  return r;
}

// Steps over UTF-8 continuation bytes (10xxxxxx), so that a cut never falls inside an accented
// letter. Expects i to be below the size.
std::size_t ProximoCaractere(std::string_view s, std::size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// One paragraph broken at blanks to fit the width; a word wider than the width is cut by characters.
void Quebrar(const TFonte& fonte, const std::string& paragrafo, double largura, std::vector<std::string>& linhas) {
  // A blank line must still take up a line's height.
  if (paragrafo.empty()) {
    linhas.emplace_back();
    return;
  }
  std::string linha;
  std::size_t i = 0;
  while (i < paragrafo.size()) {
    std::size_t fim = paragrafo.find(' ', i);
    if (fim == std::string::npos) fim = paragrafo.size();
    std::string palavra = paragrafo.substr(i, fim - i);
    std::string tentativa = linha.empty() ? palavra : linha + " " + palavra;
    // Greedy filling: the line plus the next word is measured as a whole, and the word joins only
    // if the sum still fits.
    if (LarguraTexto(fonte, tentativa) <= largura) {
      linha = std::move(tentativa);
    } else {
      if (!linha.empty()) linhas.push_back(std::move(linha));
      // A moved-from string has no guaranteed content, and the code below relies on an empty line.
      linha.clear();
      // The word alone: cut where it stops fitting (at least one character per line).
      while (!palavra.empty() && LarguraTexto(fonte, palavra) > largura) {
        // Taking the first character without measuring guarantees progress; with a width narrower
        // than one character the loop would otherwise never end.
        std::size_t corte = ProximoCaractere(palavra, 0);
        // Finds the longest prefix that fits. If three characters fit, "abcdefgh" gives the lines
        // "abc" and "def", and "gh" is left over.
        for (std::size_t j = corte; j < palavra.size(); j = ProximoCaractere(palavra, j)) {
          std::size_t k = ProximoCaractere(palavra, j);
          if (LarguraTexto(fonte, std::string_view(palavra).substr(0, k)) > largura) break;
          corte = k;
        }
        linhas.push_back(palavra.substr(0, corte));
        palavra.erase(0, corte);
      }
      // The rest of a cut word opens the current line, so the following words may still join it.
      linha = std::move(palavra);
    }
    i = fim + 1;
    if (fim == paragrafo.size()) break;
  }
  linhas.push_back(std::move(linha));
}

}  // namespace

// ---- fonts ------------------------------------------------------------------------------------

int TFonte::Tamanho() const { return MulDiv(Altura, 72, 96); }

// Altura is in pixels at 96 per inch, so both directions round: 8 points give 10.67, stored as 11,
// and Tamanho turns 11 back into 8.25, read as 8.
void TFonte::SetTamanho(int pontos) { Altura = MulDiv(pontos, 96, 72); }

void GarantirAplicacao() {
  // An application made by the host program is kept; Qt allows only one per process.
  if (QGuiApplication::instance()) return;
  // Has to happen before the application is built, because Qt picks its platform plugin then. A
  // platform chosen in the environment wins.
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt keeps references to argc and argv for as long as the application lives, hence static
  // storage.
  static int argc = 1;
  static char nome[] = "lumivendo";
  static char* argv[] = {nome, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

namespace {

// A font ready for use with its metrics. usavel false makes the measuring functions fall back to
// values that need no font.
struct TFonteCache {
  QFont fonte;
  QFontMetricsF metricas;
  bool usavel;
};

// Looks a font up by everything that affects its measures, for example "Arial|11|n--" for bold;
// the colour is left out because it changes no width. Entries are never removed, and an
// unordered_map keeps its elements in place when it grows, so the references handed out stay
// valid.
TFonteCache& Cache(const TFonte& f) {
  static std::unordered_map<std::string, TFonteCache> cache;
  std::string chave = f.Nome + '|' + std::to_string(f.Altura) + '|' + (f.Negrito ? 'n' : '-') + (f.Italico ? 'i' : '-') +
                      (f.Sublinhado ? 's' : '-');
  auto it = cache.find(chave);
  if (it != cache.end()) return it->second;
  // Must come before the first QFont and its metrics, which need a running GUI application.
  GarantirAplicacao();
  std::string familia = f.Nome;
  if (familia == "Arial") familia = "Liberation Sans";
  else if (familia == "Courier New") familia = "Liberation Mono";
  else if (familia == "Lucida Console") familia = "DejaVu Sans Mono";
  QFont q(Q(familia));
  // Qt refuses a pixel size of 0 or less.
  q.setPixelSize(std::max(1, f.Altura));
  q.setBold(f.Negrito);
  q.setItalic(f.Italico);
  q.setUnderline(f.Sublinhado);
  q.setHintingPreference(QFont::PreferNoHinting);
  q.setKerning(false);
  // A machine without any font still answers with a built-in face that draws nothing readable.
  const bool usavel = !QFontInfo(q).family().isEmpty();
  return cache.emplace(chave, TFonteCache{q, QFontMetricsF(q), usavel}).first->second;
}

}  // namespace

const QFont& FonteQt(const TFonte& fonte) { return Cache(fonte).fonte; }

bool FonteUsavel(const TFonte& fonte) { return Cache(fonte).usavel; }

// Width in report pixels. Without a usable font it is 0, so Quebrar then finds that everything
// fits and wraps nothing.
double LarguraTexto(const TFonte& fonte, std::string_view texto) {
  TFonteCache& c = Cache(fonte);
  if (!c.usavel) return 0;
  if (texto.find_first_of("\r\n") != std::string_view::npos) return c.metricas.horizontalAdvance(Q(SemQuebras(texto)));
  return c.metricas.horizontalAdvance(Q(texto));
}

int AlturaLinha(const TFonte& fonte) {
  TFonteCache& c = Cache(fonte);
  if (!c.usavel) return std::max(1, fonte.Altura);
  // The small subtraction absorbs floating-point noise: 13.0000001 stays 13 instead of becoming
  // 14. The minimum of 1 keeps lines from piling up at the same height.
  return std::max(1, static_cast<int>(std::ceil(c.metricas.height() - 1e-6)));
}

// ---- pictures ---------------------------------------------------------------------------------

TFigura::TFigura() = default;
TFigura::~TFigura() = default;
// Copies share one Impl. The loading methods put a new Impl in place and never alter the old one,
// so a figure already copied onto a page keeps its picture when the control loads another.
TFigura::TFigura(const TFigura&) = default;
TFigura& TFigura::operator=(const TFigura&) = default;

// A figure holds either an image or a grid of modules; an Impl with neither also counts as empty.
bool TFigura::Vazia() const { return !impl_ || (impl_->imagem.isNull() && impl_->modulos.empty()); }

// For a module grid the size is counted in modules, not pixels, so such a figure is normally
// stretched or scaled when drawn.
int TFigura::Largura() const {
  if (Vazia()) return 0;
  return impl_->modulos.empty() ? impl_->imagem.width() : impl_->colunas;
}

int TFigura::Altura() const {
  if (Vazia()) return 0;
  return impl_->modulos.empty() ? impl_->imagem.height() : impl_->linhas;
}

void TFigura::Limpar() { impl_.reset(); }

// The old picture goes first: after a failed load the figure is empty and does not show the
// previous one.
bool TFigura::CarregarArquivo(const std::string& caminho) {
  impl_.reset();
  GarantirAplicacao();
  QImage img;
  if (!img.load(Q(caminho)) || img.isNull()) return false;
  auto i = std::make_shared<Impl>();
  i->imagem = std::move(img);
  impl_ = std::move(i);
  return true;
}

// Same rule as CarregarArquivo: empty or unreadable data leave an empty figure and return false.
bool TFigura::CarregarDados(std::string_view dados) {
  impl_.reset();
  if (dados.empty()) return false;
  GarantirAplicacao();
  QImage img;
  if (!img.loadFromData(reinterpret_cast<const uchar*>(dados.data()), static_cast<int>(dados.size())) || img.isNull())
    return false;
  auto i = std::make_shared<Impl>();
  i->imagem = std::move(img);
  impl_ = std::move(i);
  return true;
}

// The modules come row by row, colunas to a row. A count that does not match colunas times linhas
// leaves the figure empty, which is what lets ModuloEscuro index without a further check.
void TFigura::DefinirModulos(int colunas, int linhas, const std::vector<bool>& modulos) {
  impl_.reset();
  if (colunas <= 0 || linhas <= 0 || modulos.size() != static_cast<std::size_t>(colunas) * static_cast<std::size_t>(linhas))
    return;
  auto i = std::make_shared<Impl>();
  i->colunas = colunas;
  i->linhas = linhas;
  i->modulos = modulos;
  impl_ = std::move(i);
}

bool TFigura::EhModulos() const { return impl_ && !impl_->modulos.empty(); }

// Anything outside the grid is light. In a grid 21 wide, column 2 of row 1 is element 1 * 21 + 2 =
// 23.
bool TFigura::ModuloEscuro(int coluna, int linha) const {
  if (!EhModulos() || coluna < 0 || linha < 0 || coluna >= impl_->colunas || linha >= impl_->linhas) return false;
  return impl_->modulos[static_cast<std::size_t>(linha) * static_cast<std::size_t>(impl_->colunas) +
                        static_cast<std::size_t>(coluna)];
}

// The grid includes a quiet zone of one module. IsBlack takes the row first, whereas ModuloEscuro
// takes the column first.
TFigura FiguraQRCode(const std::string& texto) {
  devices::TZXingQRCode qr;
  qr.SetEncoding(devices::TQRCodeEncoding::qrUTF8NoBOM);
  qr.SetQuietZone(1);
  qr.SetData(texto);
  const int n = qr.Rows();
  std::vector<bool> m(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) m[static_cast<std::size_t>(y * n + x)] = qr.IsBlack(y, x);
  TFigura f;
  f.DefinirModulos(n, n, m);
  return f;
}

// ---- the layout of one print ------------------------------------------------------------------

class TPreparacao {
 public:
  explicit TPreparacao(TRelatorio& r) : r_(r) {}

  // Meant for one run per object: the footer height is added up from 0 and is not reset. The
  // result is false when the report is invisible or its BeforePrint declines.
  bool Executar(TPaginas& paginas);
  // Goes to the last page, so NovaPagina must have run before anything is drawn.
  void Adicionar(TOperacaoPagina op) { paginas_->back().Operacoes.push_back(std::move(op)); }

  // A child's box in pixels, relative to the top left corner of its container.
  struct TRet {
    TControle* c;
    int x, y, w, h;
  };

  // Visible is the lasting setting; imprimir_ is the verdict of BeforePrint for the current print
  // alone.
  static bool Imprime(const TControle& c) { return c.Visible && c.imprimir_; }
  static int AlturaDe(const TControle& c, int largura) { return c.AutoSize ? c.AlturaNatural(largura) : c.Height; }
  // The content height of a container at a width; with rets, where each child goes in a box of
  // that width and the given height.
  static int Arranjar(const TControle& c, int largura, int altura, std::vector<TRet>* rets);
  static void ArrumarLarguras(TControle& c, int largura);
  static void ExecutarBeforePrint(TControle& c);
  void Desenhar(const TControle& c, double x, double y, int w, int h);

 private:
  void ImprimirSecao(TSecao& s, bool relatorio);
  void ImprimirGrupo(TGrupoDetalhe& g);
  void ImprimirBanda(TBanda& b, bool podeQuebrar = true);
  void NovaPagina();
  void FecharPagina();
  double Limite() const;

  TRelatorio& r_;
  // Belongs to the caller; null until Executar starts.
  TPaginas* paginas_ = nullptr;
  int largura_ = 0;
  // Pixels from the page's corner: left edge of the bands, top of the next band, end of the page
  // headers; then the total height kept free for footers.
  double x0_ = 0, y_ = 0, topoConteudo_ = 0, alturaRodapes_ = 0;
  // continuo_ means a single page as long as its content; emRodape_ is set while footers print, so
  // that they cannot start a page break.
  bool continuo_ = false, emRodape_ = false;
  // Sorted once and used again for the headers and footers of each page.
  std::vector<TSecao::TItem> itensRelatorio_;
};

namespace {

// A detail group ranks as a detail band, so groups and detail bands mix by their Top.
int Ordem(const TSecao::TItem& i) {
  return static_cast<int>(i.Banda ? i.Banda->BandType : TTipoBanda::btDetalhe);
}

// Order is band type as the enum lists it, then Top, then creation. An item has either Banda or
// Grupo set, which is why the other one can be read without a test.
std::vector<TSecao::TItem> Ordenados(const TSecao& s) {
  std::vector<TSecao::TItem> r = s.Itens();
  std::stable_sort(r.begin(), r.end(), [](const TSecao::TItem& a, const TSecao::TItem& b) {
    const int ta = Ordem(a), tb = Ordem(b);
    if (ta != tb) return ta < tb;
    const int pa = a.Banda ? a.Banda->Top : a.Grupo->Top, pb = b.Banda ? b.Banda->Top : b.Grupo->Top;
    if (pa != pb) return pa < pb;
    return a.Ordem < b.Ordem;
  });
  return r;
}

}  // namespace

// Measures and places children without changing them. The first pass gives side children their
// widths, the second gives the rest theirs and asks for heights, and with rets the boxes follow.
// The order of rets is also the drawing order: top children, bottom children, then the others,
// later ones painting over earlier ones.
int TPreparacao::Arranjar(const TControle& c, int largura, int altura, std::vector<TRet>* rets) {
  struct TK {
    TControle* c;
    int x = 0, w = 0, h = 0;
  };
  std::vector<TK> ks;
  ks.reserve(c.controles_.size());
  // Edges of the strip still free between the left and right children.
  int esquerda = 0, direita = largura;
  for (const auto& k : c.controles_) {
    if (!Imprime(*k)) continue;
    TK t{k.get()};
    switch (k->Align) {
      case TAlinhamento::alTopo:
      case TAlinhamento::alBase:
        t.x = 0;
        t.w = largura;
        break;
      case TAlinhamento::alEsquerda:
        // Only a childless control is asked for a natural width; a container keeps its Width even
        // with AutoSize.
        t.w = k->AutoSize && k->controles_.empty() ? k->LarguraNatural() : k->Width;
        t.x = esquerda;
        esquerda += t.w;
        break;
      case TAlinhamento::alDireita:
        t.w = k->AutoSize && k->controles_.empty() ? k->LarguraNatural() : k->Width;
        direita -= t.w;
        t.x = direita;
        break;
      case TAlinhamento::alCliente:
      // A client child needs the strip left by all side children, including later ones, so its
      // width waits for the second pass.
      case TAlinhamento::alNenhum:
        break;
    }
    ks.push_back(t);
  }
  int soma = 0, meio = 0, livres = 0;
  for (TK& t : ks) {
    const TControle& k = *t.c;
    if (k.Align == TAlinhamento::alCliente) {
      t.x = esquerda;
      t.w = std::max(0, direita - esquerda);
    } else if (k.Align == TAlinhamento::alNenhum) {
      t.w = k.AutoSize && k.controles_.empty() ? k.LarguraNatural() : k.Width;
      // Anchored to the right, the child ends at the container's edge and its Left is ignored.
      t.x = k.AncoraDireita ? largura - t.w : k.Left;
    }
    // Needs the final width, since wrapped text grows taller as it gets narrower.
    t.h = AlturaDe(k, t.w);
    switch (k.Align) {
      case TAlinhamento::alTopo:
      case TAlinhamento::alBase:
        soma += t.h;
        break;
      case TAlinhamento::alEsquerda:
      case TAlinhamento::alDireita:
      case TAlinhamento::alCliente:
        meio = std::max(meio, t.h);
        break;
      case TAlinhamento::alNenhum:
        livres = std::max(livres, (k.AncoraBase ? 0 : k.Top) + t.h);
        break;
    }
  }
  // Stacked children add up, side by side ones count by the tallest, free ones by their lowest
  // edge. A top child of 4, side children of 10 and 6 and a free one at 12 with height 5 give
  // max(4 + 10, 17) = 17.
  const int natural = std::max(soma + meio, livres);
  if (!rets) return natural;
  const int H = altura < 0 ? natural : altura;
  int topo = 0;
  for (TK& t : ks)
    if (t.c->Align == TAlinhamento::alTopo) {
      rets->push_back({t.c, t.x, topo, t.w, t.h});
      topo += t.h;
    }
  // Bottom children stack upwards, the first one lowest: with H 30 and heights 5 and 4 they start
  // at 25 and 21.
  int base = H;
  for (TK& t : ks)
    if (t.c->Align == TAlinhamento::alBase) {
      base -= t.h;
      rets->push_back({t.c, t.x, base, t.w, t.h});
    }
  for (TK& t : ks) {
    switch (t.c->Align) {
      case TAlinhamento::alEsquerda:
      case TAlinhamento::alDireita:
      case TAlinhamento::alCliente:
        // Side and client children fill the whole space between the stacks, whatever their own
        // height; it is 0 when a fixed container is too low.
        rets->push_back({t.c, t.x, topo, t.w, std::max(0, base - topo)});
        break;
      case TAlinhamento::alNenhum:
        rets->push_back({t.c, t.x, t.c->AncoraBase ? H - t.h : t.c->Top, t.w, t.h});
        break;
      default:
        break;
    }
  }
  return natural;
}

// Unlike Arranjar this writes Width into the controls, so that handlers see the width they will
// print at. Free and side children keep their own.
void TPreparacao::ArrumarLarguras(TControle& c, int largura) {
  int esquerda = 0, direita = largura;
  for (auto& k : c.controles_) {
    if (!k->Visible) continue;
    switch (k->Align) {
      case TAlinhamento::alTopo:
      case TAlinhamento::alBase:
        k->Width = largura;
        break;
      case TAlinhamento::alEsquerda:
        esquerda += k->Width;
        break;
      case TAlinhamento::alDireita:
        direita -= k->Width;
        break;
      default:
        break;
    }
  }
  // A second loop, because a client's width depends on all side children, and nested containers
  // can be arranged only once their own width is known.
  for (auto& k : c.controles_) {
    if (!k->Visible) continue;
    if (k->Align == TAlinhamento::alCliente) k->Width = std::max(0, direita - esquerda);
    if (!k->controles_.empty()) ArrumarLarguras(*k, k->Width);
  }
}

void TPreparacao::ExecutarBeforePrint(TControle& c) {
  for (auto& k : c.controles_) {
    // Reset at each print; otherwise a child suppressed for one record would stay away for the
    // following ones.
    k->imprimir_ = true;
    // The handler of an invisible control does not run, so it cannot make itself visible again.
    // Refusing through the flag lasts for one print only.
    if (!k->Visible) continue;
    if (k->BeforePrint) k->BeforePrint(*k, k->imprimir_);
    if (k->imprimir_ && !k->controles_.empty()) ExecutarBeforePrint(*k);
  }
}

// Paints the control first and its children over it, arranging them again for the height really
// granted.
void TPreparacao::Desenhar(const TControle& c, double x, double y, int w, int h) {
  c.Desenhar(*this, x, y, w, h);
  if (c.controles_.empty()) return;
  std::vector<TRet> rets;
  Arranjar(c, w, h, &rets);
  for (const TRet& r : rets) Desenhar(*r.c, x + r.x, y + r.y, r.w, r.h);
}

bool TPreparacao::Executar(TPaginas& paginas) {
  // Pages of an earlier print are dropped even if this one is then declined.
  paginas.clear();
  paginas_ = &paginas;
  bool imprimir = true;
  // Runs before paper, margins and bands are read, so the handler may still change them.
  if (r_.BeforePrint) r_.BeforePrint(r_, imprimir);
  if (!imprimir || !r_.Visible) return false;
  largura_ = r_.LarguraUtil();
  continuo_ = r_.AlturaIlimitada;
  x0_ = r_.MargemEsquerda * kPixelsPorMilimetro;
  itensRelatorio_ = Ordenados(r_);
  // The footers' room on fixed pages, as they stand before their handlers run.
  for (const auto& it : itensRelatorio_)
    if (it.Banda && it.Banda->BandType == TTipoBanda::btRodape && it.Banda->Visible) {
      ArrumarLarguras(*it.Banda, largura_);
      alturaRodapes_ += AlturaDe(*it.Banda, largura_);
    }
  // Needs the sorted items and the footer room from above: the new page prints its headers from
  // the former, and page breaks depend on the latter.
  NovaPagina();
  ImprimirSecao(r_, true);
  FecharPagina();
  return true;
}

// Prints one level of data: the report itself or, by recursion through ImprimirGrupo, a detail
// group. For the report, page headers and footers are left to NovaPagina and FecharPagina; in a
// group those bands print once, around its records.
void TPreparacao::ImprimirSecao(TSecao& s, bool relatorio) {
  const std::vector<TSecao::TItem> itens = relatorio ? itensRelatorio_ : Ordenados(s);
  auto bandas = [&](TTipoBanda tipo) {
    for (const auto& it : itens)
      if (it.Banda && it.Banda->BandType == tipo) ImprimirBanda(*it.Banda);
  };
  // Group headers in print order, so the outermost comes first.
  std::vector<TBanda*> grupos;
  for (const auto& it : itens)
    if (it.Banda && it.Banda->BandType == TTipoBanda::btCabecalhoGrupo) grupos.push_back(it.Banda);
  std::vector<std::string> valores(grupos.size());
  // Footers of the open groups from the innermost out to group `de`.
  auto fechaGrupos = [&](std::size_t de) {
    for (std::size_t i = grupos.size(); i-- > de;)
      if (grupos[i]->FooterBand) ImprimirBanda(*grupos[i]->FooterBand);
  };
  bandas(TTipoBanda::btTitulo);
  if (!relatorio) bandas(TTipoBanda::btCabecalho);
  bool algum = false;
  // OnDataRecord is asked with 1, 2, 3 and so on until it says no. Without it the details print
  // exactly once.
  for (int rec = 1;; ++rec) {
    const bool registro = s.OnDataRecord ? s.OnDataRecord(rec) : rec == 1;
    if (!registro) break;
    // The outermost group whose value changed ends, with the groups inside it.
    std::size_t quebra = grupos.size();
    // Every expression is evaluated even after a break is found, to keep valores current. With
    // city and day as groups, going from (A, 1) to (A, 2) breaks at 1, the day alone; going to (B,
    // 2) breaks at 0 and reopens the day too, though its value is the same.
    for (std::size_t i = 0; i < grupos.size(); ++i) {
      std::string v = grupos[i]->Expressao ? grupos[i]->Expressao() : std::string();
      if (quebra == grupos.size() && (!algum || v != valores[i])) quebra = i;
      valores[i] = std::move(v);
    }
    // Nothing is open before the first record. These footers print when the next record has
    // already been asked for.
    if (algum) fechaGrupos(quebra);
    for (std::size_t i = quebra; i < grupos.size(); ++i) ImprimirBanda(*grupos[i]);
    algum = true;
    for (const auto& it : itens) {
      if (it.Grupo)
        ImprimirGrupo(*it.Grupo);
      else if (it.Banda->BandType == TTipoBanda::btDetalhe)
        ImprimirBanda(*it.Banda);
    }
  }
  // The last record's groups are still open here. With no record at all there are no group bands,
  // yet title and summary print.
  if (algum) fechaGrupos(0);
  bandas(TTipoBanda::btSumario);
  if (!relatorio) bandas(TTipoBanda::btRodape);
}

void TPreparacao::ImprimirGrupo(TGrupoDetalhe& g) {
  if (!g.Visible) return;
  bool imprimir = true;
  if (g.BeforePrint) g.BeforePrint(g, imprimir);
  if (imprimir) ImprimirSecao(g, false);
}

// Where the footers begin on a fixed page, which is as far as other bands may reach. Paper of 297
// mm with a 10 mm bottom margin and no footers gives 287 mm, in pixels.
double TPreparacao::Limite() const {
  return r_.AlturaPapelMm * kPixelsPorMilimetro - r_.MargemInferior * kPixelsPorMilimetro - alturaRodapes_;
}

void TPreparacao::ImprimirBanda(TBanda& b, bool podeQuebrar) {
  if (!b.Visible) return;
  b.Width = largura_;
  ArrumarLarguras(b, largura_);
  b.imprimir_ = true;
  if (b.BeforePrint) b.BeforePrint(b, b.imprimir_);
  if (!b.imprimir_) return;
  ExecutarBeforePrint(b);
  // Repeated because the handlers may have hidden side children or changed widths.
  ArrumarLarguras(b, largura_);
  const int h = b.AutoSize ? Arranjar(b, largura_, -1, nullptr) : b.Height;
  // A band is moved whole, never split. The test against topoConteudo_ lets one taller than the
  // page print at the top of a page; without it empty pages would follow without end. The handlers
  // ran before this point, so they do not run twice for a moved band.
  if (!continuo_ && podeQuebrar && !emRodape_ && y_ + h > Limite() && y_ > topoConteudo_) {
    FecharPagina();
    NovaPagina();
  }
  Desenhar(b, x0_, y_, largura_, h);
  y_ += h;
  if (b.AfterPrint) b.AfterPrint(b);
}

void TPreparacao::NovaPagina() {
  TPagina p;
  p.LarguraMm = r_.LarguraPapelMm;
  p.AlturaMm = r_.AlturaPapelMm;
  p.MargemEsquerda = r_.MargemEsquerda;
  p.MargemSuperior = r_.MargemSuperior;
  p.MargemDireita = r_.MargemDireita;
  p.MargemInferior = r_.MargemInferior;
  paginas_->push_back(std::move(p));
  // Set before the headers print, so that their handlers already find the new page's number.
  r_.paginaAtual_ = static_cast<int>(paginas_->size());
  y_ = r_.MargemSuperior * kPixelsPorMilimetro;
  for (const auto& it : itensRelatorio_)
    if (it.Banda && it.Banda->BandType == TTipoBanda::btCabecalho) ImprimirBanda(*it.Banda, false);
  // Taken after the headers: a band at this height is the first on its page.
  topoConteudo_ = y_;
}

void TPreparacao::FecharPagina() {
  emRodape_ = true;
  if (!continuo_) {
    // Footers stand on the page's foot: they start where their room begins.
    y_ = std::max(y_, Limite());
  }
  // Printed without leave to break the page, as a break here would call FecharPagina again.
  for (const auto& it : itensRelatorio_)
    if (it.Banda && it.Banda->BandType == TTipoBanda::btRodape) ImprimirBanda(*it.Banda, false);
  emRodape_ = false;
  if (continuo_) {
    // The paper ends below the last band: content down to 120 mm and a bottom margin of 2 mm make
    // a page of 122 mm.
    paginas_->back().AlturaMm = (y_ + r_.MargemInferior * kPixelsPorMilimetro) / kPixelsPorMilimetro;
    paginas_->back().Continua = true;
  }
}

// ---- controls ---------------------------------------------------------------------------------

namespace {

TOperacaoPagina Operacao(TOperacaoPagina::TTipo tipo, double x, double y, double largura, double altura, TCor cor) {
  TOperacaoPagina op;
  op.Tipo = tipo;
  op.X = x;
  op.Y = y;
  op.Largura = largura;
  op.Altura = altura;
  op.Cor = cor;
  return op;
}

}  // namespace

// The parent is only pointed to; ownership runs downwards, through controles_.
TControle::TControle(TControle* pai, std::string nome) : nome_(std::move(nome)), pai_(pai) {}

TControle::~TControle() = default;

// Searches depth first, starting with the control itself. Case matters, and with duplicate names
// the first one found wins.
TControle* TControle::Procurar(std::string_view nome) {
  if (nome_ == nome) return this;
  for (auto& c : controles_)
    if (TControle* r = c->Procurar(nome)) return r;
  return nullptr;
}

int TControle::LarguraNatural() const { return Width; }

// A container is as high as its arranged children need at this width; a plain control keeps its
// Height.
int TControle::AlturaNatural(int largura) const {
  if (controles_.empty()) return Height;
  return TPreparacao::Arranjar(*this, largura, -1, nullptr);
}

// Fills the background. Derived controls call it first, so that their content lies on top.
void TControle::Desenhar(TPreparacao& p, double x, double y, int largura, int altura) const {
  if (Transparente || largura <= 0 || altura <= 0) return;
  p.Adicionar(Operacao(TOperacaoPagina::TTipo::Retangulo, x, y, largura, altura, Cor));
}

// Measuring and drawing ask for the same lines several times per print, so the last result is
// kept. Whatever influences the breaks must be part of this comparison, or old lines would be
// printed.
std::vector<std::string> TControleTexto::Linhas(int largura) const {
  const std::string& texto = Texto();
  if (largura == cacheLargura_ && WordWrap == cacheQuebra_ && Font == cacheFonte_ && texto == cacheTexto_)
    return cacheLinhas_;
  std::vector<std::string> r;
  for (std::string& p : Paragrafos(texto)) {
    if (WordWrap && largura > 0)
      Quebrar(Font, p, largura, r);
    else
      r.push_back(std::move(p));
  }
  cacheTexto_ = texto;
  cacheFonte_ = Font;
  cacheLargura_ = largura;
  cacheQuebra_ = WordWrap;
  cacheLinhas_ = r;
  return r;
}

// With wrapping the width decides the lines, so it cannot be derived from them; without it the
// widest line counts, rounded up.
int TControleTexto::LarguraNatural() const {
  if (WordWrap) return Width;
  double w = 0;
  for (const std::string& l : Paragrafos(Texto())) w = std::max(w, LarguraTexto(Font, l));
  return static_cast<int>(std::ceil(w - 1e-6));
}

int TControleTexto::AlturaNatural(int largura) const {
  return static_cast<int>(Linhas(largura).size()) * AlturaLinha(Font);
}

void TControleTexto::Desenhar(TPreparacao& p, double x, double y, int largura, int altura) const {
  TControle::Desenhar(p, x, y, largura, altura);
  const int lh = AlturaLinha(Font);
  const std::vector<std::string> linhas = Linhas(largura);
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    const double topo = static_cast<double>(i) * lh;
    // A control of fixed height drops lines that start below its box, but a line that starts
    // inside is drawn whole: with lines of 13 and a height of 30, those at 0, 13 and 26 stay and
    // the one at 39 goes.
    if (!AutoSize && topo >= altura) break;
    // An empty line needs no operation; its place is kept because the position comes from the
    // index.
    if (linhas[i].empty()) continue;
    TOperacaoPagina op;
    op.Tipo = TOperacaoPagina::TTipo::Texto;
    op.Largura = LarguraTexto(Font, linhas[i]);
    op.Altura = lh;
    switch (Alignment) {
      case TAlinhamentoTexto::atEsquerda: op.X = x; break;
      case TAlinhamentoTexto::atDireita: op.X = x + largura - op.Largura; break;
      case TAlinhamentoTexto::atCentro: op.X = x + (largura - op.Largura) / 2; break;
    }
    op.Y = y + topo;
    op.Texto = linhas[i];
    op.Fonte = Font;
    op.Cor = Font.Cor;
    p.Adicionar(std::move(op));
  }
}

TRotulo::TRotulo(TControle* pai, std::string nome) : TControleTexto(pai, std::move(nome)) { AutoSize = true; }

// Because it wraps, AutoSize makes a memo grow in height only.
TMemo::TMemo(TControle* pai, std::string nome) : TControleTexto(pai, std::move(nome)) {
  AutoSize = true;
  WordWrap = true;
}

// One picture pixel, or one module, counts as one report pixel.
int TImagem::LarguraNatural() const { return Picture.Vazia() ? Width : Picture.Largura(); }

int TImagem::AlturaNatural(int) const { return Picture.Vazia() ? Height : Picture.Altura(); }

void TImagem::Desenhar(TPreparacao& p, double x, double y, int largura, int altura) const {
  TControle::Desenhar(p, x, y, largura, altura);
  if (Picture.Vazia() || largura <= 0 || altura <= 0) return;
  double w = Picture.Largura(), h = Picture.Altura();
  // Stretch takes precedence over Scaled and ignores proportions. Scaled uses the smaller ratio,
  // enlarging as well: 200 x 100 in a box of 50 x 50 takes 0.25 and becomes 50 x 25. The divisions
  // rely on the check for an empty picture above.
  if (Stretch) {
    w = largura;
    h = altura;
  } else if (Scaled) {
    const double escala = std::min(largura / w, altura / h);
    w *= escala;
    h *= escala;
  }
  TOperacaoPagina op = Operacao(TOperacaoPagina::TTipo::Figura, Center ? x + (largura - w) / 2 : x,
                                Center ? y + (altura - h) / 2 : y, w, h, cores::Preto);
  op.Figura = Picture;
  p.Adicionar(std::move(op));
}

void TDesenho::Desenhar(TPreparacao& p, double x, double y, int largura, int altura) const {
  TControle::Desenhar(p, x, y, largura, altura);
  auto linha = [&](double x1, double y1, double w, double h) {
    TOperacaoPagina op = Operacao(TOperacaoPagina::TTipo::Linha, x1, y1, w, h, CorTraco);
    op.Estilo = Estilo;
    op.Espessura = Espessura;
    p.Adicionar(std::move(op));
  };
  // The line runs through the middle of the height; any other shape draws the four sides of the
  // box.
  if (Forma == TFormaDesenho::fdLinhaHorizontal) {
    linha(x, y + altura / 2.0, largura, 0);
  } else {
    linha(x, y, largura, 0);
    linha(x, y + altura, largura, 0);
    linha(x, y, 0, altura);
    linha(x + largura, y, 0, altura);
  }
}

void TBarras::Desenhar(TPreparacao& p, double x, double y, int largura, int altura) const {
  TControle::Desenhar(p, x, y, largura, altura);
  if (Dados.empty() || altura <= 0) return;
  const devices::TCodigoBarras cb = devices::GerarCodigoBarras(devices::TTipoCodigoBarras::bcCode128, Dados);
  const int m = std::max(1, LarguraModulo);
  // Centred on the control; a code wider than the box sticks out equally on both sides.
  const double inicio = x + (largura - static_cast<double>(cb.Modulos.size()) * m) / 2;
  for (std::size_t i = 0; i < cb.Modulos.size();) {
    if (!cb.Modulos[i]) {
      ++i;
      continue;
    }
    // Neighbouring dark modules become one rectangle, so 1101 gives bars of 2 and 1 modules. This
    // saves operations and leaves no seams inside a bar.
    std::size_t j = i;
    while (j < cb.Modulos.size() && cb.Modulos[j]) ++j;
    p.Adicionar(Operacao(TOperacaoPagina::TTipo::Retangulo, inicio + static_cast<double>(i) * m, y,
                         static_cast<double>(j - i) * m, altura, cores::Preto));
    i = j;
  }
}

TBanda::TBanda(std::string nome, TTipoBanda tipo) : TPainel(nullptr, std::move(nome)), BandType(tipo) {}

// ---- sections and the report ------------------------------------------------------------------

TSecao::TSecao() = default;
TSecao::~TSecao() = default;

// The section owns the band; the returned pointer stays valid as the list grows, because the list
// holds pointers. The item's number breaks ties in Ordenados.
TBanda* TSecao::CriarBanda(std::string nome, TTipoBanda tipo) {
  bandas_.push_back(std::make_unique<TBanda>(std::move(nome), tipo));
  itens_.push_back({bandas_.back().get(), nullptr, static_cast<int>(itens_.size())});
  return bandas_.back().get();
}

TGrupoDetalhe* TSecao::CriarGrupo(std::string nome) {
  grupos_.push_back(std::make_unique<TGrupoDetalhe>(std::move(nome)));
  itens_.push_back({nullptr, grupos_.back().get(), static_cast<int>(itens_.size())});
  return grupos_.back().get();
}

TRelatorio::TRelatorio(std::string nome) : nome_(std::move(nome)) {}

TRelatorio::~TRelatorio() = default;

// A Width above 0 replaces the paper's width. Paper of 80 mm with margins of 2 and 2 leaves 76 mm,
// cut down to whole pixels and never negative.
int TRelatorio::LarguraUtil() const {
  const double w = Width > 0 ? Width : LarguraPapelMm * kPixelsPorMilimetro;
  return std::max(0, static_cast<int>(w - (MargemEsquerda + MargemDireita) * kPixelsPorMilimetro));
}

bool TRelatorio::Preparar() {
  // A fresh object per print, since its running totals start at 0.
  TPreparacao p(*this);
  return p.Executar(paginas_);
}

// Shifts a finished page without laying it out again, so lines are not wrapped anew and the right
// margin is only recorded. A margin of 0 or less keeps the present one.
void AlterarMargens(TPagina& pagina, double esquerda, double superior, double direita, double inferior) {
  const double dx = esquerda > 0 ? esquerda - pagina.MargemEsquerda : 0;
  const double dy = superior > 0 ? superior - pagina.MargemSuperior : 0;
  const double dInferior = inferior > 0 ? inferior - pagina.MargemInferior : 0;
  for (TOperacaoPagina& op : pagina.Operacoes) {
    op.X += dx * kPixelsPorMilimetro;
    op.Y += dy * kPixelsPorMilimetro;
  }
  if (esquerda > 0) pagina.MargemEsquerda = esquerda;
  if (superior > 0) pagina.MargemSuperior = superior;
  if (direita > 0) pagina.MargemDireita = direita;
  if (inferior > 0) pagina.MargemInferior = inferior;
  // A continuous page changes length with its margins: moving the top from 2 to 5 mm turns 122 mm
  // into 125.
  if (pagina.Continua) pagina.AlturaMm = std::max(1.0, pagina.AlturaMm + dy + dInferior);
}

// Gives the texts in drawing order, one line per text operation, so a wrapped memo yields several
// lines.
std::string TextoPaginas(const TPaginas& paginas) {
  std::string r;
  for (const TPagina& p : paginas)
    for (const TOperacaoPagina& op : p.Operacoes)
      if (op.Tipo == TOperacaoPagina::TTipo::Texto) r += op.Texto + "\n";
  return r;
}

}  // namespace platform::report
