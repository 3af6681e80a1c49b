/*
 * Builds a modal form around a list of Printers and copies the picked name to PrinterName. The OK
 * button and Enter in the list share one check, confirma, which is the only way to mrOk. The
 * list's rows follow the order of Printers, so a row number serves as an index into it.
 */
#include "platform/vcl/PrintDialog.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/ListBox.h"
#include "platform/vcl/StdCtrls.h"

namespace platform::vcl {

TPrintDialog::TPrintDialog(TComponent* Owner) : TComponent(Owner) {}

bool TPrintDialog::Execute() {
  TForm form(nullptr);
  form.SetName("PrintDialog");
  form.SetCaption("Imprimir");
  form.SetBorderStyle(TFormBorderStyle::bsDialog);
  form.SetPosition(TPosition::poScreenCenter);
  form.SetBounds(0, 0, 360, 300);
  auto* rotulo = new TLabel(&form, &form);
  rotulo->SetCaption(Printers.empty() ? "Nenhuma impressora instalada" : "Impressora");
  rotulo->SetBounds(12, 10, 336, 20);
  auto* lista = new TListBox(&form, &form);
  lista->SetName("lbImpressoras");
  lista->SetBounds(12, 34, 336, 188);
  for (std::size_t i = 0; i < Printers.size(); ++i) {
    lista->AddItem(Printers[i]);
    // When no name matches, this selects nothing; when a name is listed twice, the later row ends
    // up selected.
    if (Printers[i] == PrinterName) lista->SetItemIndex(static_cast<int>(i));
  }
  auto confirma = [&form, lista] {
    if (lista->ItemIndex() >= 0) form.SetModalResult(mrOk);
  };
  lista->OnKeyDown = [confirma](TComponent*, Word& Key, TShiftState) {
    if (Key != VK_RETURN) return;
    Key = 0;
    confirma();
  };
  auto* ok = new TButton(&form, &form);
  ok->SetName("OK");
  ok->SetCaption("OK");
  ok->SetDefault(true);
  ok->SetBounds(168, 232, 84, 26);
  ok->OnClick = [confirma](TComponent*) { confirma(); };
  auto* cancel = new TButton(&form, &form);
  cancel->SetName("Cancel");
  cancel->SetCaption("Cancelar");
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  cancel->SetBounds(264, 232, 84, 26);
  form.SetActiveControl(lista);
  if (form.ShowModal() != mrOk) return false;
  // The index is valid here, since confirma gives mrOk only with a row selected.
  PrinterName = Printers[static_cast<std::size_t>(lista->ItemIndex())];
  return true;
}

}  // namespace platform::vcl
