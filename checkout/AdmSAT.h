// The SAT and MF-e pages of the main screen's configuration tab: the document memos the CF-e is
// built into and read back from.
#pragma once

#include <string>

namespace foundation {
class TfPrincipal;
}
namespace platform::vcl {
class TMemo;
}

namespace checkout {

// Made on the configuration tab by CriaControlesSAT: "XML Gerado" (the CF-e to send), "XML
// Recebido" (the one the device answered) and "XML Cancelamento"; read-only: what is sent is what
// was built, never an edited text.
struct TControlesSAT {
  platform::vcl::TMemo* mVendaEnviar = nullptr;
  platform::vcl::TMemo* mRecebido = nullptr;
  platform::vcl::TMemo* mCancelamentoEnviar = nullptr;
};
inline TControlesSAT ControlesSAT;
void CriaControlesSAT(foundation::TfPrincipal& tela);

// Writes the XML (replacing any earlier content) to a file in the program's folder named after the
// viewer + "-temp.xml", and shows that file in the viewer. A file that cannot be written raises.
void MostraXML(const std::string& xml, platform::vcl::TMemo* viewer);

// The SAT part of the main screen (app/ calls it after the card payments' installer).
void InstalaSAT(foundation::TfPrincipal& principal);

}  // namespace checkout
