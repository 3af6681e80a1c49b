#include "tools/sefaz-peer/PeerTexto.h"

#include <ctime>

namespace tools::sefazpeer {

std::string Escape(const std::string& s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      default: r.push_back(c);
    }
  }
  return r;
}

std::string HoraAutoridade() {
  std::time_t t = std::time(nullptr) - 3 * 3600;
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S-03:00", &utc);
  return buf;
}

}  // namespace tools::sefazpeer
