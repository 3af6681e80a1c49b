// Base of every DANFE (printed NF-e / NFC-e, its events and voided ranges): the link to the NF-e
// component, the print operations each renderer overrides, and the text rules that turn NF-e fields
// into the texts a DANFE prints.
#pragma once

#include <string>

#include "edoc/frame/TROReVIzReport.h"
#include "edoc/nfe/NFeTipos.h"
#include "edoc/nfe/TNFe.h"
#include "platform/rtl/Currency.h"

namespace edoc::nfe {

class TROReVIzDANFeReport;

enum class TdfTributos { trbNenhum, trbNormal, trbSeparadamente };
enum class TinfAdcProd { infNenhum, infDescricao, infSeparadamente };

// What a DANFE needs of the NF-e component that prints through it. The component keeps the other end
// of the link: it calls ComponenteRemovido on the linked DANFE when it is destroyed.
class TDUZaZIvDANFeLink {
 public:
  virtual ~TDUZaZIvDANFeLink() = default;
  virtual TROReVIzDANFeReport* DANFE() const = 0;
  // Only records the link; the DANFE side calls it.
  virtual void SetDANFE(TROReVIzDANFeReport* danfe) = 0;
  // The documents the component holds (NotasFiscais), in order.
  virtual int QuantidadeNFe() const = 0;
  virtual const TNFe& NFe(int indice) const = 0;
  // Folder of a document's files as the file settings give it (path, literal, CNPJ/CPF, IE, date,
  // model description).
  virtual std::string GetPath(const std::string& path, const std::string& literal, const std::string& cnpjCpf,
                              const std::string& ie, TDateTime data, const std::string& modeloDescricao) const = 0;
  virtual bool EmissaoPathNFe() const = 0;
  virtual bool AdicionarLiteral() const = 0;
  virtual std::string GetNomeModeloDFe() const = 0;
  // The rule the component writes the documents' times by; null: the process-wide one.
  virtual const edoc::frame::TTimeZoneConf* TimeZoneConf() const { return nullptr; }
};

class TROReVIzDANFeReport : public edoc::frame::TROReVIzReport {
 public:
  TROReVIzDANFeReport();
  ~TROReVIzDANFeReport() override;

  // Run-time class name, for the "not implemented" messages.
  virtual std::string ClassName() const { return "TROReVIzDANFeReport"; }

  TDUZaZIvDANFeLink* DUZaZIv() const { return duzaziv_; }
  // Two-way link: the old component's DANFE is cleared when it pointed here, the new one's set here.
  void SetDUZaZIv(TDUZaZIvDANFeLink* componente);
  // The linked component is going away.
  void ComponenteRemovido(const TDUZaZIvDANFeLink* componente);

  // The protocol's receipt time of a document in the zone its emission time is printed in.
  TDateTime Recebimento(const TNFe& nfe) const;

  TdfTipoImpressao TipoDANFE() const { return tipoDANFE_; }
  virtual void SetTipoDANFE(TdfTipoImpressao v) { tipoDANFE_ = v; }
  bool QuebraLinhaEmDetalhamentos = true;
  bool ImprimeTotalLiquido = true;
  TdfTributos ImprimeTributos = TdfTributos::trbNormal;
  bool ExibeICMSDesoneradoComoDesconto = false;
  bool ExibeTotalTributosItem = false;
  TinfAdcProd ExibeInforAdicProduto = TinfAdcProd::infDescricao;
  bool ImprimeCodigoEan = false;
  bool ImprimeInfContr = true;
  bool ImprimeNomeFantasia = false;

  // Supplied by the application for the renderers.
  std::string Protocolo;
  bool Cancelada = false;
  Currency vTribFed, vTribEst, vTribMun;
  std::string FonteTributos, ChaveTributos;

  // Each raises EDUZaZIvException "<operation> não implementado em: <class>" unless a renderer
  // overrides it. ANFe may be null; what is printed then is the renderer's rule.
  virtual void ImprimirDANFE(const TNFe* ANFe = nullptr);
  // Cancelada is true only while ImprimirDANFE runs, also when it fails.
  virtual void ImprimirDANFECancelado(const TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEResumido(const TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEPDF(const TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEResumidoPDF(const TNFe* ANFe = nullptr);
  virtual void ImprimirEVENTO(const TNFe* ANFe = nullptr);
  virtual void ImprimirEVENTOPDF(const TNFe* ANFe = nullptr);
  virtual void ImprimirINUTILIZACAO(const TNFe* ANFe = nullptr);
  virtual void ImprimirINUTILIZACAOPDF(const TNFe* ANFe = nullptr);

  std::string AplicarSeparadorPathPDF(const std::string& path) const override;

  // Text rules. Item indexes count from 0; outside the item list the item rules return "".
  // CR LF when QuebraLinhaEmDetalhamentos, else " - ".
  virtual std::string SeparadorDetalhamentos() const;
  virtual std::string ManterCodigo(const std::string& scEAN, const std::string& scProd) const;
  virtual std::string ManterNomeImpresso(const std::string& sXNome, const std::string& sXFant) const;
  virtual std::string ManterUnidades(const std::string& sUCom, const std::string& sUTrib) const;
  virtual std::string ManterQuantidades(double dQCom, double dQTrib = 0) const;
  virtual std::string ManterValoresUnitarios(double dVCom, double dVTrib = 0) const;
  virtual std::string ManterInfAdFisco(const TNFe& ANFe) const;
  virtual std::string TrataDocumento(const std::string& sCNPJCPF) const;
  virtual std::string ManterinfAdProd(const TNFe& aNFE, int inItem) const;
  virtual std::string ManterInfCompl(const TNFe& ANFe) const;
  virtual std::string ManterInfContr(const TNFe& ANFe) const;
  virtual std::string ManterObsFisco(const TNFe& ANFe) const;
  virtual std::string ManterProcreferenciado(const TNFe& ANFe) const;
  virtual std::string ManterVprod(double dVProd, double dvDesc) const;
  virtual std::string ManterCst(TdfCRT dCRT, TdfCSOSNIcms dCSOSN, TdfCSTIcms dCST) const;
  virtual std::string ManterdvTotTrib(double dvTotTrib) const;
  // The item's xProd followed by ManterinfAdProd.
  std::string ManterXProd(const TNFe& aNFE, int inItem) const;

 protected:
  [[noreturn]] void NaoImplementado(const std::string& operacao) const;
  static bool ItemValido(const TNFe& aNFE, int inItem) { return inItem >= 0 && inItem < aNFE.Det.Count(); }

 private:
  TDUZaZIvDANFeLink* duzaziv_ = nullptr;
  TdfTipoImpressao tipoDANFE_ = TdfTipoImpressao::tiRetrato;
};

}  // namespace edoc::nfe
