/*
 * Builds the dialog that the import and export screens derive from, and tells them which database
 * stands at the other end of a transfer. The constructor creates the controls and wires the
 * events: showing the dialog sets both dates to today, and OK runs the derived screen's
 * btnOkClick. OutraBaseDados gives the other database with its password, and that same password
 * goes to TextoErroBase to be masked in an error's text.
 */
#include "foundation/TfPeriodoBanco.h"

#include "foundation/uFuncoes.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace foundation {

using namespace platform::vcl;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;

std::string ArquivoBancoLocal() { return uf::sPastaBase + "DADOS\\DADOS.FDB"; }

void OutraBaseDados(std::string& banco, std::string& senha) {
  if (rtl::SameText(uf::sConexao1, ArquivoBancoLocal())) {
    banco = uf::sConexao2;
    senha = uf::sSenhaConexao2;
  } else {
    banco = uf::sConexao1;
    senha = uf::sSenhaConexao1;
  }
}

std::string TextoErroBase(const std::exception& e, const std::string& senha) {
  std::string texto = e.what();
  // An empty password leaves the text as it is; otherwise "user abc refused" with password "abc"
  // becomes "user *** refused".
  return senha.empty() ? texto : rtl::ReplaceStr(texto, senha, "***");
}

TfPeriodoBanco::TfPeriodoBanco(TComponent* Owner, const char* de, const char* ate, int altura) : TForm(Owner) {
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 380, altura);
  auto data = [this](const char* nome, const char* legenda, int top) {
    auto* rotulo = new TLabel(this, this);
    rotulo->SetCaption(legenda);
    rotulo->SetBounds(12, top + 4, 110, 20);
    auto* campo = new TDateTimePicker(this, this);
    campo->SetName(nome);
    campo->SetBounds(130, top, 130, 26);
    return campo;
  };
  edtDe = data("edtDe", de, 12);
  edtAte = data("edtAte", ate, 46);
  btnOk = new TButton(this, this);
  btnOk->SetName("btnOk");
  btnOk->SetCaption("&OK");
  btnOk->SetBounds(276, 12, 90, 30);
  btnCancelar = new TButton(this, this);
  btnCancelar->SetName("btnCancelar");
  btnCancelar->SetCaption("&Fechar");
  btnCancelar->SetBounds(276, 50, 90, 30);
  btnCancelar->SetModalResult(mrCancel);
  btnCancelar->SetCancel(true);
  // The lambda calls the virtual method at the click, when the derived screen is fully built, so
  // its override runs.
  btnOk->OnClick = [this](TComponent*) { btnOkClick(); };
  OnShow = [this](TComponent*) { FormShow(); };
}

void TfPeriodoBanco::FormShow() {
  edtDe->SetDate(rtl::Date());
  edtAte->SetDate(rtl::Date());
}

}  // namespace foundation
