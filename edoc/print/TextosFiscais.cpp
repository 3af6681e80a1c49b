/*
 * Builds the plain texts that printed fiscal documents have in common. A value carried by the
 * document wins, and the component is asked only when that value is empty. Separators are set in
 * local format settings, so the machine's locale has no effect.
 */
#include "edoc/print/TextosFiscais.h"

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/frame/dfUtil.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/rtl/FormatBR.h"

namespace edoc::print {

namespace rtl = platform::rtl;

namespace {

// Callers reach this after finding the document's own value empty, so a null component is accepted
// while the document suffices.
nfe_services::TDUZaZIv& Exigir(nfe_services::TDUZaZIv* componente) {
  if (!componente) throw nfe::EDUZaZIvException("Componente DUZaZIv não atribuído");
  return *componente;
}

}  // namespace

std::string Moeda(Currency valor, std::string_view mascara) { return rtl::FormataRealBR(valor, mascara); }

std::string DataHora(TDateTime dataHora) {
  rtl::TFormatSettings fs;
  fs.DateSeparator = '/';
  fs.TimeSeparator = ':';
  return rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", dataHora, fs);
}

std::string ChaveEmGrupos(std::string_view id) { return edoc::frame::FormatarChaveAcesso(edoc::frame::ApenasDigitos(id)); }

std::string QRCodeNFCe(const nfe::TNFe& nfe, nfe_services::TDUZaZIv* componente) {
  std::string qrCode = rtl::Trim(nfe.infNFeSupl.qrCode);
  if (!qrCode.empty()) return qrCode;
  // A foreign identification takes the place of CNPJCPF when both are filled.
  const std::string consumidor = nfe.Dest.idEstrangeiro.empty() ? nfe.Dest.CNPJCPF : nfe.Dest.idEstrangeiro;
  return Exigir(componente).GetURLQRCode(nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.ID, consumidor, nfe.Ide.dEmi,
                                         nfe.Total.ICMSTot.vNF, nfe.Total.ICMSTot.vICMS, nfe.signature.DigestValue,
                                         nfe.infNFe.Versao());
}

std::string URLConsultaNFCe(const nfe::TNFe& nfe, nfe_services::TDUZaZIv* componente) {
  if (!nfe.infNFeSupl.urlChave.empty()) return nfe.infNFeSupl.urlChave;
  return Exigir(componente).GetURLConsultaNFCe(nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.Versao());
}

std::string TributosNFCe(const nfe::TROReVIzDANFeReport& d, const nfe::TNFe& nfe) {
  if (d.ImprimeTributos == nfe::TdfTributos::trbNenhum) return "";
  const Currency soma = d.vTribFed + d.vTribEst + d.vTribMun;
  // A zero sum does not end the search: it falls through to the document's total below. With 1.00,
  // 2.00 and 0.50 the line shows a total of 3,50 followed by the three parts.
  if (d.ImprimeTributos == nfe::TdfTributos::trbSeparadamente && soma > 0)
    return "Tributos Incidentes Lei Federal 12.741/12 - Total R$ " + Moeda(soma) + " Federal R$ " + Moeda(d.vTribFed) +
           " Estadual R$ " + Moeda(d.vTribEst) + " Municipal R$ " + Moeda(d.vTribMun);
  if (nfe.Total.ICMSTot.vTotTrib > 0)
    return "Tributos Totais Incidentes(Lei Federal 12.741/12): R$ " + Moeda(nfe.Total.ICMSTot.vTotTrib);
  return "";
}

std::string SerieSAT(int nserieSAT) {
  rtl::TFormatSettings fs;
  fs.ThousandSeparator = '.';
  // The commas in the mask become the separator set above and the zeros pad: 1234567 gives
  // 001.234.567.
  return rtl::FormatFloat("000,000,000", nserieSAT, fs);
}

std::string DataHoraCFe(TDateTime dataHora) {
  rtl::TFormatSettings fs;
  fs.DateSeparator = '/';
  fs.TimeSeparator = ':';
  return rtl::FormatDateTime("dd/mm/yyyy - hh:nn:ss", dataHora, fs);
}

std::vector<std::string> ObservacoesFiscoCFe(const sat::TCFe& cfe) {
  std::vector<std::string> r;
  if (cfe.Emit.cRegTrib == edoc::frame::TdfRegTrib::RTSimplesNacional)
    r.emplace_back("ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional");
  // Both lists are walked in this order; an empty one adds nothing, and notes present in both are
  // printed twice.
  for (const auto* lista : {&cfe.InfAdic.obsFisco, &cfe.obsFisco})
    for (int i = 0; i < lista->Count(); ++i) r.push_back(lista->Items(i)->xCampo + "-" + lista->Items(i)->xTexto);
  return r;
}

}  // namespace edoc::print
