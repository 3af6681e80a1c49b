// One line of text drawn in a rectangle as QPainter::drawText(rect, flags, text) draws it (the same
// place, the same glyphs, clipped the same way), from a layout kept per text and font: laying out and
// shaping a text is most of what drawing it costs, and a grid draws the same texts again and again.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <unordered_map>

class QPainter;

namespace platform::vcl {

class TLinhasDeTexto {
 public:
  // Draws text with the painter's font and pen; flags are a horizontal (left or right) and a vertical
  // alignment. Anything else (line breaks, tabs, other flags, right-to-left text, underlined fonts...)
  // goes to the painter's own drawText.
  void Desenha(QPainter& painter, const QRect& rect, int flags, const QString& text);
  // The width of text in the painter's font, as QFontMetrics(font).horizontalAdvance measures it (the
  // text is laid out once for measuring and drawing it).
  int Largura(const QPainter& painter, const QString& text);

 private:
  // The text's layout in the painter's font, kept; null when a layout of its own would not draw it as
  // drawText does.
  QTextLayout* LayoutSimples(const QPainter& painter, const QString& text);

  QFont fonte_;
  int dpi_ = 0;
  Qt::LayoutDirection direcao_ = Qt::LeftToRight;
  std::unordered_map<QString, std::unique_ptr<QTextLayout>> layouts_;
};

}  // namespace platform::vcl
