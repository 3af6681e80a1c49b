/*
 * Gives the forms that adjust a sale's total their common frame of header fields, keys and entry
 * sequence. A derived form builds its fields with CampoCabecalho, has Inicia start the edit, and
 * supplies Perfil, Aplica, Cancela and TeclaF6. Typed values go into the header dataset, whose
 * edit state decides which keys act.
 */
#include "sale/AjusteTotalVenda.h"

#include "foundation/uFuncoes.h"
#include "sale/ApoioVenda.h"
#include "sale/Tdmv.h"

namespace sale {

using namespace platform::vcl;
namespace data = platform::data;
namespace uf = foundation::uFuncoes;

TfAjusteTotalVenda::TfAjusteTotalVenda(TComponent* Owner, data::TClientDataSet& cabecalho)
    : TForm(Owner), dsCabecalho(&cabecalho), cabecalho_(cabecalho) {
  SetPosition(TPosition::poScreenCenter);
  SetKeyPreview(true);
  SetBounds(0, 0, 460, 400);
  // Clearing Key keeps Alt+F4 from closing the form past Cancela. Escape closes it in any state
  // but calls Cancela only during an edit; F6 does nothing outside one.
  OnKeyDown = [this](TComponent*, Word& Key, TShiftState Shift) {
    if (Key == VK_F4 && (Shift & ssAlt)) {
      Key = 0;
    } else if (Key == VK_ESCAPE) {
      if (EmEdicao()) Cancela();
      SetModalResult(mrCancel);
    } else if (Key == VK_F6 && EmEdicao()) {
      TeclaF6();
    }
  };
}

TDBEdit* TfAjusteTotalVenda::CampoCabecalho(const char* nome, const char* campo, const char* rotulo, const char* moldura,
                                       int linha, bool entrada, bool parada) {
  // Rows are 56 apart and panels 52 high, leaving a gap of 4: row 2 starts at 12 + 112 = 124.
  int topo = 12 + linha * 56;
  auto* quadro = new TPanel(this);
  quadro->SetName(moldura);
  quadro->SetBounds(8, topo, 444, 52);
  auto* l = new TLabel(this, quadro);
  l->SetCaption(rotulo);
  l->SetBounds(8, 4, 260, 18);
  auto* e = new TDBEdit(this, quadro);
  e->SetName(nome);
  e->SetDataSource(&dsCabecalho);
  e->SetDataField(campo);
  e->SetAlignment(TAlignment::taRightJustify);
  e->SetBounds(260, 12, 176, 28);
  Entrada(e, entrada);
  // A read-only field is left out of the tab order unless it is the stop where Enter applies the
  // adjustment.
  if (!entrada && !parada) e->SetTabStop(false);
  if (parada)
    e->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
      if (Key == VK_RETURN && EmEdicao()) Aplica();
    };
  return e;
}

void TfAjusteTotalVenda::Entrada(TDBEdit* campo, bool entrada) {
  campo->SetReadOnly(!entrada);
  campo->OnKeyPress = entrada ? [](TComponent*, std::string& Key) {
    if (Key == ".") Key = ",";
  } : std::function<void(TComponent*, std::string&)>();
}

void TfAjusteTotalVenda::Inicia() {
  // The edit must be open before the fields can be set; both start at 0, so no earlier adjustment
  // is carried over.
  cabecalho_.Edit();
  valor_->Field()->SetAsCurrency(0);
  percentual_->Field()->SetAsCurrency(0);
  bool percentual = Perfil() == "2";
  Entrada(percentual_, percentual);
  Entrada(valor_, !percentual);
  CampoEntrada()->SetFocus();
}

void TfAjusteTotalVenda::Rodape(const char* texto) {
  auto* rodape = new TPanel(this);
  rodape->SetName("pnlRodape");
  rodape->SetCaption(texto);
  rodape->SetBounds(0, Height() - 36, Width(), 36);
}

platform::rtl::Currency TfAjusteTotalVenda::V(const char* campo) const {
  return cabecalho_.FieldByName(campo).AsCurrency();
}

bool TfAjusteTotalVenda::EmEdicao() const {
  data::TDataSetState s = cabecalho_.State();
  return s == data::TDataSetState::dsEdit || s == data::TDataSetState::dsInsert;
}

void TfAjusteTotalVenda::DesfazEdicao() {
  cabecalho_.Cancel();
  // Cancel drops only the open edit; changes already posted stay in the log until CancelUpdates.
  if (cabecalho_.ChangeCount() > 0) cabecalho_.CancelUpdates();
}

void TfAjusteTotalVenda::Recusa(const char* display, const char* caixa) {
  Display(display, "Digite uma nova operação:");
  uf::MostraMensagem(caixa, 2);
  Foca(CampoEntrada());
}

std::string TfAjusteTotalVenda::Valor(const char* campo) const {
  return uf::FormataValor(cabecalho_.FieldByName(campo).AsFloat());
}

}  // namespace sale
