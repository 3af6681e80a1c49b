/*
 * Builds a form over the rows of dmv->cdsEnde, prints them as tickets and moves a delivery between
 * the states P (pending), C (cancelled) and F (finished). Two paths lead to the same dataset: the
 * tab's buttons work on the current row of the sale in hand, while the typed codes first reopen
 * dmv->cdsSaia on the sale number given. On the tab, Nova or Alterar starts an edit, and Gravar or
 * Desfazer ends it and returns to the items. Changes stay in the dataset until ApplyUpdates; when
 * it reports errors they are cancelled, so no refused change lingers for a later write.
 */
#include "sale/EntregasVenda.h"

#include <vector>

#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/rtl/System.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "sale/ApoioPesquisas.h"
#include "sale/ApoioVenda.h"
#include "sale/Tdmv.h"

namespace sale {

using namespace platform::vcl;
namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;

namespace {

constexpr const char* kInformeCodigo = "Informe o Código";

// Not an owner: the constructor sets it, the destructor clears it, and the main screen owns the
// object it points to.
TAbaEntregas* aba = nullptr;

std::string Texto(const data::TDataSet& ds, const char* campo) { return ds.FieldByName(campo).DisplayText(); }

// The logged store's row of Tdma.cdsLoja, for the ticket's store lines.
data::TClientDataSet& LojaLogada() {
  // Opens the shared dataset on first use and moves its cursor to the logged user's store, so
  // callers read the current row at once and must not count on the previous position.
  data::TClientDataSet& loja = dma->cdsLoja;
  if (!loja.Active()) loja.Open();
  loja.Locate("LOJ_CODIGO", data::Variant(int64_t{dma->cdsLogin.FieldByName("LOJ_CODIGO").AsInteger()}));
  return loja;
}

// The lines of one delivery ticket (48 columns; values as their fields show them, never cut).
std::string Bilhete(data::TDataSet& e) {
  data::TClientDataSet& l = LojaLogada();
  const std::string traco(48, '-');
  // The order here is the printed order. The labels are padded to 12 characters before the colon
  // so that the values line up.
  std::vector<std::string> linhas = {
      "-----------------E N T R E G A------------------",
      "Loja........: " + Texto(l, "LOJ_CODIGO") + " - " + Texto(l, "LOJ_FANTASIA"),
      "Endereço....: " + Texto(l, "LOJ_ENDERECO") + "," + Texto(l, "LOJ_NUMERO"),
      "Bairro......: " + Texto(l, "LOJ_BAIRRO"),
      "Cidade/UF...: " + Texto(l, "MUN_NOME") + "-" + Texto(l, "LOJ_UF") + " - " + Texto(l, "LOJ_FONE"),
      traco,
      "Núm. Entrega: " + Texto(e, "EES_NUMERO"),
      "Nosso Numero: " + Texto(e, "SDA_NUMERO"),
      "Data Lanç...: " + Texto(e, "EES_DATALANC"),
      "Cliente.....: " + Texto(e, "EES_CLIENTE"),
      "Endereço....: " + Texto(e, "EES_ENDERECO"),
      "Núm. Ender..: " + Texto(e, "EES_NUMENDERECO"),
      "Compl Ender.: " + Texto(e, "EES_COMPL_ENDERECO"),
      "Bairro......: " + Texto(e, "EES_BAIRRO"),
      "Cidade......: " + Texto(e, "EES_CIDADE") + "-" + Texto(e, "EES_UF") + " - " + Texto(e, "EES_FONE"),
      "Dt/Hr.Entreg: " + Texto(e, "EES_DATAENTREGA") + "-" + Texto(e, "EES_HORAENTREGA"),
      traco,
      "Observações.: " + Texto(e, "EES_OBS"),
      std::string(48, ' '),
      "Ass do Cliente ---------------------------------"};
  for (int i = 0; i < 3; ++i) linhas.emplace_back(48, ' ');
  // Escaping covers the whole line, labels included, so a printer command cannot be sent through
  // this text; ImprimeEntrega sends the paper cut by a separate call.
  std::string t;
  // What the store and the operator typed prints as text, never as a printer tag.
  for (const std::string& linha : linhas) t += platform::devices::TVUDaPosPrinter::EscaparTags(linha) + "\n";
  return t;
}

// Covers both a changed row and a new one not yet posted; saving, closing and the key handlers
// depend on it.
bool Editando(const data::TDataSet& ds) {
  return ds.State() == data::TDataSetState::dsEdit || ds.State() == data::TDataSetState::dsInsert;
}

// The reasons a delivery cannot change: cancelled or already finished; true for a pending one.
bool EntregaPendente(const data::TDataSet& entrega) {
  // Any state other than P or C, even an empty one, is told as finished.
  std::string situacao = entrega.FieldByName("EES_SITUACAO").AsString();
  if (situacao == "P") return true;
  Mensagem(situacao == "C" ? "Entrega está Cancelada" : "Entrega já finalizada", kInformeCodigo);
  return false;
}

// Sale n (the text from its fourth character) becomes the sale in hand, its deliveries in Tdmv.cdsEnde
// on the first one; false when it has none (after the message) or no number was typed.
bool LocalizaEntrega(const std::string& texto) {
  // Copy counts from 1, so "71*1234" gives "1234"; at most 15 characters are taken. With nothing
  // after the star it returns false without a message and the open sale stays as it is.
  std::string numero = rtl::Trim(rtl::Copy(texto, 4, 15));
  if (numero.empty()) return false;
  // Only the sale is opened here; cdsEnde is expected to follow it, which is why its rows are
  // tested straight afterwards.
  uf::AbreCdsParametro(dmv->cdsSaia, numero, "SDA_NUMERO", "I");
  if (dmv->cdsEnde.Active() && !dmv->cdsEnde.IsEmpty()) return true;
  Mensagem("Entrega não encontrada", kInformeCodigo);
  return false;
}

// 71* ("F") and 72* ("C"): the first delivery of sale n takes the state, unless it is cancelled, or
// already finished when it is to be finished; a refused write is undone.
void MudaEntrega(const std::string& texto, const std::string& para, const char* sucesso) {
  // Cancelled is final for both codes, but finished is not: 72* on a row in F reaches the write
  // and turns it into C, while 71* on the same row is refused.
  if (LocalizaEntrega(texto)) {
    data::TClientDataSet& e = dmv->cdsEnde;
    std::string situacao = e.FieldByName("EES_SITUACAO").AsString();
    if (situacao == "C") {
      Mensagem("Entrega está Cancelada", kInformeCodigo);
    } else if (situacao == "F" && para == "F") {
      Mensagem("Entrega já finalizada", kInformeCodigo);
    } else {
      // ApplyUpdates(0) tolerates no error and returns how many occurred, so the success message
      // appears only when the count is zero.
      e.Edit();
      e.FieldByName("EES_SITUACAO").SetAsString(para);
      e.Post();
      if (e.ApplyUpdates(0) != 0)
        e.CancelUpdates();
      else
        Mensagem(sucesso, kInformeCodigo);
    }
  }
  // Runs on every path, so the operator's entry is cleared even when no delivery was found.
  Tela().LimpaEntrada();
}

}  // namespace

// Null before InstalaEntregas has run and again once the tab object is destroyed.
TAbaEntregas* AbaEntregas() { return aba; }

// Passing the screen as owner ties this object's life to it, as it does for the controls created
// below.
TAbaEntregas::TAbaEntregas(foundation::TfPrincipal& tela) : TComponent(&tela), tela_(tela) {
  SetName("AbaEntregasVenda");
  aba = this;
  dsEnde.SetDataSet(&dmv->cdsEnde);
  TTabSheet* pagina = tela.AbaEntregas;
  // Both lambdas read this by reference, so adding 50 moves the next calls down one row. The first
  // row has its label at 44 and its box from 62 to 86; the next label starts at 94.
  int linha = 44;
  // Makes a label with its bound box below it and returns the box. A read-only box also leaves the
  // tab order, so Tab moves between the fields that can be typed.
  auto campo = [&](const char* nome, const char* field, const char* rotulo, int left, int width, bool somenteLeitura) {
    auto* l = new TLabel(&tela, pagina);
    l->SetCaption(rotulo);
    l->SetBounds(left, linha, width, 18);
    auto* e = new TDBEdit(&tela, pagina);
    e->SetName(nome);
    e->SetBounds(left, linha + 18, width, 24);
    e->SetDataSource(&dsEnde);
    e->SetDataField(field);
    MaiusculasAoDigitar(*e);
    if (somenteLeitura) {
      e->SetReadOnly(true);
      e->SetTabStop(false);
    }
    return e;
  };
  edtNumeroEE = campo("edtNumeroEE", "EES_NUMERO", "NÚMERO", 12, 90, true);
  edtDataLancEE = campo("edtDataLancEE", "EES_DATALANC", "DATA", 110, 100, true);
  edtHoraLancEE = campo("edtHoraLancEE", "EES_HORALANC", "HORA", 218, 80, true);
  edtCodigoLojEE = campo("edtCodigoLojEE", "LOJ_CODIGO", "LOJA", 306, 60, true);
  edtCodigoPreEE = campo("edtCodigoPreEE", "PRE_CODIGO", "CÓD.", 374, 60, false);
  edtPrestadorEE = campo("edtPrestadorEE", "PRE_APELIDO", "PRESTADOR DE SERVIÇOS", 442, 240, true);
  linha += 50;
  edtNomeClienteEE = campo("edtNomeClienteEE", "EES_CLIENTE", "NOME DO CLIENTE", 12, 420, false);
  edtFoneEE = campo("edtFoneEE", "EES_FONE", "FONE", 440, 140, false);
  linha += 50;
  edtEnderecoEntregaEE = campo("edtEnderecoEntregaEE", "EES_ENDERECO", "ENDEREÇO DE ENTREGA", 12, 420, false);
  edtNumEndEE = campo("edtNumEndEE", "EES_NUMENDERECO", "NÚMERO", 440, 100, false);
  edtCompl_EnderecoEE = campo("edtCompl_EnderecoEE", "EES_COMPL_ENDERECO", "COMPL. ENDEREÇO", 548, 300, false);
  linha += 50;
  edtBairroEE = campo("edtBairroEE", "EES_BAIRRO", "BAIRRO", 12, 300, false);
  edtCidadeEE = campo("edtCidadeEE", "EES_CIDADE", "CIDADE", 320, 300, false);
  edtUFEE = campo("edtUFEE", "EES_UF", "UF", 628, 40, false);
  // Still editable, but Tab goes past it; btnNovoEEClick already fills the state.
  edtUFEE->SetTabStop(false);
  linha += 50;
  edtDtEntregaEE = campo("edtDtEntregaEE", "EES_DATAENTREGA", "DT. ENTREGA", 12, 110, false);
  edtHoraEntregaEE = campo("edtHoraEntregaEE", "EES_HORAENTREGA", "HR. ENTREGA", 130, 90, false);
  edtSituacaoEntrega = campo("edtSituacaoEntrega", "EES_SITUACAO", "SITUAÇÃO", 228, 70, false);
  edtSituacaoEntrega->SetHint("Válidos ( P, C, F)");
  linha += 50;
  edtObsEntregaEE = campo("edtObsEntregaEE", "EES_OBS", "OBSERVAÇÕES", 12, 836, false);

  // Each button is 110 wide and the step is 118, leaving a gap of 8: the lefts run 12, 130, 248
  // and so on to 720 for the seventh. The row's top is 294 + 56 = 350, below the observation box
  // that ends at 336.
  int esquerda = 12;
  auto botao = [&](const char* nome, const char* rotulo, const char* dica) {
    auto* b = new TButton(&tela, pagina);
    b->SetName(nome);
    b->SetCaption(rotulo);
    b->SetHint(dica);
    b->SetBounds(esquerda, linha + 56, 110, 30);
    esquerda += 118;
    return b;
  };
  btnNovoEE = botao("btnNovoEE", "&Nova", "Novo ( end. entrega )");
  btnAlterarEE = botao("btnAlterarEE", "&Alterar", "Alterar ( end. entrega )");
  btnExcluirEE = botao("btnExcluirEE", "&Excluir", "Excluir ( end. entrega )");
  btnDesfazerEE = botao("btnDesfazerEE", "&Desfazer", "Desfazer ( end. entrega )");
  btnGravarEE = botao("btnGravarEE", "&Gravar", "Gravar ( end. entrega )");
  btnImprimirEE = botao("btnImprimirEE", "&Imprimir", "Imprimir ( end. entrega )");
  btnFecharEE = botao("btnFecharEE", "&Fechar", "Fechar ");
  // Starts in the browsing state. HabilitaBotoesEntrega(false) would give the same buttons but
  // would also move the focus.
  btnDesfazerEE->SetEnabled(false);
  btnGravarEE->SetEnabled(false);

  btnNovoEE->OnClick = [this](TComponent*) { btnNovoEEClick(); };
  btnAlterarEE->OnClick = [this](TComponent*) { btnAlterarEEClick(); };
  btnExcluirEE->OnClick = [this](TComponent*) { btnExcluirEEClick(); };
  btnDesfazerEE->OnClick = [this](TComponent*) { btnDesfazerEEClick(); };
  btnGravarEE->OnClick = [this](TComponent*) { btnGravarEEClick(); };
  btnImprimirEE->OnClick = [this](TComponent*) { btnImprimirEEClick(); };
  btnFecharEE->OnClick = [this](TComponent*) { btnFecharEEClick(); };
  edtSituacaoEntrega->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtSituacaoEntregaKeyDown(Key); };
  edtObsEntregaEE->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtObsEntregaEEKeyDown(Key); };
}

TAbaEntregas::~TAbaEntregas() {
  // The test keeps a newer tab's pointer intact if another instance has replaced this one.
  if (aba == this) aba = nullptr;
}

// The two groups are exact opposites, so an edit can be left only through Desfazer or Gravar.
// Callers that want another field focused must call Foca after this.
void TAbaEntregas::HabilitaBotoesEntrega(bool edicao) {
  for (TButton* b : {btnNovoEE, btnAlterarEE, btnExcluirEE, btnImprimirEE, btnFecharEE}) b->SetEnabled(!edicao);
  for (TButton* b : {btnDesfazerEE, btnGravarEE}) b->SetEnabled(edicao);
  Foca(edtCodigoPreEE);
}

void TAbaEntregas::btnNovoEEClick() {
  // Deliveries belong to the sale in hand.
  if (!uf::ValidaRegistros(dmv->cdsSaia)) return;
  HabilitaBotoesEntrega(true);
  data::TClientDataSet& ende = dmv->cdsEnde;
  data::TClientDataSet& saia = dmv->cdsSaia;
  if (!ende.Active()) ende.Open();
  // The new row exists only in the dataset from here on; the values below are starting values the
  // operator may change, and nothing is written before Gravar.
  ende.Append();
  auto poe = [&ende](const char* campo, const data::Variant& valor) { ende.FieldByName(campo).SetValue(valor); };
  poe("SDA_NUMERO", saia.FieldByName("SDA_NUMERO").Value());
  poe("EES_SITUACAO", data::Variant(std::string("P")));
  poe("LOJ_CODIGO", dma->cdsLogin.FieldByName("LOJ_CODIGO").Value());
  poe("USU_CODIGO", dma->cdsLogin.FieldByName("USU_CODIGO").Value());
  // Read once so that the three time columns agree; the dates come from the server date instead.
  rtl::TDateTime hora = rtl::Time();
  for (const char* c : {"EES_DATALANC", "EES_DATAENTREGA", "EES_DATAENTREGUE"})
    ende.FieldByName(c).SetAsDateTime(uf::dDataServidor);
  for (const char* c : {"EES_HORALANC", "EES_HORAENTREGA", "EES_HORAENTREGUE"}) ende.FieldByName(c).SetAsDateTime(hora);
  // The store's city and state serve as defaults for a sale without a customer of its own; the
  // block below overwrites them.
  data::TClientDataSet& loja = LojaLogada();
  poe("EES_CIDADE", loja.FieldByName("MUN_NOME").Value());
  poe("EES_UF", loja.FieldByName("LOJ_UF").Value());
  // Codes 0 and 1 keep the store's city and leave name, address and phone to be typed. For a
  // higher code, street and number go together into the address, "RUA A" and "10" giving "RUA A,
  // 10", and EES_NUMENDERECO is not filled.
  if (saia.FieldByName("CLI_CODIGO").AsInteger() > 1) {
    auto texto = [&saia](const char* c) { return saia.FieldByName(c).AsString(); };
    poe("EES_CLIENTE", data::Variant(texto("CLI_NOME")));
    poe("EES_ENDERECO", data::Variant(texto("CLI_ENDERECO") + ", " + texto("CLI_NUMERO")));
    poe("EES_BAIRRO", data::Variant(texto("CLI_BAIRRO")));
    poe("EES_CIDADE", data::Variant(texto("MUN_NOME")));
    poe("EES_UF", data::Variant(texto("CLI_UF")));
    poe("EES_FONE", data::Variant(texto("CLI_FONE")));
  }
  Foca(edtCodigoPreEE);
}

void TAbaEntregas::btnAlterarEEClick() {
  data::TClientDataSet& ende = dmv->cdsEnde;
  if (!uf::ValidaRegistros(ende) || !EntregaPendente(ende)) return;
  HabilitaBotoesEntrega(true);
  ende.Edit();
  // Comes after HabilitaBotoesEntrega, which had put the focus on the code field; a change starts
  // at the customer's name.
  Foca(edtNomeClienteEE);
}

void TAbaEntregas::btnExcluirEEClick() {
  data::TClientDataSet& ende = dmv->cdsEnde;
  if (!uf::ValidaRegistros(ende)) return;
  // A row that is not pending is kept, its reason told by EntregaPendente, and the items tab is
  // shown all the same. With no row at all the method has already returned and the tab stays.
  if (EntregaPendente(ende)) {
    ende.Delete();
    if (ende.ApplyUpdates(0) != 0)
      ende.CancelUpdates();
    else
      Mensagem("ENTREGA excluída com sucesso", kInformeCodigo);
  }
  tela_.MostraAbaItens();
}

void TAbaEntregas::btnDesfazerEEClick() {
  HabilitaBotoesEntrega(false);
  data::TClientDataSet& ende = dmv->cdsEnde;
  if (ende.Active()) {
    // Cancel drops the row being edited or inserted, and CancelUpdates then drops changes already
    // posted but not yet applied.
    ende.Cancel();
    ende.CancelUpdates();
  }
  tela_.MostraAbaItens();
  tela_.LimpaEntrada();
}

void TAbaEntregas::btnGravarEEClick() {
  data::TClientDataSet& ende = dmv->cdsEnde;
  if (!Editando(ende)) return;
  // What the fields hold is checked as it will be saved.
  ende.UpdateRecord();
  // Leaves before the buttons change or the row is posted, so a missing required field keeps the
  // operator in the same edit with everything typed still there.
  if (!uf::ValidaObrigatorios(ende)) return;
  HabilitaBotoesEntrega(false);
  ende.Post();
  // The ticket is offered only for a delivery that was written. After a refusal the typed changes
  // are gone, and the screen returns to the items either way.
  if (ende.ApplyUpdates(0) != 0)
    ende.CancelUpdates();
  else
    btnImprimirEEClick();
  tela_.MostraAbaItens();
  tela_.LimpaEntrada();
}

void TAbaEntregas::btnImprimirEEClick() {
  // Done before any check or question, so the items tab is showing even when there is no delivery
  // or the answer is no.
  tela_.MostraAbaItens();
  if (!uf::ValidaRegistros(dmv->cdsEnde)) return;
  if (uf::MostraDialogo("Imprime ? ", 3, 3, 0) == mrYes) ImprimeEntrega(dmv->cdsEnde);
}

void TAbaEntregas::btnFecharEEClick() {
  // While a row is being edited the tab stays open, so the edit must first be saved or undone.
  if (Editando(dmv->cdsEnde))
    Mensagem("Entrega em modo de edição!", kNovaOperacaoTecla);
  else
    tela_.MostraAbaItens();
  tela_.LimpaEntrada();
}

void TAbaEntregas::edtSituacaoEntregaKeyDown(Word&) {
  data::TClientDataSet& ende = dmv->cdsEnde;
  if (!Editando(ende)) return;
  // Runs at any key and tests what the box holds at that moment: "X" or an empty text becomes P,
  // while P, C and F are left alone. Field and box are both set so that they agree.
  std::string situacao = edtSituacaoEntrega->Text();
  if (situacao != "P" && situacao != "C" && situacao != "F") {
    ende.FieldByName("EES_SITUACAO").SetAsString("P");
    edtSituacaoEntrega->SetText("P");
  }
}

void TAbaEntregas::edtObsEntregaEEKeyDown(Word& Key) {
  if (Key != VK_RETURN || !Editando(dmv->cdsEnde)) return;
  // Zeroing the key marks it as handled, so the Enter that saves is not processed again by the
  // screen.
  Key = 0;
  btnGravarEEClick();
}

// The bare new does not leak: the constructor hands the object to the screen, which frees it.
void InstalaEntregas(foundation::TfPrincipal& tela) { new TAbaEntregas(tela); }

void AbreEntregas() {
  foundation::TfPrincipal& tela = Tela();
  if (!tela.VerificaUsuarioLogado()) return;
  // A terminal with this profile is turned away before the tab changes, and its entry is cleared.
  if (dma->loj_perfil103 == "S") {
    Mensagem("PDV configurado somente para venda", kNovaOperacao);
    tela.LimpaEntrada();
    return;
  }
  tela.PageControl1->SetActivePage(tela.AbaEntregas);
}

void ImprimeEntrega(data::TDataSet& entrega) {
  foundation::TfPrincipal& tela = Tela();
  if (!tela.ValidaPerfil103()) return;
  // Each copy configures the printer, builds its text and cuts the paper by itself. A failure in
  // the first copy means the second is not tried; one in the second leaves a single ticket
  // printed.
  for (int copia = 0; copia < 2; ++copia) {
    try {
      tela.ConfiguraImpressora(9);
      Mensagem("Imprimindo Entrega.", kNovaOperacao);
      tela.VUDaPosPrinter1->Imprimir(Bilhete(entrega));
      // Sent apart from the ticket text, whose tags are escaped, so that this one still acts as a
      // command.
      tela.VUDaPosPrinter1->ImprimirLinha("</corte_total>");
    } catch (const std::exception& e) {
      // A ticket the printer did not take is never reported as printed.
      const std::string falha = std::string("Entrega não impressa: ") + e.what();
      Mensagem(falha, kNovaOperacao);
      tela.EscreveRodape(falha);
      return;
    }
  }
  // Reached only when both copies went through without an exception.
  Mensagem("Impressão Concluída.", kNovaOperacao);
}

void FinalizaEntrega(const std::string& texto) { MudaEntrega(texto, "F", "Entrega Finalizada com Sucesso"); }

void CancelaEntrega(const std::string& texto) { MudaEntrega(texto, "C", "Entrega Cancelada com Sucesso"); }

void ReimprimeEntrega(const std::string& texto) {
  // The state is not looked at, so a finished or cancelled delivery can be printed again too.
  if (LocalizaEntrega(texto)) ImprimeEntrega(dmv->cdsEnde);
  Tela().LimpaEntrada();
}

}  // namespace sale
