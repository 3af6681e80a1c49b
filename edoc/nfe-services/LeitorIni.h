// Reading an INI text of the NF-e side (documents, event lots): keys tried in order (the newer
// name, then the older ones), defaults for what is absent, numbers read with "." or "," and dates
// in the Brazilian form whatever the machine's settings.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

#include "edoc/frame/dfAuxiliar.h"
#include "platform/rtl/MemIniFile.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {

namespace rtl = platform::rtl;
using Chaves = std::initializer_list<std::string_view>;

class LeitorIni {
 public:
  explicit LeitorIni(const rtl::TMemIniFile& ini) : ini_(ini) {}

  // A repeated group holds at most this many entries: its counter has three digits.
  static constexpr int kMaximoRepeticoes = 999;
  // dd/mm/yyyy, hh:nn:ss, decimal comma, whatever the program's settings.
  static const rtl::TFormatSettings& FormatoBR() {
    static const rtl::TFormatSettings formato;
    return formato;
  }
  // The prefix followed by each counter in three digits: Secao("LADI", 2, 1, 3) is LADI002001003.
  template <class... Contadores>
  static std::string Secao(std::string_view prefixo, Contadores... contadores) {
    std::string r(prefixo);
    ((r += frame::NumeroComZeros(contadores, 3)), ...);
    return r;
  }

  bool Existe(std::string_view secao) const { return ini_.SectionExists(secao); }
  // The first name when a section of that name exists, else the second.
  std::string Escolher(const std::string& primeiro, const std::string& segundo) const {
    return Existe(primeiro) ? primeiro : segundo;
  }
  bool Tem(std::string_view secao, Chaves chaves) const {
    for (std::string_view c : chaves)
      if (ini_.ValueExists(secao, c)) return true;
    return false;
  }
  // The value of the first key present, else the default.
  std::string S(std::string_view secao, Chaves chaves, std::string_view padrao = "") const {
    for (std::string_view c : chaves)
      if (ini_.ValueExists(secao, c)) return ini_.ReadString(secao, c, "");
    return std::string(padrao);
  }
  // Present with a text.
  bool ComTexto(std::string_view secao, Chaves chaves) const { return !S(secao, chaves).empty(); }
  // The default when absent or not a whole number.
  int I(std::string_view secao, Chaves chaves, int padrao = 0) const {
    return rtl::StrToIntDef(rtl::Trim(S(secao, chaves, "")), padrao);
  }
  // Raises EConvertError when the text is not a whole number (an absent key included).
  static int Estrito(const std::string& texto) { return rtl::StrToInt(rtl::Trim(texto)); }

  double R(std::string_view secao, Chaves chaves, double padrao = 0) const {
    if (!Tem(secao, chaves)) return padrao;
    return Decimal(S(secao, chaves));
  }
  rtl::Currency C(std::string_view secao, Chaves chaves, rtl::Currency padrao = rtl::Currency()) const {
    if (!Tem(secao, chaves)) return padrao;
    return Moeda(S(secao, chaves));
  }
  // "0" or empty is no date; "/" or "-" between day, month and year; a text that is no date
  // raises EConvertError.
  rtl::TDateTime D(std::string_view secao, Chaves chaves) const {
    std::string t = rtl::Trim(S(secao, chaves, "0"));
    if (t.empty() || t == "0") return 0;
    for (char& c : t)
      if (c == '-') c = '/';
    return rtl::StrToDateTime(t, FormatoBR());
  }
  template <class E>
  E Cod(std::string_view secao, Chaves chaves, std::string_view padrao, E (*StrTo)(bool&, std::string_view)) const {
    bool ok = false;
    return StrTo(ok, S(secao, chaves, padrao));
  }

  // "." or "," as the decimal separator, the last one being it when both occur ("1.234,56" and
  // "1,234.56"); an empty or unreadable text is 0.
  static std::string Normalizar(std::string t) {
    t = rtl::Trim(t);
    const std::size_t ultimo = t.find_last_of(".,");
    std::string r;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '.' || t[i] == ',') {
        if (i == ultimo) r += '.';
      } else {
        r += t[i];
      }
    }
    return r;
  }
  static bool Legivel(const std::string& texto) {
    double d = 0;
    return rtl::TryStrToFloat(Normalizar(texto), d, rtl::TFormatSettings::Invariant()) && std::isfinite(d);
  }
  static double Decimal(const std::string& texto) {
    double d = 0;
    if (!rtl::TryStrToFloat(Normalizar(texto), d, rtl::TFormatSettings::Invariant()) || !std::isfinite(d)) return 0;
    return d;
  }
  static rtl::Currency Moeda(const std::string& texto) {
    rtl::Currency v;
    if (rtl::TryStrToCurr(Normalizar(texto), v, rtl::TFormatSettings::Invariant())) return v;
    const double d = Decimal(texto);
    // A number money cannot hold reads as unreadable.
    return std::fabs(d) < 9e14 ? rtl::Currency::FromDouble(d) : rtl::Currency();
  }

 private:
  const rtl::TMemIniFile& ini_;
};


}  // namespace edoc::nfe_services
