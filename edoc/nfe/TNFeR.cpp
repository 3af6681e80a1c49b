// NF-e / NFC-e XML reader: the document check, the identification, parties, totals, transport,
// billing, payment, closing groups and the protocol. The items are in TNFeRItens.cpp.
#include "edoc/nfe/TNFeR.h"

#include <sstream>

#include "edoc/frame/TLeitor.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "edoc/nfe/TNFeRCampos.h"
#include "edoc/nfe/TNFeW.h"
#include "platform/dfe/XmlDocumento.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe {

namespace rtl = platform::rtl;
using frame::StrToBandeiraCartao;
using frame::StrToCRT;
using frame::StrToConsumidorFinal;
using frame::StrToDestinoOperacao;
using frame::StrToECFModRef;
using frame::StrToFormaPagamento;
using frame::StrToIndIEDest;
using frame::StrToIndicadorPagamento;
using frame::StrToIndicadorProcesso;
using frame::StrToPresencaComprador;
using frame::StrToProcessoEmissao;
using frame::StrToRegTribISSQN;
using frame::StrToTipoAmbiente;
using frame::StrToTipoEmissao;
using frame::StrToTipoImpressao;
using frame::StrToTipoNFe;
using frame::StrToTpIntegra;

namespace {

constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

}  // namespace

// The result of LerXml needs no test: failures arrive as exceptions, and the reader touches this
// document only in its final step.
void TNFe::SetXMLString(const std::string& xml) {
  TNFeR reader(*this);
  std::istringstream texto(xml);
  reader.Leitor().CarregarArquivo(texto);
  reader.LerXml();
}

// AOwner is kept by reference and written at the end of LerXml, so the document must outlive the
// reader.
TNFeR::TNFeR(TNFe& AOwner)
    : nfe_(AOwner), leitor_(std::make_unique<frame::TLeitor>()), niveis_(std::make_unique<TNFeRNiveis>()) {}

TNFeR::~TNFeR() = default;

// The text must be one well-formed XML document whose root is NFe or nfeProc, in the NF-e
// namespace or in none (callers may strip the namespace before reading).
platform::dfe::XmlDocumento TNFeR::VerificarDocumento() const {
  const std::string& texto = leitor_->Arquivo;
  // Serves only to tell blank input from damaged input, each with its own message; the parser
  // below still gets the whole text, leading blanks included.
  const std::size_t inicio = texto.find_first_not_of(" \t\r\n");
  if (inicio == std::string::npos) throw EDUZaZIvException("XML da NF-e vazio.");

  // Held by pointer so that the document can be built inside the try and still be in reach after
  // it.
  std::unique_ptr<platform::dfe::XmlDocumento> doc;
  try {
    doc = std::make_unique<platform::dfe::XmlDocumento>(texto);
  } catch (const platform::dfe::EDFeXmlException& e) {
    std::string motivo = e.Message();
    // The parser's own prefix is dropped because the new message already says that the XML is
    // invalid; otherwise the user would read it twice.
    if (motivo.starts_with("XML inválido: ")) motivo.erase(0, std::string_view("XML inválido: ").size());
    throw EDUZaZIvException("XML da NF-e inválido (incompleto ou danificado): " + motivo);
  }
  const std::string nome = doc->Raiz().Nome();
  const std::string ns = doc->Raiz().Namespace();
  if (nome != "NFe" && nome != "nfeProc")
    throw EDUZaZIvException("O XML não é uma NF-e: elemento raiz <" + nome + ">, esperado <NFe> ou <nfeProc>.");
  if (!ns.empty() && ns != kNamespaceNFe)
    throw EDUZaZIvException("O XML não é uma NF-e: namespace \"" + ns + "\", esperado \"" + kNamespaceNFe + "\".");
  return std::move(*doc);
}

// Checks the text, fills a local model group by group, then copies it to the caller's document.
// The steps share the cursor niveis_ and the version in versao_. It returns true or throws; there
// is no false result.
bool TNFeR::LerXml() {
  const platform::dfe::XmlDocumento doc = VerificarDocumento();
  // The document is read into a new model, from the one tree, and only then replaces the caller's.
  TNFe n;
  // The group readers find everything through these levels, so they must be set on the root before
  // the first of them runs.
  niveis_->Iniciar(doc.Raiz());
  // No handle into the tree outlives it.
  struct Esquecer {
    // The destructor clears the levels on a normal return and on an exception alike. The guard is
    // declared after doc, so it is destroyed first, while the tree still exists.
    TNFeRNiveis& niveis;
    ~Esquecer() { niveis.Iniciar({}); }
  } esquecer{*niveis_};
  // Must come first: it sets versao_, which later steps use to choose between layouts.
  LerIdentificacao(n);
  LerIde(n);
  LerPartes(n);
  LerItens(n);
  LerTotal(n);
  LerTransp(n);
  LerCobr(n);
  LerPag(n);
  LerFechamento(n);
  LerProtocolo(n);
  LerDaArvore(doc.Raiz(), leitor_->Arquivo, n);
  // Up to here an exception leaves nfe_ untouched.
  nfe_.Assign(n);
  return true;
}

void TNFeR::LerIdentificacao(TNFe& n) {
  // A search rather than a direct child lookup, because infNFe is one level down under an NFe root
  // and two under nfeProc.
  const platform::dfe::XmlElemento inf = niveis_->Nivel[0].Procurar("infNFe");
  n.infNFe.ID = inf.Atributo("Id");
  // An Id with no digit at all, such as a bare "NFe", counts as missing. The number of digits is
  // not tested here.
  if (frame::ApenasDigitos(n.infNFe.ID).empty()) throw EDUZaZIvException("Não encontrei o atributo: Id");

  // The comma is turned into a point because the conversion uses the invariant format: "4,00" and
  // "4.00" both read 4.
  std::string versao = rtl::Trim(inf.Atributo("versao"));
  for (char& c : versao)
    if (c == ',') c = '.';
  // -1 marks "no version". An absent attribute, text that is not a number and a literal -1 all end
  // in the same error.
  double v = -1;
  if (versao.empty() || !rtl::TryStrToFloat(versao, v, rtl::TFormatSettings::Invariant()) || v == -1)
    throw EDUZaZIvException("Não encontrei o atributo: versao");
  n.infNFe.SetVersao(v);
  // Kept as a plain number for the comparisons with 3 and 4 in the methods below.
  versao_ = v;
}

void TNFeR::LerIde(TNFe& n) {
  // c is a light view over the shared levels. Grupo opens a group at a level, and the field calls
  // then read from the group opened last, which is why the readers take a group's own fields
  // before opening its children.
  TNFeRCampos c{*niveis_};
  if (!c.Grupo(1, "ide")) return;
  TIde& ide = n.Ide;
  // Only fills the parameter that the StrTo conversions ask for; no branch here depends on it.
  bool ok = true;
  ide.cUF = c.Int("cUF");
  ide.cNF = c.Int("cNF");
  // A cNF that reads as 0 is stored as -2, so it stays distinct from the 0 of a document built in
  // memory.
  if (ide.cNF == 0) ide.cNF = -2;
  ide.natOp = c.Str("natOp");
  ide.indPag = StrToIndicadorPagamento(ok, c.Str("indPag"));
  ide.modelo = c.Int("mod");
  ide.serie = c.Int("serie");
  ide.nNF = c.Int("nNF");
  // Layouts below 3 carry plain dates, with the departure time in a tag of its own. From 3 on,
  // date and time share one tag, and hSaiEnt keeps its 0.
  if (versao_ < 3) {
    ide.dEmi = c.Dat("dEmi");
    ide.dSaiEnt = c.Dat("dSaiEnt");
    ide.hSaiEnt = c.Hor("hSaiEnt");
  } else {
    ide.dEmi = c.DatHor("dhEmi");
    ide.dSaiEnt = c.DatHor("dhSaiEnt");
  }
  ide.tpNF = StrToTipoNFe(ok, c.Str("tpNF"));
  if (versao_ >= 3) ide.idDest = StrToDestinoOperacao(ok, c.Str("idDest"));
  ide.cMunFG = c.Int("cMunFG");
  ide.tpImp = StrToTipoImpressao(ok, c.Str("tpImp"));
  ide.tpEmis = StrToTipoEmissao(ok, c.Str("tpEmis"));
  ide.cDV = c.Int("cDV");
  ide.tpAmb = StrToTipoAmbiente(ok, c.Str("tpAmb"));
  ide.finNFe = StrToFinalidadeNFe(ok, c.Str("finNFe"));
  // Tags introduced by a later layout are read only from that version on; in older documents the
  // fields keep their initial values.
  if (versao_ >= 3) {
    ide.indFinal = StrToConsumidorFinal(ok, c.Str("indFinal"));
    ide.indPres = StrToPresencaComprador(ok, c.Str("indPres"));
  }
  if (versao_ >= 4) ide.indIntermed = StrToIndIntermed(ok, c.Str("indIntermed"));
  ide.procEmi = StrToProcessoEmissao(ok, c.Str("procEmi"));
  ide.verProc = c.Str("verProc");
  ide.dhCont = c.DatHor("dhCont");
  ide.xJust = c.Str("xJust");
  // Must run while ide is still the open group at level 1, since the references are looked up at
  // level 2 beneath it.
  LerNFref(n);
}

void TNFeR::LerNFref(TNFe& n) {
  TNFeRCampos c{*niveis_};
  bool ok = true;
  n.Ide.NFref.Clear();
  // The pattern for repeated groups in this reader: i counts occurrences from 1, and the first one
  // not found ends the loop. With no NFref the list stays empty.
  for (int i = 1; c.Grupo(2, "NFref", i); ++i) {
    TNFrefCollectionItem& ref = *n.Ide.NFref.New();
    ref.refNFe = c.Esp("refNFe");
    // refNF and refNFP use the same inner tags (cUF, AAMM, mod, serie, nNF), and these are read
    // from the enclosing NFref. The presence test decides which of the two structures receives
    // them.
    if (c.Tem("refNF")) {
      ref.RefNF.cUF = c.Int("cUF");
      ref.RefNF.AAMM = c.Esp("AAMM");
      ref.RefNF.CNPJ = c.Esp("CNPJ");
      ref.RefNF.modelo = c.Int("mod");
      ref.RefNF.serie = c.Int("serie");
      ref.RefNF.nNF = c.Int("nNF");
    }
    if (c.Tem("refNFP")) {
      ref.RefNFP.cUF = c.Int("cUF");
      ref.RefNFP.AAMM = c.Esp("AAMM");
      ref.RefNFP.CNPJCPF = c.CNPJCPF();
      ref.RefNFP.IE = c.Esp("IE");
      // This modelo is text, but passing through an integer drops leading zeros: "04" is stored as
      // "4".
      ref.RefNFP.modelo = rtl::IntToStr(c.Int("mod"));
      ref.RefNFP.serie = c.Int("serie");
      ref.RefNFP.nNF = c.Int("nNF");
    }
    ref.refCTe = c.Esp("refCTe");
    ref.RefECF.modelo = StrToECFModRef(ok, c.Str("mod"));
    ref.RefECF.nECF = c.Str("nECF");
    ref.RefECF.nCOO = c.Str("nCOO");
  }
}

namespace {

// Shared by issuer and recipient through their common base TEndereco. The caller must already have
// opened the address group, as c reads from whatever group is current.
void LerEndereco(TNFeRCampos& c, TEndereco& e) {
  e.xLgr = c.Str("xLgr");
  e.nro = c.Str("nro");
  e.xCpl = c.Str("xCpl");
  e.xBairro = c.Str("xBairro");
  e.cMun = c.Int("cMun");
  e.xMun = c.Str("xMun");
  e.UF = c.Str("UF");
  e.CEP = c.Int("CEP");
  e.cPais = c.Int("cPais");
  // An address without a country is taken as Brazilian, matching the values TNFe() starts with.
  // The code and the name are each filled on their own, so one may come from the text and the
  // other from here.
  if (e.cPais == 0) e.cPais = 1058;
  e.xPais = c.Str("xPais");
  if (e.xPais.empty()) e.xPais = "BRASIL";
  e.fone = c.Str("fone");
}

// Pickup and delivery places get no country fallback, unlike LerEndereco: a country absent from
// the text stays 0 and empty.
void LerLocal(TNFeRCampos& c, TLocal& e) {
  e.CNPJCPF = c.CNPJCPF();
  e.xNome = c.Str("xNome");
  e.xLgr = c.Str("xLgr");
  e.nro = c.Str("nro");
  e.xCpl = c.Str("xCpl");
  e.xBairro = c.Str("xBairro");
  e.cMun = c.Int("cMun");
  e.xMun = c.Str("xMun");
  e.UF = c.Str("UF");
  e.CEP = c.Int("CEP");
  e.cPais = c.Int("cPais");
  e.xPais = c.Str("xPais");
  e.fone = c.Str("fone");
  e.Email = c.Str("email");
  e.IE = c.Str("IE");
}

}  // namespace

void TNFeR::LerPartes(TNFe& n) {
  TNFeRCampos c{*niveis_};
  bool ok = true;
  if (c.Grupo(1, "emit")) {
    TEmit& emit = n.Emit;
    emit.CNPJCPF = c.CNPJCPF();
    emit.xNome = c.Str("xNome");
    emit.xFant = c.Str("xFant");
    emit.IE = c.Str("IE");
    emit.IEST = c.Str("IEST");
    emit.IM = c.Str("IM");
    emit.CNAE = c.Str("CNAE");
    emit.CRT = StrToCRT(ok, c.Str("CRT"));
    // Opened last: UF, fone and the like would otherwise be looked up in the address, and the
    // issuer's own tags would no longer be in the current group.
    if (c.Grupo(2, "enderEmit")) LerEndereco(c, emit.EnderEmit);
  }

  if (c.Grupo(1, "avulsa")) {
    TAvulsa& a = n.Avulsa;
    a.CNPJ = c.Str("CNPJ");
    a.xOrgao = c.Str("xOrgao");
    a.matr = c.Str("matr");
    a.xAgente = c.Str("xAgente");
    a.fone = c.Str("fone");
    a.UF = c.Str("UF");
    a.nDAR = c.Str("nDAR");
    a.dEmi = c.Dat("dEmi");
    a.vDAR = c.Cur("vDAR");
    a.repEmi = c.Str("repEmi");
    a.dPag = c.Dat("dPag");
  }

  if (c.Grupo(1, "dest")) {
    TDest& d = n.Dest;
    d.CNPJCPF = c.CNPJCPF();
    // Foreign identification, indIEDest and IM are read from layout 3 on. An older document keeps
    // their initial values even though it has a dest.
    if (versao_ >= 3) d.idEstrangeiro = c.Str("idEstrangeiro");
    d.xNome = c.Str("xNome");
    if (versao_ >= 3) d.indIEDest = StrToIndIEDest(ok, c.Str("indIEDest"));
    d.IE = c.Str("IE");
    d.ISUF = c.Str("ISUF");
    if (versao_ >= 3) d.IM = c.Str("IM");
    d.Email = c.Str("email");
    if (c.Grupo(2, "enderDest")) LerEndereco(c, d.EnderDest);
  } else {
    // A document without a recipient is given this value explicitly instead of the enum's initial
    // one. That the group was absent is recorded separately, as SemDest in LerDaArvore.
    n.Dest.indIEDest = TdfindIEDest::inNaoContribuinte;
  }

  if (c.Grupo(1, "retirada")) LerLocal(c, n.Retirada);
  if (c.Grupo(1, "entrega")) LerLocal(c, n.Entrega);

  n.autXML.Clear();
  for (int i = 1; c.Grupo(1, "autXML", i); ++i) n.autXML.New()->CNPJCPF = c.CNPJCPF();
}

void TNFeR::LerTotal(TNFe& n) {
  TNFeRCampos c{*niveis_};
  bool ok = true;
  // Totals are taken as written and are not compared with the items. Each subgroup is optional,
  // and an absent one leaves its fields at their initial values.
  if (!c.Grupo(1, "total")) return;
  if (c.Grupo(2, "ICMSTot")) {
    TICMSTot& t = n.Total.ICMSTot;
    t.vBC = c.Cur("vBC");
    t.vICMS = c.Cur("vICMS");
    t.vICMSDeson = c.Cur("vICMSDeson");
    t.vFCPUFDest = c.Cur("vFCPUFDest");
    t.vICMSUFDest = c.Cur("vICMSUFDest");
    t.vICMSUFRemet = c.Cur("vICMSUFRemet");
    t.vFCP = c.Cur("vFCP");
    t.vBCST = c.Cur("vBCST");
    t.vST = c.Cur("vST");
    t.vFCPST = c.Cur("vFCPST");
    t.vFCPSTRet = c.Cur("vFCPSTRet");
    t.vProd = c.Cur("vProd");
    t.vFrete = c.Cur("vFrete");
    t.vSeg = c.Cur("vSeg");
    t.vDesc = c.Cur("vDesc");
    t.vII = c.Cur("vII");
    t.vIPI = c.Cur("vIPI");
    t.vIPIDevol = c.Cur("vIPIDevol");
    t.vPIS = c.Cur("vPIS");
    t.vCOFINS = c.Cur("vCOFINS");
    t.vOutro = c.Cur("vOutro");
    t.vNF = c.Cur("vNF");
    t.vTotTrib = c.Cur("vTotTrib");
  }
  // ISSQNtot repeats tag names of ICMSTot (vBC, vPIS, vCOFINS, vOutro), so its values can be read
  // only after this group has replaced the other as the current one.
  if (c.Grupo(2, "ISSQNtot")) {
    TISSQNtot& t = n.Total.ISSQNtot;
    t.vServ = c.Cur("vServ");
    t.vBC = c.Cur("vBC");
    t.vISS = c.Cur("vISS");
    t.vPIS = c.Cur("vPIS");
    t.vCOFINS = c.Cur("vCOFINS");
    // These fields are read from layout 3 on; before that only the five amounts above are filled.
    if (versao_ >= 3) {
      t.dCompet = c.Dat("dCompet");
      t.vDeducao = c.Cur("vDeducao");
      t.vOutro = c.Cur("vOutro");
      t.vDescIncond = c.Cur("vDescIncond");
      t.vDescCond = c.Cur("vDescCond");
      t.vISSRet = c.Cur("vISSRet");
      t.cRegTrib = StrToRegTribISSQN(ok, c.Str("cRegTrib"));
    }
  }
  if (c.Grupo(2, "retTrib")) {
    TretTrib& t = n.Total.retTrib;
    t.vRetPIS = c.Cur("vRetPIS");
    t.vRetCOFINS = c.Cur("vRetCOFINS");
    t.vRetCSLL = c.Cur("vRetCSLL");
    t.vBCIRRF = c.Cur("vBCIRRF");
    t.vIRRF = c.Cur("vIRRF");
    t.vBCRetPrev = c.Cur("vBCRetPrev");
    t.vRetPrev = c.Cur("vRetPrev");
  }
}

void TNFeR::LerTransp(TNFe& n) {
  TNFeRCampos c{*niveis_};
  bool ok = true;
  if (!c.Grupo(1, "transp")) return;
  TTransp& t = n.Transp;
  t.modFrete = StrToModalidadeFrete(ok, c.Str("modFrete"));
  // vagao and balsa belong to transp itself, so they are read before the first subgroup is opened.
  t.vagao = c.Str("vagao");
  t.balsa = c.Str("balsa");
  if (c.Grupo(2, "transporta")) {
    t.Transporta.CNPJCPF = c.CNPJCPF();
    t.Transporta.xNome = c.Str("xNome");
    t.Transporta.IE = c.Str("IE");
    t.Transporta.xEnder = c.Str("xEnder");
    t.Transporta.xMun = c.Str("xMun");
    t.Transporta.UF = c.Str("UF");
  }
  if (c.Grupo(2, "retTransp")) {
    t.retTransp.vServ = c.Cur("vServ");
    t.retTransp.vBCRet = c.Cur("vBCRet");
    t.retTransp.pICMSRet = c.Cur("pICMSRet");
    t.retTransp.vICMSRet = c.Cur("vICMSRet");
    t.retTransp.CFOP = c.Esp("CFOP");
    t.retTransp.cMunFG = c.IntEstrito("cMunFG");
  }
  if (c.Grupo(2, "veicTransp")) {
    t.veicTransp.placa = c.Str("placa");
    t.veicTransp.UF = c.Str("UF");
    t.veicTransp.RNTC = c.Str("RNTC");
  }
  t.Reboque.Clear();
  for (int i = 1; c.Grupo(2, "reboque", i); ++i) {
    TreboqueCollectionItem& r = *t.Reboque.New();
    r.placa = c.Str("placa");
    r.UF = c.Str("UF");
    r.RNTC = c.Str("RNTC");
  }
  t.Vol.Clear();
  // Each volume restarts the seal count at 1 and looks for lacres at level 3, inside the current
  // vol. Two volumes with two seals and one seal give Lacres lists of two and one.
  for (int i = 1; c.Grupo(2, "vol", i); ++i) {
    TVolCollectionItem& v = *t.Vol.New();
    v.qVol = c.Int("qVol");
    v.esp = c.Str("esp");
    v.marca = c.Str("marca");
    v.nVol = c.Str("nVol");
    v.pesoL = c.Cur("pesoL");
    v.pesoB = c.Cur("pesoB");
    for (int j = 1; c.Grupo(3, "lacres", j); ++j) v.Lacres.New()->nLacre = c.Str("nLacre");
  }
}

void TNFeR::LerCobr(TNFe& n) {
  TNFeRCampos c{*niveis_};
  n.Cobr.Dup.Clear();
  if (!c.Grupo(1, "cobr")) return;
  // fat and dup are opened at level 1, where they take the place of cobr instead of nesting under
  // it. The cobr test above therefore only decides whether billing is read at all.
  if (c.Grupo(1, "fat")) {
    n.Cobr.Fat.nFat = c.Str("nFat");
    n.Cobr.Fat.vOrig = c.Cur("vOrig");
    n.Cobr.Fat.vDesc = c.Cur("vDesc");
    n.Cobr.Fat.vLiq = c.Cur("vLiq");
  }
  for (int i = 1; c.Grupo(1, "dup", i); ++i) {
    TDupCollectionItem& d = *n.Cobr.Dup.New();
    d.nDup = c.Str("nDup");
    d.dVenc = c.Dat("dVenc");
    d.vDup = c.Cur("vDup");
  }
}

void TNFeR::LerPag(TNFe& n) {
  // Layouts below 3 have no payment group to read; the list stays empty.
  if (versao_ < 3) return;
  TNFeRCampos c{*niveis_};
  bool ok = true;
  n.pag.Clear();
  // Reads one payment for both layouts. The caller opens the payment's group at level 1 first;
  // card is then opened at level 2 inside it, after the payment's own fields.
  auto lerPagamento = [&](TpagCollectionItem& p) {
    p.indPag = StrToIndicadorPagamento(ok, c.Str("indPag"));
    p.tPag = StrToFormaPagamento(ok, c.Str("tPag"));
    p.xPag = c.Str("xPag");
    p.vPag = c.Cur("vPag");
    if (c.Grupo(2, "card")) {
      p.tpIntegra = StrToTpIntegra(ok, c.Str("tpIntegra"));
      p.CNPJ = c.Str("CNPJ");
      p.tBand = StrToBandeiraCartao(ok, c.Str("tBand"));
      p.cAut = c.Str("cAut");
    }
  };
  // From layout 4 a single pag wraps the detPag entries and carries the change. In layout 3 pag
  // itself repeats, one per payment: two pag groups give two items, and vTroco keeps its initial
  // value.
  if (versao_ >= 4) {
    // The change must be read before the loop, because detPag then replaces pag at level 1.
    if (c.Grupo(1, "pag")) n.pag.vTroco = c.Cur("vTroco");
    for (int i = 1; c.Grupo(1, "detPag", i); ++i) lerPagamento(*n.pag.New());
  } else {
    for (int i = 1; c.Grupo(1, "pag", i); ++i) lerPagamento(*n.pag.New());
  }
}

// Reads the closing groups one by one. They are independent of each other, and an absent one
// leaves its part of the model as it was.
void TNFeR::LerFechamento(TNFe& n) {
  TNFeRCampos c{*niveis_};
  bool ok = true;
  if (c.Grupo(1, "infIntermed")) {
    n.infIntermed.CNPJ = c.Str("CNPJ");
    n.infIntermed.idCadIntTran = c.Str("idCadIntTran");
  }

  TInfAdic& ad = n.InfAdic;
  ad.obsCont.Clear();
  ad.obsFisco.Clear();
  ad.procRef.Clear();
  if (c.Grupo(1, "infAdic")) {
    ad.infAdFisco = c.Str("infAdFisco");
    ad.infCpl = c.Str("infCpl");
    for (int i = 1; c.Grupo(2, "obsCont", i); ++i) {
      TobsContCollectionItem& o = *ad.obsCont.New();
      // The field name is an attribute of the group element, while its text is a child element;
      // hence the two different calls.
      o.xCampo = c.Atributo("xCampo");
      o.xTexto = c.Str("xTexto");
    }
    for (int i = 1; c.Grupo(2, "obsFisco", i); ++i) {
      TobsFiscoCollectionItem& o = *ad.obsFisco.New();
      o.xCampo = c.Atributo("xCampo");
      o.xTexto = c.Str("xTexto");
    }
    for (int i = 1; c.Grupo(2, "procRef", i); ++i) {
      TprocRefCollectionItem& p = *ad.procRef.New();
      p.nProc = c.Str("nProc");
      p.indProc = StrToIndicadorProcesso(ok, c.Str("indProc"));
    }
  }

  if (c.Grupo(1, "exporta")) {
    n.exporta.UFembarq = c.Str("UFEmbarq");
    n.exporta.xLocEmbarq = c.Str("xLocEmbarq");
    n.exporta.UFSaidaPais = c.Str("UFSaidaPais");
    n.exporta.xLocExporta = c.Str("xLocExporta");
    n.exporta.xLocDespacho = c.Str("xLocDespacho");
  }

  if (c.Grupo(1, "compra")) {
    n.compra.xNEmp = c.Str("xNEmp");
    n.compra.xPed = c.Str("xPed");
    n.compra.xCont = c.Str("xCont");
  }

  TCana& cana = n.cana;
  cana.fordia.Clear();
  cana.deduc.Clear();
  if (c.Grupo(1, "cana")) {
    cana.safra = c.Str("safra");
    cana.ref = c.Str("ref");
    // The three quantities are doubles in the model, since Currency would cut them to four
    // decimals. The money fields that follow stay Currency.
    cana.qTotMes = c.Dbl("qTotMes");
    cana.qTotAnt = c.Dbl("qTotAnt");
    cana.qTotGer = c.Dbl("qTotGer");
    cana.vFor = c.Cur("vFor");
    cana.vTotDed = c.Cur("vTotDed");
    cana.vLiqFor = c.Cur("vLiqFor");
    for (int i = 1; c.Grupo(2, "forDia", i); ++i) {
      TForDiaCollectionItem& f = *cana.fordia.New();
      // The day is an attribute, so its text goes through the static conversion instead of c.Int,
      // which looks for a child tag.
      f.dia = TNFeRCampos::Inteiro("dia", c.Atributo("dia"));
      f.qtde = c.Cur("qtde");
    }
    for (int i = 1; c.Grupo(2, "deduc", i); ++i) {
      TDeducCollectionItem& d = *cana.deduc.New();
      d.xDed = c.Str("xDed");
      d.vDed = c.Cur("vDed");
    }
  }

  if (c.Grupo(1, "infRespTec")) {
    n.infRespTec.CNPJ = c.Str("CNPJ");
    n.infRespTec.xContato = c.Str("xContato");
    n.infRespTec.email = c.Str("email");
    n.infRespTec.fone = c.Str("fone");
    n.infRespTec.idCSRT = c.Int("idCSRT");
    n.infRespTec.hashCSRT = c.Str("hashCSRT");
  }

  if (c.Grupo(1, "infNFeSupl")) {
    std::string qr = c.Esp("qrCode");
    // The CDATA markers may still be part of the value. The 9 and 3 erased below are the lengths
    // of the opening and closing markers; the closing one is searched for after the first erase,
    // so its position fits the shortened text. If it is absent, the rest is kept whole. Without an
    // opening marker the value is read again as ordinary text.
    const std::size_t abre = qr.find("<![CDATA[");
    if (abre != std::string::npos) {
      qr.erase(abre, 9);
      const std::size_t fecha = qr.find("]]>");
      if (fecha != std::string::npos) qr.erase(fecha, 3);
      n.infNFeSupl.qrCode = rtl::Trim(qr);
    } else {
      n.infNFeSupl.qrCode = c.Str("qrCode");
    }
    n.infNFeSupl.urlChave = c.Str("urlChave");
  }
}

namespace {

// The UTC offset of a date-time as written ("2021-08-31T14:05:09-02:00" gives "-02:00"); empty
// when it carries none.
std::string Fuso(const platform::dfe::XmlElemento& e) {
  const std::string t = rtl::Trim(e.Texto());
  // A date-time takes 19 characters and an offset 6, hence 25, with the sign at index 19 and the
  // colon at 22. The size test comes first so that the indexes exist. A time ending in "Z" has 20
  // characters and gives an empty result.
  const bool comFuso = t.size() == 25 && (t[19] == '-' || t[19] == '+') && t[22] == ':';
  return comFuso ? t.substr(19) : std::string();
}

}  // namespace

// What the text search cannot tell: the signature whatever its prefix, the Id of the protocol,
// the offsets of the times, and the optional groups the document lacks.
void TNFeR::LerDaArvore(const platform::dfe::XmlElemento& raiz, const std::string& texto, TNFe& n) const {
  using platform::dfe::XmlElemento;
  // From here on the lookups are direct children of known elements, so the starting point depends
  // on whether the root is NFe itself or the nfeProc around it.
  const XmlElemento nfe = raiz.Nome() == "NFe" ? raiz : raiz.Filho("NFe");
  const XmlElemento inf = nfe.Filho("infNFe");
  TLeituraNFe& lida = n.Leitura;
  lida.Lida = true;
  lida.Textos = frame::TTextosLidos::Ler(texto, "infNFe");
  // Older layouts give the emission as a date without an offset, so the offsets stay empty and
  // FusoDaEmissao falls back on the state's rule.
  if (versao_ >= 3) {
    const XmlElemento ide = inf.Filho("ide");
    lida.FusoEmi = Fuso(ide.Filho("dhEmi"));
    lida.FusoSaiEnt = Fuso(ide.Filho("dhSaiEnt"));
    lida.FusoCont = Fuso(ide.Filho("dhCont"));
  }
  const XmlElemento dest = inf.Filho("dest");
  lida.SemDest = !dest;
  // Set only when dest exists without an address. With no dest at all SemDest alone is true, so
  // the two flags are never true together.
  lida.SemEnderDest = dest && !dest.Filho("enderDest");
  for (const XmlElemento& det : inf.Filhos("det")) {
    int nItem = 0;
    // The sets are keyed by item number, so an item whose nItem is not an integer cannot be
    // recorded and is passed over.
    if (!rtl::TryStrToInt(det.Atributo("nItem"), nItem)) continue;
    const XmlElemento imposto = det.Filho("imposto");
    // An item with no imposto group enters neither set; the sets speak only of items that have
    // taxes but lack this one.
    if (imposto && !imposto.Filho("PIS")) lida.ItensSemPIS.insert(nItem);
    if (imposto && !imposto.Filho("COFINS")) lida.ItensSemCOFINS.insert(nItem);
  }

  // Completes what LerProtocolo read, adding the Id and the offset that RecebimentoNoFusoDaEmissao
  // needs to convert the receipt time.
  if (const XmlElemento infProt = raiz.Procurar("protNFe").Filho("infProt")) {
    n.procNFe.Id = infProt.Atributo("Id");
    lida.FusoRecbto = Fuso(infProt.Filho("dhRecbto"));
  }

  // The signature values, wherever the Signature element stands and whatever its prefix.
  const XmlElemento assinatura = raiz.Procurar("Signature");
  // An unsigned document ends here, with infNFeAssinado left in its initial, unregistered state.
  if (!assinatura) return;
  n.signature.Ler(assinatura);
  // Only a Signature directly under NFe, with a digest, is recorded as covering infNFe. One found
  // elsewhere, such as inside the protocol, has its values read into signature but goes no
  // further.
  if (assinatura.Pai() != nfe || n.signature.DigestValue.empty()) return;
  RegistrarInfNFeAssinado(n, texto);
  // Kept as text, not rebuilt from the values, so that the writer can put the same element back.
  n.infNFeAssinado.Signature = assinatura.Xml();
  n.infNFeAssinado.DigestValue = n.signature.DigestValue;
}

void TNFeR::LerProtocolo(TNFe& n) {
  TNFeRCampos c{*niveis_};
  bool ok = true;
  // A document that has not been authorised yet normally has no protocol; procNFe then keeps its
  // initial values, and this is not an error.
  if (!c.Grupo(1, "protNFe")) return;
  TProcNFe& p = n.procNFe;
  p.tpAmb = StrToTipoAmbiente(ok, c.Str("tpAmb"));
  p.verAplic = c.Str("verAplic");
  p.chNFe = c.Str("chNFe");
  // Stored without adjusting it to the emission time's zone; RecebimentoNoFusoDaEmissao does that
  // on request.
  p.dhRecbto = c.DatHor("dhRecbto");
  p.nProt = c.Str("nProt");
  p.digVal = c.Str("digVal");
  p.cStat = c.Int("cStat");
  p.xMotivo = c.Str("xMotivo");
  p.cMsg = c.Int("cMsg");
  p.xMsg = c.Str("xMsg");
}

}  // namespace edoc::nfe
