// Banded reports: a report holds bands (title, page header, detail, summary, page footer) and detail
// groups fed by record handlers; bands hold panels and controls (labels, memos, pictures, rules, bar
// codes) placed by their alignment. Preparing runs the before-print handlers and lays the bands out
// on pages; the pages go to PDF, PNG, HTML or CSV, to the preview window or to the printer.
// Measures are report pixels, 96 per inch; paper sizes and margins are millimetres.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::report {

inline constexpr double kPixelsPorMilimetro = 3.7795275590551181103;

// 0xRRGGBB.
using TCor = std::uint32_t;
namespace cores {
inline constexpr TCor Preto = 0x000000;
inline constexpr TCor Branco = 0xFFFFFF;
inline constexpr TCor Vermelho = 0xFF0000;
inline constexpr TCor Prata = 0xC0C0C0;
}  // namespace cores

// A font by its character height in report pixels. Arial, Courier New and Lucida Console are drawn
// with Liberation Sans, Liberation Mono and DejaVu Sans Mono.
struct TFonte {
  std::string Nome = "Arial";
  int Altura = 11;
  bool Negrito = false;
  bool Italico = false;
  bool Sublinhado = false;
  TCor Cor = cores::Preto;

  // Size in points (at 96 pixels per inch), rounded as the height gives it.
  int Tamanho() const;
  void SetTamanho(int pontos);
  friend bool operator==(const TFonte&, const TFonte&) = default;
};

// Width of one line of text in the font, line breaks left out; 0 when no usable font is installed.
double LarguraTexto(const TFonte& fonte, std::string_view texto);
// Height of one line of text in the font (at least 1).
int AlturaLinha(const TFonte& fonte);

// A picture: raster (from a file or from bytes) or a grid of modules drawn as sharp squares (QR
// codes). Copies share the picture.
class TFigura {
 public:
  TFigura();
  ~TFigura();
  TFigura(const TFigura&);
  TFigura& operator=(const TFigura&);

  bool Vazia() const;
  int Largura() const;
  int Altura() const;
  void Limpar();
  // False (and empty) when the file is missing or holds no picture this machine can read.
  bool CarregarArquivo(const std::string& caminho);
  // The bytes of a picture file (PNG, JPEG, BMP ...); false (and empty) when they hold none.
  bool CarregarDados(std::string_view dados);
  // Modules row by row, true = dark; one pixel each.
  void DefinirModulos(int colunas, int linhas, const std::vector<bool>& modulos);
  bool EhModulos() const;
  bool ModuloEscuro(int coluna, int linha) const;

  struct Impl;
  const Impl* Dados() const { return impl_.get(); }

 private:
  std::shared_ptr<const Impl> impl_;
};

// The QR code of a text (UTF-8, encoded without a byte-order mark) at one pixel per module with a
// one-module quiet zone. Raises platform::rtl::Exception when the text does not fit a QR code.
TFigura FiguraQRCode(const std::string& texto);

enum class TAlinhamento { alNenhum, alTopo, alBase, alEsquerda, alDireita, alCliente };
enum class TAlinhamentoTexto { atEsquerda, atDireita, atCentro };
enum class TEstiloTraco { etSolido, etPontilhado };

class TPreparacao;

// Everything placed on a band: its place, alignment and before-print handler. A control owns the
// controls made inside it with Criar.
class TControle {
 public:
  TControle(TControle* pai, std::string nome);
  virtual ~TControle();
  TControle(const TControle&) = delete;
  TControle& operator=(const TControle&) = delete;

  const std::string& Nome() const { return nome_; }
  TControle* Pai() const { return pai_; }

  // Place inside the parent; Width follows the parent for top, bottom and client alignment, Height
  // follows it for left, right and client alignment.
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  TAlinhamento Align = TAlinhamento::alNenhum;
  // Without alignment: kept at the parent's right edge (Left ignored) or foot (Top ignored), where it
  // may stand over what the aligned controls hold.
  bool AncoraDireita = false;
  bool AncoraBase = false;
  bool Visible = true;
  // Sized by the content: text lines, the picture, the controls inside.
  bool AutoSize = false;
  // Background, painted unless Transparente.
  TCor Cor = cores::Branco;
  bool Transparente = true;
  // Runs before each print with PrintIt true; PrintIt false leaves the control (and what it holds)
  // out of that print.
  std::function<void(TControle& Sender, bool& PrintIt)> BeforePrint;

  // A new control inside this one, after the ones already there; owned by this one.
  template <class T>
  T* Criar(std::string nome) {
    auto c = std::make_unique<T>(this, std::move(nome));
    T* r = c.get();
    controles_.push_back(std::move(c));
    return r;
  }
  const std::vector<std::unique_ptr<TControle>>& Controles() const { return controles_; }
  // This control or one inside it with that name; null when none.
  TControle* Procurar(std::string_view nome);

 protected:
  friend class TPreparacao;
  // The width the content needs (AutoSize without alignment), and the height at a width.
  virtual int LarguraNatural() const;
  virtual int AlturaNatural(int largura) const;
  // Adds what this control draws (its children come after it).
  virtual void Desenhar(TPreparacao& p, double x, double y, int largura, int altura) const;

 private:
  std::string nome_;
  TControle* pai_;
  std::vector<std::unique_ptr<TControle>> controles_;
  bool imprimir_ = true;  // the before-print answer of the print in progress
};

// Text controls: lines broken at the text's line breaks and, with WordWrap, at the width.
class TControleTexto : public TControle {
 public:
  using TControle::TControle;
  TFonte Font;
  TAlinhamentoTexto Alignment = TAlinhamentoTexto::atEsquerda;
  bool WordWrap = false;

  // The printed lines at a width.
  std::vector<std::string> Linhas(int largura) const;
  virtual const std::string& Texto() const = 0;

 protected:
  int LarguraNatural() const override;
  int AlturaNatural(int largura) const override;
  void Desenhar(TPreparacao& p, double x, double y, int largura, int altura) const override;

 private:
  // The lines of the last width asked, kept while text, font and width stay.
  mutable std::string cacheTexto_;
  mutable TFonte cacheFonte_;
  mutable int cacheLargura_ = -1;
  mutable bool cacheQuebra_ = false;
  mutable std::vector<std::string> cacheLinhas_;
};

class TRotulo : public TControleTexto {
 public:
  TRotulo(TControle* pai, std::string nome);
  std::string Caption;
  const std::string& Texto() const override { return Caption; }
};

// Lines separated by line breaks; WordWrap and AutoSize on.
class TMemo : public TControleTexto {
 public:
  TMemo(TControle* pai, std::string nome);
  std::string Lines;
  const std::string& Texto() const override { return Lines; }
};

class TImagem : public TControle {
 public:
  using TControle::TControle;
  TFigura Picture;
  // Fill the box; keep the proportions inside the box (Scaled); centre the picture in the box.
  bool Stretch = false;
  bool Scaled = false;
  bool Center = false;

 protected:
  int LarguraNatural() const override;
  int AlturaNatural(int largura) const override;
  void Desenhar(TPreparacao& p, double x, double y, int largura, int altura) const override;
};

enum class TFormaDesenho { fdLinhaHorizontal, fdRetangulo };

// A rule across the box (at its middle) or a frame around it.
class TDesenho : public TControle {
 public:
  using TControle::TControle;
  TFormaDesenho Forma = TFormaDesenho::fdLinhaHorizontal;
  TEstiloTraco Estilo = TEstiloTraco::etSolido;
  int Espessura = 1;
  TCor CorTraco = cores::Preto;

 protected:
  void Desenhar(TPreparacao& p, double x, double y, int largura, int altura) const override;
};

// A CODE-128 bar code (digits in pairs, set C), as tall as the box and centred in it, LarguraModulo
// pixels per module; nothing is drawn for empty data. Raises platform::rtl::Exception at print time
// when the data cannot be encoded.
class TBarras : public TControle {
 public:
  using TControle::TControle;
  std::string Dados;
  int LarguraModulo = 1;

 protected:
  void Desenhar(TPreparacao& p, double x, double y, int largura, int altura) const override;
};

class TPainel : public TControle {
 public:
  using TControle::TControle;
};

// Title: once at the start; page header: at the top of each page (of a group: once at its start);
// detail: once per record; summary: after the last record; page footer: at the foot of each page
// (right after the content on continuous paper). Group header: before the first record and before
// each record whose group value (Expressao) differs from the record's before it; the group headers of
// a section nest in their print order, so a new value of an outer one starts the inner ones again.
// Group footer: after the last record of its header's group (its header's FooterBand), before the
// next group header and before the summary.
enum class TTipoBanda { btTitulo, btCabecalho, btDetalhe, btSumario, btRodape, btCabecalhoGrupo, btRodapeGrupo };

class TBanda : public TPainel {
 public:
  TBanda(std::string nome, TTipoBanda tipo);
  TTipoBanda BandType;
  // Group header: the group value of the current record (none: one group of every record).
  std::function<std::string()> Expressao;
  // Group header: the footer of its group, a group-footer band of the same section, or null.
  TBanda* FooterBand = nullptr;
  // Runs after the band was laid out on its page (not for a band left out).
  std::function<void(TBanda& Sender)> AfterPrint;
};

class TGrupoDetalhe;

// What holds bands and detail groups: a report, or a detail group inside one. Within the section
// they print by type, then by Top, then in the order they were made; a detail group counts as a
// detail band.
class TSecao {
 public:
  TSecao();
  virtual ~TSecao();
  TSecao(const TSecao&) = delete;
  TSecao& operator=(const TSecao&) = delete;

  TBanda* CriarBanda(std::string nome, TTipoBanda tipo);
  TGrupoDetalhe* CriarGrupo(std::string nome);

  // Asked before each record (1, 2, ...): true while there is one. Without it, one record.
  std::function<bool(int RecNo)> OnDataRecord;
  // Runs before the section prints with PrintIt true; false leaves it out.
  std::function<void(TSecao& Sender, bool& PrintIt)> BeforePrint;
  bool Visible = true;

  struct TItem {
    TBanda* Banda = nullptr;
    TGrupoDetalhe* Grupo = nullptr;
    int Ordem = 0;
  };
  const std::vector<TItem>& Itens() const { return itens_; }

 private:
  std::vector<std::unique_ptr<TBanda>> bandas_;
  std::vector<std::unique_ptr<TGrupoDetalhe>> grupos_;
  std::vector<TItem> itens_;
};

class TGrupoDetalhe : public TSecao {
 public:
  explicit TGrupoDetalhe(std::string nome) : nome_(std::move(nome)) {}
  const std::string& Nome() const { return nome_; }
  int Top = 0;

 private:
  std::string nome_;
};

// One drawing instruction of a prepared page, in report pixels from the page's top left.
struct TOperacaoPagina {
  enum class TTipo { Texto, Retangulo, Linha, Figura };
  TTipo Tipo = TTipo::Texto;
  double X = 0, Y = 0, Largura = 0, Altura = 0;  // text: the line's box; line: from (X,Y) by Largura
  std::string Texto;
  TFonte Fonte;
  TCor Cor = cores::Preto;
  TEstiloTraco Estilo = TEstiloTraco::etSolido;
  int Espessura = 1;
  TFigura Figura;
};

struct TPagina {
  double LarguraMm = 0;
  double AlturaMm = 0;
  // The margins the page was laid out with.
  double MargemEsquerda = 0, MargemSuperior = 0, MargemDireita = 0, MargemInferior = 0;
  // Continuous paper: as tall as its content.
  bool Continua = false;
  std::vector<TOperacaoPagina> Operacoes;
};

// Gives a prepared page new margins (millimetres; 0 or less keeps that margin): what it holds moves by
// the change of the left and top margins; a page of continuous paper grows or shrinks by the change of
// the top and bottom ones.
void AlterarMargens(TPagina& pagina, double esquerda, double superior, double direita, double inferior);

using TPaginas = std::vector<TPagina>;

// The texts of the pages in the order they were laid out, a line each.
std::string TextoPaginas(const TPaginas& paginas);

// Where a report is printed: the CUPS queue (empty: the default one), copies and two-sided print.
struct TImpressoraRelatorio {
  std::string Nome;
  int Copias = 1;
  bool Duplex = false;
};

// How the pages go onto the sheets: each on a sheet of its own size; scaled, PaginasPorFolha to an A4
// sheet in rows and columns; kept at their size one below another while they fit an A4 sheet; cut in
// A4 pieces when larger than the sheet.
enum class TModoFolhas { mfPagina, mfEscala, mfJuntar, mfDividir };

struct TOpcoesImpressao {
  TImpressoraRelatorio Impressora;
  // The print dialog first (printer, copies and pages chosen there).
  bool MostrarDialogo = false;
  TModoFolhas Folhas = TModoFolhas::mfPagina;
  int PaginasPorFolha = 1;
  // The job's title.
  std::string Titulo;
};

enum class TZoomVisualizacao { zvPercentual, zvPaginaInteira, zvLarguraPagina, zvVariasPaginas };

struct TOpcoesVisualizacao {
  // What the preview's print button does.
  TOpcoesImpressao Impressao;
  TZoomVisualizacao Zoom = TZoomVisualizacao::zvPaginaInteira;
  int Percentual = 100;  // zvPercentual
  bool Maximizada = true;
  // The spreadsheet (CSV) among the save types, after the PDF.
  bool SalvarPlanilha = false;
  // The window's caption; empty: the job's title.
  std::string Caption;
};

class TRelatorio : public TSecao {
 public:
  explicit TRelatorio(std::string nome = "");
  ~TRelatorio() override;

  const std::string& Nome() const { return nome_; }
  double LarguraPapelMm = 210;
  double AlturaPapelMm = 297;
  // Width in report pixels; 0 takes the paper's.
  int Width = 0;
  double MargemEsquerda = 10, MargemDireita = 10, MargemSuperior = 10, MargemInferior = 10;
  // Continuous paper: one page as tall as its content.
  bool AlturaIlimitada = false;
  // The job's title; the PDF's title.
  std::string Titulo;
  // Kept for callers that ask for it; this engine shows no progress window.
  bool MostrarProgresso = true;
  // The print dialog before printing, from the preview too.
  bool MostrarDialogoImpressao = false;
  TImpressoraRelatorio Impressora;
  // The preview: its zoom (ZoomPercentual for zvPercentual), maximised, the spreadsheet among the save
  // types, its caption (empty: the title).
  TZoomVisualizacao Zoom = TZoomVisualizacao::zvPaginaInteira;
  int ZoomPercentual = 100;
  bool VisualizacaoMaximizada = true;
  bool SalvarPlanilha = false;
  std::string CaptionVisualizacao;

  // Width inside the margins, in report pixels.
  int LarguraUtil() const;
  // While the report is prepared, the page being laid out (from 1); its handlers print it.
  int PaginaAtual() const { return paginaAtual_; }

  // Runs the handlers and lays the bands out; false when the report's before-print refused it
  // (no pages then). Handler errors pass through.
  bool Preparar();
  const TPaginas& Paginas() const { return paginas_; }

  // Prepares and shows the modal preview (VisualizarPaginas); true when printed from it, false also
  // when nothing was prepared.
  bool Visualizar();
  // Prepares and prints (ImprimirPaginas); false when nothing was prepared or the print dialog was
  // abandoned. Raises platform::rtl::Exception with the reason when it cannot print.
  bool Imprimir();
  // The print options of the fields above.
  TOpcoesImpressao OpcoesImpressao() const;

 private:
  friend class TPreparacao;
  std::string nome_;
  TPaginas paginas_;
  int paginaAtual_ = 0;
};

// Printed and shown.
bool ImprimirPaginas(const TPaginas& paginas, const TOpcoesImpressao& opcoes);
bool VisualizarPaginas(const TPaginas& paginas, const TOpcoesVisualizacao& opcoes);

// Writes prepared pages to a file. Raises platform::rtl::Exception when the file cannot be written;
// a file written before stays as it was until the new one is complete.
class TFiltroRelatorio {
 public:
  virtual ~TFiltroRelatorio() = default;
  std::string FileName;
  bool ShowProgress = true;
  virtual std::string Extensao() const = 0;
  virtual void Gravar(const TPaginas& paginas, const std::string& titulo) const = 0;
};

class TFiltroPDF : public TFiltroRelatorio {
 public:
  // The document's information; an empty Title takes the report's title, an empty Producer the
  // painter's own.
  std::string Title, Subject, Keywords, Author, Creator, Producer;
  std::string Extensao() const override { return ".pdf"; }
  void Gravar(const TPaginas& paginas, const std::string& titulo) const override;
};

// One HTML document (CSS2 positioning), pictures and codes as embedded PNG.
class TFiltroHTML : public TFiltroRelatorio {
 public:
  std::string Extensao() const override { return ".html"; }
  void Gravar(const TPaginas& paginas, const std::string& titulo) const override;
};

// The texts of the pages as a spreadsheet (CSV, UTF-8, lines ending in CR LF): each line of text (the
// texts of a page that share a top) is a row, its texts from left to right the cells, separated by
// Separador; a cell holding the separator, a quote or a line break is quoted.
class TFiltroCSV : public TFiltroRelatorio {
 public:
  char Separador = ';';
  std::string Extensao() const override { return ".csv"; }
  void Gravar(const TPaginas& paginas, const std::string& titulo) const override;
};

// A PNG per page: FileName, then "-2", "-3" ... before the extension for the pages after the first;
// Escala device pixels per report pixel.
class TFiltroPNG : public TFiltroRelatorio {
 public:
  int Escala = 4;
  std::string Extensao() const override { return ".png"; }
  void Gravar(const TPaginas& paginas, const std::string& titulo) const override;
};

}  // namespace platform::report
