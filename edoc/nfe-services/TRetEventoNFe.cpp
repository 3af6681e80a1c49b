/*
 * Turns the XML of an event, of the service's answer, or of both together into plain fields.
 * LerXml parses the text in Leitor.Arquivo, hands a signed evento to LerEvento and then looks for
 * an answer, whose header goes into the object itself and whose infEvento groups go one by one
 * through LerResposta. Fields are looked up by tag name through TCamposXml. The helpers let
 * exceptions pass, and LerXml is the single place that turns them into false.
 */
#include "edoc/nfe-services/TRetEventoNFe.h"

#include <charconv>

#include "edoc/nfe/dfConversaoNFe.h"
#include "edoc/frame/TCamposXml.h"
#include "platform/rtl/Exception.h"

namespace edoc::nfe_services {

namespace rtl = platform::rtl;
using edoc::frame::TdfTipoCampo;

namespace {

constexpr const char* kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

using frame::TCamposXml;
using platform::dfe::XmlDocumento;
using platform::dfe::XmlElemento;

// The ok flag is dropped: an unknown code raises no error here, and the caller gets whatever value
// the conversion returns for it.
TdfTipoAmbiente Ambiente(const TCamposXml& c) {
  bool ok = true;
  return frame::StrToTipoAmbiente(ok, c.Str("tpAmb"));
}

Currency Valor(const TCamposXml& c, const char* tag) { return c.Campo(TdfTipoCampo::tcDe2, tag).AsCurrency(); }

// The number's shortest decimal text ("1.00" gives "1").
std::string VersaoCurta(const TCamposXml& c, const char* tag) {
  const double v = Valor(c, tag).ToDouble();
  char buf[32];
  // to_chars writes no terminating zero, so the string must be cut at r.ptr. The shortest form of
  // a double fits easily in 32 characters.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Fills ev from the infEvento of this evento and assinatura from its Signature. The conversions
// share one ok flag that is not examined, so an unknown code does not stop the reading.
void LerEvento(XmlElemento evento, TInfEvento& ev, frame::TSignature& assinatura) {
  bool ok = true;
  const TCamposXml c{evento.Procurar("infEvento")};
  ev.id = c.Atributo("Id");
  ev.SetcOrgao(c.Int("cOrgao"));
  ev.tpAmb = Ambiente(c);
  ev.CNPJ = c.CNPJCPF();
  ev.chNFe = c.Str("chNFe");
  ev.dhEvento = c.DatHor("dhEvento");
  ev.tpEvento = edoc::nfe::StrToTpEventoNFe(ok, c.Str("tpEvento"));
  ev.nSeqEvento = c.Int("nSeqEvento");
  ev.versaoEvento = VersaoCurta(c, "verEvento");

  // One pass reads the detail tags of all event types, whatever ev.tpEvento says.
  if (const TCamposXml e{c.Grupo.Procurar("detEvento")}; e.Grupo) {
    TDetEvento& d = ev.detEvento;
    d.descEvento = e.Str("descEvento");
    d.xCorrecao = e.Str("xCorrecao");
    d.SetxCondUso(e.Str("xCondUso"));
    d.nProt = e.Str("nProt");
    d.xJust = e.Str("xJust");
    d.cOrgaoAutor = e.Int("cOrgaoAutor");
    d.tpAutor = frame::StrToTipoAutor(ok, e.Str("tpAutor"));
    d.verAplic = e.Str("verAplic");
    d.dhEmi = e.DatHor("dhEmi");
    d.tpNF = frame::StrToTipoNFe(ok, e.Str("tpNF"));
    d.IE = e.Str("IE");
    d.dhEntrega = e.DatHor("dhEntrega");
    d.nDoc = e.Str("nDoc");
    d.xNome = e.Str("xNome");
    d.latGPS = e.Campo(TdfTipoCampo::tcDe6, "latGPS").AsFloat();
    d.longGPS = e.Campo(TdfTipoCampo::tcDe6, "longGPS").AsFloat();
    d.hashComprovante = e.Str("hashComprovante");
    d.dhHashComprovante = e.DatHor("dhHashComprovante");
    d.nProtEvento = e.Str("nProtEvento");
    d.tpAutorizacao = edoc::nfe::StrToAutorizacao(ok, e.Str("tpAutorizacao"));

    // In the XML the three totals sit inside dest, so they are read from that group although
    // TDetEvento keeps them beside it.
    if (const TCamposXml dest{e.Grupo.Procurar("dest")}; dest.Grupo) {
      d.dest.UF = dest.Str("UF");
      d.dest.CNPJCPF = dest.CNPJCPF();
      d.dest.idEstrangeiro = dest.Str("idEstrangeiro");
      d.dest.IE = dest.Str("IE");
      d.vNF = Valor(dest, "vNF");
      d.vICMS = Valor(dest, "vICMS");
      d.vST = Valor(dest, "vST");
    }
    for (const XmlElemento& aut : e.Grupo.ProcurarTodos("autXML")) d.autXML.New()->CNPJCPF = TCamposXml{aut}.CNPJCPF();
  }

  if (const TCamposXml a{evento.Procurar("Signature")}; a.Grupo) assinatura.Ler(a.Grupo);
}

void LerResposta(const TCamposXml& c, TRetInfEvento& r) {
  bool ok = true;
  r.Id = c.Atributo("Id");
  r.tpAmb = Ambiente(c);
  r.verAplic = c.Str("verAplic");
  r.cOrgao = c.Int("cOrgao");
  r.cStat = c.Int("cStat");
  r.xMotivo = c.Str("xMotivo");
  r.chNFe = c.Str("chNFe");
  r.tpEvento = edoc::nfe::StrToTpEventoNFe(ok, c.Str("tpEvento"));
  r.xEvento = c.Str("xEvento");
  r.nSeqEvento = c.Int("nSeqEvento");
  r.CNPJDest = c.Str("CNPJDest");
  // The recipient is identified by a CNPJ or a CPF; both end up in CNPJDest.
  if (r.CNPJDest.empty()) r.CNPJDest = c.Str("CPFDest");
  r.emailDest = c.Str("emailDest");
  r.cOrgaoAutor = c.Int("cOrgaoAutor");
  r.dhRegEvento = c.DatHor("dhRegEvento");
  r.nProt = c.Str("nProt");
}

}  // namespace

bool TRetEventoNFe::LerXml() {
  bool result = false;
  try {
    const XmlDocumento doc(Leitor.Arquivo);
    const XmlElemento raiz = doc.Raiz();
    // An evento alone is enough for success, so result is set before the answer is looked for.
    if (const XmlElemento evento = TCamposXml::Achar(raiz, "evento")) {
      LerEvento(evento, InfEvento, signature);
      result = true;
    }

    // The lot answer is tried first because it wraps retEvento groups: searching for retEvento
    // first would find one of those and miss the lot's idLote and its other entries.
    XmlElemento resposta = TCamposXml::Achar(raiz, "retEnvEvento");
    if (!resposta) resposta = TCamposXml::Achar(raiz, "retEvento");
    if (!resposta) return result;
    const TCamposXml c{resposta};
    versao = c.Atributo("versao");
    idLote = c.Int64("idLote");
    tpAmb = Ambiente(c);
    verAplic = c.Str("verAplic");
    cOrgao = c.Int("cOrgao");
    cStat = c.Int("cStat");
    xMotivo = c.Str("xMotivo");

    // The search starts at resposta and not at raiz, so that in a processed event the infEvento of
    // the request is not taken for an answer.
    for (const XmlElemento& inf : resposta.ProcurarTodos("infEvento")) {
      TRetInfEvento& r = retEvento.New()->RetInfEvento;
      r.XML = inf.XmlSemPrefixo(kNameSpaceNFe);
      LerResposta(TCamposXml{inf}, r);
      for (const XmlElemento& pend : inf.ProcurarTodos("chNFePend")) r.chNFePend.New()->ChavePend = rtl::Trim(pend.Texto());
    }
    result = true;
  } catch (const std::exception&) {
    // This also overrides the true set after a well-read evento when the answer behind it fails.
    result = false;
  }
  return result;
}

}  // namespace edoc::nfe_services
