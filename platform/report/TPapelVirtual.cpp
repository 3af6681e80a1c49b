/*
 * Records drawing calls for a strip of paper and paints them only when the picture is saved.
 * Texto, Retangulo, Moldura and Corte each append a TOp to the shared list and push the recorded
 * height down to cover it. SalvarPNG then sizes the image from that height, replays the list in
 * call order, so later marks cover earlier ones, and reduces the result to one bit per dot.
 */
#include "platform/report/TPapelVirtual.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/report/QtRelatorio.h"
#include "platform/rtl/Exception.h"

namespace platform::report {

namespace {

constexpr int kMargem = 24;

enum class TTipoOp { Texto, Retangulo, Moldura, Corte };

struct TOp {
  TTipoOp tipo = TTipoOp::Texto;
  int x = 0, y = 0, w = 0, h = 0;
  std::string texto;
  TEstiloTextoPapel estilo;
};

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "ção" has 5 bytes but gives
// 3.
int Caracteres(const std::string& s) {
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

struct TPapelVirtual::Impl {
  int largura;
  int altura = 0;
  std::vector<TOp> ops;
};

TPapelVirtual::TPapelVirtual(int larguraPontos) : impl_(std::make_unique<Impl>()) {
  // At least one dot wide, whatever the caller passes.
  impl_->largura = std::max(1, larguraPontos);
}

// Defined here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares that type.
TPapelVirtual::~TPapelVirtual() = default;

int TPapelVirtual::Largura() const { return impl_->largura; }

int TPapelVirtual::Altura() const { return impl_->altura; }

int TPapelVirtual::Texto(int x, int y, const std::string& texto, const TEstiloTextoPapel& estilo) {
  // Five characters in 12-dot cells with EscalaX 2 give 5 * 12 * 2 = 120 dots.
  int w = Caracteres(texto) * estilo.LarguraCelula * estilo.EscalaX;
  impl_->ops.push_back(TOp{TTipoOp::Texto, x, y, 0, 0, texto, estilo});
  impl_->altura = std::max(impl_->altura, y + estilo.AlturaCelula * estilo.EscalaY);
  return w;
}

void TPapelVirtual::Retangulo(int x, int y, int largura, int altura) {
  impl_->ops.push_back(TOp{TTipoOp::Retangulo, x, y, largura, altura, {}, {}});
  impl_->altura = std::max(impl_->altura, y + altura);
}

void TPapelVirtual::Moldura(int x, int y, int largura, int altura) {
  impl_->ops.push_back(TOp{TTipoOp::Moldura, x, y, largura, altura, {}, {}});
  impl_->altura = std::max(impl_->altura, y + altura);
}

void TPapelVirtual::Corte(int y) {
  impl_->ops.push_back(TOp{TTipoOp::Corte, 0, y, 0, 0, {}, {}});
  // Two more dots leave room for the 2-dot pen of the cut line.
  impl_->altura = std::max(impl_->altura, y + 2);
}

void TPapelVirtual::SalvarPNG(const std::string& caminho) const {
  GarantirAplicacao();
  int w = impl_->largura + 2 * kMargem, h = impl_->altura + 2 * kMargem;
  // With nothing recorded the height is 0, and the image still gets one row between its margins.
  QImage img(w, std::max(h, 2 * kMargem + 1), QImage::Format_Grayscale8);
  img.fill(Qt::white);
  {
    // The block ends the painter before the image is converted below.
    QPainter p(&img);
    // Recorded coordinates start at the print area, so the origin moves inside the margin.
    p.translate(kMargem, kMargem);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    for (const TOp& op : impl_->ops) {
      if (op.tipo == TTipoOp::Retangulo) {
        p.fillRect(op.x, op.y, op.w, op.h, Qt::black);
      } else if (op.tipo == TTipoOp::Moldura) {
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        // The 2-dot pen straddles its path, so insetting by 1 keeps the border inside the
        // requested rectangle.
        p.drawRect(op.x + 1, op.y + 1, op.w - 2, op.h - 2);
      } else if (op.tipo == TTipoOp::Corte) {
        p.setPen(QPen(Qt::black, 2, Qt::DashLine));
        // Starts at a negative x to run through both margins, edge to edge.
        p.drawLine(-kMargem, op.y, impl_->largura + kMargem, op.y);
      } else {
        const TOp& t = op;
        const TEstiloTextoPapel& e = t.estilo;
        int cw = e.LarguraCelula * e.EscalaX, ch = e.AlturaCelula * e.EscalaY;
        QFont fonte("DejaVu Sans Mono");
        fonte.setStyleHint(QFont::Monospace);
        // Four fifths of the cell height, so 24 gives 19 pixels, and never below 6.
        fonte.setPixelSize(std::max(6, e.AlturaCelula * 4 / 5));
        fonte.setBold(e.Negrito);
        p.save();
        p.setFont(fonte);
        QString s = QString::fromUtf8(t.texto.data(), static_cast<qsizetype>(t.texto.size()));
        int x = t.x;
        for (QChar q : s) {
          if (e.Invertido) p.fillRect(x, t.y, cw, ch, Qt::black);
          p.setPen(e.Invertido ? Qt::white : Qt::black);
          p.save();
          p.translate(x, t.y);
          // The painter stretches the glyph, so the font size depends on the unscaled cell alone.
          p.scale(e.EscalaX, e.EscalaY);
          p.drawText(QRect(0, 0, e.LarguraCelula, e.AlturaCelula), Qt::AlignCenter, QString(q));
          p.restore();
          // Drawn after the restore, so the line stays 2 dots thick at any scale.
          if (e.Sublinhado) p.fillRect(x, t.y + ch - 2, cw, 2, e.Invertido ? Qt::white : Qt::black);
          x += cw;
        }
        p.restore();
      }
    }
  }
  // Thermal paper has no greys.
  QImage mono = img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  if (!mono.save(QString::fromStdString(caminho), "PNG"))
    throw platform::rtl::Exception("Erro ao gravar o papel virtual em " + caminho);
}

}  // namespace platform::report
