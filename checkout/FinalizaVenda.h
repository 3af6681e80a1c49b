// Closing the sale on the sale screen: the operation codes of the drawer and the payments, the
// Integrador keys, and the closing keys installed on the main screen.
#pragma once

namespace foundation {
class TfPrincipal;
}

namespace checkout {

// The closing's part of the main screen: "11*" (the drawer by a supervisor's release) and the
// Integrador's default keys from Endereco.ini beside the program. Called once by app/ after the
// TEF part's installer.
void InstalaFinalizacao(foundation::TfPrincipal& principal);

}  // namespace checkout
