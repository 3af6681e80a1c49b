/*
 * Supplies the common part of a DANFE report: the two-way tie to the component that holds the
 * documents, the print entry points, and the text helpers that turn NF-e fields into printed
 * strings. The print operations here end in an exception, except the cancelled one, which wraps
 * ImprimirDANFE with a flag. The helpers read the report's option fields and the document they are
 * given, and change neither. Those for additional information end their text with a separator, so
 * that the results can be joined one after another.
 */
#include "edoc/nfe/TROReVIzDANFeReport.h"

#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/rtl/FormatBR.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

namespace edoc::nfe {

namespace rtl = platform::rtl;

TROReVIzDANFeReport::TROReVIzDANFeReport() = default;

// The link is cleared only while it still points here, so a component already given another report
// keeps that one.
TROReVIzDANFeReport::~TROReVIzDANFeReport() {
  if (duzaziv_ && duzaziv_->DANFE() == this) duzaziv_->SetDANFE(nullptr);
}

// Keeps both sides in step. The old component is released before the pointer is overwritten, since
// that pointer is the only way to reach it. Null just detaches.
void TROReVIzDANFeReport::SetDUZaZIv(TDUZaZIvDANFeLink* componente) {
  if (componente == duzaziv_) return;
  if (duzaziv_ && duzaziv_->DANFE() == this) duzaziv_->SetDANFE(nullptr);
  duzaziv_ = componente;
  if (duzaziv_) duzaziv_->SetDANFE(this);
}

// Forgets the component without calling it, so that the destructor and SetDUZaZIv don't use a dead
// pointer later.
void TROReVIzDANFeReport::ComponenteRemovido(const TDUZaZIvDANFeLink* componente) {
  if (componente && componente == duzaziv_) duzaziv_ = nullptr;
}

void TROReVIzDANFeReport::NaoImplementado(const std::string& operacao) const {
  throw EDUZaZIvException(operacao + " não implementado em: " + ClassName());
}

void TROReVIzDANFeReport::ImprimirDANFE(const TNFe*) { NaoImplementado("ImprimirDANFE"); }

// Cancelada is true only during the print. It is cleared on the exception path too, or the next
// ordinary print would come out as cancelled.
void TROReVIzDANFeReport::ImprimirDANFECancelado(const TNFe* ANFe) {
  Cancelada = true;
  try {
    ImprimirDANFE(ANFe);
  } catch (...) {
    Cancelada = false;
    throw;
  }
  Cancelada = false;
}

void TROReVIzDANFeReport::ImprimirDANFEResumido(const TNFe*) { NaoImplementado("ImprimirDANFEResumido"); }
void TROReVIzDANFeReport::ImprimirDANFEPDF(const TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TROReVIzDANFeReport::ImprimirDANFEResumidoPDF(const TNFe*) { NaoImplementado("ImprimirDANFEResumidoPDF"); }
void TROReVIzDANFeReport::ImprimirEVENTO(const TNFe*) { NaoImplementado("ImprimirEVENTO"); }
void TROReVIzDANFeReport::ImprimirEVENTOPDF(const TNFe*) { NaoImplementado("ImprimirEVENTOPDF"); }
void TROReVIzDANFeReport::ImprimirINUTILIZACAO(const TNFe*) { NaoImplementado("ImprimirINUTILIZACAO"); }
void TROReVIzDANFeReport::ImprimirINUTILIZACAOPDF(const TNFe*) { NaoImplementado("ImprimirINUTILIZACAOPDF"); }

std::string TROReVIzDANFeReport::AplicarSeparadorPathPDF(const std::string& path) const {
  // Without a component or a loaded document there is nothing to derive folders from, so the path
  // comes back unchanged.
  if (!duzaziv_ || duzaziv_->QuantidadeNFe() == 0) return path;
  // The first document decides the folder, even when several are loaded.
  const TNFe& nfe = duzaziv_->NFe(0);
  std::string literal;
  if (duzaziv_->AdicionarLiteral()) {
    switch (nfe.Ide.modelo) {
      case 55: literal = "NFe"; break;
      case 65: literal = "NFCe"; break;
      case 0: literal = duzaziv_->GetNomeModeloDFe(); break;
      // Any other model leaves the literal empty, as when AdicionarLiteral is off.
      default: break;
    }
  }
  TDateTime data = duzaziv_->EmissaoPathNFe() ? nfe.Ide.dEmi : rtl::Now();
  return duzaziv_->GetPath(path, literal, nfe.Emit.CNPJCPF, nfe.Emit.IE, data, literal);
}

TDateTime TROReVIzDANFeReport::Recebimento(const TNFe& nfe) const {
  return RecebimentoNoFusoDaEmissao(nfe, duzaziv_ ? duzaziv_->TimeZoneConf() : nullptr);
}

std::string TROReVIzDANFeReport::SeparadorDetalhamentos() const { return QuebraLinhaEmDetalhamentos ? "\r\n" : " - "; }

// "SEM GTIN" marks a product without a barcode, so it falls back to the product code just as an
// empty EAN does.
std::string TROReVIzDANFeReport::ManterCodigo(const std::string& scEAN, const std::string& scProd) const {
  std::string ean = rtl::Trim(scEAN);
  if (ImprimeCodigoEan && !ean.empty() && ean != "SEM GTIN") return ean;
  return rtl::Trim(scProd);
}

std::string TROReVIzDANFeReport::ManterNomeImpresso(const std::string& sXNome, const std::string& sXFant) const {
  return ImprimeNomeFantasia && !sXFant.empty() ? sXFant : sXNome;
}

std::string TROReVIzDANFeReport::ManterUnidades(const std::string& sUCom, const std::string& sUTrib) const {
  std::string r = rtl::Trim(sUCom);
  std::string trib = rtl::Trim(sUTrib);
  if (!trib.empty()) r += "\r\n" + trib;
  return r;
}

// The taxable quantity gets a second line only when above zero; ManterValoresUnitarios follows the
// same rule.
std::string TROReVIzDANFeReport::ManterQuantidades(double dQCom, double dQTrib) const {
  std::string r = FormatarQuantidade(dQCom, true);
  if (dQTrib > 0) r += "\r\n" + FormatarQuantidade(dQTrib, true);
  return r;
}

std::string TROReVIzDANFeReport::ManterValoresUnitarios(double dVCom, double dVTrib) const {
  std::string r = FormatarValorUnitario(dVCom);
  if (dVTrib > 0) r += "\r\n" + FormatarValorUnitario(dVTrib);
  return r;
}

// With ImprimeTotalLiquido, a product of 100 with a discount of 10 prints as 90; otherwise as 100.
std::string TROReVIzDANFeReport::ManterVprod(double dVProd, double dvDesc) const {
  return rtl::FormataRealBR(ImprimeTotalLiquido ? dVProd - dvDesc : dVProd, ",0.00");
}

// When the option is off the result is a formatted zero, not an empty text.
std::string TROReVIzDANFeReport::ManterdvTotTrib(double dvTotTrib) const {
  return rtl::FormataRealBR(ExibeTotalTributosItem ? dvTotTrib : 0, ",0.00");
}

std::string TROReVIzDANFeReport::ManterCst(TdfCRT dCRT, TdfCSOSNIcms dCSOSN, TdfCSTIcms dCST) const {
  return dCRT == TdfCRT::crtSimplesNacional ? edoc::frame::CSOSNIcmsToStr(dCSOSN) : edoc::frame::CSTIcmsToStr(dCST);
}

// Expects bare digits, because the length alone picks the label: 14 gives CNPJ, any other length
// CPF.
std::string TROReVIzDANFeReport::TrataDocumento(const std::string& sCNPJCPF) const {
  if (sCNPJCPF.empty()) return "";
  return (rtl::Length(sCNPJCPF) == 14 ? " CNPJ: " : " CPF: ") + rtl::FormataCNPJouCPF(sCNPJCPF);
}

// The result starts with the separator so that ManterXProd can append it directly to the name.
// With " - " as separator, "A;B" becomes " - A - B".
std::string TROReVIzDANFeReport::ManterinfAdProd(const TNFe& aNFE, int inItem) const {
  if (ExibeInforAdicProduto != TinfAdcProd::infDescricao || !ItemValido(aNFE, inItem)) return "";
  std::string sep = SeparadorDetalhamentos();
  std::string r = rtl::StringReplace(rtl::Trim(aNFE.Det.Items(inItem)->infAdProd), ";", sep, rtl::rfReplaceAll);
  return r.empty() ? r : sep + r;
}

std::string TROReVIzDANFeReport::ManterXProd(const TNFe& aNFE, int inItem) const {
  if (!ItemValido(aNFE, inItem)) return "";
  return aNFE.Det.Items(inItem)->Prod.xProd + ManterinfAdProd(aNFE, inItem);
}

// A separator is added only when infCpl follows: "X" becomes "X; ", while "X;" stays as it is.
std::string TROReVIzDANFeReport::ManterInfAdFisco(const TNFe& ANFe) const {
  const std::string& fisco = ANFe.InfAdic.infAdFisco;
  if (fisco.empty()) return "";
  if (ANFe.InfAdic.infCpl.empty()) return fisco;
  return rtl::EndsStr(";", fisco) ? fisco : fisco + "; ";
}

std::string TROReVIzDANFeReport::ManterInfCompl(const TNFe& ANFe) const { return ANFe.InfAdic.infCpl; }

namespace {

// Two entries give "A: 1;B: 2; ", and an empty list gives an empty text with no stray separator.
template <class TLista>
std::string CamposObservacao(const TLista& lista) {
  if (lista.Count() == 0) return "";
  std::string r;
  for (int i = 0; i < lista.Count(); ++i) {
    if (i > 0) r += ";";
    r += lista.Items(i)->xCampo + ": " + lista.Items(i)->xTexto;
  }
  return r + "; ";
}

}  // namespace

std::string TROReVIzDANFeReport::ManterInfContr(const TNFe& ANFe) const {
  if (!ImprimeInfContr) return "";
  return CamposObservacao(ANFe.InfAdic.obsCont);
}

std::string TROReVIzDANFeReport::ManterObsFisco(const TNFe& ANFe) const { return CamposObservacao(ANFe.InfAdic.obsFisco); }

std::string TROReVIzDANFeReport::ManterProcreferenciado(const TNFe& ANFe) const {
  const auto& procs = ANFe.InfAdic.procRef;
  if (procs.Count() == 0) return "";
  std::string r;
  for (int i = 0; i < procs.Count(); ++i) {
    if (i > 0) r += ";";
    r += "PROCESSO OU ATO CONCESSÓRIO Nº: " + procs.Items(i)->nProc + " - ORIGEM: " +
         edoc::frame::IndicadorProcessoToDescricao(procs.Items(i)->indProc);
  }
  return r + "; ";
}

}  // namespace edoc::nfe
