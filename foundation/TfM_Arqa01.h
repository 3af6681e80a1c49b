// "Lumivendo-e - Arquivos Auxiliares": writes a chosen subset of the 10 auxiliary local table files.
#pragma once

#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {

class TfM_Arqa01 : public platform::vcl::TForm {
 public:
  explicit TfM_Arqa01(platform::vcl::TComponent* Owner);

  platform::vcl::TCheckBox* ckbCstIcms;
  platform::vcl::TCheckBox* ckbCstCofins;
  platform::vcl::TCheckBox* ckbCstIpi;
  platform::vcl::TCheckBox* ckbCstPis;
  platform::vcl::TCheckBox* ckbMunicipio;
  platform::vcl::TCheckBox* ckbNaturezas;
  platform::vcl::TCheckBox* ckbSoftHouse;
  platform::vcl::TCheckBox* ckbIbptax;
  platform::vcl::TCheckBox* ckbTermImp;
  platform::vcl::TCheckBox* ckbMaquineta;
  platform::vcl::TCheckBox* ckbTodos;
  platform::vcl::TLabel* lbCaminho;
  platform::vcl::TProgressBar* pbProgresso;
  platform::vcl::TButton* btnGerar;

  // The ten boxes in the order of their files.
  std::vector<platform::vcl::TCheckBox*> Caixas() const;

  // Writes the ticked files (TdmBin, one set), then "Arquivos gerados com sucesso!" and closes. A
  // failure goes to the application's error handler and the screen stays open.
  void btnGerarClick();
  void ckbTodosClick();
};

}  // namespace foundation
