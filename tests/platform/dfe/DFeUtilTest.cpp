/*
 * Checks the Base64, digest and random-byte helpers against fixed vectors, then checks CalcHash
 * against the same digests and, for signing, against what the openssl program makes with the same
 * key. The last test therefore needs openssl to be installed as well as the test company's
 * certificate.
 */
#include <gtest/gtest.h>

#include "platform/dfe/DFeSSLErros.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/TDFeSSL.h"
#include "tests/platform/dfe/DFeTestFixture.h"
#include "tests/support/Raises.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using namespace platform::dfe;

namespace {

TEST(DFeUtil, Base64FollowsTheStandardVectors) {
  using namespace std::string_literals;
  // The s suffix keeps the last input at three bytes, NUL included; a plain literal would end at
  // the NUL. FF FE 00 splits into the six-bit values 63, 63, 56 and 0, hence //4A.
  const std::pair<std::string, std::string> casos[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x00"s, "//4A"}};
  for (const auto& [d, texto] : casos) {
    SCOPED_TRACE(texto);
    EXPECT_EQ(EncodeBase64(d), texto);
    EXPECT_EQ(DecodeBase64(texto), d);
  }
  EXPECT_EQ(DecodeBase64("Zm9v\r\nYmFy"), "foobar");
  // In turn: a length not divisible by four, a foreign character, data after padding, a single
  // digit whose six bits cannot fill a byte, and a control character.
  for (const char* ruim : {"Zm9", "Zm9v!", "Zg=a", "Z===", "Zm9v\x01"}) {
    SCOPED_TRACE(ruim);
    EXPECT_FALSE(Base64Valido(ruim));
    EXPECT_RAISES(DecodeBase64(ruim), EDFeSSLException, "Texto Base64 inválido");
  }
  EXPECT_FALSE(Base64Valido("  "));
  EXPECT_TRUE(Base64Valido("Zm9vYmFy"));
}

TEST(DFeUtil, DigestsAndRandomBytes) {
  EXPECT_EQ(BytesToHex(SHA1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(BytesToHex(SHA256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(RandomBytes(32).size(), 32u);
  EXPECT_NE(RandomBytes(16), RandomBytes(16));
}

TEST(DFeUtil, CalcHashDigestsAndSignsWithTheCertificateKey) {
  auto ssl = dfetest::ServicoComCertificado();
  EXPECT_EQ(ssl->CalcHash("abc", TSSLDgst::dgstSHA256, TSSLHashOutput::outHexa),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // With no output argument the result is Base64, here of the 20 digest bytes.
  EXPECT_EQ(ssl->CalcHash("abc", TSSLDgst::dgstSHA1), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  EXPECT_EQ(ssl->CalcHash("abc", TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary), SHA1("abc"));
  EXPECT_RAISES(ssl->CalcHash("abc", TSSLDgst::dgstMD2), EDFeSSLException, "Algoritmo de resumo não suportado");

  // RSA PKCS#1 v1.5 is deterministic: openssl must give the same bytes.
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "dados", "11222333000181|123");
  testsupport::RunProgramOrThrow({"openssl", "dgst", "-sha256", "-sign", testsupport::TestPki::Get().clientKey, "-out",
                                  (tmp / "sig").string(), (tmp / "dados").string()});
  EXPECT_EQ(ssl->CalcHash("11222333000181|123", TSSLDgst::dgstSHA256, TSSLHashOutput::outBase64, true),
            EncodeBase64(testsupport::ReadFile(tmp / "sig")));
}

}  // namespace
