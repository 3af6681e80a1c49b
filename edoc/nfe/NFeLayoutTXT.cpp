// The TXT layouts of the NF-e: for each layout version, the lines the field writer fills while
// the document is written. A line is "<group ID> record|item|item..."; an item ending in "¨" is
// the placeholder of the field of that tag, any other item a fixed text. Versions 3.10, 2.00 and
// 1.10 are each the next newer table with rows replaced, added and taken out.
#include <string_view>
#include <vector>

#include "edoc/nfe/TNFeW.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe {

namespace rtl = platform::rtl;

namespace {

// Builds the line template of an NF-e TXT file for one layout version and hands it out as a single
// string. The 4.00 rows are written out in full; Derivar turns them into 3.10, that result into
// 2.00 and that into 1.10, matching rows by the pair held in Registro. A change to a newer table
// therefore reaches the older versions too, unless one of their own tables replaces or removes the
// row. The tables are function-local statics, built on first request and then reused.
// ObterLayoutTXT picks one and joins its rows, upper-cased, into the text it returns.
struct Registro {
  // Views into string literals, so a Registro stays valid for the whole run and owns nothing. For
  // "<C01> C02|CNPJ¨" chave is "C01" and codigo is "C02".
  std::string_view chave, codigo;
};

// Root of the whole chain, and row order here is output order. A row added here also appears in
// 3.10, 2.00 and 1.10 until it is listed in a kRetira table, and an item added to an existing row
// spreads the same way until a kSubstitui table restates that row.
const char* const kLayout400[] = {
    "<B> NOTA FISCAL|1",
    "<B01> A|4.00|^id^",
    "<B01> B|cUF¨|cNF¨|NatOp¨|mod¨|serie¨|nNF¨|dhEmi¨|dhSaiEnt¨|tpNF¨|idDest¨|cMunFG¨|tpImp¨|tpEmis¨|CDV¨|tpAmb¨|finNFe¨|indFinal¨|indPres¨|procEmi¨|verProc¨|dhCont¨|xJust¨",
    "<BA> BA02|refNFe¨",
    "<BA03> BA03|cUF¨|AAMM¨|CNPJ¨|Mod¨|serie¨|nNF¨",
    "<BA10> BA10|cUF¨|AAMM¨|IE¨|Mod¨|serie¨|nNF¨|refCTe¨",
    "<BA13> BA13|CNPJ¨",
    "<BA14> BA14|CPF¨",
    "<BA20> BA20|mod¨|nECF¨|nCOO¨",
    "<C01> C|XNome¨|XFant¨|IE¨|IEST¨|IM¨|CNAE¨|CRT¨",
    "<C01> C02|CNPJ¨",
    "<C01> C02a|CPF¨",
    "<C05> C05|XLgr¨|Nro¨|xCpl¨|xBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨",
    "<D01> D|CNPJ¨|XOrgao¨|Matr¨|XAgente¨|Fone¨|UF¨|NDAR¨|DEmi¨|VDAR¨|RepEmi¨|DPag¨",
    "<E01> E|XNome¨|indIEDest¨|IE¨|ISUF¨|IM¨|EMAIL¨",
    "<E01> E02|CNPJ¨",
    "<E01> E03|CPF¨",
    "<E01> E03a|idEstrangeiro¨",
    "<E05> E05|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨",
    "<F01> F|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨|Email¨|IE¨",
    "<F01> F02|CNPJ¨",
    "<F01> F02a|CPF¨",
    "<F01> F02b|XNome¨",
    "<G01> G|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨|Email¨|IE¨",
    "<G01> G02|CNPJ¨",
    "<G01> G02a|CPF¨",
    "<G01> G02b|XNome¨",
    "<G01> GA02|CNPJ¨",
    "<G01> GA03|CPF¨",
    "<H01> H|NItem¨|InfAdProd¨",
    "<I01> I|CProd¨|CEAN¨|XProd¨|NCM¨|EXTIPI¨|CFOP¨|UCom¨|QCom¨|VUnCom¨|VProd¨|CEANTrib¨|UTrib¨|QTrib¨|VUnTrib¨|VFrete¨|VSeg¨|VDesc¨|VOutro¨|indTot¨|xPed¨|nItemPed¨|nFCI¨|indEscala¨|CNPJFab¨|cBenef¨",
    "<I05A> I05a|NVE¨",
    "<I05c> I05c|CEST¨",
    "<I18> I18|NDI¨|DDI¨|XLocDesemb¨|UFDesemb¨|DDesemb¨|tpViaTransp¨|vAFRMM¨|tpIntermedio¨|CNPJ¨|UFTerceiro¨|CExportador¨",
    "<I25> I25|NAdicao¨|NSeqAdic¨|CFabricante¨|VDescDI¨|nDraw¨",
    "<I50> I50|nDraw¨",
    "<I52> I52|nRE¨|chNFe¨|qExport¨",
    "<I80> I80|nLote¨|qLote¨|dFab¨|dVal¨|cAgreg¨",
    "<J01> JA|tpOp¨|chassi¨|cCor¨|xCor¨|pot¨|Cilin¨|pesoL¨|pesoB¨|NSerie¨|TpComb¨|NMotor¨|CMT¨|Dist¨|AnoMod¨|AnoFab¨|TpPint¨|TpVeic¨|EspVeic¨|VIN¨|CondVeic¨|CMod¨|cCorDENATRAN¨|lota¨|tpRest¨",
    "<K01> K|cProdANVISA¨|xMotivoIsencao¨|vPMC¨",
    "<L01> L|TpArma¨|NSerie¨|NCano¨|Descr¨",
    "<LA> LA|cProdANP¨|descANP¨|pGLP¨|pGNn¨|pGNi¨|vPart¨|CODIF¨|qTemp¨|UFCons¨",
    "<LA07> LA07|QBCProd¨|VAliqProd¨|VCIDE¨",
    "<LA11> LA11|nBico¨|nBomba¨|nTanque¨|vEncIni¨|vEncFin¨",
    "<LB> LB|nRECOPI¨",
    "<M01> M|VTotTrib¨",
    "<N01> N|",
    "<N02> N02|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨|pFCP¨|vFCP¨",
    "<N03> N03|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨|vBCFCP¨|pFCP¨|vFCP¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨",
    "<N04> N04|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|vBCFCP¨|pFCP¨|vFCP¨|VICMSDeson¨|MotDesICMS¨",
    "<N05> N05|Orig¨|CST¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨|VICMSDeson¨|MotDesICMS¨",
    "<N06> N06|Orig¨|CST¨|vICMSDeson¨|MotDesICMS¨",
    "<N07> N07|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMSOp¨|PDif¨|VICMSDif¨|VICMS¨|vBCFCP¨|pFCP¨|vFCP¨",
    "<N08> N08|Orig¨|CST¨|VBCSTRet¨|pST¨|vICMSSubstituto¨|vICMSSTRet¨|vBCFCPSTRet¨|pFCPSTRet¨|vFCPSTRet¨|pRedBCEfet¨|vBCEfet¨|pICMSEfet¨|vICMSEfet¨",
    "<N09> N09|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|vBCFCP¨|pFCP¨|vFCP¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨|VICMSDeson¨|MotDesICMS¨",
    "<N10> N10|Orig¨|CST¨|ModBC¨|VBC¨|PRedBC¨|PICMS¨|VICMS¨|vBCFCP¨|pFCP¨|vFCP¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨|VICMSDeson¨|MotDesICMS¨",
    "<N10a> N10a|Orig¨|CST¨|ModBC¨|VBC¨|PRedBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|pBCOp¨|UFST¨",
    "<N10b> N10b|Orig¨|CST¨|vBCSTRet¨|pST¨|vICMSSubstituto¨|vICMSSTRet¨|vBCFCPSTRet¨|pFCPSTRet¨|vFCPSTRet¨|vBCSTDest¨|vICMSSTDest¨|pRedBCEfet¨|vBCEfet¨|pICMSEfet¨|vICMSEfet¨",
    "<N10c> N10c|Orig¨|CSOSN¨|pCredSN¨|vCredICMSSN¨",
    "<N10d> N10d|Orig¨|CSOSN¨",
    "<N10e> N10e|Orig¨|CSOSN¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨|pCredSN¨|vCredICMSSN¨",
    "<N10f> N10f|Orig¨|CSOSN¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨",
    "<N10g> N10g|Orig¨|CSOSN¨|vBCSTRet¨|pST¨|vICMSSubstituto¨|vICMSSTRet¨|vBCFCPSTRet¨|pFCPSTRet¨|vFCPSTRet¨|pRedBCEfet¨|vBCEfet¨|pICMSEfet¨|vICMSEfet¨",
    "<N10h> N10h|Orig¨|CSOSN¨|modBC¨|vBC¨|pRedBC¨|pICMS¨|vICMS¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨|pCredSN¨|vCredICMSSN¨",
    "<NA> NA|vBCUFDest¨|vBCFCPUFDest¨|pFCPUFDest¨|pICMSUFDest¨|pICMSInter¨|pICMSInterPart¨|vFCPUFDest¨|vICMSUFDest¨|vICMSUFRemet¨",
    "<O01> O|CNPJProd¨|CSelo¨|QSelo¨|CEnq¨",
    "<O07> O07|CST¨|VIPI¨",
    "<O07> O10|VBC¨|PIPI¨|VIPI¨",
    "<O07> O11|QUnid¨|VUnid¨|VIPI¨",
    "<O08> O08|CST¨",
    "<P01> P|VBC¨|VDespAdu¨|VII¨|VIOF¨",
    "<Q01> Q",
    "<Q02> Q02|CST¨|VBC¨|PPIS¨|VPIS¨",
    "<Q03> Q03|CST¨|QBCProd¨|VAliqProd¨|VPIS¨",
    "<Q04> Q04|CST¨",
    "<Q05> Q05|CST¨|VPIS¨",
    "<Q05> Q07|VBC¨|PPIS¨|VPIS¨",
    "<Q05> Q10|QBCProd¨|VAliqProd¨",
    "<R01> R|VPIS¨",
    "<R01> R02|VBC¨|PPIS¨|VPIS¨",
    "<R01> R04|QBCProd¨|VAliqProd¨|VPIS¨",
    "<S01> S",
    "<S02> S02|CST¨|VBC¨|PCOFINS¨|VCOFINS¨",
    "<S03> S03|CST¨|QBCProd¨|VAliqProd¨|VCOFINS¨",
    "<S04> S04|CST¨",
    "<S05> S05|CST¨|VCOFINS¨",
    "<S05> S07|VBC¨|PCOFINS¨",
    "<S05> S09|QBCProd¨|VAliqProd¨",
    "<T01> T|VCOFINS¨",
    "<T01> T02|VBC¨|PCOFINS¨",
    "<T01> T04|QBCProd¨|VAliqProd¨",
    "<U01> U|VBC¨|VAliq¨|VISSQN¨|CMunFG¨|CListServ¨|VDeducao¨|VOutro¨|VDescIncond¨|VDescCond¨|VISSRet¨|IndISS¨|CServico¨|CMun¨|CPais¨|NProcesso¨|IndIncentivo¨",
    "<U50> UA|PDevol¨",
    "<U60> UA3|vIPIDevol¨",
    "<W01> W",
    "<W02> W02|vBC¨|vICMS¨|vICMSDeson¨|vFCP¨|vBCST¨|vST¨|vFCPST¨|vFCPSTRet¨|vProd¨|vFrete¨|vSeg¨|vDesc¨|vII¨|vIPI¨|vIPIDevol¨|vPIS¨|vCOFINS¨|vOutro¨|vNF¨|vTotTrib¨",
    "<W04c> W04c|vFCPUFDest¨",
    "<W04e> W04e|vICMSUFDest¨",
    "<W04g> W04g|vICMSUFRemet¨",
    "<W17> W17|VServ¨|VBC¨|VISS¨|VPIS¨|VCOFINS¨|dCompet¨|vDeducao¨|vOutro¨|vDescIncond¨|vDescCond¨|vISSRet¨|cRegTrib¨",
    "<W23> W23|VRetPIS¨|VRetCOFINS¨|VRetCSLL¨|VBCIRRF¨|VIRRF¨|VBCRetPrev¨|VRetPrev¨",
    "<X01> X|ModFrete¨",
    "<X03> X03|XNome¨|IE¨|XEnder¨|XMun¨|UF¨",
    "<X03> X04|CNPJ¨",
    "<X03> X05|CPF¨",
    "<X11> X11|VServ¨|VBCRet¨|PICMSRet¨|VICMSRet¨|CFOP¨|CMunFG¨",
    "<X18> X18|Placa¨|UF¨|RNTC¨",
    "<X22> X22|Placa¨|UF¨|RNTC¨",
    "<X25a> X25a|Vagao¨",
    "<X25b> X25b|Balsa¨",
    "<X26> X26|QVol¨|Esp¨|Marca¨|NVol¨|PesoL¨|PesoB¨",
    "<X26> X33|NLacre¨",
    "<Y01> Y",
    "<Y02> Y02|NFat¨|VOrig¨|VDesc¨|VLiq¨",
    "<Y07> Y07|NDup¨|DVenc¨|VDup¨",
    "<YA01> YA",
    "<YA01a> YA01|indPag¨|tPag¨|vPag¨",
    "<YA04> YA04|CNPJ¨|tBand¨|cAut¨",
    "<YA09> YA09|vTroco¨",
    "<Z01> Z|InfAdFisco¨|InfCpl¨",
    "<Z04> Z04|XCampo¨|XTexto¨",
    "<Z07> Z07|XCampo¨|XTexto¨",
    "<Z10> Z10|NProc¨|IndProc¨",
    "<ZA> ZA|UFSaidaPais¨|XLocExporta¨|XLocDespacho¨",
    "<ZB> ZB|XNEmp¨|XPed¨|XCont¨",
    "<ZC> ZB|Safra¨|Ref¨|QTotMes¨|QTotAnt¨|QTotGer¨|VFor¨|VTotDed¨|VLiqFor¨",
    "<ZC04> ZC04|Dia¨|Qtde¨",
    "<ZC10> ZC10|XDed¨|VDed¨",
    "<ZD01> ZD01|CNPJ¨|xContato¨|email¨|fone¨",
    "<ZD07> ZD07|idCSRT¨|hashCSRT¨",
};

// Each entry takes the place of the 4.00 row with the same group ID and record code, and must be
// the complete row, since nothing is merged item by item. An entry that matches no row is silently
// ignored. N02, for example, is restated only to leave out pFCP and vFCP.
const char* const kSubstitui310[] = {
    "<B01> A|3.10|^id^",
    "<B01> B|cUF¨|cNF¨|NatOp¨|indPag¨|mod¨|serie¨|nNF¨|dhEmi¨|dhSaiEnt¨|tpNF¨|idDest¨|cMunFG¨|tpImp¨|tpEmis¨|CDV¨|tpAmb¨|finNFe¨|indFinal¨|indPres¨|procEmi¨|verProc¨|dhCont¨|xJust¨",
    "<F01> F|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨",
    "<G01> G|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨",
    "<I01> I|CProd¨|CEAN¨|XProd¨|NCM¨|EXTIPI¨|CFOP¨|UCom¨|QCom¨|VUnCom¨|VProd¨|CEANTrib¨|UTrib¨|QTrib¨|VUnTrib¨|VFrete¨|VSeg¨|VDesc¨|VOutro¨|indTot¨|xPed¨|nItemPed¨|nFCI¨",
    "<K01> K|NLote¨|QLote¨|DFab¨|DVal¨|VPMC¨",
    "<LA> LA|CProdANP¨|PpMixGN¨|CODIF¨|QTemp¨|UFCons¨",
    "<N01> N",
    "<N02> N02|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨",
    "<N03> N03|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<N04> N04|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|VICMSDeson¨|MotDesICMS¨",
    "<N05> N05|Orig¨|CST¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|VICMSDeson¨|MotDesICMS¨",
    "<N07> N07|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMSOp¨|PDif¨|VICMSDif¨|VICMS¨",
    "<N08> N08|Orig¨|CST¨|VBCSTRet¨|VICMSSTRet¨",
    "<N09> N09|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|VICMSDeson¨|MotDesICMS¨",
    "<N10> N10|Orig¨|CST¨|ModBC¨|VBC¨|PRedBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|VICMSDeson¨|MotDesICMS¨",
    "<N10b> N10b|Orig¨|CST¨|vBCSTRet¨|vICMSSTRet¨|vBCSTDest¨|vICMSSTDest¨",
    "<N10e> N10e|Orig¨|CSOSN¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|pCredSN¨|vCredICMSSN¨",
    "<N10f> N10f|Orig¨|CSOSN¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨",
    "<N10g> N10g|Orig¨|CSOSN¨|vBCSTRet¨|vICMSSTRet¨",
    "<N10h> N10h|Orig¨|CSOSN¨|modBC¨|vBC¨|pRedBC¨|pICMS¨|vICMS¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|pCredSN¨|vCredICMSSN¨",
    "<NA> NA|vBCUFDest¨|pFCPUFDest¨|pICMSUFDest¨|pICMSInter¨|pICMSInterPart¨|vFCPUFDest¨|vICMSUFDest¨|vICMSUFRemet¨",
    "<O01> O|ClEnq¨|CNPJProd¨|CSelo¨|QSelo¨|CEnq¨",
    "<R01> R02|VBC¨|PPIS¨",
    "<R01> R04|QBCProd¨|VAliqProd¨",
    "<W02> W02|vBC¨|vICMS¨|vICMSDeson¨|vBCST¨|vST¨|vProd¨|vFrete¨|vSeg¨|vDesc¨|vII¨|vIPI¨|vPIS¨|vCOFINS¨|vOutro¨|vNF¨|vTotTrib¨",
    "<X22> X22|Placa¨|UF¨|RNTC¨|Vagao¨|Balsa¨",
};
const char* const kAcrescenta310[] = {
    "<UA> UA|ImpostoDevol¨|PDevol¨|IPI¨|VIPIDevol¨",
    "<YA> YA|TPag¨|VPag¨|Card¨|CNPJ¨|TBand¨|CAut¨",
};
const Registro kRetira310[] = {{"F01", "F02b"}, {"G01", "G02b"}, {"I80", "I80"}, {"LA11", "LA11"}, {"U50", "UA"}, {"U60", "UA3"}, {"X25a", "X25a"}, {"X25b", "X25b"}, {"YA01", "YA"}, {"YA01a", "YA01"}, {"YA04", "YA04"}, {"YA09", "YA09"}, {"ZD01", "ZD01"}, {"ZD07", "ZD07"}};

// Applied to the finished 3.10 table, not to 4.00, so it must also undo what 3.10 changed. X22
// shows this: three items in 4.00, five in 3.10 with Vagao and Balsa, and restated here to get
// back to three.
const char* const kSubstitui200[] = {
    "<B01> A|2.00|^id^",
    "<B01> B|cUF¨|cNF¨|NatOp¨|indPag¨|mod¨|serie¨|nNF¨|dEmi¨|dSaiEnt¨|hSaiEnt¨|tpNF¨|cMunFG¨|TpImp¨|TpEmis¨|CDV¨|TpAmb¨|FinNFe¨|ProcEmi¨|VerProc¨|dhCont¨|xJust¨",
    "<E01> E|XNome¨|IE¨|ISUF¨|EMAIL¨",
    "<I18> I18|NDI¨|DDI¨|XLocDesemb¨|UFDesemb¨|DDesemb¨|CExportador¨",
    "<I25> I25|NAdicao¨|NSeqAdic¨|CFabricante¨|VDescDI¨",
    "<N04> N04|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨",
    "<N05> N05|Orig¨|CST¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<N06> N06|Orig¨|CST¨",
    "<N07> N07|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨",
    "<N09> N09|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<N10> N10|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<N10a> N10a|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|pBCOp¨|UFST¨",
    "<N10g> N10g|Orig¨|CSOSN¨|modBCST¨|vBCSTRet¨|vICMSSTRet¨",
    "<O07> O10|VBC¨|PIPI¨",
    "<O07> O11|QUnid¨|VUnid¨",
    "<Q05> Q07|VBC¨|PPIS¨",
    "<U01> U|VBC¨|VAliq¨|VISSQN¨|CMunFG¨|CListServ¨|CSitTrib¨",
    "<W02> W02|VBC¨|VICMS¨|VBCST¨|VST¨|VProd¨|VFrete¨|VSeg¨|VDesc¨|VII¨|VIPI¨|VPIS¨|VCOFINS¨|VOutro¨|VNF¨|VTotTrib¨",
    "<W17> W17|VServ¨|VBC¨|VISS¨|VPIS¨|VCOFINS¨",
    "<X03> X03|XNome¨|IE¨|XEnder¨|UF¨|XMun¨",
    "<X22> X22|Placa¨|UF¨|RNTC¨",
};
// A record whose group ID or code differs from 3.10 can't be replaced, because those two are the
// matching key; it is removed through kRetira200 and added here. X33 moves that way from group X26
// to group X33. Apart from the header record, these rows find no row of their group left and are
// appended in the order written, so their order here matters.
const char* const kAcrescenta200[] = {
    "<B01> NOTA FISCAL|1",
    "<B12a> B13|refNFe¨",
    "<B14> B14|cUF¨|AAMM¨|CNPJ¨|Mod¨|serie¨|nNF¨",
    "<B20a> B20a|cUF¨|AAMM¨|IE¨|Mod¨|serie¨|nNF¨",
    "<B20d> B20d|CNPJ¨",
    "<B20e> B20e|CPF¨",
    "<B20i> B20i|refCTe¨",
    "<B20j> B20j|mod¨|nECF¨|nCOO¨",
    "<J01> J|tpOp¨|chassi¨|cCor¨|xCor¨|pot¨|Cilin¨|pesoL¨|pesoB¨|NSerie¨|TpComb¨|NMotor¨|CMT¨|Dist¨|AnoMod¨|AnoFab¨|TpPint¨|TpVeic¨|EspVeic¨|VIN¨|CondVeic¨|CMod¨|cCorDENATRAN¨|lota¨|tpRest¨",
    "<L00> L|TpArma¨|NSerie¨|NCano¨|Descr¨",
    "<L01> L01|CProdANP¨|CODIF¨|QTemp¨|UFCons¨",
    "<L105> L105|QBCProd¨|VAliqProd¨|VCIDE¨",
    "<L109> L109|VBCICMS¨|VICMS¨|VBCICMSST¨|VICMSST¨",
    "<L114> L114|VBCICMSSTDest¨|VICMSSTDest¨",
    "<L117> L117|VBCICMSSTCons¨|VICMSSTCons¨|UFCons¨",
    "<X33> X33|NLacre¨",
    "<ZA01> ZA|UFEmbarq¨|XLocEmbarq¨",
    "<ZB01> ZB|XNEmp¨|XPed¨|XCont¨",
};
// The first entry drops the header record under group B, which kAcrescenta200 puts back under B01;
// without it the 2.00 table would hold two header records. UA and YA, added only for 3.10, are
// taken out again here.
const Registro kRetira200[] = {{"B", "NOTA FISCAL"}, {"BA", "BA02"}, {"BA03", "BA03"}, {"BA10", "BA10"}, {"BA13", "BA13"}, {"BA14", "BA14"}, {"BA20", "BA20"}, {"E01", "E03a"}, {"G01", "GA02"}, {"G01", "GA03"}, {"I05A", "I05a"}, {"I05c", "I05c"}, {"I50", "I50"}, {"I52", "I52"}, {"J01", "JA"}, {"L01", "L"}, {"LA", "LA"}, {"LA07", "LA07"}, {"LB", "LB"}, {"NA", "NA"}, {"UA", "UA"}, {"W04c", "W04c"}, {"W04e", "W04e"}, {"W04g", "W04g"}, {"X26", "X33"}, {"YA", "YA"}, {"ZA", "ZA"}, {"ZB", "ZB"}, {"ZC", "ZB"}, {"ZC04", "ZC04"}, {"ZC10", "ZC10"}};

// Works on the 2.00 table, so the J01 and L01 entries match rows that exist only because
// kAcrescenta200 added them. If those rows were renamed there, these entries would stop applying
// without any error. Rows not named here or in kRetira110, such as B13 and B14, carry over
// unchanged.
const char* const kSubstitui110[] = {
    "<B01> A|1.10|^id^",
    "<B01> B|cUF¨|cNF¨|NatOp¨|indPag¨|mod¨|serie¨|nNF¨|dEmi¨|dSaiEnt¨|tpNF¨|cMunFG¨|TpImp¨|TpEmis¨|CDV¨|TpAmb¨|FinNFe¨|ProcEmi¨|VerProc¨",
    "<C01> C|XNome¨|XFant¨|IE¨|IEST¨|IM¨|CNAE¨",
    "<E01> E|XNome¨|IE¨|ISUF¨",
    "<F01> F|CNPJ¨|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨",
    "<G01> G|CNPJ¨|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨",
    "<I01> I|CProd¨|CEAN¨|XProd¨|NCM¨|EXTIPI¨|Genero¨|CFOP¨|UCom¨|QCom¨|VUnCom¨|VProd¨|CEANTrib¨|UTrib¨|QTrib¨|VUnTrib¨|VFrete¨|VSeg¨|VDesc¨",
    "<J01> J|TpOp¨|Chassi¨|CCor¨|XCor¨|Pot¨|CM3¨|PesoL¨|PesoB¨|NSerie¨|TpComb¨|NMotor¨|CMKG¨|Dist¨|RENAVAM¨|AnoMod¨|AnoFab¨|TpPint¨|TpVeic¨|EspVeic¨|VIN¨|CondVeic¨|CMod¨",
    "<L01> L01|CProdANP¨|CODIF¨|QTemp¨",
    "<N08> N08|Orig¨|CST¨|VBCST¨|VICMSST¨",
    "<N10> N10|Orig¨|CST¨|ModBC¨|VBC¨|PRedBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<U01> U|VBC¨|VAliq¨|VISSQN¨|CMunFG¨|CListServ¨",
};
// F02, F02a, G02 and G02a go because the 1.10 forms of F and G hold CNPJ as their own first item.
const Registro kRetira110[] = {{"B20a", "B20a"}, {"B20d", "B20d"}, {"B20e", "B20e"}, {"B20i", "B20i"}, {"B20j", "B20j"}, {"F01", "F02"}, {"F01", "F02a"}, {"G01", "G02"}, {"G01", "G02a"}, {"N10a", "N10a"}, {"N10b", "N10b"}, {"N10c", "N10c"}, {"N10d", "N10d"}, {"N10e", "N10e"}, {"N10f", "N10f"}, {"N10g", "N10g"}, {"N10h", "N10h"}, {"Z07", "Z07"}};

// The group ID and the record code of a layout line.
Registro RegistroDe(std::string_view linha) {
  // Relies on the row starting with "<" and containing ">", because the ID is cut out by position:
  // in "<BA03> BA03|cUF¨" the ">" is at index 5, so four characters are taken from index 1.
  const std::size_t fimChave = linha.find('>');
  const std::string_view chave = linha.substr(1, fimChave - 1);
  std::string_view resto = linha.substr(fimChave + 1);
  // The row needs some text after the ID: on a blank remainder the search returns npos, which is
  // not a valid length to remove.
  resto.remove_prefix(resto.find_first_not_of(' '));
  // With no "|" in the row, find returns npos and the whole remainder becomes the code. "<Q01> Q"
  // therefore gives "Q", and "<N01> N|" and "<N01> N" count as the same record.
  return {chave, resto.substr(0, resto.find('|'))};
}

bool Mesmo(const Registro& a, const Registro& b) { return a.chave == b.chave && a.codigo == b.codigo; }

// The array sizes are deduced from the tables passed in. NA needs its default of 1 because a call
// that leaves out acrescenta, as 1.10 does, gives the compiler nothing to deduce it from.
template <std::size_t NS, std::size_t NR, std::size_t NA = 1>
std::vector<std::string_view> Derivar(const std::vector<std::string_view>& base, const char* const (&substitui)[NS],
                                      const Registro (&retira)[NR], const char* const (*acrescenta)[NA] = nullptr) {
  // A new vector is filled, so the newer version's shared table is left untouched.
  std::vector<std::string_view> r;
  for (std::string_view linha : base) {
    // Taken from the base row before any replacement, so the key stays the same while linha
    // changes below.
    const Registro reg = RegistroDe(linha);
    bool fora = false;
    for (const Registro& x : retira) fora = fora || Mesmo(x, reg);
    // Removal is tested first, so a row listed in both tables is dropped and its replacement never
    // used.
    if (fora) continue;
    // The replacement keeps the old row's position: "<B01> A|3.10|^id^" becomes "<B01>
    // A|2.00|^id^" in the same place. The loop doesn't stop at a match, so of two entries with the
    // same key the last one wins.
    for (std::string_view nova : substitui)
      if (Mesmo(RegistroDe(nova), reg)) linha = nova;
    r.push_back(linha);
  }
  if (!acrescenta) return r;
  // A new row goes after the rows of its group ID (the header record before them), else at the end.
  for (std::string_view nova : *acrescenta) {
    const Registro reg = RegistroDe(nova);
    // Searched afresh for each new row, because insert can invalidate iterators, and because rows
    // added earlier in this loop count as part of their group too.
    auto pos = r.end();
    for (auto it = r.begin(); it != r.end(); ++it) {
      if (RegistroDe(*it).chave != reg.chave) continue;
      // The header has to come before the other rows of its group, so the search stops at the
      // first one. In 2.00 it is placed in front of "<B01> A" and becomes the first line of the
      // table.
      if (reg.codigo == "NOTA FISCAL") {
        pos = it;
        break;
      }
      // No break here: the position moves on with each match and ends just past the last row of
      // the group.
      pos = it + 1;
    }
    r.insert(pos, nova);
  }
  return r;
}

// Built on the first call and shared afterwards. Callers get a reference to it and must copy
// before changing anything, as Derivar does.
const std::vector<std::string_view>& Layout400() {
  static const std::vector<std::string_view> l(std::begin(kLayout400), std::end(kLayout400));
  return l;
}
// Initialising this static calls Layout400 first, and the older layouts call back through the
// chain in the same way, so no set-up order has to be kept by the caller.
const std::vector<std::string_view>& Layout310() {
  static const std::vector<std::string_view> l = Derivar(Layout400(), kSubstitui310, kRetira310, &kAcrescenta310);
  return l;
}
const std::vector<std::string_view>& Layout200() {
  static const std::vector<std::string_view> l = Derivar(Layout310(), kSubstitui200, kRetira200, &kAcrescenta200);
  return l;
}
// 1.10 adds no rows, so the fourth argument is left out and Derivar returns before its insertion
// step.
const std::vector<std::string_view>& Layout110() {
  static const std::vector<std::string_view> l = Derivar(Layout200(), kSubstitui110, kRetira110);
  return l;
}

// The line break follows each row, the last one included, so the finished text ends in CR LF.
// Upper-casing makes the mixed case of the tags in the tables irrelevant to the output: "XNome¨"
// and "xNome¨" give the same item.
void AdicionarLinhaLayoutTXT(std::string& layout, std::string_view linha) { layout += rtl::UpperCase(linha) + "\r\n"; }

}  // namespace

// The version must match one of the four texts exactly; "4.0" or an empty version yields an empty
// string and no exception, so the caller has to check for that.
std::string ObterLayoutTXT(std::string_view versao) {
  // Only the chosen branch is evaluated, so asking for "3.10" builds the 4.00 and 3.10 tables and
  // leaves the older two unbuilt. The pointer refers to a static table and must not be deleted.
  const std::vector<std::string_view>* linhas = versao == "4.00"   ? &Layout400()
                                                : versao == "3.10" ? &Layout310()
                                                : versao == "2.00" ? &Layout200()
                                                : versao == "1.10" ? &Layout110()
                                                                   : nullptr;
  std::string layout;
  if (linhas)
    for (std::string_view l : *linhas) AdicionarLinhaLayoutTXT(layout, l);
  return layout;
}

}  // namespace edoc::nfe
