// The payment-validator messages of the sale's card payments.
#include "checkout/PagamentosIntegrador.h"

#include <memory>

#include "checkout/ApoioFechamento.h"
#include "edoc/frame/IntegradorVFPe.h"
#include "edoc/frame/TVUZuDezerarezi.h"
#include "edoc/sat/TVUDaSAT.h"
#include "edoc/sat/VUDaSATMFe.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "sale/Tdmv.h"

namespace checkout {

namespace data = platform::data;
namespace frame = edoc::frame;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using foundation::fPrincipal;
using foundation::fSh;
using sale::dmv;

namespace {

// Trimmed so that a field holding only blanks counts as empty in the fall-backs of
// MontaStatusPagamento.
std::string Texto(const data::TDataSet& ds, const char* campo) { return rtl::Trim(ds.FieldByName(campo).AsString()); }

int LojaDaVenda() { return dmv->cdsSaia.FieldByName("LOJ_CODIGO").AsInteger(); }

// Leaves the shared store dataset on the row found; callers read its fields straight after a true
// result.
bool LocalizaLoja(int loja) { return Localiza(dma->cdsLoja, "LOJ_CODIGO", loja); }

// The store's key as it is (also when empty); the terminal's default when the store row is missing.
std::string ChaveDaLoja(int loja, const char* campo, const std::string& padrao) {
  // Only a missing store row brings in the default. A store row with an empty key gives the empty
  // key.
  return LocalizaLoja(loja) ? Texto(dma->cdsLoja, campo) : padrao;
}

std::string ChaveValidadorDaLoja(int loja) { return ChaveDaLoja(loja, "LOJ_COD_IDENT_SEFAZ", sChaveValidadorPadrao); }

bool LocalizaForma(int forma) { return Localiza(dma->cdsForm, "FPG_CODIGO", forma); }

// What a fiscal answer tells the validator of one payment.
struct TLinhaResposta {
  // The payment's id at the validator, sent as IDFila.
  int idPagamento = 0;
  // The payment form's code, used only to look up the card brand.
  int forma = 0;
  // Card data copied from the payment line; the acquirer is the creditor name tied to the payment
  // form.
  std::string nsu, autorizacao, adquirente;
  // The fiscal document that the payment is tied to.
  std::string chaveAcesso, numeroDocumento;
};

// Asks the fiscal answer of one payment: the Integrador's id of it, or empty when it was refused or
// could not be asked (the footer says which).
std::string PedeRespostaFiscal(const TLinhaResposta& linha, int loja) {
  foundation::TfPrincipal& tela = *fPrincipal;
  tela.EscreveRodape("Aguarde..Pegando Resposta Fiscal do MFe. ");
  // Nothing raised in here reaches the caller, so one failed exchange does not stop the loops that
  // go through the remaining payments.
  try {
    frame::TRespostaFiscal pedido;
    pedido.ChaveAcessoValidador = ChaveValidadorDaLoja(loja);
    pedido.IDFila = linha.idPagamento;
    pedido.Nsu = linha.nsu;
    pedido.NumerodeAprovacao = linha.autorizacao;
    // A form that is not found sends an empty brand; "OUTROS" is only for a form found whose code
    // is outside the table.
    pedido.Bandeira = LocalizaForma(linha.forma) ? Bandeira(dma->cdsForm.FieldByName("BAC_CODIGO").AsInteger()) : "";
    pedido.Adquirente = linha.adquirente;
    pedido.ImpressaoFiscal.clear();
    pedido.ChaveAcesso = linha.chaveAcesso;
    pedido.NumeroDocumento = linha.numeroDocumento;
    pedido.CNPJ = uf::ApenasNumeros(tela.edtCNPJCliente->Text());
    std::unique_ptr<frame::TRetornoRespostaFiscal> resposta = CanalIntegrador().RespostaFiscal(pedido);
    if (RespostaIncompleta(resposta->IdRespostaFiscal)) {
      tela.EscreveRodape("Erro Resposta Fiscal do MFE. ");
      return {};
    }
    return resposta->IdRespostaFiscal;
  } catch (const std::exception& e) {
    tela.EscreveRodape(e.what());
    return {};
  }
}

// The document the answers of the sale in hand point to: the CF-e just issued on an MF-e terminal,
// else the sale's key and number.
void DocumentoDaVenda(std::string& chave, std::string& numero) {
  // On an MF-e terminal the data comes from the CF-e held by the SAT component, not from the sale
  // row. If reading it raises, the error goes to the footer and whatever was not yet assigned
  // keeps the caller's value.
  if (uf::sEmissor == "MFE") {
    try {
      edoc::sat::TCFe& cfe = fSh->VUDaSAT1.CFe();
      chave = uf::ApenasNumeros(cfe.infCFe.ID);
      numero = std::to_string(cfe.ide.nCFe);
    } catch (const std::exception& e) {
      fPrincipal->EscreveRodape(e.what());
    }
    return;
  }
  chave = uf::ApenasNumeros(dmv->cdsSaia.FieldByName("SDA_CHAVE").AsString());
  numero = Texto(dmv->cdsSaia, "SDA_NUMERONF");
}

// The same test as FIN_IDPAGAMENTO > 0 in the query of EnviaRespostasPendentes; keep the two
// alike, or the immediate and the later sending would pick different lines.
bool TemIdPagamento(const data::TDataSet& fisa) { return fisa.FieldByName("FIN_IDPAGAMENTO").AsInteger() > 0; }

}  // namespace

bool TerminalIntegrador() { return uf::sEmissor == "MFE" || (uf::sEmissor == "NFCE" && uf::sIntegradorNfce == "S"); }

bool TEFEmUso() { return uf::sUsaTef == "S" && uf::sModeloTef != "0"; }

// Looks for the marker anywhere in the text, case-sensitively.
bool RespostaIncompleta(const std::string& texto) { return texto.find("not complete") != std::string::npos; }

void LeChavesIntegrador(const std::string& execFolder) {
  // The folder is joined to the file name as it is, so it must end with its path separator.
  rtl::TIniFile ini(execFolder + "Endereco.ini");
  sChaveValidadorPadrao = rtl::Trim(ini.ReadString("INTEGRADOR", "CHAVEVALIDADOR", ""));
  sChaveRequisicaoPadrao = rtl::Trim(ini.ReadString("INTEGRADOR", "CHAVEREQUISICAO", ""));
}

std::string ChaveValidador() { return ChaveValidadorDaLoja(LojaDaVenda()); }

std::string ChaveRequisicao() {
  return ChaveDaLoja(LojaDaVenda(), "LOJ_CHAVEREQUISICAO", sChaveRequisicaoPadrao);
}

std::string NomeLoja() { return LocalizaLoja(LojaDaVenda()) ? Texto(dma->cdsLoja, "LOJ_NOME") : std::string(); }

std::string CnpjLoja() {
  return LocalizaLoja(LojaDaVenda()) ? uf::ApenasNumeros(dma->cdsLoja.FieldByName("LOJ_CNPJ").AsString()) : std::string();
}

namespace {
// The SAT component's MF-e back end, or nullptr when another model is set or the object is of
// another class. The component keeps ownership. A null result sends both payment messages through
// the devices module's client.
edoc::sat::TVUDaSATMFe_integrador_XML* BackEndMFe() {
  edoc::sat::TVUDaSAT& sat = fSh->VUDaSAT1;
  if (sat.Modelo() != edoc::sat::TVUDaSATModelo::mfe_Integrador_XML) return nullptr;
  return dynamic_cast<edoc::sat::TVUDaSATMFe_integrador_XML*>(&sat.SAT());
}
}  // namespace

std::unique_ptr<frame::TRespostaPagamento> EnviarPagamento(frame::TEnviarPagamento& pedido) {
  if (auto* mfe = BackEndMFe()) return mfe->EnviarPagamento(pedido);
  return fSh->VUZuDezerarezi1.EnviarPagamento(pedido);
}

// Makes the same choice of route as EnviarPagamento, so a payment and its status travel the same
// way as long as the SAT model does not change between them.
std::unique_ptr<frame::TRespostaStatusPagamento> EnviarStatusPagamento(frame::TStatusPagamento& status) {
  if (auto* mfe = BackEndMFe()) return mfe->EnviarStatusPagamento(status);
  return fSh->VUZuDezerarezi1.EnviarStatusPagamento(status);
}

frame::TVUZuDezerarezi& CanalIntegrador() { return fSh->VUZuDezerarezi1; }

void MontaStatusPagamento(frame::TStatusPagamento& status, int id, bool tef) {
  data::TClientDataSet& fisa = dmv->cdsFisa;
  // Gives the value, or the fall-back when the value is empty.
  auto ou = [](const std::string& valor, const std::string& padrao) { return valor.empty() ? padrao : valor; };
  // Stands in for the card holder and the financial institution when the line does not have them.
  std::string loja = NomeLoja();
  status.Clear();
  // The card's status after a TEF transaction always goes with the terminal's default key.
  status.ChaveAcessoValidador = tef ? sChaveValidadorPadrao : ChaveValidador();
  // A typed line without a code sends "0000", while a TEF line sends its code even when empty. The
  // NSU below works the other way round: "0000" for a TEF line, as it is for a typed one.
  status.CodigoAutorizacao = tef ? Texto(fisa, "FIN_CODIGOAUTORIZACAO") : ou(Texto(fisa, "FIN_CODIGOAUTORIZACAO"), "0000");
  status.Bin = ou(Texto(fisa, "FIN_BIN"), "0000");
  status.DonoCartao = ou(Texto(fisa, "FIN_DONOCARTAO"), loja);
  status.DataExpiracao = ou(Texto(fisa, "FIN_DATAEXPIRACAO"), tef ? "00/00" : "01/01");
  status.InstituicaoFinanceira = ou(Texto(fisa, "CRE_NOME"), loja);
  int parcelas = fisa.FieldByName("FIN_QTDPARCELAS").AsInteger();
  // A line without an instalment count is reported as a single payment.
  status.Parcelas = parcelas == 0 ? 1 : parcelas;
  status.CodigoPagamento = tef ? ou(Texto(fisa, "FIN_NSU"), "0000") : Texto(fisa, "FIN_NSU");
  status.ValorPagamento = fisa.FieldByName("FIN_VALORFPG").AsCurrency();
  status.IDFila = id;
  // The description column depends on the emitter, NFC-e or CF-e. When the form is not found, Tipo
  // stays as Clear left it.
  if (LocalizaForma(fisa.FieldByName("FPG_CODIGO").AsInteger()))
    status.Tipo = Texto(dma->cdsForm, uf::sEmissor == "NFCE" ? "BAC_DESCRICAONFC" : "BAC_DESCRICAOCFE");
  // Sent as a number, so leading zeros are lost: "0042" goes as 42, and an empty or non-numeric
  // text as 0.
  status.UltimosQuatroDigitos = rtl::StrToIntDef(Texto(fisa, "FIN_ULTIMOSQUATRODIGITOS"), 0);
}

std::string Bandeira(int bacCodigo) {
  static const char* const nomes[] = {"VISA", "MASTERCARD", "AMERICAN EXPRESS", "SOROCRED", "DINERSCLUB",
                                      "ELO",  "HIPERCARD",  "AURA",             "CABAL"};
  // Codes start at 1 and the table at 0, so code 4 reads nomes[3], "SOROCRED"; 0 and 10 give
  // "OUTROS". A new brand needs both a new entry and a higher limit.
  return bacCodigo >= 1 && bacCodigo <= 9 ? nomes[bacCodigo - 1] : "OUTROS";
}

// Works on the current line of cdsFisa, which must already be the TEF payment. The same generator
// value goes into both id fields, and from then on TemIdPagamento includes the line in the fiscal
// answers.
bool CarregaIdPagamento() {
  int id = static_cast<int>(foundation::dmCon->GetNewGenerator("GEN_NOSSOIDPAG"));
  data::TClientDataSet& fisa = dmv->cdsFisa;
  fisa.Edit();
  fisa.FieldByName("FIN_IDPAGAMENTO").SetAsInteger(id);
  fisa.FieldByName("FIN_STATUS").SetAsString("S");
  fisa.FieldByName("FIN_NOSSOIDPAGAMENTO").SetAsInteger(id);
  fisa.Post();
  return Grava(fisa);
}

// Reads and marks the current line of cdsFisa. A refusal, or an exchange error raised by
// EnviarStatusPagamento, leaves the line unchanged.
bool EnviaStatusPagamentoTEF(int id) {
  frame::TStatusPagamento status;
  MontaStatusPagamento(status, id, true);
  std::unique_ptr<frame::TRespostaStatusPagamento> resposta = EnviarStatusPagamento(status);
  if (RespostaIncompleta(resposta->Retorno)) {
    fPrincipal->Mensagens("Pagamento não enviado. Retorno: " + resposta->Retorno, " .Tente novamente. ");
    fPrincipal->EscreveRodape("Pagamento não enviado. Retorno: " + resposta->Retorno);
    return false;
  }
  data::TClientDataSet& fisa = dmv->cdsFisa;
  fisa.Edit();
  fisa.FieldByName("FIN_ENVIOPAGAMENTO").SetAsString("S");
  fisa.Post();
  Grava(fisa);
  return true;
}

bool EnviaRespostaFiscalPagamentos() {
  data::TClientDataSet& fisa = dmv->cdsFisa;
  std::string chave, numero;
  bool algum = false, ultimaRespondida = false;
  for (int i = 1; i <= fisa.RecordCount(); ++i) {
    fisa.SetRecNo(i);
    if (!TemIdPagamento(fisa)) continue;
    // The document is read once, at the first line with an id, and shared by the others; a sale
    // without such lines never touches the SAT component.
    if (!algum) DocumentoDaVenda(chave, numero);
    algum = true;
    TLinhaResposta linha;
    linha.idPagamento = fisa.FieldByName("FIN_IDPAGAMENTO").AsInteger();
    linha.forma = fisa.FieldByName("FPG_CODIGO").AsInteger();
    linha.nsu = Texto(fisa, "FIN_NSU");
    linha.autorizacao = Texto(fisa, "FIN_CODIGOAUTORIZACAO");
    linha.adquirente = Texto(fisa, "CRE_NOME");
    linha.chaveAcesso = chave;
    linha.numeroDocumento = numero;
    std::string id = PedeRespostaFiscal(linha, LojaDaVenda());
    // Overwritten at each line sent, so after the loop it tells only about the last one. Earlier
    // refusals are caught by the second loop.
    ultimaRespondida = !id.empty();
    if (!ultimaRespondida) continue;
    fisa.Edit();
    // An answer that is not a number is stored as 0, which the second loop treats as still
    // pending.
    fisa.FieldByName("FIN_IDRESPOSTAFISCAL").SetAsInteger(rtl::StrToIntDef(rtl::Trim(id), 0));
    fisa.Post();
    Grava(fisa);
    fisa.SetRecNo(i);
    fPrincipal->EscreveRodape("Resposta Fiscal ID: " + id);
  }
  if (!algum || !ultimaRespondida) return false;
  for (int i = 1; i <= fisa.RecordCount(); ++i) {
    fisa.SetRecNo(i);
    if (TemIdPagamento(fisa) && fisa.FieldByName("FIN_IDRESPOSTAFISCAL").AsInteger() == 0) return false;
  }
  return true;
}

int EnviaRespostasPendentes() {
  data::TSQLQuery q(foundation::dmCon->sqlCon);
  // The left joins keep payments whose form or creditor row is missing; these go out with an empty
  // acquirer. COALESCE makes a null answer id pending just like 0.
  q.SetSQL(
      "select F.SDA_NUMERO, F.FIN_NUMERO, F.FIN_IDPAGAMENTO, F.FPG_CODIGO, F.FIN_NSU, F.FIN_CODIGOAUTORIZACAO, "
      "CRE.CRE_NOME, S.SDA_CHAVE, S.SDA_NUMERONF, S.LOJ_CODIGO "
      "from FINANCEIROSDA F join SAIDAS_APOIO S on S.SDA_NUMERO = F.SDA_NUMERO "
      "left join FORMASPAG FPG on FPG.FPG_CODIGO = F.FPG_CODIGO left join CREDORES CRE on CRE.CRE_CODIGO = FPG.CRE_CODIGO "
      "where S.SIT_CODIGO = 2 and S.LOJ_CODIGO = :LOJ_CODIGO and S.SDA_NUMERO <> :SDA_NUMERO "
      "and F.FIN_IDPAGAMENTO > 0 and coalesce(F.FIN_IDRESPOSTAFISCAL, 0) = 0 order by F.SDA_NUMERO, F.FIN_NUMERO");
  q.ParamByName("LOJ_CODIGO").SetAsInteger(dma->Loj_CodigoI);
  data::TClientDataSet& saia = dmv->cdsSaia;
  // With no sale open the parameter is 0, so no sale with a real number is left out.
  q.ParamByName("SDA_NUMERO").SetAsInteger(saia.Active() && !saia.IsEmpty() ? saia.FieldByName("SDA_NUMERO").AsInteger() : 0);
  q.Open();
  struct TPendente {
    int sda, fin;
    TLinhaResposta linha;
  };
  // The rows are copied and the query closed before the first exchange, so no cursor stays open
  // during the slow calls and the updates.
  std::vector<TPendente> pendentes;
  for (; !q.Eof(); q.Next()) {
    TPendente p{q.FieldByName("SDA_NUMERO").AsInteger(), q.FieldByName("FIN_NUMERO").AsInteger(), {}};
    p.linha.idPagamento = q.FieldByName("FIN_IDPAGAMENTO").AsInteger();
    p.linha.forma = q.FieldByName("FPG_CODIGO").AsInteger();
    p.linha.nsu = Texto(q, "FIN_NSU");
    p.linha.autorizacao = Texto(q, "FIN_CODIGOAUTORIZACAO");
    p.linha.adquirente = Texto(q, "CRE_NOME");
    p.linha.chaveAcesso = uf::ApenasNumeros(q.FieldByName("SDA_CHAVE").AsString());
    p.linha.numeroDocumento = Texto(q, "SDA_NUMERONF");
    pendentes.push_back(std::move(p));
  }
  q.Close();
  int restantes = 0;
  for (const TPendente& p : pendentes) {
    // The logged store's key fits every row here, because the query takes only that store's sales.
    std::string id = PedeRespostaFiscal(p.linha, dma->Loj_CodigoI);
    int numero = rtl::StrToIntDef(rtl::Trim(id), 0);
    // Covers a refusal, a failed exchange and an answer that is not a number. Storing 0 would
    // change nothing, since the query reads 0 as pending, so the row is only counted and comes
    // back in the next call.
    if (numero == 0) {
      ++restantes;
      continue;
    }
    // These lines belong to other sales and are not the ones in cdsFisa, so they are updated
    // directly by sale and line number. Each answer is written as soon as it arrives, before the
    // next payment is asked.
    data::TSQLQuery u(foundation::dmCon->sqlCon);
    u.SetSQL("update FINANCEIROSDA set FIN_IDRESPOSTAFISCAL = :ID where SDA_NUMERO = :SDA_NUMERO and FIN_NUMERO = :FIN_NUMERO");
    u.ParamByName("ID").SetAsInteger(numero);
    u.ParamByName("SDA_NUMERO").SetAsInteger(p.sda);
    u.ParamByName("FIN_NUMERO").SetAsInteger(p.fin);
    u.ExecSQL();
  }
  return restantes;
}

}  // namespace checkout
