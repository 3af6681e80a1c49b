// Texts the loopback authority writes into every answer: escaped values and its clock.
#pragma once

#include <string>

namespace tools::sefazpeer {

// s with &, <, > and " escaped for element text and attribute values.
std::string Escape(const std::string& s);
// The authority's clock, in Brasília time as it writes it: "2026-12-21T22:10:00-03:00".
std::string HoraAutoridade();

}  // namespace tools::sefazpeer
