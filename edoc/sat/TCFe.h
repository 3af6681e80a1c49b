// The CF-e (the SAT fiscal coupon, model 59) held in memory: filled by the sale's closing before
// it goes to the SAT or MF-e, written as the device receives it (GerarXML), filled again from the
// signed XML the device returns (SetXMLString) and read by the extract printers. Between sales
// only the parts that change per sale are emptied (ClearSessao); the store's fixed data stays.
// Money, quantities and rates are 4-decimal Currency, the unit price a double; texts are UTF-8.
#pragma once

#include <string>

#include "edoc/frame/TOwnedCollection.h"
#include "edoc/frame/TSignature.h"
#include "edoc/frame/dfConversao.h"
#include "edoc/sat/CFeDocumento.h"
#include "platform/rtl/Currency.h"

namespace edoc::sat::cfe {

using platform::rtl::Currency;
using frame::TOwnedCollection;
using frame::TdfCodigoMP;
using frame::TdfCSOSNIcms;
using frame::TdfCstCofins;
using frame::TdfCSTIcms;
using frame::TdfCstPis;
using frame::TdfindIncentivo;
using frame::TdfindRatISSQN;
using frame::TdfindRegra;
using frame::TdfOrigemMercadoria;
using frame::TdfRegTrib;
using frame::TdfRegTribISSQN;
using frame::TdfTipoAmbiente;

// Every group's Clear gives the values a new group has.
template <class T>
struct TGrupoCFe {
  void Clear() { static_cast<T&>(*this) = T{}; }
  friend bool operator==(const TGrupoCFe&, const TGrupoCFe&) = default;
};

// Layout version 0.07, 0.08 ... as the 4-decimal value the model holds.
inline constexpr Currency VersaoCFe(int centesimos) { return Currency::FromRaw(centesimos * 100); }

struct TInfCFe : TGrupoCFe<TInfCFe> {
  Currency versao;          // layout of a complete CF-e, 0.07 ...
  Currency versaoDadosEnt;  // layout of what the application sends
  int versaoSB = 0;         // SAT software version
  std::string ID;           // the 44-digit access key, without the "CFe" prefix
  friend bool operator==(const TInfCFe&, const TInfCFe&) = default;
};

struct Tide : TIdentificacaoCFe {
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taHomologacao;

  // The fixed part (tpAmb with it, back to homologation) and then ClearSessao.
  void Clear() {
    TIdentificacaoCFe::Clear();
    tpAmb = TdfTipoAmbiente::taHomologacao;
  }
  friend bool operator==(const Tide&, const Tide&) = default;
};

struct TenderEmit : TGrupoCFe<TenderEmit> {
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  std::string xMun;
  int CEP = 0;
  friend bool operator==(const TenderEmit&, const TenderEmit&) = default;
};

struct TEmit : TGrupoCFe<TEmit> {
  std::string CNPJ;
  std::string xNome;
  std::string xFant;
  TenderEmit EnderEmit;
  std::string IE;
  std::string IM;
  TdfRegTrib cRegTrib = TdfRegTrib::RTSimplesNacional;
  TdfRegTribISSQN cRegTribISSQN = TdfRegTribISSQN::RTISSNenhum;
  TdfindRatISSQN indRatISSQN = TdfindRatISSQN::irSim;
  friend bool operator==(const TEmit&, const TEmit&) = default;
};

struct TDest : TGrupoCFe<TDest> {
  std::string CNPJCPF;  // CNPJ or CPF digits
  std::string xNome;
  friend bool operator==(const TDest&, const TDest&) = default;
};

struct TEntrega : TGrupoCFe<TEntrega> {
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  std::string xMun;
  std::string UF;
  friend bool operator==(const TEntrega&, const TEntrega&) = default;
};

struct TobsFiscoDetCollectionItem {
  std::string xCampoDet;
  std::string xTextoDet;
  friend bool operator==(const TobsFiscoDetCollectionItem&, const TobsFiscoDetCollectionItem&) = default;
};
using TobsFiscoDetCollection = TOwnedCollection<TobsFiscoDetCollectionItem>;

struct TProd : TGrupoCFe<TProd> {
  std::string cProd;
  std::string cEAN;
  std::string xProd;
  std::string NCM;
  std::string CEST;
  std::string CFOP;
  std::string uCom;
  bool EhCombustivel = false;  // fuel: unit price with 3 decimals, truncation rule
  Currency qCom;
  double vUnCom = 0;
  Currency vProd;
  TdfindRegra indRegra = TdfindRegra::irArredondamento;
  Currency vDesc;
  Currency vOutro;
  Currency vItem;
  Currency vRatDesc;
  Currency vRatAcr;
  TobsFiscoDetCollection obsFiscoDet;
  friend bool operator==(const TProd&, const TProd&) = default;
};

struct TICMS : TGrupoCFe<TICMS> {
  TdfOrigemMercadoria orig = TdfOrigemMercadoria::oeNacional;
  TdfCSTIcms CST = TdfCSTIcms::cst00;
  TdfCSOSNIcms CSOSN = TdfCSOSNIcms::csosnVazio;
  Currency pICMS;
  Currency vICMS;
  friend bool operator==(const TICMS&, const TICMS&) = default;
};

struct TPIS : TGrupoCFe<TPIS> {
  TdfCstPis CST = TdfCstPis::pis01;
  Currency vBC;
  Currency pPIS;
  Currency vPIS;
  Currency qBCProd;
  Currency vAliqProd;
  friend bool operator==(const TPIS&, const TPIS&) = default;
};

struct TPISST : TGrupoCFe<TPISST> {
  Currency vBc;
  Currency pPis;
  Currency qBCProd;
  Currency vAliqProd;
  Currency vPIS;
  friend bool operator==(const TPISST&, const TPISST&) = default;
};

struct TCOFINS : TGrupoCFe<TCOFINS> {
  TdfCstCofins CST = TdfCstCofins::cof01;
  Currency vBC;
  Currency pCOFINS;
  Currency vCOFINS;
  Currency vAliqProd;
  Currency qBCProd;
  friend bool operator==(const TCOFINS&, const TCOFINS&) = default;
};

struct TCOFINSST : TGrupoCFe<TCOFINSST> {
  Currency vBC;
  Currency pCOFINS;
  Currency qBCProd;
  Currency vAliqProd;
  Currency vCOFINS;
  friend bool operator==(const TCOFINSST&, const TCOFINSST&) = default;
};

struct TISSQN : TGrupoCFe<TISSQN> {
  Currency vDeducISSQN;
  Currency vBC;
  Currency vAliq;
  Currency vISSQN;
  int cMunFG = 0;  // IBGE municipality of the taxable event
  std::string cListServ;
  std::string cServTribMun;
  int cNatOp = 0;  // above 0: a service item (ISSQN instead of ICMS)
  TdfindIncentivo indIncFisc = TdfindIncentivo::iiNao;
  friend bool operator==(const TISSQN&, const TISSQN&) = default;
};

struct TImposto : TGrupoCFe<TImposto> {
  Currency vItem12741;  // approximate taxes of the item
  TICMS ICMS;
  TPIS PIS;
  TPISST PISST;
  TCOFINS COFINS;
  TCOFINSST COFINSST;
  TISSQN ISSQN;
  friend bool operator==(const TImposto&, const TImposto&) = default;
};

struct TDetCollectionItem : TGrupoCFe<TDetCollectionItem> {
  int nItem = 0;
  TProd Prod;
  TImposto Imposto;
  std::string infAdProd;
  friend bool operator==(const TDetCollectionItem&, const TDetCollectionItem&) = default;
};
using TDetCollection = TOwnedCollection<TDetCollectionItem>;

struct TICMSTot : TGrupoCFe<TICMSTot> {
  Currency vICMS;
  Currency vProd;
  Currency vDesc;
  Currency vPIS;
  Currency vCOFINS;
  Currency vPISST;
  Currency vCOFINSST;
  Currency vOutro;
  friend bool operator==(const TICMSTot&, const TICMSTot&) = default;
};

struct TISSQNtot : TGrupoCFe<TISSQNtot> {
  Currency vBC;
  Currency vISS;
  Currency vPIS;
  Currency vCOFINS;
  Currency vPISST;
  Currency vCOFINSST;
  friend bool operator==(const TISSQNtot&, const TISSQNtot&) = default;
};

struct TDescAcrEntr : TGrupoCFe<TDescAcrEntr> {
  Currency vDescSubtot;   // discount on the subtotal
  Currency vAcresSubtot;  // surcharge on the subtotal
  friend bool operator==(const TDescAcrEntr&, const TDescAcrEntr&) = default;
};

struct TTotal : TGrupoCFe<TTotal> {
  TICMSTot ICMSTot;
  Currency vCFe;  // total of the coupon
  TISSQNtot ISSQNtot;
  TDescAcrEntr DescAcrEntr;
  Currency vCFeLei12741;  // approximate taxes of the coupon
  friend bool operator==(const TTotal&, const TTotal&) = default;
};

struct TMPCollectionItem {
  TdfCodigoMP cMP = TdfCodigoMP::mpDinheiro;
  Currency vMP;
  int cAdmC = 0;  // card acquirer code
  friend bool operator==(const TMPCollectionItem&, const TMPCollectionItem&) = default;
};

// The payments and the change.
class TMPCollection : public TOwnedCollection<TMPCollectionItem> {
 public:
  Currency vTroco;
  // Frees the payments and sets vTroco to 0.
  void Clear() {
    TOwnedCollection::Clear();
    vTroco = Currency();
  }
  friend bool operator==(const TMPCollection& a, const TMPCollection& b) {
    return a.vTroco == b.vTroco && static_cast<const TOwnedCollection&>(a) == static_cast<const TOwnedCollection&>(b);
  }
};

struct TobsFiscoCollectionItem {
  std::string xCampo;
  std::string xTexto;
  friend bool operator==(const TobsFiscoCollectionItem&, const TobsFiscoCollectionItem&) = default;
};
using TobsFiscoCollection = TOwnedCollection<TobsFiscoCollectionItem>;

struct TInfAdic : TGrupoCFe<TInfAdic> {
  std::string infCpl;            // lines separated by a lone CR
  TobsFiscoCollection obsFisco;  // observations of layouts up to 0.07
  friend bool operator==(const TInfAdic&, const TInfAdic&) = default;
};

class TCFe : public TDocumentoCFe {
 public:
  // Every group empty, the writer options at their defaults.
  TCFe();
  ~TCFe() override;

  // Copies every group, the signature values, XMLOriginal, NomeArquivo and the options.
  void Assign(const TCFe& origem);

  // The versions and key, the fixed part of ide and the emitter, then ClearSessao.
  void Clear();
  // XMLOriginal, NomeArquivo, the per-sale part of ide, buyer, delivery, items, totals,
  // payments and change, additional information, both observation lists and the signature.
  // What stays: infCFe, cUF, modelo, nserieSAT, tpAmb, CNPJ, signAC, numeroCaixa, Emit, options.
  void ClearSessao();

  // Fills the model from an INI file name or INI text (a text with line breaks). The model is not
  // cleared first. A missing file or an INI text without sections raises platform::rtl::Exception
  // ("Arquivo: <name> não encontrado.", "String INI informada não é válida.") before anything
  // is read; any failure while the values are read clears the model and answers false.
  bool LoadFromIni(const std::string& IniArquivoOuString);

  TInfCFe infCFe;
  Tide ide;
  TEmit Emit;
  TDest Dest;
  TEntrega Entrega;
  TDetCollection Det;
  TTotal Total;
  TMPCollection Pagto;
  TInfAdic InfAdic;
  TobsFiscoCollection obsFisco;  // document-level observations (layout 0.08)
  frame::TSignature signature;

  bool AjustarTagNro = true;  // writer option: pad 1- or 2-digit address numbers to 3 digits

 protected:
  std::string Escrever(bool ApenasTagsAplicacao) override;
  void Ler(const std::string& texto) override;
};

}  // namespace edoc::sat::cfe

namespace edoc::sat {
using cfe::TCFe;
}  // namespace edoc::sat
