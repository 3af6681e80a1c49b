/*
 * Relays bytes between clients and a server port on loopback, from one thread that alone handles
 * the connection pairs. Run polls the sockets and moves whatever is ready to the other side of its
 * pair. Other threads steer it by setting atomic flags or, in Cut, by raising a counter under the
 * mutex and writing to a pipe that wakes the poll. Stopping takes the same path, and the
 * destructor joins the thread before it closes the descriptors.
 */
#include "tests/support/LoopbackRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace testsupport {

namespace {

struct Pair {
  int client;
  int server;
};

void CloseAll(std::vector<Pair>& pairs) {
  for (Pair& p : pairs) {
    ::shutdown(p.client, SHUT_RDWR);
    ::shutdown(p.server, SHUT_RDWR);
    ::close(p.client);
    ::close(p.server);
  }
  pairs.clear();
}

int ConnectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished peer into
// a false result, where SIGPIPE would end the test process.
bool WriteAll(int fd, const char* data, ssize_t n) {
  while (n > 0) {
    ssize_t w = ::send(fd, data, static_cast<size_t>(n), MSG_NOSIGNAL);
    if (w <= 0) return false;
    data += w;
    n -= w;
  }
  return true;
}

}  // namespace

LoopbackRelay::LoopbackRelay(int serverPort) : serverPort_(serverPort) {
  listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // sin_port stays 0, so the kernel picks a free port; getsockname then reads back which one.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 64) != 0 ||
      ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n) != 0 || ::pipe(wake_) != 0)
    throw std::runtime_error("relay: no loopback socket");
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { Run(); });
}

LoopbackRelay::~LoopbackRelay() {
  stop_ = true;
  char c = 0;
  (void)!::write(wake_[1], &c, 1);
  thread_.join();
  ::close(listen_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void LoopbackRelay::Cut() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Tickets let calls overlap: if two take 3 and 4 before the thread looks, one round sets
  // cutDone_ to 4 and releases both.
  int ticket = ++cutRequested_;
  char c = 0;
  (void)!::write(wake_[1], &c, 1);
  cv_.wait(lock, [&] { return cutDone_ >= ticket; });
}

void LoopbackRelay::Run() {
  std::vector<Pair> pairs;
  std::vector<char> buffer(65536);
  while (!stop_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (cutDone_ < cutRequested_) {
        CloseAll(pairs);
        cutDone_ = cutRequested_;
        cv_.notify_all();
      }
    }
    std::vector<pollfd> fds{{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (const Pair& p : pairs) {
      // Pair i takes entries 2 + 2i and 3 + 2i, after the listener and the wake pipe: pair 0 has 2
      // and 3, pair 1 has 4 and 5.
      fds.push_back({p.client, POLLIN, 0});
      fds.push_back({p.server, POLLIN, 0});
    }
    // A pair accepted below was not polled this round; it is relayed from the next one.
    const size_t polled = pairs.size();
    if (::poll(fds.data(), fds.size(), 200) < 0) continue;
    if (fds[1].revents & POLLIN) {
      char c[64];
      (void)!::read(wake_[0], c, sizeof c);
    }
    if (fds[0].revents & POLLIN) {
      int client = ::accept(listen_, nullptr, nullptr);
      if (client >= 0) {
        int server = refusing_ ? -1 : ConnectLoopback(serverPort_);
        if (server < 0) {
          ::close(client);
        } else {
          pairs.push_back({client, server});
          ++accepted_;
        }
      }
    }
    bool cutAll = false;
    std::vector<size_t> gone;
    for (size_t i = 0; i < polled && !cutAll; ++i) {
      const pollfd& c = fds[2 + 2 * i];
      const pollfd& s = fds[3 + 2 * i];
      auto relay = [&](int from, int to, std::atomic<bool>& cutHere) {
        ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
        if (n <= 0) return false;
        // The flag is taken only once bytes have arrived, so a connection that merely closes does
        // not use up the cut.
        if (cutHere.exchange(false)) {
          cutAll = true;
          return false;
        }
        return WriteAll(to, buffer.data(), n);
      };
      bool ok = true;
      if (c.revents & (POLLIN | POLLHUP | POLLERR)) ok = relay(pairs[i].client, pairs[i].server, cutAtRequest_);
      if (ok && !cutAll && (s.revents & (POLLIN | POLLHUP | POLLERR)))
        ok = relay(pairs[i].server, pairs[i].client, cutAtAnswer_);
      if (!ok) gone.push_back(i);
    }
    if (cutAll) {
      CloseAll(pairs);
      continue;
    }
    // Erased from the back, since erasing shifts later indexes: with 1 and 3 gone, removing 1
    // first would move the old 3 to 2.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
      Pair p = pairs[*it];
      ::close(p.client);
      ::close(p.server);
      pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(*it));
    }
  }
  CloseAll(pairs);
}

}  // namespace testsupport
