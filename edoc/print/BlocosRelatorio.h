// Small pieces the report layouts of fiscal documents are made of: stacked texts, gaps, rules and
// a caption with its value on the right.
#pragma once

#include <string>

#include "platform/report/Relatorio.h"

namespace edoc::print::blocos {

namespace report = platform::report;

// A font of that character height (report pixels).
report::TFonte Fonte(int altura, bool negrito = false, const std::string& nome = "Arial");

// A memo stacked at the top of pai, as tall as its lines.
report::TMemo* Texto(report::TControle* pai, const std::string& nome, const report::TFonte& fonte,
                     report::TAlinhamentoTexto alinhamento = report::TAlinhamentoTexto::atEsquerda,
                     const std::string& texto = "");
// Blank space stacked at the top of pai.
report::TPainel* Folga(report::TControle* pai, const std::string& nome, int altura);
// A rule (dotted or solid) stacked at the top of pai.
report::TDesenho* Traco(report::TControle* pai, const std::string& nome, bool pontilhado, int altura = 3);

// A caption on the left and a value on the right, on one line stacked at the top of pai.
struct TLegendaValor {
  report::TPainel* Painel;
  report::TMemo* Legenda;
  report::TRotulo* Valor;
};
TLegendaValor LegendaValor(report::TControle* pai, const std::string& nome, const report::TFonte& fonte,
                           const std::string& legenda = "");

// A band sized by what it holds.
report::TBanda* Banda(report::TSecao& secao, const std::string& nome, report::TTipoBanda tipo);

// A detail group of n records; the handler learns the record's index (from 0) before it prints.
report::TGrupoDetalhe* Grupo(report::TSecao& secao, const std::string& nome, const std::function<int()>& quantos,
                             int& indice);

}  // namespace edoc::print::blocos
