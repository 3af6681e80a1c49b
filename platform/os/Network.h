// The terminal's network identity and whether it has a connection.
#pragma once

#include <string>

namespace platform::os {

class Network {
 public:
  virtual ~Network() = default;
  virtual std::string HostName() = 0;
  // The first IPv4 address the host name resolves to, "%d.%d.%d.%d"; empty when it does not resolve.
  virtual std::string IPv4Address() = 0;
  // True when the machine has a default route (IPv4 or IPv6): a connection the system would
  // use to reach the internet. It does not prove that a far server answers.
  virtual bool InternetConnected() = 0;

  static Network* Default();
};

class NetworkWrapper : public Network {
 public:
  explicit NetworkWrapper(Network* target) : target_(target) {}
  std::string HostName() override { return target_->HostName(); }
  std::string IPv4Address() override { return target_->IPv4Address(); }
  bool InternetConnected() override { return target_->InternetConnected(); }

 private:
  Network* target_;
};

// The routing tables read by InternetConnected ("/proc/net/route", "/proc/net/ipv6_route").
bool HasDefaultRoute(const std::string& ipv4RouteFile, const std::string& ipv6RouteFile);

}  // namespace platform::os
