// The one door to a SAT device (through its vendor's library) or an MF-e: every command is one
// framed exchange (a session number, the busy flag, log lines, the answer parsed and its session
// checked, a lost answer recovered by consulting its session), the CF-e and cancellation CF-e it
// sends and receives are kept in dated folders, and printing goes to a linked extract. The
// transport is the back-end chosen by Modelo. One user-interface thread: commands block until the
// back-end answers. Texts are UTF-8; the device's answers are decoded by Config.PaginaDeCodigo.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "edoc/sat/TCFe.h"
#include "edoc/sat/TCFeCanc.h"
#include "edoc/sat/TRede.h"
#include "edoc/sat/VUDaSATClass.h"

namespace edoc::frame {
class TVUZuDezerarezi;
}
namespace platform::dfe {
class TDFeSSL;
}

namespace edoc::sat {

class TVUDaSATExtratoClass;

enum class TVUDaSATModelo { satNenhum, satDinamico_cdecl, satDinamico_stdcall, mfe_Integrador_XML };

// The models' names in declaration order, as the configuration list shows them.
inline const std::vector<std::string>& NomesModelosSAT() {
  static const std::vector<std::string> names{"satNenhum", "satDinamico_cdecl", "satDinamico_stdcall",
                                              "mfe_Integrador_XML"};
  return names;
}

class TVUDaSAT;
using TVUDaSATGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;
using TVUDaSATGetChave = std::function<void(std::string& Chave)>;
using TVUDaSATGetNumeroSessao = std::function<void(int& NumeroSessao)>;
using TVUDaSATNotificacao = std::function<void(TVUDaSAT& Sender)>;
using TVUDaSATEventoDados = std::function<void(const std::string& ADados, std::string& ARetorno)>;
using TVUDaSATEvento = std::function<void(std::string& ARetorno)>;
using TVUDaSATMensagem = std::function<void(int ACod, const std::string& AMensagem)>;
using TVUDaSATCalcPathEvent =
    std::function<void(std::string& APath, const std::string& ACNPJ, platform::rtl::TDateTime AData)>;

class TVUDaSAT {
 public:
  TVUDaSAT();
  ~TVUDaSAT();
  TVUDaSAT(const TVUDaSAT&) = delete;
  TVUDaSAT& operator=(const TVUDaSAT&) = delete;

  // ---- settings ----
  frame::TVUZuDezerarezi* Integrador() const { return integrador_; }
  // With the MF-e model the back-end moves to the new Integrador (the old one gets its handlers
  // back); unlinking it then raises "Componente VUZuDezerarezi não atribuido a VUDaSAT".
  void SetIntegrador(frame::TVUZuDezerarezi* v);
  TVUDaSATModelo Modelo() const { return modelo_; }
  // Raises "Não é possível mudar o Modelo com o SAT Inicializado" while initialised and
  // "Componente VUZuDezerarezi não atribuido a VUDaSAT" for the MF-e without an Integrador;
  // otherwise a new back-end of the model replaces the old one.
  void SetModelo(TVUDaSATModelo v);
  TVUDaSATExtratoClass* Extrato() const { return extrato_; }
  // Links both ways (the extract's VUDaSAT becomes this component); null unlinks both.
  void SetExtrato(TVUDaSATExtratoClass* v);
  const std::string& NomeDLL() const { return nomeDLL_; }
  // Trimmed; a value ending in a folder gets "SAT.DLL" after a "\".
  void SetNomeDLL(const std::string& v);
  bool ValidarNumeroSessaoResposta = false;
  int NumeroTentativasValidarSessao = 1;
  // Log file; empty = none. A relative name is taken in the program's folder.
  std::string ArqLOG;
  TVUDaSATConfig& Config() { return *config_; }
  TVUDaSATConfigArquivos& ConfigArquivos() { return *configArquivos_; }
  TRede& Rede() { return rede_; }

  // ---- events ----
  TVUDaSATGravarLog OnGravarLog;
  TVUDaSATGetChave OnGetcodigoDeAtivacao;
  TVUDaSATGetChave OnGetsignAC;
  TVUDaSATGetNumeroSessao OnGetNumeroSessao;
  TVUDaSATNotificacao OnAguardandoRespostaChange;
  // The data events answer a command themselves: a non-empty ARetorno is taken as the device's
  // answer and the back-end is not called.
  TVUDaSATEventoDados OnEnviarDadosVenda;
  TVUDaSATEventoDados OnCancelarUltimaVenda;
  TVUDaSATEvento OnConsultaStatusOperacional;
  TVUDaSATEvento OnExtrairLogs;
  TVUDaSATEvento OnConsultarSAT;
  TVUDaSATEventoDados OnConsultarNumeroSessao;
  TVUDaSATMensagem OnMensagemSEFAZ;
  TVUDaSATCalcPathEvent OnCalcPath;

  // ---- state ----
  TVUDaSATClass& SAT() { return *sat_; }
  platform::dfe::TDFeSSL& SSL() { return *ssl_; }
  bool Inicializado() const { return inicializado_; }
  void SetInicializado(bool v) { v ? Inicializar() : DesInicializar(); }
  std::string ModeloStr() { return sat_->GetModeloStr(); }
  int numeroSessao() const { return numeroSessao_; }
  // Asked from the events on every read.
  std::string codigoDeAtivacao() const;
  std::string signAC() const;
  const std::string& RespostaComando() const { return respostaComando_; }
  bool AguardandoResposta() const { return aguardandoResposta_; }
  TCFe& CFe() { return *cfe_; }
  TCFeCanc& CFeCanc() { return *cfeCanc_; }
  TVUDaSATStatus& Status() { return status_; }
  TVUDaSATResposta& Resposta() { return resposta_; }
  const std::string& PrefixoCFe() const { return prefixoCFe_; }
  std::string GetNomeModeloCFe() const { return prefixoCFe_; }

  // ---- life cycle and frame ----
  // Binds the back-end. Raises "Modelo de SAT não definido" for satNenhum and the back-end's
  // errors (the component then stays not initialised). Nothing when already initialised.
  void Inicializar();
  void DesInicializar();
  // The command frame. IniciaComando raises "VUDaSAT não foi inicializado corretamente" and
  // "SAT ocupado!" (with the pending session) before drawing a session; FinalizaComando decodes,
  // logs and parses the answer, checks its session (recovering a lost one by consulting it) and
  // returns the decoded text.
  void IniciaComando();
  std::string FinalizaComando(const std::string& AResult);
  // One log line: OnGravarLog, then (unless handled) the log file. Network secrets and
  // activation codes in the line are masked first.
  void DoLog(const std::string& AString);
  // A session number 1 … 999999 (OnGetNumeroSessao may replace it).
  int GerarnumeroSessao();
  // Clears the CF-e (the component's own when null) and fills it from Config and signAC.
  void InicializaCFe(TCFe* ACFe = nullptr);
  void CFe2CFeCanc();
  double VerificarVersaoSAT(double VersaoLayout);
  bool ValidarDadosVenda(const std::string& dadosVenda, std::string& msgErro);
  // Full path (of this machine) of a kept file in the folder CalcPath gives for the document's
  // CNPJ and date, the folder created; an empty name is the prefix + the document's key, which
  // must be 44 digits (else EVUDaSATErro and nothing is made).
  std::string CalcCFeNomeArq(const std::string& Pasta, const std::string& NomeArquivo = "",
                             const std::string& Sufixo = "", const std::string& Extensao = ".xml");
  std::string CalcCFeCancNomeArq(const std::string& Pasta, const std::string& NomeArquivo = "",
                                 const std::string& Sufixo = "", const std::string& Extensao = ".xml");
  // Load the CF-e (6000) or cancellation CF-e (7000) the last answer carries, and keep it when the
  // settings say so. Only a payload answered under the session it was asked for is taken, and only
  // once. Bad Base64 raises.
  void DecodificaRetorno6000();
  void DecodificaRetorno7000();

  // ---- printing ----
  void ImprimirExtrato();
  void ImprimirExtratoResumido();
  void ImprimirExtratoCancelamento();

  // ---- commands: each returns the answer text, also parsed into Resposta ----
  std::string AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs);
  std::string AtivarSAT(int subComando, const std::string& CNPJ, int cUF);
  std::string AtualizarSoftwareSAT();
  std::string BloquearSAT();
  // The cancellation of CFe (CFe2CFeCanc), written from CFeCanc.
  std::string CancelarUltimaVenda();
  std::string CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento);
  std::string ComunicarCertificadoICPBRASIL(const std::string& certificado);
  // An empty XML sends the one written from Rede; another is first read into Rede.
  std::string ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao = "");
  std::string ConsultarNumeroSessao(int cNumeroDeSessao);
  std::string ConsultarSAT();
  std::string ConsultarStatusOperacional();
  std::string DesbloquearSAT();
  // The application form written from CFe.
  std::string EnviarDadosVenda();
  // Sends the sale. When its answer is lost (empty), late (another session's) or says the session
  // was used already, the sale's session is consulted, so that a sale the device took is
  // recovered rather than sent again.
  std::string EnviarDadosVenda(const std::string& dadosVenda);
  std::string ExtrairLogs(std::ostream& AStream);
  std::string ExtrairLogs(std::vector<std::string>& AStringList);
  std::string ExtrairLogs(const std::string& NomeArquivo);
  std::string TesteFimAFim(const std::string& dadosVenda);
  std::string TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                     const std::string& novoCodigo);

 private:
  friend class TVUDaSATExtratoClass;

  void SetAguardandoResposta(bool v);
  // The back-end's answer; when the call raises, the frame ends without an answer (busy flag
  // cleared) and the error passes on.
  std::string ChamarBackEnd(const std::function<std::string()>& chamada);
  // Runs the frame around one back-end call.
  std::string Comando(const std::string& comandoLog, const std::function<std::string()>& chamada);
  // The owner's data event, else the back-end.
  std::string ComandoComEvento(const std::string& comandoLog, const TVUDaSATEvento& evento,
                               const std::function<std::string()>& chamada);
  std::string ComandoComDados(const std::string& comandoLog, const TVUDaSATEventoDados& evento,
                              const std::string& dados, const std::function<std::string()>& chamada);
  // Consults the session of a document command whose answer did not bring its document.
  void RecuperarDocumento(int sessao, int codigoSessaoExistente);
  // The answer's field as decoded bytes (EVUDaSATErro on bad Base64); false when the answer's
  // payload may not be taken.
  bool Carga(std::size_t campo, std::string& dados);
  void LerStatusOperacional();
  void VerificarExtrato(bool cancelamento);
  std::string CaminhoArquivoLog() const;
  std::string NomeArquivoKept(const std::string& pasta, const std::string& nome, const std::string& cnpj,
                              platform::rtl::TDateTime data, const std::string& sufixo, const std::string& extensao);
  void GravarArquivo(const std::string& caminho, const std::string& dados, const std::string& rotulo);

  frame::TVUZuDezerarezi* integrador_ = nullptr;
  TVUDaSATModelo modelo_ = TVUDaSATModelo::satNenhum;
  TVUDaSATExtratoClass* extrato_ = nullptr;
  std::string nomeDLL_;
  std::unique_ptr<TVUDaSATConfig> config_;
  std::unique_ptr<TVUDaSATConfigArquivos> configArquivos_;
  TRede rede_;
  std::unique_ptr<platform::dfe::TDFeSSL> ssl_;
  std::unique_ptr<TCFe> cfe_;
  std::unique_ptr<TCFeCanc> cfeCanc_;
  TVUDaSATStatus status_;
  TVUDaSATResposta resposta_;
  std::unique_ptr<TVUDaSATClass> sat_;

  bool inicializado_ = false;
  bool aguardandoResposta_ = false;
  int numeroSessao_ = 0;
  std::string respostaComando_;
  std::string prefixoCFe_ = "CFe";
  std::string fsComandoLog;
  int fsErrosSessaoCount = 0;
  int fsSessaoAVerificar = 0;
  // The payload of the current Resposta was loaded already.
  bool respostaDecodificada_ = false;
};

}  // namespace edoc::sat
