/*
 * Wires a look-up grid to its dataset and its OK button by installing event handlers.
 * PreparaGradePesquisa binds the dataset, leaves the row colouring to ColoreLinhasPares, and
 * routes a double click and Enter to the button's Click. The handlers keep references, so grid,
 * dataset and button must outlive them.
 */
#include "sale/ApoioPesquisas.h"

#include "foundation/uFuncoes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/SysUtils.h"

namespace sale {

using namespace platform::vcl;
namespace uf = foundation::uFuncoes;

void ColoreLinhasPares(TDBGrid& grade, platform::data::TDataSet& ds, TColor corPar,
                       std::function<void(TColumn&, TCanvas&)> cor) {
  grade.OnDrawColumnCell = [&grade, &ds, corPar, cor = std::move(cor)](TComponent*, const TRect& Rect, int DataCol,
                                                                      TColumn& Column, TGridDrawState State) {
    // The brush is set first, then cor runs, then the cell is drawn, so cor can override the row
    // colour. Record 4 gets corPar, record 5 does not.
    if (!(State & gdSelected) && ds.RecNo() % 2 == 0) grade.Canvas().Brush.Color = corPar;
    if (cor) cor(Column, grade.Canvas());
    grade.DefaultDrawColumnCell(Rect, DataCol, Column, State);
  };
}

void PreparaGradePesquisa(TDBGrid& grade, platform::data::TClientDataSet& cds, TColor corPar, TButton& ok,
                          std::function<void(TColumn&, TCanvas&)> cor) {
  grade.SetDataSet(&cds);
  ColoreLinhasPares(grade, cds, corPar, std::move(cor));
  grade.OnTitleClick = [&grade, &cds](TComponent*, int coluna) { uf::OrdenaGrid(cds, grade, coluna); };
  grade.OnDblClick = [&ok](TComponent*) { ok.Click(); };
  grade.OnKeyDown = [&ok](TComponent*, Word& Key, TShiftState) {
    if (Key != VK_RETURN) return;
    // The key is zeroed so that the grid does not act on it as well.
    Key = 0;
    ok.Click();
  };
}

bool EnterBusca(Word& Key, const TButton& ok) {
  if (Key != VK_RETURN || ok.Enabled()) return false;
  Key = 0;
  return true;
}

void MaiusculasAoDigitar(TEdit& edit) {
  edit.OnKeyPress = [](TComponent*, std::string& Key) { Key = platform::rtl::AnsiUpperCase(Key); };
}

void AvisaTextoVazio() { uf::MostraMensagem("Texto a ser buscado está vazio!!!", 2); }

void AvisaSemResultados() { uf::MostraMensagem("Busca sem resultados!!!", 2); }

}  // namespace sale
