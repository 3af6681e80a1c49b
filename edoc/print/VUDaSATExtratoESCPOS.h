// The CF-e extract on the receipt printer: the sale's extract (full and summary), the cancellation's,
// and the full extract as plain text for the MF-e. Lines with the printer's tags are composed,
// appended to the printer's buffer and printed in one call; every value from a document or the
// settings is escaped, so it never acts as a tag.
#pragma once

#include <string>
#include <vector>

#include "edoc/print/ESCPOSComum.h"
#include "edoc/sat/TVUDaSATExtratoClass.h"

namespace edoc::print {

enum class TAutoSimNao { rAuto, rSim, rNao };

class TVUDaSATExtratoESCPOS : public sat::TVUDaSATExtratoClass {
 public:
  TVUDaSATExtratoESCPOS();
  ~TVUDaSATExtratoESCPOS() override;

  // Not owned; forgotten when the printer is destroyed.
  TVUDaPosPrinter* PosPrinter() const { return posPrinter_.Impressora(); }
  void SetPosPrinter(TVUDaPosPrinter* impressora) { posPrinter_.SetImpressora(impressora); }
  // The access key's bar code on one line: always, never, or when the printer's normal font has
  // room for it and prints CODE-128 subset C.
  TAutoSimNao ImprimeChaveEmUmaLinha = TAutoSimNao::rAuto;

  void ImprimirExtrato(const sat::TCFe* ACFe = nullptr) override;
  // Without the items.
  void ImprimirExtratoResumido(const sat::TCFe* ACFe = nullptr) override;
  void ImprimirExtratoCancelamento(const sat::TCFe* ACFe = nullptr, const sat::TCFeCanc* ACFeCanc = nullptr) override;
  // The full extract without its QR code as plain text (lines ended by CR LF), for the MF-e; nothing
  // is printed. Without a CF-e (or with one without key) EVUDaSATErro "Nenhum CFe carregado na
  // memória".
  std::string GerarImpressaoFiscalMFe(const sat::TCFe* ACFe = nullptr);

 private:
  // The lines of the extract of the documents fixed by the base, in its layout; as plain text without
  // page-mode regions.
  std::vector<std::string> Compor(const TVUDaPosPrinter& impressora, bool comoTexto = false) const;
  void Imprimir();

  TVinculoPosPrinter posPrinter_;
};

}  // namespace edoc::print
