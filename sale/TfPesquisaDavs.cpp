/*
 * Builds and runs the modal list from which one DAV is picked. The rows live in the shared
 * cdsPesqDavs of dmp, not in the form, so a caller can fill them before Executar and the list
 * shows them at once. The period search, the navigation buttons and the grid all work on that
 * dataset, and the position labels are recomputed from it. The answer leaves through the global
 * uf::iRetorno; the modal result merely closes the screen.
 */
#include "sale/TfPesquisaDavs.h"

#include <memory>

#include "foundation/Tdma.h"
#include "foundation/Tdmp.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/SysUtils.h"
#include "sale/ApoioVenda.h"
#include "sale/CarregaDav.h"
#include "sale/PesquisaVendas.h"

namespace sale {

using namespace platform::vcl;
namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;

// The data source is bound to dmp's dataset in the initialiser, so dmp must exist before the form
// is created.
TfPesquisaDavs::TfPesquisaDavs(TComponent* Owner) : TForm(Owner), dsPesqDavs(&foundation::dmp->cdsPesqDavs) {
  SetName("fPesquisaDavs");
  SetCaption("DAVs Pendentes de Impressão");
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 900, 520);
  SetKeyPreview(true);
  auto rotulo = [this](const char* texto, int x, int y, int w) {
    auto* l = new TLabel(this, this);
    l->SetCaption(texto);
    l->SetBounds(x, y, w, 20);
    return l;
  };
  rotulo("Data Inicial", 8, 8, 100);
  edtDe = new TDateTimePicker(this, this);
  edtDe->SetName("edtDe");
  edtDe->SetBounds(8, 28, 120, 26);
  rotulo("Data Final", 136, 8, 100);
  edtAte = new TDateTimePicker(this, this);
  edtAte->SetName("edtAte");
  edtAte->SetBounds(136, 28, 120, 26);
  rotulo("Loja", 264, 8, 60);
  edtLoja = new TEdit(this, this);
  edtLoja->SetName("edtLoja");
  edtLoja->SetHint("Informe ( o código do loja )");
  edtLoja->SetBounds(264, 28, 60, 26);
  btnPesqData = new TButton(this, this);
  btnPesqData->SetName("btnPesqData");
  btnPesqData->SetCaption("Buscar");
  btnPesqData->SetHint("Pesquisar ( por período )");
  btnPesqData->SetBounds(332, 26, 120, 30);
  btnDesistir = new TButton(this, this);
  btnDesistir->SetName("btnDesistir");
  btnDesistir->SetCaption("&Cancelar");
  btnDesistir->SetBounds(760, 480, 120, 30);

  dbgDavs = new TDBGrid(this, this);
  dbgDavs->SetName("dbgDavs");
  dbgDavs->SetDataSource(&dsPesqDavs);
  dbgDavs->SetBounds(8, 64, 884, 400);
  dbgDavs->AddColumn("LOJ_CODIGO", "Lj.", 30);
  dbgDavs->AddColumn("VEN_NUMERO", "Número", 80);
  dbgDavs->AddColumn("VEN_NUMCONT", "Núm.Atnd", 70);
  dbgDavs->AddColumn("VEN_DATA", "Data", 90);
  dbgDavs->AddColumn("SIT_DESCRICAO", "Situação", 90);
  dbgDavs->AddColumn("CLI_CODIGO", "Código", 60);
  dbgDavs->AddColumn("CLI_NOME", "Cliente", 220);
  dbgDavs->AddColumn("CLI_FANTASIA", "Fantasia", 140);
  dbgDavs->AddColumn("VEN_TOTALLIQUIDO", "Vlr. Total", 90);
  dbgDavs->OnDrawColumnCell = [this](TComponent*, const TRect& Rect, int DataCol, TColumn& Column, TGridDrawState State) {
    // Shades records 2, 4, 6 and so on. The selected row is left out so that its highlight stays
    // visible.
    if (!(State & gdSelected) && foundation::dmp->cdsPesqDavs.RecNo() % 2 == 0) {
      dbgDavs->Canvas().Brush.Color = 0xDCDCBA;
      dbgDavs->DefaultDrawColumnCell(Rect, DataCol, Column, State);
    }
  };
  dbgDavs->OnTitleClick = [this](TComponent*, int coluna) {
    uf::OrdenaGrid(foundation::dmp->cdsPesqDavs, *dbgDavs, coluna);
  };
  dbgDavs->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { dbgDavsKeyDown(Key); };
  // Key release comes after the grid has acted on the key press, so the labels read the row
  // already moved to.
  dbgDavs->OnKeyUp = [this](TComponent*, Word&, TShiftState) { MostraRegistro(); };

  rotulo("Registros:", 8, 472, 70);
  lblRegistro = rotulo("", 80, 472, 50);
  lblRegistro->SetName("lblRegistro");
  rotulo(" de", 130, 472, 30);
  lblQtdReg = rotulo("", 160, 472, 60);
  lblQtdReg->SetName("lblQtdReg");
  // The four buttons differ only in the dataset step passed in as a member pointer. A closed
  // dataset skips the step, but the labels are refreshed either way.
  auto navega = [this](const char* nome, const char* texto, int x, void (data::TDataSet::*passo)()) {
    auto* b = new TButton(this, this);
    b->SetName(nome);
    b->SetCaption(texto);
    b->SetBounds(x, 480, 40, 30);
    b->OnClick = [this, passo](TComponent*) {
      data::TClientDataSet& l = foundation::dmp->cdsPesqDavs;
      if (l.Active()) (l.*passo)();
      MostraRegistro();
    };
    return b;
  };
  btnPrimeiro = navega("btnPrimeiro", "|<", 240, &data::TDataSet::First);
  btnAnterior = navega("btnAnterior", "<", 284, &data::TDataSet::Prior);
  btnProximo = navega("btnProximo", ">", 328, &data::TDataSet::Next);
  btnUltimo = navega("btnUltimo", ">|", 372, &data::TDataSet::Last);

  btnPesqData->OnClick = [this](TComponent*) { btnPesqDataClick(); };
  btnDesistir->OnClick = [this](TComponent*) {
    // iRetorno is cleared as well, because the caller reads the answer there and not from the
    // modal result.
    uf::iRetorno = 0;
    SetModalResult(mrCancel);
  };
  OnKeyDown = [this](TComponent*, Word& Key, TShiftState Shift) {
    // Zeroing the key swallows Alt+F4. Key preview lets the form see it before the focused control
    // does.
    if (Key == VK_F4 && (Shift & ssAlt)) {
      Key = 0;
    } else if (Key == VK_ESCAPE) {
      uf::iRetorno = 0;
      SetModalResult(mrCancel);
    }
  };
  OnShow = [this](TComponent*) { FormShow(); };
}

void TfPesquisaDavs::Executar(int AVenda) {
  auto form = std::make_unique<TfPesquisaDavs>(nullptr);
  form->FVenda = AVenda;
  // Cleared before the form opens, so that a number left by earlier code is not taken for a choice
  // when the form closes without setting one.
  uf::iRetorno = 0;
  form->ShowModal();
}

void TfPesquisaDavs::FormShow() {
  // No search runs on opening. The period starts as today at both ends, the labels count the rows
  // the dataset already holds, and the grid gets the focus so that Enter can choose at once.
  edtDe->SetDate(rtl::Date());
  edtAte->SetDate(rtl::Date());
  edtLoja->SetText(dma->Loj_CodigoA);
  MostraRegistro();
  Foca(dbgDavs);
}

void TfPesquisaDavs::MostraRegistro() {
  data::TClientDataSet& l = foundation::dmp->cdsPesqDavs;
  // On row 3 of 12 the labels read 3 and 12; a closed or empty dataset gives 0 and 0 without being
  // asked for its position.
  bool linhas = l.Active() && !l.IsEmpty();
  lblRegistro->SetCaption(uf::FormataInteiro(linhas ? l.RecNo() : 0));
  lblQtdReg->SetCaption(uf::FormataInteiro(linhas ? l.RecordCount() : 0));
}

void TfPesquisaDavs::ListaDavs() {
  TFiltroDavs f;
  // Both ends belong to the period, so equal dates search a single day.
  f.Condicoes.push_back({"VEN.VEN_DATA", "BETWEEN", {data::Variant(edtDe->Date()), data::Variant(edtAte->Date())},
                         data::TFieldType::ftDate});
  CondicaoLojaDav(f, rtl::Trim(edtLoja->Text()), LivreSOuVazio(), false);
  f.Condicoes.push_back({"VEN.SIT_CODIGO", "=", {data::Variant(int64_t{2})}, data::TFieldType::ftInteger});
  f.Condicoes.push_back({"VEN.SDA_NUMERO", "ZERO", {}});
  f.Ordem = "VEN.LOJ_CODIGO, VEN.VEN_DATA, VEN.VEN_NUMERO";
  PesquisaDavs(f);
}

void TfPesquisaDavs::btnPesqDataClick() {
  ListaDavs();
  if (foundation::dmp->cdsPesqDavs.IsEmpty()) uf::MostraMensagem("Busca sem resultado", 2);
  MostraRegistro();
  Foca(dbgDavs);
}

void TfPesquisaDavs::dbgDavsKeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  data::TClientDataSet& l = foundation::dmp->cdsPesqDavs;
  // On a row with VEN_NUMERO 4512, iRetorno becomes 4512. On a closed or empty list it becomes 0
  // although the result is still mrOk, so only iRetorno tells whether a DAV was chosen.
  uf::iRetorno = l.Active() && !l.IsEmpty() ? l.FieldByName("VEN_NUMERO").AsInteger() : 0;
  SetModalResult(mrOk);
}

}  // namespace sale
