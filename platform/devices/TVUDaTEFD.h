// TEF component: card transactions through the store's TEF manager. It sends the requests (sale
// CRT, administrative ADM, cancellation CNC), keeps each response the manager gives until it is
// confirmed (CNF) or undone (NCN), prints the vouchers through its host and asks the host for
// everything it cannot do itself (messages, menus, field prompts, waits, coupon state, input lock,
// QR codes), by events answered on the caller's thread.
//
// The managers are reached in three ways (Meio): a manager program exchanging request, status and
// response files in the folders its settings name; VeSPague over TCP; a manager library loaded at run
// time and called in process. The manager's menus, prompts, waits, messages and QR codes reach the
// host's events whichever the way. gpCappta (and gpNenhum) is refused when started.
//
// Every response taken from the manager is written to a file of its own in PathBackup before the
// caller hears of it, and removed only once it is confirmed and the host has recorded it, or undone.
// A response a crash left there reaches the host at the next start (OnTransacoesPendentesAoIniciar),
// which chooses to confirm or undo it. One whose confirmation the manager acknowledged is confirmed
// without asking, and the host is told of it again: its records must not double.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/devices/TVUDaTEFDArquivo.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

namespace platform::devices {

class EVUDaTEFDErro : public platform::rtl::Exception {
 public:
  using Exception::Exception;
};

enum class TVUDaTEFDTipo {
  gpNenhum, gpTefDial, gpTefDisc, gpHiperTef, gpCliSiTef, gpTefGpu, gpVeSPague, gpBanese, gpTefAuttar,
  gpGoodCard, gpFoxWin, gpCliDTEF, gpPetrocard, gpCrediShop, gpTicketCar, gpConvCard, gpCappta, gpPayGo,
  gpPayGoWeb
};
std::string NomeTipoTEF(TVUDaTEFDTipo tipo);
// The type of an ordinal; gpNenhum outside the list.
TVUDaTEFDTipo TipoTEF(int ordinal);

enum class TVUDaTEFDOperacaoECF {
  opeAbreGerencial, opeFechaGerencial, opePulaLinhas, opeSubTotalizaCupom, opeFechaCupom, opeFechaVinculado,
  opeCancelaCupom, opeImprimePagamentos
};
enum class TVUDaTEFDInfoECF { ineSubTotal, ineEstadoECF, ineTotalAPagar };
enum class TVUDaTEFDOperacaoMensagem {
  opmOK, opmYesNo, opmExibirMsgOperador, opmRemoverMsgOperador, opmExibirMsgCliente, opmRemoverMsgCliente,
  opmDestaqueVia
};
enum class TVUDaTEFDTipoRelatorio { trGerencial, trVinculado };
enum class TVUDaTEFDRespEstado { respNenhum, respAguardandoResposta, respProcessando, respConcluida };
enum class TVUDaTEFDReqEstado { reqNenhum, reqIniciando, reqAguardandoStatus, reqConcluida };
enum class TVUDaTEFDCliSiTefOperacaoCampo { tcString, tcDouble, tcCMC7, tcBarCode, tcStringMask };

// Modal results the host answers messages with (the screens' values).
inline constexpr int tefMrOk = 1, tefMrCancel = 2, tefMrRetry = 4, tefMrYes = 6, tefMrNo = 7;

// The request being made.
class TVUDaTEFDReq {
 public:
  std::string Header() const { return conteudo_.LeInformacao(0); }
  int ID() const { return platform::rtl::StrToIntDef(conteudo_.LeInformacao(1), 0); }
  std::string DocumentoVinculado() const { return conteudo_.LeInformacao(2); }
  platform::rtl::Currency ValorTotal() const;
  std::string Rede() const { return conteudo_.LeInformacao(10); }
  // The request's NSU; after an approved transaction, the response's.
  std::string NSU() const { return conteudo_.LeInformacao(12); }
  void GravaInformacao(int campo, int sequencia, const std::string& valor) {
    conteudo_.GravaInformacao(campo, sequencia, valor);
  }
  TVUDaTEFDArquivo& Conteudo() { return conteudo_; }
  const TVUDaTEFDArquivo& Conteudo() const { return conteudo_; }

 private:
  TVUDaTEFDArquivo conteudo_;
};

// A response of the manager, with what the component keeps beside it.
class TVUDaTEFDResp {
 public:
  TVUDaTEFDResp() = default;
  explicit TVUDaTEFDResp(TVUDaTEFDArquivo conteudo) : conteudo_(std::move(conteudo)) {}

  std::string Header() const { return conteudo_.LeInformacao(0); }
  int ID() const { return platform::rtl::StrToIntDef(conteudo_.LeInformacao(1), 0); }
  std::string DocumentoVinculado() const { return conteudo_.LeInformacao(2); }
  platform::rtl::Currency ValorTotal() const;
  bool TransacaoAprovada() const { return conteudo_.LeInformacao(9) == "0"; }
  std::string Rede() const { return conteudo_.LeInformacao(10); }
  std::string NSU() const { return conteudo_.LeInformacao(12); }
  std::string CodigoAutorizacaoTransacao() const { return conteudo_.LeInformacao(13); }
  // Number of instalments; 0 when the response names none.
  int QtdParcelas() const { return platform::rtl::StrToIntDef(conteudo_.LeInformacao(18), 0); }
  // Host date and time; 0 when missing or not a date.
  platform::rtl::TDateTime DataHoraTransacaoHost() const;
  std::string Finalizacao() const { return conteudo_.LeInformacao(27); }
  std::string TextoEspecialOperador() const { return conteudo_.LeInformacao(30); }
  std::string Bin() const { return conteudo_.LeInformacao(740); }
  // Customer copy, establishment copy, reduced customer copy (the single voucher when the manager
  // gives one alone).
  std::vector<std::string> ImagemComprovante1aVia() const;
  std::vector<std::string> ImagemComprovante2aVia() const { return conteudo_.LeLinhas(714, 715); }
  std::vector<std::string> ImagemComprovanteReduzida() const { return conteudo_.LeLinhas(710, 711); }
  bool TemComprovante() const;

  // The host's reference given when the request was made (TVUDaTEFD::Referencia).
  const std::string& Referencia() const { return referencia_; }
  // Set by the host in OnTransacoesPendentesAoIniciar: true confirms the transaction, false undoes it.
  bool Confirmar = false;

  const TVUDaTEFDArquivo& Conteudo() const { return conteudo_; }

 private:
  friend class TVUDaTEFD;
  TVUDaTEFDArquivo conteudo_;
  std::string referencia_;
  char estado_ = 'P';  // P pending, C confirmation sent, D undo sent
  TVUDaTEFDTipo gp_ = TVUDaTEFDTipo::gpNenhum;
  std::string indiceECF_;
};

class TVUDaTEFDRespostasPendentes {
 public:
  int Count() const { return static_cast<int>(itens_.size()); }
  TVUDaTEFDResp& operator[](int i) { return itens_.at(static_cast<std::size_t>(i)); }
  const TVUDaTEFDResp& operator[](int i) const { return itens_.at(static_cast<std::size_t>(i)); }
  auto begin() { return itens_.begin(); }
  auto end() { return itens_.end(); }
  auto begin() const { return itens_.begin(); }
  auto end() const { return itens_.end(); }
  std::vector<TVUDaTEFDResp>& Itens() { return itens_; }

 private:
  std::vector<TVUDaTEFDResp> itens_;
};

using TVUDaTEFDExibeMenu = std::function<void(const std::string& titulo, const std::vector<std::string>& opcoes,
                                              int& itemSelecionado, bool& voltarMenu)>;

// A file-exchange manager's files (Windows paths as the settings hold them, mapped below the root).
// Each manager of the family has its own, in a folder of its own.
struct TVUDaTEFDTEFDial {
  TVUDaTEFDTEFDial() = default;
  // ArqReq PASTA\req\intpos.001, ArqResp PASTA\resp\intpos.001, ArqSTS PASTA\resp\intpos.sts,
  // ArqTemp PASTA\req\intpos.tmp, GPExeName PASTA\programa.
  TVUDaTEFDTEFDial(const std::string& pasta, const std::string& programa);
  std::string ArqReq = "C:\\TEF_DIAL\\req\\intpos.001";
  std::string ArqResp = "C:\\TEF_DIAL\\resp\\intpos.001";
  std::string ArqSTS = "C:\\TEF_DIAL\\resp\\intpos.sts";
  std::string ArqTemp = "C:\\TEF_DIAL\\req\\intpos.tmp";
  std::string GPExeName = "C:\\TEF_DIAL\\tef_dial.exe";
  bool Inicializado = false;
};

// A field the manager asks for: resposta holds the current value and takes the typed one; digitado
// false cancels.
using TVUDaTEFDObtemCampo =
    std::function<void(const std::string& titulo, int tamanhoMinimo, int tamanhoMaximo, int tipoCampo,
                       TVUDaTEFDCliSiTefOperacaoCampo operacao, std::string& resposta, bool& digitado, bool& voltarMenu)>;

// What every manager loaded as a library has: the library (a path; a bare name is looked for beside
// the program), and the script and journal its stand-in plays and keeps (empty: "RoteiroTEF.txt"
// and "DiarioTEF.txt" beside the program: the executable's folder under the root, else the base
// folder's exec). Menus and fields the host has no event for are the manager's own screens.
struct TVUDaTEFDBibliotecaTEF {
  std::string NomeBiblioteca;
  std::string ArqRoteiro, ArqDiario;
  bool Inicializado = false;
};

// The CliSiTef client's settings and events.
struct TVUDaTEFDCliSiTef : TVUDaTEFDBibliotecaTEF {
  TVUDaTEFDCliSiTef() { NomeBiblioteca = "libclisitef.so"; }
  std::string EnderecoIP = "localhost";
  std::string CodigoLoja = "00000000";
  std::string NumeroTerminal = "SE000001";
  std::string Operador = "1";
  std::string ArqLog = "LogsTef.log";
  std::string Restricoes;
  std::string CNPJEstabelecimento, CNPJSoftwareHouse;
  // The manager's menu: itemSelecionado the chosen option (from 0), -1 cancels; voltarMenu asks for
  // the previous step.
  TVUDaTEFDExibeMenu OnExibeMenu;
  TVUDaTEFDObtemCampo OnObtemCampo;
};

struct TVUDaTEFDCliDTEF : TVUDaTEFDBibliotecaTEF {
  TVUDaTEFDCliDTEF() { NomeBiblioteca = "libclidtef.so"; }
  TVUDaTEFDExibeMenu OnExibeMenu;
};

struct TVUDaTEFDPayGoWeb : TVUDaTEFDBibliotecaTEF {
  TVUDaTEFDPayGoWeb() { NomeBiblioteca = "libpaygoweb.so"; }
};

// The VeSPague manager, reached over TCP (see TVUDaTEFDTroca.h).
struct TVUDaTEFDVeSPague {
  std::string EnderecoIP = "localhost";
  int Porta = 60906;
  bool Inicializado = false;
};

struct TVUDaTEFDIdentificacao {
  std::string NomeAplicacao, VersaoAplicacao, SoftwareHouse, RazaoSocial;
};

class TVUDaTEFDGerenciador;

class TVUDaTEFD {
 public:
  TVUDaTEFD();
  ~TVUDaTEFD();
  TVUDaTEFD(const TVUDaTEFD&) = delete;
  TVUDaTEFD& operator=(const TVUDaTEFD&) = delete;

  TVUDaTEFDIdentificacao Identificacao;
  // False: each approved sale transaction is printed and confirmed at once.
  bool MultiplosCartoes = false;
  // Seconds the manager has to acknowledge a request (status file).
  int EsperaSTS = 7;
  // Seconds a transaction may take before the component stops waiting for its response.
  int TempoEsperaResposta = 300;
  bool CHQEmGerencial = false;
  bool ImprimirViaClienteReduzida = true;
  // Folder of the responses not yet confirmed or undone (a Windows path as the settings hold it).
  std::string PathBackup = "C:\\Quenrivosa\\TEF\\Pendentes\\";
  // Kept with every response of the next requests, for the host to know them after a restart;
  // never sent to the manager.
  std::string Referencia;

  TVUDaTEFDTEFDial TEFDial;
  TVUDaTEFDCliSiTef TEFCliSiTef;
  TVUDaTEFDCliDTEF TEFCliDTEF;
  TVUDaTEFDPayGoWeb TEFPayGoWeb;
  TVUDaTEFDVeSPague TEFVeSPague;

  // How each manager is reached: files exchanged in folders of its own (gpTefDial, gpTefDisc,
  // gpHiperTef, gpTefGpu, gpBanese, gpTefAuttar, gpGoodCard, gpFoxWin, gpPetrocard, gpCrediShop,
  // gpTicketCar, gpConvCard, gpPayGo), TCP (gpVeSPague) or a library loaded at run time (gpCliSiTef,
  // gpCliDTEF, gpPayGoWeb). gpNenhum and gpCappta have none here.
  enum class TMeio { Nenhum, Arquivos, TCP, Biblioteca };
  static TMeio Meio(TVUDaTEFDTipo gp);
  // The file settings of a manager of the file-exchange family (TEFDial for gpTefDial; for the others
  // C:\TEF_<NAME>\... by default); raises EVUDaTEFDErro for any other manager.
  TVUDaTEFDTEFDial& TEFArquivos(TVUDaTEFDTipo gp);
  // The settings of a manager loaded as a library; raises EVUDaTEFDErro for any other manager.
  TVUDaTEFDBibliotecaTEF& TEFBiblioteca(TVUDaTEFDTipo gp);

  TVUDaTEFDTipo GPAtual() const { return gpAtual_; }
  void SetGPAtual(TVUDaTEFDTipo gp) { gpAtual_ = gp; }

  // Starts the manager (and makes it the current one): it must acknowledge an ATV (within EsperaSTS
  // for the file and TCP exchanges) and approve it; a library is loaded and started first. Raises EVUDaTEFDErro with
  // the reason when the manager does not start or has no back-end here. Responses a crash left in
  // PathBackup then go to OnTransacoesPendentesAoIniciar (once per component).
  void Inicializar(TVUDaTEFDTipo gp = TVUDaTEFDTipo::gpNenhum);
  bool Inicializado(TVUDaTEFDTipo gp) const;
  bool Inicializado() const { return Inicializado(gpAtual_); }

  // A sale transaction of valor (money, 2 decimals go to the manager). True when approved: the
  // response stays pending (RespostasPendentes) until printed and confirmed. False when declined,
  // aborted, interrupted or not answered in time (the reason shown through OnExibeMsg). Starts the
  // manager first when it is not; raises when it cannot.
  bool CRT(platform::rtl::Currency valor, const std::string& indiceFPG_ECF, const std::string& documentoVinculado = "",
           int moeda = 0);
  // The manager's administrative menu; an approved operation is printed and confirmed at once.
  bool ADM(TVUDaTEFDTipo gp = TVUDaTEFDTipo::gpNenhum);
  // Cancellation of an earlier transaction; printed and confirmed at once when approved.
  bool CNC(const std::string& rede, const std::string& nsu, platform::rtl::TDateTime dataHoraTransacao,
           platform::rtl::Currency valor, const std::string& codigoAutorizacaoTransacao = "");
  // Brings the manager to the front: the dial-TEF manager's program (GPExeName) is started; raises
  // when it is not there. Nothing to do for the TCP and library managers.
  void AtivarGP(TVUDaTEFDTipo gp = TVUDaTEFDTipo::gpNenhum);
  // Undoes every pending response, telling the operator each one.
  void CancelarTransacoesPendentes();
  // Confirms every pending response at its manager without printing: those of this run and those a
  // crash left in PathBackup that no start of their manager resolved yet (the manager is started for
  // them when it is not). The host hears of them by OnDepoisConfirmarTransacoes; avisa tells the
  // operator each approved one.
  void ConfirmarTransacoesPendentes(bool avisa);
  // Prints the vouchers of every pending response, confirms them at the manager and raises
  // OnDepoisConfirmarTransacoes with them. A voucher the host cannot print is offered again; when
  // the operator gives up, every pending response is undone instead.
  void ImprimirTransacoesPendentes();
  void BloquearMouseTeclado(bool bloqueia);
  bool MouseTecladoBloqueado() const { return bloqueado_; }

  TVUDaTEFDReq& Req() { return req_; }
  TVUDaTEFDRespostasPendentes& RespostasPendentes() { return pendentes_; }

  // Events.
  std::function<void(const std::string& arquivoOuFase, int segundosTimeOut, bool& interromper)> OnAguardaResp;
  std::function<void(TVUDaTEFDOperacaoMensagem operacao, const std::string& mensagem, int& modalResult)> OnExibeMsg;
  std::function<void(const std::string& dados)> OnExibeQRCode;
  std::function<void(bool bloqueia, bool& tratado)> OnBloqueiaMouseTeclado;
  std::function<void(bool& tratado)> OnRestauraFocoAplicacao;
  // Answers 1 when done, 0 when it failed.
  std::function<void(TVUDaTEFDOperacaoECF operacao, TVUDaTEFDResp* resp, int& retornoECF)> OnComandaECF;
  std::function<void(platform::rtl::Currency descAcre, int& retornoECF)> OnComandaECFSubtotaliza;
  std::function<void(const std::string& coo, const std::string& indiceECF, platform::rtl::Currency valor,
                     int& retornoECF)>
      OnComandaECFAbreVinculado;
  std::function<void(TVUDaTEFDTipoRelatorio tipoRelatorio, int via, const std::vector<std::string>& imagemComprovante,
                     int& retornoECF)>
      OnComandaECFImprimeVia;
  std::function<void(TVUDaTEFDInfoECF operacao, std::string& retornoECF)> OnInfoECF;
  std::function<void(TVUDaTEFDReq& req)> OnAntesFinalizarRequisicao;
  std::function<void(TVUDaTEFDRespostasPendentes& respostas)> OnDepoisConfirmarTransacoes;
  std::function<void(TVUDaTEFDReqEstado estado)> OnMudaEstadoReq;
  std::function<void(TVUDaTEFDRespEstado estado)> OnMudaEstadoResp;
  // Responses a crash left pending: the host sets Confirmar on each (false undoes it). Responses
  // whose confirmation was already sent are confirmed whatever it sets.
  std::function<void(TVUDaTEFDRespostasPendentes& respostas)> OnTransacoesPendentesAoIniciar;

  // Used by the managers while they wait: the host's wait event; true when it interrupts.
  bool Aguarda(const std::string& arquivoOuFase, int segundos);
  int ExibeMsg(TVUDaTEFDOperacaoMensagem operacao, const std::string& mensagem);
  void MudaEstadoResp(TVUDaTEFDRespEstado estado);
  void MudaEstadoReq(TVUDaTEFDReqEstado estado);

 private:
  TVUDaTEFDGerenciador& Gerenciador(TVUDaTEFDTipo gp);
  bool Transacao(const std::string& header, TVUDaTEFDTipo gp, const std::function<void(TVUDaTEFDReq&)>& preenche);
  int ProximoId();
  std::string ArquivoPendente(int id) const;
  void GravaPendente(const TVUDaTEFDResp& resp);
  void RemovePendente(const TVUDaTEFDResp& resp);
  bool ImprimeComprovantes(TVUDaTEFDResp& resp, bool gerencial);
  // Prints (unless recuperando), confirms and reports the responses; removes them from pendentes_.
  void Finaliza(std::vector<TVUDaTEFDResp> lista, bool imprime);
  void Desfaz(std::vector<TVUDaTEFDResp> lista, bool avisa);
  void RecuperaPendentes(TVUDaTEFDTipo gp);
  void DesfazAvulsas(TVUDaTEFDGerenciador& g);
  std::vector<TVUDaTEFDResp> LePendentes() const;
  // The step named to platform::rtl::PassoTeste as "tef-<passo>": "resposta-gerenciador" (a response
  // read, still only at the manager's side), "resposta" (response kept), "confirmada" (one
  // confirmation sent), "evento" (the host recorded the confirmations), "removida" (pending file
  // removed).
  void Passo(const std::string& passo);

  TVUDaTEFDTipo gpAtual_ = TVUDaTEFDTipo::gpNenhum;
  TVUDaTEFDReq req_;
  std::string indiceAtual_;
  TVUDaTEFDRespostasPendentes pendentes_;
  bool bloqueado_ = false;
  // Managers whose responses left by a crash were resolved in this run.
  std::set<TVUDaTEFDTipo> recuperados_;
  std::map<TVUDaTEFDTipo, std::unique_ptr<TVUDaTEFDGerenciador>> gerenciadores_;
  std::map<TVUDaTEFDTipo, TVUDaTEFDTEFDial> arquivos_;
};

// A manager back-end (file exchange, TCP or library).
class TVUDaTEFDGerenciador {
 public:
  virtual ~TVUDaTEFDGerenciador() = default;
  // Raises EVUDaTEFDErro when the manager does not start.
  virtual void Inicializar() = 0;
  // The response to the request; nullopt, with the reason, when there is none (interrupted, no
  // acknowledgement, no response in time).
  virtual std::optional<TVUDaTEFDArquivo> Troca(const TVUDaTEFDArquivo& req, std::string& motivo) = 0;
  // The response was kept (or needs no keeping): the manager's copy can go.
  virtual void Recebida() {}
  // CNF or NCN; raises EVUDaTEFDErro when the manager does not acknowledge it.
  virtual void Finaliza(const TVUDaTEFDResp& resp, bool confirma) = 0;
  virtual void AtivarGP() = 0;
  // Complete responses found at the manager's side that belong to no request in progress (left by a
  // crash or answered after the wait ended); taken away from there.
  virtual std::vector<TVUDaTEFDArquivo> RespostasAvulsas() { return {}; }
  bool Inicializado() const { return inicializado_; }
  void SetInicializado(bool v) { inicializado_ = v; }

 private:
  bool inicializado_ = false;
};

}  // namespace platform::devices
