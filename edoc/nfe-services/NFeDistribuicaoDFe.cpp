/*
 * Fetches the documents and events that concern a taxpayer from the national distribution service,
 * unpacks them and files them on disk. TDistDFeInt writes one of three queries: by sequence
 * number, by access key, or everything after a last number. TRetDistDFeInt decodes each docZip and
 * sorts its content by element name, while the schema attribute later decides file name and
 * folder. TDistribuicaoDFe ties the two together: DefinirDadosMsg refuses bad numbers before
 * building, and TratarResposta reads the answer first and then saves item by item. Reading
 * problems travel as ERetDistDFeInt, which GerarMsgErro tells apart from a failed connection.
 */
#include "edoc/nfe-services/NFeDistribuicaoDFe.h"

#include <exception>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/TCamposXml.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/NFeWebServicesUtil.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/XmlDocumento.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/GZip.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {

namespace rtl = platform::rtl;
using frame::TCamposXml;
using frame::TdfTipoCampo;
using platform::dfe::XmlDocumento;
using platform::dfe::XmlElemento;
using servicos::Alertas;
using servicos::Preencher;

namespace {

constexpr const char* kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The length is compared as well as the digits, so an empty text fails for the sizes used here.
bool Digitos(const std::string& s, std::size_t n) { return s.size() == n && frame::SoNumeros(s); }

TdfTipoAmbiente Ambiente(const TCamposXml& c) {
  bool ok = false;
  return frame::StrToTipoAmbiente(ok, c.Str("tpAmb"));
}

TdfTpEvento TipoEvento(const TCamposXml& c, const std::string& tpDFe) {
  bool ok = false;
  return frame::StrToTpEventoPorDFe(ok, c.Str("tpEvento"), tpDFe);
}

// The element itself when it has that name, else the first of that name below it.
XmlElemento Achar(const XmlElemento& de, const std::string& nome) { return TCamposXml::Achar(de, nome); }

// Gives the single element its own XML declaration, so that it can stand as a file apart from
// whatever surrounded it.
std::string ComDeclaracao(const XmlElemento& e) { return kDeclaracao + e.Xml(true); }

}  // namespace

// Brings a sequence number to the fixed 15 digits. "123" becomes "000000000000123" and a blank
// text becomes 15 zeros. On false, for more than 15 characters or a non-digit, quinzeDigitos is
// left untouched.
bool NSUParaEnvio(const std::string& nsu, std::string& quinzeDigitos) {
  const std::string t = rtl::Trim(nsu);
  if (t.empty()) {
    quinzeDigitos = std::string(15, '0');
    return true;
  }
  if (t.size() > 15 || !frame::SoNumeros(t)) return false;
  quinzeDigitos = std::string(15 - t.size(), '0') + t;
  return true;
}

// ---- request ----

TDistDFeInt::TDistDFeInt(std::string versao, std::string atributoNS, std::string tagGrupoMsg,
                         std::string nomeGrupoChave, std::string nomeChave, bool gerarcUFAutor)
    : versao_(std::move(versao)),
      atributoNS_(std::move(atributoNS)),
      tagGrupoMsg_(std::move(tagGrupoMsg)),
      nomeGrupoChave_(std::move(nomeGrupoChave)),
      nomeChave_(std::move(nomeChave)),
      gerarcUFAutor_(gerarcUFAutor) {}

// An invalid number produces an alert in place of the element, and the alert makes GerarXML return
// false.
void TDistDFeInt::CampoNSU(const char* id, const char* tag, const std::string& valor, const char* descricao) {
  std::string nsu;
  if (!NSUParaEnvio(valor, nsu)) {
    gerador_.wAlerta(id, tag, descricao, "Conteúdo inválido (até 15 dígitos): \"" + valor + "\"");
    return;
  }
  gerador_.wCampo(TdfTipoCampo::tcStr, id, tag, 15, 15, 1, nsu, descricao);
}

// Writes exactly one query group. A specific NSU wins over a key, and a key wins over ultNSU. With
// all three blank, distNSU goes out with 15 zeros, which asks from the beginning.
bool TDistDFeInt::GerarXML() {
  gerador_.ArquivoFormatoXML.clear();
  gerador_.ListaDeAlertas.clear();
  // The wrapper is optional. The same test guards its closing tag at the end, and the two must
  // stay alike for the XML to be well formed.
  if (!tagGrupoMsg_.empty()) gerador_.wGrupo(tagGrupoMsg_);
  gerador_.wGrupo("distDFeInt " + atributoNS_ + " versao=\"" + versao_ + "\"");
  gerador_.wCampo(TdfTipoCampo::tcStr, "A03", "tpAmb", 1, 1, 1, frame::TipoAmbienteToStr(tpAmb),
                  "Identificação do Ambiente");
  if (gerarcUFAutor_) gerador_.wCampo(TdfTipoCampo::tcInt, "A04", "cUFAutor", 2, 2, 0, cUFAutor, "Sigla da UF");
  gerador_.wCampoCNPJCPF("A05", "A06", CNPJCPF);
  if (!rtl::Trim(NSU).empty()) {
    gerador_.wGrupo("consNSU");
    CampoNSU("A10", "NSU", NSU, "NSU específico");
    gerador_.wGrupo("/consNSU");
  } else if (!rtl::Trim(Chave).empty()) {
    const std::string chave = rtl::Trim(Chave);
    gerador_.wGrupo(nomeGrupoChave_);
    gerador_.wCampo(TdfTipoCampo::tcStr, "A12", nomeChave_, 44, 44, 1, chave, "Chave do DFe");
    // The digit test comes first, so ValidarChave sees only keys of 44 digits. The field is
    // already written by now; it is the alert that turns the result to false.
    if (!Digitos(chave, 44) || !frame::ValidarChave(chave))
      gerador_.wAlerta("A12", nomeChave_, "Chave do DFe", "Chave do DFe inválida");
    gerador_.wGrupo("/" + nomeGrupoChave_);
  } else {
    gerador_.wGrupo("distNSU");
    CampoNSU("A08", "ultNSU", ultNSU, "Último NSU recebido pela Empresa");
    gerador_.wGrupo("/distNSU");
  }
  gerador_.wGrupo("/distDFeInt");
  if (!tagGrupoMsg_.empty()) gerador_.wGrupo("/" + tagGrupoMsg_);
  return gerador_.ListaDeAlertas.empty();
}

std::string TDistDFeInt::ObterNomeArquivo() const {
  return rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now()) + "-con-dist-dfe.xml";
}

// ---- answer ----

void TRetDistDFeInt::LerDocumento(TdocZipCollectionItem& item, const std::string& xml) const {
  // Tries four shapes in turn: document summary, event summary, processed document and processed
  // event. Each one found fills its own part of the item and narrows item.XML to that element.
  // Nothing is caught here, so a parsing error reaches LerXml.
  const XmlDocumento doc(xml);
  const XmlElemento raiz = doc.Raiz();
  // The starting value, kept when none of the shapes below is found. The declaration is added only
  // if the text does not already begin with one.
  item.XML = xml.compare(0, 5, "<?xml") == 0 ? xml : kDeclaracao + xml;

  // Tag names are built from tpDFe_: "NFe" gives resNFe, chNFe and cSitNFe.
  if (const TCamposXml r{Achar(raiz, "res" + tpDFe_)}; r.Grupo) {
    item.XML = ComDeclaracao(r.Grupo);
    TresDFe& d = item.resDFe;
    d.chDFe = r.Str("ch" + tpDFe_);
    d.CNPJCPF = r.CNPJCPF();
    d.xNome = r.Str("xNome");
    d.IE = r.Str("IE");
    d.dhEmi = r.DatHor("dhEmi");
    bool ok = false;
    d.tpNF = frame::StrToTipoNFe(ok, r.Str("tpNF"));
    d.vNF = r.Cur("vNF");
    d.digVal = r.Str("digVal");
    d.dhRecbto = r.DatHor("dhRecbto");
    d.nProt = r.Str("nProt");
    const TSituacaoDFe s = frame::StrToSituacaoDFe(ok, r.Str("cSit" + tpDFe_));
    // An unknown situation leaves the field at the value it had, rather than storing the
    // converter's fallback.
    if (ok) d.cSitDFe = s;
  }

  if (const TCamposXml r{Achar(raiz, "resEvento")}; r.Grupo) {
    item.XML = ComDeclaracao(r.Grupo);
    TresEvento& e = item.resEvento;
    e.cOrgao = r.Int("cOrgao");
    e.CNPJCPF = r.CNPJCPF();
    e.chDFe = r.Str("ch" + tpDFe_);
    e.dhEvento = r.DatHor("dhEvento");
    e.tpEvento = TipoEvento(r, tpDFe_);
    e.nSeqEvento = r.Int("nSeqEvento");
    e.xEvento = r.Str("xEvento");
    e.dhRecbto = r.DatHor("dhRecbto");
    e.nProt = r.Str("nProt");
  }

  const std::string minusculo = rtl::LowerCase(tpDFe_);
  XmlElemento proc = Achar(raiz, minusculo + "Proc");
  // The second name covers the other service document of the CT-e: "cte" gives cteOSProc.
  if (!proc) proc = Achar(raiz, minusculo + "OSProc");
  if (proc) {
    item.XML = ComDeclaracao(proc);
    TresDFe& d = item.resDFe;
    // The CT-e spells this element infCte, so "inf" + tpDFe_ would miss it; for the NF-e the
    // joined name infNFe is right.
    const XmlElemento inf = Achar(proc, tpDFe_ == "CTe" ? std::string("infCte") : "inf" + tpDFe_);
    const std::string id = inf.Atributo("Id");
    // The Id is the document kind followed by the key, so "NFe" plus 44 digits yields the digits
    // alone. An Id with another start leaves chDFe unchanged.
    if (id.compare(0, tpDFe_.size(), tpDFe_) == 0) d.chDFe = id.substr(tpDFe_.size(), 44);
    const TCamposXml emit{Achar(proc, "emit")};
    d.CNPJCPF = emit.CNPJCPF();
    d.xNome = emit.Str("xNome");
    d.IE = emit.Str("IE");
    const TCamposXml ide{Achar(proc, "ide")};
    d.dhEmi = ide.DatHor("dhEmi");
    // Falls back to the date-only field when there is no date with time, as in older layouts.
    if (d.dhEmi == 0) d.dhEmi = ide.Campo(TdfTipoCampo::tcDat, "dEmi").AsDateTime();
    bool ok = false;
    d.tpNF = frame::StrToTipoNFe(ok, ide.Str("tpNF"));
    const TCamposXml total{Achar(proc, "total")};
    d.vNF = total.Cur("vNF");
    // A CT-e has no vNF; its value is the vTPrest inside vPrest. A total of zero is what triggers
    // the second look.
    if (d.vNF == rtl::Currency(0)) d.vNF = TCamposXml{Achar(proc, "vPrest")}.Cur("vTPrest");
    const TCamposXml prot{Achar(proc, "infProt")};
    d.digVal = prot.Str("digVal");
    d.dhRecbto = prot.DatHor("dhRecbto");
    d.nProt = prot.Str("nProt");
    // The situation of a full document comes from the protocol's status. Statuses not listed keep
    // the value already in the item.
    switch (prot.Int("cStat")) {
      case 100: d.cSitDFe = TSituacaoDFe::snAutorizado; break;
      case 101: d.cSitDFe = TSituacaoDFe::snCancelado; break;
      case 110: d.cSitDFe = TSituacaoDFe::snDenegado; break;
      case 132: d.cSitDFe = TSituacaoDFe::snEncerrado; break;
      default: break;
    }
  }

  if (const XmlElemento pe = Achar(raiz, "procEvento" + tpDFe_)) {
    item.XML = ComDeclaracao(pe);
    TprocEvento& p = item.procEvento;
    const TCamposXml c{pe};
    // Takes the Id of the first infEvento below the element. The authority's reply has an
    // infEvento of its own, which is read separately further down.
    p.Id = Achar(pe, "infEvento").Atributo("Id");
    p.cOrgao = c.Int("cOrgao");
    p.tpAmb = Ambiente(c);
    p.CNPJ = c.Str("CNPJ");
    p.chDFe = c.Str("ch" + tpDFe_);
    p.dhEvento = c.DatHor("dhEvento");
    p.tpEvento = TipoEvento(c, tpDFe_);
    p.nSeqEvento = c.Int("nSeqEvento");
    p.verEvento = c.Str("verEvento");
    if (const TCamposXml det{Achar(pe, "detEvento")}; det.Grupo) {
      TprocEvento_DetEvento& d = p.detEvento;
      d.versao = det.Atributo("versao");
      d.nProt = det.Str("nProt");
      d.xJust = det.Str("xJust");
      d.xCorrecao = det.Str("xCorrecao");
      d.descEvento = det.Str("descEvento");
      d.tpAutor = det.Int("tpAutor");
      d.verAplic = det.Str("verAplic");
      // Achar can return the element it starts from, and the second test keeps detEvento itself
      // from being read as its own CTe group.
      if (const TCamposXml cte{Achar(det.Grupo, "CTe")}; cte.Grupo && cte.Grupo != det.Grupo) {
        d.CTe.chCTe = cte.Str("chCTe");
        bool ok = false;
        const frame::TpcteModal m = frame::StrToModal(ok, cte.Str("modal"));
        if (ok) d.CTe.modal = m;
        d.CTe.dhEmi = cte.DatHor("dhEmi");
        d.CTe.nProt = cte.Str("nProt");
        d.CTe.dhRecbto = cte.DatHor("dhRecbto");
      }
      if (const TCamposXml em{det.Grupo.Procurar("emit")}; em.Grupo) {
        d.emit.CNPJ = em.Str("CNPJ");
        d.emit.IE = em.Str("IE");
        d.emit.xNome = em.Str("xNome");
      }
      // One item is added for each itensAverbados element, so without any the list gains nothing.
      for (const XmlElemento& e : det.Grupo.ProcurarTodos("itensAverbados")) {
        const TCamposXml a{e};
        TitensAverbadosCollectionItem& i = *d.itensAverbados.New();
        i.dhEmbarque = a.DatHor("dhEmbarque");
        i.dhAverbacao = a.DatHor("dhAverbacao");
        i.nDue = a.Str("nDue");
        i.nItem = a.Int("nItem");
        i.nItemDue = a.Int("nItemDue");
        i.qItem = a.Int("qItem");
        i.motAlteracao = a.Int("motAlteracao");
      }
    }
    // The reply's tag may or may not end in the document kind, so retEvento is tried before, for
    // instance, retEventoNFe. An event without either leaves RetinfEvento as it was.
    XmlElemento ret = pe.Procurar("retEvento");
    if (!ret) ret = pe.Procurar("retEvento" + tpDFe_);
    if (ret) {
      const TCamposXml r{ret};
      TprocEvento_RetInfEvento& i = p.RetinfEvento;
      // The search starts at ret, so this is the Id of the reply and not that of the event sent.
      i.Id = Achar(ret, "infEvento").Atributo("Id");
      i.tpAmb = Ambiente(r);
      i.verAplic = r.Str("verAplic");
      i.cOrgao = r.Int("cOrgao");
      i.cStat = r.Int("cStat");
      i.xMotivo = r.Str("xMotivo");
      i.chDFe = r.Str("ch" + tpDFe_);
      i.tpEvento = TipoEvento(r, tpDFe_);
      i.xEvento = r.Str("xEvento");
      i.nSeqEvento = r.Int("nSeqEvento");
      i.CNPJDest = r.Str("CNPJDest");
      i.dhRegEvento = r.DatHor("dhRegEvento");
      i.nProt = r.Str("nProt");
    }
  }
}

// Ends in one of three ways: true, false when retDistDFeInt is absent, or ERetDistDFeInt when the
// XML or a packed document cannot be read. One bad docZip stops the whole reading; the items
// before it stay in the list.
bool TRetDistDFeInt::LerXml() {
  XML = leitor_.Arquivo;
  std::unique_ptr<XmlDocumento> doc;
  try {
    doc = std::make_unique<XmlDocumento>(XML);
  } catch (const std::exception& e) {
    // Changing the type here is what lets GerarMsgErro recognize an answer that arrived but is
    // unreadable.
    throw ERetDistDFeInt(e.what());
  }
  const TCamposXml c{TCamposXml::Achar(doc->Raiz(), "retDistDFeInt")};
  if (!c.Grupo) return false;
  try {
    versao = c.Atributo("versao");
    tpAmb = Ambiente(c);
    verAplic = c.Str("verAplic");
    cStat = c.Int("cStat");
    xMotivo = c.Str("xMotivo");
    dhResp = c.DatHor("dhResp");
    ultNSU = c.Str("ultNSU");
    maxNSU = c.Str("maxNSU");
    for (const XmlElemento& z : c.Grupo.ProcurarTodos("docZip")) {
      TdocZipCollectionItem& item = *docZip.New();
      item.NSU = z.Atributo("NSU");
      item.schema = frame::StrToSchemaDFe(z.Atributo("schema"));
      item.InfZip = rtl::Trim(z.Texto());
      // The order is fixed by how the content is packed: Base64 outside, compressed bytes inside.
      // InfZip keeps the packed text, while item.XML gets the readable one.
      std::string xml = rtl::DescompactaDados(platform::dfe::DecodeBase64(item.InfZip), kTamanhoMaximoDFe);
      // The documents are UTF-8; a text that is not is taken as Windows-1252, as every text from outside.
      if (!rtl::IsValidUtf8(xml)) xml = rtl::Win1252ToUtf8(xml);
      LerDocumento(item, xml);
    }
  } catch (const std::exception& e) {
    throw ERetDistDFeInt(e.what());
  }
  return true;
}

bool TRetDistDFeInt::LerXMLFromFile(const std::string& arquivo) {
  // The file's bytes go into the same buffer a web answer uses, so both follow one path from here
  // on.
  if (!rtl::LoadFileBytes(arquivo, leitor_.Arquivo)) throw ERetDistDFeInt("Erro ao ler o arquivo " + arquivo);
  return LerXml();
}

// ---- service ----

TDistribuicaoDFe::TDistribuicaoDFe(TDUZaZIv& AOwner) : TNFeWebService(AOwner) { TDistribuicaoDFe::Clear(); }

// Resets names, file list and answer, but leaves the query fields such as ultNSU, NSU and chNFe as
// the caller set them.
void TDistribuicaoDFe::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusDUZaZIv::stDistDFeInt;
  FPLayout = TLayOut::LayDistDFeInt;
  FPArqEnv = "con-dist-dfe";
  FPArqResp = "dist-dfe";
  FPBodyElement = "nfeDistDFeInteresse";
  FPHeaderElement.clear();
  FNomeArq.clear();
  FListaArqs.clear();
  // "NFe" is the document kind from which the reader builds its tag names.
  FretDistDFeInt = std::make_unique<TRetDistDFeInt>("NFe");
}

void TDistribuicaoDFe::DefinirURL() {
  // The national environment's section of the key's model (the settings' without a key).
  DefinirURLDaSecao(nfe::ModeloDFToPrefixo(ModeloPelaChave(chNFe)), "AN");
}

void TDistribuicaoDFe::DefinirServicoEAction() {
  FPServico = GerarPrefixoServico() + "NFeDistribuicaoDFe";
  // Appends to the name assigned just above, so the two lines cannot change places.
  FPSoapAction = FPServico + "/nfeDistDFeInteresse";
}

void TDistribuicaoDFe::DefinirDadosMsg() {
  // A number the layout cannot take is refused here: read as 0 it would restart the query.
  std::string nsu;
  // Both numbers are checked, although at most one of them is sent. The padded result in nsu is
  // not used; GerarXML pads the value again when it writes it.
  for (const auto& [nome, valor] : {std::pair<const char*, const std::string&>{"ultNSU", ultNSU}, {"NSU", NSU}})
    if (!NSUParaEnvio(valor, nsu)) Falhar(std::string(nome) + " inválido: \"" + valor + "\" (até 15 dígitos)");
  // The names given here make the query an NF-e one: wrapper nfeDadosMsg, key group consChNFe with
  // the field chNFe, and the author's state included.
  TDistDFeInt dist(FPVersaoServico, AtributoNameSpaceNFe(), "nfeDadosMsg", "consChNFe", "chNFe", true);
  dist.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  dist.cUFAutor = cUFAutor;
  dist.CNPJCPF = CNPJCPF;
  dist.ultNSU = rtl::Trim(ultNSU);
  dist.NSU = rtl::Trim(NSU);
  dist.Chave = rtl::Trim(chNFe);
  AjustarOpcoes(dist.Gerador().Opcoes);
  if (!dist.GerarXML()) Falhar("Erro ao gerar a consulta da distribuição de DFe:\r\n" + Alertas(dist.Gerador()));
  FPDadosMsg = dist.Gerador().ArquivoFormatoXML;
}

std::string TDistribuicaoDFe::NomeDoArquivo(const TdocZipCollectionItem& item) const {
  // Names come from the answer: only the exact digits of a key or an event id make one.
  switch (item.schema) {
    case TSchemaDFe::schresNFe:
      return Digitos(item.resDFe.chDFe, 44) ? item.resDFe.chDFe + "-resNFe.xml" : std::string();
    case TSchemaDFe::schprocNFe:
      return Digitos(item.resDFe.chDFe, 44) ? item.resDFe.chDFe + "-nfe.xml" : std::string();
    case TSchemaDFe::schresEvento: {
      const TresEvento& e = item.resEvento;
      // Six digits of event type, 44 of the key and two of sequence make 52, the same digits as in
      // an event's Id after its "ID". Type 110111 with sequence 1 gives 110111, the key and 01.
      const std::string nome = frame::TpEventoToStr(e.tpEvento) + e.chDFe + frame::NumeroComZeros(e.nSeqEvento, 2);
      // The sequence has to fit its two places, and the last test also catches an event type that
      // does not give six digits.
      return Digitos(e.chDFe, 44) && e.nSeqEvento >= 0 && e.nSeqEvento < 100 && Digitos(nome, 52)
                 ? nome + "-resEventoNFe.xml"
                 : std::string();
    }
    case TSchemaDFe::schprocEventoNFe: {
      const std::string& id = item.procEvento.Id;
      // The length is checked first: "ID" plus 52 digits is 54. The prefix is dropped from the
      // file name.
      return id.size() == 54 && id.compare(0, 2, "ID") == 0 && Digitos(id.substr(2), 52)
                 ? id.substr(2) + "-procEventoNFe.xml"
                 : std::string();
    }
    // An empty name tells TratarResposta not to save the item.
    default: return {};
  }
}

// Folders are dated today unless the settings ask for the emission date. In that case the first
// date present is taken, from the document, then the event summary, then the full event, and today
// remains if all are 0.
std::string TDistribuicaoDFe::PastaDoDocumento(const TdocZipCollectionItem& item) const {
  auto& arquivos = FPConfiguracoesNFe.Arquivos();
  TDateTime data = rtl::Now();
  if (arquivos.EmissaoPathNFe()) {
    if (item.resDFe.dhEmi != 0)
      data = item.resDFe.dhEmi;
    else if (item.resEvento.dhEvento != 0)
      data = item.resEvento.dhEvento;
    else if (item.procEvento.dhEvento != 0)
      data = item.procEvento.dhEvento;
  }
  const TresDFe& r = item.resDFe;
  switch (item.schema) {
    case TSchemaDFe::schresNFe:
    case TSchemaDFe::schprocNFe: return arquivos.GetPathDownload(r.xNome, r.CNPJCPF, r.IE, data);
    // The two event schemas keep their type and taxpayer number in different parts of the item,
    // hence the separate calls.
    case TSchemaDFe::schresEvento:
      return arquivos.GetPathDownloadEvento(item.resEvento.tpEvento, r.xNome, item.resEvento.CNPJCPF, r.IE, data);
    case TSchemaDFe::schprocEventoNFe:
      return arquivos.GetPathDownloadEvento(item.procEvento.tpEvento, r.xNome, item.procEvento.CNPJ, r.IE, data);
    default: return {};
  }
}

// Reads the whole answer before anything is saved, so an unreadable document raises here with no
// file written. Saving then goes through the items in the order they were received.
bool TDistribuicaoDFe::TratarResposta() {
  ExtrairRetWS({"nfeDistDFeInteresseResult", "nfeResultMsg"}, "retDistDFeInt");
  VerificarSemResposta();
  FretDistDFeInt = std::make_unique<TRetDistDFeInt>("NFe");
  FretDistDFeInt->Leitor().Arquivo = RetWSParaLeitura();
  FretDistDFeInt->LerXml();
  FPMsg = FretDistDFeInt->xMotivo;

  const auto& arquivos = FPConfiguracoesNFe.Arquivos();
  for (int i = 0; i < FretDistDFeInt->docZip.Count(); ++i) {
    TdocZipCollectionItem& item = *FretDistDFeInt->docZip.Items(i);
    // Cleared for each item, so after the loop the field tells about the last one only, and is
    // empty if that one got no name.
    FNomeArq.clear();
    if (item.XML.empty()) continue;
    FNomeArq = NomeDoArquivo(item);
    const bool evento = item.schema == TSchemaDFe::schresEvento || item.schema == TSchemaDFe::schprocEventoNFe;
    const bool documento = item.schema == TSchemaDFe::schresNFe || item.schema == TSchemaDFe::schprocNFe;
    if (FNomeArq.empty()) {
      // Only the four known schemas are logged when they give no name. Other kinds are passed over
      // silently, since no name is made for them at all.
      if (evento || documento)
        FazerLog("Documento de NSU " + item.NSU + " não salvo: chave ou identificador inválido na resposta", false);
      continue;
    }
    // The name is listed before the settings are consulted, so the list also holds documents that
    // are not written to disk.
    FListaArqs.push_back(FNomeArq);
    // Events need both switches on, while documents need only the general one.
    if (!arquivos.Salvar() || (evento && !arquivos.SalvarEvento())) continue;
    const std::string pasta = PastaDoDocumento(item);
    FPDUZaZIv.Gravar(FNomeArq, item.XML, pasta, true);
    // Set only after Gravar returns, so a filled NomeArq marks an item that went through saving.
    item.NomeArq = rtl::IncludeTrailingPathDelimiter(pasta) + FNomeArq;
  }
  const int cStat = FretDistDFeInt->cStat;
  // Decided by the status alone: an answer without documents can still succeed, as the loop above
  // then has nothing to do.
  return cStat == 137 || cStat == 138;
}

std::string TDistribuicaoDFe::GerarMsgLog() {
  // The two sequence numbers close the text because they show how far the query got: more
  // documents wait while ultNSU is below maxNSU.
  const TRetDistDFeInt& r = *FretDistDFeInt;
  return Preencher(
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s "
      "\r\nResposta: %s \r\nÚltimo NSU: %s \r\nMáximo NSU: %s \r\n",
      {r.versao, frame::TipoAmbienteToStr(r.tpAmb), r.verAplic, std::to_string(r.cStat), r.xMotivo,
       servicos::DataHoraLog(r.dhResp), r.ultNSU, r.maxNSU});
}

// The type test depends on LerXml turning its errors into ERetDistDFeInt. For those the text is
// only a heading, without the advice to try again.
std::string TDistribuicaoDFe::GerarMsgErro(const std::exception& E) {
  // An answer that arrived but cannot be read is no service outage.
  if (dynamic_cast<const ERetDistDFeInt*>(&E)) return "WebService Distribuição de DFe:";
  return "WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.";
}

TDistribuicaoDFe& TWebServices::DistribuicaoDFe() {
  // Built on first use and kept, so the last answer and file list stay available until the next
  // Clear or query.
  if (!distribuicaoDFe_) distribuicaoDFe_ = std::make_unique<TDistribuicaoDFe>(dono_);
  return *distribuicaoDFe_;
}

}  // namespace edoc::nfe_services
