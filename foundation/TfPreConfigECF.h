// The TEF client's settings dialog: SELVINT.INI [TEF] and the pin-pad port of the TEF client
// library's own file, CliSiTef.INI [PinPadCompartilhado] Porta; they take effect at the next start.
#pragma once

#include <utility>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {

class TfPreConfigECF : public platform::vcl::TForm {
 public:
  explicit TfPreConfigECF(platform::vcl::TComponent* Owner);

  platform::vcl::TComboBox *cbTEFRecebimento, *cbBandeira, *cbClientSitef, *cbViaClienteReduzida, *cbPortaPinPad;
  platform::vcl::TEdit *edArqReq, *edArqResp, *edArqSts, *edArqTemp, *edCodigoLojaTef, *edEnderecoIPTef,
      *edNumeroTerminalTef, *edCNPJEstabelecimento, *edCNPJSoftHouse;
  platform::vcl::TButton *btnGravar, *btnCancelar;

  void FormCreate();
  // Both files, then "Configurações Salvas com sucesso!" and iRetorno 1 (the program then ends so
  // that they take effect). A file that cannot be written raises: nothing is told, iRetorno stays.
  void btnGravarClick();

 private:
  // The text keys and their boxes.
  std::vector<std::pair<platform::vcl::TEdit*, const char*>> Textos() const;
};

}  // namespace foundation
