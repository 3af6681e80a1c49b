/*
 * Builds the texts and figures that the printed NF-e and NFC-e documents show beyond the plain
 * fields. The per-item functions return an empty string when their subject does not apply, so
 * ManterinfAdProd can simply join them. The Det sets choose which detail lines appear, and
 * TDetalhe puts the separators around them. The document-level functions mostly end their lines
 * with ";", which ManterInformacoesDadosAdicionais turns into line breaks as its last step. The
 * NFC-e class at the end keeps two layout flags exclusive and describes payments.
 */
#include "edoc/nfe/DUZaZIvDANFEClass.h"

#include "edoc/frame/dfUtil.h"
#include "platform/rtl/FormatBR.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

namespace edoc::nfe {

namespace rtl = platform::rtl;
using edoc::frame::TdfTipoEmissao;

namespace {

std::string Dinheiro(double v) { return rtl::FormataRealBR(v, ",0.00"); }
std::string Dinheiro(Currency v) { return Dinheiro(v.ToDouble()); }
std::string Decimais(Currency v, int casas) { return rtl::FormataRealBR(v.ToDouble(), rtl::MascaraCasasDecimais(casas)); }
std::string DataBR(TDateTime d) { return rtl::FormatDateTime("dd/mm/yyyy", d); }

// Lines of one detail rule: each followed by sep, the whole preceded by sep when there is any.
class TDetalhe {
 public:
  explicit TDetalhe(std::string sep) : sep_(std::move(sep)) {}
  // Adds the line whatever the options say; used for lines that no set controls.
  void Linha(const std::string& l) { texto_ += l + sep_; }
  template <class TSet, class TMembro>
  void Linha(const TSet& set, TMembro m, const std::string& l) {
    // Only the adding depends on the set: the caller has already built l, so its conversions run
    // even for a line that is not chosen.
    if (set.count(m)) Linha(l);
  }
  // With ";" as separator, the lines A and B give ";A;B;". Without lines the result is empty and
  // not a lone separator, which lets callers join the results unchecked.
  std::string Texto() const { return texto_.empty() ? "" : sep_ + texto_; }

 private:
  std::string sep_;
  std::string texto_;
};

// Gathers references under their titles: the first of a title opens it, the next ones join in.
void AgruparReferencia(std::string& texto, const std::string& titulo, const std::string& referencia) {
  if (texto.empty())
    texto = titulo + "(" + referencia + ")";
  else if (texto.find(titulo) != std::string::npos)
    texto += ", (" + referencia + ")";
  else
    texto += ", " + titulo + "(" + referencia + ")";
}

}  // namespace

// ---- TDUZaZIvDANFEClass ----

TDUZaZIvDANFEClass::TDUZaZIvDANFEClass()
    : DetVeiculos{TDetVeiculo::dv_chassi, TDetVeiculo::dv_xCor,  TDetVeiculo::dv_nSerie, TDetVeiculo::dv_tpComb,
                  TDetVeiculo::dv_nMotor, TDetVeiculo::dv_anoMod, TDetVeiculo::dv_anoFab},
      DetMedicamentos{TDetMedicamento::dm_nLote, TDetMedicamento::dm_qLote, TDetMedicamento::dm_dFab,
                      TDetMedicamento::dm_dVal, TDetMedicamento::dm_vPMC},
      DetArmamentos{TDetArmamento::da_tpArma, TDetArmamento::da_nSerie, TDetArmamento::da_nCano,
                    TDetArmamento::da_descr},
      DetCombustiveis{TDetCombustivel::dc_cProdANP, TDetCombustivel::dc_CODIF,     TDetCombustivel::dc_qTemp,
                      TDetCombustivel::dc_UFCons,   TDetCombustivel::dc_CIDE,      TDetCombustivel::dc_qBCProd,
                      TDetCombustivel::dc_vAliqProd, TDetCombustivel::dc_vCIDE},
      DetRastros{TDetRastro::dr_nLote, TDetRastro::dr_qLote, TDetRastro::dr_dFab, TDetRastro::dr_dVal,
                 TDetRastro::dr_cAgreg} {}

// Leaving the custom mode discards the custom percentage, so returning to it later starts from 0.
void TDUZaZIvDANFEClass::SetTributosPercentual(TdfPercentualTributos v) {
  tributosPercentual_ = v;
  if (v != TdfPercentualTributos::ptPersonalizado) tributosPercentualPersonalizado_ = 0;
}

// The mode must be set first: in any mode but ptPersonalizado the value given is replaced by 0.
void TDUZaZIvDANFEClass::SetTributosPercentualPersonalizado(double v) {
  tributosPercentualPersonalizado_ = tributosPercentual_ == TdfPercentualTributos::ptPersonalizado ? v : 0;
}

// Joins the base class text, the approximate taxes and the specific details, in print order.
// ImprimeDetalhamentoEspecifico switches off only the last group; the taxes have their own switch
// in ManterValAprox.
std::string TDUZaZIvDANFEClass::ManterinfAdProd(const TNFe& aNFE, int inItem) const {
  if (!ItemValido(aNFE, inItem)) return "";
  std::string r = TROReVIzDANFeReport::ManterinfAdProd(aNFE, inItem) + ManterValAprox(aNFE, inItem);
  if (ImprimeDetalhamentoEspecifico)
    r += ManterVeiculos(aNFE, inItem) + ManterMedicamentos(aNFE, inItem) + ManterRastro(aNFE, inItem) +
         ManterArma(aNFE, inItem) + ManterCombustivel(aNFE, inItem);
  return r;
}

// Shows the item's approximate taxes as an amount and as a percentage of the item's value. An
// invalid item, a disabled option or a zero tax gives an empty text.
std::string TDUZaZIvDANFEClass::ManterValAprox(const TNFe& aNFE, int inItem) const {
  if (!ItemValido(aNFE, inItem) || !ExibeTotalTributosItem) return "";
  const auto& det = *aNFE.Det.Items(inItem);
  Currency trib = det.Imposto.vTotTrib;
  if (trib == Currency()) return "";
  const auto& p = det.Prod;
  Currency base = p.vProd;
  // In ptValorNF mode the charges that add to the invoice join the base. Taxes of 15 on products
  // of 100 give 15%; with freight of 10 and IPI of 10 the base is 120 and the result 12.5%. The
  // other modes keep the product value alone.
  if (tributosPercentual_ == TdfPercentualTributos::ptValorNF)
    base = p.vProd + p.vFrete + p.vOutro + p.vSeg + det.Imposto.IPI.vIPI + det.Imposto.ICMS.vICMSST;
  std::string r = SeparadorDetalhamentos() + "Val Aprox Tributos: " + Dinheiro(trib);
  // A zero base would divide by zero, so only the amount is shown then.
  if (base != Currency()) r += " (" + Dinheiro(trib.ToDouble() * 100 / base.ToDouble()) + "%)";
  return r;
}

// The result's unit depends on ImprimeDescPorPercentual: money when it is off, a percentage of the
// gross value when it is on. A discount of 10 on 20 units at 5 is 10 * 100 / 100, that is 10%.
double TDUZaZIvDANFEClass::ManterVDesc(Currency dvDesc, double dVUnCom, double dQCom) const {
  if (!ImprimeDescPorPercentual) return dvDesc.ToDouble();
  if (!(dvDesc > Currency())) return 0;
  // Price and quantity must both be positive, otherwise the division has no usable base and 0 is
  // returned.
  if (dVUnCom > 0 && dQCom > 0) return dvDesc.ToDouble() * 100 / (dVUnCom * dQCom);
  return 0;
}

// The percentage for the given totals: taxes of 30 give 15 for products of 200, or 12 for an
// invoice of 250 in ptValorNF mode. A base that is not positive gives 0. In custom mode the stored
// percentage is returned and the three arguments are ignored.
double TDUZaZIvDANFEClass::ManterVTribPerc(double dVTotTrib, double dVProd, double dVNF) const {
  switch (tributosPercentual_) {
    case TdfPercentualTributos::ptValorProdutos: return dVProd > 0 ? dVTotTrib * 100 / dVProd : 0;
    case TdfPercentualTributos::ptValorNF: return dVNF > 0 ? dVTotTrib * 100 / dVNF : 0;
    case TdfPercentualTributos::ptPersonalizado: return tributosPercentualPersonalizado_;
  }
  return 0;
}

// Only idaiComValor looks at Value, and there zero hides the column.
bool TDUZaZIvDANFEClass::ManterColunaDesconto(double Value) const {
  switch (ImprimeDescAcrescItem) {
    case TdfImprimeDescAcrescItem::idaiSempre: return true;
    case TdfImprimeDescAcrescItem::idaiNunca: return false;
    case TdfImprimeDescAcrescItem::idaiComValor: return Value > 0;
  }
  return false;
}

std::string TDUZaZIvDANFEClass::ManterVeiculos(const TNFe& aNFE, int inItem) const {
  if (!ItemValido(aNFE, inItem)) return "";
  const TveicProd& v = aNFE.Det.Items(inItem)->Prod.veicProd;
  // The chassis marks an item as a vehicle; without it none of the lines below are printed.
  if (v.chassi.empty()) return "";
  using enum TDetVeiculo;
  const auto& s = DetVeiculos;
  TDetalhe d(SeparadorDetalhamentos());
  // The lines come out in the order written here, whatever the order of DetVeiculos. A chosen line
  // is printed even when its value is empty, leaving just the label.
  d.Linha(s, dv_tpOp, "TIPO DA OPERAÇÃO: " + TipoOperacaoToDescricao(v.tpOP));
  d.Linha(s, dv_chassi, "CHASSI: " + v.chassi);
  d.Linha(s, dv_cCor, "CÓDIGO DA COR: " + v.cCor);
  d.Linha(s, dv_xCor, "NOME DA COR: " + v.xCor);
  d.Linha(s, dv_pot, "POTÊNCIA DO MOTOR: " + v.pot);
  d.Linha(s, dv_cilin, "CILINDRADAS: " + v.Cilin);
  d.Linha(s, dv_pesoL, "PESO LÍQUIDO: " + v.pesoL);
  d.Linha(s, dv_pesoB, "PESO BRUTO: " + v.pesoB);
  d.Linha(s, dv_nSerie, "NÚMERO DE SÉRIE: " + v.nSerie);
  d.Linha(s, dv_tpComb, "COMBUSTÍVEL: " + CombustivelToDescricao(v.tpComb));
  d.Linha(s, dv_nMotor, "NÚMERO DO MOTOR: " + v.nMotor);
  d.Linha(s, dv_CMT, "CAP. MÁX. TRAÇÃO: " + v.CMT);
  d.Linha(s, dv_dist, "DISTÂNCIA ENTRE EIXOS: " + v.dist);
  d.Linha(s, dv_anoMod, "ANO DO MODELO: " + rtl::IntToStr(v.anoMod));
  d.Linha(s, dv_anoFab, "ANO DE FABRICAÇÃO: " + rtl::IntToStr(v.anoFab));
  d.Linha(s, dv_tpPint, "TIPO DE PINTURA: " + v.tpPint);
  d.Linha(s, dv_tpVeic, "TIPO DE VEÍCULO: " + TipoVeiculoToDescricao(v.tpVeic));
  d.Linha(s, dv_espVeic, "ESPÉCIE DO VEÍCULO: " + EspecieVeiculoToDescricao(v.espVeic));
  d.Linha(s, dv_VIN, "VIN (CHASSI): " + VINToDescricao(v.VIN));
  d.Linha(s, dv_condVeic, "CONDIÇÃO DO VEÍCULO: " + CondicaoVeiculoToDescricao(v.condVeic));
  d.Linha(s, dv_cMod, "CÓDIGO MARCA MODELO: " + v.cMod);
  d.Linha(s, dv_cCorDENATRAN, "CÓDIGO COR DENATRAN: " + CorDENATRANToDescricao(v.cCorDENATRAN));
  d.Linha(s, dv_lota, "CAPACIDADE MÁXIMA DE LOTAÇÃO: " + rtl::IntToStr(v.lota));
  d.Linha(s, dv_tpRest, "RESTRIÇÃO: " + RestricaoVeiculoToDescricao(v.tpRest));
  return d.Texto();
}

// Prints one run of lines per entry in med, all in the same TDetalhe, so the leading separator
// appears once and an item without entries gives an empty text.
std::string TDUZaZIvDANFEClass::ManterMedicamentos(const TNFe& aNFE, int inItem) const {
  if (!ItemValido(aNFE, inItem)) return "";
  const auto& meds = aNFE.Det.Items(inItem)->Prod.med;
  using enum TDetMedicamento;
  const auto& s = DetMedicamentos;
  TDetalhe d(SeparadorDetalhamentos());
  for (const auto& m : meds) {
    // Below layout 4 the lot, quantity and dates belong to the medicine entry. From 4 on the entry
    // gives the ANVISA code, and lots come from the rastro group, printed by ManterRastro.
    if (aNFE.infNFe.Versao() < 4) {
      d.Linha(s, dm_nLote, "LOTE: " + m.nLote);
      d.Linha(s, dm_qLote, "QTD: " + Decimais(m.qLote, 3));
      d.Linha(s, dm_dFab, "FAB: " + rtl::DateToStr(m.dFab));
      d.Linha(s, dm_dVal, "VAL: " + rtl::DateToStr(m.dVal));
    } else {
      // No member of DetMedicamentos controls this line, so it appears even when the set is empty.
      d.Linha("C.P. ANVISA " + m.cProdANVISA);
    }
    // Printed in both layouts, but only for a price above zero, so an unset price gives no line.
    if (m.vPMC > Currency()) d.Linha(s, dm_vPMC, "PMC: R$" + Dinheiro(m.vPMC));
  }
  return d.Texto();
}

// An item can hold several weapons. Their lines follow one another with nothing extra between
// weapons, and an empty list gives an empty text.
std::string TDUZaZIvDANFEClass::ManterArma(const TNFe& aNFE, int inItem) const {
  if (!ItemValido(aNFE, inItem)) return "";
  using enum TDetArmamento;
  const auto& s = DetArmamentos;
  TDetalhe d(SeparadorDetalhamentos());
  for (const auto& a : aNFE.Det.Items(inItem)->Prod.arma) {
    d.Linha(s, da_tpArma, "TIPO DE ARMA: " + TipoArmaToDescricao(a.tpArma));
    d.Linha(s, da_nSerie, "No. SÉRIE ARMA: " + a.nSerie);
    d.Linha(s, da_nCano, "No. SÉRIE CANO: " + a.nCano);
    d.Linha(s, da_descr, "DESCRIÇÃO ARMA: " + a.descr);
  }
  return d.Texto();
}

// Fuel details of an item. Two conditions work together here: the option in DetCombustiveis must
// be chosen and, for the optional values, the value must be present.
std::string TDUZaZIvDANFEClass::ManterCombustivel(const TNFe& aNFE, int inItem) const {
  if (!ItemValido(aNFE, inItem)) return "";
  const TComb& c = aNFE.Det.Items(inItem)->Prod.comb;
  // A positive ANP product code marks an item as fuel.
  if (c.cProdANP <= 0) return "";
  using enum TDetCombustivel;
  const auto& s = DetCombustiveis;
  TDetalhe d(SeparadorDetalhamentos());
  d.Linha(s, dc_cProdANP, "CÓD. PRODUTO ANP: " + rtl::IntToStr(c.cProdANP));
  if (!c.CODIF.empty()) d.Linha(s, dc_CODIF, "AUTORIZAÇÃO/CODIF: " + c.CODIF);
  if (c.qTemp > Currency()) d.Linha(s, dc_qTemp, "QTD. FATURADA TEMP. AMBIENTE: " + Decimais(c.qTemp, 4));
  d.Linha(s, dc_UFCons, "UF DE CONSUMO: " + c.UFcons);
  // The base quantity decides for all three CIDE lines: without it the rate and the value are not
  // shown either, even if chosen.
  if (c.CIDE.qBCProd > Currency()) {
    d.Linha(s, dc_qBCProd, "BASE DE CÁLCULO CIDE: " + Decimais(c.CIDE.qBCProd, 4));
    d.Linha(s, dc_vAliqProd, "ALÍQUOTA CIDE: " + Decimais(c.CIDE.vAliqProd, 4));
    d.Linha(s, dc_vCIDE, "VALOR CIDE: " + Dinheiro(c.CIDE.vCIDE));
  }
  const Tencerrante& e = c.encerrante;
  // The meter readings depend on the nozzle number and on no option. Only the pump is optional
  // within the block; the tank and both readings are printed whenever a nozzle is given.
  if (e.nBico > 0) {
    d.Linha("ENCERRANTE");
    d.Linha("BICO: " + rtl::IntToStr(e.nBico));
    if (e.nBomba > 0) d.Linha("BOMBA: " + rtl::IntToStr(e.nBomba));
    d.Linha("TANQUE: " + rtl::IntToStr(e.nTanque));
    d.Linha("NO INÍCIO: " + Decimais(e.vEncIni, 3));
    d.Linha("NO FINAL: " + Decimais(e.vEncFin, 3));
  }
  return d.Texto();
}

std::string TDUZaZIvDANFEClass::ManterRastro(const TNFe& aNFE, int inItem) const {
  // With no option chosen no line could be added, so the lots are not walked at all.
  if (!ItemValido(aNFE, inItem) || DetRastros.empty()) return "";
  using enum TDetRastro;
  const auto& s = DetRastros;
  TDetalhe d(SeparadorDetalhamentos());
  for (const auto& r : aNFE.Det.Items(inItem)->Prod.rastro) {
    d.Linha(s, dr_nLote, "LOTE: " + r.nLote);
    d.Linha(s, dr_qLote, "QTD: " + Dinheiro(r.qLote));
    d.Linha(s, dr_dFab, "FAB: " + DataBR(r.dFab));
    d.Linha(s, dr_dVal, "VAL: " + DataBR(r.dVal));
    // The aggregation code is the one optional line of a lot; the other chosen lines are printed
    // for each lot.
    if (!r.cAgreg.empty()) d.Linha(s, dr_cAgreg, "C.AGREGAÇÃO: " + r.cAgreg);
  }
  return d.Texto();
}

std::string TDUZaZIvDANFEClass::ManterProtocolo(const TNFe& aNFE) const {
  TdfTipoEmissao t = aNFE.Ide.tpEmis;
  // The protocol is shown only for these two emission types, and only once the protocol data
  // carries cStat 100. Otherwise nothing is added to the additional information.
  if ((t != TdfTipoEmissao::teContingencia && t != TdfTipoEmissao::teFSDA) || aNFE.procNFe.cStat != 100) return "";
  // In this format "nn" stands for minutes, because "mm" is the month.
  return "PROTOCOLO DE AUTORIZAÇÃO DE USO: " + aNFE.procNFe.nProt + " " +
         rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", aNFE.procNFe.dhRecbto) + ";";
}

std::string TDUZaZIvDANFEClass::ManterSuframa(const TNFe& aNFE) const {
  return aNFE.Dest.ISUF.empty() ? "" : "INSCRIÇÃO SUFRAMA: " + aNFE.Dest.ISUF + ";";
}

// Normal emission needs no notice. DPEC adds the start time and the reason to its sentence, and
// every type without a case of its own gets the general sentence.
std::string TDUZaZIvDANFEClass::ManterContingencia(const TNFe& aNFE) const {
  switch (aNFE.Ide.tpEmis) {
    case TdfTipoEmissao::teNormal:
      return "";
    case TdfTipoEmissao::teDPEC:
      // A date of 0 counts as not set. A missing date or reason prints as a blank so that the
      // label keeps its line.
      return std::string("DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL;") +
             "DATA/HORA INÍCIO: " + (aNFE.Ide.dhCont == 0 ? " " : rtl::DateTimeToStr(aNFE.Ide.dhCont)) + ";" +
             "MOTIVO CONTINGÊNCIA: " + (aNFE.Ide.xJust.empty() ? " " : aNFE.Ide.xJust) + ";";
    default:
      return "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS;";
  }
}

// Lists the documents this invoice refers to. The five checks for each entry are independent, and
// each tests the field that shows its kind is filled: a key, an ECF model, a CNPJ or a number.
std::string TDUZaZIvDANFEClass::ManterDocreferenciados(const TNFe& aNFE) const {
  if (!ExibeDadosDocReferenciados || aNFE.Ide.NFref.Count() == 0) return "";
  std::string r;
  for (const auto& ref : aNFE.Ide.NFref) {
    if (!ref.refNFe.empty()) {
      // The model occupies the 21st and 22nd digits of the access key, after state (2), year and
      // month (4) and CNPJ (14). "65" there gives the NFCe title. A shorter key leaves modelo
      // empty and is listed as NFe, which also keeps substr within range.
      std::string modelo = ref.refNFe.size() >= 22 ? ref.refNFe.substr(20, 2) : "";
      std::string titulo = modelo == "59" ? "CFe-SAT Ref.:" : modelo == "65" ? "NFCe Ref.:" : "NFe Ref.:";
      AgruparReferencia(r, titulo, edoc::frame::FormatarChaveAcesso(ref.refNFe));
    }
    if (!ref.refCTe.empty()) AgruparReferencia(r, "CTe Ref.:", edoc::frame::FormatarChaveAcesso(ref.refCTe));
    if (ref.RefECF.modelo != edoc::frame::TdfECFModRef::ECFModRefVazio)
      AgruparReferencia(r, "ECF Ref.:",
                        "modelo: " + edoc::frame::ECFModRefToStr(ref.RefECF.modelo) + " ECF: " + ref.RefECF.nECF +
                            " COO: " + ref.RefECF.nCOO);
    if (!ref.RefNF.CNPJ.empty())
      AgruparReferencia(r, "NF Ref.:",
                        "série: " + rtl::IntToStr(ref.RefNF.serie) + " número: " + rtl::IntToStr(ref.RefNF.nNF) +
                            " emit: " + rtl::FormataCNPJouCPF(ref.RefNF.CNPJ) + " modelo: " + rtl::IntToStr(ref.RefNF.modelo));
    if (ref.RefNFP.nNF > 0)
      AgruparReferencia(r, "NFP Ref.:",
                        "série: " + rtl::IntToStr(ref.RefNFP.serie) + " número: " + rtl::IntToStr(ref.RefNFP.nNF) +
                            " modelo: " + ref.RefNFP.modelo + " emit: " + rtl::FormataCNPJouCPF(ref.RefNFP.CNPJCPF) +
                            " IE: " + ref.RefNFP.IE + " UF: " + edoc::frame::CodigoUFToSigla(ref.RefNFP.cUF));
  }
  // The separator is added only behind actual text, so entries with no usable reference leave no
  // blank line.
  return r.empty() ? r : r + SeparadorDetalhamentos();
}

std::string TDUZaZIvDANFEClass::ManterPagamentos(const TNFe& aNFE) const {
  // Besides checking the option, this makes sure that the loop runs at least once and opens the
  // bracket closed at the end.
  if (ExibeCampoDePagamento != TdfInformacoesDePagamento::eipAdicionais || aNFE.pag.Count() == 0) return "";
  std::string r;
  for (const auto& p : aNFE.pag) {
    // The empty text marks the first payment, which writes the heading; later ones write a comma.
    // Two payments give "Pagamento(s): (A R$..., B R$...)".
    r += r.empty() ? "Pagamento(s): (" : ", ";
    r += edoc::frame::FormaPagamentoToDescricao(p.tPag, p.xPag) + " R$" + Dinheiro(p.vPag);
  }
  return r + ")" + SeparadorDetalhamentos();
}

std::string TDUZaZIvDANFEClass::ManterInformacoesDadosAdicionais(const TNFe& aNFE) const {
  // The order of the terms is the order on paper.
  std::string r = ManterProtocolo(aNFE) + ManterSuframa(aNFE) + ManterPagamentos(aNFE) + ManterDocreferenciados(aNFE) +
                  ManterInfAdFisco(aNFE) + ManterObsFisco(aNFE) + ManterProcreferenciado(aNFE) + ManterInfContr(aNFE) +
                  ManterInfCompl(aNFE) + ManterContingencia(aNFE);
  // Must stay last, after all parts are joined. It replaces each ";" in the text, so one typed in
  // the complementary information or in a contingency reason breaks the line as well.
  return rtl::StringReplace(r, ";", "\r\n", rtl::rfReplaceAll);
}

// ---- TDUZaZIvDANFCEClass ----

TDUZaZIvDANFCEClass::TDUZaZIvDANFCEClass() = default;

// Turning one layout on turns the other off, so both are never set together. Turning it off leaves
// the other as it is, so both may be off.
void TDUZaZIvDANFCEClass::SetImprimeEmUmaLinha(bool v) {
  imprimeEmUmaLinha_ = v;
  if (v) imprimeEmDuasLinhas_ = false;
}

void TDUZaZIvDANFCEClass::SetImprimeEmDuasLinhas(bool v) {
  imprimeEmDuasLinhas_ = v;
  if (v) imprimeEmUmaLinha_ = false;
}

// Describes one payment from the parts chosen in DescricaoPagamentos, in the fixed order type,
// brand, authorization. With all three chosen, a credit card authorized as 123 gives its type, a
// space, its brand, a space and "- Aut: 123".
std::string TDUZaZIvDANFCEClass::ManterDescricaoPagamentos(const TpagCollectionItem& aPagto) const {
  using edoc::frame::TdfFormaPagamento;
  std::string bandeira, autorizacao;
  bool cartao = aPagto.tPag == TdfFormaPagamento::fpCartaoCredito || aPagto.tPag == TdfFormaPagamento::fpCartaoDebito;
  // Brand and authorization are filled only for credit and debit cards that were paid through
  // integration or carry an authorization code; otherwise both stay empty.
  if (cartao && (aPagto.tpIntegra == edoc::frame::TtpIntegra::tiPagIntegrado || !aPagto.cAut.empty())) {
    bandeira = edoc::frame::BandeiraCartaoToDescricao(aPagto.tBand);
    autorizacao = "- Aut: " + aPagto.cAut;
  }
  std::string r;
  if (DescricaoPagamentos.count(TDescricaoPagamento::icaTipo))
    r += edoc::frame::FormaPagamentoToDescricao(aPagto.tPag, aPagto.xPag) + " ";
  // The space is added even when the brand is empty, so a chosen brand leaves a blank for payments
  // without a card.
  if (DescricaoPagamentos.count(TDescricaoPagamento::icaBandeira)) r += bandeira + " ";
  if (DescricaoPagamentos.count(TDescricaoPagamento::icaAutorizacao)) r += autorizacao;
  return r;
}

}  // namespace edoc::nfe
