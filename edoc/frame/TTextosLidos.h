// The leaves of a document as it was read: the text of each one as it stands in the file, by its
// place below the document's root element ("infNFe", "infCFe"), so that a writer writes back
// what it read wherever the caller left the value as it was.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace edoc::frame {

class TTextosLidos {
 public:
  struct Folha {
    std::string texto;      // the content between the tags, entities and blanks as written
    bool resumida = false;  // written "<tag/>"
  };

  // The leaves below the first element named raiz (local names; prefixes dropped). Places are
  // "det[2]/prod[1]/cEAN[1]": each step the element's name and its number among the siblings of
  // that name. The text is only kept here: it is gone through when a writer first asks, so a
  // document read and never written back costs one copy. No leaf is found when the text has no
  // such element or is not well-formed there.
  static std::shared_ptr<const TTextosLidos> Ler(std::string_view xml, std::string_view raiz);

  const std::string& Raiz() const { return raiz_; }
  const Folha* Achar(std::string_view lugar) const;
  // Whether a group stood at that place ("" is the root).
  bool TemGrupo(std::string_view lugar) const;

 private:
  void Indexar() const;

  std::string raiz_;
  std::string texto_;
  mutable std::once_flag indexado_;
  mutable std::unordered_map<std::string, Folha> folhas_;
  mutable std::unordered_set<std::string> grupos_;
};

}  // namespace edoc::frame
