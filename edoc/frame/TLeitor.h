// The small XML reader of every document reader: it works on the text, cutting the group of
// interest out of the text of the level above (rExtrai) and reading a leaf (rCampo, tag names
// without regard to case) or an attribute (rAtributo) out of the current group. Absent groups and
// tags read as empty text or 0; only unusable input raises. Texts are UTF-8.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>

#include "edoc/frame/Variant.h"
#include "edoc/frame/dfConversao.h"

namespace edoc::frame {

class TLeitor {
 public:
  static constexpr int kNiveis = 12;

  TLeitor() = default;
  TLeitor(const TLeitor&) = delete;
  TLeitor& operator=(const TLeitor&) = delete;

  std::string Arquivo;                       // the whole XML text being read
  std::string Grupo;                         // the group last extracted
  std::array<std::string, kNiveis> Nivel{};  // 1..11: the groups by depth (slot 0 is not used)

  // Loads a text file into Arquivo: a byte-order mark is honoured; without one the text is taken
  // as UTF-8 when it is valid UTF-8, else as Windows-1252. A file error raises EROReVIzException.
  bool CarregarArquivo(const std::string& CaminhoArquivo);
  // Takes the stream's data as Arquivo (same decoding).
  bool CarregarArquivo(std::istream& Stream);

  // The item-th group (from 1) opened by TagInicio and closed by TagFim (TagInicio when blank)
  // in the text of level nivel - 1 (Arquivo for level 1; levels 1..11); stored in Nivel[nivel]
  // and Grupo. Empty when absent. A list read item after item (1, 2, 3, ...) goes on from where
  // the item before ended, as long as the text above is the same string, of the same length:
  // reading a whole list is one pass over it.
  std::string rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim = "", int item = 1);
  // The same with the occurrence before the end tag.
  std::string rExtrai(int nivel, std::string_view TagInicio, int item, std::string_view TagFim = "");

  // The value of leaf TAG in Grupo (when TAGparada is given, only when it stands before it).
  // tcBoolStr, tcStrOrig and tcNumStr raise EROReVIzException "Tag <TAG> com conteúdo inválido. ";
  // date and time parts that make no valid date raise platform::rtl::EConvertError.
  Variant rCampo(TdfTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada = "");
  Variant rCampo(TdfTipoCampo Tipo, std::string_view TAG, Variant& Resultado,
                 std::string_view TAGparada = "");
  // A leaf's content (entities already decoded) as the kind Tipo gives it: tcStr trimmed, tcEsp
  // as it is, numbers and dates converted as rCampo does, with the same failures.
  static Variant ConverterCampo(TdfTipoCampo Tipo, std::string_view TAG, const std::string& conteudo);
  // The CNPJ leaf, or the CPF leaf when the CNPJ is blank.
  std::string rCampoCNPJCPF(std::string_view TAGparada = "");
  std::string rCampoCNPJCPF(std::string_view TAGparada, std::string& Resultado);
  // The value of an attribute in Grupo, preferring an occurrence after Tag; empty when absent.
  Variant rAtributo(std::string_view Atributo, std::string_view Tag = "");
  Variant rAtributo(std::string_view Atributo, std::string_view Tag, Variant& Resultado);
  Variant rAtributo(std::string_view Atributo, Variant& Resultado);

  // 1-based position of the last occurrence of SubStr in S (0 when none).
  static int PosLast(std::string_view SubStr, std::string_view S);

 private:
  // Where the last item read at a level ended in the text it was cut from.
  struct Lista {
    const char* dados = nullptr;
    std::size_t tamanho = 0;
    std::string ini, fim;
    int item = 0;
    std::size_t depois = 0;  // just after the item's closing tag
  };
  std::array<Lista, kNiveis> listas_{};
};

}  // namespace edoc::frame
