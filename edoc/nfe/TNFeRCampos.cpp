// Field reads of the NF-e reader.
#include "edoc/nfe/TNFeRCampos.h"

#include <limits>

#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/rtl/Exception.h"

namespace edoc::nfe {

namespace rtl = platform::rtl;

int TNFeRCampos::Int(std::string_view tag) {
  const int64_t v = l.rCampo(frame::TdfTipoCampo::tcInt, tag).AsInt64();
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
    throw EDUZaZIvException("Tag <" + std::string(tag) + "> com conteúdo inválido: número grande demais.");
  return static_cast<int>(v);
}

int TNFeRCampos::Inteiro(std::string_view tag, std::string_view texto) {
  int v = 0;
  const std::string t = rtl::Trim(texto);
  if (t.empty() || !rtl::TryStrToInt(t, v))
    throw EDUZaZIvException("Tag <" + std::string(tag) + "> com conteúdo inválido: \"" + t + "\" não é um número inteiro.");
  return v;
}

rtl::TDateTime TNFeRCampos::Data(frame::TdfTipoCampo tipo, std::string_view tag) {
  try {
    return l.rCampo(tipo, tag).AsDateTime();
  } catch (const rtl::EConvertError&) {
    throw EDUZaZIvException("Tag <" + std::string(tag) + "> com conteúdo inválido: \"" + Esp(tag) +
                            "\" não é uma data ou hora válida.");
  }
}

}  // namespace edoc::nfe
