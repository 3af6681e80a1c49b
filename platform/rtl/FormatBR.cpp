/*
 * Formats amounts and Brazilian registration, postal and phone numbers for display. Amounts go to
 * the rtl formatters with comma and point set in local settings. Most of the others reduce the
 * input to digits and choose a layout by digit count. Input that fits no layout comes back without
 * one instead of raising an error.
 */
#include "platform/rtl/FormatBR.h"

#include <cctype>
#include <initializer_list>

#include "platform/rtl/SysUtils.h"

namespace platform::rtl {

std::string FormataRealBR(double valor, std::string_view mascara) {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  return FormatFloat(mascara, valor, fs);
}

std::string FormataRealBR(Currency valor, std::string_view mascara) {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  return FormatCurr(mascara, valor, fs);
}

// In the mask '.' marks the decimals and ',' asks for thousands grouping, whatever separators are
// printed. 2 gives ",0.00"; zero or less gives no decimals.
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
  // Restores leading zeros lost when the number was stored: "1234567890" becomes "012.345.678-90".
  // With 12 or 13 digits nothing is padded, and the bare digits are returned below.
  if (d.size() < 11) d = std::string(11 - d.size(), '0') + d;
  if (d.size() != 11) return d;
  return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
}

namespace {

std::string Digitos(std::string_view s) {
  std::string d;
  for (char c : s)
    if (std::isdigit(static_cast<unsigned char>(c))) d += c;
  return d;
}

// The digits put into a mask whose "9"s stand for digits; "" when the count differs.
std::string Aplicar(const std::string& d, std::string_view mascara) {
  std::size_t noves = 0;
  for (char c : mascara)
    if (c == '9') ++noves;
  // Equal counts keep d[k++] inside d and make sure no digit is dropped. Callers can take "" to
  // mean that the mask does not fit.
  if (noves != d.size()) return "";
  std::string r;
  std::size_t k = 0;
  for (char c : mascara) r += c == '9' ? d[k++] : c;
  return r;
}

struct TMascaraIE {
  const char* uf;
  std::initializer_list<const char*> mascaras;  // one per digit count
};

// Masks of one state must differ in their number of 9s, because FormataIE takes the first that
// fits. For BA, 8 digits give "123456-78" and 9 give "1234567-89".
const TMascaraIE kMascarasIE[] = {
    {"AC", {"99.999.999/999-99"}},
    {"AL", {"999999999"}},
    {"AP", {"999999999"}},
    {"AM", {"99.999.999-9"}},
    {"BA", {"999999-99", "9999999-99"}},
    {"CE", {"99999999-9"}},
    {"DF", {"99999999999-99"}},
    {"ES", {"999.999.99-9"}},
    {"GO", {"99.999.999-9"}},
    {"MA", {"99999999-9"}},
    {"MT", {"9999999999-9"}},
    {"MS", {"99999999-9"}},
    {"MG", {"999.999.999/9999"}},
    {"PA", {"99-999999-9"}},
    {"PB", {"99999999-9"}},
    {"PR", {"99999999-99"}},
    {"PE", {"9999999-99", "99.9.999.9999999-9"}},
    {"PI", {"99999999-9"}},
    {"RJ", {"99.999.99-9"}},
    {"RN", {"99.999.999-9", "99.9.999.999-9"}},
    {"RS", {"999/9999999"}},
    {"RO", {"9999999999999-9"}},
    {"RR", {"99999999-9"}},
    {"SC", {"999.999.999"}},
    {"SP", {"999.999.999.999"}},
    {"SE", {"99999999-9"}},
    {"TO", {"99999999999", "999999999"}},
};

}  // namespace

std::string FormataCEP(int cep) {
  if (cep <= 0) return "";
  std::string d = std::to_string(cep);
  // An int cannot hold leading zeros, so 1310100 is padded to "01310-100". More than 8 digits are
  // returned as they are.
  if (d.size() < 8) d = std::string(8 - d.size(), '0') + d;
  return d.size() == 8 ? d.substr(0, 5) + "-" + d.substr(5) : d;
}

std::string FormataFone(std::string_view fone) {
  std::string d = Digitos(fone);
  switch (d.size()) {
    case 8: return Aplicar(d, "9999-9999");
    case 9: return Aplicar(d, "99999-9999");
    case 10: return Aplicar(d, "(99)9999-9999");
    case 11: return Aplicar(d, "(99)99999-9999");
    // Other lengths lose their punctuation too, since only the digits are returned.
    default: return d;
  }
}

std::string FormataIE(std::string_view ie, std::string_view uf) {
  std::string t = Trim(ie);
  // A letter or other sign means this is not a plain number, so a word such as "ISENTO" is
  // returned trimmed but otherwise untouched.
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '/') return t;
  std::string d = Digitos(t);
  std::string u = UpperCase(Trim(uf));
  for (const auto& m : kMascarasIE) {
    if (u != m.uf) continue;
    for (const char* mascara : m.mascaras) {
      std::string r = Aplicar(d, mascara);
      if (!r.empty()) return r;
    }
  }
  // Reached for an unknown state or a digit count without a mask. The typed punctuation is kept,
  // as t is returned and not d.
  return t;
}

}  // namespace platform::rtl
