// Field reads of the answer readers from a parsed XML text: the group is an element of the tree
// and a field is the first element of its name below it, in document order, whatever its
// namespace prefix; the kinds convert as TLeitor::rCampo does. Absent fields read as empty text,
// 0 or a zero date. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "edoc/frame/Variant.h"
#include "edoc/frame/dfConversao.h"
#include "platform/dfe/XmlDocumento.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::frame {

struct TCamposXml {
  platform::dfe::XmlElemento Grupo;

  // The element itself when it has that name, else the first element of that name below it.
  static platform::dfe::XmlElemento Achar(platform::dfe::XmlElemento de, std::string_view nome);

  // The field's trimmed text converted by kind; dates that make no valid date raise
  // platform::rtl::EConvertError.
  Variant Campo(TdfTipoCampo Tipo, std::string_view tag) const;
  std::string Str(std::string_view tag) const { return Campo(TdfTipoCampo::tcStr, tag).AsString(); }
  // The digits of the text (a leading minus kept), 64 bits.
  int64_t Int64(std::string_view tag) const { return Campo(TdfTipoCampo::tcInt, tag).AsInt64(); }
  // The same as a 32-bit integer; a value beyond it raises EROReVIzException naming the tag.
  int Int(std::string_view tag) const;
  platform::rtl::TDateTime DatHor(std::string_view tag) const {
    return Campo(TdfTipoCampo::tcDatHor, tag).AsDateTime();
  }
  platform::rtl::Currency Cur(std::string_view tag) const { return Campo(TdfTipoCampo::tcDe4, tag).AsCurrency(); }
  double Dbl(std::string_view tag) const { return Campo(TdfTipoCampo::tcDe10, tag).AsFloat(); }
  // CNPJ, or CPF when the CNPJ is blank.
  std::string CNPJCPF() const;
  // An attribute of the group element itself.
  std::string Atributo(std::string_view nome) const { return Grupo.Atributo(nome); }
};

}  // namespace edoc::frame
