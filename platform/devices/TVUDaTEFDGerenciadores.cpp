// The TEF component's managers.
//
// File exchange: the request is written to ArqTemp and renamed to ArqReq; the manager acknowledges it
// with a status file (ArqSTS) holding the request's header and identification, then answers in
// ArqResp. A response counts only once complete; it stays in ArqResp until the component has kept
// it. CNF and NCN are acknowledged by the status file alone.
//
// TCP (VeSPague): the exchange of TVUDaTEFDTroca.h, one connection a request.
//
// Library: the manager's library (TVUDaTEFDBiblioteca.h) loaded with the dynamic loader from the
// path its settings name and called in process.
//
// Whichever the way, the manager's menus, prompts, waits, messages and QR codes go to the
// component's events (InteracaoComponente).
#include "platform/devices/TVUDaTEFDGerenciadores.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/devices/TVUDaTEFDBiblioteca.h"
#include "platform/devices/TVUDaTEFDRoteiro.h"
#include "platform/devices/TVUDaTEFDTroca.h"
#include "platform/os/Process.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"

namespace platform::devices {

namespace rtl = platform::rtl;

namespace {

using Relogio = std::chrono::steady_clock;

// Rounds up, so that 0 means the deadline has passed: 0.2 s left gives 1, 3.0 s left gives 3.
int SegundosAte(Relogio::time_point fim) {
  double s = std::chrono::duration<double>(fim - Relogio::now()).count();
  return s <= 0 ? 0 : static_cast<int>(std::ceil(s));
}

// A manager that is sent CNF and NCN as requests of their own, acknowledged like any request.
class GerenciadorPorRequisicao : public TVUDaTEFDGerenciador {
 public:
  // Builds the confirmation as an ordinary request and sends it through the derived class's Troca.
  // That returns an empty record once CNF or NCN is acknowledged, so having a value at all means
  // success; no value becomes an exception carrying motivo.
  void Finaliza(const TVUDaTEFDResp& resp, bool confirma) override {
    TVUDaTEFDArquivo req;
    req.GravaInformacao(0, 0, confirma ? "CNF" : "NCN");
    req.GravaInformacao(1, 0, std::to_string(NovoId()));
    req.GravaInformacao(10, 0, resp.Rede());
    req.GravaInformacao(12, 0, resp.NSU());
    req.GravaInformacao(27, 0, resp.Finalizacao());
    std::string motivo;
    if (!Troca(req, motivo)) throw EVUDaTEFDErro(motivo);
  }

 private:
  // Identification of a confirmation: its own sequence, apart from the component's requests.
  int NovoId() { return 900000 + (++confirmacoes_ % 100000); }
  // Starts between 0 and 49999, from the clock, so that successive runs are unlikely to repeat the
  // same identifications. NovoId adds one before use: a start of 49999 makes the first one 950000,
  // and after 999999 the numbers go on from 900000.
  int confirmacoes_ = static_cast<int>(Relogio::now().time_since_epoch().count() % 50000);
};

// Runs the file exchange by polling. Troca publishes the request and waits for the status and then
// the response; the response file stays on disk until Recebida deletes it. Responses to other
// requests met on the way gather in avulsas_ until RespostasAvulsas hands them over.
class GerenciadorDial : public GerenciadorPorRequisicao {
 public:
  GerenciadorDial(TVUDaTEFD& tef, TVUDaTEFDTipo gp) : tef_(tef), gp_(gp) {}

  void Inicializar() override {
    // A request of ours the manager never took belongs to a run that is over.
    rtl::DeleteFile(Caminho(Cfg().ArqReq));
    // ArqResp is left alone here: it may hold a response that an earlier run did not keep, which
    // RespostasAvulsas can still collect.
    rtl::DeleteFile(Caminho(Cfg().ArqTemp));
  }

  // No value, with the reason in motivo, means the manager did not answer or the wait was
  // interrupted. A request that could not be written throws instead.
  std::optional<TVUDaTEFDArquivo> Troca(const TVUDaTEFDArquivo& req, std::string& motivo) override {
    const auto& cfg = Cfg();
    const std::string arqReq = Caminho(cfg.ArqReq), arqTemp = Caminho(cfg.ArqTemp), arqSts = Caminho(cfg.ArqSTS),
                      arqResp = Caminho(cfg.ArqResp);
    const std::string header = req.LeInformacao(0), id = req.LeInformacao(1);
    // Done before the request is published: deleting the status after the rename could remove the
    // manager's fresh acknowledgement.
    rtl::DeleteFile(arqSts);
    try {
      GravaArquivoTEF(arqTemp, req);
    } catch (const rtl::EInOutError& e) {
      throw EVUDaTEFDErro("Não foi possível gravar a requisição TEF: " + e.Message());
    }
    // The request appears under the name the manager reads in one step, already complete.
    if (!rtl::RenameFile(arqTemp, arqReq)) {
      rtl::DeleteFile(arqTemp);
      throw EVUDaTEFDErro("Não foi possível gravar a requisição TEF em " + arqReq);
    }

    auto fim = Relogio::now() + std::chrono::seconds(tef_.EsperaSTS);
    while (true) {
      TVUDaTEFDArquivo sts;
      // Both header and identification must match. A status of another request is left where it is
      // and the polling goes on.
      if (LeArquivoTEF(arqSts, sts) && sts.LeInformacao(1) == id && sts.LeInformacao(0) == header) {
        rtl::DeleteFile(arqSts);
        break;
      }
      // A late response to an earlier request may be occupying ArqResp. It is kept in avulsas_ and
      // the file freed; a response already carrying this id is left for the second loop.
      ColheAvulsa(arqResp, id);
      if (Relogio::now() >= fim || tef_.Aguarda(cfg.ArqSTS, SegundosAte(fim))) {
        // The clock is read again because Aguarda runs host code that may take time: a deadline
        // that passes meanwhile is reported as an inactive manager, not as an interruption.
        bool esgotado = Relogio::now() >= fim;
        // Withdraws the request, so that a manager started later does not carry out an operation
        // already reported as failed.
        rtl::DeleteFile(arqReq);
        motivo = esgotado ? "Gerenciador Padrão não está ativo" : "Operação TEF interrompida";
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // An empty record, not an empty optional: Finaliza reads the latter as failure.
    if (header == "CNF" || header == "NCN") return TVUDaTEFDArquivo();

    tef_.MudaEstadoResp(TVUDaTEFDRespEstado::respAguardandoResposta);
    // The response gets its full time from the acknowledgement on; what the status took is not
    // deducted.
    fim = Relogio::now() + std::chrono::seconds(tef_.TempoEsperaResposta);
    while (true) {
      TVUDaTEFDArquivo resp;
      if (LeArquivoTEF(arqResp, resp)) {
        if (resp.LeInformacao(1) == id && resp.LeInformacao(0) == header) {
          tef_.MudaEstadoResp(TVUDaTEFDRespEstado::respProcessando);
          // The path is only noted here. Should the program stop before Recebida, the file is
          // still there for the next run.
          recebida_ = arqResp;
          return resp;
        }
        // Kept in memory before the file goes. The wait for our own response continues under the
        // same deadline.
        avulsas_.push_back(resp);
        rtl::DeleteFile(arqResp);
      }
      // The request is not withdrawn at this stage, since the manager has acknowledged it. A
      // response that comes after this return stays in ArqResp and is collected later as a loose
      // one.
      if (Relogio::now() >= fim) {
        motivo = "Tempo esgotado aguardando a resposta do Gerenciador Padrão";
        return std::nullopt;
      }
      if (tef_.Aguarda(cfg.ArqResp, SegundosAte(fim))) {
        motivo = "Operação TEF interrompida";
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  void Recebida() override {
    // With no response pending the path is empty and nothing is deleted, so a second call is
    // harmless.
    if (!recebida_.empty()) rtl::DeleteFile(recebida_);
    recebida_.clear();
  }

  void AtivarGP() override {
    std::string exe = Caminho(Cfg().GPExeName);
    // Checked before starting, so that a missing or non-executable program gets its own message,
    // apart from a failed start.
    if (access(exe.c_str(), X_OK) != 0) throw EVUDaTEFDErro("Gerenciador Padrão não encontrado: " + exe);
    if (platform::os::RunProgram({exe}, false) != 0) throw EVUDaTEFDErro("Gerenciador Padrão não pôde ser ativado: " + exe);
  }

  std::vector<TVUDaTEFDArquivo> RespostasAvulsas() override {
    // With an empty id, whichever complete response is in the file qualifies. Recebida must come
    // first: between Troca and Recebida this would collect the response just returned by Troca as
    // a loose one too.
    ColheAvulsa(Caminho(Cfg().ArqResp), "");
    // Hands the list over and leaves it empty, so that a response is not delivered twice.
    return std::exchange(avulsas_, {});
  }

 private:
  static std::string Caminho(const std::string& s) { return rtl::MapWindowsPath(s); }
  TVUDaTEFDTEFDial& Cfg() { return tef_.TEFArquivos(gp_); }

  // A complete response of another request found in the manager's answer file.
  void ColheAvulsa(const std::string& arqResp, const std::string& idAtual) {
    TVUDaTEFDArquivo resp;
    // A file that is missing or still being written is left untouched, to be tried at the next
    // poll.
    if (!LeArquivoTEF(arqResp, resp) || (!idAtual.empty() && resp.LeInformacao(1) == idAtual)) return;
    avulsas_.push_back(resp);
    rtl::DeleteFile(arqResp);
  }

  TVUDaTEFD& tef_;
  TVUDaTEFDTipo gp_;
  // Answer file returned by Troca and not yet deleted; empty when there is none.
  std::string recebida_;
  std::vector<TVUDaTEFDArquivo> avulsas_;
};

// A file beside the program unless the setting names one (a Windows path as the settings hold it).
std::string AoLadoDoPrograma(const std::string& nome, const char* padrao) {
  // Relative names are joined to the program's folder, not to the current directory, so the result
  // does not depend on where the program was started. An absolute path stands as it is.
  if (nome.empty()) return rtl::ExecFolder(rtl::ParamStr0()) + padrao;
  std::string c = rtl::MapWindowsPath(nome);
  return !c.empty() && c[0] == '/' ? c : rtl::ExecFolder(rtl::ParamStr0()) + c;
}

// What a manager asks of the operator, handed to the component's events: menus and fields to the
// events of that manager's client, or the manager's own pick when the host has none.
class InteracaoComponente : public TTEFInteracao {
 public:
  InteracaoComponente(TVUDaTEFD& tef, TVUDaTEFDTipo gp) : tef_(tef), gp_(gp) {}

  bool Aguarda(const std::string& fase, int segundosRestantes) override { return tef_.Aguarda(fase, segundosRestantes); }

  void Mensagem(const std::string& texto) override {
    tef_.ExibeMsg(TVUDaTEFDOperacaoMensagem::opmExibirMsgOperador, texto);
  }

  // Only CliSiTef and CliDTEF have a menu event. For the others, or with no handler set, the
  // answer is passo.escolha, the option the manager proposed.
  int Menu(const TTEFPasso& passo, bool& voltar) override {
    const TVUDaTEFDExibeMenu* evento = gp_ == TVUDaTEFDTipo::gpCliSiTef ? &tef_.TEFCliSiTef.OnExibeMenu
                                       : gp_ == TVUDaTEFDTipo::gpCliDTEF ? &tef_.TEFCliDTEF.OnExibeMenu
                                                                          : nullptr;
    if (evento == nullptr || !*evento) return passo.escolha;
    // Starts as cancelled: a handler that leaves item untouched cancels the menu instead of
    // choosing the first option.
    int item = -1;
    (*evento)(passo.texto, passo.opcoes, item, voltar);
    return item;
  }

  bool Campo(const TTEFPasso& passo, std::string& valor, bool& voltar) override {
    // Returning true with valor untouched accepts the value the manager already had in the field.
    if (gp_ != TVUDaTEFDTipo::gpCliSiTef || !tef_.TEFCliSiTef.OnObtemCampo) return true;  // the manager's own prompt
    static const std::pair<const char*, TVUDaTEFDCliSiTefOperacaoCampo> tipos[] = {
        {"tcString", TVUDaTEFDCliSiTefOperacaoCampo::tcString},   {"tcDouble", TVUDaTEFDCliSiTefOperacaoCampo::tcDouble},
        {"tcCMC7", TVUDaTEFDCliSiTefOperacaoCampo::tcCMC7},       {"tcBarCode", TVUDaTEFDCliSiTefOperacaoCampo::tcBarCode},
        {"tcStringMask", TVUDaTEFDCliSiTefOperacaoCampo::tcStringMask}};
    // A type name not in the table is asked for as plain text.
    auto operacao = TVUDaTEFDCliSiTefOperacaoCampo::tcString;
    for (const auto& [nome, op] : tipos)
      if (passo.tipoCampo == nome) operacao = op;
    bool digitado = true;
    // The handler starts from an empty value, not from the manager's current one.
    valor.clear();
    tef_.TEFCliSiTef.OnObtemCampo(passo.texto, passo.minimo, passo.maximo, static_cast<int>(operacao), operacao, valor,
                                  digitado, voltar);
    // A step back counts as nothing typed, so the library's buffer is not overwritten; the request
    // itself travels in voltar.
    return digitado && !voltar;
  }

  void QRCode(const std::string& dados) override {
    // The CliSiTef client hands QR codes to the host only when asked to; otherwise it shows them itself.
    if (gp_ == TVUDaTEFDTipo::gpCliSiTef &&
        tef_.TEFCliSiTef.Restricoes.find("DevolveStringQRCode=1") == std::string::npos)
      return;
    // Empty data is passed on as well, since it tells the host to take the code off the screen.
    if (tef_.OnExibeQRCode) tef_.OnExibeQRCode(dados);
  }

 private:
  TVUDaTEFD& tef_;
  TVUDaTEFDTipo gp_;
};

// Opens a connection for one request, sends it, checks the acknowledgement and leaves the rest of
// the conversation to AtendeCanal, which reaches the operator through interacao_. The channel is
// closed when Troca lets go of it.
class GerenciadorVeSPague : public GerenciadorPorRequisicao {
 public:
  explicit GerenciadorVeSPague(TVUDaTEFD& tef) : tef_(tef), interacao_(tef, TVUDaTEFDTipo::gpVeSPague) {}

  void Inicializar() override {}

  std::optional<TVUDaTEFDArquivo> Troca(const TVUDaTEFDArquivo& req, std::string& motivo) override {
    const auto& cfg = tef_.TEFVeSPague;
    // Milliseconds, with one second as the least: a setting of 0 gives 1000, and 7 gives 7000.
    const int espera = std::max(1, tef_.EsperaSTS) * 1000;
    std::string erro;
    auto canal = TTEFCanal::Conecta(cfg.EnderecoIP, cfg.Porta, espera, erro);
    // Set in advance for the failures up to the acknowledgement. It stays set after a success too,
    // so the caller must judge by the returned optional and not by motivo.
    motivo = "Gerenciador Padrão não está ativo";
    if (!canal) return std::nullopt;
    const std::string header = req.LeInformacao(0);
    try {
      canal->Envia(req);
      auto sts = canal->Recebe(espera);
      if (!sts || sts->LeInformacao(0) != header || sts->LeInformacao(1) != req.LeInformacao(1)) return std::nullopt;
    } catch (const ETEFCanal&) {
      // A channel that breaks before the acknowledgement is treated like a manager that did not
      // answer.
      return std::nullopt;
    }
    if (header == "CNF" || header == "NCN") return TVUDaTEFDArquivo();
    // The manager's own phases are the waits here (OnAguardaResp), as for a library.
    auto resp = AtendeCanal(*canal, header, interacao_, std::max(1, tef_.TempoEsperaResposta) * 1000);
    // A response with another identification is refused like a missing one.
    if (!resp || resp->LeInformacao(1) != req.LeInformacao(1)) {
      motivo = "Tempo esgotado aguardando a resposta do Gerenciador Padrão";
      return std::nullopt;
    }
    tef_.MudaEstadoResp(TVUDaTEFDRespEstado::respProcessando);
    return resp;
  }

  void AtivarGP() override {}

 private:
  TVUDaTEFD& tef_;
  InteracaoComponente interacao_;
};

// Keeps a loaded library and one handle in it. Inicializar must succeed before Troca or Finaliza,
// which throw when there is no handle. Confirmations go straight to TEFFinalizar, so it does not
// derive from GerenciadorPorRequisicao.
class GerenciadorBiblioteca : public TVUDaTEFDGerenciador {
 public:
  GerenciadorBiblioteca(TVUDaTEFD& tef, TVUDaTEFDTipo gp) : tef_(tef), gp_(gp), interacao_(tef, gp) {}
  ~GerenciadorBiblioteca() override { Libera(); }

  void Inicializar() override {
    const TVUDaTEFDBibliotecaTEF& cfg = tef_.TEFBiblioteca(gp_);
    // There is no default library name: an unset one gives the program's folder, which dlopen
    // refuses, and Carrega throws.
    const std::string caminho = AoLadoDoPrograma(cfg.NomeBiblioteca, "");
    // With an unchanged path the library and its handle are kept, and TEFIniciar below is just
    // called again with the current settings.
    if (caminho != caminho_) Carrega(caminho);
    std::string config = "ArqRoteiro=" + AoLadoDoPrograma(cfg.ArqRoteiro, "RoteiroTEF.txt") + "\n" +
                         "ArqDiario=" + AoLadoDoPrograma(cfg.ArqDiario, "DiarioTEF.txt") + "\n";
    // Line breaks in a value become blanks, because a newline would start a setting of its own in
    // the "NAME=value" text.
    auto linha = [&config](const char* nome, std::string valor) {
      for (char& c : valor)
        if (c == '\n' || c == '\r') c = ' ';
      config += std::string(nome) + "=" + valor + "\n";
    };
    if (gp_ == TVUDaTEFDTipo::gpCliSiTef) {
      const auto& c = tef_.TEFCliSiTef;
      linha("EnderecoIP", c.EnderecoIP);
      linha("CodigoLoja", c.CodigoLoja);
      linha("NumeroTerminal", c.NumeroTerminal);
      linha("Operador", c.Operador);
      linha("ArqLog", c.ArqLog);
      linha("Restricoes", c.Restricoes);
      linha("CNPJEstabelecimento", c.CNPJEstabelecimento);
      linha("CNPJSoftwareHouse", c.CNPJSoftwareHouse);
    }
    linha("NomeAplicacao", tef_.Identificacao.NomeAplicacao);
    linha("VersaoAplicacao", tef_.Identificacao.VersaoAplicacao);
    if (iniciar_(h_, config.c_str()) != 1) throw EVUDaTEFDErro(Texto(erro_));
  }

  std::optional<TVUDaTEFDArquivo> Troca(const TVUDaTEFDArquivo& req, std::string& motivo) override {
    if (h_ == nullptr) throw EVUDaTEFDErro("Gerenciador TEF " + NomeTipoTEF(gp_) + " não inicializado");
    TTEFHost host{};
    // The callbacks capture nothing, as C function pointers require; they find the object through
    // contexto. It points to a member, and host is a local, so both outlive the call to
    // TEFTransacao.
    host.contexto = &interacao_;
    host.Aguarda = [](void* c, const char* fase, int segundos) {
      // Null texts become empty here and in the callbacks below, since a std::string cannot be
      // built from a null pointer.
      return static_cast<TTEFInteracao*>(c)->Aguarda(fase ? fase : "", segundos) ? 1 : 0;
    };
    host.Mensagem = [](void* c, const char* texto) { static_cast<TTEFInteracao*>(c)->Mensagem(texto ? texto : ""); };
    host.Menu = [](void* c, const char* titulo, const char* const* opcoes, int n, int padrao, int* voltar) {
      TTEFPasso p;
      p.tipo = TTEFPasso::Tipo::Menu;
      p.texto = titulo ? titulo : "";
      for (int i = 0; i < n; ++i) p.opcoes.emplace_back(opcoes[i] ? opcoes[i] : "");
      // The manager's proposal travels as escolha, which InteracaoComponente::Menu returns when
      // there is no handler.
      p.escolha = padrao;
      bool v = false;
      int r = static_cast<TTEFInteracao*>(c)->Menu(p, v);
      // The interaction works with a bool and the library with an int that may be absent, hence
      // the local and the test.
      if (voltar) *voltar = v ? 1 : 0;
      return r;
    };
    host.Campo = [](void* c, const char* titulo, int minimo, int maximo, const char* tipo, char* valor, int tamanho,
                    int* voltar) {
      TTEFPasso p;
      p.tipo = TTEFPasso::Tipo::Campo;
      p.texto = titulo ? titulo : "";
      p.minimo = minimo;
      p.maximo = maximo;
      p.tipoCampo = tipo ? tipo : "";
      std::string v = valor ? valor : "";
      bool volta = false;
      bool ok = static_cast<TTEFInteracao*>(c)->Campo(p, v, volta);
      if (voltar) *voltar = volta ? 1 : 0;
      if (ok && valor && tamanho > 0) {
        // Counts bytes and leaves room for the terminator: with tamanho 5, "123456" is stored as
        // "1234".
        std::size_t n = std::min(v.size(), static_cast<std::size_t>(tamanho - 1));
        v.copy(valor, n);
        valor[n] = '\0';
      }
      return ok ? 1 : 0;
    };
    host.QRCode = [](void* c, const char* dados) { static_cast<TTEFInteracao*>(c)->QRCode(dados ? dados : ""); };
    const std::string texto = req.Texto();
    if (transacao_(h_, texto.c_str(), &host) != 1) {
      motivo = Texto(erro_);
      return std::nullopt;
    }
    TVUDaTEFDArquivo resp;
    // Texto copies the response at once, because the library's pointer holds only until the next
    // call on the handle. Carrega then refuses a text without its end mark.
    if (!resp.Carrega(Texto(resposta_))) {
      motivo = "Resposta do gerenciador TEF " + NomeTipoTEF(gp_) + " incompleta";
      return std::nullopt;
    }
    tef_.MudaEstadoResp(TVUDaTEFDRespEstado::respProcessando);
    return resp;
  }

  void Finaliza(const TVUDaTEFDResp& resp, bool confirma) override {
    if (h_ == nullptr) throw EVUDaTEFDErro("Gerenciador TEF " + NomeTipoTEF(gp_) + " não inicializado");
    if (finalizar_(h_, resp.Finalizacao().c_str(), resp.NSU().c_str(), resp.Rede().c_str(), confirma ? 1 : 0) != 1)
      throw EVUDaTEFDErro(Texto(erro_));
  }

  void AtivarGP() override {}

 private:
  // Gives an empty string when there is no function, no handle or no text, so that error messages
  // can be built without checking.
  std::string Texto(TEFTextoFn f) const {
    const char* t = f != nullptr && h_ != nullptr ? f(h_) : nullptr;
    return t != nullptr ? std::string(t) : std::string();
  }

  // The library at that path, opened as it is: the loader's search path is never consulted.
  void Carrega(const std::string& caminho) {
    // The previous library goes first and caminho_ is cleared with it, so after a failed load the
    // next Inicializar tries again.
    Libera();
    const std::string nome = NomeTipoTEF(gp_);
    // Clears an older loader error, so that the message read below belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a transaction;
    // RTLD_LOCAL keeps the library's symbols from being used by others loaded later.
    void* lib = dlopen(caminho.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
      const char* e = dlerror();
      throw EVUDaTEFDErro("Biblioteca do gerenciador TEF " + nome + " não carregada: " + (e ? e : caminho));
    }
    lib_ = lib;
    // A missing function undoes the load before throwing. No handle exists yet, so Libera just
    // closes the library. The message uses nome and the caller's caminho, which Libera does not
    // clear.
    auto funcao = [&](const char* f) {
      void* p = dlsym(lib_, f);
      if (p == nullptr) {
        Libera();
        throw EVUDaTEFDErro("Biblioteca do gerenciador TEF " + nome + " sem a função " + f + ": " + caminho);
      }
      return p;
    };
    auto criar = reinterpret_cast<TEFCriarFn>(funcao("TEFCriar"));
    destruir_ = reinterpret_cast<TEFDestruirFn>(funcao("TEFDestruir"));
    iniciar_ = reinterpret_cast<TEFIniciarFn>(funcao("TEFIniciar"));
    transacao_ = reinterpret_cast<TEFTransacaoFn>(funcao("TEFTransacao"));
    finalizar_ = reinterpret_cast<TEFFinalizarFn>(funcao("TEFFinalizar"));
    resposta_ = reinterpret_cast<TEFTextoFn>(funcao("TEFUltimaResposta"));
    erro_ = reinterpret_cast<TEFTextoFn>(funcao("TEFUltimoErro"));
    h_ = criar();
    if (h_ == nullptr) {
      Libera();
      throw EVUDaTEFDErro("Biblioteca do gerenciador TEF " + nome + " não iniciou: " + caminho);
    }
    // Set last, so that a stored path stands for a library with its functions found and a live
    // handle.
    caminho_ = caminho;
  }

  void Libera() {
    // The handle goes before dlclose, because the code that destroys it lives in the library.
    if (h_ != nullptr && destruir_ != nullptr) destruir_(h_);
    h_ = nullptr;
    if (lib_ != nullptr) dlclose(lib_);
    lib_ = nullptr;
    caminho_.clear();
  }

  TVUDaTEFD& tef_;
  TVUDaTEFDTipo gp_;
  InteracaoComponente interacao_;
  std::string caminho_;
  void* lib_ = nullptr;
  // Not null from a successful Carrega until Libera; Troca, Finaliza and Texto test it before
  // calling the library.
  void* h_ = nullptr;
  // These pointers lead into lib_ and hold only while it is open. Libera does not reset them, so
  // h_ is what tells whether they may be used.
  TEFDestruirFn destruir_ = nullptr;
  TEFIniciarFn iniciar_ = nullptr;
  TEFTransacaoFn transacao_ = nullptr;
  TEFFinalizarFn finalizar_ = nullptr;
  TEFTextoFn resposta_ = nullptr, erro_ = nullptr;
};

}  // namespace

// The means of exchange, not the manager's name, picks the class. The result is null for a kind
// with no means, so the caller must check it. The manager keeps a reference to tef, which must
// outlive it.
std::unique_ptr<TVUDaTEFDGerenciador> NovoGerenciador(TVUDaTEFD& tef, TVUDaTEFDTipo gp) {
  switch (TVUDaTEFD::Meio(gp)) {
    case TVUDaTEFD::TMeio::Arquivos:
      return std::make_unique<GerenciadorDial>(tef, gp);
    case TVUDaTEFD::TMeio::TCP:
      return std::make_unique<GerenciadorVeSPague>(tef);
    case TVUDaTEFD::TMeio::Biblioteca:
      return std::make_unique<GerenciadorBiblioteca>(tef, gp);
    case TVUDaTEFD::TMeio::Nenhum:
      break;
  }
  return nullptr;
}

}  // namespace platform::devices
