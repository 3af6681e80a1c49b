/*
 * Escapes text through the HTTPS server's XML helper and writes the authority's timestamps.
 */
#include "tools/sefaz-peer/PeerTexto.h"

#include <ctime>

#include "tools/loopback-https/ServidorHttps.h"

namespace tools::sefazpeer {

std::string Escape(const std::string& s) { return tools::https::EscapaXml(s); }

std::string HoraAutoridade() {
  // The fixed shift matches the literal -03:00 below, whatever the host's zone.
  std::time_t t = std::time(nullptr) - 3 * 3600;
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S-03:00", &utc);
  return buf;
}

}  // namespace tools::sefazpeer
