/*
 * Writes the request that voids a range of invoice numbers and reads such requests and their
 * answers back. GerarXML builds the ID from the fields, writes the groups through Gerador and
 * collects alerts instead of stopping. LerXMLFromString reads the text twice: once for the request
 * fields and the signature, and once through a TRetInutNFe for the answer, which it copies into
 * RetInutNFe. The signature values must be set before GerarXML, since an empty URI leaves the
 * Signature out.
 */
#include "edoc/nfe-services/TinutNFe.h"

#include "edoc/frame/TCamposXml.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/TEventoNFe.h"
#include "platform/dfe/XmlDocumento.h"

namespace edoc::nfe_services {

using edoc::frame::TCamposXml;
using edoc::frame::TdfTipoCampo;
using platform::dfe::XmlDocumento;
using platform::dfe::XmlElemento;

namespace {

constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// Each line break (CR LF, LF or CR) becomes ";".
std::string QuebrasComPontoEVirgula(const std::string& s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      r += ';';
      // The LF of a CR LF pair is skipped so that the pair counts once: "a\r\nb\nc" becomes
      // "a;b;c".
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (s[i] == '\n') {
      r += ';';
    } else {
      r += s[i];
    }
  }
  return r;
}


}  // namespace

bool TRetInutNFe::LerXml() {
  try {
    const XmlDocumento doc(Leitor.Arquivo);
    const XmlElemento raiz = doc.Raiz();
    const XmlElemento pedido = TCamposXml::Achar(raiz, "infInut");
    // Id is taken only from the infInut within inutNFe, so an Id carried by the answer's own
    // infInut is not mistaken for the request's.
    if (const XmlElemento inut = TCamposXml::Achar(raiz, "inutNFe")) Id = inut.Procurar("infInut").Atributo("Id");
    XmlElemento grupo = TCamposXml::Achar(raiz, "retInutNFe");
    // Without an answer the request group supplies the common fields.
    if (!grupo) grupo = pedido;
    if (!grupo) return false;
    const TCamposXml c{grupo};
    bool ok = true;
    versao = c.Atributo("versao");
    tpAmb = frame::StrToTipoAmbiente(ok, c.Str("tpAmb"));
    verAplic = c.Str("verAplic");
    cStat = c.Int("cStat");
    xMotivo = c.Str("xMotivo");
    cUF = c.Int("cUF");
    ano = c.Int("ano");
    CNPJ = c.Str("CNPJ");
    CPF = c.Str("CPF");
    Modelo = c.Int("mod");
    Serie = c.Int("serie");
    nNFIni = c.Int("nNFIni");
    nNFFin = c.Int("nNFFin");
    dhRecbto = c.DatHor("dhRecbto");
    nProt = c.Str("nProt");
    // Read from the infInut found first and not from c, because c may be the answer while the
    // justification belongs to the request.
    if (pedido) xJust = TCamposXml{pedido}.Str("xJust");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The last two entries repeat the beginnings of the group texts that GerarXML passes to wGrupo,
// first attribute included; keep both places in step.
TinutNFe::TinutNFe() { Gerador.IgnorarTagNivel = "|?xml version|inutNFe xmlns|infInut Id|"; }

bool TinutNFe::GerarXML() {
  frame::TGerador& g = Gerador;
  const std::string cnpj = frame::ApenasDigitos(CNPJ);
  // The year gives its last two digits in either form: 2024 gives "2024" and 24 gives "0024", both
  // cut to "24". It is built before ano is reduced below, and a second call yields the same ID.
  ID = "ID" + frame::NumeroComZeros(cUF, 2) + frame::NumeroComZeros(ano, 4).substr(2, 2) + cnpj +
       frame::NumeroComZeros(modelo, 2) + frame::NumeroComZeros(serie, 3) + frame::NumeroComZeros(nNFIni, 9) +
       frame::NumeroComZeros(nNFFin, 9);

  // Emptied first so that a repeated call neither appends to the old XML nor fails on old alerts.
  g.ArquivoFormatoXML.clear();
  g.ListaDeAlertas.clear();
  g.wGrupo(std::string("inutNFe xmlns=\"") + kNamespaceNFe + "\" versao=\"" + Versao + "\"");
  g.wGrupo("infInut Id=\"" + ID + "\"");
  // 43 is the full length: "ID" 2, cUF 2, year 2, CNPJ 14, modelo 2, serie 3 and two numbers of 9.
  // Since the numbers are padded with zeros, a short ID points to a CNPJ with missing digits.
  if (ID.size() < 43) g.wAlerta("DP04", "ID", "", "ID de inutilização inválido");

  g.wCampo(TdfTipoCampo::tcStr, "DP05", "tpAmb", 1, 1, 1, frame::TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  g.wCampo(TdfTipoCampo::tcStr, "DP06", "xServ", 10, 10, 1, "INUTILIZAR", "Descrição do serviço");
  g.wCampo(TdfTipoCampo::tcInt, "DP07", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
  if (!frame::ValidarCodigoUF(cUF))
    g.wAlerta("DP07", "cUF", "Código do UF (Unidade da Federação)", "Conteúdo inválido");
  // Changes the public field, not a copy: after the call a caller that set 2024 finds 24.
  if (ano > 2000) ano -= 2000;
  g.wCampo(TdfTipoCampo::tcInt, "DP08", "ano", 2, 2, 1, ano, "Ano");
  g.wCampo(TdfTipoCampo::tcStr, "DP09", "CNPJ", 14, 14, 1, cnpj, "CNPJ(MF)");
  if (!frame::ValidarCNPJ(cnpj)) g.wAlerta("DP09", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
  g.wCampo(TdfTipoCampo::tcInt, "DP10", "mod", 2, 2, 1, modelo, "Modelo");
  g.wCampo(TdfTipoCampo::tcInt, "DP11", "serie", 1, 3, 1, serie, "Série do Documento Fiscal");
  g.wCampo(TdfTipoCampo::tcInt, "DP12", "nNFIni", 1, 9, 1, nNFIni, "Numero inicial");
  g.wCampo(TdfTipoCampo::tcInt, "DP13", "nNFFin", 1, 9, 1, nNFFin, "Numero final");
  // Equal numbers are accepted and void a single one.
  if (nNFFin < nNFIni)
    g.wAlerta("DP13", "nNFFin", "Numero final", "O numero final não pode ser menor que o inicial");
  g.wCampo(TdfTipoCampo::tcStr, "CP14", "xJust", 15, 255, 1, QuebrasComPontoEVirgula(xJust), "Justificativa");
  g.wGrupo("/infInut");

  // The signature has its own generator, so the indentation option is copied to keep both parts
  // alike. Its text goes between /infInut and /inutNFe, as a sibling of infInut.
  if (!signature.URI.empty()) {
    signature.Gerador.Opcoes.IdentarXML = g.Opcoes.IdentarXML;
    signature.GerarXML();
    g.wTexto(signature.Gerador.ArquivoFormatoXML);
  }
  g.wGrupo("/inutNFe");
  return g.ListaDeAlertas.empty();
}

// Needs an ID from GerarXML or from a read. A full ID leaves 41 digits once its two letters are
// gone.
std::string TinutNFe::ObterNomeArquivo() const { return frame::ApenasDigitos(ID) + "-ped-inu.xml"; }

bool TinutNFe::LerXMLFromString(const std::string& AXML) {
  Leitor.Arquivo = AXML;
  bool ok = true;
  try {
    const XmlDocumento doc(AXML);
    if (const TCamposXml c{TCamposXml::Achar(doc.Raiz(), "infInut")}; c.Grupo) {
      XML = AXML;
      ID = c.Atributo("Id");
      Versao = c.Atributo("versao");
      tpAmb = frame::StrToTipoAmbiente(ok, c.Str("tpAmb"));
      cUF = c.Int("cUF");
      ano = c.Int("ano");
      CNPJ = c.Str("CNPJ");
      modelo = c.Int("mod");
      serie = c.Int("serie");
      nNFIni = c.Int("nNFIni");
      nNFFin = c.Int("nNFFin");
      xJust = c.Str("xJust");
    }
    if (const XmlElemento a = TCamposXml::Achar(doc.Raiz(), "Signature")) signature.Ler(a);
  } catch (const std::exception&) {
    return false;
  }

  // A fresh reader keeps values of an earlier text out of the result. Its success decides the
  // return value, while a failure in the first pass has already returned without touching
  // RetInutNFe.
  TRetInutNFe ret;
  ret.Leitor.Arquivo = AXML;
  const bool result = ret.LerXml();
  if (ID.empty()) {
    ID = ret.Id;
    tpAmb = ret.tpAmb;
  }
  // Copied field by field because TRetInutNFe cannot be assigned; a field added to that class
  // needs its own line here.
  TRetInutNFe& r = RetInutNFe;
  r.Id = ret.Id;
  r.tpAmb = ret.tpAmb;
  r.verAplic = ret.verAplic;
  r.cStat = ret.cStat;
  r.xMotivo = ret.xMotivo;
  r.cUF = ret.cUF;
  r.xJust = ret.xJust;
  r.ano = ret.ano;
  r.CNPJ = ret.CNPJ;
  r.CPF = ret.CPF;
  r.Modelo = ret.Modelo;
  r.Serie = ret.Serie;
  r.nNFIni = ret.nNFIni;
  r.nNFFin = ret.nNFFin;
  r.dhRecbto = ret.dhRecbto;
  r.nProt = ret.nProt;
  return result;
}

bool TinutNFe::LerXML(const std::string& CaminhoArquivo) {
  frame::TLeitor arquivo;
  // Loading happens outside the try of LerXMLFromString, so a file error reaches the caller as an
  // exception while malformed XML only gives false.
  arquivo.CarregarArquivo(CaminhoArquivo);
  return LerXMLFromString(arquivo.Arquivo);
}

}  // namespace edoc::nfe_services
