// A network for tests: fixed host name and address, and an internet state the test sets.
#pragma once

#include <string>

#include "platform/os/Network.h"

namespace testsupport {

class FakeNetwork : public platform::os::Network {
 public:
  std::string HostName() override { return hostName; }
  std::string IPv4Address() override { return address; }
  bool InternetConnected() override { return connected; }

  std::string hostName = "caixa01";
  std::string address = "192.168.0.10";
  bool connected = true;
};

}  // namespace testsupport
