/*
 * Takes a customer's payment of receivables from the F5 key to the printed receipt. The selection
 * screen leaves the payment in sale::dmv->cdsFina, with up to four lines of form and amount. One
 * batch number, drawn before any card is charged, ties the card references, the rows written by
 * the procedure and the receipt together. The order matters: cards are approved but left pending,
 * the batch is committed, and only then are the cards confirmed, so a failure before the commit
 * can still undo them. Progress and results travel through the globals of uFuncoes and through
 * dma->lResposta.
 */
#include "till/BaixaTitulos.h"

#include <exception>
#include <string>
#include <vector>

#include "checkout/Gaveta.h"
#include "checkout/TEFVenda.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/devices/TVUDaTEFD.h"
#include "platform/rtl/PassoTeste.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "sale/AberturaVenda.h"
#include "sale/ApoioVenda.h"
#include "sale/Tdmv.h"
#include "till/Comprovantes.h"
#include "till/TfBaixasCR.h"
#include "till/TfFinanceCR.h"
#include "till/core/Caixa.h"
#include "till/core/Tdmr.h"

namespace till {

namespace data = platform::data;
namespace dev = platform::devices;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using rtl::Currency;

namespace {

constexpr const char* kInformeOperacao = "Informe uma nova operação: ";

data::TClientDataSet& Fina() { return sale::dmv->cdsFina; }

int Codigo(int linha) { return Fina().FieldByName("FP" + std::to_string(linha) + "_CODIGO").AsInteger(); }
Currency Valor(int linha) { return Fina().FieldByName("FIN_VALOR" + std::to_string(linha)).AsCurrency(); }

// A TEF form of the payment forms list; false for a form not in it.
bool FormaTEF(int forma, bool& existe) {
  // existe separates "not a TEF form" from "not in the list": the caller adds the first to the
  // other payments and leaves the second out of both sums.
  std::string tef;
  existe = core::ProcuraLista(dma->cdsForm, "FPG_CODIGO", data::Variant(int64_t{forma}), "FPG_TEF", &tef);
  return existe && rtl::Trim(tef) == "S";
}

// The configured manager (1 dial, 4 CliSiTef) started when it is not; false when it is not ready.
bool TEFPronto() {
  dev::TVUDaTEFD& tef = checkout::VUDaTEFD1();
  const int gerenciador = checkout::NumeroGerenciadorTEF();
  auto pronto = [&] {
    return (gerenciador == 1 && tef.TEFDial.Inicializado) || (gerenciador == 4 && tef.TEFCliSiTef.Inicializado);
  };
  // Any manager number other than 1 or 4 skips the start and ends as not ready.
  if ((gerenciador == 1 || gerenciador == 4) && !pronto()) {
    try {
      // A start that throws is shown on the footer only; the test after it then decides, so the
      // caller sees false and no exception.
      tef.Inicializar(dev::TipoTEF(gerenciador));
    } catch (const std::exception& e) {
      sale::Tela().EscreveRodape(e.what());
    }
  }
  return pronto();
}

void Passo(const char* passo) { platform::rtl::PassoTeste(std::string("f5-") + passo); }

// The card transaction of one payment line of the receipt batch; true when approved. Its response
// stays pending, named after the batch, until the settlement is committed.
bool CartaoRecebimento(int forma, Currency valor, int lote) {
  dev::TVUDaTEFD& tef = checkout::VUDaTEFD1();
  uf::lTefRecebimento = false;
  uf::iFormaPagTef = forma;
  bool aprovado = false;
  try {
    if (checkout::NumeroGerenciadorTEF() == 1) {
      if (!tef.Inicializado(dev::TVUDaTEFDTipo::gpNenhum)) tef.Inicializar(dev::TVUDaTEFDTipo::gpTefDial);
      if (uf::sClientSitef == "N") tef.AtivarGP(dev::TVUDaTEFDTipo::gpTefDial);
    }
    checkout::OrigemTEF = "R";
    // The batch goes last in the reference, where ReciboQuitado looks for it after a crash.
    tef.Referencia = checkout::ReferenciaTEF() + ":" + std::to_string(lote);
    tef.BloquearMouseTeclado(true);
    aprovado = tef.CRT(valor, "02", std::to_string(lote), 0);
  } catch (const std::exception& e) {
    // The line stays unconfirmed; the operator sees why on the footer.
    sale::Tela().EscreveRodape(e.what());
  }
  // Placed after the catch so that mouse and keyboard are released on approval, refusal and
  // exception alike.
  tef.BloquearMouseTeclado(false);
  uf::lTefRecebimento = aprovado;
  return aprovado;
}

// The cards of the receipt still pending at the manager, undone.
void DesfazCartoes() {
  dev::TVUDaTEFD& tef = checkout::VUDaTEFD1();
  if (tef.RespostasPendentes().Count() > 0) tef.CancelarTransacoesPendentes();
}

void Cancelada() { sale::Tela().Mensagens("Operação Cancelada", kInformeOperacao); }

}  // namespace

void GravaBaixaTitulos(const std::string& tipo, int lote) {
  data::TClientDataSet& fina = Fina();
  // F5 passes the batch it already used in the card references; drawing a new number here would
  // break their link with the rows. iRetorno is also where the receipt reads the batch.
  uf::iRetorno = lote > 0 ? lote : static_cast<int>(foundation::dmCon->GetNewGenerator("GEN_LOTEREC"));
  uf::iClienteRecebimento = fina.FieldByName("CLI_CODIGO").AsInteger();
  data::TSQLQuery& g = core::dmr->qrLiquTotal;
  g.Close();
  g.ParamByName("CLI_CODIGO").SetAsInteger(uf::iClienteRecebimento);
  for (int n = 1; n <= 4; ++n) {
    std::string i = std::to_string(n);
    g.ParamByName("FP" + i + "_CODIGO").SetAsInteger(Codigo(n));
    g.ParamByName("REC_VALOR" + i).SetAsCurrency(Valor(n));
  }
  g.ParamByName("LOJ_CODIGO").SetAsInteger(dma->Loj_CodigoI);
  g.ParamByName("USU_CODIGO").SetAsInteger(dma->Usu_CodigoI);
  g.ParamByName("CLI_NOME").SetAsString(fina.FieldByName("CLI_NOME").AsString());
  g.ParamByName("REC_TOTAL").SetAsCurrency(fina.FieldByName("FIN_VLRLIQUIDO").AsCurrency());
  // Interest goes in net of the discount, so it can be negative: 10,00 of interest less 4,00 of
  // discount gives 6,00, and no interest gives -4,00.
  g.ParamByName("REC_JUROS").SetAsCurrency(fina.FieldByName("FIN_VLRJUROS").AsCurrency() -
                                           fina.FieldByName("FIN_VLRDESC").AsCurrency());
  g.ParamByName("REC_LOTE").SetAsInteger(uf::iRetorno);
  g.ParamByName("REC_OBSERVACOES").SetAsString(fina.FieldByName("FIN_OBS").AsString());
  g.ParamByName("REC_NUMEROSEL").SetAsString(uf::sTitulosSelecionados);
  g.ParamByName("REC_VLRRECEBIDO").SetAsCurrency(fina.FieldByName("FIN_VLRRECEBIDO").AsCurrency());
  g.ParamByName("REC_VLRTROCO").SetAsCurrency(fina.FieldByName("FIN_VLRTROCO").AsCurrency());
  // A terminal number that is blank or not numeric is recorded as terminal 1.
  g.ParamByName("TER_CODIGO").SetAsInteger(rtl::StrToIntDef(rtl::Trim(uf::sNumeroTerminal), 1));
  g.ParamByName("TIPO").SetAsString(tipo);
  g.ExecSQL();
}

bool ReciboQuitado(const std::string& referencia) {
  std::vector<std::string> partes;
  std::size_t ini = 0;
  // Splits at each ":" and the rest becomes the last part: "R:12:3:7:450" gives five parts,
  // customer 12 in partes[1] and batch 450 in partes[4].
  for (std::size_t p; (p = referencia.find(':', ini)) != std::string::npos; ini = p + 1)
    partes.push_back(referencia.substr(ini, p - ini));
  partes.push_back(referencia.substr(ini));
  // Another origin, a short reference or a batch that is not a positive number answers "not
  // settled" without a query.
  if (partes.size() < 5 || partes[0] != "R") return false;
  const int cliente = rtl::StrToIntDef(partes[1], 0);
  const int lote = rtl::StrToIntDef(partes[4], 0);
  if (lote <= 0) return false;
  data::TSQLQuery q(foundation::dmCon->sqlCon);
  q.SetSQL("SELECT COUNT(*) FROM CAIXAS WHERE CXA_LOTE = :CXA_LOTE AND CLI_CODIGO = :CLI_CODIGO");
  q.ParamByName("CXA_LOTE").SetAsInteger(lote);
  q.ParamByName("CLI_CODIGO").SetAsInteger(cliente);
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

void actBaixaTitulosExecute() {
  foundation::TfPrincipal& tela = sale::Tela();
  if (!dma->UsuarioLogado()) {
    tela.Mensagens("TERMINAL sem usuário", sale::kNovaOperacao);
    tela.LimpaEntrada();
    return;
  }
  sale::AtualizaSituacaoVenda();
  if (uf::sEstadoCaixa != "Livre") return;
  if (dma->loj_perfil103 == "S") {
    tela.Mensagens("PDV configurado somente para venda", sale::kNovaOperacao);
    tela.LimpaEntrada();
    return;
  }
  if (!sale::VerificaLimiteCaixa()) return;

  uf::nSubTotalTef = Currency(0);
  // Cleared before the selection screen opens, so that leaving it without confirming reads as a
  // cancellation.
  uf::lConfirmado = false;
  platform::vcl::Application->ProcessMessages();
  TfBaixasCR* selecao = nullptr;
  uf::AbreFormulario(selecao, "USU_PERFIS", 199);
  platform::vcl::Application->ProcessMessages();
  if (!uf::lConfirmado) return Cancelada();

  data::TClientDataSet& fina = Fina();
  // Lines start as confirmed and only TEF lines overwrite their entry, so cash and other forms
  // never stop the receipt.
  bool confirmada[4] = {true, true, true, true};
  uf::lTefRecebimento = true;
  if (fina.State() == data::TDataSetState::dsBrowse) fina.Edit();
  fina.FieldByName("FIN_SITUACAO").SetAsString("B");
  if (fina.FieldByName("FIN_VLRTROCO").AsCurrency() == Currency(0)) {
    // The received amount says nothing without change; the change stays 0 whatever the cash part.
    fina.FieldByName("FIN_VLRRECEBIDO").SetAsCurrency(Currency(0));
    fina.FieldByName("FIN_VLRTROCO").SetAsCurrency(Currency(0));
  }
  fina.Post();
  checkout::ValorTEF = Currency(0);
  checkout::OrigemTEF.clear();

  // Drawn before the cards because their references carry it; when a card is declined the number
  // simply goes unused.
  const int lote = static_cast<int>(foundation::dmCon->GetNewGenerator("GEN_LOTEREC"));
  bool usouTef = false;
  if (uf::sTefRecebimento == "S") {
    for (int n = 1; n <= 4; ++n) {
      bool existe = false;
      // A line without a form, or with form 5, enters neither sum and is not charged. With 30,00
      // in a listed form outside TEF and 70,00 in a TEF form, nSubTotalTef ends as 30,00 and
      // ValorTEF as 70,00.
      if (Codigo(n) <= 0 || Codigo(n) == 5) continue;
      if (FormaTEF(Codigo(n), existe))
        checkout::ValorTEF += Valor(n);
      else if (existe)
        uf::nSubTotalTef += Valor(n);
    }
    // The manager is needed only when some card amount exists. If it is not ready nothing is
    // settled, and while sTefRecebimento stays "N" a later F5 skips this whole block and settles
    // without TEF.
    if (checkout::ValorTEF > Currency(0) && !TEFPronto()) {
      tela.Mensagens("TEF não inicializado. Direcionado para p.o.s.", sale::kNovaOperacao);
      uf::sTefRecebimento = "N";
      return;
    }
    uf::iClienteRecebimento = fina.FieldByName("CLI_CODIGO").AsInteger();
    for (int n = 1; n <= 4; ++n) {
      bool existe = false;
      if (Codigo(n) <= 0 || Codigo(n) == 5 || !FormaTEF(Codigo(n), existe)) continue;
      usouTef = true;
      tela.Avisos("Modo TEF");
      confirmada[n - 1] = CartaoRecebimento(Codigo(n), Valor(n), lote);
    }
  }
  // One line without approval drops the whole receipt, so the cards already approved for the other
  // lines are undone too.
  for (bool c : confirmada) {
    if (c) continue;
    fina.Cancel();
    DesfazCartoes();
    return Cancelada();
  }

  Passo("aprovado");
  dma->lResposta = true;
  tela.IniciaTransacao();
  try {
    // The audit line is written inside the transaction and so stands or falls with the settlement.
    // It names the user who released the discount, or the logged user when there is none.
    if (dma->nDesconto > Currency(0)) {
      int liberou = iUsuarioDesconto > 0 ? iUsuarioDesconto : dma->Usu_CodigoI;
      dma->GerarLogs(liberou, 1, "BXT- LIB % DESCONTO:" + uf::FormataValor(dma->nDesconto.ToDouble()), 1,
                     dma->nDesconto.ToDouble(), "SEL", dma->Usu_CodigoI, 3);
    }
    GravaBaixaTitulos("I", lote);
    Passo("gravado");
    foundation::TransacaoAtual->Commit();
    foundation::TransacaoAtual.reset();
    tela.Mensagens("Títulos Baixados com Sucesso", kInformeOperacao);
  } catch (const std::exception& e) {
    uf::sMensagemErro = e.what();
    dma->lResposta = false;
  }
  // Reached with false only through the catch above; the pending cards are undone here because no
  // committed rows stand behind them.
  if (!dma->lResposta) {
    tela.EscreveRodape(uf::sMensagemErro);
    if (usouTef) DesfazCartoes();
    tela.DesfazTransacao("FINA");
    return;
  }
  Passo("quitado");
  // The cards are confirmed, their vouchers printed and their rows written, only now.
  if (usouTef) checkout::VUDaTEFD1().ImprimirTransacoesPendentes();
  // The receipt takes its batch from iRetorno, not from an argument.
  uf::iRetorno = lote;
  ImprimeComprovanteRecebimento("I");
  dma->lResposta = true;
  if (uf::sUsaGaveta == "SIM") checkout::AcionaGaveta("A");
}

void InstalaBaixas(foundation::TfPrincipal& principal) {
  principal.Operacoes.RegistraTecla(platform::vcl::VK_F5, [](platform::vcl::Word& Key, platform::vcl::TShiftState) {
    Key = 0;
    actBaixaTitulosExecute();
  });
  checkout::ReciboQuitado = ReciboQuitado;
}

}  // namespace till
