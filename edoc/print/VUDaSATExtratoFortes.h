// The CF-e extract drawn as a report on a roll: the sale's (full and summary) and the cancellation's,
// shown by the desktop's viewer, printed, or written as PDF or HTML named after the key.
#pragma once

#include <string>

#include "edoc/print/DFeReportFortes.h"

namespace edoc::print {

class TVUDaSATExtratoFortes : public TVUDaSATExtratoReportClass {
 public:
  TVUDaSATExtratoFortes();
  ~TVUDaSATExtratoFortes() override;

  // Each chooses the documents as the base does (raising what it raises) and prints them: with
  // Filtro fiNenhum on the viewer (MostraPreview) or the printer, else to a file named NomeDocumento,
  // or TituloRelatorio with the filter's extension, in PathPDF (folders made as needed); ArquivoPDF
  // names the file written.
  void ImprimirExtrato(const sat::TCFe* ACFe = nullptr) override;
  void ImprimirExtratoResumido(const sat::TCFe* ACFe = nullptr) override;
  void ImprimirExtratoCancelamento(const sat::TCFe* ACFe = nullptr, const sat::TCFeCanc* ACFeCanc = nullptr) override;

  // "CFe" (or "CFeCan" for a cancellation), "-", the key's digits in groups of four joined by "_".
  std::string TituloRelatorio() const;

 private:
  void ImprimirRelatorio();
};

}  // namespace edoc::print
