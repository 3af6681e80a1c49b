#include "checkout/EmiteCFe.h"

#include <functional>
#include <vector>

#include "checkout/AdmSAT.h"
#include "checkout/EmiteNFCe.h"
#include "checkout/Gaveta.h"
#include "checkout/ImpressaoFiscal.h"
#include "checkout/MontaCFe.h"
#include "checkout/RegrasFiscais.h"
#include "edoc/sat/TCFe.h"
#include "edoc/sat/TVUDaSAT.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/PassoTeste.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/data/Query.h"
#include "platform/vcl/StdCtrls.h"
#include "sale/AberturaVenda.h"
#include "sale/ApoioVenda.h"
#include "sale/EstadoVenda.h"
#include "sale/Tdmv.h"

namespace checkout {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using edoc::sat::TVUDaSAT;
using foundation::dma;
using sale::dmv;

namespace {

constexpr const char* kNovaOperacao = "Digite uma nova operação: ";
// The answers of a sale's command: issued, and the device's "session unknown" to a consultation;
// the MF-e's "operational".
constexpr int kVendaEmitida = 6000;
constexpr int kStatusOperacional = 10000;
constexpr int kSessaoDesconhecida = 11003;

TVUDaSAT& Sat() { return foundation::fSh->VUDaSAT1; }
foundation::TfPrincipal& Tela() { return sale::Tela(); }
data::TClientDataSet& Saia() { return dmv->cdsSaia; }
int Venda() { return Saia().FieldByName("SDA_NUMERO").AsInteger(); }
int Sessao() { return Saia().FieldByName("SDA_NUMEROSESSAO").AsInteger(); }

void Passo(const char* passo) { rtl::PassoTeste(std::string("cfe-") + passo); }

void Informa(const std::string& texto) {
  Tela().Mensagens(texto, kNovaOperacao);
  Tela().EscreveRodape(texto);
}

// ---- the marks of sends in progress: one line "<sale> <session>" per sale ----

std::vector<std::string> Marcas(const std::string& arquivo) {
  std::string texto;
  std::vector<std::string> linhas;
  if (!rtl::LoadFileBytes(arquivo, texto)) return linhas;
  std::size_t inicio = 0;
  for (std::size_t fim; (fim = texto.find('\n', inicio)) != std::string::npos; inicio = fim + 1)
    linhas.push_back(texto.substr(inicio, fim - inicio));
  // A last line without its end (a file written by hand) is kept as well.
  if (inicio < texto.size()) linhas.push_back(texto.substr(inicio));
  return linhas;
}

// A line's sale and session; false when it names none.
bool LeMarca(const std::string& linha, int& venda, int& sessao) {
  const std::size_t espaco = linha.find(' ');
  if (espaco == std::string::npos) return false;
  venda = rtl::StrToIntDef(linha.substr(0, espaco), 0);
  sessao = rtl::StrToIntDef(linha.substr(espaco + 1), 0);
  return venda > 0 && sessao > 0;
}

std::string PrefixoVenda(int venda) { return std::to_string(venda) + " "; }

// The session marked for the sale, 0 when none.
int SessaoMarcada(const std::string& arquivo, int venda) {
  for (const std::string& l : Marcas(arquivo))
    if (l.rfind(PrefixoVenda(venda), 0) == 0) return rtl::StrToIntDef(l.substr(PrefixoVenda(venda).size()), 0);
  return 0;
}

bool EnvioPendente(int venda, int sessao) { return sessao > 0 && SessaoMarcada(ArquivoEnvioCFe(), venda) == sessao; }

// The sale's mark replaced (none when sessao is 0), written to the disk at once.
void Marca(const std::string& arquivo, int venda, int sessao) {
  std::string texto;
  for (const std::string& l : Marcas(arquivo))
    if (l.rfind(PrefixoVenda(venda), 0) != 0) texto += l + "\n";
  if (sessao > 0) texto += PrefixoVenda(venda) + std::to_string(sessao) + "\n";
  rtl::SaveFileAtomic(arquivo, texto);
}

void MarcaVenda(int venda, int sessao) { Marca(ArquivoEnvioCFe(), venda, sessao); }

// The lines of the file whose sale holds its outcome, as `concluida(sale, session)` tells, dropped; the
// file is rewritten whole, and only when a line goes.
void DescartaMarcas(const std::string& arquivo, const std::function<bool(int venda, int sessao)>& concluida) {
  std::string texto;
  bool descartou = false;
  for (const std::string& l : Marcas(arquivo)) {
    int venda = 0, sessao = 0;
    if (LeMarca(l, venda, sessao) && concluida(venda, sessao))
      descartou = true;
    else
      texto += l + "\n";
  }
  if (descartou) rtl::SaveFileAtomic(arquivo, texto);
}

// The sale row's state, session and cancellation session; false when there is no such sale.
bool EstadoDaVenda(int venda, int& situacao, int& sessao, int& sessaoCanc) {
  data::TSQLQuery q(foundation::dmCon->sqlCon);
  q.SetSQL("SELECT SIT_CODIGO, SDA_NUMEROSESSAO, SDA_NUMEROSESSAOCANC FROM SAIDAS_APOIO WHERE SDA_NUMERO = :SDA_NUMERO");
  q.ParamByName("SDA_NUMERO").SetAsInteger(venda);
  q.Open();
  if (q.IsEmpty()) return false;
  situacao = q.FieldByName("SIT_CODIGO").AsInteger();
  sessao = q.FieldByName("SDA_NUMEROSESSAO").AsInteger();
  sessaoCanc = q.FieldByName("SDA_NUMEROSESSAOCANC").AsInteger();
  return true;
}

// The device's answer that is no issue, to the cashier: its code and its text ("06003 - SAT não
// vinculado ao AC"). The sale stays pending for the next F6.
void InformaRecusa(TVUDaSAT& sat) {
  char codigo[16];
  std::snprintf(codigo, sizeof codigo, "%05d", sat.Resposta().codigoDeRetorno());
  Informa(std::string(codigo) + " - " + sat.Resposta().mensagemRetorno());
}

// A session answered by the device with a sale's refusal (06001 ... 06099): nothing was issued under it.
bool VendaRecusada(int codigo) { return codigo > kVendaEmitida && codigo < kVendaEmitida + 100; }

// ---- the issued CF-e ----

// Prints the extract of the CF-e answered through the extract the printer set-up linked; without
// one, the receipt printer's. A printer failure is told: the document stands.
void ImprimeExtrato() {
  try {
    ImprimeComExtrato([](TVUDaSAT& sat) { sat.ImprimirExtrato(); });
  } catch (const std::exception& e) {
    Informa(e.what());
  }
}

// The CF-e the device answered recorded in the sale row, then the fiscal answer, the extract, the
// duplicate and the end of the sale. False when the row could not be written (the send stays
// marked, so that the next issue records this CF-e).
bool ConcluiEmitido() {
  TVUDaSAT& sat = Sat();
  edoc::sat::TCFe& cfe = sat.CFe();
  MostraXML(cfe.AsXMLString(), ControlesSAT.mRecebido);
  const bool gravada = GravaVenda([&cfe](data::TDataSet& s) {
    s.FieldByName("SIT_CODIGO").SetAsInteger(2);
    s.FieldByName("SDA_DATA").SetAsDateTime(uf::dDataServidor);
    s.FieldByName("SDA_DATABAIXA").SetAsDateTime(uf::dDataServidor);
    s.FieldByName("SDA_HORABAIXA").SetAsDateTime(rtl::Time());
    s.FieldByName("SDA_NUMERONF").SetAsString(std::to_string(cfe.ide.nCFe));
    s.FieldByName("SDA_CHAVE").SetAsString(cfe.infCFe.ID);
    s.FieldByName("SDA_FORMAEMISSAO").SetAsString("1");
    s.FieldByName("SDA_SERIE").SetAsString("1");
    s.FieldByName("SDA_ESPECIE").SetAsString("0");
    s.FieldByName("SDA_VRTOTALNF").SetAsCurrency(s.FieldByName("SDA_LIQUIDO").AsCurrency());
    s.FieldByName("SDA_DATAEMISSAONF").SetAsDateTime(cfe.ide.dEmi());
    s.FieldByName("SDA_NOCCF").SetAsInteger(cfe.ide.cNF);
    s.FieldByName("SDA_VRBASECALC").SetAsCurrency(TotalBaseCalculoCFe);
    s.FieldByName("SDA_VRICMS").SetAsCurrency(TotalICMSCFe);
  });
  if (!gravada) {
    Informa("CFe emitido, mas a venda não foi gravada: emita novamente para registrar");
    return false;
  }
  Passo("gravado");
  // Recorded: the mark goes. One left behind (a stop here, a refused write) goes at the next start.
  try {
    MarcaVenda(Venda(), 0);
  } catch (const std::exception&) {
  }
  RespostaFiscal();
  ImprimeExtrato();
  Passo("impresso");
  sale::estadoSimuladoEcf = sale::tpsLivre;
  if (dma->loj_perfil100 == "S" && Saia().FieldByName("CLI_CODIGO").AsInteger() > 1 && dma->loj_perfil103 != "S" &&
      ImprimeDuplicata)
    ImprimeDuplicata();
  MostraTroco();
  return true;
}

bool EmiteMFe() {
  dma->lResposta = false;
  TVUDaSAT& sat = Sat();
  try {
    Informa("Aguarde. Procurando o Integrador do MFe..");
    Tela().Avisos("Modo de Procura");
    uf::iNumeroSessao = uf::NumeroAleatorio();
    sat.ConsultarStatusOperacional();
    if (sat.Resposta().codigoDeRetorno() != kStatusOperacional) {
      Informa(sat.Resposta().mensagemRetorno());
      return false;
    }
    uf::iNumeroSessao = Sessao();
    dma->lResposta = EmiteCFe();
    const std::string mensagem = sat.Resposta().mensagemRetorno();
    if (sat.ValidarNumeroSessaoResposta || dma->lResposta) {
      if (!dma->lResposta) {
        Informa(mensagem);
        return false;
      }
      ImprimeTransacoesPendentes();
      Tela().EscreveRodape(mensagem);
      Informa(mensagem);
      return true;
    }
    // Without the check of the answer's session: a CF-e the store's device already issued under the
    // sale's session is told; otherwise the next issue asks the device about the session first.
    sale::Tdmv& v = *dmv;
    v.qrInfoSess.Close();
    v.qrInfoSess.ParamByName("SDA_NUMEROSESSAO").SetAsInteger(Sessao());
    v.qrInfoSess.ParamByName("LOJ_CODIGO").SetAsInteger(Saia().FieldByName("LOJ_CODIGO").AsInteger());
    v.qrInfoSess.ParamByName("SDA_NUMEROSAT").SetAsString(sale::SerieDispositivoFiscal());
    v.qrInfoSess.Open();
    const bool emitido = !v.qrInfoSess.IsEmpty();
    const std::string numero = emitido ? v.qrInfoSess.FieldByName("SDA_NUMERONF").AsString() : "";
    v.qrInfoSess.Close();
    if (emitido) {
      Tela().Mensagens("CFe já Enviado ao Fisco. Núm. Doc: " + numero, kNovaOperacao);
      Tela().EscreveRodape("CFe já Enviado ao Fisco. Número Doc.: " + numero);
    } else {
      Tela().Mensagens("Sessão já existe. Tente Reenviar Novamente este CFe.", kNovaOperacao);
      Tela().EscreveRodape("Sessão já existe. Tente Reenviar Novamente este CFe. ");
    }
    return false;
  } catch (const std::exception& e) {
    Tela().Mensagens("Problemas com SAT/MFE. Mensagem MFE/SAT: " + sat.Resposta().mensagemRetorno() +
                         ". Mensagem original" + e.what(),
                     kNovaOperacao);
    Tela().EscreveRodape("Problemas com SAT/MFE. Verifique");
    dma->lResposta = false;
    return false;
  }
}

bool EmiteNFCeIntegrador() {
  dma->lResposta = EmiteNFCe(Tela().cbFormaEmissao->Text() == "teContingencia" ? "S" : "N");
  const bool emitido = dma->lResposta;
  if (emitido) ImprimeTransacoesPendentes();
  // The document exists even when this call reported a failure.
  if (rtl::Trim(Saia().FieldByName("SDA_CHAVE").AsString()).size() == 44) dma->lResposta = true;
  Tela().EscreveRodape("Resposta: " + UltimaMensagemFiscal);
  return emitido;
}

}  // namespace

bool EmiteViaIntegrador(const std::string& emissor) {
  if (emissor == "MFE") return EmiteMFe();
  if (emissor == "NFCE") return EmiteNFCeIntegrador();
  return false;
}

std::string ArquivoEnvioCFe() { return rtl::ExecFolder(rtl::ParamStr0()) + "CFeEmEnvio.txt"; }

std::string ArquivoCancelamentoCFe() { return rtl::ExecFolder(rtl::ParamStr0()) + "CFeCancEmEnvio.txt"; }

int SessaoCancelamentoEnviado(int venda) { return SessaoMarcada(ArquivoCancelamentoCFe(), venda); }

void MarcaCancelamentoCFe(int venda, int sessao) { Marca(ArquivoCancelamentoCFe(), venda, sessao); }

void DescartaMarcasConcluidas() {
  try {
    int situacao = 0, sessao = 0, sessaoCanc = 0;
    DescartaMarcas(ArquivoEnvioCFe(), [&](int venda, int marcada) {
      return EstadoDaVenda(venda, situacao, sessao, sessaoCanc) && situacao != 1 && sessao == marcada;
    });
    DescartaMarcas(ArquivoCancelamentoCFe(), [&](int venda, int marcada) {
      return EstadoDaVenda(venda, situacao, sessao, sessaoCanc) && situacao == 3 && sessaoCanc == marcada;
    });
  } catch (const std::exception& e) {
    Tela().EscreveRodape(std::string("Marcas de envio do CFe não revistas: ") + e.what());
  }
}

int NovaSessao() {
  uf::iNumeroSessao = uf::NumeroAleatorio();
  // The device takes sessions from 1 on.
  if (uf::iNumeroSessao == 0) uf::iNumeroSessao = 999999;
  return uf::iNumeroSessao;
}

void NovaSessaoCFe() {
  NovaSessao();
  GravaVenda([](data::TDataSet& s) { s.FieldByName("SDA_NUMEROSESSAO").SetAsInteger(uf::iNumeroSessao); });
}

TSituacaoChave SituacaoSessaoEnviada(bool& registrada) {
  registrada = false;
  data::TClientDataSet& saia = Saia();
  if (saia.FieldByName("SIT_CODIGO").AsInteger() != 1 || Sessao() <= 0 || !EnvioPendente(Venda(), Sessao()))
    return TSituacaoChave::NaoEncontrada;
  uf::iNumeroSessao = Sessao();
  MontaCFe(Venda(), "E");
  TVUDaSAT& sat = Sat();
  sat.ConsultarNumeroSessao(Sessao());
  const int codigo = sat.Resposta().codigoDeRetorno();
  if (codigo == kVendaEmitida) {
    registrada = ConcluiEmitido();
    return TSituacaoChave::Autorizada;
  }
  if (codigo == kSessaoDesconhecida || VendaRecusada(codigo)) return TSituacaoChave::NaoEncontrada;
  throw rtl::Exception("A sessão " + std::to_string(Sessao()) + " da venda " + std::to_string(Venda()) +
                       " não pôde ser consultada: " + sat.Resposta().mensagemRetorno());
}

bool EmiteCFe() {
  data::TClientDataSet& saia = Saia();
  const std::string chave = rtl::Trim(saia.FieldByName("SDA_CHAVE").AsString());
  if (saia.FieldByName("SIT_CODIGO").AsInteger() == 2 && chave.size() == 44) {
    Informa("CFe já Enviado ao Fisco. Núm. Doc: " + saia.FieldByName("SDA_NUMERONF").AsString());
    return false;
  }
  if (Sessao() <= 0) NovaSessaoCFe();
  uf::iNumeroSessao = Sessao();

  MontaCFe(Venda(), "E");
  Passo("montado");
  TVUDaSAT& sat = Sat();
  if (EnvioPendente(Venda(), Sessao())) {
    // A send of this session may have reached the device: what it holds decides.
    sat.ConsultarNumeroSessao(Sessao());
    const int codigo = sat.Resposta().codigoDeRetorno();
    if (codigo == kVendaEmitida) return ConcluiEmitido();
    if (codigo != kSessaoDesconhecida && !VendaRecusada(codigo)) {
      InformaRecusa(sat);
      return false;
    }
    NovaSessaoCFe();
  }

  // On the disk before the device is called: whatever happens next, the next issue of the sale asks
  // the device about this session before sending anything.
  MarcaVenda(Venda(), Sessao());
  Passo("enviando");
  sat.EnviarDadosVenda(ControlesSAT.mVendaEnviar->Text());
  Passo("respondido");
  if (sat.Resposta().codigoDeRetorno() != kVendaEmitida) {
    InformaRecusa(sat);
    return false;
  }
  return ConcluiEmitido();
}

}  // namespace checkout
