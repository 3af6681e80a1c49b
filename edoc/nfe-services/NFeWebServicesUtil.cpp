/*
 * Builds the small texts the service calls need: log lines from templates, joined alerts, request
 * bodies and the Integrador's parameters. The functions are independent of each other and keep no
 * state; ParametrosNFCe alone acts on an object it is given.
 */
#include "edoc/nfe-services/NFeWebServicesUtil.h"

#include "edoc/frame/dfAuxiliar.h"
#include "platform/rtl/StrUtils.h"

namespace edoc::nfe_services::servicos {

namespace rtl = platform::rtl;

std::string DataHoraLog(rtl::TDateTime d) { return d == 0 ? std::string() : rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", d); }

std::string Preencher(const std::string& modelo, std::initializer_list<std::string> valores) {
  std::string r;
  auto it = valores.begin();
  // A slot with no value left disappears, surplus values are ignored and any other % stays: "a %s
  // b %s" with the single value 1 gives "a 1 b ".
  for (std::size_t i = 0; i < modelo.size(); ++i) {
    if (modelo[i] == '%' && i + 1 < modelo.size() && modelo[i + 1] == 's') {
      if (it != valores.end()) r += *it++;
      ++i;
    } else {
      r.push_back(modelo[i]);
    }
  }
  return r;
}

std::string Alertas(const frame::TGerador& g) {
  std::string r;
  for (const auto& a : g.ListaDeAlertas) r += (r.empty() ? "" : "\r\n") + a;
  return r;
}

std::string SemDeclaracao(const std::string& xml) {
  if (xml.compare(0, 5, "<?xml") != 0) return xml;
  const auto fim = xml.find("?>");
  // An unclosed declaration leaves the text whole.
  return fim == std::string::npos ? xml : rtl::TrimLeft(xml.substr(fim + 2));
}

void ParametrosNFCe(frame::TROReVIzIntegrador& integrador, const nfe::TNFe& n) {
  integrador.SetParametro("versaoDados", n.infNFe.VersaoStr());
  integrador.SetParametro("NumeroNFCe", frame::ApenasDigitos(n.infNFe.ID));
  integrador.SetParametro("DataHoraNFCeGerado", rtl::FormatDateTime("yyyymmddhhnnss", n.Ide.dEmi));
  integrador.SetParametro("ValorNFCe",
                          rtl::StringReplace(rtl::FormatFloat("0.00", n.Total.ICMSTot.vNF.ToDouble()), ",", ".", {}));
}

}  // namespace edoc::nfe_services::servicos
