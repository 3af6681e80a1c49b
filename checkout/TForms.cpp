// The TEF prompt screens.
#include "checkout/TForm4.h"
#include "checkout/TForm5.h"
#include "checkout/TForm7.h"

#include "foundation/uFuncoes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

namespace checkout {

using namespace platform::vcl;
namespace rtl = platform::rtl;

namespace {

// The modal result is the button's whole effect: these screens attach no click handler, so the
// choice comes back to whoever showed the form as mrOk, mrCancel or mrRetry.
TButton* Botao(TForm* form, const char* nome, const char* texto, int resultado, int left, int top) {
  auto* b = new TButton(form);
  b->SetName(nome);
  b->SetCaption(texto);
  b->SetModalResult(resultado);
  b->SetBounds(left, top, 90, 28);
  return b;
}

// Enter in a list confirms the choice.
void EnterConfirma(TForm* form, TListBox* lista) {
  // Zeroing Key marks the Enter as handled, and setting the modal result then ends the prompt with
  // the same answer as the Ok button.
  lista->OnKeyDown = [form](TComponent*, Word& Key, TShiftState) {
    if (Key == VK_RETURN) {
      Key = 0;
      form->SetModalResult(mrOk);
    }
  };
}

}  // namespace

TForm4::TForm4(TComponent* Owner) : TForm(Owner) {
  SetName("Form4");
  SetCaption("OnExibeMenu");
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 560, 380);
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetBounds(0, 0, 560, 40);
  ListBox1 = new TListBox(this);
  ListBox1->SetName("ListBox1");
  ListBox1->SetBounds(6, 46, 548, 280);
  Memo1 = new TMemo(this);
  Memo1->SetName("Memo1");
  Memo1->SetReadOnly(true);
  // The memo gets no bounds here; it stays hidden until FormShow finds lines in it and places it.
  Memo1->Hide();
  btOk = Botao(this, "btOk", "&Ok", mrOk, 160, 336);
  btOk->SetDefault(true);
  btCancelar = Botao(this, "btCancelar", "&Cancelar", mrCancel, 256, 336);
  btCancelar->SetCancel(true);
  btRetentar = Botao(this, "btRetentar", "&Retentar", mrRetry, 352, 336);
  EnterConfirma(this, ListBox1);
  OnShow = [this](TComponent*) { FormShow(); };
}

// Runs from OnShow, so the options and the memo's lines must be filled in before the form is
// shown.
void TForm4::FormShow() {
  if (!Memo1->Lines().empty()) {
    // At the width of 560 the memo gets 560 / 2 - 10 = 270 and starts at 284; the list shrinks to
    // 272 and ends at 278, which leaves a gap of 6 between them.
    int largura = Width() / 2 - 10;
    Memo1->SetBounds(Width() - largura - 6, 46, largura, 280);
    ListBox1->SetWidth(Width() - largura - 18);
    Memo1->Show();
  }
  // An empty list has no item 0 to select, hence the count test.
  if (ListBox1->Count() > 0) ListBox1->SetItemIndex(0);
  if (ListBox1->CanFocus()) ListBox1->SetFocus();
}

TForm7::TForm7(TComponent* Owner) : TForm(Owner) {
  SetName("Form7");
  SetCaption("TEF Direção");
  SetPosition(TPosition::poScreenCenter);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetBounds(0, 0, 420, 360);
  ListBox1 = new TListBox(this);
  ListBox1->SetName("ListBox1");
  ListBox1->SetBounds(6, 6, 408, 250);
  pnlInformacao = new TPanel(this);
  pnlInformacao->SetName("pnlInformacao");
  pnlInformacao->SetBounds(0, 262, 420, 50);
  btOk = Botao(this, "btOk", "&OK", mrOk, 110, 320);
  btOk->SetDefault(true);
  btCancelar = Botao(this, "btCancelar", "&Cancelar", mrCancel, 220, 320);
  btCancelar->SetCancel(true);
  EnterConfirma(this, ListBox1);
  OnShow = [this](TComponent*) { FormShow(); };
}

void TForm7::FormShow() {
  if (ListBox1->Count() > 0) ListBox1->SetItemIndex(0);
  if (ListBox1->CanFocus()) ListBox1->SetFocus();
}

TForm5::TForm5(TComponent* Owner) : TForm(Owner) {
  SetName("Form5");
  SetCaption("OnObtemCampo");
  SetPosition(TPosition::poScreenCenter);
  SetBorderIcons(false);
  SetBounds(0, 0, 420, 150);
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetBounds(0, 0, 420, 40);
  Edit1 = new TEdit(this);
  Edit1->SetName("Edit1");
  // This cap of 20 belongs to the edit itself; Edit1KeyPress applies the field's own TamanhoMaximo
  // on top of it.
  Edit1->SetMaxLength(20);
  Edit1->SetBounds(10, 54, 400, 26);
  Edit1->OnKeyPress = [this](TComponent*, std::string& Key) { Edit1KeyPress(Key); };
  btOk = Botao(this, "btOk", "&Ok", mrOk, 60, 100);
  btOk->SetDefault(true);
  btCancelar = Botao(this, "btCancelar", "&Cancelar", mrCancel, 160, 100);
  btCancelar->SetCancel(true);
  btRetentar = Botao(this, "btRetentar", "&Retentar", mrRetry, 260, 100);
  OnShow = [this](TComponent*) { FormShow(); };
  OnCloseQuery = [this](TComponent*, bool& CanClose) { FormCloseQuery(CanClose); };
}

void TForm5::FormShow() {
  // For a money field this replaces a text put in the edit before showing; the other kinds keep
  // theirs.
  if (Operacao == platform::devices::TVUDaTEFDCliSiTefOperacaoCampo::tcDouble) Edit1->SetText("0,00");
  if (Edit1->CanFocus()) Edit1->SetFocus();
}

void TForm5::Edit1KeyPress(std::string& Key) {
  // Tested before the limits, so a full field can still be corrected with Backspace and confirmed
  // with Enter.
  if (Key == "\b" || Key == "\r") return;
  using enum platform::devices::TVUDaTEFDCliSiTefOperacaoCampo;
  if (Operacao == tcDouble || Operacao == tcCMC7) {
    bool digito = Key.size() == 1 && Key[0] >= '0' && Key[0] <= '9';
    bool separador = Key.size() == 1 && Key[0] == rtl::FormatSettings.DecimalSeparator;
    if (!digito && !separador) {
      // Emptying Key drops the keystroke before it reaches the edit.
      Key.clear();
      return;
    }
  }
  // The text is measured before the new key enters it: with a maximum of 4, the key typed after 3
  // characters passes and the next one is dropped.
  if (TamanhoMaximo > 0 && rtl::Length(Edit1->Text()) >= TamanhoMaximo) Key.clear();
}

void TForm5::FormCloseQuery(bool& CanClose) {
  // Only Ok is held to the minimum, so Cancelar and Retentar leave with a short text. With a
  // minimum of 6, "12345" keeps the screen open and "123456" closes it.
  if (ModalResult() != mrOk || TamanhoMinimo <= 0 || rtl::Length(Edit1->Text()) >= TamanhoMinimo) return;
  foundation::uFuncoes::MostraMensagem("O Tamanho Mínimo para este campo e: " + std::to_string(TamanhoMinimo), 2);
  CanClose = false;
  if (Edit1->CanFocus()) Edit1->SetFocus();
}

}  // namespace checkout
