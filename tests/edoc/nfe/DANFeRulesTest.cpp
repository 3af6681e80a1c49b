// Text rules of the DANFE bases, on small documents built for each case.
#include <gtest/gtest.h>

#include "edoc/nfe/DUZaZIvDANFEClass.h"
#include "edoc/frame/dfUtil.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/Raises.h"

using namespace edoc::nfe;
using edoc::frame::TdfTipoEmissao;
using platform::rtl::Currency;

namespace {

Currency C(double v) { return Currency::FromDouble(v); }

TDetCollectionItem& NovoItem(TNFe& nfe) { return *nfe.Det.New(); }

// A component holding documents, standing for the NF-e component.
class ComponenteFalso : public TDUZaZIvDANFeLink {
 public:
  // Tells a linked DANFE that this component is going away, so it can drop its pointer. This
  // relies on danfe_ having been cleared through SetDANFE if the DANFE died first.
  ~ComponenteFalso() override {
    if (danfe_) danfe_->ComponenteRemovido(this);
  }
  TROReVIzDANFeReport* DANFE() const override { return danfe_; }
  void SetDANFE(TROReVIzDANFeReport* d) override { danfe_ = d; }
  int QuantidadeNFe() const override { return static_cast<int>(notas.size()); }
  // There is no bounds check, so a caller has to consult QuantidadeNFe before asking for an index.
  const TNFe& NFe(int i) const override { return notas[static_cast<std::size_t>(i)]; }
  std::string GetPath(const std::string& path, const std::string& literal, const std::string& cnpj, const std::string& ie,
                      TDateTime data, const std::string& modelo) const override {
    // Joins the arguments with bars instead of building a real folder, so an expected path shows
    // which value arrived in which position. The date is cut to year and month, so 21/12/2026
    // gives 202612.
    return path + literal + "|" + cnpj + "|" + ie + "|" + platform::rtl::FormatDateTime("yyyymm", data) + "|" + modelo;
  }
  bool EmissaoPathNFe() const override { return true; }
  bool AdicionarLiteral() const override { return literal; }
  std::string GetNomeModeloDFe() const override { return "MOD"; }

  std::vector<TNFe> notas;
  bool literal = true;

 private:
  // A link that isn't owned; the DANFE sets and clears it through SetDANFE.
  TROReVIzDANFeReport* danfe_ = nullptr;
};

class RendererQueFalha : public TDUZaZIvDANFCEClass {
 public:
  // The base class puts a class name in its "não implementado" messages, so renderers identify
  // themselves here.
  std::string ClassName() const override { return "RendererQueFalha"; }
  void ImprimirDANFE(const TNFe*) override {
    // Records the flag as it stands during printing and then fails, so a test can compare its
    // value inside the call with its value after the exception.
    viuCancelada = Cancelada;
    throw EDUZaZIvException("sem papel");
  }
  bool viuCancelada = false;
};

}  // namespace

TEST(TROReVIzDANFeReport, ItemTextRules) {
  // One report serves the whole test and its settings accumulate, so an expectation depends on the
  // switches set above it. Moving a block can change its result.
  TROReVIzDANFeReport r;
  struct CasoCodigo {
    bool ean;
    const char* cEAN;
    const char* cProd;
    const char* esperado;
  } codigos[] = {{true, " 7891000100103 ", " 123 ", "7891000100103"},
                 {true, "SEM GTIN", "123", "123"},
                 {true, "  ", " 123 ", "123"},
                 {false, "7891000100103", "123", "123"}};
  // The EAN is printed when the switch is on and the field holds a real code. "SEM GTIN" and a
  // blank field fall back to the product code, and the chosen text is trimmed.
  for (const auto& c : codigos) {
    SCOPED_TRACE(c.esperado);
    r.ImprimeCodigoEan = c.ean;
    EXPECT_EQ(r.ManterCodigo(c.cEAN, c.cProd), c.esperado);
  }
  EXPECT_EQ(r.ManterNomeImpresso("RAZÃO", "FANTASIA"), "RAZÃO");
  r.ImprimeNomeFantasia = true;
  EXPECT_EQ(r.ManterNomeImpresso("RAZÃO", "FANTASIA"), "FANTASIA");
  // With the trade name switched on, an empty one still falls back to the registered name, so the
  // issuer line isn't left blank.
  EXPECT_EQ(r.ManterNomeImpresso("RAZÃO", ""), "RAZÃO");

  // The second unit gets its own line when it isn't blank. Quantities and unit values follow the
  // same pattern, with 0 counting as absent.
  EXPECT_EQ(r.ManterUnidades(" UN ", "  "), "UN");
  EXPECT_EQ(r.ManterUnidades("CX", " UN "), "CX\r\nUN");
  EXPECT_EQ(r.ManterQuantidades(2, 0), "2,00");
  EXPECT_EQ(r.ManterQuantidades(2, 24), "2,00\r\n24,00");
  // Three decimals for the commercial unit value: 1234.5 becomes 1.234,500, and the second value
  // on the line below takes three as well.
  r.CasasDecimais().SetvUnCom(3);
  EXPECT_EQ(r.ManterValoresUnitarios(1234.5, 0), "1.234,500");
  EXPECT_EQ(r.ManterValoresUnitarios(10, 0.5), "10,000\r\n0,500");
  // The item total is net of the discount by default, 1000 - 10.5 = 989,50. Turning
  // ImprimeTotalLiquido off gives the gross 1.000,00.
  EXPECT_EQ(r.ManterVprod(1000, 10.5), "989,50");
  r.ImprimeTotalLiquido = false;
  EXPECT_EQ(r.ManterVprod(1000, 10.5), "1.000,00");
  // With the item tax display off the result is a formatted zero, not an empty string.
  EXPECT_EQ(r.ManterdvTotTrib(12.345), "0,00");
  r.ExibeTotalTributosItem = true;
  EXPECT_EQ(r.ManterdvTotTrib(12.345), "12,35");

  using edoc::frame::TdfCRT;
  // The tax regime picks the code: Simples Nacional prints the CSOSN and ignores the CST, and the
  // normal regime does the reverse.
  EXPECT_EQ(r.ManterCst(TdfCRT::crtSimplesNacional, TdfCSOSNIcms::csosn102, TdfCSTIcms::cst00), "102");
  EXPECT_EQ(r.ManterCst(TdfCRT::crtRegimeNormal, TdfCSOSNIcms::csosn102, TdfCSTIcms::cst60), "60");
  EXPECT_EQ(r.TrataDocumento(""), "");
  // Eleven digits are formatted as a CPF and fourteen as a CNPJ. The label starts with a space, so
  // it can follow other text directly.
  EXPECT_EQ(r.TrataDocumento("12345678909"), " CPF: 123.456.789-09");
  EXPECT_EQ(r.TrataDocumento("12345678000195"), " CNPJ: 12.345.678/0001-95");

  TNFe nfe;
  auto& item = NovoItem(nfe);
  item.Prod.xProd = "ARROZ";
  item.infAdProd = " lote 7;val 12/2027 ";
  // The additional text is trimmed, and its semicolons become line breaks when it is joined to the
  // description.
  EXPECT_EQ(r.ManterXProd(nfe, 0), "ARROZ\r\nlote 7\r\nval 12/2027");
  r.QuebraLinhaEmDetalhamentos = false;
  // Without line breaks, the leading break and the semicolon both turn into " - ".
  EXPECT_EQ(r.ManterinfAdProd(nfe, 0), " - lote 7 - val 12/2027");
  // An index past the end or below zero yields an empty string instead of an error.
  EXPECT_EQ(r.ManterinfAdProd(nfe, 1), "");
  EXPECT_EQ(r.ManterXProd(nfe, -1), "");
  // In separate mode the additional text stays out of the description, although the item still has
  // it.
  r.ExibeInforAdicProduto = TinfAdcProd::infSeparadamente;
  EXPECT_EQ(r.ManterXProd(nfe, 0), "ARROZ");
  // Text made of blanks counts as empty, so the description gets no dangling line break.
  item.infAdProd = "   ";
  r.ExibeInforAdicProduto = TinfAdcProd::infDescricao;
  EXPECT_EQ(r.ManterXProd(nfe, 0), "ARROZ");
}

TEST(TROReVIzDANFeReport, AdditionalInformationTexts) {
  TROReVIzDANFeReport r;
  TNFe nfe;
  auto& adic = nfe.InfAdic;
  struct CasoFisco {
    const char* fisco;
    const char* cpl;
    const char* esperado;
  } fiscos[] = {{"", "x", ""}, {"Fisco", "", "Fisco"}, {"Fisco", "cpl", "Fisco; "}, {"Fisco;", "cpl", "Fisco;"}};
  for (const auto& c : fiscos) {
    SCOPED_TRACE(c.esperado);
    adic.infAdFisco = c.fisco;
    adic.infCpl = c.cpl;
    EXPECT_EQ(r.ManterInfAdFisco(nfe), c.esperado);
  }
  // infCpl still holds the value from the last row of the loop.
  EXPECT_EQ(r.ManterInfCompl(nfe), "cpl");
  EXPECT_EQ(r.ManterInfContr(nfe), "");
  auto* o1 = adic.obsCont.New();
  o1->xCampo = "Pedido";
  o1->xTexto = "123";
  auto* o2 = adic.obsCont.New();
  o2->xCampo = "Vendedor";
  o2->xTexto = "Ana";
  // Entries are separated by a bare semicolon, while the last one ends with a semicolon and a
  // space. The tax authority's notes and the referenced processes below close the same way.
  EXPECT_EQ(r.ManterInfContr(nfe), "Pedido: 123;Vendedor: Ana; ");
  r.ImprimeInfContr = false;
  EXPECT_EQ(r.ManterInfContr(nfe), "");
  auto* f = adic.obsFisco.New();
  f->xCampo = "Lei";
  f->xTexto = "12";
  // ImprimeInfContr is still off here, which shows that it governs the taxpayer's notes and not
  // these.
  EXPECT_EQ(r.ManterObsFisco(nfe), "Lei: 12; ");
  EXPECT_EQ(r.ManterProcreferenciado(nfe), "");
  auto* p1 = adic.procRef.New();
  p1->nProc = "111";
  p1->indProc = edoc::frame::TdfIndicadorProcesso::ipSEFAZ;
  auto* p2 = adic.procRef.New();
  p2->nProc = "222";
  p2->indProc = edoc::frame::TdfIndicadorProcesso::ipOutros;
  // The origins come from the conversion function, so this checks how the line is composed and not
  // the wording of the descriptions.
  EXPECT_EQ(r.ManterProcreferenciado(nfe),
            "PROCESSO OU ATO CONCESSÓRIO Nº: 111 - ORIGEM: " +
                edoc::frame::IndicadorProcessoToDescricao(edoc::frame::TdfIndicadorProcesso::ipSEFAZ) +
                ";PROCESSO OU ATO CONCESSÓRIO Nº: 222 - ORIGEM: " +
                edoc::frame::IndicadorProcessoToDescricao(edoc::frame::TdfIndicadorProcesso::ipOutros) + "; ");
}

TEST(TROReVIzDANFeReport, PrintOperationsNotOverriddenRaiseAndCanceladaIsRestored) {
  TROReVIzDANFeReport base;
  EXPECT_RAISES(base.ImprimirDANFE(), EDUZaZIvException, "ImprimirDANFE não implementado em: TROReVIzDANFeReport");
  EXPECT_RAISES(base.ImprimirEVENTOPDF(), EDUZaZIvException, "ImprimirEVENTOPDF não implementado em: TROReVIzDANFeReport");
  // The message names the class of the object, not the base that raises it, so a missing override
  // can be traced to its renderer.
  TDUZaZIvDANFCEClass nfce;
  EXPECT_RAISES(nfce.ImprimirINUTILIZACAO(), EDUZaZIvException, "ImprimirINUTILIZACAO não implementado em: TDUZaZIvDANFCEClass");
  // Printing a cancelled DANFE goes through an operation this class doesn't implement, and
  // Cancelada must be back to false after the failure.
  EXPECT_THROW(nfce.ImprimirDANFECancelado(), edoc::frame::EROReVIzException);
  EXPECT_FALSE(nfce.Cancelada);

  RendererQueFalha r;
  EXPECT_RAISES(r.ImprimirDANFECancelado(), EDUZaZIvException, "sem papel");
  // The flag is true while ImprimirDANFE runs and false again once the exception has left the
  // call. If it stayed set, the next ordinary print would come out as cancelled.
  EXPECT_TRUE(r.viuCancelada);
  EXPECT_FALSE(r.Cancelada);
}

TEST(TROReVIzDANFeReport, TwoWayLinkWithTheNFeComponent) {
  // Declared outside the inner scope so that both components outlive the DANFE.
  ComponenteFalso a, b;
  {
    TDUZaZIvDANFEClass danfe;
    danfe.SetDUZaZIv(&a);
    EXPECT_EQ(a.DANFE(), &danfe);
    // Relinking has to clear the old side too. If a kept its pointer, its destructor would later
    // call into a DANFE that no longer exists.
    danfe.SetDUZaZIv(&b);
    EXPECT_EQ(a.DANFE(), nullptr);
    EXPECT_EQ(b.DANFE(), &danfe);
    EXPECT_EQ(danfe.DUZaZIv(), &b);
  }
  // A destroyed DANFE leaves no dangling link behind.
  EXPECT_EQ(b.DANFE(), nullptr);

  // The opposite order of destruction: the component goes first and its destructor notifies the
  // DANFE, which is left with a null link.
  TDUZaZIvDANFEClass danfe;
  {
    ComponenteFalso c;
    danfe.SetDUZaZIv(&c);
  }
  EXPECT_EQ(danfe.DUZaZIv(), nullptr);
}

TEST(TROReVIzDANFeReport, PdfSubfolderFromTheComponentsFileSettings) {
  ComponenteFalso comp;
  TDUZaZIvDANFEClass danfe;
  danfe.SetPathPDF("/tmp/pdf");
  danfe.SetUsaSeparadorPathPDF(true);
  EXPECT_EQ(danfe.PathPDF(), "/tmp/pdf/");
  danfe.SetDUZaZIv(&comp);
  // A linked component without notes adds no subfolder. The path has to stop there, because
  // reading note 0 of an empty vector would be undefined.
  EXPECT_EQ(danfe.PathPDF(), "/tmp/pdf/");
  comp.notas.resize(1);
  comp.notas[0].Emit.CNPJCPF = "12345678000195";
  comp.notas[0].Emit.IE = "ISENTO";
  // This date gives the 202612 part of the expected folders, as EmissaoPathNFe returns true.
  comp.notas[0].Ide.dEmi = platform::rtl::EncodeDate(2026, 12, 21);
  // The model picks the literal: 65 gives NFCe, 55 gives NFe, 0 takes the component's own model
  // name and 57 gives nothing. With AdicionarLiteral off, both the literal and the last part are
  // empty, even for 65.
  struct Caso {
    int modelo;
    bool literal;
    const char* esperado;
  } casos[] = {{65, true, "/tmp/pdf/NFCe|12345678000195|ISENTO|202612|NFCe/"},
               {55, true, "/tmp/pdf/NFe|12345678000195|ISENTO|202612|NFe/"},
               {0, true, "/tmp/pdf/MOD|12345678000195|ISENTO|202612|MOD/"},
               {57, true, "/tmp/pdf/|12345678000195|ISENTO|202612|/"},
               {65, false, "/tmp/pdf/|12345678000195|ISENTO|202612|/"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.esperado);
    comp.notas[0].Ide.modelo = c.modelo;
    comp.literal = c.literal;
    EXPECT_EQ(danfe.PathPDF(), c.esperado);
  }
}

TEST(TDUZaZIvDANFEClass, ItemDetailRules) {
  TDUZaZIvDANFEClass d;
  // A block opens with a line break and ends its lines with one, so blocks can be appended to one
  // another.
  const std::string s = "\r\n";
  TNFe nfe;
  // The layout version decides which medicine lines appear, so it is set before them and lowered
  // further down.
  nfe.infNFe.SetVersao(4.0);
  auto& it = NovoItem(nfe);

  // Vehicles: nothing without chassi, whatever else is filled.
  it.Prod.veicProd.xCor = "PRATA";
  it.Prod.veicProd.anoMod = 2026;
  EXPECT_EQ(d.ManterVeiculos(nfe, 0), "");
  it.Prod.veicProd.chassi = "9BWZZZ377VT004251";
  it.Prod.veicProd.nSerie = "S1";
  it.Prod.veicProd.tpComb = "02";
  it.Prod.veicProd.nMotor = "M1";
  it.Prod.veicProd.anoFab = 2025;
  // Lines depend on this set as well as on filled fields, so the capacity is both enabled here and
  // given a value.
  d.DetVeiculos.insert(TDetVeiculo::dv_lota);
  it.Prod.veicProd.lota = 5;
  // The lines follow the method's own order, not the order of the assignments above: the serial
  // number precedes the fuel even though the colour was filled first.
  EXPECT_EQ(d.ManterVeiculos(nfe, 0), s + "CHASSI: 9BWZZZ377VT004251" + s + "NOME DA COR: PRATA" + s +
                                          "NÚMERO DE SÉRIE: S1" + s + "COMBUSTÍVEL: " + CombustivelToDescricao("02") + s +
                                          "NÚMERO DO MOTOR: M1" + s + "ANO DO MODELO: 2026" + s +
                                          "ANO DE FABRICAÇÃO: 2025" + s + "CAPACIDADE MÁXIMA DE LOTAÇÃO: 5" + s);

  // Medicines: the ANVISA code from layout 4.00 on, the lot lines before it.
  auto* med = it.Prod.med.New();
  med->cProdANVISA = "1234567890123";
  med->nLote = "L9";
  med->qLote = C(1.5);
  med->dFab = platform::rtl::EncodeDate(2026, 1, 2);
  med->dVal = platform::rtl::EncodeDate(2027, 3, 4);
  med->vPMC = C(19.9);
  // The lot, quantity and dates are filled but left out at version 4.00, where the code and the
  // maximum price remain.
  EXPECT_EQ(d.ManterMedicamentos(nfe, 0), s + "C.P. ANVISA 1234567890123" + s + "PMC: R$19,90" + s);
  nfe.infNFe.SetVersao(3.10);
  // The same data at 3.10: the code gives way to the lot lines. The medicine quantity has three
  // decimals, 1,500, unlike the two used for traceability below.
  EXPECT_EQ(d.ManterMedicamentos(nfe, 0),
            s + "LOTE: L9" + s + "QTD: 1,500" + s + "FAB: 02/01/2026" + s + "VAL: 04/03/2027" + s + "PMC: R$19,90" + s);
  d.DetMedicamentos = {TDetMedicamento::dm_nLote};
  med->vPMC = C(0);
  EXPECT_EQ(d.ManterMedicamentos(nfe, 0), s + "LOTE: L9" + s);

  // Fuel: no pump line when the pump is 0; the meter lines whatever the set says.
  it.Prod.comb.cProdANP = 320102001;
  it.Prod.comb.UFcons = "RS";
  // Printed with four decimals, so 40.12345 becomes 40,1235; the meter readings use three.
  it.Prod.comb.qTemp = C(40.12345);
  it.Prod.comb.encerrante.nBico = 3;
  it.Prod.comb.encerrante.nTanque = 1;
  it.Prod.comb.encerrante.vEncIni = C(1000.5);
  it.Prod.comb.encerrante.vEncFin = C(1040.625);
  d.DetCombustiveis = {TDetCombustivel::dc_cProdANP, TDetCombustivel::dc_qTemp, TDetCombustivel::dc_UFCons};
  EXPECT_EQ(d.ManterCombustivel(nfe, 0), s + "CÓD. PRODUTO ANP: 320102001" + s + "QTD. FATURADA TEMP. AMBIENTE: 40,1235" +
                                             s + "UF DE CONSUMO: RS" + s + "ENCERRANTE" + s + "BICO: 3" + s + "TANQUE: 1" + s +
                                             "NO INÍCIO: 1.000,500" + s + "NO FINAL: 1.040,625" + s);

  // Traceability and weapons.
  auto* rastro = it.Prod.rastro.New();
  rastro->nLote = "R1";
  rastro->qLote = C(2);
  rastro->dFab = platform::rtl::EncodeDate(2026, 5, 6);
  rastro->dVal = platform::rtl::EncodeDate(2026, 7, 8);
  EXPECT_EQ(d.ManterRastro(nfe, 0), s + "LOTE: R1" + s + "QTD: 2,00" + s + "FAB: 06/05/2026" + s + "VAL: 08/07/2026" + s);
  // An empty set suppresses the block even though the item still has a traceability record.
  d.DetRastros.clear();
  EXPECT_EQ(d.ManterRastro(nfe, 0), "");
  EXPECT_EQ(d.ManterArma(nfe, 0), "");
  auto* arma = it.Prod.arma.New();
  arma->nSerie = "A1";
  d.DetArmamentos = {TDetArmamento::da_nSerie};
  EXPECT_EQ(d.ManterArma(nfe, 0), s + "No. SÉRIE ARMA: A1" + s);

  // All of it after the item's own text, in the documented order.
  it.infAdProd = "obs";
  // Vehicles and traceability are now both disabled, so the combined text holds medicines, weapons
  // and fuel. The expected value is built from the same methods, so this line checks their order
  // and not their wording.
  d.DetVeiculos.clear();
  EXPECT_EQ(d.ManterinfAdProd(nfe, 0), s + "obs" + d.ManterMedicamentos(nfe, 0) + d.ManterArma(nfe, 0) +
                                          d.ManterCombustivel(nfe, 0));
  d.ImprimeDetalhamentoEspecifico = false;
  // Switching the specific details off keeps the item's own text.
  EXPECT_EQ(d.ManterinfAdProd(nfe, 0), s + "obs");
  EXPECT_EQ(d.ManterinfAdProd(nfe, 5), "");
  EXPECT_EQ(d.ManterCombustivel(nfe, 5), "");
}

TEST(TDUZaZIvDANFEClass, ApproximateTaxesDiscountsAndColumns) {
  TDUZaZIvDANFEClass d;
  TNFe nfe;
  auto& it = NovoItem(nfe);
  it.Imposto.vTotTrib = C(3.5);
  it.Prod.vProd = C(10);
  // The item has a tax value, but nothing is printed until ExibeTotalTributosItem is on.
  EXPECT_EQ(d.ManterValAprox(nfe, 0), "");
  d.ExibeTotalTributosItem = true;
  // The default base is the product value: 3,50 / 10,00 = 35,00%.
  EXPECT_EQ(d.ManterValAprox(nfe, 0), "\r\nVal Aprox Tributos: 3,50 (35,00%)");
  d.SetTributosPercentual(TdfPercentualTributos::ptValorNF);
  it.Prod.vFrete = C(2);
  it.Prod.vOutro = C(1);
  it.Prod.vSeg = C(0.5);
  it.Imposto.IPI.vIPI = C(1);
  it.Imposto.ICMS.vICMSST = C(0.5);
  // The base now adds freight, other costs, insurance, IPI and ST to the product: 10 + 2 + 1 +
  // 0,50 + 1 + 0,50 = 15, and 3,50 / 15 = 23,33%.
  EXPECT_EQ(d.ManterValAprox(nfe, 0), "\r\nVal Aprox Tributos: 3,50 (23,33%)");
  // A base of 0 prints the value without the percentage.
  it.Prod = TProd();
  // IPI and ST belong to Imposto, so resetting Prod doesn't clear them; left alone they would keep
  // the base at 1,50.
  it.Imposto.IPI.vIPI = C(0);
  it.Imposto.ICMS.vICMSST = C(0);
  EXPECT_EQ(d.ManterValAprox(nfe, 0), "\r\nVal Aprox Tributos: 3,50");

  // A custom percentage is ignored unless the mode is already ptPersonalizado, so the mode must be
  // set first.
  d.SetTributosPercentualPersonalizado(30);
  EXPECT_EQ(d.TributosPercentualPersonalizado(), 0);
  d.SetTributosPercentual(TdfPercentualTributos::ptPersonalizado);
  d.SetTributosPercentualPersonalizado(30);
  EXPECT_EQ(d.ManterVTribPerc(1, 2, 3), 30);
  d.SetTributosPercentual(TdfPercentualTributos::ptValorNF);
  // Leaving the custom mode discards the percentage.
  EXPECT_EQ(d.TributosPercentualPersonalizado(), 0);
  // The arguments are tax, product value and note value. This mode divides by the note, 3 / 20 =
  // 15%, and the product mode below by the product, 3 / 10 = 30%. A zero divisor gives 0.
  EXPECT_DOUBLE_EQ(d.ManterVTribPerc(3, 10, 20), 15);
  EXPECT_EQ(d.ManterVTribPerc(3, 10, 0), 0);
  d.SetTributosPercentual(TdfPercentualTributos::ptValorProdutos);
  EXPECT_DOUBLE_EQ(d.ManterVTribPerc(3, 10, 20), 30);
  EXPECT_EQ(d.ManterVTribPerc(3, 0, 20), 0);

  EXPECT_DOUBLE_EQ(d.ManterVDesc(C(5), 10, 2), 5);
  d.ImprimeDescPorPercentual = true;
  // As a percentage, the discount is measured against unit value times quantity: 5 / (10 x 2) =
  // 25%. A zero discount or a zero price gives 0.
  EXPECT_DOUBLE_EQ(d.ManterVDesc(C(5), 10, 2), 25);
  EXPECT_EQ(d.ManterVDesc(C(0), 10, 2), 0);
  EXPECT_EQ(d.ManterVDesc(C(5), 0, 2), 0);

  struct Caso {
    TdfImprimeDescAcrescItem regra;
    double valor;
    bool coluna;
  } colunas[] = {{TdfImprimeDescAcrescItem::idaiSempre, 0, true},
                 {TdfImprimeDescAcrescItem::idaiNunca, 5, false},
                 {TdfImprimeDescAcrescItem::idaiComValor, 0, false},
                 {TdfImprimeDescAcrescItem::idaiComValor, 0.01, true}};
  // With idaiComValor the column depends on the amount, and 0,01 is enough to show it; the other
  // two rules ignore the amount.
  for (const auto& c : colunas) {
    d.ImprimeDescAcrescItem = c.regra;
    EXPECT_EQ(d.ManterColunaDesconto(c.valor), c.coluna);
  }
}

TEST(TDUZaZIvDANFEClass, ReferencedDocumentsGroupUnderTheirTitles) {
  const std::string nfe1 = "43201234567890123456550010000001231000001234";
  const std::string nfe2 = "43201234567890123456550010000009991000009999";
  const std::string nfce = "43201234567890123456650010000004561000004567";
  const std::string cfe = "35201234567890123456590010000004561000004567";
  // Expected keys go through the same formatter as the method, so these cases check titles and
  // grouping, not how a key is spaced.
  auto k = [](const std::string& c) { return edoc::frame::FormatarChaveAcesso(c); };
  struct Caso {
    std::vector<std::string> chaves;
    std::string esperado;
  } casos[] = {
      {{nfe1, nfce}, "NFe Ref.:(" + k(nfe1) + "), NFCe Ref.:(" + k(nfce) + ")\r\n"},
      {{nfe1, nfe2}, "NFe Ref.:(" + k(nfe1) + "), (" + k(nfe2) + ")\r\n"},
      {{cfe}, "CFe-SAT Ref.:(" + k(cfe) + ")\r\n"},
      {{}, ""},
  };
  TDUZaZIvDANFEClass d;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.esperado);
    TNFe nfe;
    for (const auto& chave : c.chaves) nfe.Ide.NFref.New()->refNFe = chave;
    EXPECT_EQ(d.ManterDocreferenciados(nfe), c.esperado);
  }
  TNFe outros;
  auto* nf = outros.Ide.NFref.New();
  nf->RefNF.CNPJ = "12345678000195";
  nf->RefNF.serie = 1;
  nf->RefNF.nNF = 55;
  nf->RefNF.modelo = 1;
  auto* nfp = outros.Ide.NFref.New();
  nfp->RefNFP.nNF = 7;
  nfp->RefNFP.serie = 2;
  nfp->RefNFP.modelo = "04";
  nfp->RefNFP.CNPJCPF = "12345678909";
  nfp->RefNFP.IE = "123";
  // State code 43 is printed as its abbreviation, RS.
  nfp->RefNFP.cUF = 43;
  // An NF-e key is reused on purpose: the title CTe follows from the field it was stored in, not
  // from its model digits.
  outros.Ide.NFref.New()->refCTe = nfe1;
  EXPECT_EQ(d.ManterDocreferenciados(outros),
            "NF Ref.:(série: 1 número: 55 emit: 12.345.678/0001-95 modelo: 1), NFP Ref.:(série: 2 número: 7 modelo: 04 "
            "emit: 123.456.789-09 IE: 123 UF: RS), CTe Ref.:(" + k(nfe1) + ")\r\n");
  d.ExibeDadosDocReferenciados = false;
  EXPECT_EQ(d.ManterDocreferenciados(outros), "");
}

TEST(TDUZaZIvDANFEClass, ProtocolContingencyPaymentsAndTheAdditionalBox) {
  TDUZaZIvDANFEClass d;
  TNFe nfe;
  nfe.procNFe.cStat = 100;
  nfe.procNFe.nProt = "143260000012345";
  // A date-time keeps the day in its whole part and the time in its fraction, so the two can be
  // added.
  nfe.procNFe.dhRecbto = platform::rtl::EncodeDate(2026, 12, 21) + platform::rtl::EncodeTime(10, 5, 9, 0);
  struct Caso {
    TdfTipoEmissao tpEmis;
    const char* protocolo;
    const char* contingencia;
  } casos[] = {
      {TdfTipoEmissao::teNormal, "", ""},
      {TdfTipoEmissao::teContingencia, "PROTOCOLO DE AUTORIZAÇÃO DE USO: 143260000012345 21/12/2026 10:05:09;",
       "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS;"},
      {TdfTipoEmissao::teFSDA, "PROTOCOLO DE AUTORIZAÇÃO DE USO: 143260000012345 21/12/2026 10:05:09;",
       "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS;"},
      {TdfTipoEmissao::teOffLine, "", "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS;"},
      {TdfTipoEmissao::teDPEC, "",
       "DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL;DATA/HORA INÍCIO:  ;"
       "MOTIVO CONTINGÊNCIA:  ;"},
  };
  // The printed protocol depends on the emission type: contingency and FS-DA show it, while
  // normal, offline and DPEC don't. For DPEC the start time and reason are unfilled, yet their
  // labels still appear.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.contingencia);
    nfe.Ide.tpEmis = c.tpEmis;
    EXPECT_EQ(d.ManterProtocolo(nfe), c.protocolo);
    EXPECT_EQ(d.ManterContingencia(nfe), c.contingencia);
  }
  // The type alone isn't enough: with a status other than 100, the protocol number is left out
  // even in contingency.
  nfe.procNFe.cStat = 204;
  // This type remains set to the end of the test and accounts for the contingency sentence in the
  // last expectation.
  nfe.Ide.tpEmis = TdfTipoEmissao::teContingencia;
  EXPECT_EQ(d.ManterProtocolo(nfe), "");

  EXPECT_EQ(d.ManterSuframa(nfe), "");
  nfe.Dest.ISUF = "200123456";
  EXPECT_EQ(d.ManterSuframa(nfe), "INSCRIÇÃO SUFRAMA: 200123456;");

  auto* p1 = nfe.pag.New();
  p1->tPag = edoc::frame::TdfFormaPagamento::fpDinheiro;
  p1->vPag = C(50);
  auto* p2 = nfe.pag.New();
  p2->tPag = edoc::frame::TdfFormaPagamento::fpCartaoCredito;
  p2->vPag = C(1234.5);
  // Payments exist, but their text stays empty until the display option asks for it.
  EXPECT_EQ(d.ManterPagamentos(nfe), "");
  d.ExibeCampoDePagamento = TdfInformacoesDePagamento::eipAdicionais;
  std::string pagamentos = "Pagamento(s): (" +
                           edoc::frame::FormaPagamentoToDescricao(edoc::frame::TdfFormaPagamento::fpDinheiro, "") +
                           " R$50,00, " +
                           edoc::frame::FormaPagamentoToDescricao(edoc::frame::TdfFormaPagamento::fpCartaoCredito, "") +
                           " R$1.234,50)\r\n";
  EXPECT_EQ(d.ManterPagamentos(nfe), pagamentos);

  // The taxpayer's own ";" become line breaks as well.
  nfe.InfAdic.infCpl = "Troca em 7 dias;Obrigado";
  // The order is SUFRAMA, payments, the taxpayer's text, then contingency. Closing semicolons
  // become line breaks, and since "Obrigado" has none, the contingency sentence follows it
  // directly.
  EXPECT_EQ(d.ManterInformacoesDadosAdicionais(nfe),
            "INSCRIÇÃO SUFRAMA: 200123456\r\n" + pagamentos + "Troca em 7 dias\r\nObrigado" +
                "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS\r\n");
}

TEST(TDUZaZIvDANFCEClass, SettingsAndPaymentDescriptions) {
  TDUZaZIvDANFCEClass d;
  EXPECT_EQ(d.LarguraBobina, 302);
  EXPECT_EQ(d.EspacoFinal, 38);
  d.SetImprimeEmDuasLinhas(true);
  // The two layouts exclude each other: turning one on turns the other off, so the last call wins.
  d.SetImprimeEmUmaLinha(true);
  EXPECT_TRUE(d.ImprimeEmUmaLinha());
  EXPECT_FALSE(d.ImprimeEmDuasLinhas());
  d.SetImprimeEmDuasLinhas(true);
  EXPECT_FALSE(d.ImprimeEmUmaLinha());

  using edoc::frame::TdfFormaPagamento;
  const std::string dinheiro = edoc::frame::FormaPagamentoToDescricao(TdfFormaPagamento::fpDinheiro, "");
  const std::string credito = edoc::frame::FormaPagamentoToDescricao(TdfFormaPagamento::fpCartaoCredito, "");
  const std::string visa = edoc::frame::BandeiraCartaoToDescricao(edoc::frame::TdfBandeiraCartao::bcVisa);
  struct Caso {
    TdfFormaPagamento tPag;
    edoc::frame::TtpIntegra integra;
    const char* cAut;
    std::set<TDescricaoPagamento> partes;
    std::string esperado;
  } casos[] = {
      {TdfFormaPagamento::fpDinheiro, edoc::frame::TtpIntegra::tiNaoInformado, "", {TDescricaoPagamento::icaTipo, TDescricaoPagamento::icaBandeira}, dinheiro + "  "},
      {TdfFormaPagamento::fpCartaoCredito, edoc::frame::TtpIntegra::tiNaoInformado, "", {TDescricaoPagamento::icaTipo, TDescricaoPagamento::icaBandeira}, credito + "  "},
      {TdfFormaPagamento::fpCartaoCredito, edoc::frame::TtpIntegra::tiPagIntegrado, "", {TDescricaoPagamento::icaTipo, TDescricaoPagamento::icaBandeira, TDescricaoPagamento::icaAutorizacao}, credito + " " + visa + " - Aut: "},
      {TdfFormaPagamento::fpCartaoCredito, edoc::frame::TtpIntegra::tiPagNaoIntegrado, "A1B2", {TDescricaoPagamento::icaBandeira, TDescricaoPagamento::icaAutorizacao}, visa + " - Aut: A1B2"},
      {TdfFormaPagamento::fpDinheiro, edoc::frame::TtpIntegra::tiPagIntegrado, "A1B2", {TDescricaoPagamento::icaAutorizacao}, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.esperado);
    TpagCollectionItem p;
    p.tPag = c.tPag;
    p.tpIntegra = c.integra;
    p.cAut = c.cAut;
    // The brand is set on every row, including cash, so a blank brand in the result comes from the
    // method's rule and not from missing data.
    p.tBand = edoc::frame::TdfBandeiraCartao::bcVisa;
    d.DescricaoPagamentos = c.partes;
    EXPECT_EQ(d.ManterDescricaoPagamentos(p), c.esperado);
  }
}
