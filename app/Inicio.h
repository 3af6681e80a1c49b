// The program's main block: one instance per user, the long-lived modules and screens created in
// their fixed order, the message loop.
#pragma once

#include <functional>
#include <string>

namespace platform::os {
class SingleInstance;
}
namespace foundation {
class TfPrincipal;
}

namespace app {

// Creates, in this order, TdmCon, Tdmp, Tdmb, Tdmc, Tdmv, Tdmr, TdmRela, TdmRV, Tdma, TdmBin, TfSh,
// TfPrincipal (the main form), TFCaixaDialogo, TFCaixaMensagem, TfPesquisas2; registra hears the
// class name of each right after it is created.
void CriaModulos(const std::function<void(const std::string&)>& registra = {});
// The layers above foundation fill the main screen's operation codes, keys and hooks
// (TfPrincipal::Operacoes and TfPrincipal::Ganchos, see foundation/OperacoesPrincipal.h): each
// layer's installer is called here, once, right after the main screen is made.
void InstalaGanchos(foundation::TfPrincipal& principal);
// Frees them in the reverse order and clears the program-wide texts.
void LiberaModulos();

// With a screen application already made: a second instance shows "Já existe um Lumivendo-e em
// execução." and starts nothing; otherwise the title, the modules, the message loop until the
// main form closes. Always 0.
int ExecutaPrograma(platform::os::SingleInstance& instancia);

}  // namespace app
