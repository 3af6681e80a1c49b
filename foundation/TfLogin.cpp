/*
 * Takes an operator from code to store to password, and ends with dma.cdsLogin open on that user
 * or closed. Enter in the code box finds the row in cdsUsua, loads the store through CarregaLoja
 * and keeps the number in usuarioLocalizado_; the password step works from that number and not
 * from the text in the box. FormShow has to run first, because the lookups read datasets it opens.
 * Paths that end the screen set podeFechar_ before the modal result, since OnCloseQuery refuses to
 * close while it is false.
 */
#include "foundation/TfLogin.h"

#include <exception>

#include "foundation/CamposLogin.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/Tdmp.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

namespace foundation {

using namespace platform::vcl;
namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;

namespace {

// The datasets the screen opens, in this order; the login dataset is opened apart, once the
// password of its user was verified.
std::vector<data::TClientDataSet*> Abertos() {
  // The screen itself reads cdsJuro, cdsLoja, cdsUsua and cdsCplo. The others are opened along
  // with them and stay open after a successful login. The pointers refer to members of dma, so dma
  // must exist before this is called.
  return {&dma->cdsJuro, &dma->cdsLoja, &dma->cdsFunc, &dma->cdsPres, &dma->cdsSitu, &dma->cdsForm,
          &dma->cdsPlan, &dma->cdsUsua, &dma->cdsMuni, &dma->cdsNatu, &dma->cdsCPis, &dma->cdsCCof,
          &dma->cdsCipi, &dma->cdsCicm, &dma->cdsTerm, &dma->cdsSoft, &dma->cdsTcim, &dma->cdsBanc,
          &dma->cdsCplo, &dma->cdsTimp, &dma->cdsMaqu};
}

enum class Tipo { Texto, Dinheiro, Inteiro };
// One destination for a profile value. Exactly one of the three pointers is set, the one that tipo
// names; CarregaLoja dereferences it by tipo without a null check, so the two must agree.
struct Perfil {
  int numero;
  Tipo tipo;
  std::string* texto;
  rtl::Currency* dinheiro;
  int* inteiro;
};

// Which profile number fills which login field, and how.
std::vector<Perfil> Perfis(Tdma& a) {
  // These helpers keep tipo and pointer in step, so a row of the table below cannot name one type
  // and fill another. The pointers lead into the Tdma passed in and are valid as long as it lives.
  auto t = [](int n, std::string& v) { return Perfil{n, Tipo::Texto, &v, nullptr, nullptr}; };
  auto m = [](int n, rtl::Currency& v) { return Perfil{n, Tipo::Dinheiro, nullptr, &v, nullptr}; };
  auto i = [](int n, int& v) { return Perfil{n, Tipo::Inteiro, nullptr, nullptr, &v}; };
  // A profile number that is not listed here is read by CarregaLoja and copied nowhere. To load
  // another one, add a row with the helper that matches the type of its field.
  return {t(5, a.loj_preco),         t(6, a.loj_compinstantaneo),   t(10, a.loj_nocomp_fluxo),
          t(11, a.loj_transcombiometria), m(25, a.loj_diasliquidacao), m(26, a.loj_diasvencido),
          t(35, a.loj_saldoanterior), i(39, a.Loj_Qtdecimalquant),   i(40, a.Loj_Qtdecimalpreco),
          t(52, a.loj_codcodigobarras), t(61, a.loj_perfil61),       t(65, a.loj_perfil65),
          t(87, a.loj_perfil87),       t(100, a.loj_perfil100),       t(101, a.loj_vendedor),
          t(103, a.loj_perfil103),     t(104, a.loj_Pdvcomfinanceiro), t(107, a.loj_perfil107),
          t(108, a.loj_perfil108),     t(110, a.loj_perfil110),       t(114, a.loj_prioriapreco),
          t(118, a.loj_perfil118),     t(126, a.loj_perfil126),       t(127, a.loj_perfil127),
          t(161, a.loj_perfil161),     t(170, a.loj_AdicRefDescricao), t(178, a.loj_perfil178),
          t(179, a.loj_autoselecionarbaixasreceber), t(180, a.loj_perfil180), t(195, a.loj_perfil195),
          t(198, a.loj_perfil198),     m(237, a.loj_perfil237),       t(248, a.loj_perfil248),
          t(249, a.loj_perfil249),     t(270, a.loj_perfil270),       t(285, a.loj_perfil285),
          t(300, a.loj_perfil300),     t(301, a.loj_perfil301),       m(356, a.loj_perfil356),
          m(359, a.loj_perfil359),     t(379, a.loj_perfil379)};
}

std::string Campo(data::TDataSet& cds, const char* nome) { return cds.FieldByName(nome).AsString(); }

}  // namespace

// The shared builder makes the common controls and the members take over its pointers; this must
// come before the handlers are attached through those members. Only the search image is created
// here.
TfLogin::TfLogin(TComponent* Owner) : TForm(Owner) {
  TCamposLogin c = MontaCamposLogin(*this, "fLogin", "Lumivendo-e - Login");
  lbTitulo = c.lbTitulo;
  edtCodigoUsu = c.edtCodigoUsu;
  edtUsuario = c.edtUsuario;
  edtSenha = c.edtSenha;
  btnEntrar = c.btnEntrar;
  btnFechar = c.btnFechar;
  // Tab goes past the name box, which is filled from the located user and not typed.
  edtUsuario->SetTabStop(false);
  imgPesqUsua = new TImage(this);
  imgPesqUsua->SetName("imgPesqUsua");
  imgPesqUsua->SetBounds(188, 42, 22, 22);
  imgPesqUsua->SetStockPicture(TStockPicture::Question);

  edtCodigoUsu->OnEnter = [this](TComponent*) { edtCodigoUsuEnter(); };
  edtSenha->OnEnter = [this](TComponent*) { edtSenhaEnter(); };
  edtCodigoUsu->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigoUsuKeyDown(Key); };
  edtSenha->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtSenhaKeyDown(Key); };
  btnEntrar->OnClick = [this](TComponent*) { btnEntrarClick(); };
  btnFechar->OnClick = [this](TComponent*) { btnFecharClick(); };
  imgPesqUsua->OnClick = [this](TComponent*) { imgPesqUsuaClick(); };
  OnShow = [this](TComponent*) { FormShow(); };
  // No close box: only Entrar and Fechar end the screen.
  OnCloseQuery = [this](TComponent*, bool& CanClose) { CanClose = podeFechar_; };
}

// With no fSh this does nothing, so the handlers call it without a check of their own.
void TfLogin::MensagemDisplay(const std::string& linha1, const std::string& linha2) {
  if (fSh != nullptr) fSh->MensagemDisplay(linha1, linha2);
}

void TfLogin::FormShow() {
  // A new login: whoever was logged in is not any more.
  dma->cdsLogin.Close();
  usuarioLocalizado_ = 0;
  // A file that cannot be read ends the screen with nobody logged in (its error goes to the
  // application's handler): the code and the store are looked up in these datasets.
  try {
    // Opening stops at the first dataset that fails; those after it in the list are left as they
    // were.
    for (data::TClientDataSet* cds : Abertos()) cds->Open();
  } catch (...) {
    // Without this the close query would refuse the cancel result set next, and the operator would
    // be held on a screen whose lookups cannot work.
    podeFechar_ = true;
    SetModalResult(mrCancel);
    throw;
  }
  MensagemDisplay("Código do Usuário: ", "Informe o código: ");
  edtCodigoUsu->SetFocus();
}

void TfLogin::edtCodigoUsuEnter() { MensagemDisplay("CÓDIGO DO USUARIO : ", "Informe o codigo: "); }

void TfLogin::edtSenhaEnter() { MensagemDisplay("SENHA DO USUARIO: ", "Informe a senha: "); }

void TfLogin::edtCodigoUsuKeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  // Forgotten before anything is checked: an empty, unknown or storeless code then leaves no
  // earlier user for the password step to accept.
  usuarioLocalizado_ = 0;
  edtUsuario->Clear();
  const std::string codigo = edtCodigoUsu->Text();
  if (codigo.empty()) {
    MensagemDisplay("Nenhum Código Digitado.", "Tecle <Enter> p/ continuar.");
    uf::MostraMensagem("Nenhum Código Digitado!", 2);
    edtCodigoUsu->SetFocus();
    return;
  }
  int numero = 0;
  // The conversion is tested first, so Locate never sees a number that was not parsed. Text that
  // is no whole number and a number with no row end in the same message.
  if (!rtl::TryStrToInt(codigo, numero) || !dma->cdsUsua.Locate("USU_CODIGO", data::Variant(int64_t{numero}))) {
    MensagemDisplay("Código não localizado", "Tecle <Enter> p/ continuar. ");
    uf::MostraMensagem("Código não Localizado!!!", 2);
    MensagemDisplay("CÓDIGO DO USUÁRIO", "Informe o código: ");
    edtCodigoUsu->Clear();
    edtCodigoUsu->SetFocus();
    return;
  }
  edtUsuario->SetText(Campo(dma->cdsUsua, "USU_APELIDO"));
  // Nothing of an earlier user or store is left behind.
  dma->LimpaLogin();
  dma->Usu_CodigoI = numero;
  // The user's code is already in dma at this point, so a missing store needs a second LimpaLogin
  // to take it out again.
  if (!CarregaLoja(dma->cdsUsua.FieldByName("LOJ_CODIGO").AsInteger())) {
    dma->LimpaLogin();
    edtUsuario->Clear();
    MensagemDisplay("Loja não localizada", "Tecle <Enter> p/ continuar. ");
    uf::MostraMensagem("LOJA não cadastrada", 2);
    edtCodigoUsu->Clear();
    edtCodigoUsu->SetFocus();
    return;
  }
  // Set last, once the store is loaded; a nonzero value therefore means that dma holds this user's
  // store and profile values.
  usuarioLocalizado_ = numero;
  edtSenha->Clear();
  edtSenha->SetFocus();
}

// Returns false before it writes anything to dma when the store has no row. Otherwise it copies
// the store's columns, then its profile rows, then the year's interest. It relies on the caller's
// LimpaLogin, because a field with no matching profile row is not touched here.
bool TfLogin::CarregaLoja(int loja) {
  data::TClientDataSet& l = dma->cdsLoja;
  if (!l.Locate("LOJ_CODIGO", data::Variant(int64_t{loja}))) return false;
  dma->Loj_CodigoI = loja;
  dma->Loj_CodigoA = std::to_string(loja);
  struct {
    std::string* campo;
    const char* coluna;
  } textos[] = {{&dma->Loj_Nome, "LOJ_NOME"},         {&dma->Loj_Fantasia, "LOJ_FANTASIA"},
                {&dma->Loj_Nomeabr, "LOJ_NOMEABR"},   {&dma->Loj_Cep, "LOJ_CEP"},
                {&dma->Loj_Bairro, "LOJ_BAIRRO"},     {&dma->Loj_Uf, "LOJ_UF"},
                {&dma->Loj_Fone, "LOJ_FONE"},         {&dma->Loj_Fax, "LOJ_FAX"},
                {&dma->Loj_Celular, "LOJ_CELULAR"},   {&dma->Loj_Cnpj, "LOJ_CNPJ"},
                {&dma->Loj_Cgf, "LOJ_CGF"},           {&dma->Loj_Email, "LOJ_EMAIL"},
                {&dma->Loj_Contato, "LOJ_CONTATO"},   {&dma->loj_obspdv, "LOJ_OBSPDV"},
                {&dma->Loj_CRT, "LOJ_CRT"},           {&dma->loj_EstoqueApoio, "LOJ_ESTOQUEAPOIO"},
                {&dma->Loj_Cidade, "MUN_NOME"}};
  for (const auto& t : textos) *t.campo = Campo(l, t.coluna);
  // Street and number are joined with a space before the comma: "Rua A" and "10" give "Rua A ,10".
  dma->Loj_Endereco = Campo(l, "LOJ_ENDERECO") + " ," + Campo(l, "LOJ_NUMERO");
  dma->loj_margemfiscal = l.FieldByName("LOJ_MARGEMFISCAL").AsCurrency();

  const std::vector<Perfil> perfis = Perfis(*dma);
  data::TClientDataSet& c = dma->cdsCplo;
  // The whole dataset is walked and rows of other stores are skipped. If a store has two rows with
  // the same number, the later one wins.
  for (c.First(); !c.Eof(); c.Next()) {
    if (c.FieldByName("LOJ_CODIGO").AsInteger() != loja) continue;
    const int numero = c.FieldByName("PFL_CODIGO").AsInteger();
    const std::string texto = Campo(c, "CPL_PERFIL");
    for (const Perfil& p : perfis) {
      if (p.numero != numero) continue;
      // Text comes from CPL_PERFIL, while money and whole numbers come from CPL_VALOR of the same
      // row.
      switch (p.tipo) {
        case Tipo::Texto: *p.texto = texto; break;
        case Tipo::Dinheiro: *p.dinheiro = c.FieldByName("CPL_VALOR").AsCurrency(); break;
        case Tipo::Inteiro: *p.inteiro = c.FieldByName("CPL_VALOR").AsInteger(); break;
      }
    }
    // Runs after the copy above, so it corrects the value just loaded: 0 or 1 becomes 2, and 3
    // stays 3. A store without row 40 does not get this minimum.
    if (numero == 40 && dma->Loj_Qtdecimalpreco <= 1) dma->Loj_Qtdecimalpreco = 2;
    if (numero == 118) {
      // The text is also kept as a whole number with the fraction cut off: a value of 7.9 gives 7,
      // while a negative value or text that is no number gives 0.
      const double valor = rtl::StrToFloatDef(texto, 0);
      dma->loj_perfil118Valor = valor > 0 ? static_cast<int>(valor) : 0;
    }
    // This default and the next are for a row that exists with an empty text. When the row is
    // missing, the field keeps what it had before the call.
    if (numero == 179 && texto.empty()) dma->loj_autoselecionarbaixasreceber = "S";
    if (numero == 180 && texto.empty()) dma->loj_perfil180 = "1";
  }

  // The working year: characters 7 to 10 of the server date's short text.
  const std::string ano = rtl::Copy(rtl::DateToStr(dmb != nullptr ? dmb->Data : uf::dDataServidor), 7, 4);
  // The cut needs a short date of the form dd/mm/yyyy, which leaves yyyy. A year with no row in
  // cdsJuro gives zero interest and does not fail the login.
  dma->Jme_Juros = dma->cdsJuro.Locate("JME_ANO", data::Variant(ano)) ? dma->cdsJuro.FieldByName("JME_JUROS").AsCurrency()
                                                                      : rtl::Currency();
  return true;
}

void TfLogin::edtSenhaKeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  if (edtSenha->Text().empty()) {
    MensagemDisplay("Nenhum senha informada", "Informe a senha: ");
    edtSenha->SetFocus();
    return;
  }
  // Enter goes through the button, so both ways in share the checks of btnEntrarClick.
  btnEntrar->Click();
}

// Runs the checks in order: a located user, the password, then the row in cdsLogin. The user is
// located again because the cursor of cdsUsua may have moved since, for example through
// imgPesqUsuaClick, and USU_PASS is read from the current row.
void TfLogin::btnEntrarClick() {
  // The password is compared only with the row of the user whose code was located.
  if (usuarioLocalizado_ == 0 || !dma->cdsUsua.Locate("USU_CODIGO", data::Variant(int64_t{usuarioLocalizado_}))) {
    usuarioLocalizado_ = 0;
    MensagemDisplay("Nenhum Código Digitado.", "Tecle <Enter> p/ continuar.");
    uf::MostraMensagem("Nenhum Código Digitado!", 2);
    edtCodigoUsu->SetFocus();
    return;
  }
  // The stored value is passed through Codifica before the comparison. A mismatch keeps
  // usuarioLocalizado_, so only the password has to be typed again.
  if (!uf::SenhaConfere(uf::Codifica("D", Campo(dma->cdsUsua, "USU_PASS")), edtSenha->Text())) {
    MensagemDisplay("Senha Inválida!", "Tecle <Enter> p/ continuar ");
    uf::MostraMensagem("Senha do Usuário Inválida!", 2);
    edtSenha->Clear();
    edtSenha->SetFocus();
    return;
  }
  dma->cdsLogin.Open();
  if (!dma->cdsLogin.Locate("USU_CODIGO", data::Variant(int64_t{usuarioLocalizado_}))) {
    // An open cdsLogin stands for somebody logged in, so it is closed again when the user has no
    // row there; the screen stays up.
    dma->cdsLogin.Close();
    return;
  }
  // A store code that was set earlier is kept; the login supplies one only when there is none.
  if (uf::sCodigoLoja.empty()) uf::sCodigoLoja = Campo(dma->cdsLogin, "LOJ_CODIGO");
  ExecutaContexto();
  MensagemDisplay("Menu Principal", "Informe uma nova operacao: ");
  podeFechar_ = true;
  SetModalResult(mrOk);
}

// The login goes on when the database refuses the context; the refusal is shown on the footer and
// kept in the audit log.
void TfLogin::ExecutaContexto() {
  try {
    // If the call below throws, the transaction is destroyed without a commit, which rolls it back
    // before the handler runs.
    std::unique_ptr<data::TTransaction> transacao = dmCon->sqlCon.StartTransaction();
    dmCon->ExecutaContexto();
    transacao->Commit();
  } catch (const std::exception& e) {
    const std::string texto = std::string("Contexto do banco não definido: ") + e.what();
    if (fPrincipal != nullptr) fPrincipal->EscreveRodape(texto);
    try {
      // The text is cut to 200 characters for the log. The call has its own try because it can
      // fail for the same reason as the context, and that must not stop the login.
      dma->GerarLogs(usuarioLocalizado_, 0, rtl::Copy(texto, 1, 200), 0, 0, "SET_CONTEXTO", 0, 0);
    } catch (const std::exception&) {
      // Without a database the footer is all there is.
    }
  }
}

void TfLogin::btnFecharClick() {
  // Undoes what FormShow opened, apart from cdsCipi, which is left open.
  for (data::TClientDataSet* cds : Abertos())
    if (cds != &dma->cdsCipi) cds->Close();
  dma->cdsLogin.Close();
  podeFechar_ = true;
  SetModalResult(mrCancel);
  MensagemDisplay("Menu Principal", "Digite uma nova operação: ");
}

// Without a search hook, or when the hook returns false, the boxes keep their contents. The code
// it hands back is checked against cdsUsua like a typed one.
void TfLogin::imgPesqUsuaClick() {
  if (dmp != nullptr) dmp->sTabela = "Usuários";
  std::string codigo;
  if (fPrincipal == nullptr || !fPrincipal->Ganchos.PesquisaCadastro || !fPrincipal->Ganchos.PesquisaCadastro(codigo))
    return;
  int numero = 0;
  if (!rtl::TryStrToInt(codigo, numero) || !dma->cdsUsua.Locate("USU_CODIGO", data::Variant(int64_t{numero}))) return;
  // This fills the boxes but loads no store and leaves usuarioLocalizado_ alone. Focus goes to the
  // code box because Enter there runs edtCodigoUsuKeyDown, which does both.
  edtCodigoUsu->SetText(codigo);
  edtUsuario->SetText(Campo(dma->cdsUsua, "USU_APELIDO"));
  edtCodigoUsu->SetFocus();
  MensagemDisplay("Usuário: " + edtUsuario->Text(), "Informe sua senha: ");
}

}  // namespace foundation
