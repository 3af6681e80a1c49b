// Pieces shared by the CF-e writers.
#include "edoc/sat/CFeEscrita.h"

#include <cmath>

#include "platform/rtl/SysUtils.h"

namespace edoc::sat::escrita {

namespace rtl = platform::rtl;

std::string AtributoXML(std::string_view valor) {
  // Untrimmed and with line breaks made blanks: the attribute keeps the text, not the layout.
  return frame::TratarTextoXML(false, valor, false, " ", false);
}

std::string VersaoXML(rtl::Currency versao) {
  return rtl::FormatCurr("0.00", versao, rtl::TFormatSettings::Invariant());
}

std::string VersaoXML(double versao) {
  return rtl::FormatFloat("0.00", std::isfinite(versao) ? versao : 0, rtl::TFormatSettings::Invariant());
}

std::string IEComBrancos(std::string_view ie) {
  std::string r = rtl::Trim(frame::ApenasDigitos(ie));
  if (r.size() < 12) r.append(12 - r.size(), ' ');
  return r;
}

bool GerarAssinatura(frame::TdfTagAssinatura opcao, const frame::TSignature& s) {
  const bool alguma = !s.DigestValue.empty() || !s.SignatureValue.empty() || !s.X509Certificate.empty();
  const bool todas = !s.DigestValue.empty() && !s.SignatureValue.empty() && !s.X509Certificate.empty();
  switch (opcao) {
    case frame::TdfTagAssinatura::taSempre: return true;
    case frame::TdfTagAssinatura::taNunca: return false;
    case frame::TdfTagAssinatura::taSomenteSeAssinada: return todas;
    case frame::TdfTagAssinatura::taSomenteParaNaoAssinada: return !alguma;
  }
  return false;
}

void EscreverAssinatura(frame::TGerador& g, frame::TSignature& s, std::string_view chave) {
  // The signature block writes its reference as it stands: it gets the escaped form.
  s.URI = "#CFe" + AtributoXML(chave);
  s.SHA256 = true;
  s.Gerador.Opcoes.IdentarXML = g.Opcoes.IdentarXML;
  s.GerarXML();
  g.wTexto(s.Gerador.ArquivoFormatoXML);
}

}  // namespace edoc::sat::escrita
