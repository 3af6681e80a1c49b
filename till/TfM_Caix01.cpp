/*
 * Builds the selection screen of the till listing, checks what was typed and prints the matching
 * report. FormShow presets the fields, Selecao turns them into a TSelecaoCaixa, and btnOkClick
 * passes that to dmRela, opens one of its two datasets and calls the matching Imprime method. The
 * titles come from the screen's fields and from the current row of dma->cdsLoja, so Selecao, which
 * looks the store up, has to run before a report is built. The dataset must stay open until the
 * preview returns, because the analytic report reads it row by row.
 */
#include "till/TfM_Caix01.h"

#include "foundation/Tdma.h"
#include "foundation/Tdmp.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "sale/ApoioVenda.h"
#include "sale/TfPesquisas2.h"
#include "till/ApoioCaixa.h"
#include "till/ApoioListagens.h"
#include "till/TfR_Caix01.h"
#include "till/TfR_Caix02.h"

namespace till {

using namespace platform::vcl;
using namespace till::listagem;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;

TfM_Caix01::TfM_Caix01(TComponent* Owner) : TForm(Owner) {
  SetName("fM_Caix01");
  SetCaption("[ Listagem de Caixa ]");
  SetPosition(TPosition::poScreenCenter);
  SetBorderIcons(false);
  SetBounds(0, 0, 560, 330);

  auto rotulo = [this](const char* texto, int left, int top) {
    auto* l = new TLabel(this);
    l->SetCaption(texto);
    l->SetBounds(left, top, 120, 18);
  };
  auto edit = [this](const char* nome, int left, int top, int width) {
    auto* e = new TEdit(this);
    e->SetName(nome);
    e->SetBounds(left, top, width, 24);
    return e;
  };
  // Typed letters are turned to upper case before they reach the field; both code fields share
  // this handler.
  auto maiusculas = [](TComponent*, std::string& Key) { Key = rtl::AnsiUpperCase(Key); };
  rotulo("Código *", 16, 12);
  rotulo("Loja", 110, 12);
  edtCodigoLoj = edit("edtCodigoLoj", 16, 30, 80);
  edtCodigoLoj->SetHint("Informe ( o código da loja e pressione [ENTER] para buscar )");
  edtCodigoLoj->OnKeyPress = maiusculas;
  edtCodigoLoj->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigoLojKeyDown(Key); };
  edtLoja = edit("edtLoja", 110, 30, 420);
  edtLoja->SetReadOnly(true);
  edtLoja->SetTabStop(false);

  rotulo("Código", 16, 62);
  rotulo("Usuário", 110, 62);
  edtCodigoUsu = edit("edtCodigoUsu", 16, 80, 80);
  edtCodigoUsu->SetHint("Informe ( o código do usuário e pressione [ENTER] para buscar )");
  edtCodigoUsu->OnKeyPress = maiusculas;
  edtCodigoUsu->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigoUsuKeyDown(Key); };
  edtUsuario = edit("edtUsuario", 110, 80, 380);
  edtUsuario->SetReadOnly(true);
  edtUsuario->SetTabStop(false);
  btnPesqUsua = new TButton(this);
  btnPesqUsua->SetName("btnPesqUsua");
  btnPesqUsua->SetCaption("...");
  btnPesqUsua->SetHint("Pesquisa ( usuários )");
  btnPesqUsua->SetBounds(496, 80, 34, 24);
  btnPesqUsua->OnClick = [this](TComponent*) { btnPesqUsuaClick(); };

  rotulo("Data Inicial", 16, 112);
  rotulo("Data Final", 150, 112);
  edtDe = new TDateTimePicker(this);
  edtDe->SetName("edtDe");
  edtDe->SetBounds(16, 130, 120, 24);
  edtAte = new TDateTimePicker(this);
  edtAte->SetName("edtAte");
  edtAte->SetBounds(150, 130, 120, 24);
  edtAte->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtAteKeyDown(Key); };

  auto grupo = [this](const char* nome, const char* titulo, std::initializer_list<const char*> itens, int escolhido,
                      int left, int width) {
    auto* g = new TRadioGroup(this);
    g->SetName(nome);
    g->SetCaption(titulo);
    for (const char* i : itens) g->AddItem(i);
    g->SetItemIndex(escolhido);
    g->SetBounds(left, 166, width, 110);
    return g;
  };
  // Item order is part of the logic: Selecao uses the index of the last two groups to pick a code
  // from its tables, and btnOkClick takes index 0 of rgModelo as analytic. The presets are
  // synthetic, both directions and all kinds of movement.
  rgModelo = grupo("rgModelo", "Modelo", {"Analítico", "Sintético"}, 1, 16, 140);
  rgTipoMovimento = grupo("rgTipoMovimento", "Tipo de Movimento", {"Entradas", "Saídas", "Todas"}, 2, 166, 160);
  rgMovimento = grupo("rgMovimento", "Movimento", {"Vendas", "Recebimentos", "Sangria", "Suprimentos", "Todos"}, 4,
                      336, 194);

  btnOk = new TButton(this);
  btnOk->SetName("btnOk");
  btnOk->SetCaption("&OK");
  btnOk->SetBounds(330, 288, 96, 28);
  btnOk->OnClick = [this](TComponent*) { btnOkClick(); };
  btnCancelar = new TButton(this);
  btnCancelar->SetName("btnCancelar");
  btnCancelar->SetCaption("&Fechar");
  btnCancelar->SetBounds(434, 288, 96, 28);
  btnCancelar->OnClick = [this](TComponent*) { btnCancelarClick(); };
  OnShow = [this](TComponent*) { FormShow(); };
}

// Each time the screen is shown the period goes back to today and the store to the logged one. The
// user is preset only when UsuarioLivre refuses a free choice. The store's name is not filled
// here: the focus lands on its code, where Enter looks the name up.
void TfM_Caix01::FormShow() {
  const double hoje = Hoje();
  edtDe->SetDate(hoje);
  edtAte->SetDate(hoje);
  edtCodigoLoj->SetText(std::to_string(dma->cdsLogin.FieldByName("LOJ_CODIGO").AsInteger()));
  if (!UsuarioLivre()) {
    edtCodigoUsu->SetText(std::to_string(dma->cdsLogin.FieldByName("USU_CODIGO").AsInteger()));
    edtUsuario->SetText(dma->cdsLogin.FieldByName("USU_APELIDO").AsString());
  }
  sale::Foca(edtCodigoLoj);
}

// Only Enter triggers the lookup. An empty code clears the name and is accepted, since the store
// is optional for a free user. A malformed code leaves the fields as they are, while a well-formed
// but unknown one clears both and returns the focus for another try.
void TfM_Caix01::edtCodigoLojKeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  const std::string texto = rtl::Trim(edtCodigoLoj->Text());
  if (texto.empty()) {
    edtLoja->Clear();
    return;
  }
  int codigo = 0;
  if (!CodigoValido(texto, codigo, "Código da loja inválido")) return;
  if (LocalizaLoja(codigo)) {
    edtLoja->SetText(dma->cdsLoja.FieldByName("LOJ_NOMEABR").AsString());
    return;
  }
  uf::MostraMensagem("Loja não cadastrada", 2);
  edtCodigoLoj->Clear();
  edtLoja->Clear();
  sale::Foca(edtCodigoLoj);
}

// Follows the same steps as the store lookup, except that LocalizaUsuario hands the nickname back
// in a variable instead of leaving it to be read from a dataset.
void TfM_Caix01::edtCodigoUsuKeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  const std::string texto = rtl::Trim(edtCodigoUsu->Text());
  if (texto.empty()) {
    edtUsuario->Clear();
    return;
  }
  int codigo = 0;
  if (!CodigoValido(texto, codigo, "Código do usuário inválido")) return;
  std::string apelido;
  if (LocalizaUsuario(codigo, apelido)) {
    edtUsuario->SetText(apelido);
    return;
  }
  uf::MostraMensagem("Usuário não cadastrado!", 2);
  edtCodigoUsu->Clear();
  edtUsuario->Clear();
  sale::Foca(edtCodigoUsu);
}

void TfM_Caix01::edtAteKeyDown(Word& Key) {
  if (Key == VK_RETURN) btnOkClick();
}

// Pesquisa takes only its two output variables, so the table to search is set in dmp first. The
// name it returns is not shown: the code is copied and focused, and Enter there fills edtUsuario
// through edtCodigoUsuKeyDown. A cancelled search or a code of zero changes nothing.
void TfM_Caix01::btnPesqUsuaClick() {
  foundation::dmp->sTabela = "Usuários";
  int codigo = 0;
  std::string nome;
  if (sale::TfPesquisas2::Pesquisa(codigo, nome) && codigo > 0) {
    edtCodigoUsu->SetText(std::to_string(codigo));
    sale::Foca(edtCodigoUsu);
  }
}

void TfM_Caix01::btnCancelarClick() { SetModalResult(mrCancel); }

// Codes are validated again here because OK can be pressed without Enter ever being used in the
// code fields. On false, s may already be partly filled and must not be used.
bool TfM_Caix01::Selecao(TSelecaoCaixa& s) {
  s.De = edtDe->Date();
  s.Ate = edtAte->Date();
  // A free user may leave either code empty, and then s.Loja or s.Usuario stays unset, which is
  // different from holding zero.
  if (UsuarioLivre()) {
    const std::string loja = rtl::Trim(edtCodigoLoj->Text()), usuario = rtl::Trim(edtCodigoUsu->Text());
    int codigo = 0;
    if (!loja.empty()) {
      if (!CodigoValido(loja, codigo, "Código da loja inválido")) return false;
      s.Loja = codigo;
    }
    if (!usuario.empty()) {
      if (!CodigoValido(usuario, codigo, "Código do usuário inválido")) return false;
      s.Usuario = codigo;
    }
    // The header names the store listed, confirmed with Enter or not.
    if (s.Loja) LocalizaLoja(*s.Loja);
  } else {
    // A restricted user is tied to the own store and login whatever was typed. The user fields are
    // rewritten as well, because Periodo builds the report title from them and it has to match the
    // rows listed.
    edtCodigoUsu->SetText(std::to_string(dma->cdsLogin.FieldByName("USU_CODIGO").AsInteger()));
    edtUsuario->SetText(dma->cdsLogin.FieldByName("USU_APELIDO").AsString());
    s.Loja = dma->Loj_CodigoI;
    s.Usuario = dma->cdsLogin.FieldByName("USU_CODIGO").AsInteger();
    LocalizaLojaLogada();
  }
  // Indexed by the item positions of rgTipoMovimento and rgMovimento. "Saídas" is item 1 and gives
  // "D"; "Suprimentos" is item 3 and gives "E". The last item of each group gives an empty string,
  // meaning no restriction, and so does an index outside the table, such as -1 when nothing is
  // selected.
  static const char* const kTipos[] = {"C", "D", ""};
  static const char* const kTiposDoc[] = {"V", "R", "S", "E", ""};
  const int tipo = rgTipoMovimento->ItemIndex(), tipoDoc = rgMovimento->ItemIndex();
  s.Tipo = tipo >= 0 && tipo < 3 ? kTipos[tipo] : "";
  s.TipoDoc = tipoDoc >= 0 && tipoDoc < 5 ? kTiposDoc[tipoDoc] : "";
  return true;
}

void TfM_Caix01::btnOkClick() {
  // Both buttons stay disabled while the listing runs, so it cannot be started twice or closed
  // midway from them. The destructor enables them again on every way out, including the early
  // returns and an exception.
  struct TBotoes {
    TfM_Caix01& f;
    explicit TBotoes(TfM_Caix01& form) : f(form) {
      f.btnOk->SetEnabled(false);
      f.btnCancelar->SetEnabled(false);
    }
    ~TBotoes() {
      f.btnOk->SetEnabled(true);
      f.btnCancelar->SetEnabled(true);
    }
  } botoes(*this);
  TSelecaoCaixa selecao;
  if (!Selecao(selecao)) return;
  // Runs before the rows are opened, so it also happens for a selection that turns out to be
  // empty. The summary of TfR_Caix01 prints uf::nSaldoAnterior and zeroes it afterwards, so the
  // balance has to be worked out anew for each listing.
  dmRela->CalculaSaldoAnterior(selecao);
  const bool analitico = rgModelo->ItemIndex() == 0;
  platform::data::TClientDataSet& cds = analitico ? dmRela->cdsCaix01 : dmRela->cdsCaix03;
  // Declared before the dataset is opened, so it is closed after the preview, after the
  // empty-selection message and when opening throws. Being destroyed before botoes, it closes the
  // rows before the buttons come back.
  struct TFecha {
    platform::data::TClientDataSet& cds;
    ~TFecha() { cds.Close(); }
  } fecha{cds};
  if (analitico)
    dmRela->AbreAnalitico(selecao);
  else
    dmRela->AbreSintetico(selecao);
  if (cds.IsEmpty()) {
    uf::MostraMensagem("Nenhum registro a ser listado!!", 2);
    return;
  }
  if (analitico)
    ImprimeAnalitico();
  else
    ImprimeSintetico();
}

// Whether a user is named depends on the code field, not on the name. With code 7 and nickname
// CAIXA1 the text starts "USUARIO: 7-CAIXA1 - PERÍODO DE" when comCodigo is true and "USUARIO:
// CAIXA1 - PERÍODO DE" when it is false; with no code it starts at "PERÍODO DE".
std::string TfM_Caix01::Periodo(bool comCodigo) const {
  std::string p = "PERÍODO DE " + DataImpressa(edtDe->Date()) + " ATÉ " + DataImpressa(edtAte->Date());
  if (rtl::Trim(edtCodigoUsu->Text()).empty()) return p;
  return "USUARIO: " + (comCodigo ? edtCodigoUsu->Text() + "-" : std::string()) + edtUsuario->Text() + " - " + p;
}

namespace {

// Works for any report class with these three labels, so the two reports need no common base.
// qrUsuario gets the logged user, who may differ from the user selected for the listing and named
// in periodo.
template <class TRelatorioCaixa>
void Titulos(TRelatorioCaixa& r, const std::string& loja, const std::string& periodo) {
  r.qrLoja->Caption = loja;
  r.qrPeriodo->Caption = periodo;
  r.qrUsuario->Caption = dma->cdsLogin.FieldByName("USU_APELIDO").AsString();
}

std::string CampoLoja(const char* nome) { return dma->cdsLoja.FieldByName(nome).AsString(); }

}  // namespace

// The report lives on the stack and is gone once Preview returns. Its titles must be set before
// Preview, which starts the printing.
void TfM_Caix01::ImprimeAnalitico() {
  TfR_Caix01 r;
  Titulos(r, "LOJA: " + CampoLoja("LOJ_CODIGO") + " - " + CampoLoja("LOJ_FANTASIA") + " - " + CampoLoja("LOJ_NOMEABR"),
          Periodo(false));
  r.Preview();
}

void TfM_Caix01::ImprimeSintetico() {
  TfR_Caix02 r;
  Titulos(r, "LOJA: " + CampoLoja("LOJ_FANTASIA") + " - " + CampoLoja("LOJ_NOMEABR"), Periodo(true));
  r.Preview();
}

// A refused release ends here, before the screen is opened; the opener then applies its own check
// of right 199.
void ListaCaixaGrafico() {
  if (!LiberaListagem()) return;
  uf::AbreFormulario(fM_Caix01, "USU_PERFIS", 199);
}

}  // namespace till
