// Access keys, their random code, number formats and the small validators of the documents.
#include "edoc/frame/dfUtil.h"

#include <gtest/gtest.h>

#include <set>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/dfAuxiliar.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"

namespace edoc::frame {
namespace {

namespace rtl = platform::rtl;

// The fixed inputs make the whole key predictable. After the state (23), year and month (2103) and
// the document's 14 digits come model 65, then the series and number filled with zeros to 3 and 9
// places, and the 8-digit code before the check digit. Weighted 2 to 9 from the right, the first
// 43 digits sum to 343; 343 mod 11 is 2 and 11 - 2 gives 9. Code 10203040 lowers the sum to 341, a
// multiple of 11.
TEST(GerarChaveAcesso, BuildsTheKeyWithItsCheckDigit) {
  const TDateTime emissao = rtl::EncodeDate(2021, 3, 15);
  const std::string chave = GerarChaveAcesso(23, emissao, "11.222.333/0001-81", 1, 123, 1, 10203041, 65);
  EXPECT_EQ(chave, "23210311222333000181650010000001231102030419");
  EXPECT_TRUE(ValidarChave(chave));
  // Remainder 0 gives the check digit 0.
  EXPECT_EQ(GerarChaveAcesso(23, emissao, "11222333000181", 1, 123, 1, 10203040, 65),
            "23210311222333000181650010000001231102030400");
  // Both names must build the same key, and the punctuation of the document must make no
  // difference.
  EXPECT_EQ(ComporChaveAcesso(23, emissao, "11222333000181", 1, 123, 1, 10203041, 65), chave);
}

// A code of zero or less asks for a random one, so the test can't compare whole keys. It checks
// the length, the check digit and the code read back from the key instead.
TEST(GerarChaveAcesso, DrawsACodeForZeroOrLess) {
  const TDateTime emissao = rtl::EncodeDate(2021, 3, 15);
  for (int64_t codigo : {0, -1, -2, -99}) {
    SCOPED_TRACE(codigo);
    const std::string chave = GerarChaveAcesso(35, emissao, "11222333000181", 1, 5, 1, codigo, 65);
    // ASSERT stops here on a wrong length, because the next checks take the key apart by position.
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_TRUE(ValidarChave(chave));
    // The 5 is the document number given above; a drawn code is judged against it.
    EXPECT_TRUE(CodigoNumericoValido(CodigoNumericoDaChave(chave), 5));
  }
}

TEST(GerarChaveAcesso, KeepsTheFirst14DigitsOfALongDocumentAndFillsAShortOne) {
  const TDateTime emissao = rtl::EncodeDate(2021, 3, 15);
  // Offset 6 skips the two state digits and the four of year and month, so the 14 characters read
  // are the document.
  EXPECT_EQ(GerarChaveAcesso(35, emissao, "123456789012345678", 1, 1, 1, 12345678, 55).substr(6, 14),
            "12345678901234");
  // The 11 digits left after removing the punctuation get three zeros on the left, which keeps
  // every later field in its place.
  EXPECT_EQ(GerarChaveAcesso(35, emissao, "123.456.789-09", 1, 1, 1, 12345678, 55).substr(6, 14),
            "00012345678909");
}

// Draws are random, so the rules are checked over many of them. The upper bound leaves out
// 99999999.
TEST(GerarCodigoNumerico, NeverGivesTheNumberOrAForbiddenCode) {
  std::set<int64_t> vistos;
  for (int i = 0; i < 2000; ++i) {
    const int64_t c = GerarCodigoNumerico(5);
    ASSERT_GE(c, 0);
    ASSERT_LE(c, 99999998);
    ASSERT_TRUE(CodigoNumericoValido(c, 5)) << c;
    vistos.insert(c);
  }
  // About 0.02 repeated pairs are expected (2000 * 1999 / 2 / 10^8). The limit tolerates nine
  // repeats, yet fails a generator that is stuck or has a small range.
  EXPECT_GT(vistos.size(), 1990u);  // 2000 draws from 10^8 values hardly ever repeat
}

TEST(FormatosDoDocumento, NumberAndKeyFormats) {
  EXPECT_EQ(FormatarNumeroDocumento("123"), "000.000.123");
  // Surrounding blanks are dropped and only the first nine of the twelve digits are kept.
  EXPECT_EQ(FormatarNumeroDocumento(" 123456789012 "), "123.456.789");
  const std::string f = FormatarChaveAcesso("23210311222333000181650010000001231102030419");
  // 44 digits make 11 groups of four with 10 spaces between them: 54 characters.
  EXPECT_EQ(f.size(), 54u);
  EXPECT_EQ(f, "2321 0311 2223 3300 0181 6500 1000 0001 2311 0203 0419");
  EXPECT_EQ(FormatarChaveAcesso("123456"), "1234 56");
}

// The element name must follow an opening bracket: the bare word as text doesn't count. An
// unclosed element is enough, so a true result says nothing about well-formed XML or a valid
// signature.
TEST(XmlEstaAssinado, LooksForTheSignatureElementInAnyCase) {
  EXPECT_TRUE(XmlEstaAssinado("<NFe><SIGNATURE xmlns=\"x\"/></NFe>"));
  EXPECT_TRUE(XmlEstaAssinado("<a><Signature>"));
  EXPECT_FALSE(XmlEstaAssinado("<a>signature</a>"));
}

TEST(ValidadoresDoDocumento, ExportDrawbackRecopiAndNve) {
  // The validators compare the two-digit year with the clock, so the cases are built around the
  // current year and don't expire.
  const int aa = rtl::YearOf(rtl::Now()) % 100;
  // Adding 100 before the modulus wraps at the century: -1 becomes "99" and 100 becomes "00".
  auto dois = [](int n) { return NumeroComZeros((n + 100) % 100, 2); };
  struct Caso {
    std::string texto;
    bool nre;
  };
  // Empty and all-zero texts pass as not informed. Otherwise the number needs 12 digits, a year no
  // later than next year and a sequence above zero.
  const Caso nre[] = {{"", true},
                      {"000000000000", true},
                      {dois(aa) + "0000000001", true},
                      {dois(aa - 1) + "1234567999", true},
                      {dois(aa + 1) + "0000000010", true},
                      {dois(aa + 2) + "0000000001", false},
                      {dois(aa) + "0000000000", false},
                      {dois(aa) + "00000001", false},
                      {dois(aa) + "000000000A", false}};
  for (const auto& c : nre) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(ValidarNRE(c.texto), c.nre);
    EXPECT_EQ(ValidarRegistroExportacao(c.texto), c.nre);
  }

  const std::string base = dois(aa) + "123456";
  // Eight digits plus their modulus 11 digit make the nine-digit form.
  const std::string drawback = base + std::to_string(DigitoModulo11(base));
  EXPECT_TRUE(ValidarNumeroDrawback(drawback));
  EXPECT_TRUE(ValidarAtoDrawback("20" + drawback));  // 11 digits: the last 9 count
  // Adding one modulo 10 always gives a different single digit, so only the check digit is wrong.
  EXPECT_FALSE(ValidarNumeroDrawback(base + std::to_string((DigitoModulo11(base) + 1) % 10)));
  // The check digit is right for this number, so the refusal can come only from the year, three
  // years back.
  const std::string antigo = dois(aa - 3) + "123456";
  EXPECT_FALSE(ValidarNumeroDrawback(antigo + std::to_string(DigitoModulo11(antigo))));

  EXPECT_TRUE(ValidarNVE("AB1234"));
  EXPECT_TRUE(ValidarCodigoNVE("zz0000"));
  EXPECT_FALSE(ValidarNVE("A11234"));
  EXPECT_FALSE(ValidarNVE("AB123"));
  EXPECT_FALSE(ValidarNVE("AB12345"));
  EXPECT_FALSE(ValidarNVE("ÁB1234"));
}

// The second digit is computed over 19 digits, including the first one. Here the 18 digits sum to
// 748 = 68 * 11, so the first digit is 0; it adds nothing to the sum, and the second is 0 too.
TEST(ValidarRECOPI, BothCheckDigits) {
  // Digits 19 and 20: sums weighted 1.. from the left, modulus 11 (10 gives 0).
  std::string r = "201207061234567890";
  auto dv = [](const std::string& s) {
    int soma = 0;
    for (std::size_t i = 0; i < s.size(); ++i) soma += (s[i] - '0') * static_cast<int>(i + 1);
    return soma % 11 == 10 ? 0 : soma % 11;
  };
  r += std::to_string(dv(r));
  r += std::to_string(dv(r));
  EXPECT_TRUE(ValidarRECOPI(r));
  EXPECT_TRUE(ValidarNumeroRECOPI(r));
  std::string errado = r;
  // Going from 9 to 0 keeps the character a digit, so the refusal is due to its value and not its
  // form.
  errado[19] = errado[19] == '9' ? '0' : static_cast<char>(errado[19] + 1);
  EXPECT_FALSE(ValidarRECOPI(errado));
  EXPECT_FALSE(ValidarRECOPI(r.substr(0, 19)));
}

TEST(ModeloAssinaturaXML, OneLineTemplateByDigest) {
  const std::string sha1 = ModeloAssinaturaXML("NFe123", true);
  EXPECT_EQ(sha1,
            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
            "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
            "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
            "<Reference URI=\"#NFe123\"><Transforms>"
            "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
            "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" /></Transforms>"
            "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" /><DigestValue></DigestValue>"
            "</Reference></SignedInfo><SignatureValue></SignatureValue>"
            "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>");
  // An empty identifier gives an empty URI without the "#", which in XML signatures means the
  // whole document. The false flag leaves KeyInfo without the X509 block, and the third argument
  // goes into the Signature tag as written.
  const std::string sha256 = ModeloAssinaturaXML("", false, "Id=\"ass\"", TSSLDgst::dgstSHA256);
  EXPECT_NE(sha256.find("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"ass\">"), std::string::npos);
  EXPECT_NE(sha256.find("xmldsig-more#rsa-sha256"), std::string::npos);
  EXPECT_NE(sha256.find("xmlenc#sha256"), std::string::npos);
  EXPECT_NE(sha256.find("<Reference URI=\"\">"), std::string::npos);
  EXPECT_NE(sha256.find("<KeyInfo></KeyInfo>"), std::string::npos);
  EXPECT_NE(ModeloAssinaturaXML("x", true, "", TSSLDgst::dgstSHA512).find("xmldsig-more#rsa-sha512"),
            std::string::npos);
}

TEST(ExtrairURI, FindsTheIdentifierOrRaises) {
  const std::string xml =
      "<NFe xmlns=\"x\"><infNFe versao=\"4.00\" Id=\"NFe23210311222333000181650010000001231102030419\">"
      "</infNFe></NFe>";
  EXPECT_EQ(ExtrairURI(xml, "infNFe"), "NFe23210311222333000181650010000001231102030419");
  EXPECT_EQ(ExtrairURI(xml), "NFe23210311222333000181650010000001231102030419");
  // A missing attribute gives an empty text, while one with a missing quote raises, as the last
  // two cases show.
  EXPECT_EQ(ExtrairURI("<infNFe versao=\"4.00\"></infNFe>", "infNFe"), "");
  EXPECT_EQ(ExtrairURI("<evento><infEvento id=\"ID1\"/></evento>", "infEvento", "id"), "ID1");
  EXPECT_RAISES(ExtrairURI("<infNFe Id=abc>", "infNFe"), EROReVIzException,
                "Não encontrei inicio do URI: aspas inicial");
  EXPECT_RAISES(ExtrairURI("<infNFe Id=\"abc", "infNFe"), EROReVIzException,
                "Não encontrei inicio do URI: aspas final");
}

TEST(CalcularHashCSRT, Base64OfSha1) {
  // SHA-1 of "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO" + the key, as computed by `openssl dgst -sha1 -binary | base64`.
  const std::string h = CalcularHashCSRT("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO",
                                         "41180678393592000146558900000006041028190697");
  // SHA-1 gives 20 bytes, which Base64 turns into 28 characters with one "=" of padding.
  EXPECT_EQ(h.size(), 28u);
  EXPECT_EQ(h, "aWv6LeEM4X6u4+qBI2OYZ8grigw=");
  EXPECT_EQ(ResumoCSRT("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO", "41180678393592000146558900000006041028190697"), h);
}

// An XML declaration in the input is put before the extracted group; without one, none is added. A
// namespace already on the element wins over the argument.
TEST(ExtrairGrupoComNameSpace, AddsTheNamespaceWhenMissing) {
  const std::string sem = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc><NFe><infNFe/></NFe></nfeProc>";
  EXPECT_EQ(ExtrairGrupoComNameSpace(sem, "NFe", "http://www.portalfiscal.inf.br/nfe"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe/></NFe>");
  const std::string com = "<nfeProc><NFe xmlns=\"urn:a\"><infNFe/></NFe></nfeProc>";
  EXPECT_EQ(ExtrairGrupoComNameSpace(com, "NFe", "urn:b"), "<NFe xmlns=\"urn:a\"><infNFe/></NFe>");
  // An element with no content gives the same empty result as an absent one.
  EXPECT_EQ(ExtrairGrupoComNameSpace("<a><NFe></NFe></a>", "NFe", "urn:b"), "");
  EXPECT_EQ(ExtrairGrupoComNameSpace("<a/>", "NFe", "urn:b"), "");
}

TEST(Municipios, LookUpByCodeAndByName) {
  testsupport::TempDir dir;
  // The table mixes line endings and holds a line without separators, so the lookups must cope
  // with both.
  testsupport::WriteFile(dir / "VUDaIBGE.txt",
                         "3550308;SP;São Paulo\r\n3509502;SP;Campinas\n3547809;SP;Santo André\n"
                         "3548708;SP;São Bernardo do Campo\n2304400;CE;Fortaleza\nlinha ruim\n");
  const std::string pasta = dir.Path().string();
  EXPECT_EQ(ObterNomeMunicipio("SP", 3550308, pasta), "São Paulo");
  EXPECT_EQ(NomeMunicipioPorCodigo("", 2304400, pasta), "Fortaleza");  // the state is not used
  EXPECT_EQ(ObterNomeMunicipio("SP", 1234567, pasta), "");
  // An exact name (case and accents aside) wins over an earlier partial match.
  EXPECT_EQ(ObterCodigoMunicipio("sao paulo", "SP", pasta), 3550308);
  EXPECT_EQ(ObterCodigoMunicipio("Bernardo", "SP", pasta), 3548708);
  // The name exists only under CE; searching by name is limited to the given state and answers 0
  // when nothing matches.
  EXPECT_EQ(CodigoMunicipioPorNome("Fortaleza", "SP", pasta), 0);
  // An empty name must not count as a partial match of the first SP entry.
  EXPECT_EQ(ObterCodigoMunicipio("", "SP", pasta), 0);
  EXPECT_RAISES(ObterCodigoMunicipio("X", "XX", pasta), EROReVIzException, "UF inválida: XX");
  EXPECT_RAISES(ObterNomeMunicipio("SP", 0, pasta), EROReVIzException, "Código do município não informado");
  // A folder without the table raises, so it can't be mistaken for an unknown code, which gives an
  // empty name.
  testsupport::TempDir vazia;
  EXPECT_THROW(ObterNomeMunicipio("SP", 3550308, vazia.Path().string()), EROReVIzException);
}

TEST(EROReVIzException, CarriesTheMessage) {
  EXPECT_RAISES(throw EROReVIzException::Create("Falhou"), EROReVIzException, "Falhou");
  // Expecting the base type shows that handlers for the general exception also receive this one,
  // with its message.
  EXPECT_RAISES(throw EROReVIzException::CreateDef("Falhou de novo"), platform::rtl::Exception, "Falhou de novo");
}

}  // namespace
}  // namespace edoc::frame
