// The DANFE NFC-e on the receipt printer: the sale receipt (full and summary), the receipt of an NFC-e
// with its fiscal event (the cancelled DANFE), the voided-range receipt and a free text report. Lines
// with the printer's tags are composed, appended to the printer's buffer and printed in one call;
// every value from a document, an answer or the settings is escaped, so it never acts as a tag.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "edoc/nfe/DUZaZIvDANFEClass.h"
#include "edoc/print/ESCPOSComum.h"

namespace edoc::nfe_services {
class TDUZaZIv;
}

namespace edoc::print {

class TDUZaZIvDANFeESCPOS : public nfe::TDUZaZIvDANFCEClass {
 public:
  TDUZaZIvDANFeESCPOS();
  ~TDUZaZIvDANFeESCPOS() override;
  std::string ClassName() const override { return "TDUZaZIvDANFeESCPOS"; }

  // Not owned; forgotten when the printer is destroyed.
  TVUDaPosPrinter* PosPrinter() const { return posPrinter_.Impressora(); }
  void SetPosPrinter(TVUDaPosPrinter* impressora) { posPrinter_.SetImpressora(impressora); }
  // The printer has a condensed font and the layout may use it.
  bool SuportaCondensado = true;

  // The given NF-e, else the first of the linked component's documents. With Cancelada set,
  // ImprimirDANFE prints the cancelled DANFE.
  void ImprimirDANFE(const nfe::TNFe* ANFe = nullptr) override;
  // Without the items.
  void ImprimirDANFEResumido(const nfe::TNFe* ANFe = nullptr) override;
  // The NF-e with the first event of the component's event set (a cancellation, a correction).
  void ImprimirDANFECancelado(const nfe::TNFe* ANFe = nullptr) override;
  void ImprimirEVENTO(const nfe::TNFe* ANFe = nullptr) override;
  // The component's voiding answer, under the emitter of ANFe, else of the component's first
  // document, else of the NF-e printed last (left out when there is none).
  void ImprimirINUTILIZACAO(const nfe::TNFe* ANFe = nullptr) override;
  // Lines the program composed, tags and all, between a reset (and the logo) and the cut or feed.
  void ImprimirRelatorio(const std::vector<std::string>& ATexto, int AVias = 1, bool ACortaPapel = true,
                         bool ALogo = true);

 private:
  nfe_services::TDUZaZIv* Componente() const;
  const nfe::TNFe& NFeAImprimir(const nfe::TNFe* ANFe) const;
  TVUDaPosPrinter& AtivarImpressora();
  void ImprimirVenda(const nfe::TNFe& nfe);
  void ImprimirEvento(const nfe::TNFe* ANFe);

  TVinculoPosPrinter posPrinter_;
  // The emitter of the NF-e printed last, for the header of a voided range.
  std::optional<nfe::TEmit> ultimoEmitente_;
};

}  // namespace edoc::print
