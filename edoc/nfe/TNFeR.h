// Reads the XML of an NF-e / NFC-e (layouts 2.00 to 4.00), alone or inside an nfeProc with its
// protocol, back into a TNFe. The text is parsed once and read from the tree: absent groups and
// elements read as empty, unlisted codes give the converter's fall-back value. Text that is not
// an NF-e document (empty, damaged, another root or namespace) raises EDUZaZIvException.
#pragma once

#include <memory>
#include <string>

#include "edoc/nfe/TNFe.h"

namespace edoc::frame {
class TLeitor;
}

namespace platform::dfe {
class XmlDocumento;
class XmlElemento;
}

namespace edoc::nfe {

struct TNFeRNiveis;

class TNFeR {
 public:
  // Binds the reader to the document, which stays the caller's.
  explicit TNFeR(TNFe& AOwner);
  ~TNFeR();
  TNFeR(const TNFeR&) = delete;
  TNFeR& operator=(const TNFeR&) = delete;

  frame::TLeitor& Leitor() { return *leitor_; }
  TNFe& NFe() { return nfe_; }

  // Reads Leitor().Arquivo into NFe(), which then holds that document and nothing of an earlier
  // one. On any error the document is left as it was and Leitor().Arquivo keeps the text.
  bool LerXml();

 private:
  platform::dfe::XmlDocumento VerificarDocumento() const;
  void LerIdentificacao(TNFe& n);
  void LerIde(TNFe& n);
  void LerNFref(TNFe& n);
  void LerPartes(TNFe& n);
  void LerItens(TNFe& n);
  void LerItem(TNFe& n, int nItem, const platform::dfe::XmlElemento& det);
  void LerProd(TDetCollectionItem& det);
  void LerDetalhesProd(TDetCollectionItem& det);
  void LerComb(TDetCollectionItem& det);
  void LerImposto(TNFe& n, TDetCollectionItem& det);
  void LerICMS(TDetCollectionItem& det);
  void LerTotal(TNFe& n);
  void LerTransp(TNFe& n);
  void LerCobr(TNFe& n);
  void LerPag(TNFe& n);
  void LerFechamento(TNFe& n);
  void LerProtocolo(TNFe& n);
  void LerDaArvore(const platform::dfe::XmlElemento& raiz, const std::string& texto, TNFe& n) const;

  TNFe& nfe_;
  std::unique_ptr<frame::TLeitor> leitor_;
  std::unique_ptr<TNFeRNiveis> niveis_;
  double versao_ = 0;
};

}  // namespace edoc::nfe
