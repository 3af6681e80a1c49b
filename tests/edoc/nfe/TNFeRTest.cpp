// NF-e XML reader: a processed NFC-e read field by field, the version branches, round trips of the
// writer's documents, reads over an earlier document, and damaged texts.
#include "edoc/nfe/TNFeR.h"

#include <gtest/gtest.h>

#include "edoc/frame/TGerador.h"
#include "edoc/frame/TLeitor.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "edoc/nfe/TNFeW.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/nfe/NFeDocumentosDeTeste.h"
#include "tests/support/Artifacts.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TempDir.h"

namespace edoc::nfe {
namespace {

using platform::rtl::Currency;
using platform::rtl::EncodeDate;
using platform::rtl::EncodeTime;

// Wraps an expected amount as Currency so that it is compared with the model's fixed-point fields
// exactly. Currency keeps four decimals, which is why vUnCom, a double with more of them, is
// compared without this helper.
Currency C(double v) { return Currency::FromDouble(v); }

// The path is built from LV_SOURCE_DIR, so the tests find the fixtures whatever directory they are
// run from.
std::string Fixture(const std::string& nome) {
  return testsupport::ReadFile(std::string(LV_SOURCE_DIR) + "/tests/fixtures/nfe/" + nome);
}

// Fills the caller's model from the text. The function returns void because ASSERT_TRUE needs
// that, and a failed assertion leaves only this helper: the calling test carries on with its own
// checks. An exception from LerXml passes through and ends the test.
void Ler(TNFe& nfe, const std::string& xml) {
  TNFeR reader(nfe);
  reader.Leitor().Arquivo = xml;
  ASSERT_TRUE(reader.LerXml());
}

// GerarXml has to run before the text is taken, since the result is picked up from the writer's
// Gerador. The parameter is not const because the writer is bound to the caller's model, not to a
// copy.
std::string Escrever(TNFe& nfe) {
  TNFeW writer(nfe);
  writer.GerarXml();
  return writer.Gerador().ArquivoFormatoXML;
}

// A minimal document of the given version around the given groups.
std::string Documento(const std::string& versao, const std::string& grupos) {
  // The groups go in as they are, without escaping, so callers must pass well-formed XML. The Id
  // is fixed whatever the groups say.
  return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"" + versao +
         "\" Id=\"NFe35210811222333000181550010000000011000000017\">" + grupos + "</infNFe></NFe>";
}

TEST(TNFeR, ReadsAProcessedNFCe) {
  TNFe n;
  Ler(n, Fixture("nfce-processada.xml"));

  // The fields below agree with this key: after 35, 2108 and the CNPJ 11222333000181 come model
  // 65, series 001 and number 000001001, which are the 65 and 1001 expected from Ide.
  EXPECT_EQ(n.infNFe.ID, "NFe35210811222333000181650010000010011000000000");
  EXPECT_DOUBLE_EQ(n.infNFe.Versao(), 4.0);
  EXPECT_EQ(n.Ide.cNF, -2);  // eight zeros
  EXPECT_EQ(n.Ide.natOp, "VENDA & TROCA");
  EXPECT_EQ(n.Ide.modelo, 65);
  EXPECT_EQ(n.Ide.nNF, 1001);
  // The clock time as written; the offset plays no part.
  EXPECT_DOUBLE_EQ(n.Ide.dEmi, EncodeDate(2021, 8, 31) + EncodeTime(14, 5, 9, 0));
  EXPECT_EQ(n.Ide.tpEmis, TdfTipoEmissao::teNormal);  // a letter falls back
  EXPECT_EQ(n.Ide.tpImp, TdfTipoImpressao::tiNFCe);
  EXPECT_EQ(n.Ide.tpAmb, TdfTipoAmbiente::taHomologacao);
  EXPECT_EQ(n.Ide.verProc, "LV 1.0");

  EXPECT_EQ(n.Emit.CNPJCPF, "11222333000181");
  EXPECT_EQ(n.Emit.CRT, TdfCRT::crtRegimeNormal);  // empty
  EXPECT_EQ(n.Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(n.Emit.EnderEmit.xPais, "BRASIL");
  // The postal code is compared as a number, so a leading zero is not kept: 01001000 becomes
  // 1001000.
  EXPECT_EQ(n.Emit.EnderEmit.CEP, 1001000);
  EXPECT_EQ(n.Dest.indIEDest, TdfindIEDest::inNaoContribuinte);  // no dest group

  ASSERT_EQ(n.Det.Count(), 5);
  // The gaps show that nItem comes from each det element's attribute and not from its position:
  // the fourth item is 5 and the fifth is 9.
  const int numeros[] = {1, 2, 3, 5, 9};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(n.Det.Items(i)->Prod.nItem, numeros[i]);

  const TDetCollectionItem& gasolina = *n.Det.Items(0);  // nItem="01"
  EXPECT_EQ(gasolina.Prod.xProd, "GASOLINA");
  EXPECT_EQ(gasolina.infAdProd, "PRIMEIRA LINHASEGUNDA LINHA");  // CR LF removed
  EXPECT_EQ(gasolina.Prod.qCom, C(10.5));
  EXPECT_DOUBLE_EQ(gasolina.Prod.vUnCom, 5.899);
  // This agrees with quantity times unit price: 10.5 x 5.899 = 61.9395, rounded to cents as 61.94.
  EXPECT_EQ(gasolina.Prod.vProd, C(61.94));
  // An item made by New() starts with itSomaTotalNFe, so this value shows that the reader sets the
  // field even when the tag is absent, and to something other than the model's default.
  EXPECT_EQ(gasolina.Prod.IndTot, TdfIndicadorTotal::itNaoSomaTotalNFe);  // absent
  ASSERT_EQ(gasolina.Prod.detExport.Count(), 1);
  EXPECT_EQ(gasolina.Prod.detExport.Items(0)->nDraw, "20210001234");
  EXPECT_EQ(gasolina.Prod.detExport.Items(0)->nRE, "");
  EXPECT_EQ(gasolina.Prod.detExport.Items(0)->qExport, C(0));
  EXPECT_EQ(gasolina.Prod.comb.cProdANP, 320102001);
  EXPECT_EQ(gasolina.Prod.comb.UFcons, "SP");
  EXPECT_EQ(gasolina.Prod.comb.ICMSCons.UFcons, "SP");  // no ICMSCons group
  EXPECT_EQ(gasolina.Imposto.vTotTrib, C(12.34));
  // An item has either a CST or a CSOSN, and the unused one must read as empty. This item has the
  // CST; the next one has the CSOSN, and its CST must be changed to cstVazio because a new item
  // starts with cst00.
  EXPECT_EQ(gasolina.Imposto.ICMS.CST, TdfCSTIcms::cst60);
  EXPECT_EQ(gasolina.Imposto.ICMS.CSOSN, TdfCSOSNIcms::csosnVazio);
  EXPECT_EQ(gasolina.Imposto.PIS.CST, TdfCstPis::pis01);
  EXPECT_EQ(gasolina.Imposto.PIS.pPIS, C(0.65));
  EXPECT_EQ(gasolina.Imposto.COFINS.CST, TdfCstCofins::cof06);

  const TDetCollectionItem& agua = *n.Det.Items(1);
  EXPECT_EQ(agua.Imposto.ICMS.CSOSN, TdfCSOSNIcms::csosn102);
  EXPECT_EQ(agua.Imposto.ICMS.CST, TdfCSTIcms::cstVazio);
  EXPECT_EQ(agua.Prod.IndTot, TdfIndicadorTotal::itSomaTotalNFe);
  // The same two-digit code can lead to different enum values depending on the ICMS group around
  // it. The shared-tax and pass-on groups have values of their own, cstPart90 and cstRep60, while
  // the last item's 10 stays the plain cst10.
  EXPECT_EQ(n.Det.Items(2)->Imposto.ICMS.CST, TdfCSTIcms::cstPart90);
  EXPECT_EQ(n.Det.Items(2)->Imposto.ICMS.UFST, "PR");
  EXPECT_EQ(n.Det.Items(2)->Imposto.ICMS.pBCOp, C(100));
  EXPECT_EQ(n.Det.Items(3)->Imposto.ICMS.CST, TdfCSTIcms::cstRep60);
  EXPECT_EQ(n.Det.Items(3)->Imposto.ICMS.vICMSSTDest, C(1.2));
  EXPECT_EQ(n.Det.Items(4)->Imposto.ICMS.CST, TdfCSTIcms::cst10);  // no ICMSPart

  EXPECT_EQ(n.Total.ICMSTot.vNF, C(64.94));
  ASSERT_EQ(n.pag.Count(), 2);
  // The change belongs to the payment list itself, not to one of its items.
  EXPECT_EQ(n.pag.vTroco, C(5.06));
  EXPECT_EQ(n.pag.Items(0)->tPag, TdfFormaPagamento::fpDinheiro);
  EXPECT_EQ(n.pag.Items(1)->vPag, C(20));
  EXPECT_EQ(n.pag.Items(1)->tpIntegra, TtpIntegra::tiPagNaoIntegrado);
  EXPECT_EQ(n.pag.Items(1)->cAut, "ABC123");
  ASSERT_EQ(n.InfAdic.obsCont.Count(), 1);
  EXPECT_EQ(n.InfAdic.obsCont.Items(0)->xCampo, "Caixa");
  EXPECT_EQ(n.InfAdic.obsCont.Items(0)->xTexto, "03");
  EXPECT_EQ(n.infNFeSupl.qrCode,
            "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35210811222333000181650010000010011000000000|2|2|1|ABCDEF");

  // The signature's digest is read, not the protocol's digVal.
  EXPECT_EQ(n.signature.URI, "#NFe35210811222333000181650010000010011000000000");
  EXPECT_EQ(n.signature.DigestValue, "Zm9vYmFyZm9vYmFyZm9vYmFyZm8=");
  EXPECT_EQ(n.signature.SignatureValue, "QUJDREVGR0hJSktMTU5PUA==");
  EXPECT_EQ(n.signature.X509Certificate, "MIIBAAAA");

  EXPECT_EQ(n.procNFe.cStat, 100);
  EXPECT_EQ(n.procNFe.nProt, "135210000012345");
  EXPECT_EQ(n.procNFe.digVal, "cHJvdG9jb2xvcHJvdG9jb2xvcHI=");
  // The protocol's key is the Id without its "NFe" prefix.
  EXPECT_EQ(n.procNFe.chNFe, "35210811222333000181650010000010011000000000");
  EXPECT_DOUBLE_EQ(n.procNFe.dhRecbto, EncodeDate(2021, 8, 31) + EncodeTime(14, 6, 10, 0));
  EXPECT_EQ(n.procNFe.xMotivo, "Autorizado o uso da NF-e");
}

TEST(TNFeR, SameDocumentAloneOrInsideItsNfeProc) {
  const std::string processada = Fixture("nfce-processada.xml");
  const std::size_t ini = processada.find("<NFe ");
  // find gives the start of the closing tag, so its 6 characters are added to keep "</NFe>" inside
  // the cut. The space in "<NFe " above keeps the search from stopping at a longer tag name.
  const std::size_t fim = processada.find("</NFe>") + 6;
  TNFe sozinha, envolvida;
  Ler(sozinha, processada.substr(ini, fim - ini));
  Ler(envolvida, processada);
  EXPECT_EQ(sozinha.procNFe.nProt, "");
  EXPECT_EQ(envolvida.procNFe.cStat, 100);
  // The protocol is the one expected difference between the two reads. It is cleared here because
  // the writer would otherwise output it and the two texts could not be equal.
  envolvida.procNFe = TProcNFe();
  // The fixture has no numeric code (-2), for which the writer draws a new one: fix one for both.
  sozinha.Ide.cNF = envolvida.Ide.cNF = 12345678;
  EXPECT_EQ(Escrever(sozinha), Escrever(envolvida));
}

// Each block reads its own small document into a fresh model. The versions differ in which tags
// are read, so several texts carry tags that their version must ignore.
TEST(TNFeR, VersionBranches) {
  const std::string emit = "<emit><CNPJ>11222333000181</CNPJ></emit>";
  const std::string total = "<total><ICMSTot><vNF>10.00</vNF></ICMSTot></total>";
  {
    SCOPED_TRACE("2.00: dates without time zone, no destination or payment fields");
    TNFe n;
    // These values are set before the read, and the text also carries idDest and indPres. Neither
    // the old values nor the tags may reach the model, as the checks below compare with a new
    // TNFe.
    n.Ide.idDest = TdfDestinoOperacao::doExterior;
    n.Ide.indPres = TdfPresencaComprador::pcInternet;
    Ler(n, Documento("2.00",
                     "<ide><dEmi>2012-03-04</dEmi><dSaiEnt>2012-03-05</dSaiEnt><hSaiEnt>08:09:10</hSaiEnt>"
                     "<idDest>2</idDest><indPres>1</indPres></ide>" + emit + total +
                     "<pag><tPag>01</tPag><vPag>10.00</vPag></pag>"));
    EXPECT_DOUBLE_EQ(n.Ide.dEmi, EncodeDate(2012, 3, 4));
    EXPECT_DOUBLE_EQ(n.Ide.dSaiEnt, EncodeDate(2012, 3, 5));
    // In 2.00 the time of exit is held apart from the date, as a fraction of a day: 08:09:10 is
    // 29350 of 86400 seconds, about 0.3397.
    EXPECT_DOUBLE_EQ(n.Ide.hSaiEnt, EncodeTime(8, 9, 10, 0));
    // A new read starts from an empty model: the 2.00 fields it does not read are the defaults.
    EXPECT_EQ(n.Ide.idDest, TNFe().Ide.idDest);
    EXPECT_EQ(n.Ide.indPres, TNFe().Ide.indPres);
    // The text does have a pag group, but a 2.00 read adds no payment from it.
    EXPECT_EQ(n.pag.Count(), 0);
  }
  {
    SCOPED_TRACE("3.10: one payment per pag group, no change");
    TNFe n;
    Ler(n, Documento("3.10",
                     "<ide><dhEmi>2016-01-02T03:04:05-02:00</dhEmi><idDest>2</idDest></ide>" + emit + total +
                     "<pag><tPag>01</tPag><vPag>6.00</vPag></pag><pag><tPag>04</tPag><vPag>4.00</vPag>"
                     "<vTroco>1.00</vTroco></pag>"));
    // The -02:00 offset is dropped, not applied: 03:04:05 stays 03:04:05.
    EXPECT_DOUBLE_EQ(n.Ide.dEmi, EncodeDate(2016, 1, 2) + EncodeTime(3, 4, 5, 0));
    EXPECT_EQ(n.Ide.idDest, TdfDestinoOperacao::doInterestadual);
    ASSERT_EQ(n.pag.Count(), 2);
    EXPECT_EQ(n.pag.Items(1)->tPag, TdfFormaPagamento::fpCartaoDebito);
    // The second pag group carries a vTroco of 1.00, which a 3.10 read leaves out, so the change
    // stays at zero.
    EXPECT_EQ(n.pag.vTroco, C(0));
  }
  {
    SCOPED_TRACE("4.00 with single quotes and a decimal comma in versao");
    TNFe n;
    // This text also has no xmlns and an Id with a single digit, and both are accepted. A
    // namespace that is present but different is refused, as the damaged texts further down show.
    Ler(n, "<NFe><infNFe versao='4,00' Id='NFe1'><ide><nNF>7</nNF></ide>" + emit +
               "<det nItem='3'><prod><xProd>X</xProd></prod></det>" + total + "</infNFe></NFe>");
    EXPECT_DOUBLE_EQ(n.infNFe.Versao(), 4.0);
    ASSERT_EQ(n.Det.Count(), 1);
    EXPECT_EQ(n.Det.Items(0)->Prod.nItem, 3);
    EXPECT_EQ(n.Det.Items(0)->Prod.xProd, "X");
  }
  {
    SCOPED_TRACE("referenced producer's note: its model as a number's text");
    TNFe n;
    Ler(n, Documento("4.00", "<ide><NFref><refNFP><cUF>35</cUF><AAMM>2101</AAMM><CPF>12345678909</CPF>"
                             "<IE>ISENTO</IE><mod>04</mod><serie>1</serie><nNF>9</nNF></refNFP></NFref>"
                             "<NFref><refNFe>35210811222333000181550010000000011000000017</refNFe></NFref></ide>"));
    ASSERT_EQ(n.Ide.NFref.Count(), 2);
    // The field is text but its content passes through a number, so "04" loses its zero and
    // becomes "4".
    EXPECT_EQ(n.Ide.NFref.Items(0)->RefNFP.modelo, "4");
    // CPF and CNPJ share one field; here the 11-digit CPF fills it.
    EXPECT_EQ(n.Ide.NFref.Items(0)->RefNFP.CNPJCPF, "12345678909");
    EXPECT_EQ(n.Ide.NFref.Items(1)->refNFe, "35210811222333000181550010000000011000000017");
  }
}

// Every document of the writer's table reads back into a model that writes the same text.
class IdaEVolta : public ::testing::TestWithParam<nfetest::DocumentoDeTeste> {};

// Comparing texts covers whatever the writer outputs without listing the fields. A field that the
// reader drops shows up only if the writer would have written it.
TEST_P(IdaEVolta, WrittenReadAndWrittenAgainGivesTheSameXml) {
  TNFe original;
  GetParam().preencher(original);
  const std::string primeiro = Escrever(original);

  TNFe lida;
  Ler(lida, primeiro);
  EXPECT_EQ(lida.Det.Count(), original.Det.Count());
  EXPECT_EQ(lida.signature.SignatureValue, original.signature.SignatureValue);
  EXPECT_EQ(Escrever(lida), primeiro);

  // With its protocol: the nfeProc reads back the same way.
  original.procNFe.nProt = "135260000012345";
  original.procNFe.tpAmb = TdfTipoAmbiente::taHomologacao;
  original.procNFe.verAplic = "SP_NFCE_PL_009_V4";
  // The key is the Id with its first three characters, "NFe", removed.
  original.procNFe.chNFe = original.infNFe.ID.substr(3);
  original.procNFe.dhRecbto = EncodeDate(2026, 12, 21) + EncodeTime(10, 31, 2, 0);
  original.procNFe.digVal = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  original.procNFe.cStat = 100;
  // The & and the angle brackets must be escaped on writing and restored on reading, so this text
  // tests both directions.
  original.procNFe.xMotivo = "Autorizado o uso da NF-e & <ok>";
  const std::string processada = Escrever(original);
  TNFe lidaProcessada;
  Ler(lidaProcessada, processada);
  EXPECT_EQ(lidaProcessada.procNFe.xMotivo, "Autorizado o uso da NF-e & <ok>");
  EXPECT_EQ(Escrever(lidaProcessada), processada);
}

INSTANTIATE_TEST_SUITE_P(TNFeR, IdaEVolta, ::testing::ValuesIn(nfetest::DocumentosDaTabela()),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in parameter
                           // names, and they must be unique. Hyphens are replaced here; a table
                           // name with a space or another sign, or two names differing only in -
                           // and _, would be rejected.
                           std::string n = info.param.nome;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

// Under a C-library locale with a decimal comma the same texts are written and read back.
TEST(TNFeR, RoundTripsDoNotDependOnTheMachineLocale) {
  // The reference texts are written before the locale changes. Texts made under the comma locale
  // could contain the same mistake on both sides and still match.
  std::vector<std::string> textos;
  for (const auto& documento : nfetest::DocumentosDaTabela()) {
    TNFe n;
    documento.preencher(n);
    textos.push_back(Escrever(n));
  }
  std::string motivo;
  // If the locale cannot be entered, the test fails and returns here, before the guard below
  // exists, so LeaveCommaLocale is not called for a change that did not succeed.
  ASSERT_TRUE(testsupport::EnterCommaLocale(motivo)) << motivo;
  // The destructor restores the locale on every way out, including the early return of ASSERT_GT
  // in the loop. Without it, later tests in the same process would run with the decimal comma.
  struct Voltar {
    ~Voltar() { testsupport::LeaveCommaLocale(); }
  } voltar;
  for (std::size_t i = 0; i < textos.size(); ++i) {
    SCOPED_TRACE(nfetest::DocumentosDaTabela()[i].nome);
    TNFe original;
    nfetest::DocumentosDaTabela()[i].preencher(original);
    // This needs preencher to give the same document on each call, numeric code included. A code
    // of -2 would make the writer draw a new one and the texts would differ.
    EXPECT_EQ(Escrever(original), textos[i]);
    TNFe lida;
    Ler(lida, textos[i]);
    // Items(0) raises on an empty list, so the count is checked first.
    ASSERT_GT(lida.Det.Count(), 0);
    EXPECT_DOUBLE_EQ(lida.Det.Items(0)->Prod.vUnCom, original.Det.Items(0)->Prod.vUnCom);
    EXPECT_EQ(lida.Det.Items(0)->Prod.qCom, original.Det.Items(0)->Prod.qCom);
    EXPECT_EQ(Escrever(lida), textos[i]);
  }
}

TEST(TNFeR, ReadingOverAnotherDocumentLeavesNothingOfIt) {
  const auto& tabela = nfetest::DocumentosDaTabela();
  // The numbers are positions in the writer's table, so reordering it changes what is tested, and
  // it needs at least five entries. Documents 0 and 2 are read in both orders, so whichever has
  // more content is once the one being replaced.
  for (const auto& [primeiro, segundo] : {std::pair{2, 0}, std::pair{0, 2}, std::pair{4, 3}}) {
    SCOPED_TRACE(std::string(tabela[primeiro].nome) + " then " + tabela[segundo].nome);
    TNFe a, b;
    tabela[primeiro].preencher(a);
    tabela[segundo].preencher(b);
    const std::string xmlA = Escrever(a);
    const std::string xmlB = Escrever(b);

    TNFe modelo;
    Ler(modelo, xmlA);
    modelo.procNFe.nProt = "1";  // a protocol the second text does not carry
    Ler(modelo, xmlB);
    TNFe nova;
    Ler(nova, xmlB);
    // The reused model is compared with one that has read only the second text. Lists are checked
    // by count, where entries added to the old ones instead of replacing them would show.
    EXPECT_EQ(modelo.procNFe.nProt, "");
    EXPECT_EQ(modelo.Transp.Vol.Count(), nova.Transp.Vol.Count());
    EXPECT_EQ(modelo.Cobr.Dup.Count(), nova.Cobr.Dup.Count());
    EXPECT_EQ(modelo.Dest.xNome, nova.Dest.xNome);
    EXPECT_EQ(Escrever(modelo), xmlB);
  }
}

TEST(TNFeR, LoadsAFileAndReadsIt) {
  testsupport::TempDir dir;
  const std::string xml = Fixture("nfce-processada.xml");
  // Saved as Windows-1252 text with its own declaration: the loader turns it into UTF-8.
  std::string latin = xml;
  const std::size_t p = latin.find("LOJA TESTE");
  // 10 is the length of "LOJA TESTE". The bytes C7 and DA are Ç and Ú in Windows-1252. The literal
  // is split because a hex escape takes in as many hex digits as follow: without the break, the C
  // and A of "CAR" would become part of \xDA.
  latin.replace(p, 10, "LOJA A\xC7\xDA" "CAR");
  testsupport::WriteFile(dir / "nota.xml", latin);
  TNFe n;
  TNFeR reader(n);
  // Loading must come before LerXml, which parses the text held by the Leitor. The other tests set
  // that text directly through Arquivo.
  ASSERT_TRUE(reader.Leitor().CarregarArquivo((dir / "nota.xml").string()));
  ASSERT_TRUE(reader.LerXml());
  EXPECT_EQ(n.Emit.xNome, "LOJA AÇÚCAR");
  EXPECT_EQ(n.Det.Count(), 5);
}

TEST(TNFeR, ModelReadsAText) {
  TNFe original;
  nfetest::DocumentosDaTabela()[1].preencher(original);
  const std::string xml = Escrever(original);
  TNFe n;
  n.SetXMLString(xml);
  EXPECT_EQ(Escrever(n), xml);
  // 8-bit text: Windows-1252 is taken as such.
  n.SetXMLString(platform::rtl::StringReplace(Fixture("nfce-processada.xml"), "LOJA TESTE", "LOJA A\xC7\xDA" "CAR"));
  EXPECT_EQ(n.Emit.xNome, "LOJA AÇÚCAR");
  // The root element is not closed, so the read raises. The next check shows that the name from
  // the previous read is still there.
  EXPECT_THROW(n.SetXMLString("<NFe>"), EDUZaZIvException);
  EXPECT_EQ(n.Emit.xNome, "LOJA AÇÚCAR");
}

// Texts that are no NF-e, or whose content cannot be read: a clear error, and neither the model
// nor the reader's text changes.
TEST(TNFeR, DamagedTextsRaiseAClearErrorAndChangeNothing) {
  const std::string bom = Fixture("nfce-processada.xml");
  const std::string ide = "<ide><nNF>1</nNF></ide>";
  struct Caso {
    const char* nome;
    std::string xml;
    std::string mensagem;  // exact, or the beginning when it ends with "..."
  };
  // The early cases fail on the text or its root element. The last three are well-formed NF-e
  // documents with one bad value, such as 30 February, so the error comes from a field and a
  // partly filled model would show.
  const Caso casos[] = {
      {"empty", "  \r\n", "XML da NF-e vazio."},
      {"truncated", bom.substr(0, bom.size() / 2), "XML da NF-e inválido (incompleto ou danificado): ..."},
      {"not xml", "NFe;1;2;3", "XML da NF-e inválido (incompleto ou danificado): ..."},
      {"wrong root", "<CFe><infCFe versaoDadosEnt=\"0.07\" Id=\"CFe1\"/></CFe>",
       "O XML não é uma NF-e: elemento raiz <CFe>, esperado <NFe> ou <nfeProc>."},
      {"event", "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>",
       "O XML não é uma NF-e: elemento raiz <procEventoNFe>, esperado <NFe> ou <nfeProc>."},
      {"wrong namespace", "<NFe xmlns=\"http://www.fazenda.sp.gov.br/sat\"><infNFe versao=\"4.00\" Id=\"NFe1\"/></NFe>",
       "O XML não é uma NF-e: namespace \"http://www.fazenda.sp.gov.br/sat\", esperado "
       "\"http://www.portalfiscal.inf.br/nfe\"."},
      {"no Id", "<NFe><infNFe versao=\"4.00\">" + ide + "</infNFe></NFe>", "Não encontrei o atributo: Id"},
      {"Id without digits", "<NFe><infNFe versao=\"4.00\" Id=\"NFe\"/></NFe>", "Não encontrei o atributo: Id"},
      {"versao with letters", "<NFe><infNFe versao=\"v4\" Id=\"NFe1\"/></NFe>", "Não encontrei o atributo: versao"},
      {"bad date", Documento("4.00", "<ide><dhEmi>2021-02-30T10:00:00-03:00</dhEmi></ide>"),
       "Tag <dhEmi> com conteúdo inválido: \"2021-02-30T10:00:00-03:00\" não é uma data ou hora válida."},
      {"bad item number", Documento("4.00", "<det nItem=\"um\"><prod/></det><total/>"),
       "Item da NF-e com número inválido: nItem=\"um\"."},
      {"bad freight municipality", Documento("4.00", "<transp><retTransp><cMunFG>SP</cMunFG></retTransp></transp>"),
       "Tag <cMunFG> com conteúdo inválido: \"SP\" não é um número inteiro."},
  };
  const auto& tabela = nfetest::DocumentosDaTabela();
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TNFe n;
    tabela[2].preencher(n);
    // The model's state is captured as its written text, before the failing read, and compared
    // after it.
    const std::string antes = Escrever(n);
    TNFeR reader(n);
    reader.Leitor().Arquivo = caso.xml;
    // If LerXml raises nothing, this placeholder stays and matches no expected message, so the
    // case fails. An exception of another type is not caught and ends the test.
    std::string mensagem = "<no exception>";
    try {
      reader.LerXml();
    } catch (const EDUZaZIvException& e) {
      mensagem = e.what();
    }
    const std::string esperada = caso.mensagem;
    // An ending of "..." means that only the beginning is fixed. Those three characters are cut
    // off both for the comparison and for its length, so the parser's own detail may vary.
    if (esperada.size() > 3 && esperada.ends_with("...")) {
      EXPECT_EQ(mensagem.substr(0, esperada.size() - 3), esperada.substr(0, esperada.size() - 3)) << mensagem;
      // The message must be longer than the pattern with its dots, so at least four bytes of
      // detail have to follow the fixed beginning.
      EXPECT_GT(mensagem.size(), esperada.size());
    } else {
      EXPECT_EQ(mensagem, esperada);
    }
    EXPECT_EQ(reader.Leitor().Arquivo, caso.xml);
    EXPECT_EQ(Escrever(n), antes);
  }
  // The checks in the loop are EXPECTs, so the truncated sample is saved even when a case has
  // failed.
  testsupport::SaveArtifact("TNFeR", "truncated-invalid-nfe.xml", bom.substr(0, bom.size() / 2));
}

}  // namespace
}  // namespace edoc::nfe
