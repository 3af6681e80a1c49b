/*
 * Builds the request texts of the consult services and turns their answers into plain fields. A
 * writer empties its generator, opens the root with namespace and version, adds the fields and
 * closes the root; the alerts gathered on the way decide its result. A reader parses the text put
 * in its Leitor, looks the root up by name and copies the fields, and the names of some groups
 * depend on a tag given at construction. True from a reader means that the text was understood,
 * not that the authority accepted the request, so callers must still look at cStat.
 */
#include "edoc/nfe-services/NFeMensagens.h"

#include <exception>

#include "edoc/frame/TCamposXml.h"
#include "edoc/frame/dfAuxiliar.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {

namespace rtl = platform::rtl;
using frame::TdfTipoCampo;
using frame::TCamposXml;
using platform::dfe::XmlDocumento;
using platform::dfe::XmlElemento;

namespace {

// Serves both the xmlns of the requests and the protocol and event texts cut out of the answers,
// so that joined documents share one namespace.
constexpr const char* kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

TdfTipoAmbiente LerAmbiente(const TCamposXml& c) {
  bool ok = false;
  return frame::StrToTipoAmbiente(ok, c.Str("tpAmb"));
}

// Text and alerts are emptied first, so GerarXML can run again on the same object without old
// alerts making it fail. The attributes travel inside the group name, which is why the writers
// close the root with its bare name.
void AbrirRaiz(frame::TGerador& g, const std::string& nome, const std::string& atributoNS, const std::string& versao) {
  g.ArquivoFormatoXML.clear();
  g.ListaDeAlertas.clear();
  g.wGrupo(nome + " " + atributoNS + " versao=\"" + versao + "\"");
}

}  // namespace

std::string AtributoNameSpaceNFe() { return std::string("xmlns=\"") + kNameSpaceNFe + "\""; }

TConsStatServ::TConsStatServ(std::string versao, std::string atributoNS, std::string tagGrupoMsg, bool gerarcUF)
    : versao_(std::move(versao)),
      atributoNS_(std::move(atributoNS)),
      tagGrupoMsg_(std::move(tagGrupoMsg)),
      gerarcUF_(gerarcUF) {}

bool TConsStatServ::GerarXML() {
  const std::string raiz = "consStatServ" + tagGrupoMsg_;
  AbrirRaiz(gerador_, raiz, atributoNS_, versao_);
  gerador_.wCampo(TdfTipoCampo::tcStr, "FP03", "tpAmb", 1, 1, 1, frame::TipoAmbienteToStr(tpAmb),
                  "Identificação do Ambiente");
  if (gerarcUF_) gerador_.wCampo(TdfTipoCampo::tcInt, "FP04", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
  gerador_.wCampo(TdfTipoCampo::tcStr, "FP05", "xServ", 6, 6, 1, "STATUS", "Descrição do serviço");
  gerador_.wGrupo("/" + raiz);
  // An alert from a field does not stop the writing: the text is complete either way, and callers
  // must test this result before they send it.
  return gerador_.ListaDeAlertas.empty();
}

std::string TConsStatServ::ObterNomeArquivo() const {
  return rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now()) + "-ped-sta.xml";
}

bool TRetConsStatServ::LerXml() {
  try {
    const XmlDocumento doc(leitor_.Arquivo);
    // The tag completes the root name: an empty one looks for retConsStatServ itself.
    const TCamposXml c{TCamposXml::Achar(doc.Raiz(), "retConsStatServ" + tagGrupoMsg_)};
    if (!c.Grupo) return false;
    versao = c.Atributo("versao");
    tpAmb = LerAmbiente(c);
    verAplic = c.Str("verAplic");
    cStat = c.Int("cStat");
    xMotivo = c.Str("xMotivo");
    cUF = c.Int("cUF");
    dhRecbto = c.DatHor("dhRecbto");
    tMed = c.Int("tMed");
    dhRetorno = c.DatHor("dhRetorno");
    xObs = c.Str("xObs");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TretEnvNFe::LerXml() {
  try {
    const XmlDocumento doc(leitor_.Arquivo);
    const TCamposXml c{TCamposXml::Achar(doc.Raiz(), "retEnviNFe")};
    if (!c.Grupo) return false;
    versao = c.Atributo("versao");
    tpAmb = LerAmbiente(c);
    verAplic = c.Str("verAplic");
    cStat = c.Int("cStat");
    xMotivo = c.Str("xMotivo");
    cUF = c.Int("cUF");
    // The receipt time is the answer's own (older layouts had it inside infRec, which the
    // search in document order then finds).
    infRec.dhRecbto = c.DatHor("dhRecbto");
    // A refused lot may bring no infRec; nRec and tMed then keep what they held, so an empty nRec
    // on a new object means that no receipt was given.
    if (const TCamposXml r{c.Grupo.Filho("infRec")}; r.Grupo) {
      infRec.nRec = r.Str("nRec");
      infRec.tMed = r.Int("tMed");
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TConsReciDFe::TConsReciDFe(std::string versao, std::string atributoNS, std::string tagGrupoMsg)
    : versao_(std::move(versao)), atributoNS_(std::move(atributoNS)), tagGrupoMsg_(std::move(tagGrupoMsg)) {}

bool TConsReciDFe::GerarXML() {
  const std::string raiz = "consReci" + tagGrupoMsg_;
  AbrirRaiz(gerador_, raiz, atributoNS_, versao_);
  gerador_.wCampo(TdfTipoCampo::tcStr, "BP03", "tpAmb", 1, 1, 1, frame::TipoAmbienteToStr(tpAmb),
                  "Identificação do Ambiente");
  gerador_.wCampo(TdfTipoCampo::tcEsp, "BP04", "nRec", 1, 15, 1, nRec, "Numero do recibo");
  gerador_.wGrupo("/" + raiz);
  return gerador_.ListaDeAlertas.empty();
}

std::string TConsReciDFe::ObterNomeArquivo() const { return frame::ApenasDigitos(nRec) + "-ped-rec.xml"; }

// Reads a lot result and gathers one item per protocol. The tag completes three names: with "NFe"
// the root is retConsReciNFe, the protocols are protNFe and the key field is chNFe.
bool TRetConsReciDFe::LerXML() {
  try {
    const XmlDocumento doc(leitor_.Arquivo);
    const TCamposXml c{TCamposXml::Achar(doc.Raiz(), "retConsReci" + tagGrupoMsg_)};
    if (!c.Grupo) return false;
    versao = c.Atributo("versao");
    tpAmb = LerAmbiente(c);
    verAplic = c.Str("verAplic");
    nRec = c.Str("nRec");
    cStat = c.Int("cStat");
    xMotivo = c.Str("xMotivo");
    cUF = c.Int("cUF");
    cMsg = c.Int("cMsg");
    xMsg = c.Str("xMsg");
    // Emptied before the early return below, so that reading an answer still in process does not
    // leave the protocols of an earlier one in place.
    ProtDFe.Clear();
    // Protocols are taken from a processed lot (104). Another status is still a successful
    // reading, and the caller finds it in cStat.
    if (cStat != 104) return true;
    for (const XmlElemento& prot : doc.Raiz().ProcurarTodos("prot" + tagGrupoMsg_)) {
      TProtDFeCollectionItem& item = ProtDFe.New();
      // Kept before infProt is checked: a protocol without that group stays in the collection with
      // its text and default fields. The prefix is removed because the text is later joined to the
      // NFe and searched for plain tag names.
      item.XMLprotDFe = prot.XmlSemPrefixo(kNameSpaceNFe);
      const TCamposXml p{prot.Filho("infProt")};
      if (!p.Grupo) continue;
      item.Id = p.Atributo("Id");
      item.tpAmb = LerAmbiente(p);
      item.verAplic = p.Str("verAplic");
      item.chDFe = p.Str("ch" + tagGrupoMsg_);
      item.dhRecbto = p.DatHor("dhRecbto");
      item.nProt = p.Str("nProt");
      item.digVal = p.Str("digVal");
      item.cStat = p.Int("cStat");
      item.xMotivo = p.Str("xMotivo");
      item.cMSg = p.Int("cMsg");
      item.xMsg = p.Str("xMsg");
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TConsSitNFe::GerarXML() {
  AbrirRaiz(gerador_, "consSitNFe", AtributoNameSpaceNFe(), Versao);
  gerador_.wCampo(TdfTipoCampo::tcStr, "EP03", "tpAmb", 1, 1, 1, frame::TipoAmbienteToStr(tpAmb),
                  "Identificação do Ambiente");
  gerador_.wCampo(TdfTipoCampo::tcStr, "EP04", "xServ", 9, 9, 1, "CONSULTAR", "Descrição do serviço");
  gerador_.wCampo(TdfTipoCampo::tcEsp, "EP05", "chNFe", 44, 44, 1, chNFe, "Chave da NFe");
  gerador_.wGrupo("/consSitNFe");
  return gerador_.ListaDeAlertas.empty();
}

std::string TConsSitNFe::ObterNomeArquivo() const { return frame::ApenasDigitos(chNFe) + "-ped-sit.xml"; }

// The given name selects the group of the general fields, while protocol, cancellation and events
// are searched from the document's root. The protocol fields are not reset here, so an object used
// for a second answer could still show the first one's protocol; callers read into a new one.
bool TRetConsSitNFe::LerXml(std::string_view nome) {
  try {
    const XmlDocumento doc(leitor_.Arquivo);
    const XmlElemento raiz = doc.Raiz();
    const TCamposXml c{TCamposXml::Achar(raiz, nome)};
    if (!c.Grupo) return false;
    versao = c.Atributo("versao");
    tpAmb = LerAmbiente(c);
    verAplic = c.Str("verAplic");
    nRec = c.Str("nRec");
    cStat = c.Int("cStat");
    xMotivo = c.Str("xMotivo");
    cUF = c.Int("cUF");
    dhRecbto = c.DatHor("dhRecbto");
    chNfe = c.Str("chNFe");

    // These answers can come with the document's protocol. With another status protNFe stays
    // untouched, and on a new object its cStat of 0 tells callers that there was no protocol.
    switch (cStat) {
      case 100: case 101: case 104: case 110: case 150: case 151: case 155: case 301: case 302: case 303: {
        const XmlElemento prot = TCamposXml::Achar(raiz, "protNFe");
        if (!prot) break;
        XMLprotNFe = prot.XmlSemPrefixo(kNameSpaceNFe);
        const TCamposXml p{prot.Filho("infProt")};
        if (!p.Grupo) break;
        protNFe.Id = p.Atributo("Id");
        protNFe.tpAmb = LerAmbiente(p);
        protNFe.verAplic = p.Str("verAplic");
        protNFe.chNFe = p.Str("chNFe");
        protNFe.dhRecbto = p.DatHor("dhRecbto");
        protNFe.nProt = p.Str("nProt");
        protNFe.digVal = p.Str("digVal");
        protNFe.cStat = p.Int("cStat");
        protNFe.xMotivo = p.Str("xMotivo");
        protNFe.cMsg = p.Int("cMsg");
        protNFe.xMsg = p.Str("xMsg");
        break;
      }
      default: break;
    }

    // Zero marks that there is no cancellation record. TNFeConsulta tests it with > 0, so it has
    // to be reset before the group is looked for.
    retCancNFe.cStat = 0;
    if (cStat == 101 || cStat == 151 || cStat == 155) {
      if (const TCamposXml k{TCamposXml::Achar(raiz, "infCanc")}; k.Grupo) {
        retCancNFe.tpAmb = LerAmbiente(k);
        retCancNFe.verAplic = k.Str("verAplic");
        retCancNFe.cStat = k.Int("cStat");
        retCancNFe.xMotivo = k.Str("xMotivo");
        retCancNFe.cUF = k.Int("cUF");
        retCancNFe.chNFE = k.Str("chNFe");
        retCancNFe.dhRecbto = k.DatHor("dhRecbto");
        retCancNFe.nProt = k.Str("nProt");
      }
    }

    procEventoNFe = TRetEventoNFeCollection();
    for (const XmlElemento& ev : raiz.ProcurarTodos("procEventoNFe")) {
      TRetEventoNFeCollectionItem* item = procEventoNFe.New();
      item->XML = ev.XmlSemPrefixo(kNameSpaceNFe);
      // The event is parsed from its own cut text, not from the whole answer, so its reader cannot
      // pick up fields of a neighbouring event. The result of that reading is not tested: the item
      // keeps its XML in both cases.
      item->RetEventoNFe.Leitor.Arquivo = item->XML;
      item->RetEventoNFe.LerXml();
    }
    return true;
  } catch (const std::exception&) {
    // An error halfway gives false with the fields read up to that point already set, so after
    // false the fields do not describe an answer.
    return false;
  }
}

}  // namespace edoc::nfe_services
