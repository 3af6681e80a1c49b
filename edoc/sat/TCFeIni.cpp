// The CF-e's INI form: a sale handed over as sections and keys. Most values have a descriptive
// key and the element's own name; where several keys name one field the last one present wins.
#include <cmath>
#include <initializer_list>

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/frame/dfConversao.h"
#include "edoc/sat/TCFe.h"
#include "platform/rtl/MemIniFile.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::sat::cfe {

namespace rtl = platform::rtl;

namespace {

using Chaves = std::initializer_list<std::string_view>;

// A read-only view of the INI file that adds alternative keys and defaults. It keeps a reference,
// so the file object must outlive it.
class Ini {
 public:
  explicit Ini(const rtl::TMemIniFile& ini) : ini_(ini) {}

  bool Existe(std::string_view secao) const { return ini_.SectionExists(secao); }
  bool Tem(std::string_view secao, std::string_view chave) const { return ini_.ValueExists(secao, chave); }
  // The number readers use this to tell an absent value, which takes the default, from one that is
  // present but unreadable.
  bool TemAlguma(std::string_view secao, Chaves chaves) const {
    for (std::string_view c : chaves)
      if (Tem(secao, c)) return true;
    return false;
  }

  // The value of the last key present, else the default.
  std::string Texto(std::string_view secao, Chaves chaves, std::string_view padrao) const {
    // The loop does not stop at the first match. With Codigo=10 and cProd=20 the answer for
    // {"Codigo", "cProd"} is "20", and a later key that is present but empty replaces an earlier
    // value with "".
    std::string r(padrao);
    for (std::string_view c : chaves)
      if (Tem(secao, c)) r = ini_.ReadString(secao, c, "");
    return r;
  }
  int Inteiro(std::string_view secao, Chaves chaves, int padrao) const {
    // Absent keys and text that is no integer both give the default, unlike Moeda and Real, where
    // unreadable text gives 0.
    if (!TemAlguma(secao, chaves)) return padrao;
    return rtl::StrToIntDef(rtl::Trim(Texto(secao, chaves, "")), padrao);
  }
  // "." or "," as the separator; a text that is no number gives 0, a number money cannot hold
  // raises EConvertError.
  Currency Moeda(std::string_view secao, Chaves chaves, Currency padrao) const {
    // The default is for absent keys only: a key present with no value gives 0. "1,5" becomes
    // "1.5", while "1.234,56" becomes "1.234.56", which is no number and also gives 0, so amounts
    // must come without a thousands separator.
    if (!TemAlguma(secao, chaves)) return padrao;
    std::string t = rtl::Trim(Texto(secao, chaves, ""));
    for (char& c : t)
      if (c == ',') c = '.';
    Currency v;
    // The direct conversion is tried first because it avoids binary rounding. The route through
    // double is left for numbers that it does not accept, and there FromDouble decides whether the
    // amount fits.
    if (rtl::TryStrToCurr(t, v, rtl::TFormatSettings::Invariant())) return v;
    double d = 0;
    if (!rtl::TryStrToFloat(t, d, rtl::TFormatSettings::Invariant())) return Currency();
    return Currency::FromDouble(d);
  }
  // Used where four decimals are not enough. Unreadable text, infinities and NaN all give 0, so
  // callers get a finite number as long as their default is one.
  double Real(std::string_view secao, Chaves chaves, double padrao) const {
    if (!TemAlguma(secao, chaves)) return padrao;
    std::string t = rtl::Trim(Texto(secao, chaves, ""));
    for (char& c : t)
      if (c == ',') c = '.';
    double d = 0;
    if (!rtl::TryStrToFloat(t, d, rtl::TFormatSettings::Invariant()) || !std::isfinite(d)) return 0;
    return d;
  }

 private:
  const rtl::TMemIniFile& ini_;
};

// Numbered sections use three digits: "Produto" and 1 give "Produto001".
std::string Secao(std::string_view nome, int n) { return std::string(nome) + frame::NumeroComZeros(n, 3); }

// The default is a code in text form and passes through the same converter as a value from the
// file. The success flag is not passed on, so an unknown code raises no error here and yields
// whatever StrTo answers for it.
template <class E>
E Codigo(const Ini& ini, std::string_view secao, Chaves chaves, const std::string& padrao,
         E (*StrTo)(bool&, std::string_view)) {
  bool ok = false;
  return StrTo(ok, ini.Texto(secao, chaves, padrao));
}

// The defaults are the model's present values, so a key that is absent leaves what was configured
// before the load. Items and totals work differently: there an absent key means zero or empty.
void LerIdentificacao(const Ini& ini, TCFe& cfe) {
  TInfCFe& inf = cfe.infCFe;
  // Read ahead of everything else because LerAdicionais later chooses the observations' collection
  // by this version.
  inf.versaoDadosEnt = ini.Moeda("infCFe", {"versao"}, inf.versaoDadosEnt);

  Tide& ide = cfe.ide;
  constexpr std::string_view s = "Identificacao";
  // The state is settled in steps: UF from the Emitente section, else the state of the present
  // cUF. Its code is then only the default, so an explicit cUF key wins. UF=SP alone gives 35.
  const std::string uf = ini.Texto("Emitente", {"UF"}, frame::CodigoUFToUF(ide.cUF));
  ide.cUF = ini.Inteiro(s, {"cUF"}, frame::UFToCodigoUF(uf));
  ide.cNF = ini.Inteiro(s, {"Codigo", "cNF"}, ide.cNF);
  ide.modelo = ini.Inteiro(s, {"Modelo", "mod"}, ide.modelo);
  ide.nserieSAT = ini.Inteiro(s, {"nserieSAT"}, ide.nserieSAT);
  ide.nCFe = ini.Inteiro(s, {"nNF", "nCFe"}, ide.nCFe);
  TDateTime lida = 0;
  // When dhEmi is present the separate keys are not consulted, even if its text is no valid date
  // and time; the model then keeps the moment it had.
  if (ini.Tem(s, "dhEmi")) {
    // Date and time in one key: "dd/mm/yyyy hh:nn:ss".
    if (rtl::TryStrToDateTime(rtl::Trim(ini.Texto(s, {"dhEmi"}, "")), lida)) ide.SetDataHoraEmissao(lida);
  } else {
    // Date and time are set independently, so a file with only one of them, or with one
    // unreadable, changes just the other part.
    if (ini.TemAlguma(s, {"Emissao", "dEmi"}) && rtl::TryStrToDate(rtl::Trim(ini.Texto(s, {"Emissao", "dEmi"}, "")), lida))
      ide.SetdEmi(lida);
    if (ini.Tem(s, "hEmi") && rtl::TryStrToTime(rtl::Trim(ini.Texto(s, {"hEmi"}, "")), lida)) ide.SethEmi(lida);
  }
  ide.cDV = ini.Inteiro(s, {"cDV"}, ide.cDV);
  // The present value is turned into its code so that it can serve as Codigo's default; without
  // the key it converts back to itself. The tax regime codes of the emitter do the same.
  ide.tpAmb = Codigo(ini, s, {"tpAmb"}, frame::TipoAmbienteToStr(ide.tpAmb), &frame::StrToTipoAmbiente);
  ide.CNPJ = ini.Texto(s, {"CNPJ"}, ide.CNPJ);
  ide.signAC = ini.Texto(s, {"signAC"}, ide.signAC);
  ide.assinaturaQRCODE = ini.Texto(s, {"assinaturaQRCODE"}, ide.assinaturaQRCODE);
  ide.numeroCaixa = ini.Inteiro(s, {"numeroCaixa"}, ide.numeroCaixa);
}

// The emitter keeps its configured values where keys are absent, whereas the buyer belongs to this
// sale and becomes empty.
void LerPartes(const Ini& ini, TCFe& cfe) {
  TEmit& e = cfe.Emit;
  constexpr std::string_view s = "Emitente";
  e.CNPJ = ini.Texto(s, {"CNPJCPF", "CNPJ"}, e.CNPJ);
  e.xNome = ini.Texto(s, {"Razao", "xNome"}, e.xNome);
  e.xFant = ini.Texto(s, {"Fantasia", "xFant"}, e.xFant);
  e.IE = ini.Texto(s, {"IE"}, e.IE);
  e.IM = ini.Texto(s, {"IM"}, e.IM);
  e.cRegTrib = Codigo(ini, s, {"cRegTrib"}, frame::RegTribToStr(e.cRegTrib), &frame::StrToRegTrib);
  e.cRegTribISSQN =
      Codigo(ini, s, {"cRegTribISSQN"}, frame::RegTribISSQNToStr(e.cRegTribISSQN), &frame::StrToRegTribISSQN);
  e.indRatISSQN = Codigo(ini, s, {"indRatISSQN"}, frame::IndRatISSQNToStr(e.indRatISSQN), &frame::StrToIndRatISSQN);
  TenderEmit& end = e.EnderEmit;
  end.xLgr = ini.Texto(s, {"Logradouro", "xLgr"}, end.xLgr);
  end.nro = ini.Texto(s, {"Numero", "nro"}, end.nro);
  end.xCpl = ini.Texto(s, {"Complemento", "xCpl"}, end.xCpl);
  end.xBairro = ini.Texto(s, {"Bairro", "xBairro"}, end.xBairro);
  end.xMun = ini.Texto(s, {"Cidade", "xMun"}, end.xMun);
  end.CEP = ini.Inteiro(s, {"CEP"}, end.CEP);

  // If the file names more than one of these keys, CNPJ prevails over CNPJCPF, and CNPJCPF over
  // CPF.
  cfe.Dest.CNPJCPF = ini.Texto("Destinatario", {"CPF", "CNPJCPF", "CNPJ"}, "");
  cfe.Dest.xNome = ini.Texto("Destinatario", {"NomeRazao", "xNome"}, "");

  const std::string xLgr = ini.Texto("Entrega", {"xLgr"}, "");
  // The street decides whether there is a delivery address. Without it the other keys of the
  // section are ignored and Entrega stays as it was.
  if (!xLgr.empty()) {
    TEntrega& en = cfe.Entrega;
    en.xLgr = xLgr;
    en.nro = ini.Texto("Entrega", {"nro"}, "");
    en.xCpl = ini.Texto("Entrega", {"xCpl"}, "");
    en.xBairro = ini.Texto("Entrega", {"xBairro"}, "");
    en.xMun = ini.Texto("Entrega", {"xMun"}, "");
    en.UF = ini.Texto("Entrega", {"UF"}, "");
  }
}

// Fills a newly added item from the sections whose suffix is its number: item 2 uses Produto002,
// ICMS002, PIS002 and so on. The same number becomes nItem.
void LerItem(const Ini& ini, int n, TDetCollectionItem& det) {
  const std::string s = Secao("Produto", n);
  const Currency zero;
  det.nItem = n;
  det.infAdProd = ini.Texto(s, {"infAdProd"}, "");
  TProd& p = det.Prod;
  p.cProd = ini.Texto(s, {"Codigo", "cProd"}, "");
  p.cEAN = ini.Texto(s, {"EAN", "cEAN"}, "");
  p.xProd = ini.Texto(s, {"Descricao", "xProd"}, "");
  p.NCM = ini.Texto(s, {"NCM"}, "");
  p.CEST = ini.Texto(s, {"CEST"}, "");
  p.CFOP = ini.Texto(s, {"CFOP"}, "");
  p.uCom = ini.Texto(s, {"Unidade", "uCom"}, "");
  // Only the value 1 marks fuel; other numbers and unreadable text mean no.
  p.EhCombustivel = ini.Inteiro(s, {"Combustivel"}, 0) == 1;
  p.qCom = ini.Moeda(s, {"Quantidade", "qCom"}, zero);
  // The unit price is a double because Currency would cut it to four decimals; the other amounts
  // of the item are Currency.
  p.vUnCom = ini.Real(s, {"ValorUnitario", "vUnCom"}, 0);
  p.vProd = ini.Moeda(s, {"ValorTotal", "vProd"}, zero);
  p.indRegra = Codigo(ini, s, {"indRegra"}, "A", &frame::StrToIndRegra);
  p.vDesc = ini.Moeda(s, {"ValorDesconto", "vDesc"}, zero);
  p.vOutro = ini.Moeda(s, {"vOutro"}, zero);
  p.vItem = ini.Moeda(s, {"vItem"}, zero);
  p.vRatDesc = ini.Moeda(s, {"vRatDesc"}, zero);
  p.vRatAcr = ini.Moeda(s, {"vRatAcr"}, zero);
  det.Imposto.vItem12741 = ini.Moeda(s, {"vTotTrib", "vItem12741"}, zero);

  // The section name joins item and observation numbers, so the second observation of item 1 is
  // OBSFISCODET001002. The first number without an xCampoDet ends the list, and anything after a
  // gap is not read.
  for (int m = 1;; ++m) {
    const std::string so = "OBSFISCODET" + frame::NumeroComZeros(n, 3) + frame::NumeroComZeros(m, 3);
    const std::string xCampoDet = ini.Texto(so, {"xCampoDet"}, "");
    if (xCampoDet.empty()) break;
    TobsFiscoDetCollectionItem& obs = *p.obsFiscoDet.New();
    obs.xCampoDet = xCampoDet;
    obs.xTextoDet = ini.Texto(so, {"xTextoDet"}, "");
  }

  TImposto& i = det.Imposto;
  const std::string icms = Secao("ICMS", n);
  // Either code is enough to read the group. The one that is absent still gets its default: with
  // only CSOSN given, CST is converted from "00"; with only CST given, CSOSN is converted from an
  // empty text.
  if (ini.TemAlguma(icms, {"CSOSN", "CST"})) {
    i.ICMS.orig = Codigo(ini, icms, {"Origem", "orig"}, "0", &frame::StrToOrigemMercadoria);
    i.ICMS.CST = Codigo(ini, icms, {"CST"}, "00", &frame::StrToCSTIcms);
    i.ICMS.CSOSN = Codigo(ini, icms, {"CSOSN"}, "", &frame::StrToCSOSNIcms);
    i.ICMS.pICMS = ini.Moeda(icms, {"Aliquota", "pICMS"}, zero);
    i.ICMS.vICMS = ini.Moeda(icms, {"Valor", "vICMS"}, zero);
  }
  const std::string pis = Secao("PIS", n);
  // The CST key decides: amounts in a PIS section without it are ignored. COFINS follows the same
  // rule.
  if (ini.Tem(pis, "CST")) {
    i.PIS.CST = Codigo(ini, pis, {"CST"}, "01", &frame::StrToCstPis);
    i.PIS.vBC = ini.Moeda(pis, {"ValorBase", "vBC"}, zero);
    i.PIS.pPIS = ini.Moeda(pis, {"Aliquota", "pPIS"}, zero);
    i.PIS.qBCProd = ini.Moeda(pis, {"Quantidade", "qBCProd"}, zero);
    i.PIS.vAliqProd = ini.Moeda(pis, {"ValorAliquota", "vAliqProd"}, zero);
    i.PIS.vPIS = ini.Moeda(pis, {"Valor", "vPIS"}, zero);
  }
  const std::string pisst = Secao("PISST", n);
  // The PISST group has no CST, so a base or a quantity marks it as present; a rate or value alone
  // does not. COFINSST is recognised in the same way.
  if (ini.TemAlguma(pisst, {"ValorBase", "Quantidade", "vBC", "qBCProd"})) {
    i.PISST.vBc = ini.Moeda(pisst, {"ValorBase", "vBC"}, zero);
    i.PISST.pPis = ini.Moeda(pisst, {"AliquotaPerc", "pPis"}, zero);
    i.PISST.qBCProd = ini.Moeda(pisst, {"Quantidade", "qBCProd"}, zero);
    i.PISST.vAliqProd = ini.Moeda(pisst, {"AliquotaValor", "vAliqProd"}, zero);
    i.PISST.vPIS = ini.Moeda(pisst, {"ValorPISST", "vPIS"}, zero);
  }
  const std::string cofins = Secao("COFINS", n);
  if (ini.Tem(cofins, "CST")) {
    i.COFINS.CST = Codigo(ini, cofins, {"CST"}, "01", &frame::StrToCstCofins);
    i.COFINS.vBC = ini.Moeda(cofins, {"ValorBase", "vBC"}, zero);
    i.COFINS.pCOFINS = ini.Moeda(cofins, {"Aliquota", "pCOFINS"}, zero);
    i.COFINS.qBCProd = ini.Moeda(cofins, {"Quantidade", "qBCProd"}, zero);
    i.COFINS.vAliqProd = ini.Moeda(cofins, {"ValorAliquota", "vAliqProd"}, zero);
    i.COFINS.vCOFINS = ini.Moeda(cofins, {"Valor", "vCOFINS"}, zero);
  }
  const std::string cofinsst = Secao("COFINSST", n);
  if (ini.TemAlguma(cofinsst, {"ValorBase", "Quantidade", "vBC", "qBCProd"})) {
    i.COFINSST.vBC = ini.Moeda(cofinsst, {"ValorBase", "vBC"}, zero);
    i.COFINSST.pCOFINS = ini.Moeda(cofinsst, {"AliquotaPerc", "pCOFINS"}, zero);
    i.COFINSST.qBCProd = ini.Moeda(cofinsst, {"Quantidade", "qBCProd"}, zero);
    i.COFINSST.vAliqProd = ini.Moeda(cofinsst, {"AliquotaValor", "vAliqProd"}, zero);
    i.COFINSST.vCOFINS = ini.Moeda(cofinsst, {"ValorCOFINSST", "vCOFINS"}, zero);
  }
  const std::string issqn = Secao("ISSQN", n);
  // Here the section's existence is enough, so an ISSQN section without keys still sets each field
  // to its default.
  if (ini.Existe(issqn)) {
    TISSQN& q = i.ISSQN;
    q.vDeducISSQN = ini.Moeda(issqn, {"vDeducISSQN"}, zero);
    q.vBC = ini.Moeda(issqn, {"ValorBase", "vBC"}, zero);
    q.vAliq = ini.Moeda(issqn, {"Aliquota", "vAliq"}, zero);
    q.vISSQN = ini.Moeda(issqn, {"ValorISSQN", "vISSQN"}, zero);
    q.cMunFG = ini.Inteiro(issqn, {"MunicipioFatoGerador", "cMunFG"}, 0);
    q.cListServ = ini.Texto(issqn, {"CodigoServico", "cListServ"}, "");
    q.cServTribMun = ini.Texto(issqn, {"cServTribMun"}, "");
    q.cNatOp = ini.Inteiro(issqn, {"cNatOp"}, 0);
    q.indIncFisc = Codigo(ini, issqn, {"indIncFisc"}, "0", &frame::StrToIndIncentivo);
  }
}

// "FIM" is the default for a missing code, so the first number without a product ends the list, as
// does a product whose code is literally FIM. With Produto001 and Produto003 only the first is
// read. A code key that is present but empty does not stop the loop.
void LerItens(const Ini& ini, TCFe& cfe) {
  for (int n = 1;; ++n) {
    if (ini.Texto(Secao("Produto", n), {"Codigo", "cProd"}, "FIM") == "FIM") break;
    LerItem(ini, n, *cfe.Det.New());
  }
}

// Totals are taken as the file states them, not summed from the items. An absent key sets its
// total to zero, whatever the model held.
void LerTotais(const Ini& ini, TCFe& cfe) {
  const Currency zero;
  TTotal& t = cfe.Total;
  constexpr std::string_view s = "Total";
  t.ICMSTot.vICMS = ini.Moeda(s, {"ValorICMS", "vICMS"}, zero);
  t.ICMSTot.vProd = ini.Moeda(s, {"ValorProduto", "vProd"}, zero);
  t.ICMSTot.vDesc = ini.Moeda(s, {"ValorDesconto", "vDesc"}, zero);
  t.ICMSTot.vPIS = ini.Moeda(s, {"ValorPIS", "vPIS"}, zero);
  t.ICMSTot.vCOFINS = ini.Moeda(s, {"ValorCOFINS", "vCOFINS"}, zero);
  t.ICMSTot.vPISST = ini.Moeda(s, {"ValorPISST", "vPISST"}, zero);
  t.ICMSTot.vCOFINSST = ini.Moeda(s, {"ValorCOFINSST", "vCOFINSST"}, zero);
  t.ICMSTot.vOutro = ini.Moeda(s, {"ValorOutrasDespesas", "vOutro"}, zero);
  t.vCFe = ini.Moeda(s, {"ValorNota", "vCFe"}, zero);
  t.vCFeLei12741 = ini.Moeda(s, {"vTotTrib", "vCFeLei12741"}, zero);
  // The change belongs to the payments in the model, but its key lies in the Total section.
  cfe.Pagto.vTroco = ini.Moeda(s, {"vTroco"}, zero);

  // The service totals and the subtotal's discount and surcharge have sections of their own, so
  // that the element-named keys of Total stay the ICMS totals'.
  constexpr std::string_view iss = "ISSQNtot";
  t.ISSQNtot.vBC = ini.Moeda(iss, {"ValorBaseISS", "vBC"}, zero);
  t.ISSQNtot.vISS = ini.Moeda(iss, {"ValorISSQN", "vISS"}, zero);
  t.ISSQNtot.vPIS = ini.Moeda(iss, {"ValorPISISS", "vPIS"}, zero);
  t.ISSQNtot.vCOFINS = ini.Moeda(iss, {"ValorCONFINSISS", "vCOFINS"}, zero);
  t.ISSQNtot.vPISST = ini.Moeda(iss, {"ValorPISISSST", "vPISST"}, zero);
  t.ISSQNtot.vCOFINSST = ini.Moeda(iss, {"ValorCONFINSISSST", "vCOFINSST"}, zero);
  t.DescAcrEntr.vAcresSubtot = ini.Moeda("DescAcrEntr", {"vAcresSubtot"}, zero);
  t.DescAcrEntr.vDescSubtot = ini.Moeda("DescAcrEntr", {"vDescSubtot"}, zero);
}

// For each number the "pag" section is tried first and "Pagto" second, so a file may mix them:
// pag001 followed by Pagto002 gives two payments. A number with a non-empty cMP in neither section
// ends the list.
void LerPagamentos(const Ini& ini, TCFe& cfe) {
  const Currency zero;
  for (int n = 1;; ++n) {
    std::string s = Secao("pag", n);
    if (ini.Texto(s, {"cMP"}, "").empty()) {
      s = Secao("Pagto", n);
      if (ini.Texto(s, {"cMP"}, "").empty()) break;
    }
    TMPCollectionItem& mp = *cfe.Pagto.New();
    mp.cMP = Codigo(ini, s, {"tpag", "cMP"}, "01", &frame::StrToCodigoMP);
    mp.vMP = ini.Moeda(s, {"vPag", "vMP"}, zero);
    mp.cAdmC = ini.Inteiro(s, {"cAdmC"}, 0);
  }
}

void LerAdicionais(const Ini& ini, TCFe& cfe) {
  cfe.InfAdic.infCpl = ini.Texto("DadosAdicionais", {"Complemento", "infCpl"}, "");
  // Up to data layout 0.07 the observations belong to InfAdic, later ones to the coupon itself.
  // The choice uses versaoDadosEnt, so LerIdentificacao must have run before.
  const bool ate007 = cfe.infCFe.versaoDadosEnt <= VersaoCFe(7);
  for (int n = 1;; ++n) {
    const std::string s = Secao("ObsFisco", n);
    const std::string xCampo = ini.Texto(s, {"Campo", "xCampo"}, "");
    if (xCampo.empty()) break;
    TobsFiscoCollectionItem& obs = ate007 ? *cfe.InfAdic.obsFisco.New() : *cfe.obsFisco.New();
    obs.xCampo = xCampo;
    obs.xTexto = ini.Texto(s, {"Texto", "xTexto"}, "");
  }
}

}  // namespace

// The model is not cleared at the start: configured values serve as defaults, and items, payments
// and observations are added to those already there. Callers wanting a fresh sale must empty these
// first.
bool TCFe::LoadFromIni(const std::string& IniArquivoOuString) {
  rtl::TMemIniFile arquivo;
  // Loading stands outside the try block, so an exception raised here reaches the caller and the
  // model is still untouched.
  rtl::CarregarIniArquivoOuTexto(IniArquivoOuString, arquivo);
  const Ini ini(arquivo);
  try {
    // Identification has to come first, because the observations depend on the version it reads.
    LerIdentificacao(ini, *this);
    LerPartes(ini, *this);
    LerItens(ini, *this);
    LerTotais(ini, *this);
    LerPagamentos(ini, *this);
    LerAdicionais(ini, *this);
  } catch (const std::exception&) {
    // A failure partway would leave a mixture of old and new values, so everything is cleared,
    // including the configured data that the model held before the call.
    Clear();
    return false;
  }
  return true;
}

}  // namespace edoc::sat::cfe
