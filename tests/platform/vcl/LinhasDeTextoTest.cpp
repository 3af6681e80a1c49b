// A line drawn from a kept layout is, pixel for pixel, what QPainter::drawText draws: texts of a grid's
// cells (numbers, accented words, cut short, wider than the cell), left and right, in cells shorter
// than the text's height, in several fonts, pens and image formats, and drawn again from the layout;
// its width is the font metrics' one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <string>

#include "platform/vcl/LinhasDeTexto.h"

namespace {

using platform::vcl::TLinhasDeTexto;

TEST(LinhasDeTexto, ALineIsDrawnAsThePaintersOwnDrawingOfIt) {
  QFont grande = QApplication::font();
  grande.setPointSize(grande.pointSize() + 7);
  QFont negrito = QApplication::font();
  negrito.setBold(true);
  const QFont fontes[] = {QApplication::font(), negrito, grande};
  const QString textos[] = {"1",
                            "9,99",
                            "12.345,67",
                            "PRODUTO DE TESTE 20502",
                            "Açúcar cristal União 1kg - Promoção",
                            "B20502        ",
                            "  espaços antes",
                            "AVeryLongWordThatIsWiderThanTheCellItIsDrawnIn",
                            "Tab\there",
                            "linha\nquebrada",
                            "\u05E9\u05DC\u05D5\u05DD",
                            "\u25B6",
                            "TAVAWAYA LTA fiflff"};
  const QRect celulas[] = {QRect(3, 7, 120, 19), QRect(0, 0, 45, 20), QRect(10, 5, 300, 9), QRect(1, 2, 60, 40)};
  const int alinhamentos[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter,
                              Qt::AlignLeft | Qt::AlignTop, Qt::AlignRight | Qt::AlignBottom};
  TLinhasDeTexto linhas;
  for (QImage::Format formato : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
    for (const QFont& fonte : fontes)
      for (const QColor& caneta : {QColor(Qt::black), QColor(Qt::white), QColor(255, 0, 0)})
        for (const QString& texto : textos)
          for (const QRect& celula : celulas)
            for (int alinhamento : alinhamentos)
              for (int vez = 0; vez < 2; ++vez) {
                QImage esperado(330, 60, formato), desenhado(330, 60, formato);
                for (QImage* imagem : {&esperado, &desenhado}) {
                  imagem->fill(QColor(192, 192, 192));
                  QPainter p(imagem);
                  p.setFont(fonte);
                  p.setPen(caneta);
                  if (imagem == &esperado)
                    p.drawText(celula, alinhamento, texto);
                  else
                    linhas.Desenha(p, celula, alinhamento, texto);
                }
                if (vez == 0 && celula == celulas[0] && alinhamento == alinhamentos[0]) {
                  // Measured from the same layout: the width the font metrics give (a cell's text is
                  // cut short by it).
                  QPainter p(&desenhado);
                  p.setFont(fonte);
                  ASSERT_EQ(linhas.Largura(p, texto), QFontMetrics(fonte).horizontalAdvance(texto))
                      << texto.toStdString() << " font " << fonte.toString().toStdString();
                }
                ASSERT_EQ(esperado, desenhado) << texto.toStdString() << " in " << celula.width() << "x"
                                               << celula.height() << " flags " << alinhamento << " font "
                                               << fonte.toString().toStdString() << " pass " << vez;
              }
}

}  // namespace
