#include "checkout/CancelaDocumento.h"

#include <functional>

#include "checkout/AdmSAT.h"
#include "checkout/EmiteCFe.h"
#include "checkout/EmiteNFCe.h"
#include "checkout/ImpressaoFiscal.h"
#include "checkout/PosVenda.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/NFeEventosWebServices.h"
#include "edoc/nfe-services/NFeWebServices.h"
#include "edoc/nfe-services/NotasFiscais.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/sat/TVUDaSAT.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/os/Clock.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/PassoTeste.h"
#include "platform/rtl/System.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "sale/ApoioVenda.h"
#include "sale/EstadoVenda.h"
#include "sale/Tdmv.h"

namespace checkout {

namespace data = platform::data;
namespace ns = edoc::nfe_services;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using sale::dmv;

namespace {

constexpr const char* kNaoEfetivadas = "Transações não efetivadas no banco";

foundation::TfPrincipal& Tela() { return sale::Tela(); }
void Mensagem(const std::string& texto) { sale::Mensagem(texto); }

// The sale page in front and the till free again.
void RetornaAoCaixa() {
  Tela().MostraAbaItens();
  sale::estadoSimuladoEcf = sale::tpsLivre;
}

int Venda() { return dmv->cdsSaia.FieldByName("SDA_NUMERO").AsInteger(); }

platform::os::Clock& Relogio() {
  return foundation::TfPrincipal::Relogio != nullptr ? *foundation::TfPrincipal::Relogio
                                                     : *platform::os::Clock::Default();
}

// The mark of a cancelled sale whose stock and receivables are still to return.
bool EstornoPendente(int venda) {
  data::TSQLQuery q(foundation::dmCon->sqlCon);
  q.SetSQL("SELECT SDA_ESTORNOPENDENTE FROM SAIDAS_APOIO WHERE SDA_NUMERO = :SDA_NUMERO");
  q.ParamByName("SDA_NUMERO").SetAsInteger(venda);
  q.Open();
  return !q.IsEmpty() && q.FieldByName("SDA_ESTORNOPENDENTE").AsString() == "S";
}

void MarcaEstorno(int venda, bool pendente) {
  data::TSQLQuery q(foundation::dmCon->sqlCon);
  q.SetSQL("UPDATE SAIDAS_APOIO SET SDA_ESTORNOPENDENTE = :PENDENTE WHERE SDA_NUMERO = :SDA_NUMERO");
  q.ParamByName("PENDENTE").SetAsString(pendente ? "S" : "N");
  q.ParamByName("SDA_NUMERO").SetAsInteger(venda);
  q.ExecSQL();
}

// The current transaction, rolled back unless committed; the sale row's pending change cancelled with it.
struct TTransacaoVenda {
  TTransacaoVenda() { Tela().IniciaTransacao(); }
  ~TTransacaoVenda() {
    if (!foundation::TransacaoAtual) return;
    foundation::TransacaoAtual->Rollback();
    foundation::TransacaoAtual.reset();
    data::TClientDataSet& saia = dmv->cdsSaia;
    if (saia.Active()) {
      saia.Cancel();
      saia.CancelUpdates();
    }
  }
  void Commit() {
    foundation::TransacaoAtual->Commit();
    foundation::TransacaoAtual.reset();
  }
  TTransacaoVenda(const TTransacaoVenda&) = delete;
  TTransacaoVenda& operator=(const TTransacaoVenda&) = delete;
};

// The sale's stock returned and its receivables cancelled, in the current transaction. False with the
// reason in falha.
bool EstornaEstoqueEFinanceiro(int venda, std::string& falha) {
  dma->Estornar_Estoque(venda, "S");
  if (!uf::sMensagemErro.empty()) {
    falha = uf::sMensagemErro;
    return false;
  }
  if (dma->loj_perfil103 == "S") return true;
  dma->lResposta = true;
  CancelaContasReceber(venda, 0, "C");
  if (!dma->lResposta) {
    falha = uf::sMensagemErro;
    return false;
  }
  return true;
}

// The sale row changed, posted and applied in the current transaction; false when the write was refused.
bool AplicaVenda(const std::function<void(data::TDataSet&)>& altera) {
  data::TClientDataSet& saia = dmv->cdsSaia;
  saia.Edit();
  altera(saia);
  saia.Post();
  return saia.ApplyUpdates(0) == 0;
}

void ReabreVenda(int venda) { uf::AbreCdsParametro(dmv->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I"); }

// The stock and receivables of a sale recorded as cancelled, returned in a transaction of their own,
// and the mark cleared. A failure: rolled back, the blocking message, the mark left for the next 02*.
bool ConcluiEstorno(int venda) {
  std::string falha;
  try {
    TTransacaoVenda t;
    if (EstornaEstoqueEFinanceiro(venda, falha)) {
      MarcaEstorno(venda, false);
      t.Commit();
      return true;
    }
  } catch (const std::exception& e) {
    falha = e.what();
  }
  const std::string texto = "Documento cancelado, mas o estoque e o contas a receber não foram estornados: " + falha +
                            "\r\nRepita 02* nesta venda para estorná-los.";
  Mensagem("Estoque e contas a receber não estornados: repita 02*");
  uf::MostraMensagem(texto, 1);
  return false;
}

// The accepted cancellation written into the sale row (state 3, CSD_CODIGO 2, the date and the fields
// the caller adds) with the mark of the stock and receivables still to return, committed before
// anything else. A refused write is offered again until it is written or the operator gives up.
bool RegistraCancelamento(int venda, const std::function<void(data::TDataSet&)>& dados) {
  for (;;) {
    std::string falha;
    try {
      TTransacaoVenda t;
      const bool gravada = AplicaVenda([&](data::TDataSet& s) {
        s.FieldByName("SIT_CODIGO").SetAsInteger(3);
        s.FieldByName("CSD_CODIGO").SetAsInteger(2);
        s.FieldByName("SDA_DATACANC").SetAsDateTime(uf::dDataServidor);
        if (dados) dados(s);
      });
      if (gravada) {
        MarcaEstorno(venda, true);
        t.Commit();
        return true;
      }
      falha = "a gravação da venda foi recusada";
    } catch (const std::exception& e) {
      falha = e.what();
    }
    if (uf::MostraDialogo("O cancelamento foi aceito pelo fisco, mas não foi gravado na venda (" + falha +
                              "). Tentar gravar novamente?",
                          3, 3, 0) != platform::vcl::mrYes) {
      const std::string texto = "Documento cancelado no fisco e não gravado na venda " + std::to_string(venda) + ": " + falha;
      Mensagem(texto);
      uf::MostraMensagem(texto, 1);
      return false;
    }
    ReabreVenda(venda);
  }
}

// The justification asked until it has 15 to 255 characters; false when the box is abandoned.
bool PedeJustificativa(std::string& justificativa) {
  justificativa.clear();
  for (;;) {
    if (!platform::vcl::InputQuery("Eventos: Cancelamento", "Justificativa do Cancelamento", justificativa))
      return false;
    if (JustificativaValida(justificativa)) {
      justificativa = rtl::Trim(justificativa);
      return true;
    }
    Mensagem("A justificativa deve ter de 15 a 255 caracteres");
  }
}

bool Confirma() {
  sale::Mensagem("Confirma envio de Cancelamento!", "Confirma <enter> sim <esc> nao ? ");
  return uf::MostraDialogo("Confirma Envio de Cancelamento ?", 3, 3, 0) == platform::vcl::mrYes;
}

// An event answer that cancels the document: registered, also outside the deadline.
bool Cancelou(int cStat) { return cStat == 135 || cStat == 155; }

// An answer that leaves open whether the authority holds the cancellation: the event already
// registered (573, a duplicate), the document already cancelled (218), or no answer at all.
bool CancelamentoIncerto(int cStat) { return cStat == 573 || cStat == 218 || cStat == 0; }

// The document asked about at the authority: true when it answers it cancelled (101, 151), with the
// cancellation event in the answer. A consultation that fails gives false (the reason on the footer).
bool CanceladaNaAutoridade(ns::TDUZaZIv& c, const std::string& chave) {
  try {
    if (c.NotasFiscais().Count() > 0)
      c.Consultar();
    else
      c.Consultar(chave);
  } catch (const std::exception& e) {
    Tela().EscreveRodape(e.what());
    return false;
  }
  const int cStat = c.WebServices().Consulta().cStat();
  return cStat == 101 || cStat == 151;
}

void CancelaNFCe() {
  data::TClientDataSet& saia = dmv->cdsSaia;
  const int venda = Venda();
  const std::string chave = rtl::Trim(saia.FieldByName("SDA_CHAVE").AsString());
  const std::string protocolo = rtl::Trim(saia.FieldByName("SDA_PROTOCOLO").AsString());
  const std::string numero = rtl::Trim(saia.FieldByName("SDA_NUMERONF").AsString());
  if (!LiberaSupervisor("Autorizacão p/ Cancelamento", "Autorização p/ Cancelamento")) return;
  std::string justificativa;
  if (!PedeJustificativa(justificativa)) return;
  if (!Confirma()) {
    RetornaAoCaixa();
    return;
  }

  ns::TDUZaZIv& c = *Tela().DUZaZIv1;
  // The document kept under the key, for the cancelled DANFE.
  c.NotasFiscais().Clear();
  const std::string arquivo = ArquivoNFCe(chave);
  if (chave.size() == 44 && rtl::FileExists(arquivo)) c.NotasFiscais().LoadFromFile(arquivo);
  c.Configuracoes().Geral().SetAtualizarXMLCancelado(true);
  struct Restaura {
    ns::TDUZaZIv& c;
    ~Restaura() { c.Configuracoes().Geral().SetAtualizarXMLCancelado(false); }
  } restaura{c};
  c.EventoNFe().Evento.Clear();
  ns::TInfEvento& ev = c.EventoNFe().Evento.New()->InfEvento;
  ev.chNFe = chave;
  ev.CNPJ = chave.size() >= 20 ? chave.substr(6, 14) : std::string();
  ev.dhEvento = edoc::frame::HoraDaUF(edoc::frame::CodigoUFToUF(edoc::frame::CodigoUFDaChave(chave)),
                                      Relogio().Now(), &c.Configuracoes().WebServices().TimeZoneConf());
  ev.tpEvento = edoc::frame::TdfTpEvento::teCancelamento;
  ev.detEvento.xJust = justificativa;
  ev.detEvento.nProt = protocolo;

  std::string erro;
  try {
    c.EnviarEvento(rtl::StrToInt64Def(numero, 0));
  } catch (const std::exception& e) {
    erro = e.what();
  }
  rtl::PassoTeste("cancelamento-respondido");
  const ns::TRetInfEvento& resposta = c.EventoNFe().Evento.Items(0)->RetInfEvento;
  // A lost answer, or one saying the cancellation is already there: the document itself tells.
  const bool cancelada = Cancelou(resposta.cStat) ||
                         (CancelamentoIncerto(resposta.cStat) && CanceladaNaAutoridade(c, chave));
  if (!cancelada) {
    const ns::TNFeEnvEvento& envio = c.WebServices().EnvEvento();
    if (resposta.cStat != 0)
      Tela().EscreveRodape(std::to_string(resposta.cStat) + "-" + resposta.xMotivo);
    else if (envio.cStat() != 0)
      Tela().EscreveRodape(std::to_string(envio.cStat()) + "-" + envio.xMotivo());
    else
      Tela().EscreveRodape(erro);
    Mensagem("Documento Não Cancelado.");
    RetornaAoCaixa();
    return;
  }

  if (RegistraCancelamento(venda, nullptr)) {
    rtl::PassoTeste("cancelamento-gravado");
    if (ConcluiEstorno(venda)) Mensagem("Documento Cancelado com sucesso");
    rtl::PassoTeste("cancelamento-estornado");
  }
  ReabreVenda(venda);
  try {
    ImprimeComDANFE([&c] { c.NotasFiscais().ImprimirCancelado(); });
    Tela().EscreveRodape("Cancelamento Autorizado.");
    rtl::PassoTeste("cancelamento-impresso");
  } catch (const std::exception& e) {
    Tela().EscreveRodape("Cancelamento Autorizado. " + std::string(e.what()));
  }
  RetornaAoCaixa();
}

// The answer of a cancellation the device registered; the device's "session unknown" to a consultation.
constexpr int kCFeCancelado = 7000;
constexpr int kSessaoDesconhecida = 11003;

// A session answered with a cancellation's refusal (07001 ... 07099): nothing was cancelled under it.
bool CancelamentoRecusado(int codigo) { return codigo > kCFeCancelado && codigo < kCFeCancelado + 100; }

// The sale with that key, or 0 when there is none.
int VendaDaChave(const std::string& chave) {
  data::TSQLQuery q(foundation::dmCon->sqlCon);
  q.SetSQL("SELECT FIRST 1 SDA_NUMERO FROM SAIDAS_APOIO WHERE SDA_CHAVE = :SDA_CHAVE ORDER BY SDA_NUMERO");
  q.ParamByName("SDA_CHAVE").SetAsString(chave);
  q.Open();
  return q.IsEmpty() ? 0 : q.FieldByName("SDA_NUMERO").AsInteger();
}

// The CF-e of the sale in hand cancelled through the SAT or MF-e: the cancellation is built from the
// CF-e kept under the sale's key (the memo only shows it), sent under a new session marked on the disk
// first and, once the device registered it (7000), recorded before the stock and receivables return and
// the extract prints. A cancellation marked as sent before (its answer lost, the program stopped) is
// first asked about by its session: the one the device registered is recorded, and a new one is sent
// only when the device registered none under it. A kept file that cannot be read raises before
// anything is sent.
void CancelaCFe() {
  data::TClientDataSet& saia = dmv->cdsSaia;
  if (!LiberaSupervisor("Autorizacão p/ Cancelamento", "Autorização p/ Cancelamento")) return;
  edoc::sat::TVUDaSAT& sat = foundation::fSh->VUDaSAT1;
  const std::string arquivo = ArquivoCFe(false, rtl::Trim(saia.FieldByName("SDA_CHAVE").AsString()),
                                         saia.FieldByName("SDA_DATAEMISSAONF").AsDateTime());
  sat.CFe().LoadFromFile(arquivo);
  sat.CFe2CFeCanc();
  const std::string cancelamento = sat.CFeCanc().GerarXML(true);
  MostraXML(cancelamento, ControlesSAT.mCancelamentoEnviar);

  const std::string chCanc = sat.CFeCanc().infCFe.chCanc;
  if (chCanc.empty()) return;
  const std::string chave = edoc::frame::ApenasDigitos(chCanc);
  auto recusa = [](const std::string& texto) {
    Mensagem(texto);
    Tela().MostraAbaItens();
  };
  if (chave.empty()) return recusa("Chave em Branco");
  const int venda = VendaDaChave(chave);
  if (venda == 0) return recusa("Chave não cadastrada");
  ReabreVenda(venda);
  if (saia.FieldByName("SIT_CODIGO").AsInteger() == 3 || !saia.FieldByName("SDA_CHAVECANC").IsNull())
    return recusa("Documento já está cancelado");
  if (!Confirma()) {
    RetornaAoCaixa();
    return;
  }

  Mensagem("Cancelamento em Andamento.");
  int sessao = SessaoCancelamentoEnviado(venda);
  bool noDispositivo = false;
  if (sessao > 0) {
    NovaSessao();  // the consultation's own session
    sat.ConsultarNumeroSessao(sessao);
    const int codigo = sat.Resposta().codigoDeRetorno();
    noDispositivo = codigo == kCFeCancelado;
    if (!noDispositivo && codigo != kSessaoDesconhecida && !CancelamentoRecusado(codigo)) {
      Mensagem("Cancelamento não efetuado");
      Tela().EscreveRodape(sat.Resposta().mensagemRetorno());
      RetornaAoCaixa();
      return;
    }
  }
  if (!noDispositivo) {
    sessao = NovaSessao();
    // On the disk before the device is called: the next 02* of the sale asks about this session first.
    MarcaCancelamentoCFe(venda, sessao);
    rtl::PassoTeste("cancelamento-cfe-enviando");
    sat.CancelarUltimaVenda(chCanc, cancelamento);
  }
  rtl::PassoTeste("cancelamento-cfe-respondido");
  if (sat.Resposta().codigoDeRetorno() == kCFeCancelado) {
    MostraXML(sat.CFeCanc().AsXMLString(), ControlesSAT.mRecebido);
    const std::string chaveCanc = sat.CFeCanc().infCFe.ID;
    const bool registrado = RegistraCancelamento(venda, [&chaveCanc, sessao](data::TDataSet& s) {
      s.FieldByName("SDA_CHAVECANC").SetAsString(chaveCanc);
      s.FieldByName("SDA_NUMEROSESSAOCANC").SetAsInteger(sessao);
    });
    if (registrado) {
      rtl::PassoTeste("cancelamento-cfe-gravado");
      // Recorded: the mark goes. One left behind (a stop here, a refused write) goes at the next start.
      try {
        MarcaCancelamentoCFe(venda, 0);
      } catch (const std::exception&) {
      }
      if (ConcluiEstorno(venda)) Mensagem("Documento Cancelado com Sucesso");
      rtl::PassoTeste("cancelamento-cfe-estornado");
    }
    ReabreVenda(venda);
    try {
      ImprimeComExtrato([](edoc::sat::TVUDaSAT& s) { s.ImprimirExtratoCancelamento(); });
      rtl::PassoTeste("cancelamento-cfe-impresso");
    } catch (const std::exception& e) {
      Mensagem(e.what());
    }
  } else {
    Mensagem("Cancelamento não efetuado");
  }
  Tela().EscreveRodape(sat.Resposta().mensagemRetorno());
  RetornaAoCaixa();
}

// The stock and receivables of a sale already cancelled at the authority or the device, returned now.
void RetomaEstorno() {
  const int venda = Venda();
  if (!LiberaSupervisor("Autorizacão p/ Cancelamento", "Autorização p/ Cancelamento")) return;
  if (ConcluiEstorno(venda)) Mensagem("Estoque e contas a receber estornados");
  ReabreVenda(venda);
  RetornaAoCaixa();
}

}  // namespace

bool JustificativaValida(const std::string& texto) {
  const int n = rtl::Length(rtl::Trim(texto));
  return n >= 15 && n <= 255;
}

void CancelaContasReceber(int SDA_NUMERO, int FIN_NUMERO, const std::string& TIPO) {
  try {
    data::TSQLQuery& q = dmv->qrCancCR;
    q.ParamByName("SDA_NUMERO").SetAsInteger(SDA_NUMERO);
    q.ParamByName("FIN_NUMERO").SetAsInteger(FIN_NUMERO);
    q.ParamByName("TIPO").SetAsString(TIPO);
    q.ExecSQL();
  } catch (const std::exception& e) {
    uf::sMensagemErro = e.what();
    dma->lResposta = false;
  }
}

void CancelaDocumento() {
  data::TClientDataSet& saia = dmv->cdsSaia;
  if (!sale::VendaEmMaos()) {
    Mensagem("Nenhum DOCUMENTO selecionado");
    return;
  }
  const int situacao = saia.FieldByName("SIT_CODIGO").AsInteger();
  if (situacao == 1) {
    Mensagem("DOCUMENTO está pendente");
    return;
  }
  if (situacao == 3) {
    if (EstornoPendente(Venda()))
      RetomaEstorno();
    else
      Mensagem("DOCUMENTO já está cancelado");
    return;
  }
  if (rtl::Trim(saia.FieldByName("SDA_CHAVE").AsString()).empty() ||
      rtl::Trim(saia.FieldByName("SDA_NUMERONF").AsString()).empty()) {
    Mensagem("DOCUMENTO ainda não foi enviado para SEFAZ");
    return;
  }
  const std::string especie = rtl::Trim(saia.FieldByName("SDA_ESPECIE").AsString());
  if (especie == "9") {
    CancelaNFCe();
  } else if (especie == "0") {
    CancelaCFe();
  } else {
    RetornaAoCaixa();
  }
}

void CancelaCupomPendente() {
  data::TClientDataSet& saia = dmv->cdsSaia;
  if (!sale::VendaEmMaos()) {
    Mensagem("Nenhum DOCUMENTO selecionado");
    return;
  }
  const int situacao = saia.FieldByName("SIT_CODIGO").AsInteger();
  if (situacao == 2 || situacao == 3) {
    Mensagem("DOCUMENTO deve está pendente");
    return;
  }
  if (!LiberaSupervisor("Autorizacão p/ Cancelamento", "Autorização p/ Cancelamento")) return;
  const int venda = Venda();

  // A sale that sent its document before is asked about first: an NFC-e (its key) at the authority, a
  // CF-e (a send marked under its session) on the device. A document held makes it an issued sale
  // (for 02*); a denied one keeps its number used. A number taken stays to be voided (23* marks the
  // sale 5 then); a sale never numbered has nothing left to void.
  int csd = rtl::Trim(saia.FieldByName("SDA_NUMERONF").AsString()).empty() ? 5 : 0;
  const bool nfce = rtl::Trim(saia.FieldByName("SDA_CHAVE").AsString()).size() == 44;
  bool registrada = false;
  TSituacaoChave chave = TSituacaoChave::NaoEncontrada;
  try {
    chave = nfce ? SituacaoChaveEnviada(registrada) : SituacaoSessaoEnviada(registrada);
  } catch (const std::exception& e) {
    Mensagem((nfce ? "NFCe enviada antes não consultada: " : "CFe enviado antes não consultado: ") +
             std::string(e.what()));
    return;
  }
  if (chave == TSituacaoChave::Autorizada) {
    if (registrada)
      Mensagem(nfce ? "NFCe autorizada pela SEFAZ e gravada na venda: para cancelar use 02*"
                    : "CFe emitido pelo SAT/MFE e gravado na venda: para cancelar use 02*");
    return;
  }
  if (chave == TSituacaoChave::Denegada) csd = 4;

  std::string falha;
  try {
    TTransacaoVenda t;
    if (EstornaEstoqueEFinanceiro(venda, falha)) {
      if (AplicaVenda([csd](data::TDataSet& s) {
            s.FieldByName("SIT_CODIGO").SetAsInteger(3);
            s.FieldByName("CSD_CODIGO").SetAsInteger(csd);
            s.FieldByName("SDA_DATACANC").SetAsDateTime(uf::dDataServidor);
          })) {
        t.Commit();
        rtl::PassoTeste("pendente-cancelado");
        ReabreVenda(venda);
        return;
      }
      falha = "a gravação da venda foi recusada";
    }
  } catch (const std::exception& e) {
    falha = e.what();
  }
  ReabreVenda(venda);
  Mensagem(std::string(kNaoEfetivadas) + ": " + falha);
  uf::MostraMensagem(std::string(kNaoEfetivadas) + ".\r\n" + falha, 1);
}

}  // namespace checkout
