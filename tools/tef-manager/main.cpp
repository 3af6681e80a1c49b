// A stand-in for the store's TEF manager program, for tests and the demo: it takes the requests the
// TEF component writes, acknowledges them with a status file and answers them as its script says
// (see platform/devices/TVUDaTEFDRoteiro.h), keeping a journal of what it did.
//
//   tef-manager --roteiro FILE (--pasta DIR | --req FILE --resp FILE --sts FILE) [--diario FILE]
//               [--intervalo MS]
//   tef-manager --roteiro FILE --porta N --diario FILE
//
// --pasta DIR stands for DIR/req/intpos.001, DIR/resp/intpos.001, DIR/resp/intpos.sts and the
// journal DIR/diario.txt. The manager's own screens (menus, prompts) are answered from the script.
// --porta plays the manager that works over TCP (VeSPague) on 127.0.0.1:N instead, one connection a
// request (see platform/devices/TVUDaTEFDTroca.h): its waits, messages, menus, prompts and QR codes
// go to the component. Ends on SIGTERM or SIGINT.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "platform/devices/TVUDaTEFDRoteiro.h"
#include "platform/devices/TVUDaTEFDTroca.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"

namespace fs = std::filesystem;
namespace dev = platform::devices;
namespace rtl = platform::rtl;

namespace {

std::atomic<bool> parar{false};

void AoSinal(int) { parar = true; }

// The manager's own operator: it picks what the script says.
class OperadorDoRoteiro : public dev::TTEFInteracao {
 public:
  bool Aguarda(const std::string&, int) override { return parar; }
  void Mensagem(const std::string&) override {}
  int Menu(const dev::TTEFPasso& passo, bool&) override { return passo.escolha; }
  bool Campo(const dev::TTEFPasso&, std::string&, bool&) override { return true; }
  void QRCode(const std::string&) override {}
};

void Dorme(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The response goes where the client reads it once the previous one was taken away.
void EscreveResposta(const std::string& caminho, const dev::TVUDaTEFDArquivo& resp, int escritaLentaMs) {
  while (!parar && fs::exists(caminho)) Dorme(20);
  if (parar) return;
  if (escritaLentaMs <= 0) {
    dev::GravaArquivoTEF(caminho, resp);
    return;
  }
  std::string bytes = rtl::Utf8ToWin1252(resp.Texto());
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
  f.flush();
  Dorme(escritaLentaMs);
  f.write(bytes.data() + bytes.size() / 2, static_cast<std::streamsize>(bytes.size() - bytes.size() / 2));
  f.flush();
}

// One request of a connection: acknowledged (unless the script says the manager is absent), played
// with the component answering the manager's screens, the response sent.
void AtendeConexao(dev::TTEFGerenciadorRoteiro& gerenciador, int fd) {
  dev::TTEFCanal canal(fd);
  try {
    auto pedido = canal.Recebe(5000);
    if (!pedido) return;
    const std::string header = pedido->LeInformacao(0);
    dev::TVUDaTEFDArquivo status;
    status.GravaInformacao(0, 0, header);
    status.GravaInformacao(1, 0, pedido->LeInformacao(1));
    if (header == "CNF" || header == "NCN") {
      gerenciador.Finaliza(pedido->LeInformacao(27), pedido->LeInformacao(12), pedido->LeInformacao(10), header == "CNF");
      canal.Envia(status);
      return;
    }
    const dev::TTEFBloco* bloco = gerenciador.Proximo(header);
    if (bloco && bloco->desfecho == dev::TTEFBloco::Desfecho::SemStatus) {
      OperadorDoRoteiro operador;
      gerenciador.Responde(*pedido, operador);
      return;
    }
    canal.Envia(status);
    dev::TTEFInteracaoCanal componente(canal);
    auto resposta = gerenciador.Responde(*pedido, componente);
    if (resposta) canal.Envia(*resposta);
  } catch (const dev::ETEFCanal& e) {
    std::cerr << "tef-manager: " << e.Message() << "\n";
  }
}

int ServeTCP(dev::TTEFGerenciadorRoteiro& gerenciador, int porta) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int um = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(porta));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 8) != 0) {
    std::cerr << "tef-manager: porta " << porta << " indisponível\n";
    if (s >= 0) ::close(s);
    return 1;
  }
  while (!parar) {
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 100) != 1) continue;
    int c = ::accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
    if (c >= 0) AtendeConexao(gerenciador, c);
  }
  ::close(s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string roteiro, req, resp, sts, diario;
  int intervaloMs = 20, porta = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--roteiro") roteiro = v;
    else if (a == "--pasta") {
      req = v + "/req/intpos.001";
      resp = v + "/resp/intpos.001";
      sts = v + "/resp/intpos.sts";
      if (diario.empty()) diario = v + "/diario.txt";
    } else if (a == "--req") req = v;
    else if (a == "--resp") resp = v;
    else if (a == "--sts") sts = v;
    else if (a == "--diario") diario = v;
    else if (a == "--porta") porta = rtl::StrToIntDef(v, 0);
    else if (a == "--intervalo") intervaloMs = std::max(1, rtl::StrToIntDef(v, 20));
    else {
      std::cerr << "tef-manager: opção desconhecida " << a << "\n";
      return 2;
    }
  }
  if (porta > 0 && !roteiro.empty() && !diario.empty()) {
    std::signal(SIGTERM, AoSinal);
    std::signal(SIGINT, AoSinal);
    try {
      dev::TTEFGerenciadorRoteiro gerenciador(dev::TTEFRoteiro::LeArquivo(roteiro), diario);
      return ServeTCP(gerenciador, porta);
    } catch (const std::exception& e) {
      std::cerr << "tef-manager: " << e.what() << "\n";
      return 1;
    }
  }
  if (roteiro.empty() || req.empty() || resp.empty() || sts.empty()) {
    std::cerr << "uso: tef-manager --roteiro ARQ (--pasta DIR | --req ARQ --resp ARQ --sts ARQ) [--diario ARQ]\n"
                 "     tef-manager --roteiro ARQ --porta N --diario ARQ\n";
    return 2;
  }
  if (diario.empty()) diario = fs::path(resp).parent_path() / "diario.txt";
  std::signal(SIGTERM, AoSinal);
  std::signal(SIGINT, AoSinal);
  try {
    std::error_code ec;
    fs::create_directories(fs::path(req).parent_path(), ec);
    fs::create_directories(fs::path(resp).parent_path(), ec);
    fs::create_directories(fs::path(sts).parent_path(), ec);
    dev::TTEFGerenciadorRoteiro gerenciador(dev::TTEFRoteiro::LeArquivo(roteiro), diario);
    OperadorDoRoteiro operador;
    while (!parar) {
      dev::TVUDaTEFDArquivo pedido;
      if (!dev::LeArquivoTEF(req, pedido)) {
        Dorme(intervaloMs);
        continue;
      }
      fs::remove(req, ec);
      const std::string header = pedido.LeInformacao(0);
      dev::TVUDaTEFDArquivo status;
      status.GravaInformacao(0, 0, header);
      status.GravaInformacao(1, 0, pedido.LeInformacao(1));
      if (header == "CNF" || header == "NCN") {
        gerenciador.Finaliza(pedido.LeInformacao(27), pedido.LeInformacao(12), pedido.LeInformacao(10), header == "CNF");
        dev::GravaArquivoTEF(sts, status);
        continue;
      }
      const dev::TTEFBloco* bloco = gerenciador.Proximo(header);
      if (!bloco || bloco->desfecho != dev::TTEFBloco::Desfecho::SemStatus) dev::GravaArquivoTEF(sts, status);
      auto resposta = gerenciador.Responde(pedido, operador);
      if (resposta) EscreveResposta(resp, *resposta, bloco ? bloco->escritaLentaMs : 0);
    }
  } catch (const std::exception& e) {
    std::cerr << "tef-manager: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
