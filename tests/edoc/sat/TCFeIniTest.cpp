// The CF-e's INI form: a whole sale from INI text and from a file, both key names, gaps in the
// numbered sections, the two payment sections, the totals' own sections, and bad input.
#include <gtest/gtest.h>

#include "edoc/sat/TCFeW.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/sat/CFeTestSupport.h"
#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"
#include "tests/support/XmlCheck.h"

namespace edoc::sat::cfe {
namespace {

namespace rtl = platform::rtl;

// Fractional amounts go through FromDouble; whole ones in the tests use Currency's integer
// constructor.
Currency C(double v) { return Currency::FromDouble(v); }

// The text mixes decimal commas and points, main and alternative key names, and several traps: an
// observation with an empty name, a jump from Produto001 to Produto003, and a pag001 without cMP.
// The expectations below depend on these details, so an edit here usually needs one there.
constexpr const char* kVenda = R"([infCFe]
versao=0.07

[Identificacao]
numeroCaixa=3
signAC=ASSINATURA
CNPJ=16716114000172
dhEmi=31/08/2021 14:30:05

[Emitente]
CNPJCPF=11222333000181
Razao=PADARIA SÃO JOSÉ LTDA
IE=111.072.115.110
UF=SP
cRegTrib=3
indRatISSQN=N
Numero=5

[Destinatario]
CPF=11144477735
NomeRazao=MARIA

[Produto001]
Codigo=ANTIGO
cProd=P1
Descricao=LEITE
CFOP=5102
Unidade=UN
Quantidade=2,5
ValorUnitario=4.129
vTotTrib=1,23

[OBSFISCODET001001]
xCampoDet=Campo
xTextoDet=Texto

[OBSFISCODET001002]
xCampoDet=

[ICMS001]
Origem=1
CST=40

[PIS001]
CST=04

[PISST001]
vBC=10
AliquotaPerc=0.5

[COFINS001]
CST=03
Quantidade=2
ValorAliquota=0,7

[Produto003]
cProd=NAO LIDO

[pag001]
vMP=1

[Pagto001]
cMP=03
vMP=10.50
cAdmC=5

[pag002]
cMP=01
vPag=2

[Total]
vCFe=12,50
vPIS=0.10
vCOFINS=0.20
vTroco=2

[ISSQNtot]
ValorBaseISS=9
vBC=8
vPIS=1.00
vPISST=2.00

[DescAcrEntr]
vDescSubtot=0.50

[DadosAdicionais]
Complemento=Obrigado
infCpl=Volte sempre

[ObsFisco001]
xCampo=xCampo1
xTexto=valor 1

[ObsFisco002]
Campo=xCampo2
Texto=valor 2
)";

// Where a section gives both names of a key, the two values differ, so each expectation shows
// which one was taken.
TEST(TCFeIni, ASaleIsReadWithBothKeyNamesGapsAndItsOwnTotalsSections) {
  TCFe cfe;
  ASSERT_TRUE(cfe.LoadFromIni(kVenda));
  EXPECT_EQ(cfe.infCFe.versaoDadosEnt, VersaoCFe(7));
  EXPECT_EQ(cfe.ide.cUF, 35);  // from the emitter's UF
  EXPECT_EQ(cfe.ide.numeroCaixa, 3);
  EXPECT_EQ(cfe.ide.DataHoraEmissao(), rtl::EncodeDate(2021, 8, 31) + rtl::EncodeTime(14, 30, 5, 0));
  EXPECT_EQ(cfe.Emit.xNome, "PADARIA SÃO JOSÉ LTDA");
  EXPECT_EQ(cfe.Emit.cRegTrib, TdfRegTrib::RTRegimeNormal);
  EXPECT_EQ(cfe.Emit.indRatISSQN, TdfindRatISSQN::irNao);
  EXPECT_EQ(cfe.Emit.EnderEmit.nro, "5");
  EXPECT_EQ(cfe.Dest.CNPJCPF, "11144477735");
  EXPECT_EQ(cfe.Dest.xNome, "MARIA");

  ASSERT_EQ(cfe.Det.Count(), 1);  // Produto002 is missing: Produto003 is not read
  const TDetCollectionItem& d = *cfe.Det.Items(0);
  EXPECT_EQ(d.nItem, 1);
  EXPECT_EQ(d.Prod.cProd, "P1");  // the element's name wins
  // The quantity is written 2,5 and the unit price 4.129: either decimal mark is accepted, even
  // within one section.
  EXPECT_EQ(d.Prod.qCom, C(2.5));
  EXPECT_DOUBLE_EQ(d.Prod.vUnCom, 4.129);
  // The key vTotTrib fills a field with another name, vItem12741.
  EXPECT_EQ(d.Imposto.vItem12741, C(1.23));
  // The second observation section has an empty xCampoDet, which counts as absent and adds no
  // entry.
  ASSERT_EQ(d.Prod.obsFiscoDet.Count(), 1);
  EXPECT_EQ(d.Prod.obsFiscoDet.Items(0)->xTextoDet, "Texto");
  EXPECT_EQ(d.Imposto.ICMS.orig, TdfOrigemMercadoria::oeEstrangeiraImportacaoDireta);
  EXPECT_EQ(d.Imposto.ICMS.CST, TdfCSTIcms::cst40);
  EXPECT_EQ(d.Imposto.PIS.CST, TdfCstPis::pis04);
  EXPECT_EQ(d.Imposto.PISST.vBc, Currency(10));
  EXPECT_EQ(d.Imposto.PISST.pPis, C(0.5));
  EXPECT_EQ(d.Imposto.COFINS.CST, TdfCstCofins::cof03);
  EXPECT_EQ(d.Imposto.COFINS.vAliqProd, C(0.7));
  // The INI has no COFINSST001 section, so the group stays as a new one is, while PISST, which has
  // its section, is filled.
  EXPECT_EQ(d.Imposto.COFINSST, TCOFINSST{});

  // pag001 has no cMP: Pagto001 is read in its place; pag002 then.
  ASSERT_EQ(cfe.Pagto.Count(), 2);
  EXPECT_EQ(cfe.Pagto.Items(0)->cMP, TdfCodigoMP::mpCartaodeCredito);
  EXPECT_EQ(cfe.Pagto.Items(0)->vMP, C(10.5));
  EXPECT_EQ(cfe.Pagto.Items(0)->cAdmC, 5);
  EXPECT_EQ(cfe.Pagto.Items(1)->cMP, TdfCodigoMP::mpDinheiro);
  EXPECT_EQ(cfe.Pagto.Items(1)->vMP, Currency(2));
  EXPECT_EQ(cfe.Pagto.vTroco, Currency(2));

  EXPECT_EQ(cfe.Total.vCFe, C(12.5));
  EXPECT_EQ(cfe.Total.ICMSTot.vPIS, C(0.1));
  EXPECT_EQ(cfe.Total.ICMSTot.vCOFINS, C(0.2));
  // vBC=8 wins over ValorBaseISS=9, the same preference as for cProd over Codigo.
  EXPECT_EQ(cfe.Total.ISSQNtot.vBC, Currency(8));
  EXPECT_EQ(cfe.Total.ISSQNtot.vPIS, Currency(1));  // not Total's vPIS
  EXPECT_EQ(cfe.Total.ISSQNtot.vPISST, Currency(2));
  // ISSQNtot has no vCOFINS key. The 0.20 of the Total section must not leak into it.
  EXPECT_EQ(cfe.Total.ISSQNtot.vCOFINS, Currency(0));
  EXPECT_EQ(cfe.Total.DescAcrEntr.vDescSubtot, C(0.5));
  // infCpl wins over Complemento, which stands before it in the section.
  EXPECT_EQ(cfe.InfAdic.infCpl, "Volte sempre");
  ASSERT_EQ(cfe.InfAdic.obsFisco.Count(), 2);  // 0.07: inside infAdic
  // This entry uses the names Campo and Texto, the first one xCampo and xTexto; both forms may be
  // mixed in one list.
  EXPECT_EQ(cfe.InfAdic.obsFisco.Items(1)->xTexto, "valor 2");
  EXPECT_EQ(cfe.obsFisco.Count(), 0);

  // What the INI gave is a sale the device takes.
  const std::string xml = cfe.GerarXML(true);
  EXPECT_EQ(testsupport::SchemaErrors(xml, cfetest::SchemaEmissao(7)), "") << xml;
  EXPECT_EQ(testsupport::XPathText(xml, "//emit/IE"), "111072115110");
}

// Loading over a filled model merges: single fields change only where the text has a key, while
// list entries are appended. A caller who wants only the INI's sale needs an empty model.
TEST(TCFeIni, FieldsWithoutKeysKeepTheModelsValuesAndListsGrow) {
  TCFe cfe;
  cfetest::VendaCompleta(cfe, 8);
  ASSERT_TRUE(cfe.LoadFromIni("[infCFe]\nversao=0.08\n[Identificacao]\nEmissao=01/09/2021\n"
                              "[Produto001]\nCodigo=NOVO\n[PIS001]\nValorBase=5\n[ObsFisco001]\nxCampo=novo\n"));
  // No UF is given, so the state code is not derived again and keeps its 35.
  EXPECT_EQ(cfe.ide.cUF, 35);
  EXPECT_EQ(cfe.Emit.xNome, "PADARIA SÃO JOSÉ LTDA");
  // The date changes, the time stays.
  EXPECT_EQ(cfe.ide.DataHoraEmissao(), rtl::EncodeDate(2021, 9, 1) + rtl::EncodeTime(14, 30, 5, 0));
  // Three items were there and Produto001 adds a fourth instead of replacing the first.
  ASSERT_EQ(cfe.Det.Count(), 4);
  const TDetCollectionItem& novo = *cfe.Det.Items(3);
  // nItem comes from the section's number and not from the place in the list, so the fourth item
  // is numbered 1 like the first.
  EXPECT_EQ(novo.nItem, 1);
  EXPECT_EQ(novo.Prod.cProd, "NOVO");
  EXPECT_EQ(novo.Imposto.PIS, TPIS{});  // a PIS section without CST is not read
  // The version just read from the INI decides which list receives the observations, as the 0.07
  // sale above shows with the opposite result.
  EXPECT_EQ(cfe.obsFisco.Count(), 3);   // 0.08: the document's list
  EXPECT_EQ(cfe.obsFisco.Items(2)->xCampo, "novo");
  EXPECT_EQ(cfe.InfAdic.obsFisco.Count(), 0);
  // Totals and the buyer have their own defaults, not the model's.
  EXPECT_EQ(cfe.Total.vCFe, Currency(0));
  EXPECT_EQ(cfe.Dest.CNPJCPF, "");
}

TEST(TCFeIni, DateTimeKeys) {
  // chaves is the body of the Identificacao section, and esperado the moment the model must hold
  // afterwards.
  struct Caso {
    const char* chaves;
    double esperado;
  } casos[] = {
      {"Emissao=31/08/2021\nhEmi=09:15:00", rtl::EncodeDate(2021, 8, 31) + rtl::EncodeTime(9, 15, 0, 0)},
      {"dEmi=31/08/2021\nhEmi=09:15:00\ndhEmi=01/09/2021 10:20:30",
       rtl::EncodeDate(2021, 9, 1) + rtl::EncodeTime(10, 20, 30, 0)},
      {"dhEmi=01/09/2021", rtl::EncodeDate(2021, 9, 1)},
      {"dEmi=31/02/2021\nhEmi=25:00:00", rtl::EncodeDate(2020, 1, 2) + rtl::EncodeTime(3, 4, 5, 0)},
      {"dhEmi=amanhã", rtl::EncodeDate(2020, 1, 2) + rtl::EncodeTime(3, 4, 5, 0)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.chaves);
    TCFe cfe;
    // The starting moment, 2020-01-02 03:04:05, shows what a key leaves alone. An impossible date
    // or hour changes nothing, and dhEmi wins over dEmi and hEmi. A dhEmi without a time sets
    // midnight instead of keeping 03:04:05.
    cfe.ide.SetDataHoraEmissao(rtl::EncodeDate(2020, 1, 2) + rtl::EncodeTime(3, 4, 5, 0));
    ASSERT_TRUE(cfe.LoadFromIni(std::string("[Identificacao]\n") + c.chaves + "\n"));
    // The moment is a date plus a fraction of a day, so it is compared with a tolerance for
    // rounding.
    EXPECT_DOUBLE_EQ(cfe.ide.DataHoraEmissao(), c.esperado);
  }
}

TEST(TCFeIni, AFileIsReadInEitherEncoding) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "utf8.ini", kVenda);
  // The bytes C3 and C9 are followed here by bytes that cannot continue a UTF-8 sequence, so this
  // text is readable only as a single-byte code page.
  testsupport::WriteFile(tmp / "win1252.ini", "[Emitente]\r\nRazao=PADARIA S\xC3O JOS\xC9\r\n");
  TCFe utf8, win1252;
  EXPECT_TRUE(utf8.LoadFromIni((tmp / "utf8.ini").string()));
  EXPECT_EQ(utf8.Det.Count(), 1);
  EXPECT_TRUE(win1252.LoadFromIni((tmp / "win1252.ini").string()));
  EXPECT_EQ(win1252.Emit.xNome, "PADARIA SÃO JOSÉ");
}

TEST(TCFeIni, BadInput) {
  testsupport::TempDir tmp;
  const std::string ausente = (tmp / "venda.ini").string();
  TCFe cfe;
  cfetest::VendaSimples(cfe, TdfRegTrib::RTSimplesNacional, 7);
  // An argument without sections or line breaks is taken for a path, so the message names the
  // file.
  EXPECT_RAISES(cfe.LoadFromIni(ausente), rtl::Exception, "Arquivo: " + ausente + " não encontrado.");
  EXPECT_RAISES(cfe.LoadFromIni("sem secoes\nchave=valor\n"), rtl::Exception, "String INI informada não é válida.");
  // Both errors are raised before the model is touched, so the item from VendaSimples is still
  // there.
  EXPECT_EQ(cfe.Det.Count(), 1);  // nothing read, nothing lost

  // A value that makes no number reads as 0; one money cannot hold fails the whole read.
  EXPECT_TRUE(cfe.LoadFromIni("[Total]\nvCFe=doze\n"));
  EXPECT_EQ(cfe.Total.vCFe, Currency(0));
  // Failure has two forms: unusable input raises and keeps the model, while a value out of range
  // returns false and leaves the model empty. The old item, the half-read one, the emitter and the
  // signature are all gone.
  EXPECT_FALSE(cfe.LoadFromIni("[Produto001]\ncProd=P\nQuantidade=1e300\n"));
  EXPECT_EQ(cfe.Det.Count(), 0);
  EXPECT_EQ(cfe.Emit.CNPJ, "");
  EXPECT_EQ(cfe.ide.signAC, "");
}

}  // namespace
}  // namespace edoc::sat::cfe
