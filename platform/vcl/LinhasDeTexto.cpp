/*
 * Measures and paints single lines of text from cached Qt layouts, falling back to QFontMetrics or
 * drawText where a cached layout does not apply. Both public calls go through LayoutSimples, so a
 * text measured first is already laid out when it is drawn. The cache is keyed by text alone and
 * belongs to one font, resolution and direction at a time.
 */
#include "platform/vcl/LinhasDeTexto.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>

namespace platform::vcl {

namespace {

// Counts the entries without a layout too; reaching it empties the whole cache.
constexpr size_t kLayoutsGuardados = 1024;

// A text drawn the same way by a layout of its own: printable characters, none written right to left.
bool Simples(const QString& text) {
  // Tabs and line breaks fall below 0x20, so they are refused here with the other control
  // characters.
  for (QChar c : text) {
    if (c.unicode() < 0x20 || c == QChar(0x7F) || c == QChar(0x9C) || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator)
      return false;
    const QChar::Direction d = c.direction();
    if (d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO || d == QChar::DirRLI ||
        d == QChar::DirAN)
      return false;
  }
  return true;
}

}  // namespace

QTextLayout* TLinhasDeTexto::LayoutSimples(const QPainter& painter, const QString& text) {
  if (painter.device() == nullptr || painter.layoutDirection() == Qt::RightToLeft) return nullptr;
  const QFont& font = painter.font();
  const int dpi = painter.device()->logicalDpiY();
  const Qt::LayoutDirection direction = painter.layoutDirection();
  // A change of font, resolution or direction makes every kept layout stale, so all go at once;
  // alternating two fonts rebuilds them each time. The cache owns the returned pointer, which a
  // later call may invalidate by clearing.
  if (font != fonte_ || dpi != dpi_ || direction != direcao_ || layouts_.size() >= kLayoutsGuardados) {
    layouts_.clear();
    fonte_ = font;
    dpi_ = dpi;
    direcao_ = direction;
  }
  // A text that is not drawn from a layout of its own is kept too (without a layout): it is not
  // looked at again.
  auto [entrada, nova] = layouts_.try_emplace(text);
  if (nova && Simples(text)) {
    // As drawText lays a line out: no wrapping width, the alignment applied when drawing.
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    // Keeps the shaped glyphs after endLayout, so later draws need not shape the text again.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    // Stored only when one valid line came out, which lets callers use lineAt(0) unchecked.
    if (layout->lineCount() == 1 && layout->lineAt(0).isValid()) entrada->second = std::move(layout);
  }
  return entrada->second.get();
}

int TLinhasDeTexto::Largura(const QPainter& painter, const QString& text) {
  if (text.isEmpty()) return 0;
  if (QTextLayout* layout = LayoutSimples(painter, text)) return qRound(layout->lineAt(0).horizontalAdvance());
  return QFontMetrics(painter.font()).horizontalAdvance(text);
}

void TLinhasDeTexto::Desenha(QPainter& painter, const QRect& rect, int flags, const QString& text) {
  constexpr int kAlinhamentos = Qt::AlignLeft | Qt::AlignRight | Qt::AlignTop | Qt::AlignBottom | Qt::AlignVCenter;
  const QFont& font = painter.font();
  const bool direita = (flags & Qt::AlignRight) != 0;
  if (text.isEmpty()) return;  // drawText draws nothing either
  // Cheap tests come first, so text refused by its flags or font takes no cache entry.
  QTextLayout* layout = (flags & ~kAlinhamentos) != 0 || font.underline() || font.strikeOut() || font.overline() ||
                                (direita && text.back().isSpace())
                            ? nullptr
                            : LayoutSimples(painter, text);
  if (layout == nullptr) {
    painter.drawText(rect, flags, text);
    return;
  }
  QTextLine line = layout->lineAt(0);
  const QRectF r(rect);
  const qreal height = line.ascent() + line.descent();
  const qreal width = line.naturalTextWidth();
  // For a 20-high rectangle and a 14-high line the offset is 6 at the bottom, 3 centred and 0 at
  // the top. A line taller than the rectangle gets a negative offset and overflows.
  qreal yoff = 0;
  if (flags & Qt::AlignBottom)
    yoff = r.height() - height;
  else if (flags & Qt::AlignVCenter)
    yoff = (r.height() - height) / 2;
  const QRectF bounds(r.x() + (direita ? r.width() - width : 0), r.y() + yoff, width, height);
  // Clipping costs a save and restore, so it is set only when the text overflows; intersecting
  // keeps the caller's own clip in force.
  const bool clip = !r.contains(bounds);
  if (clip) {
    painter.save();
    painter.setClipRect(r, Qt::IntersectClip);
  }
  // The layout is always left-aligned, so one entry serves both alignments: an advance of 60 in a
  // width of 50 starts at -10 and loses its left end.
  const qreal xoff = direita ? r.width() - line.horizontalAdvance() : 0;
  line.draw(&painter, QPointF(r.x() + xoff, r.y() + yoff));
  if (clip) painter.restore();
}

}  // namespace platform::vcl
