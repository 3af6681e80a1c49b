/*
 * Edits the note of the sale in hand directly in dmv->cdsSaia, through a data-bound field.
 * FormShow puts the header in edit state, Enter posts and sends it to the database, and Esc undoes
 * the edit. dmv must exist before the form is built, since the data source takes the address of
 * its dataset.
 */
#include "sale/TfObsVendas.h"

#include "platform/rtl/SysUtils.h"
#include "sale/ApoioVenda.h"
#include "sale/Tdmv.h"

namespace sale {

using namespace platform::vcl;
namespace data = platform::data;

TfObsVendas::TfObsVendas(TComponent* Owner) : TForm(Owner), dsSaia(&dmv->cdsSaia) {
  SetName("fObsVendas");
  SetCaption("[ OBSERVAÇÕES ]");
  SetBorderStyle(TFormBorderStyle::bsNone);
  SetPosition(TPosition::poScreenCenter);
  SetKeyPreview(true);
  SetBounds(0, 0, 620, 130);
  auto* rotulo = new TLabel(this);
  rotulo->SetCaption("INFORME O TEXTO");
  rotulo->SetBounds(12, 10, 300, 20);
  edtObs = new TDBEdit(this);
  edtObs->SetName("edtObs");
  edtObs->SetDataSource(&dsSaia);
  edtObs->SetDataField("SDA_OBS");
  edtObs->SetBounds(12, 36, 596, 30);
  auto* dica = new TLabel(this);
  dica->SetName("lbDica");
  dica->SetCaption("< Enter p/ Confirmar > <  Esc - Sair >");
  dica->SetBounds(12, 90, 596, 20);
  edtObs->OnKeyPress = [](TComponent*, std::string& Key) { Key = platform::rtl::AnsiUpperCase(Key); };
  edtObs->OnEnter = [](TComponent*) { Display("OBSERVAÇÕES", "Informe o Texto: "); };
  edtObs->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtObsKeyDown(Key); };
  OnKeyDown = [this](TComponent*, Word& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  OnShow = [this](TComponent*) { FormShow(); };
}

void TfObsVendas::FormShow() {
  dmv->cdsSaia.Edit();
  edtObs->SetFocus();
}

// Does nothing unless the sale is being edited, the state FormShow set. ApplyUpdates(0) tolerates
// no error; when it reports one, CancelUpdates drops the pending change so that it does not go out
// with a later save.
void TfObsVendas::edtObsKeyDown(Word& Key) {
  if (Key != VK_RETURN || !VendaEmEdicao()) return;
  data::TClientDataSet& saia = dmv->cdsSaia;
  saia.Post();
  if (saia.ApplyUpdates(0) != 0) saia.CancelUpdates();
  SetModalResult(mrOk);
}

void TfObsVendas::FormKeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_F4 && (Shift & ssAlt)) {
    Key = 0;
  } else if (Key == VK_ESCAPE) {
    // Undoes only an edit still open; the screen closes with mrCancel either way.
    if (VendaEmEdicao()) {
      DesfazEdicaoVenda();
      Display("Operação cancelada.", "Digite uma nova operação:");
    }
    SetModalResult(mrCancel);
  }
}

}  // namespace sale
