// The main screen's operation codes of the device settings dialogs, and the receipt printer's serial
// port dialog.
#include "foundation/TfConfigBal.h"
#include "foundation/TfConfigDis.h"
#include "foundation/TfConfigLeitorSerial.h"
#include "foundation/TfPreConfigECF.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfrConfiguraSerialSat.h"
#include "foundation/uFuncoes.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/rtl/SysUtils.h"

namespace foundation {

using namespace platform::vcl;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;

namespace {
constexpr const char* kNovaOperacao = "Digite uma nova operação: ";
}

// A code with no case here opens nothing and just has the typed entry cleared at the end, like the
// codes whose dialog has closed.
void TfPrincipal::ConfiguraDispositivo(int codigo) {
  switch (codigo) {
    case 902: {
      TfConfigDis* tela = nullptr;
      uf::AbreFormulario(tela, "USU_PERFIS", 205);
      break;
    }
    case 903: {
      TfConfigLeitorSerial* tela = nullptr;
      uf::AbreFormulario(tela, "USU_PERFIS", 205);
      break;
    }
    case 904: {
      // iRetorno is shared through uFuncoes, so it is zeroed first: a 1 left by an earlier dialog
      // would otherwise close the program below.
      uf::iRetorno = 0;
      TfPreConfigECF* tela = nullptr;
      uf::AbreFormulario(tela, "USU_PERFIS", 205);
      if (uf::iRetorno == 1) {
        Mensagens("Para Gravação o sistema será encerrado", kNovaOperacao);
        uf::MostraMensagem("Para gravação correta, o sistema será encerrado!", 2);
        // Once termination is requested, the return skips LimpaEntrada.
        Application->Terminate();
        return;
      }
      break;
    }
    case 906: {
      TfConfigBal* tela = nullptr;
      uf::AbreFormulario(tela, "USU_PERFIS", 205);
      break;
    }
    default:
      break;
  }
  LimpaEntrada();
}

void TfPrincipal::btSerialClick() {
  platform::devices::TVUDaDevice& dispositivo = VUDaPosPrinter1->Device();
  TfrConfiguraSerialSat tela(this);
  // The dialog works on its own Device, loaded with the port in the field, or the printer's port
  // when the field is blank. Cancelling therefore leaves printer and field as they were.
  tela.Device.SetPorta(rtl::Trim(cbxPorta->Text()).empty() ? dispositivo.Porta() : rtl::Trim(cbxPorta->Text()));
  tela.Device.SetParamsString(dispositivo.ParamsString());
  if (tela.ShowModal() != mrOk) return;
  cbxPorta->SetText(tela.Device.Porta());
  // The printer is closed before its serial parameters change and is not reopened here;
  // ConfiguraImpressora later takes the port from cbxPorta and activates it.
  if (dispositivo.Ativo()) VUDaPosPrinter1->Desativar();
  dispositivo.SetParamsString(tela.Device.ParamsString());
}

}  // namespace foundation
