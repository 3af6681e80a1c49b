// The processed NF-e: the protocol taken from this object, from a saved reply or given whole,
// joined to its document as an nfeProc.
#include "edoc/nfe/TProcNFe.h"

#include "edoc/frame/TGerador.h"
#include "edoc/frame/TLeitor.h"
#include "edoc/frame/dfAuxiliar.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe {

namespace rtl = platform::rtl;

namespace {

constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";
constexpr const char* kNaoEncontrado = "Arquivo não encontrado";
constexpr const char* kNenhumValor = "Nenhum valor informado";
constexpr std::size_t npos = std::string::npos;

// Text between the first `abre` and the next `fecha` (empty when either is missing).
std::string Entre(const std::string& texto, const std::string& abre, const std::string& fecha) {
  const std::size_t i = texto.find(abre);
  if (i == npos) return {};
  const std::size_t f = texto.find(fecha, i + abre.size());
  if (f == npos) return {};
  return texto.substr(i + abre.size(), f - i - abre.size());
}

// The first element `tag` (start tag with or without attributes) through its closing tag.
std::string Elemento(const std::string& texto, const std::string& tag, std::size_t de = 0,
                     std::size_t* depois = nullptr) {
  std::size_t i = de;
  while ((i = texto.find("<" + tag, i)) != npos) {
    const char c = i + tag.size() + 1 < texto.size() ? texto[i + tag.size() + 1] : '\0';
    if (c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
    ++i;
  }
  if (i == npos) return {};
  const std::string fim = "</" + tag + ">";
  const std::size_t f = texto.find(fim, i);
  if (f == npos) return {};
  if (depois) *depois = f + fim.size();
  return texto.substr(i, f + fim.size() - i);
}

// The access key of the document: the Id of infNFe after "NFe".
std::string ChaveDoDocumento(const std::string& xml) {
  const std::size_t inf = xml.find("<infNFe");
  if (inf == npos) return {};
  return rtl::Trim(Entre(xml.substr(inf, xml.find('>', inf) - inf), "Id=\"NFe", "\""));
}

// The versao attribute of infNFe ("4.00"), empty when absent.
std::string VersaoDoDocumento(const std::string& xml) {
  const std::size_t inf = xml.find("<infNFe");
  if (inf == npos) return {};
  return rtl::Trim(Entre(xml.substr(inf, xml.find('>', inf) - inf), "versao=\"", "\""));
}

std::string Texto(const std::string& valor) { return frame::TratarTextoXML(false, valor, false, "\n", false); }

std::string Tag(const char* tag, const std::string& conteudo) {
  return std::string("<") + tag + ">" + conteudo + "</" + tag + ">";
}

}  // namespace

TProcNFe::TProcNFe() : gerador_(std::make_unique<frame::TGerador>()) {}

TProcNFe::~TProcNFe() = default;

TProcNFe::TProcNFe(const TProcNFe& source) : gerador_(std::make_unique<frame::TGerador>()) { *this = source; }

TProcNFe& TProcNFe::operator=(const TProcNFe& source) {
  if (this == &source) return *this;
  PathNFe = source.PathNFe;
  PathRetConsReciNFe = source.PathRetConsReciNFe;
  PathRetConsSitNFe = source.PathRetConsSitNFe;
  tpAmb = source.tpAmb;
  verAplic = source.verAplic;
  chNFe = source.chNFe;
  dhRecbto = source.dhRecbto;
  nProt = source.nProt;
  digVal = source.digVal;
  cStat = source.cStat;
  xMotivo = source.xMotivo;
  Versao = source.Versao;
  cMsg = source.cMsg;
  xMsg = source.xMsg;
  XML_NFe = source.XML_NFe;
  XML_prot = source.XML_prot;
  Id = source.Id;
  return *this;
}

namespace {

// A file's text as UTF-8; false when it is missing or cannot be read.
bool LerArquivo(const std::string& caminho, std::string& texto) {
  if (rtl::Trim(caminho).empty() || !rtl::FileExists(caminho)) return false;
  try {
    frame::TLeitor leitor;
    leitor.CarregarArquivo(caminho);
    texto = leitor.Arquivo;
    return true;
  } catch (const rtl::Exception&) {
    return false;
  }
}

}  // namespace

bool TProcNFe::GerarXML() {
  frame::TGerador& g = *gerador_;
  g.ListaDeAlertas.clear();
  g.ArquivoFormatoXML.clear();

  if (XML_NFe.empty() && XML_prot.empty()) {
    std::string nfe;
    if (!LerArquivo(PathNFe, nfe)) g.wAlerta("XR04", "NFE", "NFE", kNaoEncontrado);
    chNFe = ChaveDoDocumento(nfe);
    if (rtl::Trim(chNFe).empty()) g.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", kNenhumValor);

    // The reply routines look at the document's text in XML_NFe.
    XML_NFe = nfe;
    XML_prot.clear();
    const bool recibo = !rtl::Trim(PathRetConsReciNFe).empty();
    const bool situacao = !rtl::Trim(PathRetConsSitNFe).empty();
    if (!recibo && !situacao) {
      if (!rtl::Trim(chNFe).empty() || !rtl::Trim(nProt).empty())
        ProtocoloDosCampos();
      else
        g.wAlerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", kNaoEncontrado);
    } else if (recibo && !situacao) {
      ProtocoloDoRecibo();
    } else if (situacao && !recibo) {
      ProtocoloDaSituacao();
    }
  }

  if (!g.ListaDeAlertas.empty()) return false;

  if (rtl::Trim(XML_NFe).empty()) g.wAlerta("XR01", "NFE", "Documento NF-e", kNenhumValor);
  if (rtl::Trim(XML_prot).empty()) g.wAlerta("XR01", "PROTNFE", "Protocolo de autorização", kNenhumValor);
  if (!g.ListaDeAlertas.empty()) return false;

  // The NFe element as it stands; one whose namespace was stripped gets it back.
  std::string nfe;
  const std::size_t comNS = XML_NFe.find("<NFe xmlns");
  const std::size_t fimNFe = XML_NFe.find("</NFe>", comNS == npos ? 0 : comNS);
  if (comNS != npos && fimNFe != npos && fimNFe > comNS) {
    nfe = XML_NFe.substr(comNS, fimNFe + 6 - comNS);
  } else {
    const std::size_t semNS = XML_NFe.find("<NFe>");
    if (semNS != npos && fimNFe != npos && fimNFe > semNS)
      nfe = std::string("<NFe xmlns=\"") + kNamespaceNFe + "\">" + XML_NFe.substr(semNS + 5, fimNFe + 6 - semNS - 5);
  }
  if (nfe.empty()) g.wAlerta("XR02", "NFE", "Documento NF-e", "Elemento NFe não encontrado");
  const std::string protocolo = Elemento(XML_prot, "protNFe");
  if (protocolo.empty()) g.wAlerta("XR02", "PROTNFE", "Protocolo de autorização", "Elemento protNFe não encontrado");
  if (!g.ListaDeAlertas.empty()) return false;

  // A protocol belongs to one document only.
  const std::string chaveDoc = ChaveDoDocumento(nfe);
  const std::string chaveProt = rtl::Trim(Entre(protocolo, "<chNFe>", "</chNFe>"));
  if (chaveDoc.empty()) g.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", kNenhumValor);
  if (chaveProt.empty()) g.wAlerta("XR01", "PROTNFE/CHNFE", "Chave de acesso do protocolo", kNenhumValor);
  if (!chaveDoc.empty() && !chaveProt.empty() && chaveDoc != chaveProt)
    g.wAlerta("XR07", "PROTNFE/CHNFE", "Chave de acesso do protocolo",
              "Protocolo de outra NF-e [" + chaveProt + " <> " + chaveDoc + "]");

  std::string versao = rtl::Trim(Versao);
  if (versao.empty()) versao = VersaoDoDocumento(nfe);
  if (versao.empty()) g.wAlerta("XR01", "NFEPROC/VERSAO", "Versão do leiaute", kNenhumValor);
  if (!g.ListaDeAlertas.empty()) return false;

  g.wTexto("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  g.wGrupo("nfeProc versao=\"" + versao + "\" xmlns=\"" + kNamespaceNFe + "\"", "", true);
  g.wTexto(nfe);
  g.wTexto(protocolo);
  g.wGrupo("/nfeProc", "", true);
  return g.ListaDeAlertas.empty();
}

// Receipt reply: the protNFe of this document, the first one that carries a protocol number.
void TProcNFe::ProtocoloDoRecibo() {
  frame::TGerador& g = *gerador_;
  std::string resposta;
  if (!LerArquivo(PathRetConsReciNFe, resposta)) {
    g.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", kNaoEncontrado);
    return;
  }
  bool achou = false;
  std::size_t de = 0;
  std::string elemento;
  while (!(elemento = Elemento(resposta, "protNFe", de, &de)).empty()) {
    if (rtl::Trim(Entre(elemento, "<chNFe>", "</chNFe>")) != rtl::Trim(chNFe)) continue;
    nProt = rtl::Trim(Entre(elemento, "<nProt>", "</nProt>"));
    if (!nProt.empty()) {
      XML_prot = elemento;
      achou = true;
      break;
    }
  }
  if (!achou) g.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", kNenhumValor);
}

// Situation reply: the protocol rebuilt from its infProt (or infCanc for a cancelled document).
void TProcNFe::ProtocoloDaSituacao() {
  frame::TGerador& g = *gerador_;
  std::string resposta;
  if (!LerArquivo(PathRetConsSitNFe, resposta)) {
    g.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", kNaoEncontrado);
    return;
  }
  // A reply that carries the document's protNFe (layout 3.10 and later, also for a cancelled
  // document) gives it whole; older replies are rebuilt from infProt or infCanc.
  std::size_t de = 0;
  std::string elemento;
  while (!(elemento = Elemento(resposta, "protNFe", de, &de)).empty()) {
    if (rtl::Trim(Entre(elemento, "<chNFe>", "</chNFe>")) == rtl::Trim(chNFe)) {
      XML_prot = elemento;
      return;
    }
  }
  const std::string status = rtl::Trim(Entre(resposta, "<cStat>", "</cStat>"));
  const bool cancelada = status == "101" || status == "151" || status == "155";
  const std::string info = cancelada ? Entre(resposta, "<infCanc", "</infCanc>") : Entre(resposta, "<infProt", "</infProt>");
  const std::string numero = rtl::Trim(Entre(info, "<nProt>", "</nProt>"));
  auto campo = [](const std::string& texto, const char* tag) {
    return Tag(tag, rtl::Trim(Entre(texto, std::string("<") + tag + ">", std::string("</") + tag + ">")));
  };
  std::string versao = rtl::Trim(Versao);
  if (versao.empty()) versao = VersaoDoDocumento(XML_NFe);
  std::string p = "<protNFe versao=\"" + versao + "\"><infProt Id=\"ID" + numero + "\">";
  p += campo(resposta, "tpAmb");
  p += campo(resposta, "verAplic");
  p += campo(resposta, "chNFe");
  p += campo(info, "dhRecbto");
  p += campo(info, "nProt");
  p += campo(resposta, "digVal");
  p += campo(resposta, "cStat");
  p += campo(resposta, "xMotivo");
  // cMsg and xMsg go as a pair and only with a message (the layout refuses an empty one).
  if (!rtl::Trim(Entre(resposta, "<xMsg>", "</xMsg>")).empty()) {
    p += campo(resposta, "cMsg");
    p += campo(resposta, "xMsg");
  }
  p += "</infProt></protNFe>";
  XML_prot = p;
}

// The protocol written from this object's fields.
void TProcNFe::ProtocoloDosCampos() {
  std::string versao = rtl::Trim(Versao);
  if (versao.empty()) versao = VersaoDoDocumento(XML_NFe);
  const std::string id = nProt.find("ID") == npos ? "ID" + nProt : nProt;
  std::string dh = frame::DataHoraToISO(dhRecbto);
  if (versao >= "3.10") {
    const std::string uf = verAplic.rfind("SV", 0) == 0
                               ? std::string("SV")
                               : frame::CodigoUFToUF(rtl::StrToIntDef(chNFe.substr(0, 2), 0));
    dh += frame::FusoHorarioDaUF(uf, dhRecbto, gerador_->Opcoes.TimeZoneConf);
  }
  std::string p = "<protNFe versao=\"" + Texto(versao) + "\"><infProt Id=\"" + Texto(id) + "\">";
  p += Tag("tpAmb", TipoAmbienteToStr(tpAmb));
  p += Tag("verAplic", Texto(verAplic));
  p += Tag("chNFe", Texto(chNFe));
  p += Tag("dhRecbto", dh);
  p += Tag("nProt", Texto(nProt));
  p += Tag("digVal", Texto(digVal));
  p += Tag("cStat", rtl::IntToStr(cStat));
  p += Tag("xMotivo", Texto(xMotivo));
  if (!rtl::Trim(xMsg).empty()) {
    p += Tag("cMsg", rtl::IntToStr(cMsg));
    p += Tag("xMsg", Texto(xMsg));
  }
  p += "</infProt></protNFe>";
  XML_prot = p;
}

}  // namespace edoc::nfe
