/*
 * Exercises how TDFeSSL obtains a client certificate: from a PFX file, from PFX bytes, from a
 * folder named by an environment variable, or from an https address. The tests set a source and a
 * password; the Cert readers then load on demand, CarregarCertificado loads explicitly, and
 * CertificadoLido tells whether a certificate is held. Most expected values come from the shared
 * TestPki, which also provides the files. Load failures are expected as EDFeCertificadoException
 * with their texts compared. The store test changes the process environment and takes the change
 * back when it ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/dfe/DFeSSLErros.h"
#include "platform/dfe/TDFeSSL.h"
#include "platform/rtl/SysUtils.h"
#include "tests/platform/dfe/DFeTestFixture.h"
#include "tests/support/Raises.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"

using platform::dfe::EDFeCertificadoException;
using platform::dfe::TDFeSSL;

namespace {

TEST(TDFeSSLCertificado, ReadsTheFactsFromCurrentAndLegacyPfxFilesAndData) {
  const auto& pki = testsupport::TestPki::Get();
  for (const std::string& arquivo : {pki.clientPfx, pki.clientPfxLegacy}) {
    for (bool comoDados : {false, true}) {
      SCOPED_TRACE(arquivo + (comoDados ? " as data" : " as file"));
      TDFeSSL ssl;
      if (comoDados)
        ssl.SetDadosPFX(testsupport::ReadFile(arquivo));
      else
        ssl.SetArquivoPFX(arquivo);
      ssl.SetSenha(pki.clientPassword);
      // CarregarCertificado is not called before this, so the first reader has to load the
      // certificate by itself.
      EXPECT_EQ(ssl.CertCNPJ(), pki.clientCnpj);
      EXPECT_EQ(ssl.CertRazaoSocial(), pki.clientName);
      EXPECT_EQ(ssl.CertNumeroSerie(), pki.clientSerial);
      EXPECT_EQ(ssl.CertCertificadora(), "AC Teste Lumivendo");
      EXPECT_NE(ssl.CertSubjectName().find("CN=" + pki.clientName + ":" + pki.clientCnpj), std::string::npos);
      EXPECT_TRUE(ssl.CertificadoLido());
      const double agora = platform::rtl::Now();
      EXPECT_LT(ssl.CertDataInicial(), agora);
      // Dates are day counts, so this means 800 days ahead. The 25 days below 825 leave room for
      // certificates made some time before the run.
      EXPECT_GT(ssl.CertDataVenc(), agora + 800);  // made for 825 days
    }
  }
}

TEST(TDFeSSLCertificado, ValidityIsLocalTime) {
  const auto& pki = testsupport::TestPki::Get();
  TDFeSSL ssl;
  ssl.SetArquivoPFX(pki.expiredPfx);
  ssl.SetSenha(pki.clientPassword);
  // Valid until 2020-02-01 00:00 UTC, read in the machine's zone.
  std::tm utc{};
  // tm_year counts from 1900 and tm_mon from 0, so 120, 1, 1 is 2020-02-01; the empty initializer
  // leaves the time at midnight.
  utc.tm_year = 120;
  utc.tm_mon = 1;
  utc.tm_mday = 1;
  // timegm takes the fields as UTC. mktime would apply the machine's zone and move the instant.
  const std::time_t t = timegm(&utc);
  std::tm local{};
  // The expected value is the wall clock of that instant: in a zone three hours behind UTC it is
  // 2020-01-31 21:00, so even the date differs from the UTC one.
  localtime_r(&t, &local);
  const double esperado = platform::rtl::EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
                          platform::rtl::EncodeTime(local.tm_hour, local.tm_min, 0, 0);
  // A millionth of a day is about 0.09 seconds: enough for rounding in the day fraction, far too
  // little to hide a wrong zone.
  EXPECT_NEAR(ssl.CertDataVenc(), esperado, 1e-6);
  EXPECT_LT(ssl.CertDataVenc(), platform::rtl::Now());
}

// The machine's store is a folder of PKCS#12 files: the certificate choice lists those that carry a
// CNPJ and open with the password, and a serial alone loads its certificate from there.
TEST(TDFeSSLCertificado, TheStoreListsItsCertificatesWithACnpjAndLoadsOneBySerial) {
  const auto& pki = testsupport::TestPki::Get();
  testsupport::TempDir loja;
  // The upper-case extension must be recognised too. This file is copied before the "a-" one, so
  // the order expected below cannot come from the order of creation.
  std::filesystem::copy_file(pki.clientPfx, loja / "b-empresa.PFX");
  std::filesystem::copy_file(pki.expiredPfx, loja / "a-vencido.p12");
  // One file has the right extension and unusable content, the next has another extension; neither
  // may stop the listing or appear in it.
  testsupport::WriteFile(loja / "c-lixo.pfx", "isto nao e um pfx");
  testsupport::WriteFile(loja / "leia-me.txt", "nada");
  // A certificate without CNPJ, and one under another password.
  const std::string d = loja.Path().string();
  // The subject carries a name with no CNPJ after it. -nodes leaves the key unencrypted, so the
  // export that follows does not stop to ask for a password.
  testsupport::RunProgramOrThrow({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                  d + "/pessoa.key", "-out", d + "/pessoa.pem", "-days", "30", "-subj",
                                  "/CN=FULANO DE TAL"});
  testsupport::RunProgramOrThrow({"openssl", "pkcs12", "-export", "-in", d + "/pessoa.pem", "-inkey",
                                  d + "/pessoa.key", "-out", d + "/d-sem-cnpj.pfx", "-passout",
                                  "pass:" + pki.clientPassword});
  // This is the client certificate again, with the same serial as b-empresa.PFX, so only its
  // password can keep it out of the list.
  testsupport::RunProgramOrThrow({"openssl", "pkcs12", "-export", "-in", pki.clientCert, "-inkey", pki.clientKey,
                                  "-out", d + "/e-outra-senha.pfx", "-passout", "pass:outra"});
  setenv("LUMIVENDO_PASTA_CERTIFICADOS", d.c_str(), 1);
  // The destructor also runs when an ASSERT leaves the test early, so later tests do not see this
  // folder. Being declared after loja, it runs before the folder object is destroyed.
  struct Restaura {
    ~Restaura() { unsetenv("LUMIVENDO_PASTA_CERTIFICADOS"); }
  } restaura;

  TDFeSSL ssl;
  ssl.SetSenha(pki.clientPassword);
  const auto lista = ssl.LerCertificados();
  // Left out are the junk file, the text file, the certificate without CNPJ and the one under
  // another password. It is an ASSERT because the lines below index the list.
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(lista[0].Arquivo, d + "/a-vencido.p12");
  EXPECT_EQ(lista[1].Arquivo, d + "/b-empresa.PFX");
  EXPECT_EQ(lista[1].NumeroSerie, pki.clientSerial);
  EXPECT_EQ(lista[1].CNPJ, pki.clientCnpj);
  EXPECT_EQ(lista[1].RazaoSocial, pki.clientName);
  EXPECT_GT(lista[1].DataVenc, platform::rtl::Now());
  // An expired certificate is still listed: validity is reported, not used as a filter.
  EXPECT_LT(lista[0].DataVenc, platform::rtl::Now());
  EXPECT_FALSE(lista[1].Certificadora.empty());
  // Nothing is loaded by listing.
  EXPECT_FALSE(ssl.CertificadoLido());

  // No file or data was set on this object, so the serial alone has to pick the file from the
  // folder.
  ssl.SetNumeroSerie(pki.clientSerial);
  EXPECT_EQ(ssl.CertCNPJ(), pki.clientCnpj);
  EXPECT_TRUE(ssl.CertificadoLido());
  // The serial of the file under another password is not found with this one.
  TDFeSSL outra;
  outra.SetSenha("errada");
  // A password that opens none of the files gives an empty list, not an exception.
  EXPECT_TRUE(outra.LerCertificados().empty());
  outra.SetNumeroSerie(pki.clientSerial);
  EXPECT_THROW(outra.CarregarCertificado(), EDFeCertificadoException);
}

TEST(TDFeSSLCertificado, LoadFailuresSayWhyAndNeverShowThePassword) {
  const auto& pki = testsupport::TestPki::Get();
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "lixo.pfx", "isto nao e um pfx");
  // Each row gives the sources, password and serial, then the whole message. "abc 123" is reported
  // as ABC123, so serials are compared without blanks and in upper case. The "0102" row loads a
  // good file whose serial is not the configured one, which must be refused as well.
  struct Caso {
    const char* nome;
    std::string arquivo, dados, senha, serie;
    std::string mensagem;
  } casos[] = {
      {"wrong password", pki.clientPfx, "", "errada " + pki.clientPassword, "", "Senha do certificado inválida"},
      {"wrong password, legacy", pki.clientPfxLegacy, "", "x", "", "Senha do certificado inválida"},
      {"not a pfx", (tmp / "lixo.pfx").string(), "", pki.clientPassword, "",
       "Dados do certificado inválidos: não é um arquivo PFX (PKCS#12)"},
      {"not a pfx as data", "", "\x30\x03\x02\x01", pki.clientPassword, "",
       "Dados do certificado inválidos: não é um arquivo PFX (PKCS#12)"},
      {"missing file", (tmp / "nao-existe.pfx").string(), "", pki.clientPassword, "",
       "Arquivo do certificado não encontrado: " + (tmp / "nao-existe.pfx").string()},
      {"no source", "", "", pki.clientPassword, "", "Certificado não informado"},
      {"store serial only", "", "", pki.clientPassword, "abc 123",
       "Certificado ABC123 não encontrado em " + TDFeSSL::PastaCertificados()},
      {"other serial", pki.clientPfx, "", pki.clientPassword, "0102",
       "O certificado lido (série " + pki.clientSerial + ") não é o configurado (série 0102)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TDFeSSL ssl;
    ssl.SetArquivoPFX(c.arquivo);
    ssl.SetDadosPFX(c.dados);
    ssl.SetSenha(c.senha);
    ssl.SetNumeroSerie(c.serie);
    EXPECT_RAISES(ssl.CarregarCertificado(), EDFeCertificadoException, c.mensagem);
    // A failed load must not leave a half-accepted certificate behind, even when the file itself
    // opened, as in the "other serial" row.
    EXPECT_FALSE(ssl.CertificadoLido());
    // The reader tries the load again by itself, so the message reached by this path is searched
    // for the password too.
    try {
      ssl.CertCNPJ();
    } catch (const EDFeCertificadoException& e) {
      EXPECT_EQ(std::string(e.what()).find(c.senha), std::string::npos);
    }
  }
}

TEST(TDFeSSLCertificado, ChangingTheSourceUnloadsTheCertificate) {
  const auto& pki = testsupport::TestPki::Get();
  TDFeSSL ssl;
  ssl.SetArquivoPFX(pki.clientPfx);
  ssl.SetSenha(pki.clientPassword);
  ssl.CarregarCertificado();
  ssl.SetSenha(pki.clientPassword);  // same value: stays loaded
  EXPECT_TRUE(ssl.CertificadoLido());
  // A different source drops the loaded certificate at once, while the password set earlier is
  // kept for the next load.
  ssl.SetArquivoPFX(pki.expiredPfx);
  EXPECT_FALSE(ssl.CertificadoLido());
  // The expired date shows that the reader loaded the new file and did not answer from the old
  // certificate.
  EXPECT_LT(ssl.CertDataVenc(), platform::rtl::Now());
}

// The root is the first eight digits: 11222333000181 and 11222333000262 share 11222333 and pass,
// while 99888777000166 does not. Punctuation in the argument makes no difference.
TEST(TDFeSSLCertificado, TheDocumentCnpjMustShareTheCertificateRoot) {
  auto ssl = dfetest::ServicoComCertificado();
  EXPECT_NO_THROW(ssl->ValidarCNPJCertificado("11.222.333/0001-81"));
  EXPECT_NO_THROW(ssl->ValidarCNPJCertificado("11222333000262"));  // another branch of the company
  EXPECT_NO_THROW(ssl->ValidarCNPJCertificado("12345678909"));     // a CPF is not compared here
  EXPECT_RAISES(ssl->ValidarCNPJCertificado("99888777000166"), EDFeCertificadoException,
                "O CNPJ do emitente (99888777000166) não corresponde ao CNPJ do certificado (11222333000181)");
}

}  // namespace

namespace {

TEST(TDFeSSLCertificado, IsFetchedFromAnHttpsAddressWithTheServerChecked) {
  const auto& pki = testsupport::TestPki::Get();
  const int porta = testsupport::FreeLoopbackPort();
  // openssl's own web server hands out the files of the certificates folder.
  testsupport::BackgroundProgram servidor({"openssl", "s_server", "-quiet", "-WWW", "-accept",
                                           "127.0.0.1:" + std::to_string(porta), "-cert", pki.serverCert, "-key",
                                           pki.serverKey},
                                          pki.folder);
  // The server is a separate process and needs a moment before it listens; a request sent earlier
  // would fail for the wrong reason.
  ASSERT_TRUE(testsupport::WaitForLoopbackPort(porta, 10000));
  const std::string base = "https://127.0.0.1:" + std::to_string(porta) + "/";

  TDFeSSL ssl;
  ssl.SetURLPFX(base + "client.pfx");
  ssl.SetSenha(pki.clientPassword);
  ssl.SetArquivoCA(pki.caCert);
  EXPECT_EQ(ssl.CertCNPJ(), pki.clientCnpj);

  // Address and password are the same as above and only the authority file differs, so the refusal
  // can come only from the check of the server.
  TDFeSSL estranho;
  estranho.SetURLPFX(base + "client.pfx");
  estranho.SetSenha(pki.clientPassword);
  estranho.SetArquivoCA(pki.otherCaCert);
  try {
    estranho.CarregarCertificado();
    ADD_FAILURE() << "loaded from an unchecked server";
  } catch (const EDFeCertificadoException& e) {
    // rfind with position 0 tests only the start of the text, which leaves the detail after it
    // free to vary.
    EXPECT_EQ(std::string(e.what()).rfind("Erro ao obter o certificado de " + base +
                                              "client.pfx: Certificado do servidor não verificado",
                                          0),
              0u)
        << e.what();
  }
}

}  // namespace
