/*
 * Answers the host name, an IPv4 address and whether a default route exists. The address comes
 * from resolving the machine's own host name, so it depends on that lookup. The connection check
 * only reads the kernel's route tables and sends nothing.
 */
#include "platform/os/Network.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace platform::os {

namespace {
// The tables write flags in hex without a prefix; text that does not parse leaves 0, which reads
// as a route that is down.
unsigned long HexFlags(const std::string& text) {
  unsigned long v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v, 16);
  return v;
}
}  // namespace

bool HasDefaultRoute(const std::string& ipv4RouteFile, const std::string& ipv6RouteFile) {
  // Iface Destination Gateway Flags ...: a destination of 00000000 with the route up (flag 1).
  std::ifstream v4(ipv4RouteFile);
  std::string line;
  std::getline(v4, line);  // header
  while (std::getline(v4, line)) {
    std::istringstream fields(line);
    std::string iface, dest, gateway, flags;
    if (!(fields >> iface >> dest >> gateway >> flags)) continue;
    if (iface != "lo" && dest == "00000000" && (HexFlags(flags) & 1) != 0) return true;
  }
  // dest prefix-len src src-len next-hop metric refcnt use flags iface: ::/0 with RTF_UP.
  std::ifstream v6(ipv6RouteFile);
  // This table has no header, so its first line counts too; a file that cannot be opened yields no
  // lines.
  while (std::getline(v6, line)) {
    std::istringstream fields(line);
    std::string dest, len, src, srcLen, hop, metric, ref, use, flags, iface;
    if (!(fields >> dest >> len >> src >> srcLen >> hop >> metric >> ref >> use >> flags >> iface)) continue;
    // Flags 00000201 have the up bit but also 0x200, so that route is passed over.
    if (iface != "lo" && dest == std::string(32, '0') && len == "00" && (HexFlags(flags) & 1) != 0 &&
        (HexFlags(flags) & 0x200) == 0)  // not a reject route
      return true;
  }
  return false;
}

namespace {

class LinuxNetwork : public Network {
 public:
  std::string HostName() override {
    char name[256] = {};
    // The byte held back keeps the name zero-terminated even when it is cut.
    if (gethostname(name, sizeof name - 1) != 0) return "";
    return name;
  }

  std::string IPv4Address() override {
    std::string host = HostName();
    if (host.empty()) return "";
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) return "";
    const auto* addr = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    // s_addr is in network order, so its bytes in memory are already the four numbers from left to
    // right.
    const auto* b = reinterpret_cast<const unsigned char*>(&addr->sin_addr.s_addr);
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    freeaddrinfo(result);
    return text;
  }

  bool InternetConnected() override { return HasDefaultRoute("/proc/net/route", "/proc/net/ipv6_route"); }
};

}  // namespace

Network* Network::Default() {
  static LinuxNetwork network;
  return &network;
}

}  // namespace platform::os
