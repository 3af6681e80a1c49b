// The "Caixas" tab of the sale screen's search page: the till rows of a period by user and kind, in
// Tdmp.cdsPesqCaix, whose current row the reversal ("06*") and the receipt re-print ("21*") act on.
// Searching and re-printing wait while a sale is open.
#pragma once

#include "platform/data/DataSource.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {
class TfPrincipal;
}

namespace till {

class TAbaCaixas : public platform::vcl::TComponent {
 public:
  // Places the tab's controls on the screen's TabCaixas (the screen owns them).
  explicit TAbaCaixas(foundation::TfPrincipal& tela);
  ~TAbaCaixas() override;

  platform::vcl::TEdit *edtCodigo4, *edtNome4;
  platform::vcl::TButton* btnPesqDataCx;
  platform::vcl::TComboBox* edtTipoMovimento;
  platform::vcl::TDBGrid* dbgCaixas;
  // The number of rows found.
  platform::vcl::TLabel* dbtQtdeRegCxa;

  // Period, user (a restricted user only the own rows; a free one the typed user, or after
  // "Individualiza ?" the own or everyone's) and kind.
  void btnPesqDataCxClick();
  // Enter: the typed user's nickname, or "USUÁRIO não cadastrado." with both fields cleared.
  void edtCodigo4KeyDown(platform::vcl::Word& Key);

 private:
  foundation::TfPrincipal& tela_;
  platform::data::TDataSource dsPesqCaix_;
};

// The tab, once created by InstalaMovimentos.
TAbaCaixas* AbaCaixas();

// "21*": the receipt of the current search row again (withdrawal, supply or receivables settlement);
// any other kind, or no row, prints nothing.
void ReimprimeComprovanteCaixa();

}  // namespace till
