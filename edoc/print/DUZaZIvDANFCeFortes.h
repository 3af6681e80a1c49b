// The DANFE NFC-e drawn as a report on a roll: the sale's (full and summary) and the cancelled one,
// shown by the desktop's viewer, printed, or written as a PDF named after the key.
#pragma once

#include <string>

#include "edoc/nfe/DUZaZIvDANFEClass.h"
#include "platform/report/Relatorio.h"

namespace edoc::nfe_services {
class TDUZaZIv;
}

namespace edoc::print {

enum class TDUZaZIvDANFCeFiltro { fiNenhum, fiPDF, fiHTML };

class TDUZaZIvDANFCeFortes : public nfe::TDUZaZIvDANFCEClass {
 public:
  TDUZaZIvDANFCeFortes();
  ~TDUZaZIvDANFCeFortes() override;
  std::string ClassName() const override { return "TDUZaZIvDANFCeFortes"; }

  // Font of the item lines and their adjustments.
  platform::report::TFonte& FonteLinhaItem() { return fonteLinhaItem_; }
  const platform::report::TFonte& FonteLinhaItem() const { return fonteLinhaItem_; }
  // The logo's box, in report pixels.
  int TamanhoLogoWidth = 77;
  int TamanhoLogoHeight = 50;

  // Each prints the given NF-e, else the first of the linked component's documents; with neither,
  // EDUZaZIvException "Componente DUZaZIv não atribuído". Without PDF: on the viewer (MostraPreview)
  // or the printer. The PDF is NomeDocumento, else the key's digits (with "-cancelado" for the
  // cancelled DANFE) and "-nfe.pdf", in PathPDF; ArquivoPDF names it.
  void ImprimirDANFE(const nfe::TNFe* ANFe = nullptr) override;
  // Without the items (also ImprimirDANFE while ImprimeItens is off).
  void ImprimirDANFEResumido(const nfe::TNFe* ANFe = nullptr) override;
  void ImprimirDANFEPDF(const nfe::TNFe* ANFe = nullptr) override;
  void ImprimirDANFEResumidoPDF(const nfe::TNFe* ANFe = nullptr) override;
  void ImprimirDANFECancelado(const nfe::TNFe* ANFe = nullptr) override;
  void ImprimirEVENTO(const nfe::TNFe* ANFe = nullptr) override;
  void ImprimirEVENTOPDF(const nfe::TNFe* ANFe = nullptr) override;

  // The NF-e printed last (not owned).
  const nfe::TNFe* pNFe() const { return FpNFe; }

 private:
  friend class TDUZaZIvDANFCeFortesFr;
  nfe_services::TDUZaZIv* Componente() const;
  void Imprimir(const nfe::TNFe* ANFe, bool cancelado, bool resumido, TDUZaZIvDANFCeFiltro filtro);

  const nfe::TNFe* FpNFe = nullptr;
  platform::report::TFonte fonteLinhaItem_;
};

}  // namespace edoc::print
