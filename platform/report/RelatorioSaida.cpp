// Prepared pages out: painted into PDF and PNG files, written as HTML and CSV; a report's preview and
// print.
#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/report/Impressao.h"
#include "platform/report/QtRelatorio.h"
#include "platform/report/Relatorio.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

namespace platform::report {

namespace {

// Red sits in the top byte of a TCor and blue in the lowest, so 0xC08040 becomes QColor(192, 128,
// 64).
QColor Cor(TCor c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// Stretches the module grid over the target box and draws each row as runs of neighbouring dark
// modules, one rectangle per run. With modules 2 wide, the row dark, dark, light, dark gives a
// rectangle at 0 of width 4 and one at 6 of width 2. Light modules are not painted, so what lies
// beneath shows through.
void PintarModulos(QPainter& p, const TFigura& f, const QRectF& alvo) {
  const double mw = alvo.width() / f.Largura(), mh = alvo.height() / f.Altura();
  p.save();
  // Module edges may fall between device pixels. Antialiasing there would blur them and leave pale
  // seams between rows.
  p.setRenderHint(QPainter::Antialiasing, false);
  for (int y = 0; y < f.Altura(); ++y)
    for (int x = 0; x < f.Largura();) {
      if (!f.ModuloEscuro(x, y)) {
        ++x;
        continue;
      }
      int fim = x;
      while (fim < f.Largura() && f.ModuloEscuro(fim, y)) ++fim;
      p.fillRect(QRectF(alvo.x() + x * mw, alvo.y() + y * mh, (fim - x) * mw, mh), Qt::black);
      // Continues at the first module after the run, which is light or past the row's end, so the
      // loop moves on in either branch.
      x = fim;
    }
  p.restore();
}

}  // namespace

// Draws the operations in list order, so a later one covers an earlier one. Coordinates stay in
// report pixels: the caller sets the painter's scale or resolution, which lets PDF and PNG share
// this code. Font and pen are left changed on the painter; only changes of render hints are
// undone.
void PintarPagina(QPainter& p, const TPagina& pagina) {
  p.setRenderHint(QPainter::TextAntialiasing, true);
  for (const TOperacaoPagina& op : pagina.Operacoes) {
    switch (op.Tipo) {
      case TOperacaoPagina::TTipo::Texto: {
        const QFont& f = FonteQt(op.Fonte);
        p.setFont(f);
        p.setPen(Cor(op.Cor));
        // The operation's Y is the top of the line's box, while drawText with a point expects the
        // baseline, hence the added ascent.
        p.drawText(QPointF(op.X, op.Y + QFontMetricsF(f).ascent()), Q(op.Texto));
        break;
      }
      case TOperacaoPagina::TTipo::Retangulo:
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRectF(op.X, op.Y, op.Largura, op.Altura), Cor(op.Cor));
        p.restore();
        break;
      case TOperacaoPagina::TTipo::Linha: {
        QPen pen(Cor(op.Cor));
        // At least 1, because Qt takes a pen of width 0 as one device pixel at any scale, and the
        // line would then not grow with the page.
        pen.setWidthF(std::max(1, op.Espessura));
        pen.setStyle(op.Estilo == TEstiloTraco::etPontilhado ? Qt::DotLine : Qt::SolidLine);
        // Qt's default square cap would lengthen the line by half its thickness at each end.
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(QPointF(op.X, op.Y), QPointF(op.X + op.Largura, op.Y + op.Altura));
        break;
      }
      case TOperacaoPagina::TTipo::Figura: {
        const QRectF alvo(op.X, op.Y, op.Largura, op.Altura);
        if (op.Figura.EhModulos()) {
          PintarModulos(p, op.Figura, alvo);
        } else if (!op.Figura.Vazia()) {
          p.save();
          p.setRenderHint(QPainter::SmoothPixmapTransform, true);
          p.drawImage(alvo, op.Figura.Dados()->imagem);
          p.restore();
        }
        break;
      }
    }
  }
}

// Renders a picture of either kind to exactly w by h pixels. Sizes below 1 are raised to 1, since
// a QImage without area cannot be painted on. The white ground shows through transparent parts and
// between dark modules, and is all that an empty picture returns.
QImage ImagemFigura(const TFigura& figura, int w, int h) {
  QImage img(std::max(1, w), std::max(1, h), QImage::Format_ARGB32);
  img.fill(Qt::white);
  if (figura.Vazia()) return img;
  QPainter p(&img);
  if (figura.EhModulos())
    PintarModulos(p, figura, QRectF(0, 0, img.width(), img.height()));
  else
    p.drawImage(QRectF(0, 0, img.width(), img.height()), figura.Dados()->imagem);
  return img;
}

namespace {

[[noreturn]] void ErroGravacao(const std::string& arquivo) {
  throw rtl::Exception("Erro ao gravar o arquivo " + arquivo);
}

QPageSize TamanhoPagina(const TPagina& p) {
  // A side under 1 mm is raised to 1 mm, as Qt rejects a page size that is not positive.
  // ExactMatch keeps a size close to a standard one from being replaced by it.
  return QPageSize(QSizeF(std::max(1.0, p.LarguraMm), std::max(1.0, p.AlturaMm)), QPageSize::Millimeter, QString(),
                   QPageSize::ExactMatch);
}

// A PDF text string: ASCII as a literal, anything else as UTF-16 with its byte-order mark.
QByteArray TextoPDF(const std::string& texto) {
  const QString q = Q(texto);
  bool ascii = true;
  for (QChar c : q)
    if (c.unicode() < 32 || c.unicode() > 126) ascii = false;
  if (ascii) {
    QByteArray r = "(";
    for (QChar c : q) {
      // Parentheses delimit a literal and the backslash escapes, so each gets a backslash in
      // front: a(b becomes (a\(b).
      if (c == '(' || c == ')' || c == '\\') r += '\\';
      r += static_cast<char>(c.unicode());
    }
    return r + ")";
  }
  QByteArray r = "<FEFF";
  // Four hex digits for each UTF-16 unit, so "Ção" becomes <FEFF00C700E3006F>. A character outside
  // the basic plane comes out as its two surrogates, as UTF-16 requires.
  for (QChar c : q) r += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
  return r + ">";
}

// The information dictionary the painter has no setters for, appended as an update of the file: a
// new information object, its cross-reference section and a trailer pointing back at the painter's.
void AcrescentarInformacoes(QByteArray& pdf, const TFiltroPDF& f, const std::string& titulo) {
  // Searches from the end because the last trailer and startxref are the ones in force. The
  // trailer has to come before startxref, otherwise the text between them could not be its
  // dictionary.
  const int fim = pdf.lastIndexOf("startxref");
  const int trailer = pdf.lastIndexOf("trailer");
  if (fim < 0 || trailer < 0 || trailer > fim) throw rtl::Exception("Erro ao gerar PDF");
  const QByteArray dicionario = pdf.mid(trailer, fim - trailer);
  // Returns what follows a key in the trailer, reading on while it meets digits, spaces or R.
  // "/Root 1 0 R" gives "1 0 R", and the line break ends the scan. A missing key gives an empty
  // value, which the check below turns into an exception.
  auto valor = [&](const char* chave) {
    const int i = dicionario.indexOf(chave);
    if (i < 0) return QByteArray();
    int j = i + static_cast<int>(std::strlen(chave));
    while (j < dicionario.size() && dicionario[j] == ' ') ++j;
    int k = j;
    while (k < dicionario.size() && (std::isdigit(static_cast<unsigned char>(dicionario[k])) || dicionario[k] == ' ' ||
                                     dicionario[k] == 'R'))
      ++k;
    return dicionario.mid(j, k - j).trimmed();
  };
  const QByteArray tamanho = valor("/Size"), raiz = valor("/Root");
  bool ok = false;
  // Object numbers start at 0, so /Size is also the first free number. With /Size 25 the new
  // object is 25, and the new trailer states 26.
  const int objeto = tamanho.toInt(&ok);
  // The 9 is the length of "startxref"; the first line after it holds the offset of the painter's
  // cross-reference table, needed for /Prev.
  const QByteArray anterior = pdf.mid(fim + 9).trimmed().split('\n').value(0).trimmed();
  if (!ok || raiz.isEmpty() || anterior.isEmpty()) throw rtl::Exception("Erro ao gerar PDF");
  if (!pdf.endsWith('\n')) pdf += '\n';
  // Offsets in a PDF count from the start of the file, so this one is taken after the possible
  // line break and before the object is appended.
  const qsizetype inicio = pdf.size();
  QByteArray info = QByteArray::number(objeto) + " 0 obj\n<<\n";
  auto item = [&](const char* chave, const std::string& v) {
    if (!v.empty()) info += QByteArray("/") + chave + " " + TextoPDF(v) + "\n";
  };
  item("Title", f.Title.empty() ? titulo : f.Title);
  item("Subject", f.Subject);
  item("Keywords", f.Keywords);
  item("Author", f.Author);
  item("Creator", f.Creator);
  item("Producer", f.Producer);
  info += "/CreationDate (D:" + QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmss").toLatin1() + "Z)\n";
  info += ">>\nendobj\n";
  pdf += info;
  const qsizetype xref = pdf.size();
  // A cross-reference entry must be exactly 20 bytes: ten digits of offset, five of generation,
  // the n, and the spaces and line break. That is why the offset is padded and a space stands
  // before the line break.
  pdf += "xref\n" + QByteArray::number(objeto) + " 1\n" +
         QByteArray::number(static_cast<qlonglong>(inicio)).rightJustified(10, '0') + " 00000 n \n";
  // /Root repeats the painter's catalogue and /Prev leads readers to the older table, so all
  // earlier objects stay reachable. The /Info given here takes precedence because this trailer is
  // the last.
  pdf += "trailer\n<<\n/Size " + QByteArray::number(objeto + 1) + "\n/Info " + QByteArray::number(objeto) +
         " 0 R\n/Root " + raiz + "\n/Prev " + anterior + "\n>>\nstartxref\n" +
         QByteArray::number(static_cast<qlonglong>(xref)) + "\n%%EOF\n";
}

// Builds the whole document in memory first, because the information update has to read the
// finished file's trailer. Without a filter that update is skipped and the title passed in is
// used.
void GravarPDF(QIODevice& saida, const TPaginas& paginas, const std::string& titulo, const TFiltroPDF* filtro) {
  QByteArray pdf;
  {
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter w(&buffer);
    // At 96 dots per inch one painter unit is one report pixel, so PintarPagina needs no scaling.
    w.setResolution(96);
    w.setTitle(Q(filtro && !filtro->Title.empty() ? filtro->Title : titulo));
    if (filtro) w.setCreator(Q(filtro->Creator));
    // The operations are placed from the corner of the paper with the margins already counted;
    // writer margins would shift them a second time.
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    if (!paginas.empty()) w.setPageSize(TamanhoPagina(paginas.front()));
    QPainter p;
    if (!p.begin(&w)) throw rtl::Exception("Erro ao gerar PDF");
    for (std::size_t i = 0; i < paginas.size(); ++i) {
      if (i > 0) {
        // The size must be set before newPage, as it applies to the page about to start. Pages of
        // one document can thus differ in size.
        w.setPageSize(TamanhoPagina(paginas[i]));
        w.newPage();
      }
      PintarPagina(p, paginas[i]);
    }
    // Ending the painter makes the writer put out the cross-reference table and trailer that
    // AcrescentarInformacoes looks for.
    p.end();
  }
  if (filtro) AcrescentarInformacoes(pdf, *filtro, titulo);
  if (saida.write(pdf) != pdf.size()) throw rtl::Exception("Erro ao gerar PDF");
}

void GravarArquivoPDF(const std::string& arquivo, const TPaginas& paginas, const std::string& titulo,
                      const TFiltroPDF* filtro) {
  GarantirAplicacao();
  // Written beside the old file and renamed, so a failed write keeps what was there.
  QSaveFile f(Q(arquivo));
  if (!f.open(QIODevice::WriteOnly)) ErroGravacao(arquivo);
  // If this throws, f is destroyed without a commit and its temporary file is discarded.
  GravarPDF(f, paginas, titulo, filtro);
  if (!f.commit()) ErroGravacao(arquivo);
}


std::string Px(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2fpx", v);
  return b;
}

std::string CorCSS(TCor c) {
  char b[16];
  std::snprintf(b, sizeof b, "#%06X", static_cast<unsigned>(c & 0xFFFFFF));
  return b;
}

// The substitute font comes first in the list, so a browser that has it shows the glyphs the
// report is drawn with; the generic family is the last resort.
std::string FamiliaCSS(const std::string& nome) {
  if (nome == "Arial") return "'Liberation Sans', Arial, sans-serif";
  if (nome == "Courier New") return "'Liberation Mono', 'Courier New', monospace";
  if (nome == "Lucida Console") return "'DejaVu Sans Mono', 'Lucida Console', monospace";
  return "'" + platform::rtl::EscaparXml(nome) + "', sans-serif";
}

std::string PNGBase64(const QImage& img) {
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return bytes.toBase64().toStdString();
}

std::string HTML(const TPaginas& paginas, const std::string& titulo) {
  std::string h =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n"
      "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n<title>" +
      platform::rtl::EscaparXml(titulo) +
      "</title>\n<style type=\"text/css\">\n"
      "body { margin: 0; background: #808080; }\n"
      "div.pagina { position: relative; overflow: hidden; background: #FFFFFF; margin: 8px auto; }\n"
      "div.pagina div, div.pagina img { position: absolute; margin: 0; padding: 0; }\n"
      "div.t { white-space: pre; line-height: 1; }\n"
      "</style>\n</head>\n<body>\n";
  for (const TPagina& p : paginas) {
    // The page box is positioned, so the absolute coordinates of the elements inside count from
    // its corner. Its size is converted from millimetres: 210 mm gives 793.70px.
    h += "<div class=\"pagina\" style=\"width:" + Px(p.LarguraMm * kPixelsPorMilimetro) +
         ";height:" + Px(p.AlturaMm * kPixelsPorMilimetro) + "\">\n";
    for (const TOperacaoPagina& op : p.Operacoes) {
      switch (op.Tipo) {
        case TOperacaoPagina::TTipo::Texto: {
          const TFonte& f = op.Fonte;
          h += "<div class=\"t\" style=\"left:" + Px(op.X) + ";top:" + Px(op.Y) + ";height:" + Px(op.Altura) +
               ";font-family:" + FamiliaCSS(f.Nome) + ";font-size:" + Px(f.Altura) +
               (f.Negrito ? ";font-weight:bold" : "") + (f.Italico ? ";font-style:italic" : "") +
               (f.Sublinhado ? ";text-decoration:underline" : "") + ";color:" + CorCSS(op.Cor) + "\">" +
               platform::rtl::EscaparXml(op.Texto) + "</div>\n";
          break;
        }
        case TOperacaoPagina::TTipo::Retangulo:
          h += "<div style=\"left:" + Px(op.X) + ";top:" + Px(op.Y) + ";width:" + Px(op.Largura) +
               ";height:" + Px(op.Altura) + ";background:" + CorCSS(op.Cor) + "\"></div>\n";
          break;
        case TOperacaoPagina::TTipo::Linha: {
          // A line is drawn as one border of an empty box: the top border when the height is 0,
          // otherwise the left border over the line's height.
          const bool horizontal = op.Altura == 0;
          const std::string borda = std::to_string(std::max(1, op.Espessura)) + "px " +
                                    (op.Estilo == TEstiloTraco::etPontilhado ? "dotted " : "solid ") + CorCSS(op.Cor);
          h += "<div style=\"left:" + Px(op.X) + ";top:" + Px(op.Y) + ";width:" +
               Px(horizontal ? op.Largura : 0) + ";height:" + Px(horizontal ? 0 : op.Altura) +
               (horizontal ? ";border-top:" : ";border-left:") + borda + "\"></div>\n";
          break;
        }
        case TOperacaoPagina::TTipo::Figura: {
          if (op.Figura.Vazia()) break;
          // Codes drawn at twice their size, so that they stay sharp when the browser scales them.
          const int w = static_cast<int>(std::ceil(op.Largura * 2)), hh = static_cast<int>(std::ceil(op.Altura * 2));
          h += "<img alt=\"\" src=\"data:image/png;base64," + PNGBase64(ImagemFigura(op.Figura, w, hh)) +
               "\" style=\"left:" + Px(op.X) + ";top:" + Px(op.Y) + ";width:" + Px(op.Largura) +
               ";height:" + Px(op.Altura) + "\">\n";
          break;
        }
      }
    }
    h += "</div>\n";
  }
  return h + "</body>\n</html>\n";
}

void GravarTexto(const std::string& arquivo, const std::string& conteudo) {
  QSaveFile f(Q(arquivo));
  if (!f.open(QIODevice::WriteOnly)) ErroGravacao(arquivo);
  if (f.write(conteudo.data(), static_cast<qint64>(conteudo.size())) != static_cast<qint64>(conteudo.size()) ||
      !f.commit())
    ErroGravacao(arquivo);
}

}  // namespace

void TFiltroPDF::Gravar(const TPaginas& paginas, const std::string& titulo) const {
  GravarArquivoPDF(FileName, paginas, titulo, this);
}

void TFiltroHTML::Gravar(const TPaginas& paginas, const std::string& titulo) const {
  GarantirAplicacao();
  GravarTexto(FileName, HTML(paginas, titulo));
}

namespace {

// Quotes a cell only when needed and doubles the quotes inside it. With ';' as separator, a;b
// becomes "a;b" and 5" x becomes "5"" x".
std::string CelulaCSV(const std::string& texto, char separador) {
  if (texto.find_first_of(std::string{separador, '"', '\r', '\n'}) == std::string::npos) return texto;
  std::string r = "\"";
  for (char c : texto) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

}  // namespace

void TFiltroCSV::Gravar(const TPaginas& paginas, const std::string&) const {
  std::string csv;
  for (const TPagina& p : paginas) {
    // Collected page by page, so texts at the same height on different pages never share a row.
    std::vector<const TOperacaoPagina*> textos;
    for (const TOperacaoPagina& op : p.Operacoes)
      if (op.Tipo == TOperacaoPagina::TTipo::Texto) textos.push_back(&op);
    // Texts whose tops round to the same pixel are one line.
    auto topo = [](const TOperacaoPagina* op) { return std::lround(op->Y); };
    // Compares the rounded tops, the same values that group the rows below. Tops of 9.6 and 10.4
    // both count as 10 and are then ordered by X. The sort is stable, so texts at the same place
    // keep their layout order.
    std::stable_sort(textos.begin(), textos.end(), [&](const TOperacaoPagina* a, const TOperacaoPagina* b) {
      if (topo(a) != topo(b)) return topo(a) < topo(b);
      return a->X < b->X;
    });
    for (std::size_t i = 0; i < textos.size();) {
      std::string linha;
      std::size_t j = i;
      // Starts at i itself, so each row takes at least one text and the outer loop always
      // advances. Cells are simply the texts present: a gap on the page leaves no empty cell.
      for (; j < textos.size() && topo(textos[j]) == topo(textos[i]); ++j) {
        if (j > i) linha += Separador;
        linha += CelulaCSV(textos[j]->Texto, Separador);
      }
      csv += linha + "\r\n";
      i = j;
    }
  }
  GravarTexto(FileName, csv);
}

void TFiltroPNG::Gravar(const TPaginas& paginas, const std::string&) const {
  GarantirAplicacao();
  const std::filesystem::path base(FileName);
  const int escala = std::max(1, Escala);
  for (std::size_t i = 0; i < paginas.size(); ++i) {
    std::filesystem::path nome = base;
    // The first page keeps the name given; for "rel.png" the third page goes to "rel-3.png" in the
    // same folder.
    if (i > 0)
      nome = base.parent_path() / (base.stem().string() + "-" + std::to_string(i + 1) + base.extension().string());
    const TPagina& p = paginas[i];
    // Rounded up so that the last partial pixel is kept: A4 at scale 4 is 3174.80 by 4490.08 and
    // becomes 3175 by 4491.
    QImage img(std::max(1, static_cast<int>(std::ceil(p.LarguraMm * kPixelsPorMilimetro * escala))),
               std::max(1, static_cast<int>(std::ceil(p.AlturaMm * kPixelsPorMilimetro * escala))),
               QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      // The inner block ends the painter before the image is saved. The scale maps report pixels
      // to device pixels, so text and lines are drawn at full resolution rather than enlarged.
      QPainter pintor(&img);
      pintor.scale(escala, escala);
      PintarPagina(pintor, p);
    }
    // Each page is committed on its own, so when one fails the files of the pages before it are
    // already in place.
    QSaveFile f(Q(nome.string()));
    if (!f.open(QIODevice::WriteOnly) || !img.save(&f, "PNG") || !f.commit()) ErroGravacao(nome.string());
  }
}

TOpcoesImpressao TRelatorio::OpcoesImpressao() const {
  TOpcoesImpressao o;
  o.Impressora = Impressora;
  o.MostrarDialogo = MostrarDialogoImpressao;
  // A report without a title prints under its own name. The sheet options not set here keep their
  // defaults, one page to a sheet of its own size.
  o.Titulo = Titulo.empty() ? nome_ : Titulo;
  return o;
}

bool TRelatorio::Visualizar() {
  // Preparar has to run first, since it fills the pages shown below. Its false means the report
  // refused to print, and no window opens.
  if (!Preparar()) return false;
  TOpcoesVisualizacao o;
  o.Impressao = OpcoesImpressao();
  o.Zoom = Zoom;
  o.Percentual = ZoomPercentual;
  o.Maximizada = VisualizacaoMaximizada;
  o.SalvarPlanilha = SalvarPlanilha;
  o.Caption = CaptionVisualizacao;
  return VisualizarPaginas(paginas_, o);
}

bool TRelatorio::Imprimir() {
  // Prepares again on each call, so the handlers run once more even when the pages were already
  // shown in the preview.
  if (!Preparar()) return false;
  return ImprimirPaginas(paginas_, OpcoesImpressao());
}

}  // namespace platform::report
