// Field reads of the NF-e reader on the parsed document, by the kinds the reader uses. Groups are
// taken level by level as elements of the tree; a field is the first element of its name (in any
// letter case) below the current group, in document order, whatever its namespace prefix.
// Absent groups and fields read as empty, 0 or a zero date. Values that must be a date, a time or
// an integer and are not raise EDUZaZIvException naming the tag.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "edoc/frame/dfConversao.h"
#include "platform/dfe/XmlDocumento.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe {

// The groups the reader stands on: slot 0 is the document's root element, 1.. the groups by
// depth; Atual is the group last taken (at level NivelAtual), which the fields are read from.
// The elements below each level's group are listed once, in document order, so that every field
// and group looked for there is found in that one list.
struct TNFeRNiveis {
  static constexpr int kNiveis = 12;
  std::array<platform::dfe::XmlElemento, kNiveis> Nivel{};
  platform::dfe::XmlElemento Atual;
  int NivelAtual = -1;
  struct Elemento {
    std::string_view nome;
    platform::dfe::XmlElemento e;
  };
  struct Indice {
    platform::dfe::XmlElemento dono;
    std::vector<Elemento> abaixo;
    // Where the last item of a list read item after item was found.
    std::string tag;
    int item = 0;
    std::size_t posicao = 0;
  };
  std::array<Indice, kNiveis> Indices{};

  // Starts a document: its root at slot 0, nothing else.
  void Iniciar(platform::dfe::XmlElemento raiz);
  // The elements below the group of that level (from the root, not those inside the items).
  Indice& Abaixo(int nivel);
};

struct TNFeRCampos {
  TNFeRNiveis& n;

  // The item-th element `tag` (from 1, in document order) below the group of level nivel - 1;
  // it becomes the group of level nivel and the current group. From the root, the items (det)
  // are not looked into: no document-level group lies among them. False when absent (the current
  // group is then none).
  bool Grupo(int nivel, std::string_view tag, int item = 1);
  // Takes `e` as the group of level nivel and the current group.
  void Entrar(int nivel, platform::dfe::XmlElemento e);

  // The field's text with its entities decoded, trimmed.
  std::string Str(std::string_view tag) const;
  std::string Esp(std::string_view tag) const { return Str(tag); }
  // The field is there with some content: text or elements.
  bool Tem(std::string_view tag) const;
  // Digits of the text only; empty gives 0.
  int Int(std::string_view tag) const;
  platform::rtl::Currency Cur(std::string_view tag) const;
  double Dbl(std::string_view tag) const;
  platform::rtl::TDateTime Dat(std::string_view tag) const;
  platform::rtl::TDateTime DatHor(std::string_view tag) const;
  platform::rtl::TDateTime Hor(std::string_view tag) const;
  // CNPJ, or CPF when the CNPJ is blank.
  std::string CNPJCPF() const;
  // An attribute of the current group itself.
  std::string Atributo(std::string_view nome) const { return n.Atual.Atributo(nome); }
  // Whether an element below the current group has a name that begins with `inicio`.
  bool TemGrupoIniciadoPor(std::string_view inicio) const;
  // The whole trimmed text as an integer; empty or anything else raises.
  int IntEstrito(std::string_view tag) const { return Inteiro(tag, Esp(tag)); }
  static int Inteiro(std::string_view tag, std::string_view texto);

 private:
  platform::dfe::XmlElemento Campo(std::string_view tag) const;
  platform::rtl::TDateTime Data(frame::TdfTipoCampo tipo, std::string_view tag) const;
};

}  // namespace edoc::nfe
