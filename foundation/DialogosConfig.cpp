/*
 * Fills combo boxes, shows stored values in them and keeps the three settings of a serial line's
 * flow control in agreement. A list must have its style and items before a value is chosen,
 * because both choosing functions look only at what the list holds at that moment.
 */
#include "foundation/DialogosConfig.h"

#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"

namespace foundation {

using namespace platform::vcl;

std::string ArquivoDispositivo(const std::string& nome) {
  return platform::rtl::ExecFolder(platform::rtl::ParamStr0()) + nome;
}

void EscolheTexto(TComboBox* lista, const std::string& texto) {
  // The search stops at the first equal item, so a duplicate further down is not reached.
  for (int i = 0; i < lista->ItemCount(); ++i)
    if (lista->Item(i) == texto) return lista->SetItemIndex(i);
  if (lista->Style() == TComboBoxStyle::csDropDown) lista->SetText(texto);
}

void EscolheIndice(TComboBox* lista, int indice) {
  if (indice >= 0 && indice < lista->ItemCount()) lista->SetItemIndex(indice);
}

void ItensLista(TComboBox* lista, std::initializer_list<const char*> itens, bool digitavel) {
  lista->SetStyle(digitavel ? TComboBoxStyle::csDropDown : TComboBoxStyle::csDropDownList);
  for (const char* item : itens) lista->AddItem(item);
}

void AjustaFluxo(char mudou, int& handshake, bool& hardFlow, bool& softFlow) {
  constexpr int kXonXoff = 1, kRtsCts = 2;
  if (mudou == 'F' && hardFlow) softFlow = false;
  // The other flag must go off before the handshake is derived, since hardware is tested first
  // there: with 'S' and both flags on, a hardFlow left true would give 2 instead of 1.
  if (mudou == 'S' && softFlow) hardFlow = false;
  if (mudou == 'H') {
    hardFlow = handshake == kRtsCts;
    softFlow = handshake == kXonXoff;
  } else {
    handshake = hardFlow ? kRtsCts : softFlow ? kXonXoff : 0;
  }
}

}  // namespace foundation
