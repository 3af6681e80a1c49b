// The INI form of an NF-e / NFC-e: one section per group, numbered sections (three digits a level)
// for the repeating ones, one key per field named after its tag; older key names and short
// section names are read too. Numbers and dates are read and written in the Brazilian form
// (dd/mm/yyyy, decimal comma) whatever the machine's settings, so a text reads alike everywhere.
#include <cmath>
#include <initializer_list>

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/frame/dfConversao.h"
#include "edoc/nfe-services/LeitorIni.h"
#include "edoc/nfe-services/NotasFiscais.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "edoc/nfe/dfConversaoNFe.h"
#include "platform/rtl/MemIniFile.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {

namespace rtl = platform::rtl;
using namespace edoc::frame;
using namespace edoc::nfe;
using rtl::Currency;
using rtl::TDateTime;

namespace {

using Leitor = LeitorIni;
// Upper bound of the numbered loops below, in reading and in writing alike, so the writer emits no
// section number that the reader would not reach. List entries beyond it are not written.
constexpr int kMaximoRepeticoes = LeitorIni::kMaximoRepeticoes;
// LeitorIni owns the format settings and Escritor takes them from here, so both directions share
// one decimal sign and one date order.
const rtl::TFormatSettings& FormatoBR() { return LeitorIni::FormatoBR(); }
template <class... Contadores>
std::string Sec(std::string_view prefixo, Contadores... contadores) {
  // One counter for each level of nesting, padded to three digits: Sec("DI", 1, 2) is DI001002,
  // the second DI of the first item. A third counter goes one level deeper, as in LADI001002003.
  return LeitorIni::Secao(prefixo, contadores...);
}

// What a key absent from the text takes from the component's settings.
struct PadroesIni {
  // These are texts and not enum values because a default runs through the same conversion as a
  // value found in the INI text.
  std::string versao;  // "4.00"
  std::string tpEmis;  // "1"
  std::string tpAmb;   // "2"
};

// Fills the identification group. Each call names the accepted keys and, for some fields, a
// default for when none of them is there; the coded fields pass their text through a StrTo
// conversion, so their defaults are codes as well, such as "1" for tpNF. The state code and the
// municipality of the taxable event also belong to Ide but are read in LerEmit, which has the
// issuer's address for them.
void LerIde(const Leitor& l, TNFe& n, const PadroesIni& p) {
  // The version sits in infNFe, outside the identification section, and falls back on the
  // settings. The ID of that section is not read.
  n.infNFe.SetVersao(Leitor::Decimal(l.S("infNFe", {"versao"}, p.versao)));
  // Escolher settles on one of the two section names for the whole group, so its keys are not
  // gathered from both.
  const std::string s = l.Escolher("Identificacao", "ide");
  TIde& ide = n.Ide;
  ide.cNF = l.I(s, {"cNF", "Codigo"});
  ide.natOp = l.S(s, {"natOp", "NaturezaOperacao"});
  ide.indPag = l.Cod(s, {"indPag", "FormaPag"}, "0", StrToIndicadorPagamento);
  // Without a model key the document is taken as an NFC-e, model 65, and the next line gives it
  // series 1.
  ide.modelo = l.I(s, {"mod", "Modelo"}, 65);
  ide.serie = l.I(s, {"Serie"}, 1);
  ide.nNF = l.I(s, {"nNF", "Numero"});
  ide.dEmi = l.D(s, {"dhEmi", "dEmi", "Emissao"});
  ide.dSaiEnt = l.D(s, {"dhSaiEnt", "dSaiEnt", "Saida"});
  ide.hSaiEnt = l.D(s, {"hSaiEnt"});
  ide.tpNF = l.Cod(s, {"tpNF", "Tipo"}, "1", StrToTipoNFe);
  ide.idDest = l.Cod(s, {"idDest"}, "1", StrToDestinoOperacao);
  ide.tpImp = l.Cod(s, {"tpImp"}, "1", StrToTipoImpressao);
  // Emission type and environment come from the settings when the text is silent, so such a text
  // follows the component that loads it.
  ide.tpEmis = l.Cod(s, {"tpEmis"}, p.tpEmis, StrToTipoEmissao);
  ide.tpAmb = l.Cod(s, {"tpAmb"}, p.tpAmb, StrToTipoAmbiente);
  ide.finNFe = l.Cod(s, {"finNFe", "Finalidade"}, "0", StrToFinalidadeNFe);
  ide.indFinal = l.Cod(s, {"indFinal"}, "0", StrToConsumidorFinal);
  ide.indPres = l.Cod(s, {"indPres"}, "0", StrToPresencaComprador);
  ide.indIntermed = l.Cod(s, {"indIntermed"}, "", StrToIndIntermed);
  ide.procEmi = l.Cod(s, {"procEmi"}, "0", StrToProcessoEmissao);
  ide.verProc = l.S(s, {"verProc"}, "DUZaZIv");
  ide.dhCont = l.D(s, {"dhCont"});
  ide.xJust = l.S(s, {"xJust"});
}

// Reads the referenced documents from NFref001 upwards. The kind comes from Tipo or, when that is
// missing, from the first key that gives it away; a section with neither ends the list, so the
// numbers have to run without a gap. Each kind fills only its own part of the new item.
void LerNFref(const Leitor& l, TNFe& n) {
  for (int i = 1; i <= kMaximoRepeticoes; ++i) {
    const std::string s = Sec("NFref", i);
    // Trimmed and put in capitals because the comparisons below use capitals while the writer
    // spells two of the kinds "NFe" and "CTe".
    std::string tipo = rtl::UpperCase(rtl::Trim(l.S(s, {"Tipo"})));
    if (tipo.empty()) {
      // The order decides when several keys are filled. IE is tested before CNPJ because an NFP
      // section may carry both: with CNPJ first, such a section would be taken for a plain NF.
      if (l.ComTexto(s, {"refNFe"}))
        tipo = "NFE";
      else if (l.ComTexto(s, {"refCTe"}))
        tipo = "CTE";
      else if (l.ComTexto(s, {"nECF"}))
        tipo = "ECF";
      else if (l.ComTexto(s, {"IE"}))
        tipo = "NFP";
      else if (l.ComTexto(s, {"CNPJ"}))
        tipo = "NF";
      else
        break;
    }
    // The item is added only once the kind is known, so the section that ends the loop leaves no
    // empty reference behind.
    TNFrefCollectionItem& r = *n.Ide.NFref.New();
    if (tipo == "NFE") {
      r.refNFe = l.S(s, {"refNFe"});
    } else if (tipo == "CTE") {
      r.refCTe = l.S(s, {"refCTe"});
    } else if (tipo == "NF") {
      r.RefNF.cUF = l.I(s, {"cUF"});
      r.RefNF.AAMM = l.S(s, {"AAMM"});
      r.RefNF.CNPJ = l.S(s, {"CNPJ"});
      r.RefNF.modelo = l.I(s, {"mod", "Modelo"});
      r.RefNF.serie = l.I(s, {"Serie"});
      r.RefNF.nNF = l.I(s, {"nNF"});
    } else if (tipo == "NFP") {
      r.RefNFP.cUF = l.I(s, {"cUF"});
      r.RefNFP.AAMM = l.S(s, {"AAMM"});
      r.RefNFP.CNPJCPF = l.S(s, {"CNPJ", "CPF", "CNPJCPF"});
      r.RefNFP.IE = l.S(s, {"IE"});
      r.RefNFP.modelo = l.S(s, {"mod", "Modelo"});
      r.RefNFP.serie = l.I(s, {"Serie"});
      r.RefNFP.nNF = l.I(s, {"nNF"});
    } else if (tipo == "ECF") {
      // "modelo" is the key the writer uses.
      r.RefECF.modelo = l.Cod(s, {"mod", "ModECF", "modelo"}, "", StrToECFModRef);
      r.RefECF.nECF = l.S(s, {"nECF"});
      r.RefECF.nCOO = l.S(s, {"nCOO"});
    }
  }
}

// The address keys shared by the emitter and the recipient; "nro" and "xCpl" only when present.
void LerEndereco(const Leitor& l, const std::string& s, TEndereco& e) {
  e.xLgr = l.S(s, {"xLgr", "Logradouro"});
  // Tem guards the assignment, so an absent key leaves in place whatever the address already
  // holds.
  if (l.Tem(s, {"nro", "Numero"})) e.nro = l.S(s, {"nro", "Numero"});
  if (l.Tem(s, {"xCpl", "Complemento"})) e.xCpl = l.S(s, {"xCpl", "Complemento"});
  e.xBairro = l.S(s, {"xBairro", "Bairro"});
  e.cMun = l.I(s, {"cMun", "CidadeCod"});
  e.xMun = l.S(s, {"xMun", "Cidade"});
  e.UF = l.S(s, {"UF"});
  e.CEP = l.I(s, {"CEP"});
  // An address without country keys is taken as Brazilian, code 1058 and name BRASIL, so domestic
  // addresses may leave both out.
  e.cPais = l.I(s, {"cPais", "PaisCod"}, 1058);
  e.xPais = l.S(s, {"xPais", "Pais"}, "BRASIL");
  e.fone = l.S(s, {"Fone"});
}

// Reads the issuer and, from the same section, two fields of Ide. LerEndereco has to run before
// those two lines, because their defaults come from the address it has just filled.
void LerEmit(const Leitor& l, TNFe& n) {
  const std::string s = l.Escolher("Emitente", "emit");
  TEmit& e = n.Emit;
  e.CNPJCPF = l.S(s, {"CNPJ", "CNPJCPF", "CPF"});
  e.xNome = l.S(s, {"xNome", "Razao"});
  e.xFant = l.S(s, {"xFant", "Fantasia"});
  e.IE = l.S(s, {"IE"});
  e.IEST = l.S(s, {"IEST"});
  e.IM = l.S(s, {"IM"});
  e.CNAE = l.S(s, {"CNAE"});
  // An issuer without a CRT key is taken as code 3, the normal tax regime.
  e.CRT = l.Cod(s, {"CRT"}, "3", StrToCRT);
  LerEndereco(l, s, e.EnderEmit);
  // An explicit cUF wins. Without it the code is derived from the state's letters in the address,
  // SP giving 35.
  n.Ide.cUF = l.I(s, {"cUF"}, UFToCodigoUF(e.EnderEmit.UF));
  // The fallback has two steps: the CidadeCod key, then the municipality already stored in the
  // address. A section with only cMun = 3550308 therefore gives 3550308 here too.
  n.Ide.cMunFG = l.I(s, {"cMunFG", "CidadeCod"}, e.EnderEmit.cMun);
}

void LerAvulsa(const Leitor& l, TNFe& n) {
  const std::string s = "Avulsa";
  // CNPJ is the mark of this group. Without it nothing else in the section is looked at and
  // n.Avulsa stays as it was; EscreverCabecalho tests the same field before writing the section.
  if (!l.ComTexto(s, {"CNPJ"})) return;
  TAvulsa& a = n.Avulsa;
  a.CNPJ = l.S(s, {"CNPJ"});
  a.xOrgao = l.S(s, {"xOrgao"});
  a.matr = l.S(s, {"matr"});
  a.xAgente = l.S(s, {"xAgente"});
  a.fone = l.S(s, {"fone"});
  a.UF = l.S(s, {"UF"});
  a.nDAR = l.S(s, {"nDAR"});
  a.dEmi = l.D(s, {"dEmi"});
  a.vDAR = l.C(s, {"vDAR"});
  a.repEmi = l.S(s, {"repEmi"});
  a.dPag = l.D(s, {"dPag"});
}

// Reads the recipient and leaves the address to LerEndereco. No key is required here, unlike in
// LerLocal, so a text without a recipient passes through with the defaults, code 1 for indIEDest
// among them.
void LerDest(const Leitor& l, TNFe& n) {
  const std::string s = l.Escolher("Destinatario", "dest");
  TDest& d = n.Dest;
  d.idEstrangeiro = l.S(s, {"idEstrangeiro"});
  // The three names lead to one field, so the text may give a company's or a person's number under
  // its own key. The writer uses CNPJCPF for both.
  d.CNPJCPF = l.S(s, {"CNPJ", "CNPJCPF", "CPF"});
  d.xNome = l.S(s, {"xNome", "NomeRazao"});
  d.indIEDest = l.Cod(s, {"indIEDest"}, "1", StrToIndIEDest);
  d.IE = l.S(s, {"IE"});
  d.ISUF = l.S(s, {"ISUF"});
  d.IM = l.S(s, {"IM"});
  d.Email = l.S(s, {"Email"});
  LerEndereco(l, s, d.EnderDest);
}

// Serves the pickup and the delivery place, which differ only in the section name. A place counts
// only when it has a CNPJ or CPF: without one the function returns before touching local, even if
// the address keys are filled.
void LerLocal(const Leitor& l, const std::string& s, TLocal& local) {
  const std::string cnpjcpf = l.S(s, {"CNPJ", "CPF", "CNPJCPF"});
  if (cnpjcpf.empty()) return;
  local.CNPJCPF = cnpjcpf;
  local.xNome = l.S(s, {"xNome"});
  local.xLgr = l.S(s, {"xLgr"});
  local.nro = l.S(s, {"nro"});
  local.xCpl = l.S(s, {"xCpl"});
  local.xBairro = l.S(s, {"xBairro"});
  local.cMun = l.I(s, {"cMun"});
  local.xMun = l.S(s, {"xMun"});
  local.UF = l.S(s, {"UF"});
  local.CEP = l.I(s, {"CEP"});
  local.cPais = l.I(s, {"cPais", "PaisCod"}, 1058);
  local.xPais = l.S(s, {"xPais", "Pais"}, "BRASIL");
  local.fone = l.S(s, {"Fone"});
  local.Email = l.S(s, {"Email"});
  local.IE = l.S(s, {"IE"});
}

// Collects the autXML numbers as bare digits, so 12.345.678/0001-95 is kept as 12345678000195. The
// first index without digits under either section name ends the list, and a value made only of
// punctuation counts as missing.
void LerAutXML(const Leitor& l, TNFe& n) {
  for (int i = 1; i <= kMaximoRepeticoes; ++i) {
    std::string digitos = ApenasDigitos(l.S(Sec("autXML", i), {"CNPJ", "CPF", "CNPJCPF"}));
    // The sections may also be numbered with two digits: index 1 is tried as autXML001 and then as
    // autXML01. The choice is made anew for each index.
    if (digitos.empty()) digitos = ApenasDigitos(l.S("autXML" + NumeroComZeros(i, 2), {"CNPJ", "CPF", "CNPJCPF"}));
    if (digitos.empty()) break;
    n.autXML.New()->CNPJCPF = digitos;
  }
}

// Fills the product fields of item i from section s, which LerItens has chosen. The order matters:
// the taxable unit, quantity and price default to the commercial ones, so uCom, qCom and vUnCom
// have to be read before them. Repeating groups and taxes are left to LerGruposProduto and
// LerImpostos.
void LerProd(const Leitor& l, const std::string& s, int i, TDetCollectionItem& d) {
  TProd& p = d.Prod;
  // The number comes from the position of the section and not from a key: Produto003 is item 3,
  // whatever nItem the text may carry.
  p.nItem = i;
  d.infAdProd = l.S(s, {"infAdProd"});
  p.cProd = l.S(s, {"cProd", "Codigo"});
  // Assigned only when the text has a value, so that a missing code does not overwrite what the
  // new item starts with. cEANTrib below is treated alike.
  if (l.ComTexto(s, {"cEAN", "EAN"})) p.cEAN = l.S(s, {"cEAN", "EAN"});
  p.cBarra = l.S(s, {"cBarra"});
  p.xProd = l.S(s, {"xProd", "Descricao"});
  p.NCM = l.S(s, {"NCM"});
  p.CEST = l.S(s, {"CEST"});
  p.indEscala = l.Cod(s, {"indEscala"}, "", StrToIndEscala);
  p.CNPJFab = l.S(s, {"CNPJFab"});
  p.cBenef = l.S(s, {"cBenef"});
  p.EXTIPI = l.S(s, {"EXTIPI"});
  p.CFOP = l.S(s, {"CFOP"});
  p.uCom = l.S(s, {"uCom", "Unidade"});
  p.qCom = l.C(s, {"qCom", "Quantidade"});
  // Unit prices are read as double while quantities and amounts go through Currency, which keeps
  // four decimals: a price of 0,123456 would shrink to 0,1235 there.
  p.vUnCom = l.R(s, {"vUnCom", "ValorUnitario"});
  p.vProd = l.C(s, {"vProd", "ValorTotal"});
  if (l.ComTexto(s, {"cEANTrib"})) p.cEANTrib = l.S(s, {"cEANTrib"});
  p.cBarraTrib = l.S(s, {"cBarraTrib"});
  p.uTrib = l.S(s, {"uTrib"}, p.uCom);
  // An empty or unreadable taxable quantity or price is the commercial one.
  const std::string qTrib = l.S(s, {"qTrib"});
  // With qCom = 10 and an empty qTrib the result is 10; with qTrib = 120 the text wins. vUnTrib
  // follows the same rule, but through Decimal because the price is a double.
  p.qTrib = Leitor::Legivel(qTrib) ? Leitor::Moeda(qTrib) : p.qCom;
  const std::string vUnTrib = l.S(s, {"vUnTrib"});
  p.vUnTrib = Leitor::Legivel(vUnTrib) ? Leitor::Decimal(vUnTrib) : p.vUnCom;
  p.vFrete = l.C(s, {"vFrete"});
  p.vSeg = l.C(s, {"vSeg"});
  p.vDesc = l.C(s, {"vDesc", "ValorDesconto"});
  p.vOutro = l.C(s, {"vOutro"});
  p.IndTot = l.Cod(s, {"indTot"}, "1", StrToIndicadorTotal);
  p.xPed = l.S(s, {"xPed"});
  p.nItemPed = l.S(s, {"nItemPed"});
  p.nFCI = l.S(s, {"nFCI"});
  p.nRECOPI = l.S(s, {"nRECOPI"});
  // The returned percentage and its IPI may stand here or in the impostoDevol section.
  // LerGruposProduto runs afterwards, so values found there replace these.
  d.pDevol = l.C(s, {"pDevol"});
  d.vIPIDevol = l.C(s, {"vIPIDevol"});
  d.Imposto.vTotTrib = l.C(s, {"vTotTrib"});
}

// Reads what hangs on item i in sections of its own. A list ends at the first number whose
// identifying key is missing, so a gap hides the entries after it. Fuel has to stay the last
// group, because a missing fuel code leaves the function.
void LerGruposProduto(const Leitor& l, int i, TDetCollectionItem& d) {
  TProd& p = d.Prod;
  for (int j = 1; j <= kMaximoRepeticoes; ++j) {
    // NVE is both the section prefix and the only key inside it: section NVE001002 holds the
    // second code of item 1.
    const std::string nve = l.S(Sec("NVE", i, j), {"NVE"});
    if (nve.empty()) break;
    p.NVE.New()->NVE = nve;
  }
  for (int j = 1; j <= kMaximoRepeticoes; ++j) {
    const std::string s = Sec("rastro", i, j);
    // The lot number identifies the entry; a section with only a quantity or dates ends the list.
    const std::string lote = l.S(s, {"nLote"});
    if (lote.empty()) break;
    TRastroCollectionItem& r = *p.rastro.New();
    r.nLote = lote;
    r.qLote = l.C(s, {"qLote"});
    r.dFab = l.D(s, {"dFab"});
    r.dVal = l.D(s, {"dVal"});
    r.cAgreg = l.S(s, {"cAgreg"});
  }
  for (int j = 1; j <= kMaximoRepeticoes; ++j) {
    const std::string s = Sec("DI", i, j);
    // The declaration number, under either name, identifies the entry. Its additions sit one level
    // deeper: those of DI001002 are in LADI001002001 onwards, or in adi001002001 with the short
    // name.
    const std::string numero = l.S(s, {"NumeroDI", "nDi"});
    if (numero.empty()) break;
    TDICollectionItem& di = *p.DI.New();
    di.nDi = numero;
    di.dDi = l.D(s, {"dDi", "DataRegistroDI"});
    di.xLocDesemb = l.S(s, {"xLocDesemb", "LocalDesembaraco"});
    di.UFDesemb = l.S(s, {"UFDesemb", "UFDesembaraco"});
    di.dDesemb = l.D(s, {"dDesemb", "DataDesembaraco"});
    di.tpViaTransp = l.Cod(s, {"tpViaTransp"}, "", StrToTipoViaTransp);
    di.vAFRMM = l.C(s, {"vAFRMM"});
    di.tpIntermedio = l.Cod(s, {"tpIntermedio"}, "", StrToTipoIntermedio);
    di.CNPJ = l.S(s, {"CNPJ"});
    di.UFTerceiro = l.S(s, {"UFTerceiro"});
    di.cExportador = l.S(s, {"cExportador", "CodigoExportador"});
    for (int k = 1; k <= kMaximoRepeticoes; ++k) {
      const std::string sa = l.Escolher(Sec("LADI", i, j, k), Sec("adi", i, j, k));
      // An absent key answers FIM, so absent and empty both end the additions. A value that is
      // literally FIM does the same, here and wherever this default is used.
      const std::string adicao = l.S(sa, {"nAdicao", "NumeroAdicao"}, "FIM");
      if (adicao == "FIM" || adicao.empty()) break;
      TAdiCollectionItem& a = *di.adi.New();
      a.nAdicao = Leitor::Estrito(adicao);
      // Without nSeqAdi the sequence number is the position k, so additions listed in order need
      // not number themselves.
      a.nSeqAdi = l.I(sa, {"nSeqAdi"}, k);
      a.cFabricante = l.S(sa, {"cFabricante", "CodigoFabricante"});
      a.vDescDI = l.C(sa, {"vDescDI", "DescontoADI"});
      a.nDraw = l.S(sa, {"nDraw"});
    }
  }
  for (int j = 1; j <= kMaximoRepeticoes; ++j) {
    const std::string s = Sec("detExport", i, j);
    // An entry may carry just one of the three identifiers, so the list ends only when all of them
    // are missing.
    if (!l.ComTexto(s, {"nRE"}) && !l.ComTexto(s, {"chNFe"}) && !l.ComTexto(s, {"nDraw"})) break;
    TdetExportCollectionItem& e = *p.detExport.New();
    e.nDraw = l.S(s, {"nDraw"});
    e.nRE = l.S(s, {"nRE"});
    e.chNFe = l.S(s, {"chNFe"});
    e.qExport = l.C(s, {"qExport"});
  }
  {
    const std::string s = Sec("impostoDevol", i);
    // The pair is taken only when pDevol has a value; otherwise what LerProd read from the product
    // section remains.
    if (l.ComTexto(s, {"pDevol"})) {
      d.pDevol = l.C(s, {"pDevol"});
      d.vIPIDevol = l.C(s, {"vIPIDevol"});
    }
  }
  {
    const std::string s = l.Escolher(Sec("Veiculo", i), Sec("veicProd", i));
    // The chassis identifies the group. An item has at most one vehicle, so the section carries a
    // single counter: Veiculo001, or veicProd001 with the short name.
    if (l.ComTexto(s, {"Chassi"})) {
      TveicProd& v = p.veicProd;
      v.tpOP = l.Cod(s, {"tpOP"}, "0", StrToTipoOperacao);
      v.chassi = l.S(s, {"Chassi"});
      v.cCor = l.S(s, {"cCor"});
      v.xCor = l.S(s, {"xCor"});
      v.pot = l.S(s, {"pot"});
      v.Cilin = l.S(s, {"Cilin", "CM3"});
      v.pesoL = l.S(s, {"pesoL"});
      v.pesoB = l.S(s, {"pesoB"});
      v.nSerie = l.S(s, {"nSerie"});
      v.tpComb = l.S(s, {"tpComb"});
      v.nMotor = l.S(s, {"nMotor"});
      v.CMT = l.S(s, {"CMT", "CMKG"});
      v.dist = l.S(s, {"dist"});
      v.anoMod = l.I(s, {"anoMod"});
      v.anoFab = l.I(s, {"anoFab"});
      v.tpPint = l.S(s, {"tpPint"});
      v.tpVeic = l.I(s, {"tpVeic"});
      v.espVeic = l.I(s, {"espVeic"});
      v.VIN = l.S(s, {"VIN"});
      v.condVeic = l.Cod(s, {"condVeic"}, "1", StrToCondicaoVeiculo);
      v.cMod = l.S(s, {"cMod"});
      v.cCorDENATRAN = l.S(s, {"cCorDENATRAN"});
      v.lota = l.I(s, {"lota"});
      v.tpRest = l.I(s, {"tpRest"});
    }
  }
  for (int j = 1; j <= kMaximoRepeticoes; ++j) {
    const std::string s = l.Escolher(Sec("Medicamento", i, j), Sec("med", i, j));
    // The ANVISA code identifies the entry. The lot fields and the exemption reason are then read
    // together, without looking at the document's layout version.
    if (!l.ComTexto(s, {"cProdANVISA"})) break;
    TmedCollectionItem& m = *p.med.New();
    m.nLote = l.S(s, {"nLote"});
    m.cProdANVISA = l.S(s, {"cProdANVISA"});
    m.xMotivoIsencao = l.S(s, {"xMotivoIsencao"});
    m.qLote = l.C(s, {"qLote"});
    m.dFab = l.D(s, {"dFab"});
    m.dVal = l.D(s, {"dVal"});
    m.vPMC = l.C(s, {"vPMC"});
  }
  for (int j = 1; j <= kMaximoRepeticoes; ++j) {
    const std::string s = Sec("Arma", i, j);
    // The serial number identifies a weapon, so a section with only a type or a description ends
    // the list.
    if (!l.ComTexto(s, {"nSerie"})) break;
    TarmaCollectionItem& a = *p.arma.New();
    a.tpArma = l.Cod(s, {"tpArma"}, "0", StrToTipoArma);
    a.nSerie = l.S(s, {"nSerie"});
    a.nCano = l.S(s, {"nCano"});
    a.descr = l.S(s, {"descr"});
  }
  const std::string s = l.Escolher(Sec("Combustivel", i), Sec("comb", i));
  // Everything from here on belongs to fuel, so an item without an ANP product code is finished.
  // CIDE, encerrante and the ICMS sections below are reached only through this test; filling them
  // without cProdANP has no effect.
  if (!l.ComTexto(s, {"cProdANP"})) return;
  TComb& c = p.comb;
  c.cProdANP = l.I(s, {"cProdANP"});
  c.pMixGN = l.C(s, {"pMixGN"});
  c.descANP = l.S(s, {"descANP"});
  c.pGLP = l.C(s, {"pGLP"});
  c.pGNn = l.C(s, {"pGNn"});
  c.pGNi = l.C(s, {"pGNi"});
  c.vPart = l.C(s, {"vPart"});
  c.CODIF = l.S(s, {"CODIF"});
  c.qTemp = l.C(s, {"qTemp"});
  c.UFcons = l.S(s, {"UFCons"});
  // The side groups of the fuel are single ones, so their sections carry the item's number alone,
  // as in CIDE001.
  const std::string cide = Sec("CIDE", i);
  c.CIDE.qBCProd = l.C(cide, {"qBCprod"});
  c.CIDE.vAliqProd = l.C(cide, {"vAliqProd"});
  c.CIDE.vCIDE = l.C(cide, {"vCIDE"});
  const std::string enc = Sec("encerrante", i);
  c.encerrante.nBico = l.I(enc, {"nBico"});
  c.encerrante.nBomba = l.I(enc, {"nBomba"});
  c.encerrante.nTanque = l.I(enc, {"nTanque"});
  c.encerrante.vEncIni = l.C(enc, {"vEncIni"});
  c.encerrante.vEncFin = l.C(enc, {"vEncFin"});
  const std::string icms = Sec("ICMSComb", i);
  c.ICMS.vBCICMS = l.C(icms, {"vBCICMS"});
  c.ICMS.vICMS = l.C(icms, {"vICMS"});
  c.ICMS.vBCICMSST = l.C(icms, {"vBCICMSST"});
  c.ICMS.vICMSST = l.C(icms, {"vICMSST"});
  const std::string inter = Sec("ICMSInter", i);
  // The interstate and the consumer state groups are each tested on their base, so a section
  // without it leaves the fields untouched.
  if (l.ComTexto(inter, {"vBCICMSSTDest"})) {
    c.ICMSInter.vBCICMSSTDest = l.C(inter, {"vBCICMSSTDest"});
    c.ICMSInter.vICMSSTDest = l.C(inter, {"vICMSSTDest"});
  }
  const std::string cons = Sec("ICMSCons", i);
  if (l.ComTexto(cons, {"vBCICMSSTCons"})) {
    c.ICMSCons.vBCICMSSTCons = l.C(cons, {"vBCICMSSTCons"});
    c.ICMSCons.vICMSSTCons = l.C(cons, {"vICMSSTCons"});
    c.ICMSCons.UFcons = l.S(cons, {"UFCons"});
  }
}

// Reads the ICMS section into one flat group whatever the tax situation is. Which of the values
// belong to a given CST or CSOSN is not decided here, so a text may fill more fields than its
// situation uses.
void LerICMS(const Leitor& l, int i, TImposto& imp) {
  const std::string s = Sec("ICMS", i);
  const auto vazio = [](const std::string& t) { return t == "FIM" || t.empty(); };
  // One code is enough. An issuer under the Simples regime may bring only CSOSN, and CST then
  // takes its default 00; a section with neither code is skipped as a whole.
  if (vazio(l.S(s, {"CST"}, "FIM")) && vazio(l.S(s, {"CSOSN"}, "FIM"))) return;
  TICMS& c = imp.ICMS;
  c.orig = l.Cod(s, {"orig", "Origem"}, "0", StrToOrigemMercadoria);
  c.CST = l.Cod(s, {"CST"}, "00", StrToCSTIcms);
  c.CSOSN = l.Cod(s, {"CSOSN"}, "", StrToCSOSNIcms);
  c.modBC = l.Cod(s, {"modBC", "Modalidade"}, "0", StrToDeterminacaoBaseIcms);
  c.pRedBC = l.C(s, {"pRedBC", "PercentualReducao"});
  c.vBC = l.C(s, {"vBC", "ValorBase"});
  c.pICMS = l.C(s, {"pICMS", "Aliquota"});
  c.vICMS = l.C(s, {"vICMS", "Valor"});
  c.vBCFCP = l.C(s, {"vBCFCP", "ValorBaseFCP"});
  c.pFCP = l.C(s, {"pFCP", "PercentualFCP"});
  c.vFCP = l.C(s, {"vFCP", "ValorFCP"});
  c.modBCST = l.Cod(s, {"modBCST", "ModalidadeST"}, "0", StrToDeterminacaoBaseIcmsST);
  c.pMVAST = l.C(s, {"pMVAST", "PercentualMargemST"});
  c.pRedBCST = l.C(s, {"pRedBCST", "PercentualReducaoST"});
  c.vBCST = l.C(s, {"vBCST", "ValorBaseST"});
  c.pICMSST = l.C(s, {"pICMSST", "AliquotaST"});
  c.vICMSST = l.C(s, {"vICMSST", "ValorST"});
  c.vBCFCPST = l.C(s, {"vBCFCPST", "ValorBaseFCPST"});
  c.pFCPST = l.C(s, {"pFCPST", "PercentualFCPST"});
  c.vFCPST = l.C(s, {"vFCPST", "ValorFCPST"});
  c.UFST = l.S(s, {"UFST"});
  c.pBCOp = l.C(s, {"pBCOp"});
  c.vBCSTRet = l.C(s, {"vBCSTRet"});
  c.pST = l.C(s, {"pST"});
  c.vICMSSTRet = l.C(s, {"vICMSSTRet"});
  c.vBCFCPSTRet = l.C(s, {"vBCFCPSTRet", "ValorBaseFCPSTRes"});
  c.pFCPSTRet = l.C(s, {"pFCPSTRet", "PercentualFCPSTRet"});
  c.vFCPSTRet = l.C(s, {"vFCPSTRet", "ValorFCPSTRet"});
  c.motDesICMS = l.Cod(s, {"motDesICMS"}, "0", StrToMotivoDesoneracaoICMS);
  c.pCredSN = l.C(s, {"pCredSN"});
  c.vCredICMSSN = l.C(s, {"vCredICMSSN"});
  c.vBCSTDest = l.C(s, {"vBCSTDest"});
  c.vICMSSTDest = l.C(s, {"vICMSSTDest"});
  c.vICMSDeson = l.C(s, {"vICMSDeson"});
  c.vICMSOp = l.C(s, {"vICMSOp"});
  c.pDif = l.C(s, {"pDif"});
  c.vICMSDif = l.C(s, {"vICMSDif"});
  c.pRedBCEfet = l.C(s, {"pRedBCEfet"});
  c.vBCEfet = l.C(s, {"vBCEfet"});
  c.pICMSEfet = l.C(s, {"pICMSEfet"});
  c.vICMSEfet = l.C(s, {"vICMSEfet"});
  c.vICMSSubstituto = l.C(s, {"vICMSSubstituto"});
  c.vICMSSTDeson = l.C(s, {"vICMSSTDeson"});
  c.motDesICMSST = l.Cod(s, {"motDesICMSST"}, "0", StrToMotivoDesoneracaoICMS);
  c.pFCPDif = l.C(s, {"pFCPDif"});
  c.vFCPDif = l.C(s, {"vFCPDif"});
  c.vFCPEfet = l.C(s, {"vFCPEfet"});
}

// Reads the taxes of item i, each from a section of its own, and passes over a tax whose
// identifying key is missing. ISSQN stands at the end because its test leaves the function: a tax
// read after it would be lost for the items without service tax.
void LerImpostos(const Leitor& l, int i, TImposto& imp) {
  LerICMS(l, i, imp);
  {
    const std::string s = Sec("ICMSUFDest", i);
    // The base in the destination state is what brings this group in; rates or shares given
    // without it are not read.
    if (l.ComTexto(s, {"vBCUFDest"})) {
      TICMSUFDest& u = imp.ICMSUFDest;
      u.vBCUFDest = l.C(s, {"vBCUFDest"});
      u.vBCFCPUFDest = l.C(s, {"vBCFCPUFDest"});
      u.pFCPUFDest = l.C(s, {"pFCPUFDest"});
      u.pICMSUFDest = l.C(s, {"pICMSUFDest"});
      u.pICMSInter = l.C(s, {"pICMSInter"});
      u.pICMSInterPart = l.C(s, {"pICMSInterPart"});
      u.vFCPUFDest = l.C(s, {"vFCPUFDest"});
      u.vICMSUFDest = l.C(s, {"vICMSUFDest"});
      u.vICMSUFRemet = l.C(s, {"vICMSUFRemet"});
    }
  }
  // Set by the CST conversions to tell whether the code was recognised. IPI, PIS and COFINS share
  // the variable, which works because each of them converts its own code right before testing it.
  bool listado = false;
  {
    const std::string s = Sec("IPI", i);
    if (l.ComTexto(s, {"CST"})) {
      TIPI& p = imp.IPI;
      p.CST = StrToCstIpi(listado, l.S(s, {"CST"}));
      // With a code that is not recognised the amounts are left unread, and the item keeps only
      // the situation that the conversion returned.
      if (listado) {
        p.clEnq = l.S(s, {"clEnq", "ClasseEnquadramento"});
        p.CNPJProd = l.S(s, {"CNPJProd", "CNPJProdutor"});
        p.cSelo = l.S(s, {"cSelo", "CodigoSeloIPI"});
        p.qSelo = l.I(s, {"qSelo", "QuantidadeSelos"});
        p.cEnq = l.S(s, {"cEnq", "CodigoEnquadramento"});
        p.vBC = l.C(s, {"vBC", "ValorBase"});
        p.qUnid = l.C(s, {"qUnid", "Quantidade"});
        p.vUnid = l.C(s, {"vUnid", "ValorUnidade"});
        p.pIPI = l.C(s, {"pIPI", "Aliquota"});
        p.vIPI = l.C(s, {"vIPI", "Valor"});
      }
    }
  }
  {
    const std::string s = Sec("II", i);
    // The import tax has no situation code, so its base serves as the mark.
    if (l.ComTexto(s, {"vBC", "ValorBase"})) {
      imp.II.vBc = l.C(s, {"vBC", "ValorBase"});
      imp.II.vDespAdu = l.C(s, {"vDespAdu", "ValorDespAduaneiras"});
      imp.II.vII = l.C(s, {"vII", "ValorII"});
      imp.II.vIOF = l.C(s, {"vIOF", "ValorIOF"});
    }
  }
  {
    const std::string s = Sec("PIS", i);
    if (l.ComTexto(s, {"CST"})) {
      imp.PIS.CST = StrToCstPis(listado, l.S(s, {"CST"}));
      if (listado) {
        // Values by percentage and by quantity are both read here without sorting them by CST. The
        // sorting takes place when writing, in EscreverImpostos.
        imp.PIS.vBC = l.C(s, {"vBC", "ValorBase"});
        imp.PIS.pPIS = l.C(s, {"pPIS", "Aliquota"});
        imp.PIS.qBCProd = l.C(s, {"qBCProd", "Quantidade"});
        imp.PIS.vAliqProd = l.C(s, {"vAliqProd", "ValorAliquota"});
        imp.PIS.vPIS = l.C(s, {"vPIS", "Valor"});
      }
    }
  }
  // A substitution group is read when its base or quantity key is there at all.
  const auto temST = [&](const std::string& s) {
    // The two defaults join to FIM only when both keys are absent. ValorBase = 10 without
    // Quantidade gives 10IM, which counts as present. With both absent the result is FIM and the
    // tag names vBC and qBCProd are tried the same way. Two keys that are there but empty give an
    // empty text, which does not count.
    std::string t = l.S(s, {"ValorBase"}, "F") + l.S(s, {"Quantidade"}, "IM");
    if (t == "FIM") t = l.S(s, {"vBC"}, "F") + l.S(s, {"qBCProd"}, "IM");
    return t != "FIM" && !t.empty();
  };
  {
    const std::string s = Sec("PISST", i);
    if (temST(s)) {
      TPISST& p = imp.PISST;
      p.vBc = l.C(s, {"vBC", "ValorBase"});
      p.pPis = l.C(s, {"pPis", "AliquotaPerc"});
      p.qBCProd = l.C(s, {"qBCProd", "Quantidade"});
      p.vAliqProd = l.C(s, {"vAliqProd", "AliquotaValor"});
      p.vPIS = l.C(s, {"vPIS", "ValorPISST"});
      p.indSomaPISST = l.Cod(s, {"indSomaPISST"}, "", StrToIndSomaPISST);
    }
  }
  {
    const std::string s = Sec("COFINS", i);
    if (l.ComTexto(s, {"CST"})) {
      imp.COFINS.CST = StrToCstCofins(listado, l.S(s, {"CST"}));
      if (listado) {
        imp.COFINS.vBC = l.C(s, {"vBC", "ValorBase"});
        imp.COFINS.pCOFINS = l.C(s, {"pCOFINS", "Aliquota"});
        imp.COFINS.qBCProd = l.C(s, {"qBCProd", "Quantidade"});
        imp.COFINS.vAliqProd = l.C(s, {"vAliqProd", "ValorAliquota"});
        imp.COFINS.vCOFINS = l.C(s, {"vCOFINS", "Valor"});
      }
    }
  }
  {
    const std::string s = Sec("COFINSST", i);
    if (temST(s)) {
      TCOFINSST& c = imp.COFINSST;
      c.vBC = l.C(s, {"vBC", "ValorBase"});
      c.pCOFINS = l.C(s, {"pCOFINS", "AliquotaPerc"});
      c.qBCProd = l.C(s, {"qBCProd", "Quantidade"});
      c.vAliqProd = l.C(s, {"vAliqProd", "AliquotaValor"});
      c.vCOFINS = l.C(s, {"vCOFINS", "ValorCOFINSST"});
      c.indSomaCOFINSST = l.Cod(s, {"indSomaCOFINSST"}, "", StrToIndSomaCOFINSST);
    }
  }
  const std::string s = Sec("ISSQN", i);
  const std::string base = l.S(s, {"ValorBase", "vBC"}, "FIM");
  // The service tax needs a base above zero: an absent key, an empty one and 0,00 all leave the
  // function here. The text is tested first, so the conversion to an amount does not see the FIM
  // marker.
  if (base == "FIM" || base.empty() || !(Leitor::Moeda(base) > Currency())) return;
  TISSQN& q = imp.ISSQN;
  q.vBC = Leitor::Moeda(base);
  q.vAliq = l.C(s, {"vAliq", "Aliquota"});
  q.vISSQN = l.C(s, {"vISSQN", "ValorISSQN"});
  q.cMunFG = Leitor::Estrito(l.S(s, {"cMunFG", "MunicipioFatoGerador"}));
  q.cListServ = l.S(s, {"cListServ", "CodigoServico"});
  q.cSitTrib = l.Cod(s, {"cSitTrib"}, "", StrToISSQNcSitTrib);
  q.vDeducao = l.C(s, {"vDeducao", "ValorDeducao"});
  q.vOutro = l.C(s, {"vOutro", "ValorOutro"});
  q.vDescIncond = l.C(s, {"vDescIncond", "ValorDescontoIncondicional"});
  q.vDescCond = l.C(s, {"vDescCond", "vDescontoCondicional"});
  q.vISSRet = l.C(s, {"vISSRet", "ValorISSRetido"});
  q.indISS = l.Cod(s, {"indISS"}, "", StrToIndISS);
  q.cServico = l.S(s, {"cServico"});
  q.cMun = l.I(s, {"cMun"});
  q.cPais = l.I(s, {"cPais"}, 1058);
  q.nProcesso = l.S(s, {"nProcesso"});
  q.indIncentivo = l.Cod(s, {"indIncentivo"}, "", StrToIndIncentivo);
}

// Walks the items from number 1 and builds each in three passes: its own fields, its groups and
// its taxes. All three use the same i, which is what ties ICMS002 or DI002001 to Produto002.
void LerItens(const Leitor& l, TNFe& n) {
  for (int i = 1; i <= kMaximoRepeticoes; ++i) {
    // The name is chosen again for each number, so one text may mix Produto and det sections.
    const std::string s = l.Escolher(Sec("Produto", i), Sec("det", i));
    // Only an absent code ends the items. A section whose code key is there but empty still gives
    // an item, unlike the lists that also stop at an empty value.
    if (l.S(s, {"Codigo", "cProd"}, "FIM") == "FIM") break;
    TDetCollectionItem& d = *n.Det.New();
    LerProd(l, s, i, d);
    LerGruposProduto(l, i, d);
    LerImpostos(l, i, d.Imposto);
  }
}

// Takes the totals as the text states them; nothing here adds up the items or compares the two.
// The ICMS totals come from Total, the service totals from ISSQNtot and the withheld taxes from
// retTrib, and none of these sections needs an identifying key.
void LerTotais(const Leitor& l, TNFe& n) {
  {
    const std::string s = "Total";
    TICMSTot& t = n.Total.ICMSTot;
    t.vBC = l.C(s, {"vBC", "BaseICMS"});
    t.vICMS = l.C(s, {"vICMS", "ValorICMS"});
    t.vICMSDeson = l.C(s, {"vICMSDeson"});
    t.vFCP = l.C(s, {"vFCP", "ValorFCP"});
    t.vBCST = l.C(s, {"vBCST", "BaseICMSSubstituicao"});
    t.vST = l.C(s, {"vST", "ValorICMSSubstituicao"});
    t.vFCPST = l.C(s, {"vFCPST", "ValorFCPST"});
    t.vFCPSTRet = l.C(s, {"vFCPSTRet", "ValorFCPSTRet"});
    t.vProd = l.C(s, {"vProd", "ValorProduto"});
    t.vFrete = l.C(s, {"vFrete", "ValorFrete"});
    t.vSeg = l.C(s, {"vSeg", "ValorSeguro"});
    t.vDesc = l.C(s, {"vDesc", "ValorDesconto"});
    t.vII = l.C(s, {"vII", "ValorII"});
    t.vIPI = l.C(s, {"vIPI", "ValorIPI"});
    t.vIPIDevol = l.C(s, {"vIPIDevol", "ValorIPIDevol"});
    t.vPIS = l.C(s, {"vPIS", "ValorPIS"});
    t.vCOFINS = l.C(s, {"vCOFINS", "ValorCOFINS"});
    t.vOutro = l.C(s, {"vOutro", "ValorOutrasDespesas"});
    t.vNF = l.C(s, {"vNF", "ValorNota"});
    t.vTotTrib = l.C(s, {"vTotTrib"});
    t.vFCPUFDest = l.C(s, {"vFCPUFDest"});
    t.vICMSUFDest = l.C(s, {"vICMSUFDest"});
    t.vICMSUFRemet = l.C(s, {"vICMSUFRemet"});
  }
  {
    const std::string s = "ISSQNtot";
    TISSQNtot& t = n.Total.ISSQNtot;
    t.vServ = l.C(s, {"vServ", "ValorServicos"});
    t.vBC = l.C(s, {"vBC", "ValorBaseISS"});
    t.vISS = l.C(s, {"vISS", "ValorISSQN"});
    t.vPIS = l.C(s, {"vPIS", "ValorPISISS"});
    t.vCOFINS = l.C(s, {"vCOFINS", "ValorCONFINSISS"});
    t.dCompet = l.D(s, {"dCompet"});
    t.vDeducao = l.C(s, {"vDeducao"});
    t.vOutro = l.C(s, {"vOutro"});
    t.vDescIncond = l.C(s, {"vDescIncond"});
    t.vDescCond = l.C(s, {"vDescCond"});
    t.vISSRet = l.C(s, {"vISSRet"});
    t.cRegTrib = l.Cod(s, {"cRegTrib"}, "1", StrToRegTribISSQN);
  }
  const std::string s = "retTrib";
  TretTrib& r = n.Total.retTrib;
  r.vRetPIS = l.C(s, {"vRetPIS"});
  r.vRetCOFINS = l.C(s, {"vRetCOFINS"});
  r.vRetCSLL = l.C(s, {"vRetCSLL"});
  r.vBCIRRF = l.C(s, {"vBCIRRF"});
  r.vIRRF = l.C(s, {"vIRRF"});
  r.vBCRetPrev = l.C(s, {"vBCRetPrev"});
  r.vRetPrev = l.C(s, {"vRetPrev"});
}

// The carrier, the withheld freight tax and the vehicle share one section, which is why the
// vehicle's state has the key UFPlaca: UF is already the carrier's. Trailers, volumes and the
// seals of each volume follow as numbered lists.
void LerTransp(const Leitor& l, TNFe& n) {
  const std::string s = l.Escolher("Transportador", "transp");
  TTransp& t = n.Transp;
  t.modFrete = l.Cod(s, {"modFrete", "FretePorConta"}, "0", StrToModalidadeFrete);
  t.Transporta.CNPJCPF = l.S(s, {"CNPJCPF"});
  t.Transporta.xNome = l.S(s, {"xNome", "NomeRazao"});
  t.Transporta.IE = l.S(s, {"IE"});
  t.Transporta.xEnder = l.S(s, {"xEnder", "Endereco"});
  t.Transporta.xMun = l.S(s, {"xMun", "Cidade"});
  t.Transporta.UF = l.S(s, {"UF"});
  t.retTransp.vServ = l.C(s, {"vServ", "ValorServico"});
  t.retTransp.vBCRet = l.C(s, {"vBCRet", "ValorBase"});
  t.retTransp.pICMSRet = l.C(s, {"pICMSRet", "Aliquota"});
  t.retTransp.vICMSRet = l.C(s, {"vICMSRet", "Valor"});
  t.retTransp.CFOP = l.S(s, {"CFOP"});
  t.retTransp.cMunFG = l.I(s, {"cMunFG", "CidadeCod"});
  t.veicTransp.placa = l.S(s, {"Placa"});
  t.veicTransp.UF = l.S(s, {"UFPlaca"});
  t.veicTransp.RNTC = l.S(s, {"RNTC"});
  t.vagao = l.S(s, {"vagao"});
  t.balsa = l.S(s, {"balsa"});

  // True for an absent key, which answers FIM, and for an empty one; trailers and seals end on it.
  const auto fim = [](const std::string& v) { return v == "FIM" || v.empty(); };
  for (int j = 1; j <= kMaximoRepeticoes; ++j) {
    const std::string r = Sec("Reboque", j);
    const std::string placa = l.S(r, {"placa"}, "FIM");
    if (fim(placa)) break;
    TreboqueCollectionItem& reb = *t.Reboque.New();
    reb.placa = placa;
    reb.UF = l.S(r, {"UF"});
    reb.RNTC = l.S(r, {"RNTC"});
  }
  for (int i = 1; i <= kMaximoRepeticoes; ++i) {
    const std::string v = l.Escolher(Sec("Volume", i), Sec("vol", i));
    // A volume has no single key that identifies it, so any one of these six keeps it. The list
    // ends at the first number that has none of them.
    if (!l.ComTexto(v, {"qVol", "Quantidade"}) && !l.ComTexto(v, {"esp", "Especie"}) && !l.ComTexto(v, {"Marca"}) &&
        !l.ComTexto(v, {"nVol", "Numeracao"}) && !l.ComTexto(v, {"pesoL", "PesoLiquido"}) &&
        !l.ComTexto(v, {"pesoB", "PesoBruto"}))
      break;
    TVolCollectionItem& vol = *t.Vol.New();
    vol.qVol = l.I(v, {"qVol", "Quantidade"});
    vol.esp = l.S(v, {"esp", "Especie"});
    vol.marca = l.S(v, {"Marca"});
    vol.nVol = l.S(v, {"nVol", "Numeracao"});
    vol.pesoL = l.C(v, {"pesoL", "PesoLiquido"});
    vol.pesoB = l.C(v, {"pesoB", "PesoBruto"});
    for (int j = 1; j <= kMaximoRepeticoes; ++j) {
      // A seal carries the number of its volume and its own: Lacre002001 is the first seal of
      // volume 2. The section name is chosen for each seal.
      const std::string lacre = l.S(l.Escolher(Sec("lacres", i, j), Sec("Lacre", i, j)), {"nLacre"}, "FIM");
      if (fim(lacre)) break;
      vol.Lacres.New()->nLacre = lacre;
    }
  }
}

// Reads invoice, instalments and payments. The invoice is a single group without an identifying
// key; instalments end at the first section without a number and payments at the first without a
// payment code.
void LerCobrEPag(const Leitor& l, TNFe& n) {
  const auto fim = [](const std::string& v) { return v == "FIM" || v.empty(); };
  {
    const std::string s = l.Escolher("Fatura", "fat");
    TFat& f = n.Cobr.Fat;
    f.nFat = l.S(s, {"nFat", "Numero"});
    f.vOrig = l.C(s, {"vOrig", "ValorOriginal"});
    f.vDesc = l.C(s, {"vDesc", "ValorDesconto"});
    f.vLiq = l.C(s, {"vLiq", "ValorLiquido"});
  }
  for (int j = 1; j <= kMaximoRepeticoes; ++j) {
    const std::string s = l.Escolher(Sec("Duplicata", j), Sec("dup", j));
    const std::string numero = l.S(s, {"nDup", "Numero"}, "FIM");
    if (fim(numero)) break;
    TDupCollectionItem& d = *n.Cobr.Dup.New();
    d.nDup = numero;
    d.dVenc = l.D(s, {"dVenc", "DataVencimento"});
    d.vDup = l.C(s, {"vDup", "Valor"});
  }
  for (int j = 1; j <= kMaximoRepeticoes; ++j) {
    const std::string s = Sec("pag", j);
    // The writer spells this key tPag, so reading its text back depends on key names being
    // compared without regard to case.
    const std::string forma = l.S(s, {"tpag"}, "FIM");
    if (fim(forma)) break;
    TpagCollectionItem& p = *n.pag.New();
    bool ok = false;
    p.tPag = StrToFormaPagamento(ok, forma);
    p.xPag = l.S(s, {"xPag"});
    p.vPag = l.C(s, {"vPag"});
    p.indPag = l.Cod(s, {"indPag"}, "", StrToIndicadorPagamento);
    p.tpIntegra = l.Cod(s, {"tpIntegra"}, "", StrToTpIntegra);
    p.CNPJ = l.S(s, {"CNPJ"});
    // A payment that names no card brand takes code 99, the one for other brands.
    p.tBand = l.Cod(s, {"tBand"}, "99", StrToBandeiraCartao);
    p.cAut = l.S(s, {"cAut"});
    // The change belongs to the document and not to one payment, although the text carries it
    // inside a payment section. Zero is passed over, so a later section without vTroco does not
    // wipe out the value; of several positive ones the last stays.
    const Currency troco = l.C(s, {"vTroco"});
    if (troco > Currency()) n.pag.vTroco = troco;
  }
}

// Reads the groups that close the document: intermediary, additional texts and notes, export,
// purchase, sugar cane and technical contact. They share nothing but l, n and the end test, so
// their order is free.
void LerInfAdicEFim(const Leitor& l, TNFe& n) {
  const auto fim = [](const std::string& v) { return v == "FIM" || v.empty(); };
  n.infIntermed.CNPJ = l.S("infIntermed", {"CNPJ"});
  n.infIntermed.idCadIntTran = l.S("infIntermed", {"idCadIntTran"});
  {
    const std::string s = l.Escolher("DadosAdicionais", "infAdic");
    n.InfAdic.infAdFisco = l.S(s, {"infAdFisco", "Fisco"});
    n.InfAdic.infCpl = l.S(s, {"infCpl", "Complemento"});
  }
  for (int j = 1; j <= kMaximoRepeticoes; ++j) {
    // The numbered InfAdic001 is a note of the taxpayer, while infAdic without a number is the
    // section of the free texts read above; only the number keeps the two apart.
    const std::string s = l.Escolher(Sec("obsCont", j), Sec("InfAdic", j));
    const std::string campo = l.S(s, {"xCampo", "Campo"}, "FIM");
    if (fim(campo)) break;
    TobsContCollectionItem& o = *n.InfAdic.obsCont.New();
    o.xCampo = campo;
    o.xTexto = l.S(s, {"xTexto", "Texto"});
  }
  for (int j = 1; j <= kMaximoRepeticoes; ++j) {
    const std::string s = Sec("obsFisco", j);
    const std::string campo = l.S(s, {"xCampo", "Campo"}, "FIM");
    if (fim(campo)) break;
    TobsFiscoCollectionItem& o = *n.InfAdic.obsFisco.New();
    o.xCampo = campo;
    o.xTexto = l.S(s, {"xTexto", "Texto"});
  }
  for (int j = 1; j <= kMaximoRepeticoes; ++j) {
    const std::string s = Sec("procRef", j);
    const std::string processo = l.S(s, {"nProc"}, "FIM");
    if (fim(processo)) break;
    TprocRefCollectionItem& p = *n.InfAdic.procRef.New();
    p.nProc = processo;
    p.indProc = l.Cod(s, {"indProc"}, "0", StrToIndicadorProcesso);
  }
  {
    const std::string s = "exporta";
    // The writer writes both keys, one of them possibly empty.
    if (l.ComTexto(s, {"UFembarq"}) || l.ComTexto(s, {"UFSaidaPais"})) {
      n.exporta.UFembarq = l.S(s, {"UFembarq"});
      n.exporta.xLocEmbarq = l.S(s, {"xLocEmbarq"});
      n.exporta.UFSaidaPais = l.S(s, {"UFSaidaPais"});
      n.exporta.xLocExporta = l.S(s, {"xLocExporta"});
      n.exporta.xLocDespacho = l.S(s, {"xLocDespacho"});
    }
  }
  {
    const std::string s = "compra";
    // The three keys have equal weight here: a contract or an order number alone is enough for the
    // group to be read.
    if (l.ComTexto(s, {"xNEmp"}) || l.ComTexto(s, {"xPed"}) || l.ComTexto(s, {"xCont"})) {
      n.compra.xNEmp = l.S(s, {"xNEmp"});
      n.compra.xPed = l.S(s, {"xPed"});
      n.compra.xCont = l.S(s, {"xCont"});
    }
  }
  {
    const std::string s = "cana";
    TCana& c = n.cana;
    c.safra = l.S(s, {"safra"});
    c.ref = l.S(s, {"ref"});
    // The quantities of cane are doubles and the amounts Currency, the same division as between
    // unit prices and totals of an item.
    c.qTotMes = l.R(s, {"qTotMes"});
    c.qTotAnt = l.R(s, {"qTotAnt"});
    c.qTotGer = l.R(s, {"qTotGer"});
    c.vFor = l.C(s, {"vFor"});
    c.vTotDed = l.C(s, {"vTotDed"});
    c.vLiqFor = l.C(s, {"vLiqFor"});
    for (int j = 1; j <= kMaximoRepeticoes; ++j) {
      // The section number only orders the daily supplies; the day of the month is the dia key. A
      // text may thus start with forDia001 holding dia = 15.
      const std::string sd = Sec("forDia", j);
      const std::string dia = l.S(sd, {"dia"}, "FIM");
      if (fim(dia)) break;
      TForDiaCollectionItem& f = *c.fordia.New();
      f.dia = Leitor::Estrito(dia);
      f.qtde = l.C(sd, {"qtde"});
    }
    for (int j = 1; j <= kMaximoRepeticoes; ++j) {
      const std::string sd = Sec("deduc", j);
      const std::string ded = l.S(sd, {"xDed"}, "FIM");
      if (fim(ded)) break;
      TDeducCollectionItem& d = *c.deduc.New();
      d.xDed = ded;
      d.vDed = l.C(sd, {"vDed"});
    }
  }
  // Here the existence of the section decides and not a key, so a section with a single key filled
  // still sets all four fields.
  if (l.Existe("infRespTec")) {
    const std::string s = "infRespTec";
    n.infRespTec.CNPJ = l.S(s, {"CNPJ"});
    n.infRespTec.xContato = l.S(s, {"xContato"});
    n.infRespTec.email = l.S(s, {"email"});
    n.infRespTec.fone = l.S(s, {"fone"});
  }
}

// Runs the group readers over one Leitor. The lists are extended with New and several groups leave
// fields alone when their key is missing, so n is expected to be a fresh document: a second
// reading into the same one would append its items again.
void LerIni(const rtl::TMemIniFile& ini, TNFe& n, const PadroesIni& padroes) {
  const Leitor l(ini);
  LerIde(l, n, padroes);
  LerNFref(l, n);
  LerEmit(l, n);
  LerAvulsa(l, n);
  LerDest(l, n);
  LerLocal(l, "Retirada", n.Retirada);
  LerLocal(l, "Entrega", n.Entrega);
  LerAutXML(l, n);
  LerItens(l, n);
  LerTotais(l, n);
  LerTransp(l, n);
  LerCobrEPag(l, n);
  LerInfAdicEFim(l, n);
}

// ---------------------------------------------------------------------------------------------
// Writing

class Escritor {
 public:
  // Holds only a reference, so the TMemIniFile has to outlive the writer. The values collect there
  // in memory until GerarNFeIni turns them into text.
  explicit Escritor(rtl::TMemIniFile& ini) : ini_(ini) {}

  // The one method that escapes its value: free text may hold characters that a single INI line
  // cannot carry, while the number and date methods produce plain digits and signs.
  void S(std::string_view secao, std::string_view chave, std::string_view valor) {
    ini_.WriteString(secao, chave, rtl::EscaparValorIni(valor));
  }
  void I(std::string_view secao, std::string_view chave, int valor) { ini_.WriteString(secao, chave, rtl::IntToStr(valor)); }
  // CurrToStr adds neither a thousands separator nor trailing zeros: 1234.50 goes out as 1234,5.
  void C(std::string_view secao, std::string_view chave, Currency valor) {
    ini_.WriteString(secao, chave, rtl::CurrToStr(valor, FormatoBR()));
  }
  // For the fields kept as double, such as unit prices, cane quantities and the layout version, so
  // 4.00 goes out as 4.
  void R(std::string_view secao, std::string_view chave, double valor) {
    ini_.WriteString(secao, chave, rtl::FloatToStr(valor, FormatoBR()));
  }
  // Writes the day alone and drops any time; DataHora is the one for moments. Neither method
  // leaves out a date of 0, so the key is written in that case as well.
  void Data(std::string_view secao, std::string_view chave, TDateTime valor) {
    ini_.WriteString(secao, chave, rtl::DateToStr(valor, FormatoBR()));
  }
  // The time is left out at midnight.
  void DataHora(std::string_view secao, std::string_view chave, TDateTime valor) {
    std::string t = rtl::DateToStr(valor, FormatoBR());
    // A TDateTime counts days and keeps the time as a fraction: 45000.75 is 18:00 of its day,
    // while 45000 has no fraction and gives the date alone.
    const double fracao = valor - std::floor(valor);
    // The tolerance is about a tenth of a millisecond, enough to keep the rounding noise of a
    // double from adding 00:00:00 to a plain date.
    if (std::fabs(fracao) > 1e-9) t += " " + rtl::TimeToStr(valor, FormatoBR());
    ini_.WriteString(secao, chave, t);
  }

 private:
  rtl::TMemIniFile& ini_;
};

// Writes version, identification, references, issuer, recipient and the pickup and delivery
// places, using section and key names from those the readers accept. Avulsa, pickup and delivery
// are left out when their number is empty, the same test the readers make; the other sections go
// out even with empty values.
void EscreverCabecalho(Escritor& w, const TNFe& n) {
  w.S("infNFe", "ID", n.infNFe.ID);
  w.R("infNFe", "Versao", n.infNFe.Versao());
  const std::string s = "Identificacao";
  const TIde& ide = n.Ide;
  w.I(s, "cUF", ide.cUF);
  w.I(s, "Codigo", ide.cNF);
  w.S(s, "natOp", ide.natOp);
  w.S(s, "indPag", IndicadorPagamentoToStr(ide.indPag));
  w.I(s, "Modelo", ide.modelo);
  w.I(s, "Serie", ide.serie);
  w.I(s, "nNF", ide.nNF);
  // dEmi and dSaiEnt are accepted by LerIde next to dhEmi and dhSaiEnt, and DataHora keeps the
  // time of both.
  w.DataHora(s, "dEmi", ide.dEmi);
  w.DataHora(s, "dSaiEnt", ide.dSaiEnt);
  w.S(s, "tpNF", TipoNFeToStr(ide.tpNF));
  w.S(s, "idDest", DestinoOperacaoToStr(ide.idDest));
  w.I(s, "cMunFG", ide.cMunFG);
  w.S(s, "tpAmb", TipoAmbienteToStr(ide.tpAmb));
  w.S(s, "tpImp", TipoImpressaoToStr(ide.tpImp));
  w.S(s, "tpemis", TipoEmissaoToStr(ide.tpEmis));
  w.S(s, "finNFe", FinalidadeNFeToStr(ide.finNFe));
  w.S(s, "indFinal", ConsumidorFinalToStr(ide.indFinal));
  w.S(s, "indPres", PresencaCompradorToStr(ide.indPres));
  w.S(s, "indIntermed", IndIntermedToStr(ide.indIntermed));
  w.S(s, "procEmi", ProcessoEmissaoToStr(ide.procEmi));
  w.S(s, "verProc", ide.verProc);
  w.Data(s, "dhCont", ide.dhCont);
  w.S(s, "xJust", ide.xJust);

  // Collections count from 0 and sections from 1, hence the i + 1 here and in the lists further
  // down.
  for (int i = 0; i < n.Ide.NFref.Count() && i < kMaximoRepeticoes; ++i) {
    const TNFrefCollectionItem& r = *n.Ide.NFref.Items(i);
    const std::string sr = Sec("NFRef", i + 1);
    // The item does not store its kind, so the first filled part names it, in the order refNFe,
    // NF, NFP, CTe, ECF. An item filled in two parts goes out as the first of them. Writing Tipo
    // spares the reader from guessing by the keys.
    if (!rtl::Trim(r.refNFe).empty()) {
      w.S(sr, "Tipo", "NFe");
      w.S(sr, "refNFe", r.refNFe);
    } else if (!rtl::Trim(r.RefNF.CNPJ).empty()) {
      w.S(sr, "Tipo", "NF");
      w.I(sr, "cUF", r.RefNF.cUF);
      w.S(sr, "AAMM", r.RefNF.AAMM);
      w.S(sr, "CNPJ", r.RefNF.CNPJ);
      w.I(sr, "Modelo", r.RefNF.modelo);
      w.I(sr, "Serie", r.RefNF.serie);
      w.I(sr, "nNF", r.RefNF.nNF);
    } else if (!rtl::Trim(r.RefNFP.CNPJCPF).empty()) {
      w.S(sr, "Tipo", "NFP");
      w.I(sr, "cUF", r.RefNFP.cUF);
      w.S(sr, "AAMM", r.RefNFP.AAMM);
      // The number goes under CNPJ even when it is a CPF; LerNFref accepts CNPJ, CPF and CNPJCPF
      // for this one field.
      w.S(sr, "CNPJ", r.RefNFP.CNPJCPF);
      w.S(sr, "IE", r.RefNFP.IE);
      w.S(sr, "Modelo", r.RefNFP.modelo);
      w.I(sr, "Serie", r.RefNFP.serie);
      w.I(sr, "nNF", r.RefNFP.nNF);
    } else if (!rtl::Trim(r.refCTe).empty()) {
      w.S(sr, "Tipo", "CTe");
      w.S(sr, "refCTe", r.refCTe);
    } else if (!rtl::Trim(r.RefECF.nCOO).empty()) {
      w.S(sr, "Tipo", "ECF");
      w.S(sr, "modelo", ECFModRefToStr(r.RefECF.modelo));
      w.S(sr, "nECF", r.RefECF.nECF);
      w.S(sr, "nCOO", r.RefECF.nCOO);
    }
  }

  // The counterpart of LerEndereco for issuer and recipient: the address goes into the section of
  // its owner and not into one of its own. The lambda holds w by reference, which is fine because
  // it does not leave this function.
  const auto endereco = [&w](const std::string& se, const TEndereco& e) {
    w.S(se, "xLgr", e.xLgr);
    w.S(se, "nro", e.nro);
    w.S(se, "xCpl", e.xCpl);
    w.S(se, "xBairro", e.xBairro);
    w.I(se, "cMun", e.cMun);
    w.S(se, "xMun", e.xMun);
    w.S(se, "UF", e.UF);
    w.I(se, "CEP", e.CEP);
    w.I(se, "cPais", e.cPais);
    w.S(se, "xPais", e.xPais);
    w.S(se, "Fone", e.fone);
  };
  {
    const std::string se = "Emitente";
    const TEmit& e = n.Emit;
    w.S(se, "CNPJCPF", e.CNPJCPF);
    w.S(se, "xNome", e.xNome);
    w.S(se, "xFant", e.xFant);
    w.S(se, "IE", e.IE);
    w.S(se, "IEST", e.IEST);
    w.S(se, "IM", e.IM);
    w.S(se, "CNAE", e.CNAE);
    w.S(se, "CRT", CRTToStr(e.CRT));
    endereco(se, e.EnderEmit);
  }
  if (!n.Avulsa.CNPJ.empty()) {
    const std::string sa = "Avulsa";
    const TAvulsa& a = n.Avulsa;
    w.S(sa, "CNPJ", a.CNPJ);
    w.S(sa, "xOrgao", a.xOrgao);
    w.S(sa, "matr", a.matr);
    w.S(sa, "xAgente", a.xAgente);
    w.S(sa, "fone", a.fone);
    w.S(sa, "UF", a.UF);
    w.S(sa, "nDAR", a.nDAR);
    w.Data(sa, "dEmi", a.dEmi);
    w.C(sa, "vDAR", a.vDAR);
    w.S(sa, "repEmi", a.repEmi);
    w.Data(sa, "dPag", a.dPag);
  }
  {
    const std::string sd = "Destinatario";
    const TDest& d = n.Dest;
    // Left out when empty, unlike the other fields of the recipient, which are written with or
    // without a value.
    if (!d.idEstrangeiro.empty()) w.S(sd, "idEstrangeiro", d.idEstrangeiro);
    w.S(sd, "CNPJCPF", d.CNPJCPF);
    w.S(sd, "xNome", d.xNome);
    w.S(sd, "indIEDest", IndIEDestToStr(d.indIEDest));
    w.S(sd, "IE", d.IE);
    w.S(sd, "ISUF", d.ISUF);
    w.S(sd, "IM", d.IM);
    w.S(sd, "Email", d.Email);
    endereco(sd, d.EnderDest);
  }
  // Makes the same test as LerLocal: without a CNPJ or CPF the reader would ignore the section, so
  // it is not written at all.
  const auto local = [&w](const std::string& sl, const TLocal& l) {
    if (l.CNPJCPF.empty()) return;
    w.S(sl, "CNPJCPF", l.CNPJCPF);
    w.S(sl, "xLgr", l.xLgr);
    w.S(sl, "nro", l.nro);
    w.S(sl, "xCpl", l.xCpl);
    w.S(sl, "xBairro", l.xBairro);
    w.I(sl, "cMun", l.cMun);
    w.S(sl, "xMun", l.xMun);
    w.S(sl, "UF", l.UF);
    w.S(sl, "xNome", l.xNome);
    w.I(sl, "CEP", l.CEP);
    w.I(sl, "cPais", l.cPais);
    w.S(sl, "xPais", l.xPais);
    w.S(sl, "Fone", l.fone);
    w.S(sl, "Email", l.Email);
    w.S(sl, "IE", l.IE);
  };
  local("Retirada", n.Retirada);
  local("Entrega", n.Entrega);
}

// Writes item i, counted from 1, with the groups that hang on it. The whole document n is passed
// only for its layout version, which selects the medicine fields. Fuel comes last, as in
// LerGruposProduto, because a missing fuel code returns.
void EscreverProduto(Escritor& w, const TNFe& n, int i, const TDetCollectionItem& d) {
  const TProd& p = d.Prod;
  const std::string s = Sec("Produto", i);
  w.I(s, "nItem", p.nItem);
  w.S(s, "infAdProd", d.infAdProd);
  w.S(s, "cProd", p.cProd);
  w.S(s, "cEAN", p.cEAN);
  w.S(s, "cBarra", p.cBarra);
  w.S(s, "xProd", p.xProd);
  w.S(s, "NCM", p.NCM);
  w.S(s, "CEST", p.CEST);
  w.S(s, "indEscala", IndEscalaToStr(p.indEscala));
  w.S(s, "CNPJFab", p.CNPJFab);
  w.S(s, "cBenef", p.cBenef);
  w.S(s, "EXTIPI", p.EXTIPI);
  w.S(s, "CFOP", p.CFOP);
  w.S(s, "uCom", p.uCom);
  // Quantities and amounts are Currency and the unit price is a double, so each goes through its
  // own method and the price keeps the decimals beyond the fourth.
  w.C(s, "qCom", p.qCom);
  w.R(s, "vUnCom", p.vUnCom);
  w.C(s, "vProd", p.vProd);
  w.S(s, "cEANTrib", p.cEANTrib);
  w.S(s, "cBarraTrib", p.cBarraTrib);
  w.S(s, "uTrib", p.uTrib);
  w.C(s, "qTrib", p.qTrib);
  w.R(s, "vUnTrib", p.vUnTrib);
  w.C(s, "vFrete", p.vFrete);
  w.C(s, "vSeg", p.vSeg);
  w.C(s, "vDesc", p.vDesc);
  w.C(s, "vOutro", p.vOutro);
  w.S(s, "IndTot", IndicadorTotalToStr(p.IndTot));
  w.S(s, "xPed", p.xPed);
  w.S(s, "nItemPed", p.nItemPed);
  w.S(s, "nFCI", p.nFCI);
  w.S(s, "nRECOPI", p.nRECOPI);
  // These two are written for each item and once more in impostoDevol when the percentage is above
  // zero. Both places hold the same values, so the reader's second pass over them changes nothing.
  w.C(s, "pDevol", d.pDevol);
  w.C(s, "vIPIDevol", d.vIPIDevol);
  w.C(s, "vTotTrib", d.Imposto.vTotTrib);

  for (int j = 0; j < p.NVE.Count() && j < kMaximoRepeticoes; ++j) {
    // An empty entry ends the list instead of being skipped, because the reader stops at the first
    // empty number and would not reach what follows. Lots and import declarations below end the
    // same way.
    if (p.NVE.Items(j)->NVE.empty()) break;
    w.S(Sec("NVE", i, j + 1), "NVE", p.NVE.Items(j)->NVE);
  }
  for (int j = 0; j < p.rastro.Count() && j < kMaximoRepeticoes; ++j) {
    const TRastroCollectionItem& r = *p.rastro.Items(j);
    if (r.nLote.empty()) break;
    // The reader spells this section rastro, so a round trip depends on section names being
    // compared without regard to case. NFRef, ICMSUFDEST, ObsFisco, Exporta and Compra rely on the
    // same.
    const std::string sr = Sec("Rastro", i, j + 1);
    w.S(sr, "nLote", r.nLote);
    w.C(sr, "qLote", r.qLote);
    w.DataHora(sr, "dFab", r.dFab);
    w.DataHora(sr, "dVal", r.dVal);
    w.S(sr, "cAgreg", r.cAgreg);
  }
  for (int j = 0; j < p.DI.Count() && j < kMaximoRepeticoes; ++j) {
    const TDICollectionItem& di = *p.DI.Items(j);
    if (di.nDi.empty()) break;
    const std::string sd = Sec("DI", i, j + 1);
    w.S(sd, "nDi", di.nDi);
    w.Data(sd, "dDi", di.dDi);
    w.S(sd, "xLocDesemb", di.xLocDesemb);
    w.S(sd, "UFDesemb", di.UFDesemb);
    w.Data(sd, "dDesemb", di.dDesemb);
    w.S(sd, "cExportador", di.cExportador);
    const std::string via = TipoViaTranspToStr(di.tpViaTransp);
    // A transport way whose conversion gives no text leaves the key out instead of writing it
    // empty; the form of import below is handled alike.
    if (!via.empty()) w.S(sd, "tpViaTransp", via);
    // The AFRMM is a levy on sea freight, so its amount is written only for that way of transport.
    if (di.tpViaTransp == TdfTipoViaTransp::tvMaritima) w.C(sd, "vAFRMM", di.vAFRMM);
    const std::string intermedio = TipoIntermedioToStr(di.tpIntermedio);
    if (!intermedio.empty()) w.S(sd, "tpIntermedio", intermedio);
    // An import on own account has no third party to name. In the other cases the CNPJ and state
    // of that party are written, even when empty.
    if (di.tpIntermedio != TdfTipoIntermedio::tiContaPropria) {
      w.S(sd, "CNPJ", di.CNPJ);
      w.S(sd, "UFTerceiro", di.UFTerceiro);
    }
    for (int k = 0; k < di.adi.Count() && k < kMaximoRepeticoes; ++k) {
      const TAdiCollectionItem& a = *di.adi.Items(k);
      // Item, declaration and addition all count from 1, so the first addition of the second
      // declaration of item 3 is LADI003002001.
      const std::string sa = Sec("LADI", i, j + 1, k + 1);
      w.I(sa, "nAdicao", a.nAdicao);
      w.I(sa, "nSeqAdi", a.nSeqAdi);
      w.S(sa, "cFabricante", a.cFabricante);
      w.C(sa, "vDescDI", a.vDescDI);
      w.S(sa, "nDraw", a.nDraw);
    }
  }
  for (int j = 0; j < p.detExport.Count() && j < kMaximoRepeticoes; ++j) {
    const TdetExportCollectionItem& e = *p.detExport.Items(j);
    if (e.nDraw.empty()) continue;
    const std::string se = Sec("detExport", i, j + 1);
    w.S(se, "nDraw", e.nDraw);
    w.S(se, "nRe", e.nRE);
    w.S(se, "chNFe", e.chNFe);
    w.C(se, "qExport", e.qExport);
  }
  if (d.pDevol > Currency()) {
    const std::string sd = Sec("impostoDevol", i);
    w.C(sd, "pDevol", d.pDevol);
    w.C(sd, "vIPIDevol", d.vIPIDevol);
  }
  // The chassis decides here as it does in the reader, so an item without one has no vehicle
  // section.
  if (!p.veicProd.chassi.empty()) {
    const std::string sv = Sec("Veiculo", i);
    const TveicProd& v = p.veicProd;
    w.S(sv, "tpOP", TipoOperacaoToStr(v.tpOP));
    w.S(sv, "Chassi", v.chassi);
    w.S(sv, "cCor", v.cCor);
    w.S(sv, "xCor", v.xCor);
    w.S(sv, "pot", v.pot);
    w.S(sv, "Cilin", v.Cilin);
    w.S(sv, "pesoL", v.pesoL);
    w.S(sv, "pesoB", v.pesoB);
    w.S(sv, "nSerie", v.nSerie);
    w.S(sv, "tpComb", v.tpComb);
    w.S(sv, "nMotor", v.nMotor);
    w.S(sv, "CMT", v.CMT);
    w.S(sv, "dist", v.dist);
    w.I(sv, "anoMod", v.anoMod);
    w.I(sv, "anoFab", v.anoFab);
    w.S(sv, "tpPint", v.tpPint);
    w.I(sv, "tpVeic", v.tpVeic);
    w.I(sv, "espVeic", v.espVeic);
    w.S(sv, "VIN", v.VIN);
    w.S(sv, "condVeic", CondicaoVeiculoToStr(v.condVeic));
    w.S(sv, "cMod", v.cMod);
    w.S(sv, "cCorDENATRAN", v.cCorDENATRAN);
    w.I(sv, "lota", v.lota);
    w.I(sv, "tpRest", v.tpRest);
  }
  for (int j = 0; j < p.med.Count() && j < kMaximoRepeticoes; ++j) {
    const TmedCollectionItem& m = *p.med.Items(j);
    const std::string sm = Sec("Medicamento", i, j + 1);
    // From version 4 on the group carries the ANVISA code and the exemption reason; below it, the
    // lot with its quantity and dates. The maximum price is common to both and is written after
    // the choice.
    if (n.infNFe.Versao() >= 4) {
      w.S(sm, "cProdANVISA", m.cProdANVISA);
      w.S(sm, "xMotivoIsencao", m.xMotivoIsencao);
    } else {
      w.S(sm, "nLote", m.nLote);
      w.C(sm, "qLote", m.qLote);
      w.Data(sm, "dFab", m.dFab);
      w.Data(sm, "dVal", m.dVal);
    }
    w.C(sm, "vPMC", m.vPMC);
  }
  for (int j = 0; j < p.arma.Count() && j < kMaximoRepeticoes; ++j) {
    const TarmaCollectionItem& a = *p.arma.Items(j);
    const std::string sa = Sec("Arma", i, j + 1);
    w.S(sa, "tpArma", TipoArmaToStr(a.tpArma));
    w.S(sa, "nSerie", a.nSerie);
    w.S(sa, "nCano", a.nCano);
    w.S(sa, "descr", a.descr);
  }
  const TComb& c = p.comb;
  // Without an ANP code there is no fuel, and its side sections are left out with it.
  if (c.cProdANP <= 0) return;
  const std::string sc = Sec("Combustivel", i);
  w.I(sc, "cProdANP", c.cProdANP);
  w.C(sc, "pMixGN", c.pMixGN);
  w.S(sc, "descANP", c.descANP);
  w.C(sc, "pGLP", c.pGLP);
  w.C(sc, "pGNn", c.pGNn);
  w.C(sc, "pGNi", c.pGNi);
  w.C(sc, "vPart", c.vPart);
  w.S(sc, "CODIF", c.CODIF);
  w.C(sc, "qTemp", c.qTemp);
  w.S(sc, "UFCons", c.UFcons);
  // CIDE, encerrante and ICMSComb accompany the fuel even when their values are zero, while
  // ICMSInter and ICMSCons are written only with a base above zero.
  const std::string cide = Sec("CIDE", i);
  w.C(cide, "qBCprod", c.CIDE.qBCProd);
  w.C(cide, "vAliqProd", c.CIDE.vAliqProd);
  w.C(cide, "vCIDE", c.CIDE.vCIDE);
  const std::string enc = Sec("encerrante", i);
  w.I(enc, "nBico", c.encerrante.nBico);
  w.I(enc, "nBomba", c.encerrante.nBomba);
  w.I(enc, "nTanque", c.encerrante.nTanque);
  w.C(enc, "vEncIni", c.encerrante.vEncIni);
  w.C(enc, "vEncFin", c.encerrante.vEncFin);
  const std::string icms = Sec("ICMSComb", i);
  w.C(icms, "vBCICMS", c.ICMS.vBCICMS);
  w.C(icms, "vICMS", c.ICMS.vICMS);
  w.C(icms, "vBCICMSST", c.ICMS.vBCICMSST);
  w.C(icms, "vICMSST", c.ICMS.vICMSST);
  if (c.ICMSInter.vBCICMSSTDest > Currency()) {
    const std::string si = Sec("ICMSInter", i);
    w.C(si, "vBCICMSSTDest", c.ICMSInter.vBCICMSSTDest);
    w.C(si, "vICMSSTDest", c.ICMSInter.vICMSSTDest);
  }
  if (c.ICMSCons.vBCICMSSTCons > Currency()) {
    const std::string si = Sec("ICMSCons", i);
    w.C(si, "vBCICMSSTCons", c.ICMSCons.vBCICMSSTCons);
    w.C(si, "vICMSSTCons", c.ICMSCons.vICMSSTCons);
    w.S(si, "UFCons", c.ICMSCons.UFcons);
  }
}

// The partition, repasse and other-state situations under the codes the reader knows them by
// (their layout codes "10", "90", "41", "60" would read back as the plain situations).
std::string CodigoCSTIcmsIni(TdfCSTIcms cst) {
  switch (cst) {
    case TdfCSTIcms::cstPart10: return "10part";
    case TdfCSTIcms::cstPart90: return "90part";
    case TdfCSTIcms::cstRep41: return "41rep";
    case TdfCSTIcms::cstRep60: return "60rep";
    case TdfCSTIcms::cstICMSOutraUF: return "91";
    // Anything not listed above goes out under its layout code. A new situation that shares its
    // code with another one needs a case of its own, or it would read back as the plain one.
    default: return CSTIcmsToStr(cst);
  }
}

// Writes the taxes of item i. ICMS, ICMSUFDest, PIS and COFINS get a section in any case; IPI, II,
// the substitution groups and ISSQN only when their values call for it. ISSQN is last because its
// test returns.
void EscreverImpostos(Escritor& w, int i, const TImposto& imp) {
  {
    const std::string s = Sec("ICMS", i);
    const TICMS& c = imp.ICMS;
    w.S(s, "orig", OrigemMercadoriaToStr(c.orig));
    // Goes through CodigoCSTIcmsIni and not straight through CSTIcmsToStr, so that 10part is read
    // back as the partition and not as the plain 10.
    w.S(s, "CST", CodigoCSTIcmsIni(c.CST));
    w.S(s, "CSOSN", CSOSNIcmsToStr(c.CSOSN));
    w.S(s, "modBC", DeterminacaoBaseIcmsToStr(c.modBC));
    // The values follow in full, zeros included, whatever the CST; the section mirrors the whole
    // group just as LerICMS reads it.
    w.C(s, "pRedBC", c.pRedBC);
    w.C(s, "vBC", c.vBC);
    w.C(s, "pICMS", c.pICMS);
    w.C(s, "vICMS", c.vICMS);
    w.C(s, "vBCFCP", c.vBCFCP);
    w.C(s, "pFCP", c.pFCP);
    w.C(s, "vFCP", c.vFCP);
    w.S(s, "modBCST", DeterminacaoBaseIcmsSTToStr(c.modBCST));
    w.C(s, "pMVAST", c.pMVAST);
    w.C(s, "pRedBCST", c.pRedBCST);
    w.C(s, "vBCST", c.vBCST);
    w.C(s, "pICMSST", c.pICMSST);
    w.C(s, "vICMSST", c.vICMSST);
    w.C(s, "vBCFCPST", c.vBCFCPST);
    w.C(s, "pFCPST", c.pFCPST);
    w.C(s, "vFCPST", c.vFCPST);
    w.S(s, "UFST", c.UFST);
    w.C(s, "pBCOp", c.pBCOp);
    w.C(s, "vBCSTRet", c.vBCSTRet);
    w.C(s, "pST", c.pST);
    w.C(s, "vICMSSTRet", c.vICMSSTRet);
    w.C(s, "vBCFCPSTRet", c.vBCFCPSTRet);
    w.C(s, "pFCPSTRet", c.pFCPSTRet);
    w.C(s, "vFCPSTRet", c.vFCPSTRet);
    w.S(s, "motDesICMS", MotivoDesoneracaoICMSToStr(c.motDesICMS));
    w.C(s, "pCredSN", c.pCredSN);
    w.C(s, "vCredICMSSN", c.vCredICMSSN);
    w.C(s, "vBCSTDest", c.vBCSTDest);
    w.C(s, "vICMSSTDest", c.vICMSSTDest);
    w.C(s, "vICMSDeson", c.vICMSDeson);
    w.C(s, "vICMSOp", c.vICMSOp);
    w.C(s, "pDif", c.pDif);
    w.C(s, "vICMSDif", c.vICMSDif);
    w.C(s, "pRedBCEfet", c.pRedBCEfet);
    w.C(s, "vBCEfet", c.vBCEfet);
    w.C(s, "pICMSEfet", c.pICMSEfet);
    w.C(s, "vICMSEfet", c.vICMSEfet);
    w.C(s, "vICMSSubstituto", c.vICMSSubstituto);
    w.C(s, "vICMSSTDeson", c.vICMSSTDeson);
    w.S(s, "motDesICMSST", MotivoDesoneracaoICMSToStr(c.motDesICMSST));
    w.C(s, "pFCPDif", c.pFCPDif);
    w.C(s, "vFCPDif", c.vFCPDif);
    w.C(s, "vFCPEfet", c.vFCPEfet);
  }
  {
    const std::string s = Sec("ICMSUFDEST", i);
    const TICMSUFDest& u = imp.ICMSUFDest;
    w.C(s, "vBCUFDest", u.vBCUFDest);
    w.C(s, "vBCFCPUFDest", u.vBCFCPUFDest);
    w.C(s, "pICMSUFDest", u.pICMSUFDest);
    w.C(s, "pICMSInter", u.pICMSInter);
    w.C(s, "pICMSInterPart", u.pICMSInterPart);
    w.C(s, "vICMSUFDest", u.vICMSUFDest);
    w.C(s, "vICMSUFRemet", u.vICMSUFRemet);
    w.C(s, "pFCPUFDest", u.pFCPUFDest);
    w.C(s, "vFCPUFDest", u.vFCPUFDest);
  }
  // A default Currency is zero and serves as the limit for the tests below.
  const Currency zero;
  const TIPI& ipi = imp.IPI;
  // A base, a quantity or a value is enough to write the group. The test on cEnq lets an item
  // through that has code 999 but no IPI amounts, whose CST and code would otherwise be lost.
  if (ipi.vBC > zero || ipi.qUnid > zero || ipi.vIPI > zero || ipi.cEnq == "999") {
    const std::string s = Sec("IPI", i);
    w.S(s, "CST", CstIpiToStr(ipi.CST));
    w.S(s, "cEnq", ipi.cEnq);
    w.S(s, "clEnq", ipi.clEnq);
    w.S(s, "CNPJProd", ipi.CNPJProd);
    w.S(s, "cSelo", ipi.cSelo);
    w.I(s, "qSelo", ipi.qSelo);
    w.C(s, "vBC", ipi.vBC);
    w.C(s, "qUnid", ipi.qUnid);
    w.C(s, "vUnid", ipi.vUnid);
    w.C(s, "pIPI", ipi.pIPI);
    w.C(s, "vIPI", ipi.vIPI);
  }
  if (imp.II.vBc > zero) {
    const std::string s = Sec("II", i);
    w.C(s, "vBc", imp.II.vBc);
    w.C(s, "vDespAdu", imp.II.vDespAdu);
    w.C(s, "vII", imp.II.vII);
    w.C(s, "vIOF", imp.II.vIOF);
  }
  // PIS and COFINS: the values their situation carries (by rate, by quantity, or both).
  const auto contribuicao = [&w](const std::string& s, const std::string& cst, bool aliquota, bool quantidade,
                                 const char* chaveAliquota, const char* chaveValor, Currency vBC, Currency p,
                                 Currency qBCProd, Currency vAliqProd, Currency v) {
    // The situation is written in any case, so a code that goes neither by rate nor by quantity
    // gives a section with CST alone, and that key is the one LerImpostos looks for.
    w.S(s, "CST", cst);
    if (aliquota) {
      w.C(s, "vBC", vBC);
      w.C(s, chaveAliquota, p);
    }
    if (quantidade) {
      w.C(s, "qBCProd", qBCProd);
      w.C(s, "vAliqProd", vAliqProd);
    }
    // The tax value needs at least one way of calculating it. Its key is a parameter, as is that
    // of the rate, because PIS and COFINS share this routine and differ only in those two names.
    if (aliquota || quantidade) w.C(s, chaveValor, v);
  };
  {
    const TPIS& p = imp.PIS;
    // 01 and 02 go by rate, 03 by quantity and 99 by both. So pis03 writes CST, qBCProd, vAliqProd
    // and vPIS but no vBC, while pis99 writes both pairs.
    const bool aliq = p.CST == TdfCstPis::pis01 || p.CST == TdfCstPis::pis02 || p.CST == TdfCstPis::pis99;
    const bool qtde = p.CST == TdfCstPis::pis03 || p.CST == TdfCstPis::pis99;
    contribuicao(Sec("PIS", i), CstPisToStr(p.CST), aliq, qtde, "pPIS", "vPIS", p.vBC, p.pPIS, p.qBCProd,
                 p.vAliqProd, p.vPIS);
  }
  // A positive base brings the substitution group out, and then the values by rate and by quantity
  // are written together, without a choice by CST.
  if (imp.PISST.vBc > zero) {
    const std::string s = Sec("PISST", i);
    const TPISST& p = imp.PISST;
    w.C(s, "vBc", p.vBc);
    w.C(s, "pPis", p.pPis);
    w.C(s, "qBCProd", p.qBCProd);
    w.C(s, "vAliqProd", p.vAliqProd);
    w.C(s, "vPIS", p.vPIS);
    w.S(s, "indSomaPISST", IndSomaPISSTToStr(p.indSomaPISST));
  }
  {
    const TCOFINS& c = imp.COFINS;
    // The same division as for PIS above, with the COFINS codes; the two lists have to stay in
    // step.
    const bool aliq = c.CST == TdfCstCofins::cof01 || c.CST == TdfCstCofins::cof02 || c.CST == TdfCstCofins::cof99;
    const bool qtde = c.CST == TdfCstCofins::cof03 || c.CST == TdfCstCofins::cof99;
    contribuicao(Sec("COFINS", i), CstCofinsToStr(c.CST), aliq, qtde, "pCOFINS", "vCOFINS", c.vBC, c.pCOFINS,
                 c.qBCProd, c.vAliqProd, c.vCOFINS);
  }
  if (imp.COFINSST.vBC > zero) {
    const std::string s = Sec("COFINSST", i);
    const TCOFINSST& c = imp.COFINSST;
    w.C(s, "vBC", c.vBC);
    w.C(s, "pCOFINS", c.pCOFINS);
    w.C(s, "qBCProd", c.qBCProd);
    w.C(s, "vAliqProd", c.vAliqProd);
    w.C(s, "vCOFINS", c.vCOFINS);
    w.S(s, "indSomaCOFINSST", IndSomaCOFINSSTToStr(c.indSomaCOFINSST));
  }
  const TISSQN& q = imp.ISSQN;
  // The same limit as in LerImpostos, which does not read a service tax whose base is zero.
  if (!(q.vBC > zero)) return;
  const std::string s = Sec("ISSQN", i);
  w.C(s, "vBC", q.vBC);
  w.C(s, "vAliq", q.vAliq);
  w.C(s, "vISSQN", q.vISSQN);
  w.I(s, "cMunFG", q.cMunFG);
  w.S(s, "cListServ", q.cListServ);
  w.S(s, "cSitTrib", ISSQNcSitTribToStr(q.cSitTrib));
  w.C(s, "vDeducao", q.vDeducao);
  w.C(s, "vOutro", q.vOutro);
  w.C(s, "vDescIncond", q.vDescIncond);
  w.C(s, "vDescCond", q.vDescCond);
  w.C(s, "vISSRet", q.vISSRet);
  w.S(s, "indISS", IndISSToStr(q.indISS));
  w.S(s, "cServico", q.cServico);
  w.I(s, "cMun", q.cMun);
  w.I(s, "cPais", q.cPais);
  w.S(s, "nProcesso", q.nProcesso);
  w.S(s, "indIncentivo", IndIncentivoToStr(q.indIncentivo));
}

// Writes what belongs to the document as a whole, once the items are done: totals, transport,
// billing, payments, closing texts and protocol. The single groups go out even when empty, apart
// from Exporta and Compra, which are tested first; a list gives one numbered section for each
// entry.
void EscreverFim(Escritor& w, const TNFe& n) {
  {
    const std::string s = "Total";
    const TICMSTot& t = n.Total.ICMSTot;
    // The totals are copied from the document as they stand and are not worked out again from the
    // items.
    w.C(s, "vBC", t.vBC);
    w.C(s, "vICMS", t.vICMS);
    w.C(s, "vICMSDeson", t.vICMSDeson);
    w.C(s, "vFCP", t.vFCP);
    w.C(s, "vICMSUFDest", t.vICMSUFDest);
    w.C(s, "vICMSUFRemet", t.vICMSUFRemet);
    w.C(s, "vFCPUFDest", t.vFCPUFDest);
    w.C(s, "vBCST", t.vBCST);
    w.C(s, "vST", t.vST);
    w.C(s, "vFCPST", t.vFCPST);
    w.C(s, "vFCPSTRet", t.vFCPSTRet);
    w.C(s, "vProd", t.vProd);
    w.C(s, "vFrete", t.vFrete);
    w.C(s, "vSeg", t.vSeg);
    w.C(s, "vDesc", t.vDesc);
    w.C(s, "vII", t.vII);
    w.C(s, "vIPI", t.vIPI);
    w.C(s, "vIPIDevol", t.vIPIDevol);
    w.C(s, "vPIS", t.vPIS);
    w.C(s, "vCOFINS", t.vCOFINS);
    w.C(s, "vOutro", t.vOutro);
    w.C(s, "vNF", t.vNF);
    w.C(s, "vTotTrib", t.vTotTrib);
  }
  {
    const std::string s = "ISSQNtot";
    const TISSQNtot& t = n.Total.ISSQNtot;
    w.C(s, "vServ", t.vServ);
    w.C(s, "vBC", t.vBC);
    w.C(s, "vISS", t.vISS);
    w.C(s, "vPIS", t.vPIS);
    w.C(s, "vCOFINS", t.vCOFINS);
    w.DataHora(s, "dCompet", t.dCompet);
    w.C(s, "vDeducao", t.vDeducao);
    w.C(s, "vOutro", t.vOutro);
    w.C(s, "vDescIncond", t.vDescIncond);
    w.C(s, "vDescCond", t.vDescCond);
    w.C(s, "vISSRet", t.vISSRet);
    w.S(s, "cRegTrib", RegTribISSQNToStr(t.cRegTrib));
  }
  {
    const std::string s = "retTrib";
    const TretTrib& r = n.Total.retTrib;
    w.C(s, "vRetPIS", r.vRetPIS);
    w.C(s, "vRetCOFINS", r.vRetCOFINS);
    w.C(s, "vRetCSLL", r.vRetCSLL);
    w.C(s, "vBCIRRF", r.vBCIRRF);
    w.C(s, "vIRRF", r.vIRRF);
    w.C(s, "vBCRetPrev", r.vBCRetPrev);
    w.C(s, "vRetPrev", r.vRetPrev);
  }
  const TTransp& t = n.Transp;
  {
    const std::string s = "Transportador";
    w.S(s, "modFrete", ModalidadeFreteToStr(t.modFrete));
    // Carrier, withheld tax and vehicle go into this one section, matching LerTransp; the keys UF
    // and UFPlaca keep the two states apart.
    w.S(s, "CNPJCPF", t.Transporta.CNPJCPF);
    w.S(s, "xNome", t.Transporta.xNome);
    w.S(s, "IE", t.Transporta.IE);
    w.S(s, "xEnder", t.Transporta.xEnder);
    w.S(s, "xMun", t.Transporta.xMun);
    w.S(s, "UF", t.Transporta.UF);
    w.C(s, "vServ", t.retTransp.vServ);
    w.C(s, "vBCRet", t.retTransp.vBCRet);
    w.C(s, "pICMSRet", t.retTransp.pICMSRet);
    w.C(s, "vICMSRet", t.retTransp.vICMSRet);
    w.S(s, "CFOP", t.retTransp.CFOP);
    w.I(s, "cMunFG", t.retTransp.cMunFG);
    w.S(s, "Placa", t.veicTransp.placa);
    w.S(s, "UFPlaca", t.veicTransp.UF);
    w.S(s, "RNTC", t.veicTransp.RNTC);
    w.S(s, "vagao", t.vagao);
    w.S(s, "balsa", t.balsa);
  }
  for (int j = 0; j < t.Reboque.Count() && j < kMaximoRepeticoes; ++j) {
    const std::string s = Sec("Reboque", j + 1);
    w.S(s, "placa", t.Reboque.Items(j)->placa);
    w.S(s, "UF", t.Reboque.Items(j)->UF);
    w.S(s, "RNTC", t.Reboque.Items(j)->RNTC);
  }
  for (int i = 0; i < t.Vol.Count() && i < kMaximoRepeticoes; ++i) {
    const TVolCollectionItem& v = *t.Vol.Items(i);
    const std::string s = Sec("Volume", i + 1);
    w.I(s, "qVol", v.qVol);
    w.S(s, "esp", v.esp);
    w.S(s, "marca", v.marca);
    w.S(s, "nVol", v.nVol);
    w.C(s, "pesoL", v.pesoL);
    w.C(s, "pesoB", v.pesoB);
    // Seals are numbered within their volume, so both counters enter the name: the second seal of
    // the first volume is Lacre001002.
    for (int j = 0; j < v.Lacres.Count() && j < kMaximoRepeticoes; ++j)
      w.S(Sec("Lacre", i + 1, j + 1), "nLacre", v.Lacres.Items(j)->nLacre);
  }
  {
    const std::string s = "Fatura";
    w.S(s, "nFat", n.Cobr.Fat.nFat);
    w.C(s, "vOrig", n.Cobr.Fat.vOrig);
    w.C(s, "vDesc", n.Cobr.Fat.vDesc);
    w.C(s, "vLiq", n.Cobr.Fat.vLiq);
  }
  for (int j = 0; j < n.Cobr.Dup.Count() && j < kMaximoRepeticoes; ++j) {
    const TDupCollectionItem& d = *n.Cobr.Dup.Items(j);
    const std::string s = Sec("Duplicata", j + 1);
    w.S(s, "nDup", d.nDup);
    w.Data(s, "dVenc", d.dVenc);
    w.C(s, "vDup", d.vDup);
  }
  // The limit is applied before the loop so that the last payment actually written can be
  // recognised inside it.
  const int pagamentos = std::min(n.pag.Count(), kMaximoRepeticoes);
  for (int j = 0; j < pagamentos; ++j) {
    const TpagCollectionItem& p = *n.pag.Items(j);
    const std::string s = Sec("pag", j + 1);
    w.S(s, "tPag", FormaPagamentoToStr(p.tPag));
    w.S(s, "xPag", p.xPag);
    w.C(s, "vPag", p.vPag);
    w.S(s, "indPag", IndicadorPagamentoToStr(p.indPag));
    w.S(s, "tpIntegra", TpIntegraToStr(p.tpIntegra));
    w.S(s, "CNPJ", p.CNPJ);
    w.S(s, "tBand", BandeiraCartaoToStr(p.tBand));
    w.S(s, "cAut", p.cAut);
    // The change is one value for the whole document and goes only into the last payment: with
    // three payments pag003 has it. LerCobrEPag takes it from whichever section holds it. A
    // document without payments has no section to carry it.
    if (j == pagamentos - 1) w.C(s, "vTroco", n.pag.vTroco);
  }
  w.S("infIntermed", "CNPJ", n.infIntermed.CNPJ);
  w.S("infIntermed", "idCadIntTran", n.infIntermed.idCadIntTran);
  w.S("DadosAdicionais", "infAdFisco", n.InfAdic.infAdFisco);
  w.S("DadosAdicionais", "infCpl", n.InfAdic.infCpl);
  for (int j = 0; j < n.InfAdic.obsCont.Count() && j < kMaximoRepeticoes; ++j) {
    // InfAdic with a number is one of the two names LerInfAdicEFim tries for the taxpayer's notes.
    const std::string s = Sec("InfAdic", j + 1);
    w.S(s, "xCampo", n.InfAdic.obsCont.Items(j)->xCampo);
    w.S(s, "xTexto", n.InfAdic.obsCont.Items(j)->xTexto);
  }
  for (int j = 0; j < n.InfAdic.obsFisco.Count() && j < kMaximoRepeticoes; ++j) {
    const std::string s = Sec("ObsFisco", j + 1);
    w.S(s, "xCampo", n.InfAdic.obsFisco.Items(j)->xCampo);
    w.S(s, "xTexto", n.InfAdic.obsFisco.Items(j)->xTexto);
  }
  for (int j = 0; j < n.InfAdic.procRef.Count() && j < kMaximoRepeticoes; ++j) {
    const std::string s = Sec("procRef", j + 1);
    w.S(s, "nProc", n.InfAdic.procRef.Items(j)->nProc);
    w.S(s, "indProc", IndicadorProcessoToStr(n.InfAdic.procRef.Items(j)->indProc));
  }
  // Either of the two states brings the whole group out, the same test the reader makes.
  if (!n.exporta.UFembarq.empty() || !n.exporta.UFSaidaPais.empty()) {
    const std::string s = "Exporta";
    w.S(s, "UFembarq", n.exporta.UFembarq);
    w.S(s, "xLocEmbarq", n.exporta.xLocEmbarq);
    w.S(s, "UFSaidaPais", n.exporta.UFSaidaPais);
    w.S(s, "xLocExporta", n.exporta.xLocExporta);
    w.S(s, "xLocDespacho", n.exporta.xLocDespacho);
  }
  if (!n.compra.xNEmp.empty()) {
    w.S("Compra", "xNEmp", n.compra.xNEmp);
    w.S("Compra", "xPed", n.compra.xPed);
    w.S("Compra", "xCont", n.compra.xCont);
  }
  {
    const std::string s = "cana";
    const TCana& c = n.cana;
    w.S(s, "safra", c.safra);
    w.S(s, "ref", c.ref);
    w.R(s, "qTotMes", c.qTotMes);
    w.R(s, "qTotAnt", c.qTotAnt);
    w.R(s, "qTotGer", c.qTotGer);
    w.C(s, "vFor", c.vFor);
    w.C(s, "vTotDed", c.vTotDed);
    w.C(s, "vLiqFor", c.vLiqFor);
    for (int j = 0; j < c.fordia.Count() && j < kMaximoRepeticoes; ++j) {
      // Both keys have to land in the same section, because the reader finds the entry by dia and
      // then looks for qtde beside it.
      w.I(Sec("forDia", j + 1), "dia", c.fordia.Items(j)->dia);
      w.C(Sec("forDia", j + 1), "qtde", c.fordia.Items(j)->qtde);
    }
    for (int j = 0; j < c.deduc.Count() && j < kMaximoRepeticoes; ++j) {
      w.S(Sec("deduc", j + 1), "xDed", c.deduc.Items(j)->xDed);
      w.C(Sec("deduc", j + 1), "vDed", c.deduc.Items(j)->vDed);
    }
  }
  w.S("infRespTec", "CNPJ", n.infRespTec.CNPJ);
  w.S("infRespTec", "xContato", n.infRespTec.xContato);
  w.S("infRespTec", "email", n.infRespTec.email);
  w.S("infRespTec", "fone", n.infRespTec.fone);
  // The authority's answer goes out for information: none of the readers above asks for the
  // procNFe section, so loading the text does not restore the protocol.
  const TProcNFe& proc = n.procNFe;
  w.S("procNFe", "tpAmb", TipoAmbienteToStr(proc.tpAmb));
  w.S("procNFe", "verAplic", proc.verAplic);
  w.S("procNFe", "chNFe", proc.chNFe);
  w.DataHora("procNFe", "dhRecbto", proc.dhRecbto);
  w.S("procNFe", "nProt", proc.nProt);
  w.S("procNFe", "digVal", proc.digVal);
  w.I("procNFe", "cStat", proc.cStat);
  w.S("procNFe", "xMotivo", proc.xMotivo);
}

}  // namespace

// Loads the document from a file or from the INI text itself, a distinction left to
// CarregarIniArquivoOuTexto, and then builds its XML. The result is true whenever the function
// returns; what goes wrong on the way shows as an exception.
bool NotaFiscal::LerArqIni(const std::string& AIniString) {
  rtl::TMemIniFile ini;
  rtl::CarregarIniArquivoOuTexto(AIniString, ini);
  const auto& conf = dono_.Configuracoes();
  // The braces bind by position: version, emission type, environment. All three members are texts,
  // so changing their order in PadroesIni without changing it here would still compile and mix up
  // the defaults.
  const PadroesIni padroes{VersaoDFToStr(conf.Geral().VersaoDF()), rtl::IntToStr(conf.Geral().FormaEmissaoCodigo()),
                           TipoAmbienteToStr(conf.WebServices().Ambiente())};
  LerIni(ini, *nfe_, padroes);
  // Has to follow LerIni, because the XML is made from the fields just read; without this step any
  // XML already held would still describe the document as it was before loading.
  GerarXML();
  return true;
}

// Collects the sections in memory, first the header, then each item with its taxes, then the
// closing groups, and returns the lines as one text. The document itself is not changed.
std::string NotaFiscal::GerarNFeIni() const {
  // Tested before anything is written, so a document whose ID is not a valid access key gives an
  // exception and no partial text.
  if (!ValidarChave(nfe_->infNFe.ID))
    throw EDUZaZIvException(ModeloDFToPrefixo(dono_.Configuracoes().Geral().ModeloDF()) +
                            " Inconsistente para gerar INI. Chave Inválida.");
  rtl::TMemIniFile ini;
  Escritor w(ini);
  EscreverCabecalho(w, *nfe_);
  for (int i = 0; i < nfe_->Det.Count() && i < kMaximoRepeticoes; ++i) {
    // Product and taxes get the same number, counted from 1, since the reader knows that ICMS002
    // belongs to Produto002 by this number alone.
    EscreverProduto(w, *nfe_, i + 1, *nfe_->Det.Items(i));
    EscreverImpostos(w, i + 1, nfe_->Det.Items(i)->Imposto);
  }
  EscreverFim(w, *nfe_);
  std::string texto;
  // Blank lines are dropped, so the sections follow each other without a gap. Each line kept ends
  // in CR LF, the last one included.
  for (const std::string& linha : ini.GetStrings())
    if (!linha.empty()) texto += linha + "\r\n";
  return texto;
}

bool TNotasFiscais::LoadFromIni(const std::string& AIniString) {
  // A failure leaves the document in the list with what was read until then.
  Add()->LerArqIni(AIniString);
  // Add has already put a document in the list, so a call that gets this far gives true; a failure
  // in LerArqIni leaves as an exception before this line.
  return Count() > 0;
}

// Only the first document of the list is written. The test for an empty list is needed because
// front() on an empty container is undefined; the answer is then an empty text.
std::string TNotasFiscais::GerarIni() const { return itens_.empty() ? std::string() : itens_.front()->GerarNFeIni(); }

}  // namespace edoc::nfe_services
