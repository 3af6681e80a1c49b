// The CF-e reader.
#include "edoc/sat/TCFeR.h"

#include "edoc/frame/TLeitor.h"
#include "edoc/frame/dfConversao.h"
#include "edoc/sat/CFeLeitura.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::sat::cfe {

namespace rtl = platform::rtl;
using frame::TdfTipoCampo;
using leitura::Inteiro;
using leitura::Moeda;
using leitura::Texto;

namespace {

constexpr std::size_t npos = std::string::npos;

// Puts the reader's whole text back when the item being read leaves, also on an exception.
class TextoDoItem {
 public:
  // The whole text is moved into arquivo_ and not copied, so until the destructor runs l.Arquivo
  // holds the item alone. References to l.Arquivo taken earlier see the item's text during that
  // time.
  TextoDoItem(frame::TLeitor& l, std::string item) : l_(l), arquivo_(std::move(l.Arquivo)) {
    l_.Arquivo = std::move(item);
  }
  ~TextoDoItem() { l_.Arquivo = std::move(arquivo_); }
  TextoDoItem(const TextoDoItem&) = delete;
  TextoDoItem& operator=(const TextoDoItem&) = delete;

 private:
  frame::TLeitor& l_;
  std::string arquivo_;
};

// The four characters that XML counts as white space.
bool EhBranco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The next item's start tag from `de`: "<det", blanks, "nItem", blanks, "="; npos when none.
std::size_t AcharItem(const std::string& texto, std::size_t de = 0) {
  // Each "<det" is only a candidate. One that fails a check below is passed over and the search
  // goes on one character later.
  for (std::size_t p = texto.find("<det", de); p != npos; p = texto.find("<det", p + 1)) {
    std::size_t q = p + 4;
    // A blank must follow the name, which rules out longer names that begin with "det".
    if (q >= texto.size() || !EhBranco(texto[q])) continue;
    while (q < texto.size() && EhBranco(texto[q])) ++q;
    // nItem has to be the first attribute; a tag with another attribute before it is not
    // recognised as an item.
    if (texto.compare(q, 5, "nItem") != 0) continue;
    q += 5;
    while (q < texto.size() && EhBranco(texto[q])) ++q;
    // The answer is the position of "<", so text cut from there includes the start tag that
    // NumeroDoItem needs.
    if (q < texto.size() && texto[q] == '=') return p;
  }
  return npos;
}

// The quoted value after "nItem=" (either quote, blanks around "="), as an integer; raises
// EConvertError otherwise.
int NumeroDoItem(const std::string& item) {
  // The item text begins with the tag AcharItem matched, so the first "nItem" is the attribute and
  // not something in the content. <det nItem = '12'> gives 12.
  std::size_t p = item.find("nItem");
  std::string numero;
  if (p != npos) {
    p += 5;
    while (p < item.size() && EhBranco(item[p])) ++p;
    if (p < item.size() && item[p] == '=') ++p;
    while (p < item.size() && EhBranco(item[p])) ++p;
    if (p < item.size() && (item[p] == '"' || item[p] == '\'')) {
      // The closing quote must be the same character as the opening one. If it is missing, the
      // number stays empty and the conversion below raises.
      const std::size_t fim = item.find(item[p], p + 1);
      if (fim != npos) numero = item.substr(p + 1, fim - p - 1);
    }
  }
  return rtl::StrToInt(numero);
}

}  // namespace

TCFeR::TCFeR(TCFe& AOwner) : cfe_(AOwner), leitor_(std::make_unique<frame::TLeitor>()) {}

TCFeR::~TCFeR() = default;

bool TCFeR::LerXml() {
  // A text with the device's serial number replaces the model entirely. Without it only
  // ClearSessao runs, and what that leaves in place remains wherever the text gives no value. The
  // tag is matched literally.
  if (leitor_->Arquivo.find("<nserieSAT>") != npos)
    cfe_.Clear();
  else
    cfe_.ClearSessao();
  // This goes first because the layout version it sets decides whether LerItem reads CEST and
  // where LerObservacoes looks.
  LerInfCFe();
  LerIde();
  LerEmit();
  LerDestEntrega();
  LerItens();
  LerTotal();
  LerPgto();
  LerObservacoes();
  leitura::LerAssinatura(*leitor_, cfe_.signature);
  return true;
}

// An attribute that is missing or no number leaves its field as the clearing in LerXml left it, so
// none of them is forced to zero.
void TCFeR::LerInfCFe() {
  frame::TLeitor& l = *leitor_;
  if (l.rExtrai(1, "infCFe").empty()) return;
  TInfCFe& inf = cfe_.infCFe;
  inf.ID = leitura::ChaveDoId(l.rAtributo("Id").AsString());
  double v = 0;
  if (leitura::AtributoDecimal(l, "versao", v)) inf.versao = Currency::FromDouble(v);
  int sb = 0;
  if (rtl::TryStrToInt(rtl::Trim(l.rAtributo("versaoSB").AsString()), sb)) inf.versaoSB = sb;
  if (leitura::AtributoDecimal(l, "versaoDadosEnt", v)) inf.versaoDadosEnt = Currency::FromDouble(v);
}

void TCFeR::LerIde() {
  frame::TLeitor& l = *leitor_;
  if (l.rExtrai(1, "ide").empty()) return;
  leitura::LerIdentificacao(l, cfe_.ide);
  bool ok = false;
  const std::string tpAmb = Texto(l, "tpAmb");
  // A document without the element counts as production; a code that is present goes to the
  // converter, whose success flag is not examined.
  cfe_.ide.tpAmb = tpAmb.empty() ? TdfTipoAmbiente::taProducao : frame::StrToTipoAmbiente(ok, tpAmb);
}

// The three tax codes are replaced only when their element has text, so values that survived
// ClearSessao are not overwritten by a conversion of nothing.
void TCFeR::LerEmit() {
  frame::TLeitor& l = *leitor_;
  if (l.rExtrai(1, "emit").empty()) return;
  TEmit& e = cfe_.Emit;
  leitura::LerEmitente(l, e);
  bool ok = false;
  std::string codigo = Texto(l, "cRegTrib");
  if (!codigo.empty()) e.cRegTrib = frame::StrToRegTrib(ok, codigo);
  codigo = Texto(l, "cRegTribISSQN");
  if (!codigo.empty()) e.cRegTribISSQN = frame::StrToRegTribISSQN(ok, codigo);
  codigo = Texto(l, "indRatISSQN");
  if (!codigo.empty()) e.indRatISSQN = frame::StrToIndRatISSQN(ok, codigo);
}

// Either group may be absent; its fields then keep the state that the clearing left.
void TCFeR::LerDestEntrega() {
  frame::TLeitor& l = *leitor_;
  if (!l.rExtrai(1, "dest").empty()) {
    cfe_.Dest.CNPJCPF = l.rCampoCNPJCPF();
    cfe_.Dest.xNome = Texto(l, "xNome");
  }
  if (!l.rExtrai(1, "entrega").empty()) {
    TEntrega& e = cfe_.Entrega;
    e.xLgr = Texto(l, "xLgr");
    e.nro = Texto(l, "nro");
    e.xCpl = Texto(l, "xCpl");
    e.xBairro = Texto(l, "xBairro");
    e.xMun = Texto(l, "xMun");
    e.UF = Texto(l, "UF");
  }
}

void TCFeR::LerItens() {
  frame::TLeitor& l = *leitor_;
  // The items lie between the first item and the totals; each is read from its own text, so that
  // no look-up reaches into another item.
  const std::string& texto = l.Arquivo;
  const std::size_t inicio = AcharItem(texto);
  const std::size_t total = texto.find("<total");
  // Without an item, or without totals after the first one, no items are read and no error is
  // raised.
  if (inicio == npos || total == npos || total < inicio) return;
  // The region must be a copy: texto refers to l.Arquivo, whose content TextoDoItem exchanges for
  // a single item during the loop.
  std::string regiao = texto.substr(inicio, total - inicio);
  // Each item is cut out of the region once copied, so what followed it now starts at p and the
  // search resumes there without skipping anything.
  for (std::size_t p = AcharItem(regiao); p != npos; p = AcharItem(regiao, p)) {
    const std::size_t fim = regiao.find("</det>", p);
    // The 6 is the length of "</det>", so the end tag stays with its item. Without an end tag the
    // rest of the region counts as one item.
    const std::size_t corte = fim == npos ? regiao.size() : fim + 6;
    std::string item = regiao.substr(p, corte - p);
    regiao.erase(p, corte - p);
    // The number is parsed before the text is moved into the guard, and before New, so a bad
    // number raises without leaving an empty item in Det.
    const int nItem = NumeroDoItem(item);
    // From here to the end of the pass the reader sees only this item; the destructor restores the
    // whole document, which the groups read after the items need.
    TextoDoItem noItem(l, std::move(item));
    TDetCollectionItem& det = *cfe_.Det.New();
    det.nItem = nItem;
    LerItem(det);
  }
}

// Works on l.Arquivo as LerItens has set it, holding one item. It must not be called with the
// whole document there, or the level 1 look-ups could find another item's groups.
void TCFeR::LerItem(TDetCollectionItem& det) {
  frame::TLeitor& l = *leitor_;
  l.rExtrai(1, "det");
  // Read while det is the selected group; extracting prod below changes where look-ups search.
  det.infAdProd = Texto(l, "infAdProd");
  if (!l.rExtrai(1, "prod").empty()) {
    TProd& p = det.Prod;
    p.cProd = Texto(l, "cProd");
    p.cEAN = Texto(l, "cEAN");
    p.xProd = Texto(l, "xProd");
    p.NCM = Texto(l, "NCM");
    // Below layout 0.08 the element is not looked up, so CEST stays empty even if the text has
    // one.
    if (cfe_.infCFe.versao >= VersaoCFe(8)) p.CEST = Texto(l, "CEST");
    p.CFOP = Texto(l, "CFOP");
    p.uCom = Texto(l, "uCom");
    p.qCom = Moeda(l, "qCom");
    // Read with the ten-decimal field type into a double, since Moeda's Currency would keep only
    // four.
    p.vUnCom = l.rCampo(TdfTipoCampo::tcDe10, "vUnCom").AsFloat();
    p.vProd = Moeda(l, "vProd");
    bool ok = false;
    p.indRegra = frame::StrToIndRegra(ok, Texto(l, "indRegra"));
    p.vDesc = Moeda(l, "vDesc");
    p.vOutro = Moeda(l, "vOutro");
    p.vItem = Moeda(l, "vItem");
    p.vRatDesc = Moeda(l, "vRatDesc");
    p.vRatAcr = Moeda(l, "vRatAcr");
    // No element for fuel is read; it is derived from the calculation rule, where truncation marks
    // a fuel item.
    p.EhCombustivel = p.indRegra == TdfindRegra::irTruncamento;
    // These level 2 groups lie inside prod and become the selected group, so prod's own fields
    // have to be read before the loop. The name is an attribute, the text an element.
    for (int n = 1; !l.rExtrai(2, "obsFiscoDet", "", n).empty(); ++n) {
      TobsFiscoDetCollectionItem& obs = *p.obsFiscoDet.New();
      obs.xCampoDet = l.rAtributo("xCampoDet").AsString();
      obs.xTextoDet = Texto(l, "xTextoDet");
    }
  }
  if (!l.rExtrai(1, "imposto").empty()) LerImposto(det.Imposto);
}

// The tax groups share element names such as CST, vBC and qBCProd. Each is therefore extracted
// before its fields are read, and a value always comes from the group selected last. Absent groups
// keep the new item's defaults.
void TCFeR::LerImposto(TImposto& i) {
  frame::TLeitor& l = *leitor_;
  bool ok = false;
  // Belongs to imposto directly, so it is read before any of the inner groups is selected.
  i.vItem12741 = Moeda(l, "vItem12741");
  if (!l.rExtrai(2, "ICMS").empty()) {
    i.ICMS.orig = frame::StrToOrigemMercadoria(ok, Texto(l, "Orig"));
    i.ICMS.CST = frame::StrToCSTIcms(ok, Texto(l, "CST"));
    const int csosn = Inteiro(l, "CSOSN");
    // Inteiro gives 0 for an absent element, which is passed on as an empty text and not as the
    // code "0"; 102 becomes "102".
    i.ICMS.CSOSN = frame::StrToCSOSNIcms(ok, csosn == 0 ? std::string() : std::to_string(csosn));
    i.ICMS.pICMS = Moeda(l, "pICMS");
    i.ICMS.vICMS = Moeda(l, "vICMS");
  }
  if (!l.rExtrai(2, "PIS").empty()) {
    i.PIS.CST = frame::StrToCstPis(ok, Texto(l, "CST"));
    i.PIS.vBC = Moeda(l, "vBC");
    i.PIS.pPIS = Moeda(l, "pPIS");
    i.PIS.vPIS = Moeda(l, "vPIS");
    i.PIS.qBCProd = Moeda(l, "qBCProd");
    i.PIS.vAliqProd = Moeda(l, "vAliqProd");
  }
  if (!l.rExtrai(2, "PISST").empty()) {
    i.PISST.vBc = Moeda(l, "vBC");
    i.PISST.pPis = Moeda(l, "pPIS");
    i.PISST.qBCProd = Moeda(l, "qBCProd");
    i.PISST.vAliqProd = Moeda(l, "vAliqProd");
    i.PISST.vPIS = Moeda(l, "vPIS");
  }
  if (!l.rExtrai(2, "COFINS").empty()) {
    i.COFINS.CST = frame::StrToCstCofins(ok, Texto(l, "CST"));
    i.COFINS.vBC = Moeda(l, "vBC");
    i.COFINS.pCOFINS = Moeda(l, "pCOFINS");
    i.COFINS.qBCProd = Moeda(l, "qBCProd");
    i.COFINS.vAliqProd = Moeda(l, "vAliqProd");
    i.COFINS.vCOFINS = Moeda(l, "vCOFINS");
  }
  if (!l.rExtrai(2, "COFINSST").empty()) {
    i.COFINSST.vBC = Moeda(l, "vBC");
    i.COFINSST.pCOFINS = Moeda(l, "pCOFINS");
    i.COFINSST.qBCProd = Moeda(l, "qBCProd");
    i.COFINSST.vAliqProd = Moeda(l, "vAliqProd");
    i.COFINSST.vCOFINS = Moeda(l, "vCOFINS");
  }
  if (!l.rExtrai(2, "ISSQN").empty()) {
    TISSQN& s = i.ISSQN;
    s.vDeducISSQN = Moeda(l, "vDeducISSQN");
    s.vBC = Moeda(l, "vBC");
    s.vAliq = Moeda(l, "vAliq");
    s.vISSQN = Moeda(l, "vISSQN");
    s.cMunFG = Inteiro(l, "cMunFG");
    s.cListServ = Texto(l, "cListServ");
    s.cServTribMun = Texto(l, "cServTribMun");
    s.cNatOp = Inteiro(l, "cNatOp");
    // Going through an integer normalises the code: "01" becomes "1", and an absent element
    // becomes "0".
    s.indIncFisc = frame::StrToIndIncentivo(ok, std::to_string(Inteiro(l, "indIncFisc")));
  }
}

void TCFeR::LerTotal() {
  frame::TLeitor& l = *leitor_;
  if (l.rExtrai(1, "total").empty()) return;
  TTotal& t = cfe_.Total;
  // The coupon totals sit directly in total, so they are read before the groups inside it are
  // selected.
  t.vCFe = Moeda(l, "vCFe");
  t.vCFeLei12741 = Moeda(l, "vCFeLei12741");
  if (!l.rExtrai(2, "ICMSTot").empty()) {
    t.ICMSTot.vICMS = Moeda(l, "vICMS");
    t.ICMSTot.vProd = Moeda(l, "vProd");
    t.ICMSTot.vDesc = Moeda(l, "vDesc");
    t.ICMSTot.vPIS = Moeda(l, "vPIS");
    t.ICMSTot.vCOFINS = Moeda(l, "vCOFINS");
    t.ICMSTot.vPISST = Moeda(l, "vPISST");
    t.ICMSTot.vCOFINSST = Moeda(l, "vCOFINSST");
    t.ICMSTot.vOutro = Moeda(l, "vOutro");
  }
  // This group repeats names found in ICMSTot, such as vPIS and vCOFINS; selecting it first keeps
  // the service totals apart from the goods totals.
  if (!l.rExtrai(2, "ISSQNtot").empty()) {
    t.ISSQNtot.vBC = Moeda(l, "vBC");
    t.ISSQNtot.vISS = Moeda(l, "vISS");
    t.ISSQNtot.vPIS = Moeda(l, "vPIS");
    t.ISSQNtot.vCOFINS = Moeda(l, "vCOFINS");
    t.ISSQNtot.vPISST = Moeda(l, "vPISST");
    t.ISSQNtot.vCOFINSST = Moeda(l, "vCOFINSST");
  }
  if (!l.rExtrai(2, "DescAcrEntr").empty()) {
    t.DescAcrEntr.vDescSubtot = Moeda(l, "vDescSubtot");
    t.DescAcrEntr.vAcresSubtot = Moeda(l, "vAcresSubtot");
  }
}

void TCFeR::LerPgto() {
  frame::TLeitor& l = *leitor_;
  if (l.rExtrai(1, "pgto").empty()) return;
  // The change is read before the loop, which moves the selection to the single MP groups.
  cfe_.Pagto.vTroco = Moeda(l, "vTroco");
  bool ok = false;
  // n asks for the nth MP group within pgto; the first empty answer ends the list before another
  // payment is added.
  for (int n = 1; !l.rExtrai(2, "MP", "", n).empty(); ++n) {
    TMPCollectionItem& mp = *cfe_.Pagto.New();
    mp.cMP = frame::StrToCodigoMP(ok, Texto(l, "cMP"));
    mp.vMP = Moeda(l, "vMP");
    mp.cAdmC = Inteiro(l, "cAdmC");
  }
}

// The place of the observations depends on the layout: inside infAdic up to 0.07, outside it from
// 0.08. A version still at 0 counts as the older layout.
void TCFeR::LerObservacoes() {
  frame::TLeitor& l = *leitor_;
  std::string xCampo, xTexto;
  if (!l.rExtrai(1, "infAdic").empty()) {
    cfe_.InfAdic.infCpl = Texto(l, "infCpl");
    if (cfe_.infCFe.versao <= VersaoCFe(7)) {
      for (int n = 1; leitura::LerObsFisco(l, 2, n, xCampo, xTexto); ++n) {
        // Older observations go into both collections, so code that uses the coupon's own list
        // finds them whichever layout was read.
        for (TobsFiscoCollection* lista : {&cfe_.InfAdic.obsFisco, &cfe_.obsFisco}) {
          TobsFiscoCollectionItem& obs = *lista->New();
          obs.xCampo = xCampo;
          obs.xTexto = xTexto;
        }
      }
    }
  }
  // This stands outside the infAdic check because the newer observations do not depend on that
  // group being present. The level passed is 1 here, against 2 for those nested in infAdic.
  if (cfe_.infCFe.versao >= VersaoCFe(8)) {
    for (int n = 1; leitura::LerObsFisco(l, 1, n, xCampo, xTexto); ++n) {
      TobsFiscoCollectionItem& obs = *cfe_.obsFisco.New();
      obs.xCampo = xCampo;
      obs.xTexto = xTexto;
    }
  }
}

}  // namespace edoc::sat::cfe
