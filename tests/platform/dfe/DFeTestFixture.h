// What the signing and transport tests share: the fixture NFC-e, the official schema and a
// service loaded with the test company's certificate.
#pragma once

#include <memory>
#include <string>

#include "platform/dfe/TDFeSSL.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"

namespace dfetest {

inline const char* kChave = "35261211222333000181650010000001231123456783";

inline std::string FixtureNFCe() {
  return testsupport::ReadFile(std::string(LV_SOURCE_DIR) + "/tests/fixtures/dfe/nfce-" + kChave + ".xml");
}

inline std::string SchemaNFe() { return std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4/nfe_v4.00.xsd"; }

inline std::unique_ptr<platform::dfe::TDFeSSL> ServicoComCertificado() {
  const auto& pki = testsupport::TestPki::Get();
  auto ssl = std::make_unique<platform::dfe::TDFeSSL>();
  ssl->SetArquivoPFX(pki.clientPfx);
  ssl->SetSenha(pki.clientPassword);
  ssl->SetArquivoCA(pki.caCert);
  return ssl;
}

inline std::string Replace(std::string s, const std::string& from, const std::string& to) {
  const auto p = s.find(from);
  if (p != std::string::npos) s.replace(p, from.size(), to);
  return s;
}

}  // namespace dfetest
