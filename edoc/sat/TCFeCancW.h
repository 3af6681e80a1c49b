// Writes a TCFeCanc as cancellation CF-e XML: the application form the SAT or MF-e receives
// (the cancelled key, the software house and the terminal) or the complete form. The writer
// never refuses a model: problems become lines of Gerador().ListaDeAlertas.
#pragma once

#include <memory>
#include <string>

#include "edoc/sat/TCFeCanc.h"
#include "edoc/sat/TCFeW.h"

namespace edoc::frame {
class TGerador;
}

namespace edoc::sat::cfecanc {

class TCFeCancW {
 public:
  // Binds the writer to the model, which stays the caller's.
  explicit TCFeCancW(TCFeCanc& AOwner);
  ~TCFeCancW();
  TCFeCancW(const TCFeCancW&) = delete;
  TCFeCancW& operator=(const TCFeCancW&) = delete;

  frame::TGerador& Gerador() { return *gerador_; }
  TCFeCanc& CFeCanc() { return canc_; }
  TGeradorOpcoes& Opcoes() { return opcoes_; }

  // Writes the document, starting with its UTF-8 declaration, into Gerador().ArquivoFormatoXML.
  // True when no alert was raised; the XML is complete either way.
  bool GerarXml(bool ApenasTagsAplicacao);
  // The digits of infCFe.ID followed by "-can-cfe.xml".
  std::string ObterNomeArquivo() const;

 private:
  void GerarIde(bool completo);
  void GerarEmit(bool completo);

  TCFeCanc& canc_;
  std::unique_ptr<frame::TGerador> gerador_;
  TGeradorOpcoes opcoes_;
};

}  // namespace edoc::sat::cfecanc

namespace edoc::sat {
using cfecanc::TCFeCancW;
}  // namespace edoc::sat
