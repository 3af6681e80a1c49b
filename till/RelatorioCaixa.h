// What the two till listing reports share: Letter paper, portrait, margins 10/10/10/22.5 mm, a sans
// font at 8 pt; the page header with the store, the title and the period; the page footer with the
// page number, the logged user and the printing moment; labels placed in millimetres.
#pragma once

#include <string>

#include "platform/data/ClientDataSet.h"
#include "platform/report/Relatorio.h"

namespace till::relatorio {

namespace report = platform::report;

report::TFonte Fonte(bool negrito = false, int pontos = 8);
// Millimetres as report pixels.
int Mm(double mm);
// A line of the font with a little leading, in report pixels.
int Linha(const report::TFonte& fonte);

// A label from esquerda (mm) of that width (mm) at the top (pixels); its text aligned in that box.
report::TRotulo* Rotulo(report::TControle* pai, const std::string& nome, double esquerda, double largura, int topo,
                        const report::TFonte& fonte, report::TAlinhamentoTexto alinhamento, const std::string& texto = "");
// A right-aligned label ending at fim (mm).
report::TRotulo* RotuloAte(report::TControle* pai, const std::string& nome, double fim, double largura, int topo,
                           const report::TFonte& fonte, const std::string& texto = "");
// A rule from esquerda (mm) of that width (mm, 0: to the right edge) at the top (pixels).
report::TDesenho* Regua(report::TControle* pai, const std::string& nome, int topo, double esquerda = 0,
                        double largura = 0);
// A frame around a box (mm from the left, pixels from the top).
report::TDesenho* Moldura(report::TControle* pai, const std::string& nome, double esquerda, double largura, int topo,
                          int altura);

// The text cut (by characters) until it fits the width (mm) in the font.
std::string Cabe(const report::TFonte& fonte, const std::string& texto, double largura);

// Letter, portrait, the listings' margins and title; the records are the dataset's rows from the first.
void Prepara(report::TRelatorio& r, const std::string& titulo, platform::data::TClientDataSet& dados);
// A band of the report as wide as the page inside the margins, of that height (pixels).
report::TBanda* Banda(report::TSecao& secao, const report::TRelatorio& r, const std::string& nome,
                      report::TTipoBanda tipo, int altura);

// The page header's three centred bold lines (qrLoja, the title, qrPeriodo) and a rule, in the band
// from its top; returns the height they take.
struct TCabecalho {
  report::TRotulo* qrLoja;
  report::TRotulo* qrPeriodo;
  int Altura;
};
TCabecalho Cabecalho(report::TBanda& banda);

// The page footer: a rule, "PÁGINA: " and the page at the left, "Usuário: " and qrUsuario, the
// printing date and time at the right. Returns qrUsuario.
report::TRotulo* Rodape(report::TRelatorio& r);

}  // namespace till::relatorio
