// NF-e / NFC-e XML reader: the items (det) with product, details, taxes and returned taxes.
#include <memory>
#include <string>

#include "edoc/frame/TLeitor.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "edoc/nfe/TNFeR.h"
#include "edoc/nfe/TNFeRCampos.h"
#include "platform/dfe/XmlDocumento.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe {

namespace rtl = platform::rtl;
using frame::StrToCSOSNIcms;
using frame::StrToCSTIcms;
using frame::StrToCstCofins;
using frame::StrToCstIpi;
using frame::StrToCstPis;
using frame::StrToDeterminacaoBaseIcms;
using frame::StrToDeterminacaoBaseIcmsST;
using frame::StrToISSQNcSitTrib;
using frame::StrToIndISS;
using frame::StrToIndIncentivo;
using frame::StrToIndSomaCOFINSST;
using frame::StrToIndSomaPISST;
using frame::StrToIndicadorTotal;
using frame::StrToMotivoDesoneracaoICMS;
using frame::StrToOrigemMercadoria;
using frame::StrToTipoIntermedio;
using frame::StrToTipoViaTransp;

namespace {

// The item number of an item: the text of its nItem attribute as a number, so "01" and "1" are
// the same item.
int NumeroDoItem(const platform::dfe::XmlElemento& det) {
  // Only plain digits pass, so a sign, a blank number or a decimal point raises. The limit of 9
  // characters keeps the largest value, 999999999, within a 32-bit int.
  const std::string t = rtl::Trim(det.Atributo("nItem"));
  int n = 0;
  bool digitos = !t.empty() && t.size() <= 9;
  for (char c : t) digitos = digitos && c >= '0' && c <= '9';
  if (!digitos || !rtl::TryStrToInt(t, n))
    throw EDUZaZIvException("Item da NF-e com número inválido: nItem=\"" + t + "\".");
  return n;
}

}  // namespace

void TNFeR::LerItens(TNFe& n) {
  n.Det.Clear();
  // Line breaks (CR LF) inside the items do not count: an item's text reads the same on one line.
  // Only a text that has them is parsed again without them.
  std::unique_ptr<platform::dfe::XmlDocumento> semQuebras;
  const std::string& texto = leitor_->Arquivo;
  const std::size_t inicio = texto.find("<det nItem=");
  const std::size_t total = texto.find("<total");
  // When no CR LF follows the first item, find gives npos, the largest size_t, which is not below
  // total, so the second parse is skipped. The same happens when either marker is not in the text
  // exactly as written here, for instance with a namespace prefix.
  if (inicio != std::string::npos && total != std::string::npos && inicio < total &&
      texto.find("\r\n", inicio) < total) {
    // Only the stretch from the first item up to the totals is joined; what lies before and after
    // stays byte for byte. "AB" CR LF "CD" becomes "ABCD" with no space put in, and a lone LF
    // stays.
    std::string junto = texto.substr(0, inicio) +
                        rtl::StringReplace(texto.substr(inicio, total - inicio), "\r\n", "", rtl::rfReplaceAll) +
                        texto.substr(total);
    try {
      // With a break as the only space between two attributes, joining glues them together and the
      // parse fails. semQuebras then stays null and the tree in slot 0 is used.
      semQuebras = std::make_unique<platform::dfe::XmlDocumento>(junto);
    } catch (const platform::dfe::EDFeXmlException&) {
      // A break inside a tag: the items are read as they stand.
    }
  }
  // The second document is held outside the try because the loop below still reads its elements.
  const platform::dfe::XmlElemento raiz = semQuebras ? semQuebras->Raiz() : niveis_->Nivel[0];
  for (const platform::dfe::XmlElemento& det : raiz.Procurar("infNFe").Filhos("det")) {
    // An item without the attribute is passed over, while one whose nItem is there but blank or
    // not a number raises and ends the reading.
    if (!det.TemAtributo("nItem")) continue;
    LerItem(n, NumeroDoItem(det), det);
  }
}

// Appends one item and reads it from its det element. With det in slot 1, the Grupo(2, ...) calls
// here and in the methods called search this item alone.
void TNFeR::LerItem(TNFe& n, int nItem, const platform::dfe::XmlElemento& grupo) {
  TNFeRCampos c{*niveis_};
  TDetCollectionItem& det = *n.Det.New();
  det.Prod.nItem = nItem;
  c.Entrar(1, grupo);
  // Has to come before the calls below, since they move the current group away from det.
  det.infAdProd = c.Str("infAdProd");
  LerProd(det);
  LerDetalhesProd(det);
  LerImposto(n, det);
  // Level 2 changes from imposto to impostoDevol, so the IPI searched for at level 3 is the one of
  // the returned tax and not the IPI that LerImposto read.
  if (c.Grupo(2, "impostoDevol")) {
    det.pDevol = c.Cur("pDevol");
    if (c.Grupo(3, "IPI")) det.vIPIDevol = c.Cur("vIPIDevol");
  }
}

// Reads the single-valued fields of prod; the repeated and nested groups are left to
// LerDetalhesProd. The item stays in the list with its number even when it has no prod.
void TNFeR::LerProd(TDetCollectionItem& det) {
  TNFeRCampos c{*niveis_};
  // Receives the converters' success flag, which is not looked at: an unlisted code simply leaves
  // the fall-back value in the field.
  bool ok = true;
  if (!c.Grupo(2, "prod")) return;
  TProd& p = det.Prod;
  p.cProd = c.Str("cProd");
  p.cEAN = c.Str("cEAN");
  p.cBarra = c.Str("cBarra");
  p.xProd = c.Str("xProd");
  p.NCM = c.Str("NCM");
  p.CEST = c.Str("CEST");
  // For a layout below 4.00 these three are not read even if present, and keep the values of a new
  // item. versao_ must therefore be set before the items are read.
  if (versao_ >= 4) {
    p.indEscala = StrToIndEscala(ok, c.Str("indEscala"));
    p.CNPJFab = c.Str("CNPJFab");
    p.cBenef = c.Str("cBenef");
  }
  p.EXTIPI = c.Str("EXTIPI");
  p.CFOP = c.Esp("CFOP");
  p.uCom = c.Str("uCom");
  p.qCom = c.Cur("qCom");
  // Unit prices go through Dbl, whose field type is tcDe10; quantities and totals use Cur, with
  // tcDe4.
  p.vUnCom = c.Dbl("vUnCom");
  p.vProd = c.Cur("vProd");
  p.cEANTrib = c.Str("cEANTrib");
  p.cBarraTrib = c.Str("cBarraTrib");
  p.uTrib = c.Str("uTrib");
  p.qTrib = c.Cur("qTrib");
  p.vUnTrib = c.Dbl("vUnTrib");
  p.vFrete = c.Cur("vFrete");
  p.vSeg = c.Cur("vSeg");
  p.vDesc = c.Cur("vDesc");
  p.vOutro = c.Cur("vOutro");
  // Going through Int evens out the text before the code is looked up: "01" and "1" both reach the
  // converter as "1", and an absent element as "0".
  p.IndTot = StrToIndicadorTotal(ok, rtl::IntToStr(c.Int("indTot")));
  p.xPed = c.Str("xPed");
  p.nItemPed = c.Str("nItemPed");
  p.nRECOPI = c.Str("nRECOPI");
  p.nFCI = c.Str("nFCI");
}

// Reads the lists and optional groups of prod. Level 2 stays on prod throughout, while slot 3 is
// used in turn by NVE, DI, detExport and the others. A list ends at the first item number that
// Grupo does not find.
void TNFeR::LerDetalhesProd(TDetCollectionItem& det) {
  TNFeRCampos c{*niveis_};
  bool ok = true;
  TProd& p = det.Prod;
  if (!c.Grupo(2, "prod")) return;

  p.NVE.Clear();
  // NVE is a repeated field of prod: each element's own text is one code.
  for (int i = 1; c.Grupo(3, "NVE", i); ++i) p.NVE.New()->NVE = rtl::Trim(c.n.Atual.Texto());

  p.DI.Clear();
  for (int i = 1; c.Grupo(3, "DI", i); ++i) {
    TDICollectionItem& di = *p.DI.New();
    // The fields of DI are read before the adi loop, because that loop ends with no current group.
    // The next DI is still found, as its search starts from prod at level 2 and the position is
    // remembered there.
    di.nDi = c.Str("nDI");
    di.dDi = c.Dat("dDI");
    di.xLocDesemb = c.Str("xLocDesemb");
    di.UFDesemb = c.Str("UFDesemb");
    di.dDesemb = c.Dat("dDesemb");
    di.tpViaTransp = StrToTipoViaTransp(ok, rtl::IntToStr(c.Int("tpViaTransp")));
    di.tpIntermedio = StrToTipoIntermedio(ok, rtl::IntToStr(c.Int("tpIntermedio")));
    di.vAFRMM = c.Cur("vAFRMM");
    di.CNPJ = c.CNPJCPF();
    di.UFTerceiro = c.Str("UFTerceiro");
    di.cExportador = c.Str("cExportador");
    // Counts from 1 again for the new DI. Slot 3 now holds another element, so the list searched
    // contains only the additions of this declaration.
    for (int j = 1; c.Grupo(4, "adi", j); ++j) {
      TAdiCollectionItem& adi = *di.adi.New();
      adi.nAdicao = c.Int("nAdicao");
      adi.nSeqAdi = c.Int("nSeqAdic");
      adi.cFabricante = c.Str("cFabricante");
      adi.vDescDI = c.Cur("vDescDI");
      adi.nDraw = c.Str("nDraw");
    }
  }

  p.detExport.Clear();
  for (int i = 1; c.Grupo(3, "detExport", i); ++i) {
    TdetExportCollectionItem& e = *p.detExport.New();
    // Taken before exportInd is entered; afterwards the current group would be exportInd, or none
    // if it is absent.
    e.nDraw = c.Str("nDraw");
    if (c.Grupo(4, "exportInd")) {
      e.nRE = c.Str("nRE");
      e.chNFe = c.Str("chNFe");
      e.qExport = c.Cur("qExport");
    }
  }

  p.rastro.Clear();
  for (int i = 1; c.Grupo(3, "rastro", i); ++i) {
    TRastroCollectionItem& r = *p.rastro.New();
    r.nLote = c.Str("nLote");
    r.qLote = c.Cur("qLote");
    // An absent date gives the zero date, while a text that is not a date raises and ends the
    // reading. The same goes for the dates of DI and med.
    r.dFab = c.Dat("dFab");
    r.dVal = c.Dat("dVal");
    r.cAgreg = c.Str("cAgreg");
  }

  // Read once and not as a list: only the first veicProd counts, and without one the fields keep
  // the values of a new item.
  if (c.Grupo(3, "veicProd")) {
    TveicProd& v = p.veicProd;
    v.tpOP = StrToTipoOperacao(ok, c.Str("tpOp"));
    v.chassi = c.Str("chassi");
    v.cCor = c.Str("cCor");
    v.xCor = c.Str("xCor");
    v.pot = c.Str("pot");
    v.Cilin = c.Str("cilin");
    v.pesoL = c.Str("pesoL");
    v.pesoB = c.Str("pesoB");
    v.nSerie = c.Str("nSerie");
    v.tpComb = c.Str("tpComb");
    v.nMotor = c.Str("nMotor");
    v.CMT = c.Str("CMT");
    v.dist = c.Str("dist");
    v.anoMod = c.Int("anoMod");
    v.anoFab = c.Int("anoFab");
    v.tpPint = c.Str("tpPint");
    v.tpVeic = c.Int("tpVeic");
    v.espVeic = c.Int("espVeic");
    v.VIN = c.Str("VIN");
    v.condVeic = StrToCondicaoVeiculo(ok, c.Str("condVeic"));
    v.cMod = c.Str("cMod");
    v.cCorDENATRAN = c.Str("cCorDENATRAN");
    v.lota = c.Int("lota");
    v.tpRest = c.Int("tpRest");
  }

  p.med.Clear();
  for (int i = 1; c.Grupo(3, "med", i); ++i) {
    TmedCollectionItem& m = *p.med.New();
    m.cProdANVISA = c.Str("cProdANVISA");
    m.xMotivoIsencao = c.Str("xMotivoIsencao");
    m.nLote = c.Str("nLote");
    m.qLote = c.Cur("qLote");
    m.dFab = c.Dat("dFab");
    m.dVal = c.Dat("dVal");
    m.vPMC = c.Cur("vPMC");
  }

  p.arma.Clear();
  for (int i = 1; c.Grupo(3, "arma", i); ++i) {
    TarmaCollectionItem& a = *p.arma.New();
    a.tpArma = StrToTipoArma(ok, c.Str("tpArma"));
    a.nSerie = c.Str("nSerie");
    a.nCano = c.Str("nCano");
    a.descr = c.Str("descr");
  }

  // The loop above ended with no current group, but slot 2 still holds prod, and that is where
  // LerComb starts its search.
  LerComb(det);
}

// Needs prod at level 2. The fields of comb itself come first; then its subgroups are looked up at
// level 4, all from comb in slot 3, so a missing one does not disturb those after it.
void TNFeR::LerComb(TDetCollectionItem& det) {
  TNFeRCampos c{*niveis_};
  if (!c.Grupo(3, "comb")) return;
  TComb& comb = det.Prod.comb;
  comb.cProdANP = c.Int("cProdANP");
  // Layout 4.00 calls it pMixGN, older layouts qMixGN.
  comb.pMixGN = c.Esp("pMixGN").empty() ? c.Cur("qMixGN") : c.Cur("pMixGN");
  comb.descANP = c.Str("descANP");
  comb.pGLP = c.Cur("pGLP");
  comb.pGNn = c.Cur("pGNn");
  comb.pGNi = c.Cur("pGNi");
  comb.vPart = c.Cur("vPart");
  comb.CODIF = c.Esp("CODIF");
  comb.qTemp = c.Cur("qTemp");
  comb.UFcons = c.Str("UFCons");
  // A starting value, replaced further down when there is an ICMSCons group. The search goes to
  // any depth below comb, so a UFCons that stands only inside ICMSCons is found here as well and
  // fills both fields.
  comb.ICMSCons.UFcons = comb.UFcons;
  if (c.Grupo(4, "CIDE")) {
    comb.CIDE.qBCProd = c.Cur("qBCProd");
    comb.CIDE.vAliqProd = c.Cur("vAliqProd");
    comb.CIDE.vCIDE = c.Cur("vCIDE");
  }
  if (c.Grupo(4, "encerrante")) {
    comb.encerrante.nBico = c.Int("nBico");
    comb.encerrante.nBomba = c.Int("nBomba");
    comb.encerrante.nTanque = c.Int("nTanque");
    comb.encerrante.vEncIni = c.Cur("vEncIni");
    comb.encerrante.vEncFin = c.Cur("vEncFin");
  }
  if (c.Grupo(4, "ICMSComb")) {
    comb.ICMS.vBCICMS = c.Cur("vBCICMS");
    comb.ICMS.vICMS = c.Cur("vICMS");
    comb.ICMS.vBCICMSST = c.Cur("vBCICMSST");
    comb.ICMS.vICMSST = c.Cur("vICMSST");
  }
  if (c.Grupo(4, "ICMSInter")) {
    comb.ICMSInter.vBCICMSSTDest = c.Cur("vBCICMSSTDest");
    comb.ICMSInter.vICMSSTDest = c.Cur("vICMSSTDest");
  }
  if (c.Grupo(4, "ICMSCons")) {
    comb.ICMSCons.vBCICMSSTCons = c.Cur("vBCICMSSTCons");
    comb.ICMSCons.vICMSSTCons = c.Cur("vICMSSTCons");
    // Replaces the copied value even when this group has no UFCons, in which case the field
    // becomes empty.
    comb.ICMSCons.UFcons = c.Str("UFCons");
  }
}

// Reads the taxes of one item. They are all searched for at level 3 from imposto in slot 2, and by
// exact name, so "PIS" does not match PISST nor "ICMS" match ICMSUFDest. A tax that is absent
// keeps the values of a new item.
void TNFeR::LerImposto(TNFe& n, TDetCollectionItem& det) {
  TNFeRCampos c{*niveis_};
  bool ok = true;
  if (!c.Grupo(2, "imposto")) return;
  TImposto& imp = det.Imposto;
  // Read while imposto is the current group; LerICMS moves it, or leaves none when the item has no
  // ICMS.
  imp.vTotTrib = c.Cur("vTotTrib");

  LerICMS(det);

  if (c.Grupo(3, "ICMSUFDest")) {
    TICMSUFDest& u = imp.ICMSUFDest;
    u.vBCUFDest = c.Cur("vBCUFDest");
    u.vBCFCPUFDest = c.Cur("vBCFCPUFDest");
    u.pFCPUFDest = c.Cur("pFCPUFDest");
    u.pICMSUFDest = c.Cur("pICMSUFDest");
    u.pICMSInter = c.Cur("pICMSInter");
    u.pICMSInterPart = c.Cur("pICMSInterPart");
    u.vFCPUFDest = c.Cur("vFCPUFDest");
    u.vICMSUFDest = c.Cur("vICMSUFDest");
    u.vICMSUFRemet = c.Cur("vICMSUFRemet");
  }

  if (c.Grupo(3, "IPI")) {
    // The starting CST below depends on n.Ide.tpNF, so the identification of the note must be read
    // before its items. An entry note starts with ipi49, any other with ipi99.
    TIPI& ipi = imp.IPI;
    ipi.clEnq = c.Str("clEnq");
    ipi.CNPJProd = c.Str("CNPJProd");
    ipi.cSelo = c.Str("cSelo");
    ipi.qSelo = c.Int("qSelo");
    ipi.cEnq = c.Str("cEnq");
    // Until IPITrib or IPINT says otherwise: the "other" situation of the note's direction.
    ipi.CST = n.Ide.tpNF == TdfTipoNFe::tnEntrada ? TdfCstIpi::ipi49 : TdfCstIpi::ipi99;
    // IPITrib lies inside IPI but is taken at level 3 too. The list below imposto covers every
    // depth, so it is found, and it replaces IPI in slot 3. That is why the fields of IPI are read
    // first.
    if (c.Grupo(3, "IPITrib")) {
      ipi.CST = StrToCstIpi(ok, c.Str("CST"));
      ipi.vBC = c.Cur("vBC");
      ipi.qUnid = c.Cur("qUnid");
      ipi.vUnid = c.Cur("vUnid");
      ipi.pIPI = c.Cur("pIPI");
      ipi.vIPI = c.Cur("vIPI");
    }
    // Searched from imposto again, so it does not matter that IPITrib may have taken slot 3. When
    // both are present, the CST given here stands.
    if (c.Grupo(3, "IPINT")) ipi.CST = StrToCstIpi(ok, c.Str("CST"));
  }

  if (c.Grupo(3, "II")) {
    imp.II.vBc = c.Cur("vBC");
    imp.II.vDespAdu = c.Cur("vDespAdu");
    imp.II.vII = c.Cur("vII");
    imp.II.vIOF = c.Cur("vIOF");
  }

  if (c.Grupo(3, "PIS")) {
    // CST and the amounts lie in a variant group inside PIS, which need not be opened because
    // fields are found at any depth. A variant by percentage has no qBCProd or vAliqProd, and
    // these read as 0. COFINS works the same way.
    imp.PIS.CST = StrToCstPis(ok, c.Str("CST"));
    imp.PIS.vBC = c.Cur("vBC");
    imp.PIS.pPIS = c.Cur("pPIS");
    imp.PIS.vPIS = c.Cur("vPIS");
    imp.PIS.qBCProd = c.Cur("qBCProd");
    imp.PIS.vAliqProd = c.Cur("vAliqProd");
  }
  if (c.Grupo(3, "PISST")) {
    imp.PISST.vBc = c.Cur("vBC");
    imp.PISST.pPis = c.Cur("pPIS");
    imp.PISST.qBCProd = c.Cur("qBCProd");
    imp.PISST.vAliqProd = c.Cur("vAliqProd");
    imp.PISST.vPIS = c.Cur("vPIS");
    imp.PISST.indSomaPISST = StrToIndSomaPISST(ok, c.Str("indSomaPISST"));
  }
  if (c.Grupo(3, "COFINS")) {
    imp.COFINS.CST = StrToCstCofins(ok, c.Str("CST"));
    imp.COFINS.vBC = c.Cur("vBC");
    imp.COFINS.pCOFINS = c.Cur("pCOFINS");
    imp.COFINS.qBCProd = c.Cur("qBCProd");
    imp.COFINS.vAliqProd = c.Cur("vAliqProd");
    imp.COFINS.vCOFINS = c.Cur("vCOFINS");
  }
  if (c.Grupo(3, "COFINSST")) {
    imp.COFINSST.vBC = c.Cur("vBC");
    imp.COFINSST.pCOFINS = c.Cur("pCOFINS");
    imp.COFINSST.qBCProd = c.Cur("qBCProd");
    imp.COFINSST.vAliqProd = c.Cur("vAliqProd");
    imp.COFINSST.vCOFINS = c.Cur("vCOFINS");
    imp.COFINSST.indSomaCOFINSST = StrToIndSomaCOFINSST(ok, c.Str("indSomaCOFINSST"));
  }

  if (c.Grupo(3, "ISSQN")) {
    TISSQN& s = imp.ISSQN;
    s.vBC = c.Cur("vBC");
    s.vAliq = c.Cur("vAliq");
    s.vISSQN = c.Cur("vISSQN");
    s.cMunFG = c.Int("cMunFG");
    // Kept as text, so a dot or a leading zero in the service code survives; the municipality and
    // country codes are read as numbers, 0 when absent.
    s.cListServ = c.Str("cListServ");
    s.cSitTrib = StrToISSQNcSitTrib(ok, c.Str("cSitTrib"));
    s.vDeducao = c.Cur("vDeducao");
    s.vOutro = c.Cur("vOutro");
    s.vDescIncond = c.Cur("vDescIncond");
    s.vDescCond = c.Cur("vDescCond");
    s.vISSRet = c.Cur("vISSRet");
    s.indISS = StrToIndISS(ok, c.Str("indISS"));
    s.cServico = c.Str("cServico");
    s.cMun = c.Int("cMun");
    s.cPais = c.Int("cPais");
    s.nProcesso = c.Str("nProcesso");
    s.indIncentivo = StrToIndIncentivo(ok, c.Str("indIncentivo"));
  }
}

// Reads whichever variant group ICMS holds without opening it: the fields of all variants are
// asked for from ICMS, and those the variant lacks come out as 0, empty or the converter's
// fall-back. Needs imposto at level 2.
void TNFeR::LerICMS(TDetCollectionItem& det) {
  TNFeRCampos c{*niveis_};
  bool ok = true;
  if (!c.Grupo(3, "ICMS")) return;
  TICMS& i = det.Imposto.ICMS;
  i.orig = StrToOrigemMercadoria(ok, c.Str("orig"));
  i.CST = StrToCSTIcms(ok, c.Str("CST"));
  // An item taxed by CST has no CSOSN, so the converter receives "0" for it. In the same way CST
  // is converted from an empty text when only CSOSN is there.
  i.CSOSN = StrToCSOSNIcms(ok, rtl::IntToStr(c.Int("CSOSN")));
  i.modBC = StrToDeterminacaoBaseIcms(ok, c.Str("modBC"));
  i.pRedBC = c.Cur("pRedBC");
  i.vBC = c.Cur("vBC");
  i.pICMS = c.Cur("pICMS");
  i.vICMSOp = c.Cur("vICMSOp");
  i.pDif = c.Cur("pDif");
  i.vICMSDif = c.Cur("vICMSDif");
  i.vICMS = c.Cur("vICMS");
  i.vBCFCP = c.Cur("vBCFCP");
  i.pFCP = c.Cur("pFCP");
  i.vFCP = c.Cur("vFCP");
  i.modBCST = StrToDeterminacaoBaseIcmsST(ok, c.Str("modBCST"));
  i.pMVAST = c.Cur("pMVAST");
  i.pRedBCST = c.Cur("pRedBCST");
  i.vBCST = c.Cur("vBCST");
  i.pICMSST = c.Cur("pICMSST");
  // Names are compared in full, so the 7 letters of vICMSST never match the 10 of vICMSSTRet,
  // whichever comes first in the document.
  i.vICMSST = c.Cur("vICMSST");
  i.vBCFCPST = c.Cur("vBCFCPST");
  i.pFCPST = c.Cur("pFCPST");
  i.vFCPST = c.Cur("vFCPST");
  i.UFST = c.Str("UFST");
  i.pBCOp = c.Cur("pBCOp");
  i.vBCSTRet = c.Cur("vBCSTRet");
  i.vICMSSTRet = c.Cur("vICMSSTRet");
  i.vICMSDeson = c.Cur("vICMSDeson");
  i.vBCFCPSTRet = c.Cur("vBCFCPSTRet");
  i.pFCPSTRet = c.Cur("pFCPSTRet");
  i.vFCPSTRet = c.Cur("vFCPSTRet");
  i.pST = c.Cur("pST");
  i.motDesICMS = StrToMotivoDesoneracaoICMS(ok, c.Str("motDesICMS"));
  i.pCredSN = c.Cur("pCredSN");
  i.vCredICMSSN = c.Cur("vCredICMSSN");
  i.vBCSTDest = c.Cur("vBCSTDest");
  i.vICMSSTDest = c.Cur("vICMSSTDest");
  i.pRedBCEfet = c.Cur("pRedBCEfet");
  i.vBCEfet = c.Cur("vBCEfet");
  i.pICMSEfet = c.Cur("pICMSEfet");
  i.vICMSEfet = c.Cur("vICMSEfet");
  i.vICMSSTDeson = c.Cur("vICMSSTDeson");
  i.motDesICMSST = StrToMotivoDesoneracaoICMS(ok, c.Str("motDesICMSST"));
  i.pFCPDif = c.Cur("pFCPDif");
  i.vFCPDif = c.Cur("vFCPDif");
  i.vFCPEfet = c.Cur("vFCPEfet");
  i.vICMSSubstituto = c.Cur("vICMSSubstituto");

  // Two pairs of variants share a CST; the group name inside ICMS tells them apart.
  if (c.TemGrupoIniciadoPor("ICMSPart")) {
    // Only codes 10 and 90 have a second meaning under ICMSPart; another CST stays as converted.
    // The new value does not meet the next test, so at most one change is made.
    if (i.CST == TdfCSTIcms::cst10) i.CST = TdfCSTIcms::cstPart10;
    if (i.CST == TdfCSTIcms::cst90) i.CST = TdfCSTIcms::cstPart90;
  } else if (c.TemGrupoIniciadoPor("ICMSST")) {
    // A CST of 41 inside ICMSST becomes cstRep41, while the same 41 inside ICMS40 stays cst41.
    // This must run after CST is set above, since it refines that value.
    if (i.CST == TdfCSTIcms::cst41) i.CST = TdfCSTIcms::cstRep41;
    if (i.CST == TdfCSTIcms::cst60) i.CST = TdfCSTIcms::cstRep60;
  }
}

}  // namespace edoc::nfe
