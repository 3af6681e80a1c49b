// The Integrador client: one XML command file dropped into the Integrador's input folder, its
// answer awaited in the output folder and read back; the session numbers, the log and the
// optional backup copies. It also sends the payment-validator messages (IntegradorVFPe.h).
// Texts are UTF-8 in memory; command files, backups and the log are written in Windows-1252.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/TGerador.h"
#include "edoc/frame/TLeitor.h"
#include "edoc/frame/Variant.h"

namespace edoc::frame {

// The file exchange failed (no answer, a file that could not be written, renamed or removed,
// an answer that is not a well-formed document).
class EComandoIntegradorException : public EROReVIzException {
 public:
  using EROReVIzException::EROReVIzException;
};

// The client's own checks.
class EIntegradorException : public EROReVIzException {
 public:
  using EROReVIzException::EROReVIzException;
};

// The header of an answer: Integrador/Identificador/Valor and Integrador/IntegradorResposta.
class TIntegradorResposta {
 public:
  int Identificador = 0;
  std::string Codigo;  // "EE" marks an error answer
  std::string Valor;

  void Clear();
  // Fields not found keep their values (callers clear first). An Identificador that is not a
  // plain integer reads as 0.
  void LerResposta(const std::string& texto);

 private:
  TLeitor leitor_;
};

// Command writers over a TGerador they are given and do not own.
class TConstrutor {
 public:
  explicit TConstrutor(TGerador& gerador) : gerador_(gerador) {}
  // The Construtor block with one parameter, both texts escaped.
  void GerarConstructor(std::string_view Nome, std::string_view Valor);

 private:
  TGerador& gerador_;
};

class TMetodo {
 public:
  explicit TMetodo(TGerador& gerador) : gerador_(gerador) {}
  bool AdicionarParametros = true;
  // Opens Integrador, writes Identificador/Valor, opens Componente and Metodo with their Nome
  // attributes (escaped) and, when AdicionarParametros, Parametros.
  void GerarMetodo(int Identificador, std::string_view Componente, std::string_view Metodo);
  void FinalizarMetodo();

 private:
  TGerador& gerador_;
};

class TParametro {
 public:
  explicit TParametro(TGerador& gerador) : gerador_(gerador) {}
  // One Parametro with Nome (escaped) and Valor of kind Tipo. Without ParseTextoXML a value is
  // written unescaped only when it is one CDATA section ("<![CDATA[...]]>", an inner "]]>" split
  // so it cannot end the section early); any other value is escaped all the same.
  void GerarParametro(std::string_view Nome, const Variant& Valor,
                      TdfTipoCampo Tipo = TdfTipoCampo::tcStr, bool ParseTextoXML = true);

 private:
  TGerador& gerador_;
};

// Timings of an exchange. The defaults are the Integrador's; tests and slow machines set others.
struct TTemposIntegrador {
  int EsperaMinimaMs = 25000;   // every wait lasts at least this long
  int ReenvioMs = 5000;         // a command not taken by then is written again
  int IntervaloMs = 100;        // between polls of the output folder
  int PausaListagemMs = 50;     // after listing the output folder
  int TentativasLeitura = 5;    // reads of an answer file that cannot be opened
  int PausaLeituraMs = 500;     // before each further read
  int EstabilidadeMs = 2000;    // an answer of this session still malformed after this is refused
};

// One command exchange: created and owned by TVUZuDezerarezi.
class TComandoIntegrador {
 public:
  TComandoIntegrador();
  TComandoIntegrador(const TComandoIntegrador&) = delete;
  TComandoIntegrador& operator=(const TComandoIntegrador&) = delete;

  // Folders as the settings give them (a Windows path is mapped below the root), kept with a
  // trailing separator; an empty value stays empty.
  const std::string& PastaInput() const { return pastaInput_; }
  void SetPastaInput(std::string_view value);
  const std::string& PastaOutput() const { return pastaOutput_; }
  void SetPastaOutput(std::string_view value);
  // Root of the backup copies, stored as given; empty: no copies.
  const std::string& PastaBackup() const { return pastaBackup_; }
  void SetPastaBackup(std::string_view value) { pastaBackup_ = std::string(value); }
  int Timeout() const { return timeout_; }  // seconds
  void SetTimeout(int value) { timeout_ = value; }

  bool ErroTimeout() const { return erroTimeout_; }
  const std::string& Erro() const { return erro_; }
  const std::string& Resposta() const { return resposta_; }
  const TIntegradorResposta& IntegradorResposta() const { return integradorResposta_; }

  TTemposIntegrador Tempos;
  // Called at every pause of a wait, so that the screens keep their event loop alive.
  std::function<void()> OnAguardar;
  // Where the exchange writes its log lines (the component installs its DoLog).
  std::function<void(const std::string&)> OnLog;

  void Clear();
  // Writes the command, waits for the answer of numeroSessao (TimeOutComando seconds when 1 or
  // more, else Timeout; never less than Tempos.EsperaMinimaMs) and returns its result text (the
  // whole answer when its code is "EE"). Raises EComandoIntegradorException; a command file that
  // cannot be removed is never written a second time.
  std::string EnviaComando(int numeroSessao, const std::string& Nome, const std::string& Comando,
                           int TimeOutComando = 0);

  // The backup copy of a command or answer under PastaBackup/yyyymmdd/, secrets masked.
  void GravarCopiaBackup(const std::string& nome, const std::string& texto);

 private:
  std::string CriarArquivoComando(const std::string& base, const std::string& comando);
  // The answer of numeroSessao when a complete one is there; sets malformado_ when the answer of
  // this session stayed malformed for Tempos.EstabilidadeMs.
  std::string AguardaArqResposta(int numeroSessao);
  std::string ExtrairRetorno(const std::string& resposta);
  void Log(const std::string& linha);
  void Aguardar(int ms);
  [[noreturn]] void ErroComando(const std::string& texto);

  std::string pastaInput_;
  std::string pastaOutput_;
  std::string pastaBackup_;
  int timeout_ = 30;
  bool erroTimeout_ = false;
  std::string erro_;
  std::string resposta_;
  TIntegradorResposta integradorResposta_;
  TLeitor leitor_;

  // An answer file of this session that is not yet a well-formed document, with the time (ms of
  // the monotonic clock) since its content stays as it is.
  struct Suspeito {
    std::string arquivo;
    std::string conteudo;
    long long desdeMs = 0;
  };
  std::vector<Suspeito> suspeitos_;
  std::string malformado_;  // the answer file refused as malformed
};

class TROReVIzIntegrador;
class TEnviarPagamento;
class TStatusPagamento;
class TVerificarStatusValidador;
class TRespostaFiscal;
class TRespostaPagamento;
class TRespostaStatusPagamento;
class TRespostaVerificarStatusValidador;
class TRetornoRespostaFiscal;

class TVUZuDezerarezi {
 public:
  TVUZuDezerarezi();
  ~TVUZuDezerarezi();
  TVUZuDezerarezi(const TVUZuDezerarezi&) = delete;
  TVUZuDezerarezi& operator=(const TVUZuDezerarezi&) = delete;

  std::string ArqLOG;  // log file (a Windows path is mapped); empty: no file log
  // Sees every log line first; Tratado true keeps the line out of ArqLOG.
  std::function<void(const std::string& ALogLine, bool& Tratado)> OnGravarLog;
  // May replace the drawn session number; 0 or less keeps the drawn one.
  std::function<void(int& NumeroSessao)> OnGetNumeroSessao;

  const std::string& PastaInput() const { return comando_.PastaInput(); }
  void SetPastaInput(std::string_view v) { comando_.SetPastaInput(v); }
  const std::string& PastaOutput() const { return comando_.PastaOutput(); }
  void SetPastaOutput(std::string_view v) { comando_.SetPastaOutput(v); }
  const std::string& PastaBackup() const { return comando_.PastaBackup(); }
  void SetPastaBackup(std::string_view v) { comando_.SetPastaBackup(v); }
  int Timeout() const { return comando_.Timeout(); }
  void SetTimeout(int v) { comando_.SetTimeout(v); }
  bool ErroTimeout() const { return comando_.ErroTimeout(); }
  TComandoIntegrador& ComandoIntegrador() { return comando_; }
  const TComandoIntegrador& ComandoIntegrador() const { return comando_; }
  // The wait callback of the command object.
  void SetOnAguardar(std::function<void()> f) { comando_.OnAguardar = std::move(f); }
  // This client as the e-document component links to it (TROReVIz::SetIntegrador); the link is
  // cleared when the client goes away.
  TROReVIzIntegrador* Vinculo() const;

  std::string NomeComponente;
  std::string NomeMetodo;
  std::vector<std::string> Parametros;  // "name=value", in order
  const std::vector<std::string>& Respostas() const { return respostas_; }
  int NumeroSessao() const { return numeroSessao_; }
  const std::string& UltimaResposta() const { return comando_.Resposta(); }
  const std::string& ErroResposta() const { return comando_.Erro(); }

  // NumeroSessao 0, NomeMetodo and NomeComponente empty, Parametros emptied.
  void Clear();
  // A new session number 0..999998 from the system's cryptographic generator (or the handler's).
  int GerarNumeroSessao();
  // "H" + name in homologation, the name alone otherwise.
  void SetNomeMetodo(std::string_view nomeMetodo, bool Homologacao);
  // Sends NomeComponente/NomeMetodo/Parametros as one command (with "numeroSessao" first when
  // asked) and returns the result text, also split at "|" into Respostas. Raises
  // EIntegradorException "NomeMetodo não definido" (nothing written), "Sem resposta do
  // Integrador" or the answer's Erro group on an empty result; EComandoIntegradorException
  // from the exchange.
  std::string Enviar(bool AdicionarNumeroSessao);
  std::string ConsultarNumeroSessaoIntegrador(int ANumeroSessao);
  // One log line, secrets masked.
  void DoLog(const std::string& linha);

  // Payment-validator messages: each draws a session number into the request's Identificador,
  // sends it and returns the answer, which the caller owns. Exchange errors propagate.
  std::unique_ptr<TRespostaPagamento> EnviarPagamento(TEnviarPagamento& Pagamento);
  std::unique_ptr<TRespostaStatusPagamento> EnviarStatusPagamento(TStatusPagamento& StatusPagamento);
  std::unique_ptr<TRespostaVerificarStatusValidador> VerificarStatusValidador(
      TVerificarStatusValidador& AVerificarStatusValidador);
  std::unique_ptr<TRetornoRespostaFiscal> RespostaFiscal(TRespostaFiscal& ARespostaFiscal);

 private:
  std::string GerarComando();
  [[noreturn]] void ErroIntegrador(const std::string& texto);
  template <class Resposta, class Requisicao>
  std::unique_ptr<Resposta> EnviarMensagemVFPe(const std::string& operacao, Requisicao& requisicao);

  TGerador gerador_;
  TComandoIntegrador comando_;
  TParametro parametro_;
  TMetodo metodo_;
  std::vector<std::string> respostas_;
  int numeroSessao_ = 0;
  std::unique_ptr<TROReVIzIntegrador> vinculo_;  // last: goes first, telling its linked components
};

}  // namespace edoc::frame
