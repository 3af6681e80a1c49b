// Base of the printed CF-e extract (the consumer's receipt of a CF-e SAT or MF-e): the link to the SAT
// component, kept on both sides and forgotten when either goes; the document to print, the given one or
// the SAT component's own; the chosen layout; the print options; the content of the extract's QR code.
// The layouts derive from it and print.
#pragma once

#include <string>
#include <type_traits>

#include "edoc/frame/TROReVIzReport.h"
#include "edoc/sat/TCFe.h"
#include "edoc/sat/TCFeCanc.h"
#include "edoc/sat/TVUDaSAT.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exception.h"

namespace edoc::sat {

enum class TVUDaSATExtratoFiltro { fiNenhum, fiPDF, fiHTML };
enum class TVUDaSATExtratoLayOut { lCompleto, lResumido, lCancelamento };

class TVUDaSATExtratoClass : public frame::TROReVIzReport {
 public:
  TVUDaSATExtratoClass();
  // Clears the SAT component's link to this extract.
  ~TVUDaSATExtratoClass() override;

  TVUDaSAT* VUDaSAT() const { return sat_; }
  // Links both ways (the SAT component's Extrato becomes this one, the previous one's is cleared when
  // it pointed here); null unlinks both.
  void SetVUDaSAT(TVUDaSAT* v);
  // A component of another kind raises "VUDaSATExtrato.SAT deve ser do tipo TVUDaSAT" and changes
  // nothing; null unlinks.
  template <class TComponente>
  void SetVUDaSAT(TComponente* componente) {
    static_assert(std::is_polymorphic_v<TComponente>, "a component is known by its run-time type");
    TVUDaSAT* sat = dynamic_cast<TVUDaSAT*>(componente);
    if (componente != nullptr && sat == nullptr)
      throw platform::rtl::Exception("VUDaSATExtrato.SAT deve ser do tipo TVUDaSAT");
    SetVUDaSAT(sat);
  }

  bool ImprimeQRCode = true;
  bool ImprimeMsgOlhoNoImposto = true;
  bool ImprimeCPFNaoInformado = true;
  // The logo's picture data, owned (assigning copies it).
  std::string PictureLogo;
  TVUDaSATExtratoFiltro Filtro = TVUDaSATExtratoFiltro::fiNenhum;
  std::string MsgAppQRCode =
      "Consulte o QR Code pelo aplicativo  \"De olho na nota\", disponível na AppStore (Apple) e PlayStore "
      "(Android)";
  bool ImprimeEmUmaLinha = true;
  bool ImprimeDescAcrescItem = true;
  bool ImprimeCodigoEan = false;
  bool ImprimeQRCodeLateral = true;
  bool ImprimeLogoLateral = true;
  bool FormularioContinuo() const { return FormularioContinuo_; }
  void SetFormularioContinuo(bool v) { FormularioContinuo_ = v; }

  // What the last print call chose; the documents are never owned.
  TVUDaSATExtratoLayOut LayOut() const { return layOut_; }
  const TCFe* CFe() const { return cfe_; }
  const TCFeCanc* CFeCanc() const { return cfeCanc_; }

  // Each fixes the documents (the given ones, else the linked SAT component's; without either
  // "Componente VUDaSAT não atribuído") and the layout. Layouts call the base first, then print.
  virtual void ImprimirExtrato(const TCFe* ACFe = nullptr);
  virtual void ImprimirExtratoResumido(const TCFe* ACFe = nullptr);
  virtual void ImprimirExtratoCancelamento(const TCFe* ACFe = nullptr, const TCFeCanc* ACFeCanc = nullptr);

  // ID|yyyymmddhhnnss|value with two decimals and "."|document trimmed|QR signature.
  static std::string CalcularConteudoQRCode(const std::string& ID, platform::rtl::TDateTime dEmi_hEmi,
                                            platform::rtl::Currency Valor, const std::string& CNPJCPF,
                                            const std::string& assinaturaQRCODE);
  // The folder with the sub-folder "SAT".
  std::string AplicarSeparadorPathPDF(const std::string& path) const override;

 protected:
  // The given document, else the SAT component's.
  const TCFe& CFeAImprimir(const TCFe* ACFe) const;

 private:
  friend class TVUDaSAT;
  TVUDaSAT* sat_ = nullptr;
  TVUDaSATExtratoLayOut layOut_ = TVUDaSATExtratoLayOut::lCompleto;
  const TCFe* cfe_ = nullptr;
  const TCFeCanc* cfeCanc_ = nullptr;
};

}  // namespace edoc::sat
