// The till search: CAIXAS rows with their user's nickname, their payment form's description and their
// customer's name, into Tdmp.cdsPesqCaix (ordered by CXA_TIPO, then VEN_NUMERO), every value bound.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace till {

struct TFiltroCaixas {
  // CXA_DATA from De to Ate, both included (either may be left open).
  std::optional<platform::rtl::TDateTime> De, Ate;
  std::optional<int> Usuario, Loja, Numero;
  // CXA_TIPODOC among these; empty: every kind.
  std::vector<std::string> TiposDoc;
};

// Reopens Tdmp.cdsPesqCaix on the filter, on its first row; the number of rows.
int AbreCaixas(const TFiltroCaixas& filtro);
// AbreCaixas, and "Busca sem resultado" on the operator line when nothing was found.
int PesquisaCaixas(const TFiltroCaixas& filtro);

}  // namespace till
