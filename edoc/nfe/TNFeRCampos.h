// Field reads of the NF-e reader on its TLeitor, by the kinds the reader uses. Values that must
// be a date, a time or an integer and are not raise EDUZaZIvException naming the tag.
#pragma once

#include <string>
#include <string_view>

#include "edoc/frame/TLeitor.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe {

struct TNFeRCampos {
  frame::TLeitor& l;

  // The item-th group `tag` cut from the group of level nivel - 1; it becomes the current group.
  std::string Grupo(int nivel, std::string_view tag, int item = 1) { return l.rExtrai(nivel, tag, "", item); }

  std::string Str(std::string_view tag) { return l.rCampo(frame::TdfTipoCampo::tcStr, tag).AsString(); }
  std::string Esp(std::string_view tag) { return l.rCampo(frame::TdfTipoCampo::tcEsp, tag).AsString(); }
  // Digits of the text only; empty gives 0.
  int Int(std::string_view tag);
  platform::rtl::Currency Cur(std::string_view tag) {
    return l.rCampo(frame::TdfTipoCampo::tcDe4, tag).AsCurrency();
  }
  double Dbl(std::string_view tag) { return l.rCampo(frame::TdfTipoCampo::tcDe10, tag).AsFloat(); }
  platform::rtl::TDateTime Dat(std::string_view tag) { return Data(frame::TdfTipoCampo::tcDat, tag); }
  platform::rtl::TDateTime DatHor(std::string_view tag) { return Data(frame::TdfTipoCampo::tcDatHor, tag); }
  platform::rtl::TDateTime Hor(std::string_view tag) { return Data(frame::TdfTipoCampo::tcHor, tag); }
  std::string CNPJCPF() { return l.rCampoCNPJCPF(); }
  std::string Atributo(std::string_view nome) { return l.rAtributo(nome).AsString(); }
  // The whole trimmed text as an integer; empty or anything else raises.
  int IntEstrito(std::string_view tag) { return Inteiro(tag, Esp(tag)); }
  static int Inteiro(std::string_view tag, std::string_view texto);

 private:
  platform::rtl::TDateTime Data(frame::TdfTipoCampo tipo, std::string_view tag);
};

}  // namespace edoc::nfe
