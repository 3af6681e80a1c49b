// Price look-up of the logged store's products: by description, product code, auxiliary (bar) code
// or reference, with the four prices as the store's promotion profiles make them today, the tax code
// and the stock; OK hands the product code back.
#pragma once

#include <string>

#include "platform/data/DataSource.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace sale {

class TfPesquisas3 : public platform::vcl::TForm {
 public:
  explicit TfPesquisas3(platform::vcl::TComponent* Owner);
  ~TfPesquisas3() override;

  // Shows the screen modally; true when it was closed with OK on a row, with that row's PRO_CODIGO when
  // Tdmp.sTabela is "Produtos"; false (code untouched) otherwise.
  static bool Pesquisa(std::string& codigo);

  // The search kinds of the product query.
  enum class TBusca { Descricao, Codigo, Auxiliar, Referencia };

  platform::vcl::TEdit *edtTexto, *edtCodigoPro;
  platform::vcl::TButton *btnPesqBusca, *btnPesqCodigo, *btnOk, *btnCancelar;
  platform::vcl::TDBGrid* dbgPesquisas;
  platform::vcl::TLabel* lbAtalhos;
  platform::vcl::TDBText *dbtPreco1, *dbtPreco2, *dbtPreco3, *dbtPreco4, *dbtEstoque, *dbtDescricao;
  platform::data::TDataSource dsPesqProd;
  // Description search: 0 "Em qualquer lugar", 1 "Apartir do início", 2 "Exata".
  int iTipoBusca = 0;

  void FormShow();
  void FormKeyDown(platform::vcl::Word& Key, platform::vcl::TShiftState Shift);
  void edtTextoKeyDown(platform::vcl::Word& Key);
  void edtCodigoProKeyDown(platform::vcl::Word& Key);
  void btnPesqBuscaClick();
  void btnPesqCodigoClick();
  void dbgPesquisasDblClick();
  // Runs the product query for the kind with the typed value (bound as a parameter).
  void Busca(TBusca tipo, const std::string& valor);

 private:
  void AtualizaAtalhos();
};

}  // namespace sale
