// The printer chooser: the machine's printers in a list, the one in use picked at the start.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

namespace platform::vcl {

class TPrintDialog : public TComponent {
 public:
  explicit TPrintDialog(TComponent* Owner);

  // The printers offered, as the caller found them.
  std::vector<std::string> Printers;
  // Before Execute: the printer in use (picked when listed); after it: the chosen one.
  std::string PrinterName;

  // Shows the dialog modally (form "PrintDialog": "lbImpressoras", "OK", "Cancel"). OK closes only
  // with a printer picked. True with PrinterName set; false when abandoned (PrinterName as it was).
  bool Execute();
};

}  // namespace platform::vcl
