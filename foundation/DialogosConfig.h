// What the device settings dialogs share: their files beside the executable and the lists that show
// a stored value.
#pragma once

#include <string>

#include "platform/vcl/StdCtrls.h"

namespace foundation {

// A settings file in the executable's folder (platform::rtl::ExecFolder).
std::string ArquivoDispositivo(const std::string& nome);
// The item with exactly that text is chosen; a text no item has leaves the list as it was, unless
// the list takes typed text (then the text is shown).
void EscolheTexto(platform::vcl::TComboBox* lista, const std::string& texto);
// The item at that position is chosen; a position outside the list leaves it as it was.
void EscolheIndice(platform::vcl::TComboBox* lista, int indice);
// A list that takes typed text, or only its items, with those items.
void ItensLista(platform::vcl::TComboBox* lista, std::initializer_list<const char*> itens, bool digitavel);

// A serial line's flow control: 0 none, 1 XON/XOFF (the software flow), 2 RTS/CTS (the hardware
// flow), 3 DTR/DSR. After a change of the handshake ('H'), the hardware flow ('F') or the software
// flow ('S') the other two follow it: a handshake gives its own flow, a flow switched on chooses its
// handshake (and turns the other flow off), one switched off leaves the other's handshake or none.
void AjustaFluxo(char mudou, int& handshake, bool& hardFlow, bool& softFlow);

}  // namespace foundation
