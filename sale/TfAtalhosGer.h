// The list of the keys and operation codes of the screen that opens it (Tdma.sTipo: "VDA" the sale
// screen, "DAV" the DAV screen; any other mode an empty list).
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ListBox.h"
#include "platform/vcl/StdCtrls.h"

namespace sale {

class TfAtalhosGer : public platform::vcl::TForm {
 public:
  explicit TfAtalhosGer(platform::vcl::TComponent* Owner);

  platform::vcl::TPanel* pnlTitulo;
  platform::vcl::TLabel* lblUsuario;
  platform::vcl::TImage* imgTitulo;
  platform::vcl::TListBox* lbAjuda1;
  platform::vcl::TButton* btnFechar;

  // The entries of a mode, in order.
  static const std::vector<std::string>& Atalhos(const std::string& tipo);

  void FormShow();
  // The colours of entry `indice` while not selected: black text, even entries (from 0) on the
  // window colour, the others on the list's own.
  void lbAjuda1DrawItem(int indice);
  void FormKeyDown(platform::vcl::Word& Key);
  void btnFecharClick();
};

// F1 of the sale screen: the help of Tdma.sTipo, owned by the sale screen, shown modally and released.
void MostraAtalhos();

}  // namespace sale
