// The search of sale documents behind the sale screen's document tab and its look-up of the
// operator's pending sale: conditions on SAIDAS_APOIO (alias SDA) joined by AND, every value bound.
// The DAV lists search VENDAS (alias VEN) the same way.
#pragma once

#include <string>
#include <vector>

#include "platform/data/Value.h"
#include "platform/rtl/SysUtils.h"

namespace sale {

struct TCondicaoVenda {
  // A column of SAIDAS_APOIO as "SDA.NAME"; anything but a plain column name is refused.
  std::string Campo;
  // "=" (one value), "BETWEEN" (two), "IN" (one or more), or "ZERO" (none: the column is null or 0).
  std::string Operador = "=";
  std::vector<platform::data::Variant> Valores;
  platform::data::TFieldType Tipo = platform::data::TFieldType::ftString;
};

struct TFiltroVendas {
  std::vector<TCondicaoVenda> Condicoes;
  // Columns of the order, as "SDA.NAME" (or "SDA.NAME DESC") separated by commas; empty: no order.
  std::string Ordem;
};

// Runs the search into Tdmp.cdsPesqVend (reopened on its first row) and returns that row's
// SDA_NUMERO, 0 when nothing was found. Raises EDatabaseError on a condition it cannot build.
int PesquisaVendas(const TFiltroVendas& filtro);

// Conditions on VENDAS as "VEN.NAME".
struct TFiltroDavs : TFiltroVendas {};

// The DAVs found (with their customer's names and state description) into Tdmp.cdsPesqDavs, reopened
// on its first row; that row's VEN_NUMERO, 0 when nothing was found. Raises like PesquisaVendas.
int PesquisaDavs(const TFiltroDavs& filtro);

// The pending sales (state 1) of a store and user on a date.
TFiltroVendas FiltroVendasPendentes(int loja, int usuario, platform::rtl::TDateTime data);

}  // namespace sale
