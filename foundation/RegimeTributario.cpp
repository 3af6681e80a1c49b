/*
 * Turns a store's regime code into two enumerations through one lookup. The lookup only reports
 * whether it knows the code; the two public functions trim the text first and decide themselves
 * what an unknown code gives.
 */
#include "foundation/RegimeTributario.h"

#include "platform/rtl/SysUtils.h"

namespace foundation {

using edoc::frame::TdfCRT;
using edoc::frame::TdfRegTrib;

namespace {
// An unknown code returns false and leaves crt as it was.
bool CRTConhecido(const std::string& codigo, TdfCRT& crt) {
  if (codigo == "0" || codigo == "1" || codigo == "4") {
    crt = TdfCRT::crtSimplesNacional;
  } else if (codigo == "2" || codigo == "5") {
    crt = TdfCRT::crtRegimeNormal;
  } else if (codigo == "3") {
    crt = TdfCRT::crtSimplesExcessoReceita;
  } else {
    return false;
  }
  return true;
}
}  // namespace

TdfCRT CRTDaLoja(const std::string& crt, TdfCRT padrao) {
  TdfCRT r = padrao;
  return CRTConhecido(platform::rtl::Trim(crt), r) ? r : padrao;
}

TdfRegTrib RegTribDaLoja(const std::string& crt) {
  TdfCRT r = TdfCRT::crtSimplesNacional;
  // Being known is not enough: "5" gives the normal regime, while "3" is known and still gives
  // Simples Nacional.
  return CRTConhecido(platform::rtl::Trim(crt), r) && r == TdfCRT::crtRegimeNormal ? TdfRegTrib::RTRegimeNormal
                                                                                   : TdfRegTrib::RTSimplesNacional;
}

}  // namespace foundation
