// The search of sale documents behind the sale screen's document tab and its look-up of the
// operator's pending sale: conditions on SAIDAS_APOIO (alias SDA) joined by AND, every value bound.
// The DAV lists search VENDAS (alias VEN) the same way. And the tab "Vendas" of the search page that
// lists the documents and opens one.
#pragma once

#include <string>
#include <vector>

#include "platform/data/DataSource.h"
#include "platform/data/Value.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {
class TfPrincipal;
}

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

// The controls of the sub-page TabVendas of the search page, owned by the main screen: the period
// (the screen's edtDe and edtAte), store, user and customer codes, the emission form, and the grid of
// Tdmp.cdsPesqVend.
class TAbaPesquisaVendas : public platform::vcl::TComponent {
 public:
  explicit TAbaPesquisaVendas(foundation::TfPrincipal& tela);
  ~TAbaPesquisaVendas() override;

  platform::data::TDataSource dsPesqVend;
  platform::vcl::TEdit *edtCodigo1, *edtNome1, *edtCodigo2, *edtNome2, *edtCodigo3, *edtNome3;
  platform::vcl::TButton *btnPesqClie, *btnPesqData;
  // Named "cbFormaEmissão": 0 "Sem Emissão", 1 "Normal", 2 "Contigência", 3 "Todos".
  platform::vcl::TComboBox* cbFormaEmissao;
  platform::vcl::TDBGrid* dbgPesqVend;

  // The documents of the period under the typed codes and the operator's answers.
  void btnPesqDataClick();
  void btnPesqClieClick();
  void edtCodigo1KeyDown(platform::vcl::Word& Key);
  void edtCodigo2KeyDown(platform::vcl::Word& Key);
  void edtCodigo3KeyDown(platform::vcl::Word& Key);
  void dbgPesqVendTitleClick(int coluna);
  void dbgPesqVendKeyDown(platform::vcl::Word& Key);
  // The current row's sale becomes the sale in hand, on the items page.
  void dbgPesqVendDblClick();

 private:
  foundation::TfPrincipal& tela_;
};

// The tab of the main screen, once InstalaPesquisaVendas made it.
TAbaPesquisaVendas* AbaPesquisaVendas();
void InstalaPesquisaVendas(foundation::TfPrincipal& tela);

}  // namespace sale
