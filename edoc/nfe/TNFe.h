// The NF-e / NFC-e held in memory: a tree of groups named after the layout's tags. Every group
// always exists and is owned by its parent; repeating groups are owned lists (New, Add, Items).
// Copying a group (Assign or assignment) is a deep copy. Money fields are 4-decimal Currency;
// unit prices and a few totals are doubles; dates are TDateTime (0 = unset).
#pragma once

#include <memory>
#include <set>
#include <string>

#include "edoc/frame/TSignature.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe/NFeTipos.h"
#include "edoc/nfe/TOwnedCollection.h"
#include "edoc/nfe/TProcNFe.h"

namespace edoc::nfe {

// Assign of a group copies every field (nested groups and lists deeply); self-assignment is a no-op.
template <class T>
struct TGrupo {
  void Assign(const T& source) {
    auto& self = static_cast<T&>(*this);
    if (&self != &source) self = source;
  }
};

// ---- A: identifier and version ----
class TInfNFe : public TGrupo<TInfNFe> {
 public:
  std::string ID;  // "NFe" + the 44-digit key; set by the writer

  // The stored version, or 2 when it is 0 or less.
  double Versao() const { return versao_ <= 0 ? 2.0 : versao_; }
  void SetVersao(double value) { versao_ = value; }
  // versao="4.00": the version with two decimals and a point.
  std::string VersaoStr() const;
  // Copies ID and the version as read (a stored 0 becomes 2).
  void Assign(const TInfNFe& source);

 private:
  double versao_ = 0;
};

// ---- B: identification ----
struct TRefNF : TGrupo<TRefNF> {
  int cUF = 0;
  std::string AAMM;
  std::string CNPJ;
  int modelo = 0;
  int serie = 0;
  int nNF = 0;
};

struct TRefNFP : TGrupo<TRefNFP> {
  int cUF = 0;
  std::string AAMM;
  std::string CNPJCPF;
  std::string IE;
  std::string modelo;
  int serie = 0;
  int nNF = 0;
};

struct TRefECF : TGrupo<TRefECF> {
  TdfECFModRef modelo{};
  std::string nECF;
  std::string nCOO;
};

struct TNFrefCollectionItem : TGrupo<TNFrefCollectionItem> {
  std::string refNFe;
  std::string refCTe;
  TRefNF RefNF;
  TRefNFP RefNFP;
  TRefECF RefECF;
};
using TNFrefCollection = TOwnedCollection<TNFrefCollectionItem>;

struct TIde : TGrupo<TIde> {
  int cUF = 0;
  int cNF = 0;
  std::string natOp;
  TdfIndicadorPagamento indPag{};
  int modelo = 0;
  int serie = 0;
  int nNF = 0;
  TDateTime dEmi = 0;
  TDateTime dSaiEnt = 0;
  TDateTime hSaiEnt = 0;
  TdfTipoNFe tpNF{};
  TdfDestinoOperacao idDest{};
  int cMunFG = 0;
  TNFrefCollection NFref;
  TdfTipoImpressao tpImp{};
  TdfTipoEmissao tpEmis{};
  int cDV = 0;
  TdfTipoAmbiente tpAmb{};
  TdfFinalidadeNFe finNFe{};
  TdfConsumidorFinal indFinal{};
  TdfPresencaComprador indPres{};
  TindIntermed indIntermed{};
  TdfProcessoEmissao procEmi{};
  std::string verProc;
  TDateTime dhCont = 0;
  std::string xJust;
};

// ---- C to G: parties ----
struct TEndereco {
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  std::string UF;
  int CEP = 0;
  int cPais = 0;
  std::string xPais;
  std::string fone;
};
struct TenderEmit : TEndereco, TGrupo<TenderEmit> {
  using TGrupo<TenderEmit>::Assign;
};
struct TenderDest : TEndereco, TGrupo<TenderDest> {
  using TGrupo<TenderDest>::Assign;
};

struct TEmit : TGrupo<TEmit> {
  std::string CNPJCPF;
  std::string xNome;
  std::string xFant;
  TenderEmit EnderEmit;
  std::string IE;
  std::string IEST;
  std::string IM;
  std::string CNAE;
  TdfCRT CRT = TdfCRT::crtRegimeNormal;
};

struct TAvulsa : TGrupo<TAvulsa> {
  std::string CNPJ;
  std::string xOrgao;
  std::string matr;
  std::string xAgente;
  std::string fone;
  std::string UF;
  std::string nDAR;
  TDateTime dEmi = 0;
  Currency vDAR;
  std::string repEmi;
  TDateTime dPag = 0;
};

struct TDest : TGrupo<TDest> {
  std::string CNPJCPF;
  std::string idEstrangeiro;
  std::string xNome;
  TenderDest EnderDest;
  TdfindIEDest indIEDest{};
  std::string IE;
  std::string ISUF;
  std::string IM;
  std::string Email;
};

struct TLocal {
  std::string CNPJCPF;
  std::string xNome;
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  std::string UF;
  int CEP = 0;
  int cPais = 0;
  std::string xPais;
  std::string fone;
  std::string Email;
  std::string IE;
};
struct TRetirada : TLocal, TGrupo<TRetirada> {
  using TGrupo<TRetirada>::Assign;
};
struct TEntrega : TLocal, TGrupo<TEntrega> {
  using TGrupo<TEntrega>::Assign;
};

struct TautXMLCollectionItem : TGrupo<TautXMLCollectionItem> {
  std::string CNPJCPF;
};
using TautXMLCollection = TOwnedCollection<TautXMLCollectionItem>;

// ---- H to L: items and product details ----
struct TNVECollectionItem : TGrupo<TNVECollectionItem> {
  std::string NVE;
};
using TNVECollection = TOwnedCollection<TNVECollectionItem>;

struct TAdiCollectionItem : TGrupo<TAdiCollectionItem> {
  int nAdicao = 0;
  int nSeqAdi = 0;
  std::string cFabricante;
  Currency vDescDI;
  std::string nDraw;
};
using TAdiCollection = TOwnedCollection<TAdiCollectionItem>;

struct TDICollectionItem : TGrupo<TDICollectionItem> {
  std::string nDi;
  TDateTime dDi = 0;
  std::string xLocDesemb;
  std::string UFDesemb;
  TDateTime dDesemb = 0;
  TdfTipoViaTransp tpViaTransp{};
  Currency vAFRMM;
  TdfTipoIntermedio tpIntermedio{};
  std::string CNPJ;
  std::string UFTerceiro;
  std::string cExportador;
  TAdiCollection adi;
};
using TDICollection = TOwnedCollection<TDICollectionItem>;

struct TdetExportCollectionItem : TGrupo<TdetExportCollectionItem> {
  std::string nDraw;
  std::string nRE;
  std::string chNFe;
  Currency qExport;
};
using TdetExportCollection = TOwnedCollection<TdetExportCollectionItem>;

struct TRastroCollectionItem : TGrupo<TRastroCollectionItem> {
  std::string nLote;
  Currency qLote;
  TDateTime dFab = 0;
  TDateTime dVal = 0;
  std::string cAgreg;
};
using TRastroCollection = TOwnedCollection<TRastroCollectionItem>;

struct TmedCollectionItem : TGrupo<TmedCollectionItem> {
  std::string cProdANVISA;
  std::string xMotivoIsencao;
  std::string nLote;
  Currency qLote;
  TDateTime dFab = 0;
  TDateTime dVal = 0;
  Currency vPMC;
};
using TmedCollection = TOwnedCollection<TmedCollectionItem>;

struct TarmaCollectionItem : TGrupo<TarmaCollectionItem> {
  TdfTipoArma tpArma{};
  std::string nSerie;
  std::string nCano;
  std::string descr;
};
using TarmaCollection = TOwnedCollection<TarmaCollectionItem>;

struct TveicProd : TGrupo<TveicProd> {
  TdfTipoOperacao tpOP{};
  std::string chassi;
  std::string cCor;
  std::string xCor;
  std::string pot;
  std::string Cilin;
  std::string pesoL;
  std::string pesoB;
  std::string nSerie;
  std::string tpComb;
  std::string nMotor;
  std::string CMT;
  std::string dist;
  int anoMod = 0;
  int anoFab = 0;
  std::string tpPint;
  int tpVeic = 0;
  int espVeic = 0;
  std::string VIN;
  TdfCondicaoVeiculo condVeic{};
  std::string cMod;
  std::string cCorDENATRAN;
  int lota = 0;
  int tpRest = 0;

  // Fixed description of the fuel codes 1 to 18 ("02 - GASOLINA"); any other tpComb as it stands.
  std::string CombDescricao() const;
};

struct TCIDE : TGrupo<TCIDE> {
  Currency qBCProd;
  Currency vAliqProd;
  Currency vCIDE;
};
struct TICMSComb : TGrupo<TICMSComb> {
  Currency vBCICMS;
  Currency vICMS;
  Currency vBCICMSST;
  Currency vICMSST;
};
struct TICMSInter : TGrupo<TICMSInter> {
  Currency vBCICMSSTDest;
  Currency vICMSSTDest;
};
struct TICMSCons : TGrupo<TICMSCons> {
  Currency vBCICMSSTCons;
  Currency vICMSSTCons;
  std::string UFcons;
};
struct Tencerrante : TGrupo<Tencerrante> {
  int nBico = 0;
  int nBomba = 0;
  int nTanque = 0;
  Currency vEncIni;
  Currency vEncFin;
};

struct TComb : TGrupo<TComb> {
  int cProdANP = 0;
  Currency pMixGN;
  std::string descANP;
  Currency pGLP;
  Currency pGNn;
  Currency pGNi;
  Currency vPart;
  std::string CODIF;
  Currency qTemp;
  std::string UFcons;
  TCIDE CIDE;
  TICMSComb ICMS;
  TICMSInter ICMSInter;
  TICMSCons ICMSCons;
  Tencerrante encerrante;
};

struct TProd : TGrupo<TProd> {
  std::string cProd;
  int nItem = 0;
  std::string cEAN;
  std::string cBarra;
  std::string xProd;
  std::string NCM;
  TNVECollection NVE;
  std::string EXTIPI;
  std::string CFOP;
  std::string uCom;
  Currency qCom;
  double vUnCom = 0;
  Currency vProd;
  std::string cEANTrib;
  std::string cBarraTrib;
  std::string uTrib;
  Currency qTrib;
  double vUnTrib = 0;
  Currency vFrete;
  Currency vSeg;
  Currency vDesc;
  Currency vOutro;
  TdfIndicadorTotal IndTot{};
  TDICollection DI;
  std::string xPed;
  std::string nItemPed;
  TdetExportCollection detExport;
  TRastroCollection rastro;
  TveicProd veicProd;
  TmedCollection med;
  TarmaCollection arma;
  TComb comb;
  std::string nRECOPI;
  std::string nFCI;
  std::string CEST;
  TdfIndEscala indEscala = TdfIndEscala::ieNenhum;
  std::string CNPJFab;
  std::string cBenef;
};

// ---- M to U: item taxes ----
struct TICMS : TGrupo<TICMS> {
  TdfOrigemMercadoria orig{};
  TdfCSTIcms CST{};
  TdfCSOSNIcms CSOSN{};
  TdfDeterminacaoBaseIcms modBC{};
  Currency pRedBC;
  Currency vBC;
  Currency pICMS;
  Currency vICMS;
  TdfDeterminacaoBaseIcmsST modBCST{};
  Currency pMVAST;
  Currency pRedBCST;
  Currency vBCST;
  Currency pICMSST;
  Currency vICMSST;
  std::string UFST;
  Currency pBCOp;
  Currency vBCSTRet;
  Currency vICMSSTRet;
  TdfMotivoDesoneracaoICMS motDesICMS{};
  Currency pCredSN;
  Currency vCredICMSSN;
  Currency vBCSTDest;
  Currency vICMSSTDest;
  Currency vICMSDeson;
  Currency vICMSOp;
  Currency pDif;
  Currency vICMSDif;
  Currency vBCFCP;
  Currency pFCP;
  Currency vFCP;
  Currency vBCFCPST;
  Currency pFCPST;
  Currency vFCPST;
  Currency vBCFCPSTRet;
  Currency pFCPSTRet;
  Currency vFCPSTRet;
  Currency pST;
  Currency pRedBCEfet;
  Currency vBCEfet;
  Currency pICMSEfet;
  Currency vICMSEfet;
  Currency vICMSSubstituto;
  Currency vICMSSTDeson;
  TdfMotivoDesoneracaoICMS motDesICMSST{};
  Currency pFCPDif;
  Currency vFCPDif;
  Currency vFCPEfet;
};

struct TICMSUFDest : TGrupo<TICMSUFDest> {
  Currency vBCUFDest;
  Currency vBCFCPUFDest;
  Currency pFCPUFDest;
  Currency pICMSUFDest;
  Currency pICMSInter;
  Currency pICMSInterPart;
  Currency vFCPUFDest;
  Currency vICMSUFDest;
  Currency vICMSUFRemet;
};

struct TIPI : TGrupo<TIPI> {
  std::string clEnq;
  std::string CNPJProd;
  std::string cSelo;
  int qSelo = 0;
  std::string cEnq;
  TdfCstIpi CST{};
  Currency vBC;
  Currency qUnid;
  Currency vUnid;
  Currency pIPI;
  Currency vIPI;
};

struct TII : TGrupo<TII> {
  Currency vBc;
  Currency vDespAdu;
  Currency vII;
  Currency vIOF;
};

struct TPIS : TGrupo<TPIS> {
  TdfCstPis CST{};
  Currency vBC;
  Currency pPIS;
  Currency vPIS;
  Currency qBCProd;
  Currency vAliqProd;
};

struct TPISST : TGrupo<TPISST> {
  Currency vBc;
  Currency pPis;
  Currency qBCProd;
  Currency vAliqProd;
  Currency vPIS;
  TIndSomaPISST indSomaPISST{};
};

struct TCOFINS : TGrupo<TCOFINS> {
  TdfCstCofins CST{};
  Currency vBC;
  Currency pCOFINS;
  Currency vCOFINS;
  Currency vBCProd;
  Currency vAliqProd;
  Currency qBCProd;
};

struct TCOFINSST : TGrupo<TCOFINSST> {
  Currency vBC;
  Currency pCOFINS;
  Currency qBCProd;
  Currency vAliqProd;
  Currency vCOFINS;
  TIndSomaCOFINSST indSomaCOFINSST{};
};

struct TISSQN : TGrupo<TISSQN> {
  Currency vBC;
  Currency vAliq;
  Currency vISSQN;
  int cMunFG = 0;
  std::string cListServ;
  TdfISSQNcSitTrib cSitTrib{};
  Currency vDeducao;
  Currency vOutro;
  Currency vDescIncond;
  Currency vDescCond;
  TdfindISSRet indISSRet{};
  Currency vISSRet;
  TdfindISS indISS{};
  std::string cServico;
  int cMun = 0;
  int cPais = 0;
  std::string nProcesso;
  TdfindIncentivo indIncentivo{};
};

struct TImposto : TGrupo<TImposto> {
  Currency vTotTrib;
  TICMS ICMS;
  TIPI IPI;
  TII II;
  TPIS PIS;
  TPISST PISST;
  TCOFINS COFINS;
  TCOFINSST COFINSST;
  TISSQN ISSQN;
  TICMSUFDest ICMSUFDest;
};

struct TDetCollectionItem : TGrupo<TDetCollectionItem> {
  TProd Prod;
  TImposto Imposto;
  Currency pDevol;
  Currency vIPIDevol;
  std::string infAdProd;
};
using TDetCollection = TOwnedCollection<TDetCollectionItem>;

// ---- W: totals ----
struct TICMSTot : TGrupo<TICMSTot> {
  Currency vBC;
  Currency vICMS;
  Currency vICMSDeson;
  Currency vFCPUFDest;
  Currency vICMSUFDest;
  Currency vICMSUFRemet;
  Currency vFCP;
  Currency vBCST;
  Currency vST;
  Currency vFCPST;
  Currency vFCPSTRet;
  Currency vProd;
  Currency vFrete;
  Currency vSeg;
  Currency vDesc;
  Currency vII;
  Currency vIPI;
  Currency vIPIDevol;
  Currency vPIS;
  Currency vCOFINS;
  Currency vOutro;
  Currency vNF;
  Currency vTotTrib;
};

struct TISSQNtot : TGrupo<TISSQNtot> {
  Currency vServ;
  Currency vBC;
  Currency vISS;
  Currency vPIS;
  Currency vCOFINS;
  TDateTime dCompet = 0;
  Currency vDeducao;
  Currency vOutro;
  Currency vDescIncond;
  Currency vDescCond;
  Currency vISSRet;
  TdfRegTribISSQN cRegTrib{};
};

struct TretTrib : TGrupo<TretTrib> {
  Currency vRetPIS;
  Currency vRetCOFINS;
  Currency vRetCSLL;
  Currency vBCIRRF;
  Currency vIRRF;
  Currency vBCRetPrev;
  Currency vRetPrev;
};

// The model does not compute totals; callers set them.
struct TTotal : TGrupo<TTotal> {
  TICMSTot ICMSTot;
  TISSQNtot ISSQNtot;
  TretTrib retTrib;
};

// ---- X: transport ----
struct TTransporta : TGrupo<TTransporta> {
  std::string CNPJCPF;
  std::string xNome;
  std::string IE;
  std::string xEnder;
  std::string xMun;
  std::string UF;
};

struct TretTransp : TGrupo<TretTransp> {
  Currency vServ;
  Currency vBCRet;
  Currency pICMSRet;
  Currency vICMSRet;
  std::string CFOP;
  int cMunFG = 0;
};

struct TveicTransp : TGrupo<TveicTransp> {
  std::string placa;
  std::string UF;
  std::string RNTC;
};

struct TreboqueCollectionItem : TGrupo<TreboqueCollectionItem> {
  std::string placa;
  std::string UF;
  std::string RNTC;
};
using TreboqueCollection = TOwnedCollection<TreboqueCollectionItem>;

struct TLacresCollectionItem : TGrupo<TLacresCollectionItem> {
  std::string nLacre;
};
using TLacresCollection = TOwnedCollection<TLacresCollectionItem>;

struct TVolCollectionItem : TGrupo<TVolCollectionItem> {
  int qVol = 0;
  std::string esp;
  std::string marca;
  std::string nVol;
  Currency pesoL;
  Currency pesoB;
  TLacresCollection Lacres;
};
using TVolCollection = TOwnedCollection<TVolCollectionItem>;

struct TTransp : TGrupo<TTransp> {
  TdfModalidadeFrete modFrete{};
  TTransporta Transporta;
  TretTransp retTransp;
  TveicTransp veicTransp;
  TVolCollection Vol;
  TreboqueCollection Reboque;
  std::string vagao;
  std::string balsa;
};

// ---- Y: billing ----
struct TFat : TGrupo<TFat> {
  std::string nFat;
  Currency vOrig;
  Currency vDesc;
  Currency vLiq;
};

struct TDupCollectionItem : TGrupo<TDupCollectionItem> {
  std::string nDup;
  TDateTime dVenc = 0;
  Currency vDup;
};
using TDupCollection = TOwnedCollection<TDupCollectionItem>;

struct TCobr : TGrupo<TCobr> {
  TFat Fat;
  TDupCollection Dup;
};

// ---- YA: payments ----
struct TpagCollectionItem : TGrupo<TpagCollectionItem> {
  TdfIndicadorPagamento indPag = TdfIndicadorPagamento::ipNenhum;
  TdfFormaPagamento tPag{};
  std::string xPag;
  Currency vPag;
  TtpIntegra tpIntegra{};
  std::string CNPJ;
  TdfBandeiraCartao tBand{};
  std::string cAut;
};

// The payments, with the change given (vTroco); copying copies vTroco too.
class TpagCollection : public TOwnedCollection<TpagCollectionItem> {
 public:
  Currency vTroco;
  void Assign(const TpagCollection& source) { *this = source; }
};

// ---- YB to ZX: closing groups ----
struct TinfIntermed : TGrupo<TinfIntermed> {
  std::string CNPJ;
  std::string idCadIntTran;
};

struct TobsContCollectionItem : TGrupo<TobsContCollectionItem> {
  std::string xCampo;
  std::string xTexto;
};
using TobsContCollection = TOwnedCollection<TobsContCollectionItem>;

struct TobsFiscoCollectionItem : TGrupo<TobsFiscoCollectionItem> {
  std::string xCampo;
  std::string xTexto;
};
using TobsFiscoCollection = TOwnedCollection<TobsFiscoCollectionItem>;

struct TprocRefCollectionItem : TGrupo<TprocRefCollectionItem> {
  std::string nProc;
  TdfIndicadorProcesso indProc{};
};
using TprocRefCollection = TOwnedCollection<TprocRefCollectionItem>;

struct TInfAdic : TGrupo<TInfAdic> {
  std::string infAdFisco;
  std::string infCpl;
  TobsContCollection obsCont;
  TobsFiscoCollection obsFisco;
  TprocRefCollection procRef;
};

struct TExporta : TGrupo<TExporta> {
  std::string UFembarq;
  std::string xLocEmbarq;
  std::string UFSaidaPais;
  std::string xLocExporta;
  std::string xLocDespacho;
};

struct TCompra : TGrupo<TCompra> {
  std::string xNEmp;
  std::string xPed;
  std::string xCont;
};

struct TForDiaCollectionItem : TGrupo<TForDiaCollectionItem> {
  int dia = 0;
  Currency qtde;
};
using TForDiaCollection = TOwnedCollection<TForDiaCollectionItem>;

struct TDeducCollectionItem : TGrupo<TDeducCollectionItem> {
  std::string xDed;
  Currency vDed;
};
using TDeducCollection = TOwnedCollection<TDeducCollectionItem>;

struct TCana : TGrupo<TCana> {
  std::string safra;
  std::string ref;
  TForDiaCollection fordia;
  double qTotMes = 0;
  double qTotAnt = 0;
  double qTotGer = 0;
  TDeducCollection deduc;
  Currency vFor;
  Currency vTotDed;
  Currency vLiqFor;
};

struct TinfRespTec : TGrupo<TinfRespTec> {
  std::string CNPJ;
  std::string xContato;
  std::string email;
  std::string fone;
  int idCSRT = 0;
  std::string hashCSRT;
};

// Filled when an NFC-e is signed; outside the signed part of the document.
struct TinfNFeSupl : TGrupo<TinfNFeSupl> {
  std::string qrCode;
  std::string urlChave;
};

// ---- what the document's text held beyond its groups ----
// Facts of a document read from a text that its groups cannot hold, so that writing it again
// gives back what was read. Empty for a document built in memory.
struct TLeituraNFe : TGrupo<TLeituraNFe> {
  bool Lida = false;  // the document came from a text
  // UTC offsets of dhEmi, dhSaiEnt, dhCont and the protocol's dhRecbto as read ("-02:00"), the last
  // also as the authority's answer gave it; an empty one takes the writer's time-zone rule.
  std::string FusoEmi, FusoSaiEnt, FusoCont, FusoRecbto;
  // Optional groups the text did not have, which the writer would otherwise make up.
  bool SemDest = false;
  bool SemEnderDest = false;
  std::set<int> ItensSemPIS;  // by item number
  std::set<int> ItensSemCOFINS;
  // Every leaf of infNFe as it stood in the text, written back wherever its value is unchanged.
  std::shared_ptr<const frame::TTextosLidos> Textos;
};

// The form of infNFe that the signature covers, set when the document is signed or read, and
// the Signature element as read. The writer keeps that form so that the signature stays valid,
// and leaves the signature out when infNFe is no longer what was signed.
struct TInfNFeAssinado : TGrupo<TInfNFeAssinado> {
  bool Registrado = false;  // the document was signed or read with its signature
  std::string Resumo;       // SHA-1 of the bytes of the signed infNFe text; empty: not comparable
  bool Identado = false;    // that text was written with line breaks
  std::string Signature;    // the Signature element as read, written back as it stands
  std::string DigestValue;  // the digest that element carries
};

// ---- the document ----
class TNFe {
 public:
  // Every group empty, version unset (reads 2), both addresses in BRASIL (1058), CRT regime normal.
  TNFe();
  TNFe(const TNFe& source);
  TNFe& operator=(const TNFe& source);
  ~TNFe();

  // Deep copy of every group, the signature values and the protocol included.
  void Assign(const TNFe& source);
  // Reads an NF-e XML text (UTF-8, or Windows-1252 when it is not valid UTF-8) into this
  // document with a reader of its own (TNFeR); its errors propagate and leave the document as it was.
  void SetXMLString(const std::string& xml);

  TInfNFe infNFe;
  TIde Ide;
  TEmit Emit;
  TAvulsa Avulsa;
  TDest Dest;
  TRetirada Retirada;
  TEntrega Entrega;
  TautXMLCollection autXML;
  TDetCollection Det;
  TTotal Total;
  TTransp Transp;
  TCobr Cobr;
  TpagCollection pag;
  TinfIntermed infIntermed;
  TInfAdic InfAdic;
  TExporta exporta;
  TCompra compra;
  TCana cana;
  TinfNFeSupl infNFeSupl;
  frame::TSignature signature;
  TProcNFe procNFe;
  TinfRespTec infRespTec;
  TLeituraNFe Leitura;
  TInfNFeAssinado infNFeAssinado;
};

// The UTC offset of the document's emission time: as read, else the rule's (the process-wide one when
// none is given) for the issuer's state.
std::string FusoDaEmissao(const TNFe& n, const frame::TTimeZoneConf* conf = nullptr);
// The protocol's receipt time in the zone of the emission time, so that both print alike: an
// authority that answered with another offset is converted.
TDateTime RecebimentoNoFusoDaEmissao(const TNFe& n, const frame::TTimeZoneConf* conf = nullptr);

}  // namespace edoc::nfe
