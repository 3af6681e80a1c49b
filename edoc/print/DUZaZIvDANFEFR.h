// The DANFE through report templates: the DANFE of an NF-e or NFC-e, the NF-e events and the voided
// range from template files (or template texts), shown by the desktop's viewer, printed, or written to
// a PDF named after the key. A thin shell over its data module TDUZaZIvFRClass.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "edoc/nfe/DUZaZIvDANFEClass.h"
#include "edoc/print/DUZaZIvFRClass.h"

namespace edoc::print {

class TDUZaZIvDANFEFR : public nfe::TDUZaZIvDANFEClass {
 public:
  TDUZaZIvDANFEFR();
  ~TDUZaZIvDANFEFR() override;
  std::string ClassName() const override { return "TDUZaZIvDANFEFR"; }

  // Templates: a file name ending in ".fr3" (any case), or the template text itself.
  const std::string& FastFile() const { return FdmDanfe->FastFile; }
  void SetFastFile(const std::string& v) { FdmDanfe->FastFile = v; }
  const std::string& FastFileEvento() const { return FdmDanfe->FastFileEvento; }
  void SetFastFileEvento(const std::string& v) { FdmDanfe->FastFileEvento = v; }
  const std::string& FastFileInutilizacao() const { return FdmDanfe->FastFileInutilizacao; }
  void SetFastFileInutilizacao(const std::string& v) { FdmDanfe->FastFileInutilizacao = v; }
  // Appended to the watermark parameter.
  std::string MarcaDaguaMSG;
  // Kept for the settings; nothing reads it.
  int EspessuraBorda = 1;

  // The data module: the other settings (PDF, print mode, preview, thread safety, portal host), the
  // report and the datasets.
  TDUZaZIvFRClass& Dados() { return *FdmDanfe; }
  const TDUZaZIvFRClass& Dados() const { return *FdmDanfe; }

  // The report with its pages when the template is set and preparing every loaded NF-e (the event
  // batch, the voided range) built pages; else null.
  platform::report::TModeloRelatorio* PreparedReport() { return FdmDanfe->GetPreparedReport(); }
  platform::report::TModeloRelatorio* PreparedReportEvento() { return FdmDanfe->GetPreparedReportEvento(); }
  platform::report::TModeloRelatorio* PreparedReportInutilizacao() {
    return FdmDanfe->GetPreparedReportInutilizacao();
  }

  // The given NF-e, else every NF-e of the linked component in order; on the viewer (MostraPreview)
  // or the printer. The summarised DANFE is the same print.
  void ImprimirDANFE(const nfe::TNFe* ANFe = nullptr) override { FdmDanfe->ImprimirDANFE(ANFe); }
  void ImprimirDANFEResumido(const nfe::TNFe* ANFe = nullptr) override { FdmDanfe->ImprimirDANFEResumido(ANFe); }
  // PathPDF/NomeDocumento, else PathPDF/<key digits>-nfe.pdf; ArquivoPDF names it ("" when nothing
  // was prepared).
  void ImprimirDANFEPDF(const nfe::TNFe* ANFe = nullptr) override { FdmDanfe->ImprimirDANFEPDF(ANFe); }
  // The component's event batch, with its first NF-e (the PDF: the given one, else the first).
  void ImprimirEVENTO(const nfe::TNFe* ANFe = nullptr) override { FdmDanfe->ImprimirEVENTO(ANFe); }
  void ImprimirEVENTOPDF(const nfe::TNFe* ANFe = nullptr) override { FdmDanfe->ImprimirEVENTOPDF(ANFe); }
  // The component's voiding answer; the NF-e is not used.
  void ImprimirINUTILIZACAO(const nfe::TNFe* ANFe = nullptr) override { FdmDanfe->ImprimirINUTILIZACAO(ANFe); }
  void ImprimirINUTILIZACAOPDF(const nfe::TNFe* ANFe = nullptr) override {
    FdmDanfe->ImprimirINUTILIZACAOPDF(ANFe);
  }

  // The data module records the PDF it wrote.
  void DefinirArquivoPDF(const std::string& v) { SetArquivoPDF(v); }

 private:
  std::unique_ptr<TDUZaZIvFRClass> FdmDanfe;
};

}  // namespace edoc::print
