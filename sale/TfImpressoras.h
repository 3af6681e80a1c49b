// The printer picker of the DAV text print: "LOCAL" (the terminal's own DAV port), the printers of the
// logged store, and "NENHUMA"; Enter on a row leaves its address in Tdma.sLocal. It closes only by a
// choice.
#pragma once

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/Forms.h"

namespace sale {

class TfImpressoras : public platform::vcl::TForm {
 public:
  explicit TfImpressoras(platform::vcl::TComponent* Owner);

  // TIM_CODIGO, TIM_ENDERECO, TIM_LOCALIZACAO, TIM_EQUIPAMENTO.
  platform::data::TClientDataSet cdsImpr;
  platform::data::TDataSource dsImpr;
  platform::vcl::TDBGrid* dbgImpressoras;

  void FormCreate();
  void dbgImpressorasKeyDown(platform::vcl::Word& Key);
};

}  // namespace sale
