/*
 * Listens on a loopback port and serves one connection at a time on its own thread, adding what
 * arrives to a buffer shared under a mutex. Atomic counters let the reading side tell when the
 * traffic is over, and Parar ends the thread before the socket goes.
 */
#include "tests/platform/devices/PeerLoopback.h"

#include <chrono>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

PeerLoopback::PeerLoopback(std::string resposta) : resposta_(std::move(resposta)) {
  escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(escuta_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(escuta_, 4);
  // Port 0 in the bind lets the system choose a free port, and getsockname then tells which.
  socklen_t len = sizeof a;
  ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &len);
  porta_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { Rodar(); });
}

PeerLoopback::~PeerLoopback() { Parar(); }

void PeerLoopback::Parar() {
  parar_ = true;
  if (thread_.joinable()) thread_.join();
  // Closed only after the join, since Rodar polls this descriptor until it ends; -1 makes a second
  // call harmless.
  if (escuta_ >= 0) ::close(escuta_);
  escuta_ = -1;
}

void PeerLoopback::Rodar() {
  while (!parar_) {
    pollfd pf{escuta_, POLLIN, 0};
    if (::poll(&pf, 1, 50) <= 0) continue;
    // Counted open before accept, so that Recebido never sees neither a pending nor an open connection.
    ++abertas_;
    int c = ::accept(escuta_, nullptr, nullptr);
    if (c < 0) {
      --abertas_;
      continue;
    }
    ++aceitas_;
    std::string pedaco;
    for (;;) {
      pollfd pc{c, POLLIN, 0};
      int r = ::poll(&pc, 1, 50);
      if (r == 0) {
        // A stop is noticed only in a quiet 50 ms, so bytes already waiting are read first.
        if (parar_) break;
        continue;
      }
      char buf[4096];
      ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      std::string novo(buf, static_cast<std::size_t>(n));
      {
        std::lock_guard<std::mutex> g(mutex_);
        recebido_ += novo;
      }
      if (!resposta_.empty())
        for (std::size_t p = novo.find("\x10\x04"); p != std::string::npos; p = novo.find("\x10\x04", p + 2))
          (void)!::write(c, resposta_.data(), resposta_.size());
    }
    ::close(c);
    --abertas_;
  }
}

bool PeerLoopback::Ocupado() const {
  // A connection the client has already closed can still wait in the listen queue: look there first.
  pollfd pf{escuta_, POLLIN, 0};
  bool pendente = ::poll(&pf, 1, 0) > 0;
  return pendente || abertas_ > 0 || aceitas_ == 0;
}

std::string PeerLoopback::Recebido() {
  // At most 250 waits of 20 ms, about 5 s; then whatever has arrived is returned.
  for (int i = 0; i < 250 && Ocupado(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::lock_guard<std::mutex> g(mutex_);
  return recebido_;
}

}  // namespace testsupport
