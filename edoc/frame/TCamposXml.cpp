// Field reads from a parsed XML text.
#include "edoc/frame/TCamposXml.h"

#include <limits>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/TLeitor.h"

namespace edoc::frame {

namespace rtl = platform::rtl;
using platform::dfe::XmlElemento;

// Finds fields below a group element and converts their trimmed text by kind through TLeitor; Int
// and CNPJCPF build on those reads with a range check and a fallback to CPF.
XmlElemento TCamposXml::Achar(XmlElemento de, std::string_view nome) {
  // A null element is returned as it came, so a failed search can be passed on.
  if (!de || de.Nome() == nome) return de;
  return de.Procurar(nome);
}

Variant TCamposXml::Campo(TdfTipoCampo Tipo, std::string_view tag) const {
  const XmlElemento e = Grupo.Procurar(tag);
  return TLeitor::ConverterCampo(Tipo, tag, e ? rtl::Trim(e.Texto()) : std::string());
}

int TCamposXml::Int(std::string_view tag) const {
  const int64_t v = Int64(tag);
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
    throw EROReVIzException("Tag <" + std::string(tag) + "> com conteúdo inválido: número grande demais.");
  return static_cast<int>(v);
}

std::string TCamposXml::CNPJCPF() const {
  std::string r = Str("CNPJ");
  if (r.empty()) r = Str("CPF");
  return r;
}

}  // namespace edoc::frame
