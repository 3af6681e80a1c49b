/*
 * Plays the client side of a Unix stream socket that accepts finger images. The constructor
 * retries until the listener answers or time runs out, so a constructed object holds a connected
 * socket, which the destructor closes. Images can then be sent one after another on that
 * connection.
 */
#include "tools/fingerprint/LeitorVirtual.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tools::fingerprint {

TDedoVirtual::TDedoVirtual(const std::string& socket, int ms) {
  sockaddr_un endereco{};
  endereco.sun_family = AF_UNIX;
  // Equality is refused too, since the terminating zero needs a place.
  if (socket.size() >= sizeof endereco.sun_path) throw std::runtime_error("caminho de socket longo demais: " + socket);
  std::memcpy(endereco.sun_path, socket.c_str(), socket.size() + 1);
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // Each attempt gets a new socket, because one whose connect failed is not portably reusable.
    // At least one attempt is made, even with ms at 0.
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0) return;
    // Saved before close, which may overwrite errno.
    const int erro = errno;
    ::close(fd_);
    fd_ = -1;
    if (std::chrono::steady_clock::now() >= limite)
      throw std::runtime_error("leitor virtual não encontrado em " + socket + ": " + std::strerror(erro));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TDedoVirtual::~TDedoVirtual() {
  if (fd_ >= 0) ::close(fd_);
}

void TDedoVirtual::Envia(const std::vector<unsigned char>& pontos, int largura, int altura) {
  const int32_t cabecalho[2] = {largura, altura};
  std::string dados(reinterpret_cast<const char*>(cabecalho), sizeof cabecalho);
  dados.append(pontos.begin(), pontos.end());
  std::size_t feito = 0;
  while (feito < dados.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process. A send may take just part of the data, so the loop goes on from feito.
    ssize_t n = ::send(fd_, dados.data() + feito, dados.size() - feito, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error(std::string("envio ao leitor virtual: ") + std::strerror(errno));
    feito += static_cast<std::size_t>(n);
  }
}

}  // namespace tools::fingerprint
