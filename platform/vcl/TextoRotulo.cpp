/*
 * Measures and draws label text from cached line layouts, placing lines as QPainter::drawText
 * does. Limites and Desenha both go through Prepara, which rejects flags, fonts and directions not
 * handled here, gets the lines from Layout and works out how many are used and their vertical
 * offset. Sharing that step keeps measured and drawn positions in agreement. An empty optional or
 * false means the text was not handled, while a result with no lines means there is nothing to
 * draw.
 */
#include "platform/vcl/TextoRotulo.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>
#include <cmath>

namespace platform::vcl {

namespace {

// Reaching this count empties the whole cache on the next Layout call, even if that text is
// stored.
constexpr size_t kLayoutsGuardados = 64;
constexpr int kFlagsDesenhados = (int{Qt::AlignHorizontal_Mask} & ~int{Qt::AlignJustify}) |
                                 int{Qt::AlignVertical_Mask} | int{Qt::TextWordWrap} | int{Qt::TextForceLeftToRight} |
                                 int{Qt::TextExpandTabs};

// The text as drawText lays it out (a line feed starts a line, a carriage return is a blank), or null
// when it holds something drawText treats otherwise (a tab, other control characters) or that is
// written right to left.
// Unwrapped, drawText counts a line's trailing blanks: such a text is left to it.
QString Preparado(const QString& text, bool quebra) {
  QString r = text;
  for (QChar& c : r) {
    if (c == QChar('\n')) {
      c = QChar::LineSeparator;
    } else if (c == QChar('\r')) {
      c = QChar(' ');
    } else if (c.unicode() < 0x20 || c == QChar(0x7F) || c == QChar(0x9C) || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator) {
      return QString();
    } else {
      const QChar::Direction d = c.direction();
      if (d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO ||
          d == QChar::DirRLI || d == QChar::DirAN)
        return QString();
    }
  }
  if (!quebra)
    for (qsizetype i = 0; i < r.size(); ++i)
      if (r[i] == QChar(' ') && (i + 1 == r.size() || r[i + 1] == QChar::LineSeparator)) return QString();
  return r;
}

}  // namespace

// The cache owns the returned lines: the pointer holds only until a later call clears the cache or
// replaces the entry. Each text keeps one width, so asking for another lays it out again.
TTextoRotulo::Linhas* TTextoRotulo::Layout(const QFont& font, int dpi, const QString& text, bool quebra, qreal largura) {
  if (font != fonte_ || dpi != dpi_ || layouts_.size() >= kLayoutsGuardados) {
    layouts_.clear();
    fonte_ = font;
    dpi_ = dpi;
  }
  std::unique_ptr<Linhas>& linhas = layouts_[text];
  if (linhas && linhas->largura == largura) return linhas.get();
  linhas = std::make_unique<Linhas>();
  linhas->largura = largura;
  const QString preparado = Preparado(text, quebra);
  linhas->simples = !preparado.isEmpty();
  // A refusal is cached too, sparing the scan when the same text and width return.
  if (!linhas->simples) return linhas.get();
  QTextLayout& layout = linhas->layout;
  layout.setText(preparado);
  layout.setFont(font);
  // As drawText lays the lines out: left-aligned (the alignment is applied when drawing), each line
  // on a whole pixel below the one before and its leading.
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  option.setAlignment(Qt::AlignLeft);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  const qreal leading = QFontMetricsF(font).leading();
  // Starting at minus the leading puts the first line at 0. With leading 0.5 and line height 14.2,
  // the second top is 14.7, rounded up to 15.
  qreal altura = -leading;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(largura);
    altura += leading;
    altura = std::ceil(altura);
    line.setPosition(QPointF(0, altura));
    const qreal h = line.ascent() + line.descent();
    linhas->topo.push_back(altura);
    linhas->altura.push_back(h);
    altura += h;
  }
  layout.endLayout();
  return linhas.get();
}

std::optional<TTextoRotulo::Desenho> TTextoRotulo::Prepara(const QFont& font, int dpi, Qt::LayoutDirection direcao,
                                                           const QRect& rect, int flags, const QString& text) {
  if ((flags & ~kFlagsDesenhados) != 0 || font.underline() || font.strikeOut() || font.overline()) return std::nullopt;
  if (!(flags & Qt::TextForceLeftToRight) && direcao != Qt::LeftToRight) return std::nullopt;
  Desenho d;
  if (text.isEmpty()) return d;  // drawText draws nothing either
  const bool quebra = (flags & Qt::TextWordWrap) != 0;
  const QRectF r(rect);
  // Without wrapping, the huge width lets only line separators end a line.
  d.linhas = Layout(font, dpi, text, quebra, quebra ? std::max<qreal>(0, r.width()) : 0x01000000);
  if (!d.linhas->simples) return std::nullopt;
  // drawText stops laying out lines once they fill the rectangle's height.
  const int total = static_cast<int>(d.linhas->topo.size());
  // The line that reaches the bottom is still counted. With height 20, tops 0, 15, 30 and line
  // height 14.2, two lines are kept and altura is 29.2; centring then gives yoff -4.6, cutting
  // both edges equally.
  for (int i = 0; i < total; ++i) {
    d.altura = d.linhas->topo[i] + d.linhas->altura[i];
    d.largura = std::max(d.largura, d.linhas->layout.lineAt(i).naturalTextWidth());
    d.quantas = i + 1;
    if (d.altura >= r.height()) break;
  }
  if (flags & Qt::AlignBottom)
    d.yoff = r.height() - d.altura;
  else if (flags & Qt::AlignVCenter)
    d.yoff = (r.height() - d.altura) / 2;
  return d;
}

namespace {

// For width 100 and text 40, right gives 60, centre 30 and left 0; wider text gives negative
// offsets.
qreal DeslocamentoX(int flags, qreal largura, qreal ocupada) {
  if (flags & Qt::AlignRight) return largura - ocupada;
  if (flags & Qt::AlignHCenter) return (largura - ocupada) / 2;
  return 0;
}

}  // namespace

// There is no painter to ask for a direction, so left to right is forced. The result is cut to
// rect, matching the clipping in Desenha.
std::optional<QRectF> TTextoRotulo::Limites(const QFont& font, int dpi, const QRect& rect, int flags,
                                            const QString& text) {
  const auto d = Prepara(font, dpi, Qt::LeftToRight, rect, flags | Qt::TextForceLeftToRight, text);
  if (!d) return std::nullopt;
  if (d->quantas == 0) return QRectF();
  const QRectF r(rect);
  const QRectF limites(r.x() + DeslocamentoX(flags, r.width(), d->largura), r.y() + d->yoff, d->largura, d->altura);
  return r.contains(limites) ? limites : limites & r;
}

// True also covers empty text and a pen that draws nothing; false means the painter was left
// untouched.
bool TTextoRotulo::Desenha(QPainter& painter, const QRect& rect, int flags, const QString& text) {
  if (painter.device() == nullptr) return false;
  const auto d =
      Prepara(painter.font(), painter.device()->logicalDpiY(), painter.layoutDirection(), rect, flags, text);
  if (!d) return false;
  if (d->quantas == 0 || painter.pen().style() == Qt::NoPen) return true;
  const QRectF r(rect);
  const QRectF limites(r.x() + DeslocamentoX(flags, r.width(), d->largura), r.y() + d->yoff, d->largura, d->altura);
  const bool corta = !r.contains(limites);
  if (corta) {
    painter.save();
    // Intersecting keeps any clip the painter already has, and save and restore confine the change
    // to this text.
    painter.setClipRect(r, Qt::IntersectClip);
  }
  for (int i = 0; i < d->quantas; ++i) {
    QTextLine line = d->linhas->layout.lineAt(i);
    // Each line is aligned by its own advance, not the block's width. Its top is already in the
    // position set by Layout, so only yoff is added.
    line.draw(&painter, QPointF(r.x() + DeslocamentoX(flags, r.width(), line.horizontalAdvance()), r.y() + d->yoff));
  }
  if (corta) painter.restore();
  return true;
}

}  // namespace platform::vcl
