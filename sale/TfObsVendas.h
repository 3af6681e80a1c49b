// The observation screen of the sale in hand: one upper-case line written to SDA_OBS; Enter writes it,
// Esc leaves the observation as it was.
#pragma once

#include "platform/data/DataSource.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"

namespace sale {

class TfObsVendas : public platform::vcl::TForm {
 public:
  explicit TfObsVendas(platform::vcl::TComponent* Owner);

  platform::data::TDataSource dsSaia;
  platform::vcl::TDBEdit* edtObs;

  void FormShow();
  void edtObsKeyDown(platform::vcl::Word& Key);
  void FormKeyDown(platform::vcl::Word& Key, platform::vcl::TShiftState Shift);
};

}  // namespace sale
