/*
 * Turns a DAV, picked from a list, typed by number or found through a card, into the sale in hand.
 * The commands pass PodeCarregar first; then CarregaDav settles the number, opens the DAV in
 * dmv->cdsDavs, refuses one that cannot be issued here, runs the procedure that creates the sale
 * and opens that sale. uf::iRetorno is a shared channel: it brings back the DAV chosen on the list
 * screen and later the number of the new sale. ConsultaAtendimentosPendentes shows a list and
 * loads nothing itself.
 */
#include "sale/CarregaDav.h"

#include "foundation/Tdma.h"
#include "foundation/Tdmp.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "sale/AberturaVenda.h"
#include "sale/ApoioVenda.h"
#include "sale/EstadoVenda.h"
#include "sale/PesquisaVendas.h"
#include "sale/Tdmv.h"
#include "sale/TfPesquisaDavs.h"
#include "sale/uGerarProcedimentosBD.h"

namespace sale {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using data::TFieldType;

namespace {

data::Variant Inteiro(int64_t v) { return data::Variant(v); }

// The store typed on the search tab of the main screen, when the tab is there.
std::string LojaDigitada() {
  TAbaPesquisaVendas* aba = AbaPesquisaVendas();
  return aba != nullptr ? rtl::Trim(aba->edtCodigo1->Text()) : "";
}

double DataPesquisa(platform::vcl::TDateTimePicker* campo) { return campo != nullptr ? campo->Date() : rtl::Date(); }

}  // namespace

// A user held to the own store (preso) gets it whatever was typed. Otherwise a typed "3" filters
// by store 3, and text that is not a number filters by store 0. With nothing typed,
// propriaSemDigitar chooses between the own store and no store condition at all.
void CondicaoLojaDav(TFiltroDavs& filtro, const std::string& digitada, bool preso, bool propriaSemDigitar) {
  int64_t loja = dma->Loj_CodigoI;
  if (!preso) {
    if (!digitada.empty())
      loja = rtl::StrToIntDef(digitada, 0);
    else if (!propriaSemDigitar)
      return;
  }
  filtro.Condicoes.push_back({"VEN.LOJ_CODIGO", "=", {Inteiro(loja)}, TFieldType::ftInteger});
}

void ListaDavs(const TFiltroDavs& filtro) {
  PesquisaDavs(filtro);
  if (foundation::dmp->cdsPesqDavs.IsEmpty()) Mensagem("Nenhum DAV a para ser impresso");
}

void CarregaDav(const std::string& modo, const std::string& numero) {
  foundation::TfPrincipal& tela = Tela();
  data::TClientDataSet& davs = dmv->cdsDavs;
  std::string escolhido = numero;
  // "D" picks from a list and "N" asks for the number; any other mode, such as "R" from the card
  // command, uses numero as given.
  if (modo == "D") {
    TFiltroDavs f;
    double ate = DataPesquisa(tela.edtAte);
    // Dates count in days, so a profile value of 5 starts the period five days before the date on
    // the screen.
    double de = DataPesquisa(tela.edtDe) - dma->loj_perfil118Valor;
    f.Condicoes.push_back({"VEN.VEN_DATA", "BETWEEN", {data::Variant(de), data::Variant(ate)}, TFieldType::ftDate});
    CondicaoLojaDav(f, LojaDigitada(), LivreDoLogin() == "N", true);
    // Profile "1" or "2" lists that one situation; any other value lists situations 1, 2 and 4.
    const std::string& p118 = dma->loj_perfil118;
    if (p118 == "1" || p118 == "2")
      f.Condicoes.push_back({"VEN.SIT_CODIGO", "=", {Inteiro(p118 == "1" ? 1 : 2)}, TFieldType::ftInteger});
    else
      f.Condicoes.push_back({"VEN.SIT_CODIGO", "IN", {Inteiro(1), Inteiro(2), Inteiro(4)}, TFieldType::ftInteger});
    f.Condicoes.push_back({"VEN.SDA_NUMERO", "ZERO", {}});
    f.Ordem = "VEN.LOJ_CODIGO, VEN.VEN_DATA DESC, VEN.VEN_NUMERO DESC";
    ListaDavs(f);
    // Cleared before the screen opens, so that 0 afterwards means nothing was chosen and an older
    // value is not taken for a DAV.
    uf::iRetorno = 0;
    if (foundation::dmp->cdsPesqDavs.IsEmpty()) return;
    TfPesquisaDavs::Executar(0);
    if (uf::iRetorno == 0) return;
    escolhido = std::to_string(uf::iRetorno);
  } else if (modo == "N") {
    escolhido.clear();
    if (!platform::vcl::InputQuery("CARREGAR DAV ", "Informe o Número:", escolhido)) return;
  }
  uf::AbreCdsParametro(davs, rtl::Trim(escolhido), "VEN_NUMERO", "I");

  // These refusals come before the procedure runs, so a refused DAV creates no sale. The store
  // test applies to users whose USU_LIVRE is "N" or empty.
  if (davs.IsEmpty()) return Mensagem("DAV não localizado");
  if (davs.FieldByName("VEN_STATUS").AsString() == "E") return Mensagem("Doc. deste DAV já foi emitido!");
  if (dmv->cdsItdv.IsEmpty()) return Mensagem("DAV sem item a emitir!");
  if (LivreNOuVazio() && davs.FieldByName("LOJ_CODIGO").AsInteger() != dma->Loj_CodigoI)
    return Mensagem("DAV não pertence a sua loja!");
  if (davs.FieldByName("SDA_NUMERO").AsInteger() != 0) {
    Mensagem("Doc. deste DAV já foi emitido!");
    estadoSimuladoEcf = tpsLivre;
    return;
  }

  int dav = davs.FieldByName("VEN_NUMERO").AsInteger();
  {
    davs.DisableControls();
    // The destructor enables the controls again even when the procedure throws.
    struct Volta {
      data::TClientDataSet& davs;
      ~Volta() { davs.EnableControls(); }
    } volta{davs};
    TGerarProcedimentosBD p;
    p.SetIdNumero(dav);
    p.SetIdLoja1(dma->cdsLogin.FieldByName("LOJ_CODIGO").AsInteger());
    p.SetIdUsuario(dma->cdsLogin.FieldByName("USU_CODIGO").AsInteger());
    // A session number no sale of the store carries, and the terminal's document kind, as a new sale gets.
    uf::iNumeroSessao = NumeroSessaoLivre();
    p.SetNumSessao(uf::iNumeroSessao);
    p.SetEspecieDOCe(EspecieVenda());
    // A terminal setting that is not a number, or is zero or negative, becomes terminal 1.
    int terminal = rtl::StrToIntDef(uf::sNumeroTerminal, 0);
    p.SetIdTerminal(terminal > 0 ? terminal : 1);
    // Situation 2 needs both profile value "10" and a load by card; a DAV from the list or typed
    // by number gets 0.
    p.SetIdSituacao(dma->loj_perfil161 == "10" && modo == "R" ? 2 : 0);
    p.SetIdProc(pbGerarSaidaDav);
    // Cleared again because it may still hold the DAV chosen on the list, which would pass for a
    // sale number below. A value under 1 after the procedure means there is no sale to open.
    uf::iRetorno = 0;
    if (TGerarProcedimentosBDDAO::ExecutarSql(p)) {
      ReabreVenda(uf::iRetorno);
      Mensagem("Documento Carregado com sucesso.", "Tecle <ENTER> p/ continuar.");
    } else {
      Mensagem(uf::sMensagemErro, "Digite uma nova operação:");
    }
  }
  if (uf::iRetorno < 1) {
    Mensagem("DAV sem itens a emitir!");
    estadoSimuladoEcf = tpsLivre;
    return;
  }
  ReabreVenda(uf::iRetorno);
  // The screen enters sale mode after the new sale has been reopened, so the earlier returns do
  // not leave it in that mode.
  estadoSimuladoEcf = tpsVenda;
  uf::sEstadoCaixa = "em modo de Venda";
  ContadorTransacoesTEF = -1;
}

namespace {

// No sale in progress, and the user holds right 202.
bool PodeCarregar(const char* semAcesso) {
  // The state is brought up to date before it is tested. A sale in progress refuses without a
  // message; a missing right shows semAcesso.
  AtualizaSituacaoVenda();
  if (uf::sEstadoCaixa != "Livre") return false;
  if (!TemDireitoUsuario(202)) {
    Mensagem(semAcesso);
    return false;
  }
  return true;
}

}  // namespace

void actCarregarDAVExecute() {
  if (!PodeCarregar("USUÁRIO sem acesso")) return;
  // Profile value "9" skips the list and asks for the number.
  CarregaDav(dma->loj_perfil118 == "9" ? "N" : "D");
}

void CarregaDavPorNumero() {
  if (!PodeCarregar("USUÁRIO sem acesso")) return;
  CarregaDav("N");
}

void actCarregarCartaoExecute() {
  if (!PodeCarregar("Usuário sem acesso")) return;
  std::string cartao;
  if (!platform::vcl::InputQuery("Carregar Atendimento ", "Informe o Número:", cartao)) return;
  int64_t numero = 0;
  data::TSQLQuery& q = dmv->qrInfoAten;
  std::string dav;
  // Text that is not a number skips the query and leaves dav empty, so it gets the same answer as
  // an unknown card.
  if (rtl::TryStrToInt64(rtl::Trim(cartao), numero)) {
    // Closed before the parameter changes, so that Open reads the rows of this card.
    q.Close();
    q.ParamByName("VEN_NUMCONT").SetAsInteger(numero);
    q.Open();
    if (!q.IsEmpty()) dav = q.FieldByName("VEN_NUMERO").AsString();
    q.Close();
  }
  if (dav.empty()) return Mensagem("Número do Cartão não Encontrado");
  CarregaDav("R", dav);
}

void ConsultaAtendimentosPendentes() {
  if (!PodeCarregar("USUÁRIO sem acesso")) return;
  TFiltroDavs f;
  f.Condicoes.push_back({"VEN.VEN_DATA", "=", {data::Variant(DataPesquisa(Tela().edtDe))}, TFieldType::ftDate});
  // Here the own store is forced for "S" and empty, while the list in CarregaDav forces it for
  // "N". With no store typed, other users see all stores.
  CondicaoLojaDav(f, LojaDigitada(), LivreSOuVazio(), false);
  f.Condicoes.push_back({"VEN.SIT_CODIGO", "=", {Inteiro(1)}, TFieldType::ftInteger});
  f.Ordem = "VEN.LOJ_CODIGO, VEN.VEN_DATA DESC, VEN.VEN_NUMERO DESC";
  PesquisaDavs(f);
  if (foundation::dmp->cdsPesqDavs.IsEmpty()) return Mensagem("Nenhum Atendimento Pendente");
  TfPesquisaDavs::Executar(0);
}

}  // namespace sale
