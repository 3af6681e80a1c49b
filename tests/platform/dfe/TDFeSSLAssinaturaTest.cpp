/*
 * Signs documents through TDFeSSL and has each result judged by its own check, by the official
 * schema or by the xmlsec1 program, which must be installed. The fixture NFC-e is signed once for
 * the suite and the tests read that shared text, making altered copies where they need a broken
 * document. Valid signatures must be accepted by both verifiers and altered ones refused by both,
 * with the exact message. For canonical forms, xmlsec1 signs the same template and both results
 * must be equal.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/dfe/DFeSSLErros.h"
#include "platform/dfe/TDFeSSL.h"
#include "tests/platform/dfe/DFeTestFixture.h"
#include "tests/support/Artifacts.h"
#include "tests/support/Raises.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using platform::dfe::EDFeAssinaturaException;
using platform::dfe::EDFeSchemaException;
using dfetest::Replace;

namespace {

const char* kSuite = "platform_dfe";

// What xmlsec1 says of the signature of infNFe, trusting the certificate the document carries.
testsupport::ProgramResult XmlSec1Verify(const std::string& xml, const std::string& nome) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / nome, xml);
  // Without a DTD, xmlsec1 does not know that Id on infNFe is an ID attribute, so the reference
  // "#NFe..." would not resolve; --id-attr declares it. The program has ended before tmp is
  // removed.
  return testsupport::RunProgram({"xmlsec1", "--verify", "--insecure", "--id-attr:Id",
                                  "http://www.portalfiscal.inf.br/nfe:infNFe", (tmp / nome).string()});
}

// GoogleTest builds a new object for each test, so ssl_ is fresh every time and a handler set on
// it in one test does not reach the next. Only assinado_ outlives a test.
class TDFeSSLAssinatura : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The suite setup is static and runs before any fixture object exists, so ssl_ cannot be used
    // here.
    auto ssl = dfetest::ServicoComCertificado();
    assinado_ = new std::string(ssl->Assinar(dfetest::FixtureNFCe(), "NFe", "infNFe"));
    testsupport::SaveArtifact(kSuite, std::string(dfetest::kChave) + "-nfe.xml", *assinado_);
  }
  static void TearDownTestSuite() {
    delete assinado_;
    assinado_ = nullptr;
  }
  // Shared by the tests of the suite, so they must only read it; one that changed it would make
  // the others depend on the order of execution.
  static std::string* assinado_;
  std::unique_ptr<platform::dfe::TDFeSSL> ssl_ = dfetest::ServicoComCertificado();
};
std::string* TDFeSSLAssinatura::assinado_ = nullptr;

TEST_F(TDFeSSLAssinatura, SignedNFCeIsAcceptedByXmlSec1AndByOurCheckAndTheSchema) {
  const std::string& xml = *assinado_;
  const auto r = XmlSec1Verify(xml, "assinado.xml");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("OK"), std::string::npos) << r.output;

  std::string msg;
  EXPECT_TRUE(ssl_->VerificarAssinatura(xml, msg, "infNFe")) << msg;
  EXPECT_TRUE(ssl_->VerificarAssinatura(xml, msg)) << msg;  // element found from the reference
  EXPECT_TRUE(ssl_->Validar(xml, dfetest::SchemaNFe(), msg)) << msg;
}

TEST_F(TDFeSSLAssinatura, SignatureHasTheLayoutsShapeAndKeepsTheText) {
  const std::string& xml = *assinado_;
  // rfind with position 0 can match only at the start, so this is a prefix test that does not
  // search the rest of the text.
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=", 0), 0u);
  // After the supplement, last in NFe, on one line, reference by Id, SHA-1 and RSA-SHA1.
  const auto sig = xml.find("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">");
  ASSERT_NE(sig, std::string::npos);
  // If the supplement were missing, find would give npos, the largest value, and the comparison
  // would fail too.
  EXPECT_LT(xml.find("</infNFeSupl>"), sig);
  // The caller's text is kept byte for byte around the new element (the fixture ends in a line
  // break), and the signature is on one line.
  const std::string original = dfetest::FixtureNFCe();
  EXPECT_EQ(xml.substr(0, sig), original.substr(0, sig));
  // The tail is 19 characters long: 12 for </Signature>, 6 for </NFe> and 1 for the line break.
  EXPECT_EQ(xml.substr(xml.size() - 19), "</Signature></NFe>\n");
  // The first line break being the last character means there is no other, inside the signature or
  // before it.
  EXPECT_EQ(xml.find('\n'), xml.size() - 1);
  // The certificate entry has no closing tag because it is matched as a prefix of the element. The
  // xProd entry shows that accents and the &amp; escape come through signing unchanged, neither
  // decoded nor escaped twice.
  for (const std::string& parte : std::vector<std::string>{
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>",
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>",
        "<Reference URI=\"#NFe35261211222333000181650010000001231123456783\">",
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>",
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>",
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>", "<X509Certificate>" + ssl_->CertX509Base64(),
        "<xProd>PÃO DE QUEIJO &amp; CAFÉ</xProd>"}) {
    EXPECT_NE(xml.find(parte), std::string::npos) << parte;
  }
}

TEST_F(TDFeSSLAssinatura, TamperedOrRewrappedDocumentsAreRefused) {
  const std::string& xml = *assinado_;
  // Starts at <NFe to leave out the XML declaration, which is allowed only at the very start of a
  // document and would make the wrapped texts malformed.
  const std::string corpoNFe = xml.substr(xml.find("<NFe"));
  // Replace returns its input unchanged when the text is not found, so a fixture that no longer
  // has these strings leaves a valid document and the test fails at EXPECT_FALSE. The xsi case
  // alters nothing inside infNFe: inclusive C14N writes every namespace in scope on the signed
  // element, so a declaration on the wrapper enters the digest. AAAA is valid Base64 for three
  // zero bytes, so that case reaches the comparison of the signature value. Moving the reference
  // also changes SignedInfo, yet the reference is what gets reported.
  struct Caso {
    const char* nome;
    std::string xml;
    std::string mensagem;
    bool xmlsec1Aceita;
  } casos[] = {
      {"value changed", Replace(xml, "<vNF>10.00</vNF>", "<vNF>11.00</vNF>"),
       "Assinatura inválida: o resumo (DigestValue) não confere com o conteúdo de infNFe", false},
      {"xmlns:xsi on a wrapping element",
       "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
       " versao=\"4.00\">" + corpoNFe + "</nfeProc>",
       "Assinatura inválida: o resumo (DigestValue) não confere com o conteúdo de infNFe", false},
      {"signature value changed", Replace(xml, "<SignatureValue>", "<SignatureValue>AAAA"),
       "Assinatura inválida: o valor da assinatura (SignatureValue) não confere", false},
      {"reference moved to another element", Replace(xml, "URI=\"#NFe", "URI=\"#Outro"),
       "A referência da assinatura (#Outro35261211222333000181650010000001231123456783) não aponta para o "
       "elemento assinado",
       false},
      {"no signature", dfetest::FixtureNFCe(), "Assinatura não encontrada", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string msg;
    EXPECT_FALSE(ssl_->VerificarAssinatura(c.xml, msg, "infNFe"));
    EXPECT_EQ(msg, c.mensagem);
    // Compares the verdict of xmlsec1 with the table, so a document refused here but accepted
    // there would show up.
    EXPECT_EQ(XmlSec1Verify(c.xml, "invalid.xml").status == 0, c.xmlsec1Aceita);
  }
  // Wrapping with the same default namespace only keeps the signature valid.
  const std::string proc = "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + corpoNFe +
                           "</nfeProc>";
  std::string msg;
  // infNFe already had this default namespace in scope, so its canonical form is the same as
  // before. The versao attribute of the wrapper does not count, since C14N 1.0 inherits only xml:
  // attributes.
  EXPECT_TRUE(ssl_->VerificarAssinatura(proc, msg, "infNFe")) << msg;
  EXPECT_EQ(XmlSec1Verify(proc, "proc.xml").status, 0);
  testsupport::SaveArtifact(kSuite, "invalid-valor-alterado-nfe.xml", casos[0].xml);
}

TEST_F(TDFeSSLAssinatura, SigningAgainReplacesTheSignatureInPlace) {
  const std::string again = ssl_->Assinar(*assinado_, "NFe", "infNFe");
  std::size_t n = 0;
  // The blank after the name keeps SignatureMethod and SignatureValue out of the count. Searching
  // again from p + 1 moves past the current match, so the loop ends.
  for (auto p = again.find("<Signature "); p != std::string::npos; p = again.find("<Signature ", p + 1)) ++n;
  EXPECT_EQ(n, 1u);
  std::string msg;
  EXPECT_TRUE(ssl_->VerificarAssinatura(again, msg, "infNFe")) << msg;
  EXPECT_TRUE(ssl_->Validar(again, dfetest::SchemaNFe(), msg)) << msg;
}

TEST_F(TDFeSSLAssinatura, SignsAnyElementByItsIdAttributeAndSignatureId) {
  const std::string evento =
      "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento ID=\"ID1101113526\">"
      "<cOrgao>35</cOrgao></infEvento></evento>";
  // The last two arguments are the Id given to the Signature element and the name of the attribute
  // that identifies the signed one. Here that is ID in capitals, while the default is Id, so the
  // check below must be told the same name.
  const std::string xml = ssl_->Assinar(evento, "evento", "infEvento", "", "", "Sig1", "ID");
  EXPECT_EQ(xml.rfind("<evento", 0), 0u);  // no declaration added
  EXPECT_NE(xml.find("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"Sig1\">"), std::string::npos);
  std::string msg;
  EXPECT_TRUE(ssl_->VerificarAssinatura(xml, msg, "infEvento", "", "", "", "ID")) << msg;
}

// The text of the first element of that local name, blanks (line breaks of xmlsec1) taken out.
std::string ValorDe(const std::string& xml, const std::string& nome) {
  // Searching for the name and ">" without "<" also matches a prefixed tag, and the opening tag
  // comes before the closing one. In "<DigestValue>ab</DigestValue>" ini is 1 and the name has 11
  // letters, so the text starts at 13. When the element is missing, fim is npos too and the result
  // is empty, without de being used.
  const auto ini = xml.find(nome + ">");
  const auto fim = ini == std::string::npos ? ini : xml.find("</", ini);
  const std::size_t de = ini + nome.size() + 1;
  std::string v = fim == std::string::npos ? std::string() : xml.substr(de, fim - de);
  std::erase_if(v, [](char c) { return c == '\n' || c == '\r' || c == ' '; });
  return v;
}

// The canonical forms are made here, not by xmlsec: its own signing of the same template (with the
// same key, RSA PKCS#1 v1.5 is deterministic) must give the same digest and signature value, over
// what C14N 1.0 makes of namespaces declared above, inherited xml: attributes, escapes, comments,
// processing instructions, CDATA, empty elements and blanks.
TEST_F(TDFeSSLAssinatura, DigestAndSignatureValueAreThoseXmlSec1Makes) {
  const auto& pki = testsupport::TestPki::Get();
  // doc and inf are local names, so "inf" finds a:inf and p:inf alike. idAttr is the form xmlsec1
  // takes: namespace, colon and local name, or the name alone when there is no namespace. Among
  // the traps in the texts, redundant declarations such as xmlns:a on c:x must vanish while
  // xmlns="" on y must stay. A literal CR LF becomes LF in parsing, but &#13; survives and is
  // written as &#xD;. Comments are dropped, processing instructions are kept, CDATA becomes
  // escaped text and an empty element becomes a pair of tags.
  struct Caso {
    const char* nome;
    std::string xml, doc, inf, idAttr;
  } casos[] = {
      {"NFC-e", dfetest::FixtureNFCe(), "NFe", "infNFe", "http://www.portalfiscal.inf.br/nfe:infNFe"},
      {"prefixes and xml:lang above",
       "<a:doc xmlns:a=\"urn:a\" xmlns:b=\"urn:b\" xmlns=\"urn:d\" xml:lang=\"pt\" xml:space=\"preserve\">"
       "<a:inf b:z=\"1\" Id=\"X1\" a=\"2\" xmlns:c=\"urn:c\"><c:x xmlns:a=\"urn:a\">1</c:x><y xmlns=\"\"/>"
       "<z xmlns=\"urn:d\"/></a:inf></a:doc>",
       "doc", "inf", "urn:a:inf"},
      {"escapes, comments, CDATA and blanks",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- antes -->\r\n<doc>\r\n  <inf Id=\"X2\">\r\n"
       "    <t>a &amp; b &lt; c &gt; \"d\" 'e' &#13; &#x9; Ação</t>\r\n"
       "    <u v=\"&quot;tab&#9;nl&#10;cr&#13;&lt;&amp;&gt;'\" w='\"'/>\r\n"
       "    <![CDATA[x<y&z]]><!-- dentro --><?pi dados ?><e></e>\r\n  </inf>\r\n</doc>\r\n",
       "doc", "inf", "inf"},
      {"a prefix bound again below, to another namespace and back",
       "<p:doc xmlns:p=\"urn:p\"><p:inf Id=\"X3\" t=\"a&gt;b\tc\"><p:q xmlns:p=\"urn:outro\"><p:r xmlns:p=\"urn:p\"/>"
       "</p:q><s xmlns=\"urn:s\"><t xmlns=\"\"><u xmlns=\"urn:s\"/></t></s></p:inf></p:doc>",
       "doc", "inf", "urn:p:inf"},
      {"deeper, with a signature template already there",
       "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe Id=\"NFe1\" versao=\"4.00\">"
       "<ide><cUF>35</cUF></ide></infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/></NFe>"
       "<protNFe versao=\"4.00\"><infProt><nProt>1</nProt></infProt></protNFe></nfeProc>",
       "NFe", "infNFe", "http://www.portalfiscal.inf.br/nfe:infNFe"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    platform::dfe::TDocumentoXML documento(c.xml);
    // This overload signs the parsed document in place and returns the values, so the text read
    // afterwards must carry the same ones.
    const platform::dfe::TAssinaturaXML nossa = ssl_->Assinar(documento, c.doc, c.inf);
    const std::string& assinado = documento.Texto();
    EXPECT_EQ(ValorDe(assinado, "DigestValue"), nossa.DigestValue);
    EXPECT_EQ(ValorDe(assinado, "SignatureValue"), nossa.SignatureValue);

    // The same template, values emptied, signed by xmlsec1.
    std::string modelo = assinado;
    // Emptying the values proves that what is compared later was computed by xmlsec1 and not left
    // over from our signature. The first match of each name is its opening tag, so the erased
    // range runs from just after ">" to the next "</".
    for (const char* nome : {"DigestValue", "SignatureValue", "X509Certificate"}) {
      const auto ini = modelo.find(std::string(nome) + ">") + std::string(nome).size() + 1;
      modelo.erase(ini, modelo.find("</", ini) - ini);
    }
    testsupport::TempDir tmp;
    testsupport::WriteFile(tmp / "modelo.xml", modelo);
    const auto r = testsupport::RunProgram({"xmlsec1", "--sign", "--pkcs12", pki.clientPfx, "--pwd", pki.clientPassword,
                                            "--id-attr:Id", c.idAttr, "--output", (tmp / "xmlsec1.xml").string(),
                                            (tmp / "modelo.xml").string()});
    // Stops the test here, because without success there may be no output file to read.
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string delas = testsupport::ReadFile(tmp / "xmlsec1.xml");
    EXPECT_EQ(ValorDe(delas, "DigestValue"), nossa.DigestValue);
    EXPECT_EQ(ValorDe(delas, "SignatureValue"), nossa.SignatureValue);
    std::string msg;
    EXPECT_TRUE(ssl_->VerificarAssinatura(assinado, msg, c.inf)) << msg;
  }
}

TEST_F(TDFeSSLAssinatura, SigningFailuresSayWhy) {
  struct Caso {
    const char* nome;
    std::string xml, doc, inf;
    std::string mensagem;
  } casos[] = {
      {"no element", dfetest::FixtureNFCe(), "NFe", "infEvento", "Elemento infEvento não encontrado em NFe"},
      {"no id", "<NFe><infNFe versao=\"4.00\"/></NFe>", "NFe", "infNFe", "Atributo Id não encontrado em infNFe"},
      {"not xml", "<NFe><infNFe>", "NFe", "infNFe", "XML inválido: "},
      {"empty", "", "NFe", "infNFe", "XML inválido: "},
      {"entity reference", "<!DOCTYPE doc [<!ENTITY e \"x\">]><doc><inf Id=\"X\">a&e;b</inf></doc>", "doc", "inf",
       "Não foi possível obter a forma canônica de inf: o XML traz referências a entidades"},
  };
  // Messages are compared as prefixes because some go on with the detail from the parser. An
  // exception of another type is not caught here and fails the test. The entity case is
  // well-formed XML that parses, and is refused only when the canonical form is made.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    try {
      ssl_->Assinar(c.xml, c.doc, c.inf);
      ADD_FAILURE() << "signed";
    } catch (const EDFeAssinaturaException& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.mensagem, 0), 0u) << e.what();
    }
  }
}

TEST_F(TDFeSSLAssinatura, AntesDeAssinarMayChangeTheTextBeforeSigning) {
  // The handler receives the text by reference before the digest is computed. Had the change been
  // made after signing, the verification at the end would fail; had the handler not run, the
  // search for the new text would.
  ssl_->OnAntesDeAssinar = [](std::string& xml, const std::string& doc, const std::string& inf) {
    EXPECT_EQ(doc, "NFe");
    EXPECT_EQ(inf, "infNFe");
    xml = Replace(xml, "<infCpl>Obrigado pela preferência</infCpl>", "<infCpl>Volte sempre</infCpl>");
  };
  const std::string xml = ssl_->Assinar(dfetest::FixtureNFCe(), "NFe", "infNFe");
  EXPECT_NE(xml.find("Volte sempre"), std::string::npos);
  std::string msg;
  EXPECT_TRUE(ssl_->VerificarAssinatura(xml, msg, "infNFe")) << msg;
}

TEST_F(TDFeSSLAssinatura, SchemaValidationReportsTheSchemasMessage) {
  std::string msg;
  // With natOp gone, mod comes where natOp is still required, so the schema names both. The edit
  // also breaks the digest, but Validar looks only at the structure and reports the schema error.
  const std::string semNatOp = Replace(*assinado_, "<natOp>VENDA AO CONSUMIDOR</natOp>", "");
  EXPECT_FALSE(ssl_->Validar(semNatOp, dfetest::SchemaNFe(), msg));
  EXPECT_NE(msg.find("Element '{http://www.portalfiscal.inf.br/nfe}mod': This element is not expected. Expected is "
                     "( {http://www.portalfiscal.inf.br/nfe}natOp )."),
            std::string::npos)
      << msg;
  testsupport::SaveArtifact(kSuite, "invalid-sem-natOp-nfe.xml", semNatOp);

  // Malformed XML makes Validar return false with a message, whereas Assinar raises for it.
  EXPECT_FALSE(ssl_->Validar("<NFe", dfetest::SchemaNFe(), msg));
  EXPECT_EQ(msg.rfind("XML inválido: ", 0), 0u) << msg;
}

TEST_F(TDFeSSLAssinatura, SchemaFileIsFoundIgnoringCaseAndAMissingOneRaises) {
  std::string msg;
  const std::string pasta = std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4/";
  EXPECT_TRUE(ssl_->Validar(*assinado_, pasta + "NFe_V4.00.XSD", msg)) << msg;
  // The result carries the name as it is on disk, not as it was asked for; when no file matches,
  // it is empty.
  EXPECT_EQ(platform::dfe::LocalizarArquivoIgnorandoCaixa(pasta + "NFE_v4.00.xsd"), pasta + "nfe_v4.00.xsd");
  EXPECT_EQ(platform::dfe::LocalizarArquivoIgnorandoCaixa(pasta + "nfe_v9.99.xsd"), "");
  // A schema that is missing or cannot be compiled raises, while a false result speaks of the
  // document.
  EXPECT_RAISES(ssl_->Validar(*assinado_, pasta + "nfe_v9.99.xsd", msg), EDFeSchemaException,
                "Arquivo de Schema não encontrado: " + pasta + "nfe_v9.99.xsd");
  testsupport::TempDir tmp;
  // Well-formed XML but not a valid schema, since a top-level xs:element must have a name. The
  // failure therefore comes from compiling it, not from finding or parsing the file.
  testsupport::WriteFile(tmp / "ruim.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element/>"
                                           "</xs:schema>");
  try {
    ssl_->Validar(*assinado_, (tmp / "ruim.xsd").string(), msg);
    ADD_FAILURE() << "compiled a broken schema";
  } catch (const EDFeSchemaException& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Erro ao carregar o Schema " + (tmp / "ruim.xsd").string(), 0), 0u);
  }
}

}  // namespace
