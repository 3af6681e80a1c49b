// The list of DAVs a checkout chooses from (and the day's pending attendances): the rows already in
// Tdmp.cdsPesqDavs, a period search of the printed DAVs not yet loaded, Enter to choose.
#pragma once

#include "platform/data/DataSource.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace sale {

class TfPesquisaDavs : public platform::vcl::TForm {
 public:
  explicit TfPesquisaDavs(platform::vcl::TComponent* Owner);

  // Shows the list modally and frees it; the chosen VEN_NUMERO comes back in iRetorno, 0 for none.
  static void Executar(int AVenda);

  platform::data::TDataSource dsPesqDavs;
  platform::vcl::TDateTimePicker *edtDe, *edtAte;
  platform::vcl::TEdit* edtLoja;
  platform::vcl::TButton *btnPesqData, *btnDesistir, *btnPrimeiro, *btnAnterior, *btnProximo, *btnUltimo;
  platform::vcl::TDBGrid* dbgDavs;
  platform::vcl::TLabel *lblRegistro, *lblQtdReg;
  int FVenda = 0;

  void FormShow();
  // "Buscar": the printed DAVs of the period not yet loaded into a sale.
  void btnPesqDataClick();
  void ListaDavs();
  void dbgDavsKeyDown(platform::vcl::Word& Key);
  void MostraRegistro();
};

}  // namespace sale
