/*
 * Offers a list of print destinations built in memory and stores the address of the one chosen.
 * The constructor binds the grid to cdsImpr and calls FormCreate itself, which fills the rows
 * before the form is shown. Enter in the grid copies the address to dma->sLocal and sets mrOk, the
 * one result OnCloseQuery accepts. Tdma must therefore exist before the form is built.
 */
#include "sale/TfImpressoras.h"

#include "foundation/Tdma.h"

namespace sale {

using namespace platform::vcl;
namespace data = platform::data;
using foundation::dma;

TfImpressoras::TfImpressoras(TComponent* Owner) : TForm(Owner), dsImpr(&cdsImpr) {
  SetName("fImpressoras");
  SetCaption("[ Impressoras ]");
  SetPosition(TPosition::poScreenCenter);
  SetBorderIcons(false);
  SetKeyPreview(true);
  SetBounds(0, 0, 640, 320);
  dbgImpressoras = new TDBGrid(this, this);
  dbgImpressoras->SetName("dbgImpressoras");
  dbgImpressoras->SetDataSource(&dsImpr);
  dbgImpressoras->SetBounds(8, 8, 624, 304);
  dbgImpressoras->AddColumn("TIM_CODIGO", "Id", 40);
  dbgImpressoras->AddColumn("TIM_ENDERECO", "Endereço do Equipamento", 260);
  dbgImpressoras->AddColumn("TIM_EQUIPAMENTO", "Equipamento", 150);
  dbgImpressoras->AddColumn("TIM_LOCALIZACAO", "Localização", 150);
  dbgImpressoras->OnDrawColumnCell = [this](TComponent*, const TRect& Rect, int DataCol, TColumn& Column,
                                            TGridDrawState State) {
    // Repaints every second record on a tinted background; the selected row is left out so that
    // its highlight stays visible.
    if (!(State & gdSelected) && cdsImpr.RecNo() % 2 == 0) {
      dbgImpressoras->Canvas().Brush.Color = 0xDCDCBA;
      dbgImpressoras->DefaultDrawColumnCell(Rect, DataCol, Column, State);
    }
  };
  dbgImpressoras->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { dbgImpressorasKeyDown(Key); };
  // Every print passes through a choice.
  OnKeyDown = [](TComponent*, Word& Key, TShiftState Shift) {
    if (Key == VK_F4 && (Shift & ssAlt)) Key = 0;
  };
  // Refuses any closing without mrOk, which only dbgImpressorasKeyDown sets.
  OnCloseQuery = [this](TComponent*, bool& CanClose) { CanClose = ModalResult() == mrOk; };
  OnShow = [this](TComponent*) { dbgImpressoras->SetFocus(); };
  FormCreate();
}

// Fields must be defined before CreateDataSet, and rows can be added only after it. The two fixed
// entries enclose the store's printers.
void TfImpressoras::FormCreate() {
  using data::TFieldType;
  cdsImpr.AddFieldDef({.name = "TIM_CODIGO", .type = TFieldType::ftInteger});
  cdsImpr.AddFieldDef({.name = "TIM_ENDERECO", .type = TFieldType::ftString, .size = 100});
  cdsImpr.AddFieldDef({.name = "TIM_LOCALIZACAO", .type = TFieldType::ftString, .size = 40});
  cdsImpr.AddFieldDef({.name = "TIM_EQUIPAMENTO", .type = TFieldType::ftString, .size = 40});
  cdsImpr.CreateDataSet();
  auto linha = [this](int codigo, const std::string& endereco, const std::string& equipamento,
                      const std::string& localizacao) {
    cdsImpr.Append();
    cdsImpr.FieldByName("TIM_CODIGO").SetAsInteger(codigo);
    cdsImpr.FieldByName("TIM_ENDERECO").SetAsString(endereco);
    cdsImpr.FieldByName("TIM_EQUIPAMENTO").SetAsString(equipamento);
    cdsImpr.FieldByName("TIM_LOCALIZACAO").SetAsString(localizacao);
    cdsImpr.Post();
  };
  linha(0, "LOCAL", "", "");
  data::TClientDataSet& timp = dma->cdsTimp;
  if (!timp.Active()) timp.Open();
  // Walks the shared cdsTimp itself and leaves it at its end; rows of other stores are skipped.
  for (timp.First(); !timp.Eof(); timp.Next())
    if (timp.FieldByName("LOJ_CODIGO").AsInteger() == dma->Loj_CodigoI)
      linha(timp.FieldByName("TIM_CODIGO").AsInteger(), timp.FieldByName("TIM_ENDERECO").AsString(),
            timp.FieldByName("TIM_EQUIPAMENTO").AsString(), timp.FieldByName("TIM_LOCALIZACAO").AsString());
  linha(999, "NENHUMA", "", "");
  // Appending leaves the cursor on the last row; going back to the first makes "LOCAL" the choice
  // when Enter is pressed at once.
  cdsImpr.First();
}

// The fixed rows hand over their words, so sLocal may hold "LOCAL" or "NENHUMA" in place of a
// device address.
void TfImpressoras::dbgImpressorasKeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  dma->sLocal = cdsImpr.FieldByName("TIM_ENDERECO").AsString();
  SetModalResult(mrOk);
}

}  // namespace sale
