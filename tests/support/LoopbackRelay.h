// A TCP relay on loopback between clients and a server's port that a test can cut: the connections a
// client believes are to the server go through it, so that a test can lose the link at a chosen moment
// (right after a commit, with a commit's answer in flight, before a request reaches the server).
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testsupport {

class LoopbackRelay {
 public:
  explicit LoopbackRelay(int serverPort);
  ~LoopbackRelay();
  LoopbackRelay(const LoopbackRelay&) = delete;
  LoopbackRelay& operator=(const LoopbackRelay&) = delete;

  int Port() const { return port_; }
  // Closes every relayed connection now (returns once they are closed).
  void Cut();
  // While refusing, a new connection is closed as soon as it is accepted.
  void Refuse(bool refusing) { refusing_ = refusing; }
  // The server's next bytes are dropped and every connection closed: what the server answered never
  // arrives.
  void CutAtNextAnswer() { cutAtAnswer_ = true; }
  // The client's next bytes are dropped and every connection closed: the request never reaches the
  // server.
  void CutAtNextRequest() { cutAtRequest_ = true; }
  // Connections accepted so far.
  int Accepted() const { return accepted_; }

 private:
  void Run();
  int serverPort_;
  int port_ = 0;
  int listen_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stop_{false}, refusing_{false}, cutAtAnswer_{false}, cutAtRequest_{false};
  std::atomic<int> accepted_{0};
  std::mutex mutex_;
  std::condition_variable cv_;
  int cutRequested_ = 0, cutDone_ = 0;
  std::thread thread_;
};

}  // namespace testsupport
