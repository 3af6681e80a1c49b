#include "platform/rtl/FormatBR.h"

#include <cctype>

#include "platform/rtl/SysUtils.h"

namespace platform::rtl {

std::string FormataRealBR(double valor, std::string_view mascara) {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  return FormatFloat(mascara, valor, fs);
}

std::string MascaraCasasDecimais(int casas) {
  if (casas <= 0) return ",0";
  return ",0." + std::string(static_cast<std::size_t>(casas), '0');
}

std::string FormataCNPJouCPF(std::string_view documento) {
  std::string d;
  for (char c : documento)
    if (std::isdigit(static_cast<unsigned char>(c))) d += c;
  if (d.empty()) return "";
  if (d.size() == 14)
    return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" + d.substr(12, 2);
  if (d.size() > 14) return d;
  if (d.size() < 11) d = std::string(11 - d.size(), '0') + d;
  if (d.size() != 11) return d;
  return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
}

}  // namespace platform::rtl
