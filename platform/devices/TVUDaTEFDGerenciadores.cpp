// The TEF component's managers.
//
// File exchange: the request is written to ArqTemp and renamed to ArqReq; the manager acknowledges it
// with a status file (ArqSTS) holding the request's header and identification, then answers in
// ArqResp. A response counts only once complete; it stays in ArqResp until the component has kept
// it. CNF and NCN are acknowledged by the status file alone.
//
// In-process: the script of TEFCliSiTef.ArqRoteiro is played as the manager, its menus, prompts,
// waits, messages and QR codes going to the component's events.
#include "platform/devices/TVUDaTEFDGerenciadores.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/devices/TVUDaTEFDRoteiro.h"
#include "platform/os/Process.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"

namespace platform::devices {

namespace rtl = platform::rtl;

namespace {

using Relogio = std::chrono::steady_clock;

int SegundosAte(Relogio::time_point fim) {
  double s = std::chrono::duration<double>(fim - Relogio::now()).count();
  return s <= 0 ? 0 : static_cast<int>(std::ceil(s));
}

class GerenciadorDial : public TVUDaTEFDGerenciador {
 public:
  explicit GerenciadorDial(TVUDaTEFD& tef) : tef_(tef) {}

  void Inicializar() override {
    // A request of ours the manager never took belongs to a run that is over.
    rtl::DeleteFile(Caminho(tef_.TEFDial.ArqReq));
    rtl::DeleteFile(Caminho(tef_.TEFDial.ArqTemp));
  }

  std::optional<TVUDaTEFDArquivo> Troca(const TVUDaTEFDArquivo& req, std::string& motivo) override {
    const auto& cfg = tef_.TEFDial;
    const std::string arqReq = Caminho(cfg.ArqReq), arqTemp = Caminho(cfg.ArqTemp), arqSts = Caminho(cfg.ArqSTS),
                      arqResp = Caminho(cfg.ArqResp);
    const std::string header = req.LeInformacao(0), id = req.LeInformacao(1);
    rtl::DeleteFile(arqSts);
    try {
      GravaArquivoTEF(arqTemp, req);
    } catch (const rtl::EInOutError& e) {
      throw EVUDaTEFDErro("Não foi possível gravar a requisição TEF: " + e.Message());
    }
    if (!rtl::RenameFile(arqTemp, arqReq)) {
      rtl::DeleteFile(arqTemp);
      throw EVUDaTEFDErro("Não foi possível gravar a requisição TEF em " + arqReq);
    }

    auto fim = Relogio::now() + std::chrono::seconds(tef_.EsperaSTS);
    while (true) {
      TVUDaTEFDArquivo sts;
      if (LeArquivoTEF(arqSts, sts) && sts.LeInformacao(1) == id && sts.LeInformacao(0) == header) {
        rtl::DeleteFile(arqSts);
        break;
      }
      ColheAvulsa(arqResp, id);
      if (Relogio::now() >= fim || tef_.Aguarda(cfg.ArqSTS, SegundosAte(fim))) {
        bool esgotado = Relogio::now() >= fim;
        rtl::DeleteFile(arqReq);
        motivo = esgotado ? "Gerenciador Padrão não está ativo" : "Operação TEF interrompida";
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (header == "CNF" || header == "NCN") return TVUDaTEFDArquivo();

    tef_.MudaEstadoResp(TVUDaTEFDRespEstado::respAguardandoResposta);
    fim = Relogio::now() + std::chrono::seconds(tef_.TempoEsperaResposta);
    while (true) {
      TVUDaTEFDArquivo resp;
      if (LeArquivoTEF(arqResp, resp)) {
        if (resp.LeInformacao(1) == id && resp.LeInformacao(0) == header) {
          tef_.MudaEstadoResp(TVUDaTEFDRespEstado::respProcessando);
          recebida_ = arqResp;
          return resp;
        }
        avulsas_.push_back(resp);
        rtl::DeleteFile(arqResp);
      }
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
    if (!recebida_.empty()) rtl::DeleteFile(recebida_);
    recebida_.clear();
  }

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

  void AtivarGP() override {
    std::string exe = Caminho(tef_.TEFDial.GPExeName);
    if (access(exe.c_str(), X_OK) != 0) throw EVUDaTEFDErro("Gerenciador Padrão não encontrado: " + exe);
    if (platform::os::RunProgram({exe}, false) != 0) throw EVUDaTEFDErro("Gerenciador Padrão não pôde ser ativado: " + exe);
  }

  std::vector<TVUDaTEFDArquivo> RespostasAvulsas() override {
    ColheAvulsa(Caminho(tef_.TEFDial.ArqResp), "");
    return std::exchange(avulsas_, {});
  }

 private:
  static std::string Caminho(const std::string& s) { return rtl::MapWindowsPath(s); }

  // A complete response of another request found in the manager's answer file.
  void ColheAvulsa(const std::string& arqResp, const std::string& idAtual) {
    TVUDaTEFDArquivo resp;
    if (!LeArquivoTEF(arqResp, resp) || (!idAtual.empty() && resp.LeInformacao(1) == idAtual)) return;
    avulsas_.push_back(resp);
    rtl::DeleteFile(arqResp);
  }

  // Identification of a confirmation: its own sequence, apart from the component's requests.
  int NovoId() { return 900000 + (++confirmacoes_ % 100000); }

  TVUDaTEFD& tef_;
  std::string recebida_;
  std::vector<TVUDaTEFDArquivo> avulsas_;
  int confirmacoes_ = static_cast<int>(Relogio::now().time_since_epoch().count() % 50000);
};

class GerenciadorRoteiro : public TVUDaTEFDGerenciador, private TTEFInteracao {
 public:
  explicit GerenciadorRoteiro(TVUDaTEFD& tef) : tef_(tef) {}

  void Inicializar() override {
    const auto& cfg = tef_.TEFCliSiTef;
    std::string exec = rtl::ExecFolder(rtl::ParamStr0());
    std::string roteiro = cfg.ArqRoteiro.empty() ? exec + "RoteiroTEF.txt" : rtl::MapWindowsPath(cfg.ArqRoteiro);
    std::string diario = cfg.ArqDiario.empty() ? exec + "DiarioTEF.txt" : rtl::MapWindowsPath(cfg.ArqDiario);
    try {
      gerenciador_ = std::make_unique<TTEFGerenciadorRoteiro>(TTEFRoteiro::LeArquivo(roteiro), diario);
    } catch (const ETEFRoteiro& e) {
      gerenciador_.reset();
      throw EVUDaTEFDErro(e.Message());
    }
  }

  std::optional<TVUDaTEFDArquivo> Troca(const TVUDaTEFDArquivo& req, std::string& motivo) override {
    if (!gerenciador_) throw EVUDaTEFDErro("Gerenciador Padrão não inicializado");
    // No file answer is awaited here: the waits are the manager's phases (OnAguardaResp).
    const TTEFBloco* bloco = nullptr;
    auto resp = gerenciador_->Responde(req, *this, &bloco);
    if (!resp)
      motivo = bloco && bloco->desfecho == TTEFBloco::Desfecho::SemStatus
                   ? "Gerenciador Padrão não está ativo"
                   : "Tempo esgotado aguardando a resposta do Gerenciador Padrão";
    else
      tef_.MudaEstadoResp(TVUDaTEFDRespEstado::respProcessando);
    return resp;
  }

  void Finaliza(const TVUDaTEFDResp& resp, bool confirma) override {
    if (!gerenciador_) throw EVUDaTEFDErro("Gerenciador Padrão não inicializado");
    try {
      gerenciador_->Finaliza(resp.Finalizacao(), resp.NSU(), resp.Rede(), confirma);
    } catch (const ETEFRoteiro& e) {
      throw EVUDaTEFDErro(e.Message());
    }
  }

  void AtivarGP() override {}

 private:
  bool Aguarda(const std::string& fase, int segundosRestantes) override { return tef_.Aguarda(fase, segundosRestantes); }

  void Mensagem(const std::string& texto) override {
    tef_.ExibeMsg(TVUDaTEFDOperacaoMensagem::opmExibirMsgOperador, texto);
  }

  int Menu(const TTEFPasso& passo, bool& voltar) override {
    int item = -1;
    if (tef_.TEFCliSiTef.OnExibeMenu) tef_.TEFCliSiTef.OnExibeMenu(passo.texto, passo.opcoes, item, voltar);
    return item;
  }

  bool Campo(const TTEFPasso& passo, std::string& valor, bool& voltar) override {
    if (!tef_.TEFCliSiTef.OnObtemCampo) return false;
    static const std::pair<const char*, TVUDaTEFDCliSiTefOperacaoCampo> tipos[] = {
        {"tcString", TVUDaTEFDCliSiTefOperacaoCampo::tcString},   {"tcDouble", TVUDaTEFDCliSiTefOperacaoCampo::tcDouble},
        {"tcCMC7", TVUDaTEFDCliSiTefOperacaoCampo::tcCMC7},       {"tcBarCode", TVUDaTEFDCliSiTefOperacaoCampo::tcBarCode},
        {"tcStringMask", TVUDaTEFDCliSiTefOperacaoCampo::tcStringMask}};
    auto operacao = TVUDaTEFDCliSiTefOperacaoCampo::tcString;
    for (const auto& [nome, op] : tipos)
      if (passo.tipoCampo == nome) operacao = op;
    bool digitado = true;
    valor.clear();
    tef_.TEFCliSiTef.OnObtemCampo(passo.texto, passo.minimo, passo.maximo, static_cast<int>(operacao), operacao, valor,
                                  digitado, voltar);
    return digitado && !voltar;
  }

  void QRCode(const std::string& dados) override {
    // The manager hands QR codes to the host only when asked to; otherwise it shows them itself.
    if (tef_.TEFCliSiTef.Restricoes.find("DevolveStringQRCode=1") == std::string::npos) return;
    if (tef_.OnExibeQRCode) tef_.OnExibeQRCode(dados);
  }

  TVUDaTEFD& tef_;
  std::unique_ptr<TTEFGerenciadorRoteiro> gerenciador_;
};

}  // namespace

std::unique_ptr<TVUDaTEFDGerenciador> NovoGerenciadorDial(TVUDaTEFD& tef) {
  return std::make_unique<GerenciadorDial>(tef);
}

std::unique_ptr<TVUDaTEFDGerenciador> NovoGerenciadorRoteiro(TVUDaTEFD& tef) {
  return std::make_unique<GerenciadorRoteiro>(tef);
}

}  // namespace platform::devices
