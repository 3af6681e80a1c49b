/*
 * Shows a modal warning with two texts and a sound, and waits for Esc. Executar puts the texts in
 * the form's members before ShowModal, and the show event copies them to the labels, so texts set
 * after that do not appear.
 */
#include "sale/TfTelaMsn.h"

#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/os/Sounds.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Paths.h"

namespace sale {

using namespace platform::vcl;
namespace uf = foundation::uFuncoes;

TfTelaMsn::TfTelaMsn(TComponent* Owner) : TForm(Owner) {
  SetName("fTelaMsn");
  SetCaption("[ AVISO ]");
  SetPosition(TPosition::poScreenCenter);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetBounds(0, 0, 520, 200);
  // Lets the form see keys before its controls do, which the handler below depends on.
  SetKeyPreview(true);
  TFont grande;
  grande.Size = 16;
  grande.Bold = true;
  lbAMensagem = new TLabel(this);
  lbAMensagem->SetName("lbAMensagem");
  lbAMensagem->SetAlignment(TAlignment::taCenter);
  lbAMensagem->SetFont(grande);
  lbAMensagem->SetBounds(10, 24, 500, 40);
  lbAPessoa = new TLabel(this);
  lbAPessoa->SetName("lbAPessoa");
  lbAPessoa->SetAlignment(TAlignment::taCenter);
  lbAPessoa->SetFont(grande);
  lbAPessoa->SetBounds(10, 80, 500, 40);
  auto* rodape = new TLabel(this);
  rodape->SetName("lbRodape");
  rodape->SetCaption("Tecle ESC para sair");
  rodape->SetAlignment(TAlignment::taCenter);
  rodape->SetBounds(10, 160, 500, 20);
  OnKeyDown = [this](TComponent*, Word& Key, TShiftState Shift) {
    // Clearing the key swallows Alt+F4, so that shortcut does not close the warning.
    if (Key == VK_F4 && (Shift & ssAlt)) Key = 0;
    if (Key == VK_ESCAPE) SetModalResult(mrCancel);
  };
  OnShow = [this](TComponent*) { FormShow(); };
}

void TfTelaMsn::FormShow() {
  // Before the main form has set its player, the default one is used.
  platform::os::Sounds* sons =
      foundation::TfPrincipal::Sons != nullptr ? foundation::TfPrincipal::Sons : platform::os::Sounds::Default();
  // Order of preference: the first file that exists is played and the loop stops. With neither
  // present the screen opens silently.
  for (const char* arquivo : {"exec\\tada.wav", "exec\\callvoice.wav"}) {
    std::string caminho = platform::rtl::MapWindowsPath(uf::sPastaBase + arquivo);
    if (platform::rtl::FileExists(caminho)) {
      sons->PlaySoundFile(caminho);
      break;
    }
  }
  // The message is repeated on the separate display only when its form exists and a display is
  // configured.
  if (foundation::fSh != nullptr && foundation::TfSh::DisplayConfigurado())
    foundation::fSh->MensagemDisplay(AMensagem, "Tecle <ESC> para sair");
  lbAMensagem->SetCaption(AMensagem);
  lbAPessoa->SetCaption(APessoa);
}

void TfTelaMsn::Executar(const std::string& AMensagem, const std::string& APessoa) {
  TfTelaMsn tela(nullptr);
  tela.AMensagem = AMensagem;
  tela.APessoa = APessoa;
  tela.ShowModal();
}

}  // namespace sale
