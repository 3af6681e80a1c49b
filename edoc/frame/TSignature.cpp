/*
 * Carries the values of an XML signature from a parsed document, or from another object, into a
 * newly written Signature element. Ler or Assign fills the values, then GerarXML sets them between
 * fixed algorithm elements selected by SHA256. No digest or signature is calculated here, so the
 * values must belong to the content that is written beside them. Alerts gathered in the writer
 * during the run decide what GerarXML returns.
 */
#include "edoc/frame/TSignature.h"

#include <cctype>

#include "platform/dfe/XmlDocumento.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::frame {

namespace {

constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// Base64 in XML may be broken over lines, and the breaks carry no data. The bytes are taken as
// unsigned because isspace is undefined for negative values.
std::string SemBrancos(const std::string& s) {
  std::string r;
  for (unsigned char c : s)
    if (!std::isspace(c)) r.push_back(static_cast<char>(c));
  return r;
}

// Tests the alphabet alone, not the length or the place of "="; an empty text passes.
bool SoBase64(const std::string& s) {
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '+' && c != '/' && c != '=') return false;
  return true;
}

// Values come back from outside documents: only Base64 is written as it stands.
void CampoBase64(TGerador& g, const char* id, const char* tag, const std::string& valor, const char* descricao) {
  const std::string v = SemBrancos(valor);
  const bool base64 = SoBase64(v);
  if (!base64) g.wAlerta(id, tag, descricao, "Conteúdo inválido: não é Base64");
  // "AB CD" is written as "ABCD" without escaping; "A<B" raises the alert and goes out in its
  // original form, escaped.
  g.wCampo(TdfTipoCampo::tcStr, id, tag, 0, 999, 1, base64 ? v : valor, descricao, !base64);
}

}  // namespace

void TSignature::Clear() {
  URI.clear();
  DigestValue.clear();
  SignatureValue.clear();
  X509Certificate.clear();
}

// SHA256 is not copied: the target keeps its own, which must match the copied values before
// GerarXML runs.
void TSignature::Assign(const TSignature& Source) {
  if (&Source == this) return;
  URI = Source.URI;
  DigestValue = Source.DigestValue;
  SignatureValue = Source.SignatureValue;
  X509Certificate = Source.X509Certificate;
}

void TSignature::Ler(const platform::dfe::XmlElemento& Signature) {
  auto texto = [&](std::string_view nome) { return platform::rtl::Trim(Signature.Procurar(nome).Texto()); };
  URI = Signature.Procurar("Reference").Atributo("URI");
  DigestValue = texto("DigestValue");
  SignatureValue = texto("SignatureValue");
  X509Certificate = texto("X509Certificate");
}

bool TSignature::GerarXML() {
  // Text and alerts of an earlier run are dropped, so the result speaks for this run alone.
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.clear();
  Gerador.Opcoes.TagVaziaNoFormatoResumido = false;
  Gerador.IgnorarTagIdentacao = std::string("|Reference URI|SignatureMethod|Transform Algorithm=\"") + kC14N +
                                "\"|/Transforms|/Reference|";
  // Blanks added inside SignedInfo would change the signed bytes. The caller's choice is kept here
  // and put back at the end.
  const bool identar = Gerador.Opcoes.IdentarXML;
  Gerador.Opcoes.IdentarXML = false;

  Gerador.wGrupo("Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"");
  Gerador.wGrupo("SignedInfo");
  // The XML signature schema fixes the order of the elements from here on, so these calls can't be
  // rearranged.
  Gerador.wTexto(std::string("<CanonicalizationMethod Algorithm=\"") + kC14N + "\"/>");
  Gerador.wTexto(SHA256 ? "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
                        : "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>");
  Gerador.wGrupo("Reference URI=\"" + URI + "\"");
  Gerador.wGrupo("Transforms");
  Gerador.wTexto("<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>");
  Gerador.wTexto(std::string("<Transform Algorithm=\"") + kC14N + "\"/>");
  Gerador.wGrupo("/Transforms");
  // Must follow the same flag as SignatureMethod and fit DigestValue: a SHA-1 digest has 28 Base64
  // characters, a SHA-256 one has 44.
  Gerador.wTexto(SHA256 ? "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>"
                        : "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>");
  CampoBase64(Gerador, "XS17", "DigestValue", DigestValue, "Digest Value");
  Gerador.wGrupo("/Reference");
  Gerador.wGrupo("/SignedInfo");
  CampoBase64(Gerador, "XS18", "SignatureValue", SignatureValue, "Signature Value");
  Gerador.wGrupo("KeyInfo");
  Gerador.wGrupo("X509Data");
  CampoBase64(Gerador, "XS21", "X509Certificate", X509Certificate, "X509 Certificate");
  Gerador.wGrupo("/X509Data");
  Gerador.wGrupo("/KeyInfo");
  Gerador.wGrupo("/Signature");

  Gerador.Opcoes.IdentarXML = identar;
  return Gerador.ListaDeAlertas.empty();
}

}  // namespace edoc::frame
