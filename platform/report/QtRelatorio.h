// Inside the report library only: the Qt side of fonts, pictures and painting pages.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

#include "platform/report/Relatorio.h"

namespace platform::report {

struct TFigura::Impl {
  QImage imagem;
  int colunas = 0;
  int linhas = 0;
  std::vector<bool> modulos;
};

// Fonts and pictures need a GUI application; programs and tests without one get an offscreen one.
void GarantirAplicacao();

QString Q(std::string_view s);

// The installed font drawn for a report font (names mapped, no hinting, so that measures do not
// depend on the device).
const QFont& FonteQt(const TFonte& fonte);
// False when no font is installed at all.
bool FonteUsavel(const TFonte& fonte);

// Draws a prepared page with the painter in report pixels.
void PintarPagina(QPainter& p, const TPagina& pagina);
// A picture of the figure at w x h device pixels (modules as sharp squares).
QImage ImagemFigura(const TFigura& figura, int w, int h);

}  // namespace platform::report
