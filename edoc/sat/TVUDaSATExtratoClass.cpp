/*
 * Chooses what a printed extract shows and builds the text of its QR code. Each print call fixes
 * the documents, taking the given ones or else those of the linked SAT component, and sets the
 * layout; a derived layout calls it first and then draws. The documents are held by pointer, so
 * they must outlive the printing.
 */
#include "edoc/sat/TVUDaSATExtratoClass.h"

#include "platform/rtl/SysUtils.h"

namespace edoc::sat {

namespace rtl = platform::rtl;

namespace {

[[noreturn]] void SemSAT() { throw rtl::Exception("Componente VUDaSAT não atribuído"); }

}  // namespace

TVUDaSATExtratoClass::TVUDaSATExtratoClass() { FormularioContinuo_ = true; }

const TCFe& TVUDaSATExtratoClass::CFeAImprimir(const TCFe* ACFe) const {
  if (ACFe) return *ACFe;
  if (!sat_) SemSAT();
  return sat_->CFe();
}

void TVUDaSATExtratoClass::ImprimirExtrato(const TCFe* ACFe) {
  cfe_ = &CFeAImprimir(ACFe);
  layOut_ = TVUDaSATExtratoLayOut::lCompleto;
}

void TVUDaSATExtratoClass::ImprimirExtratoResumido(const TCFe* ACFe) {
  cfe_ = &CFeAImprimir(ACFe);
  layOut_ = TVUDaSATExtratoLayOut::lResumido;
}

void TVUDaSATExtratoClass::ImprimirExtratoCancelamento(const TCFe* ACFe, const TCFeCanc* ACFeCanc) {
  // Raised before any member changes, so a failed call leaves the previous choice intact. With
  // both documents given, no SAT component is needed.
  if ((!ACFe || !ACFeCanc) && !sat_) SemSAT();
  cfe_ = ACFe ? ACFe : &sat_->CFe();
  cfeCanc_ = ACFeCanc ? ACFeCanc : &sat_->CFeCanc();
  layOut_ = TVUDaSATExtratoLayOut::lCancelamento;
}

std::string TVUDaSATExtratoClass::CalcularConteudoQRCode(const std::string& ID, rtl::TDateTime dEmi_hEmi,
                                                         rtl::Currency Valor, const std::string& CNPJCPF,
                                                         const std::string& assinaturaQRCODE) {
  rtl::TFormatSettings fs;
  // A fixed point keeps the regional decimal comma out of the code: 12.5 becomes "12.50". In the
  // date mask "nn" is minutes, as "mm" is the month.
  fs.DecimalSeparator = '.';
  return ID + "|" + rtl::FormatDateTime("yyyymmddhhnnss", dEmi_hEmi) + "|" +
         rtl::FormatCurr("0.00", Valor.RoundTo(2), fs) + "|" + rtl::Trim(CNPJCPF) + "|" + assinaturaQRCODE;
}

std::string TVUDaSATExtratoClass::AplicarSeparadorPathPDF(const std::string& path) const {
  return rtl::IncludeTrailingPathDelimiter(path) + "SAT";
}

}  // namespace edoc::sat
