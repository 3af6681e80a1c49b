// Reads CF-e XML into a TCFe: the complete, signed CF-e the SAT or MF-e returns (and later loads
// from its file) and the application form. Groups are cut out of the text by their tags and
// fields looked up by tag inside their group, so order, indentation and unknown elements do not
// matter; missing groups and fields leave zero, empty or (where kept) the model's value.
#pragma once

#include <memory>

#include "edoc/sat/TCFe.h"

namespace edoc::frame {
class TLeitor;
}

namespace edoc::sat::cfe {

class TCFeR {
 public:
  // Binds the reader to the model, which stays the caller's.
  explicit TCFeR(TCFe& AOwner);
  ~TCFeR();
  TCFeR(const TCFeR&) = delete;
  TCFeR& operator=(const TCFeR&) = delete;

  frame::TLeitor& Leitor() { return *leitor_; }
  TCFe& CFe() { return cfe_; }

  // Reads Leitor().Arquivo (decoded, without declaration) into CFe(). A device-completed CF-e
  // (it has <nserieSAT>) replaces the whole model; any other text first empties the per-sale
  // part (ClearSessao), so that the emitter, terminal and software-house data are kept where the
  // text leaves them out and no item or payment is counted twice. An item number that is no
  // integer raises platform::rtl::EConvertError, as does a date that is none; the model is then
  // partly read (TCFe::SetXMLString puts it back). Answers true.
  bool LerXml();

 private:
  void LerInfCFe();
  void LerIde();
  void LerEmit();
  void LerDestEntrega();
  void LerItens();
  void LerItem(TDetCollectionItem& det);
  void LerImposto(TImposto& imposto);
  void LerTotal();
  void LerPgto();
  void LerObservacoes();
  void LerAssinatura();

  TCFe& cfe_;
  std::unique_ptr<frame::TLeitor> leitor_;
};

}  // namespace edoc::sat::cfe

namespace edoc::sat {
using cfe::TCFeR;
}  // namespace edoc::sat
