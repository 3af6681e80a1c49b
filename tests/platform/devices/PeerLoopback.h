// A TCP peer on loopback that keeps what it receives and can answer the printer's status queries.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class PeerLoopback {
 public:
  // resposta: sent back for each status query (DLE EOT n) received; empty for a peer that never answers.
  explicit PeerLoopback(std::string resposta = "");
  ~PeerLoopback();
  int Porta() const { return porta_; }
  // Waits until the connections so far are closed, then gives every byte received.
  std::string Recebido();
  void Parar();
  // Connections accepted so far.
  int Conexoes() const { return aceitas_; }

 private:
  void Rodar();
  bool Ocupado() const;
  int escuta_ = -1;
  int porta_ = 0;
  std::string resposta_;
  std::atomic<bool> parar_{false};
  std::atomic<int> abertas_{0};
  std::atomic<int> aceitas_{0};
  std::mutex mutex_;
  std::string recebido_;
  std::thread thread_;
};

}  // namespace testsupport
