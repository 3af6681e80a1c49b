// NFC-e QR code: the content of both formats for the authority's parameters (the hash recomputed
// with openssl, the printed symbol read back with zbarimg), the QR version of each layout, the
// refusal without a CSC, and the contingency key.
#include "edoc/nfe-services/NFCeQRCode.h"

#include <gtest/gtest.h>

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/devices/TZXingQRCode.h"
#include "platform/report/TPapelVirtual.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/Artifacts.h"
#include "tests/support/Raises.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace edoc::nfe_services {
namespace {

namespace rtl = platform::rtl;
using edoc::nfe::EDUZaZIvException;
using edoc::nfe::TNFe;

// Builds QR code addresses and contingency keys and compares them with values worked out apart
// from the code under test. Dados fills the input, MontarURLQRCode turns it into the address,
// Sha1Openssl recomputes the hash over the expected fields, and LerQRImpresso draws the address
// and returns what a reader sees. The environment declared here runs before the first test and
// makes the zone follow the state, so the expected "-03:00" does not depend on the machine.
class ZonaPorUF : public ::testing::Environment {
 public:
  void SetUp() override { frame::TimeZoneConfGlobal().SetModoDeteccao(frame::TTimeZoneModoDeteccao::tzUF); }
};
// googletest takes ownership of the object and deletes it. Initialising a namespace-level constant
// registers it before the tests start.
const auto* const kZonaPorUF = ::testing::AddGlobalTestEnvironment(new ZonaPorUF);

// SHA-1 by openssl, upper-case hexadecimal.
std::string Sha1Openssl(const std::string& dados) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "dados", dados);
  const std::string saida = testsupport::RunProgramOrThrow({"openssl", "dgst", "-sha1", "-r", (dir / "dados").string()});
  // With -r openssl prints the digest first and the file name after it, so the 40 hexadecimal
  // digits of the 20 bytes are the start of the output.
  return rtl::UpperCase(saida.substr(0, 40));
}

// The symbol drawn on the virtual paper (4 dots a module) and read by zbarimg.
std::string LerQRImpresso(const std::string& texto, const std::string& nome) {
  platform::devices::TZXingQRCode qr;
  qr.SetEncoding(platform::devices::TQRCodeEncoding::qrUTF8NoBOM);
  qr.SetData(texto);
  const int modulo = 4;
  platform::report::TPapelVirtual papel(qr.Columns() * modulo);
  // Each dark module becomes a filled square: row 2, column 3 starts at x 12, y 8 and is 4 dots
  // wide and high.
  for (int r = 0; r < qr.Rows(); ++r)
    for (int c = 0; c < qr.Columns(); ++c)
      if (qr.IsBlack(r, c)) papel.Retangulo(c * modulo, r * modulo, modulo, modulo);
  // The name has to differ between calls, or a later symbol would replace an earlier PNG.
  const auto caminho = testsupport::ArtifactDir("nfce-qrcode") / (nome + ".png");
  papel.SalvarPNG(caminho.string());
  const auto r = testsupport::RunProgram({"zbarimg", "--raw", "-q", caminho.string()});
  EXPECT_EQ(r.status, 0) << r.output;
  // Standard error comes first (the tool may complain about the desktop bus): the symbol is the last line.
  std::string lido = r.output;
  while (!lido.empty() && (lido.back() == '\n' || lido.back() == '\r')) lido.pop_back();
  const auto quebra = lido.rfind('\n');
  return quebra == std::string::npos ? lido : lido.substr(quebra + 1);
}

const std::string kChave = "35261211222333000181650010000010011000047110";
// The 35th digit, the emission type, is 9 here and 1 in kChave; only the check digit differs
// besides. Dados passes no emission type of its own, so the off-line form has to be chosen from
// the key.
const std::string kChaveOffLine = "35261211222333000181650010000010019000047115";
const std::string kDigVal = "vSzdGEtfYdQz4ApFn0ZhmRD/3W4=";

TDadosQRCode Dados(int cUF, const std::string& chave, const std::string& destinatario = "") {
  TDadosQRCode d;
  d.cUF = cUF;
  d.tpAmb = nfe::TdfTipoAmbiente::taHomologacao;
  d.chave = chave;
  d.destinatario = destinatario;
  // Days plus a fraction of a day, with no zone in the value: the offset in the expected text has
  // to come from the state.
  d.dhEmi = rtl::EncodeDate(2026, 12, 21) + rtl::EncodeTime(10, 30, 15, 0);
  d.vNF = Currency::FromDouble(10.5);
  d.vICMS = Currency::FromDouble(1.89);
  d.digVal = kDigVal;
  return d;
}

const std::string kBaseSP = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode";
const std::string kCSC = "0123456789ABCDEF0123456789ABCDEF";
// "2026-12-21T10:30:15-03:00" and the digest value in hexadecimal.
const std::string kDhEmiHex = "323032362D31322D32315431303A33303A31352D30333A3030";
// These are the codes of the characters of kDigVal, not of the bytes they encode: "v" is 76 and
// "S" is 53, so 28 characters give 56 digits.
const std::string kDigValHex = "76537A64474574665964517A344170466E305A686D52442F3357343D";

TEST(NFCeQRCode, Version2OnlineAndOffLine) {
  const std::string online = MontarURLQRCode(kBaseSP, TdfVersaoQrCode::veqr200, Dados(35, kChave), "000001", kCSC);
  const std::string p = kChave + "|2|2|";
  // Version 2 drops the leading zeros of the identifier, "000001" becoming "1". The CSC follows it
  // without a separator in the hashed text and does not appear in the address.
  EXPECT_EQ(online, kBaseSP + "?p=" + p + "1|" + Sha1Openssl(p + "1" + kCSC));
  EXPECT_EQ(LerQRImpresso(online, "v2-online"), online);

  // The base already ends in "?p=", which must not be written twice.
  const std::string offline =
      MontarURLQRCode(kBaseSP + "?p=", TdfVersaoQrCode::veqr200, Dados(35, kChaveOffLine), "12", kCSC);
  // Off line, the day of emission, the total with two decimals and the digest come between the
  // environment and the identifier.
  const std::string q = kChaveOffLine + "|2|2|21|10.50|" + rtl::LowerCase(kDigValHex) + "|";
  EXPECT_EQ(offline, kBaseSP + "?p=" + q + "12|" + Sha1Openssl(q + "12" + kCSC));
  const std::string campos = offline.substr(offline.find("?p=") + 3);
  // Seven bars separate eight fields: key, version, environment, day, total, digest, identifier
  // and hash.
  EXPECT_EQ(std::count(campos.begin(), campos.end(), '|'), 7);
  EXPECT_EQ(LerQRImpresso(offline, "v2-offline"), offline);
}

TEST(NFCeQRCode, Version1WithAndWithoutConsumer) {
  const std::string base = "http://nfce.sefaz.ce.gov.br/pages/ShowNFCe.html";
  const std::string semConsumidor = MontarURLQRCode(base, TdfVersaoQrCode::veqr100, Dados(23, kChave), "1", kCSC);
  // Without a consumer the cDest parameter is left out altogether, not written empty.
  const std::string p = "chNFe=" + kChave + "&nVersao=100&tpAmb=2&dhEmi=" + kDhEmiHex +
                        "&vNF=10.50&vICMS=1.89&digVal=" + kDigValHex + "&cIdToken=";
  // Version 1 pads the identifier to six digits, "1" becoming "000001", where version 2 shortens
  // it. The hash covers the parameters and the CSC, not the base address.
  EXPECT_EQ(semConsumidor, base + "?" + p + "000001&cHashQRCode=" + Sha1Openssl(p + "000001" + kCSC));
  EXPECT_EQ(LerQRImpresso(semConsumidor, "v1-sem-consumidor"), semConsumidor);

  // Three rules at once: a base that already has a query is continued with "&", veqr000 is written
  // as version 100, and spaces around the document are trimmed.
  const std::string comConsumidor =
      MontarURLQRCode(base + "?x=1", TdfVersaoQrCode::veqr000, Dados(23, kChave, " 12345678909 "), "1", kCSC);
  EXPECT_NE(comConsumidor.find(base + "?x=1&chNFe=" + kChave + "&nVersao=100&tpAmb=2&cDest=12345678909&dhEmi="),
            std::string::npos);

  // State 35 writes its hexadecimal texts in lower case; the hash stays upper case.
  const std::string sp = MontarURLQRCode(kBaseSP, TdfVersaoQrCode::veqr100, Dados(35, kChave), "1", kCSC);
  EXPECT_NE(sp.find("&dhEmi=" + rtl::LowerCase(kDhEmiHex) + "&"), std::string::npos);
  EXPECT_NE(sp.find("&digVal=" + rtl::LowerCase(kDigValHex) + "&"), std::string::npos);
  // The 12 skips "cHashQRCode=" itself; the hash is the last parameter, so it runs to the end.
  const std::string hash = sp.substr(sp.find("cHashQRCode=") + 12);
  EXPECT_EQ(hash, rtl::UpperCase(hash));
  EXPECT_EQ(hash.size(), 40u);
}

TEST(NFCeQRCode, NoCscMeansNoQrCode) {
  EXPECT_RAISES(MontarURLQRCode(kBaseSP, TdfVersaoQrCode::veqr200, Dados(35, kChave), "000001", ""),
                EDUZaZIvException, "CSC não informado");
  // An identifier of zeros or letters is refused with the same message as an empty one.
  for (const char* id : {"", "000000", "abc"}) {
    EXPECT_RAISES(MontarURLQRCode(kBaseSP, TdfVersaoQrCode::veqr200, Dados(35, kChave), id, kCSC), EDUZaZIvException,
                  "Identificador do CSC (IdCSC) não informado");
  }
}

TEST(NFCeQRCode, VersionUsedForEachLayout) {
  using enum TdfVersaoQrCode;
  using enum TdfVersaoDF;
  // Layouts below 4.00 give veqr000 whatever is wished for; layout 4.00 raises veqr000 to veqr100
  // and keeps the others.
  struct {
    TdfVersaoQrCode desejada;
    TdfVersaoDF layout;
    TdfVersaoQrCode usada;
  } casos[] = {{veqr200, ve310, veqr000}, {veqr000, ve400, veqr100}, {veqr100, ve400, veqr100},
               {veqr200, ve400, veqr200}, {veqr100, ve200, veqr000}};
  for (const auto& c : casos) EXPECT_EQ(AjustarVersaoQRCode(c.desejada, c.layout), c.usada);
}

// The check digit by its definition: weights 2..9 from the right.
int Digito(const std::string& d) {
  int soma = 0;
  // Only the first 35 digits count, so a key that already has its check digit can be passed. The
  // weight returns to 2 at the ninth digit; a sum of 25 leaves 3 and gives 8.
  for (int i = 0; i < 35; ++i) soma += (d[34 - i] - '0') * (2 + i % 8);
  return soma % 11 <= 1 ? 0 : 11 - soma % 11;
}

TEST(NFCeQRCode, ContingencyKey) {
  using enum nfe::TdfTipoEmissao;
  // The state is the first two digits of the recipient's municipality, 3550308 giving 35, or 99
  // abroad. The document is padded to 14 digits or cut to its first 14. The flags are 1 for a
  // value above zero and 2 for none. Half cents go to the even neighbour: 1000.5 becomes 1000, but
  // 9999.5 becomes 10000.
  struct Caso {
    std::string uf;
    int cMunDest, cMunEmit;
    nfe::TdfTipoNFe tpNF;
    nfe::TdfTipoEmissao tpEmis;
    std::string doc;
    double vNF, vICMS, vST;
    std::string inicio;  // state, emission type, document, cents, ICMS and ST flags
  } casos[] = {
      {"SP", 3550308, 4106902, nfe::TdfTipoNFe::tnSaida, teContingencia, "11222333000181", 1234.56, 10, 0,
       "35" "2" "11222333000181" "00000000123456" "1" "2"},
      // an entry: the issuer's municipality
      {"PR", 3550308, 4106902, nfe::TdfTipoNFe::tnEntrada, teFSDA, "12345678909", 0.5, 0, 0.01,
       "41" "5" "00012345678909" "00000000000050" "2" "1"},
      // abroad; cents rounded half to even
      {"EX", 0, 4106902, nfe::TdfTipoNFe::tnSaida, teSVCAN, "", 10.005, 0, 0,
       "99" "6" "00000000000000" "00000000001000" "2" "2"},
      {"RS", 4314902, 4106902, nfe::TdfTipoNFe::tnSaida, teDPEC, "11222333000181", 99.995, 0, 0,
       "43" "0" "11222333000181" "00000000010000" "2" "2"},
      {"MG", 3106200, 4106902, nfe::TdfTipoNFe::tnSaida, teSVCRS, "11222333000181123", 1e11, 0, 0,
       "31" "7" "11222333000181" "10000000000000" "2" "2"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.uf);
    TNFe n;
    n.Dest.EnderDest.UF = c.uf;
    n.Dest.EnderDest.cMun = c.cMunDest;
    n.Emit.EnderEmit.cMun = c.cMunEmit;
    n.Ide.tpNF = c.tpNF;
    n.Ide.tpEmis = c.tpEmis;
    n.Ide.dEmi = rtl::EncodeDate(2026, 12, 21);
    n.Dest.CNPJCPF = c.doc;
    n.Total.ICMSTot.vNF = Currency::FromDouble(c.vNF);
    n.Total.ICMSTot.vICMS = Currency::FromDouble(c.vICMS);
    n.Total.ICMSTot.vST = Currency::FromDouble(c.vST);
    const std::string chave = GerarChaveContingencia(n);
    // The slices below need the full length: 33 characters of fields, two of the day and one check
    // digit.
    ASSERT_EQ(chave.size(), 36u);
    EXPECT_EQ(chave.substr(0, 33), c.inicio);
    EXPECT_EQ(chave.substr(33, 2), "21");
    EXPECT_EQ(chave[35] - '0', Digito(chave));
  }
}

}  // namespace
}  // namespace edoc::nfe_services
