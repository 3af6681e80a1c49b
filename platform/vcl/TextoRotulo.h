// A label's text drawn in a rectangle as QPainter::drawText(rect, flags, text) draws it (the same
// lines, places and glyphs, clipped the same way), from layouts kept per text, font and wrapping width:
// a message line shows the same few captions again and again, and shaping a big text is most of what
// drawing it costs.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;

namespace platform::vcl {

class TTextoRotulo {
 public:
  // Draws text with the painter's font and pen. flags: the alignments (no justify), Qt::TextWordWrap,
  // Qt::TextForceLeftToRight and Qt::TextExpandTabs (the text holds no tab). False, with nothing drawn, for anything else (other flags, control
  // characters, right-to-left text, decorated fonts, a painter laying out right to left without the
  // flag): the caller draws it with drawText.
  bool Desenha(QPainter& painter, const QRect& rect, int flags, const QString& text);
  // Where drawText would put the text drawn in rect (its bounding rectangle, cut to rect when it is
  // drawn clipped) in that font (a font for the device, as a painter holds it); nullopt when Desenha
  // would not draw it.
  std::optional<QRectF> Limites(const QFont& font, int dpi, const QRect& rect, int flags, const QString& text);

 private:
  struct Linhas {
    qreal largura = 0;      // the wrapping width it was laid out for
    bool simples = false;   // a text Desenha draws (else nothing is laid out)
    QTextLayout layout;
    // Per line, as drawText places them: the top and the height (without leading).
    std::vector<qreal> topo, altura;
  };
  struct Desenho {
    Linhas* linhas = nullptr;
    int quantas = 0;  // lines drawText lays out before the rectangle is full
    qreal largura = 0, altura = 0, yoff = 0;
  };
  std::optional<Desenho> Prepara(const QFont& font, int dpi, Qt::LayoutDirection direcao, const QRect& rect,
                                 int flags, const QString& text);
  // The kept layout of text (as given: drawText's own changes of it are made here).
  Linhas* Layout(const QFont& font, int dpi, const QString& text, bool quebra, qreal largura);

  QFont fonte_;
  int dpi_ = 0;
  std::unordered_map<QString, std::unique_ptr<Linhas>> layouts_;
};

}  // namespace platform::vcl
