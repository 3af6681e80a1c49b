// A checkout scale on a pseudo-terminal: the port "COMn" points at the terminal's slave side, and a
// thread answers each request byte (ENQ, or the "S11" request) with the answer set by the test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/devices/TVUDaDevice.h"

namespace testsupport {

class BalancaPty {
 public:
  // porta: the "COMn" name the program will open.
  explicit BalancaPty(const std::string& porta) {
    mestre_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (mestre_ < 0 || ::grantpt(mestre_) != 0 || ::unlockpt(mestre_) != 0)
      throw std::runtime_error("pseudo-terminal indisponível");
    platform::devices::DefinirCaminhoPorta(porta, ::ptsname(mestre_));
    thread_ = std::thread([this] { Atende(); });
  }
  ~BalancaPty() {
    parar_ = true;
    thread_.join();
    ::close(mestre_);
  }
  BalancaPty(const BalancaPty&) = delete;
  BalancaPty& operator=(const BalancaPty&) = delete;

  // What the scale sends for each request; empty: it stays silent.
  void Responde(const std::string& resposta) {
    std::lock_guard<std::mutex> g(m_);
    resposta_ = resposta;
  }
  int Pedidos() const { return pedidos_; }

 private:
  void Atende() {
    while (!parar_) {
      pollfd pf{mestre_, POLLIN, 0};
      if (::poll(&pf, 1, 50) <= 0) continue;
      char buf[64];
      ssize_t n = ::read(mestre_, buf, sizeof buf);
      if (n <= 0) continue;
      std::string pedido(buf, static_cast<std::size_t>(n));
      if (pedido.find('\x05') == std::string::npos && pedido.find("S11") == std::string::npos) continue;
      ++pedidos_;
      std::string r;
      {
        std::lock_guard<std::mutex> g(m_);
        r = resposta_;
      }
      if (!r.empty() && ::write(mestre_, r.data(), r.size()) < 0) continue;
    }
  }

  int mestre_ = -1;
  std::thread thread_;
  std::atomic<bool> parar_{false};
  std::atomic<int> pedidos_{0};
  std::mutex m_;
  std::string resposta_;
};

}  // namespace testsupport
