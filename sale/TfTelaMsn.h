// The warning screen of a refused product: the message, the code typed, a sound, and Esc to leave.
#pragma once

#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace sale {

class TfTelaMsn : public platform::vcl::TForm {
 public:
  explicit TfTelaMsn(platform::vcl::TComponent* Owner);

  platform::vcl::TLabel* lbAMensagem;
  platform::vcl::TLabel* lbAPessoa;
  std::string AMensagem, APessoa;

  void FormShow();
  // Creates the screen with the two texts, shows it modally and frees it.
  static void Executar(const std::string& AMensagem, const std::string& APessoa);
};

}  // namespace sale
