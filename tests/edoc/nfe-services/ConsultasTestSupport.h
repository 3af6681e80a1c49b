// What the cadastre, CSC and distribution tests share: the NF-e component set for NFC-e in SP
// homologation, talking over HTTPS with client certificates to the loopback authority, whose
// consult services check each request against the official schemas.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "edoc/nfe-services/TDUZaZIv.h"
#include "tests/edoc/nfe-services/EventosTestSupport.h"
#include "tests/edoc/nfe-services/VendaDeTeste.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"
#include "tools/sefaz-peer/ConsultasPeer.h"
#include "tools/sefaz-peer/EventosPeer.h"
#include "tools/sefaz-peer/NFeServicesPeer.h"

namespace consultastest {

class ConsultasFixture : public ::testing::Test {
 protected:
  ConsultasFixture() {
    const auto& pki = testsupport::TestPki::Get();
    tools::sefazpeer::PeerOptions o;
    o.certFile = pki.serverCert;
    o.keyFile = pki.serverKey;
    o.caFile = pki.caCert;
    peer_ = std::make_unique<tools::sefazpeer::TaxAuthorityPeer>(o);
    tools::sefazpeer::AddNFeServices(*peer_, cenarios_);
    tools::sefazpeer::AddEventServices(*peer_, eventos_);
    tools::sefazpeer::AddConsultaServices(*peer_, book_, eventostest::Schema(""));
    peer_->Start();
    const std::string base = "https://127.0.0.1:" + std::to_string(peer_->Port()) + "/ws/";
    std::string servicos = nfeservicostest::ServicosDoPar(base);
    const std::string secao = "[NFCe_SP_H]\r\n";
    // The keys go right after the section header so that they belong to NFCe_SP_H; added at the
    // end of the text, they would fall into whichever section comes last. The header must
    // therefore occur in the text from ServicosDoPar, line break included.
    servicos.insert(servicos.find(secao) + secao.size(),
                    "NfeConsultaCadastro_4.00=" + base + "CadConsultaCadastro4.asmx\r\n"
                    "AdministrarCSCNFCe_1.00=" + base + "CscNFCe.asmx\r\n"
                    "RecepcaoEvento_4.00=" + base + "NFeRecepcaoEvento4.asmx\r\n");
    // These entries bring their own headers, so they can simply follow the rest.
    servicos += "[NFCe_MT_H]\r\nNfeConsultaCadastro_4.00=" + base + "CadConsultaCadastro4.asmx\r\n"
                "[NFe_AN_H]\r\nNFeDistribuicaoDFe_1.01=" + base + "NFeDistribuicaoDFe.asmx\r\n";
    testsupport::WriteFile(dir_ / "servicos.ini", servicos);
    nfeservicostest::ConfigurarComponente(c_, (dir_ / "docs").string(), (dir_ / "servicos.ini").string());
    // The exchanges are saved under the test's folder.
    c_.Configuracoes().Geral().SetSalvar(true);
    c_.Configuracoes().WebServices().SetSalvar(true);
    c_.Configuracoes().Arquivos().SetPathSalvar((dir_ / "docs").string());
  }

  testsupport::TempDir dir_;
  std::shared_ptr<tools::sefazpeer::NFeScenarios> cenarios_ = std::make_shared<tools::sefazpeer::NFeScenarios>();
  std::shared_ptr<tools::sefazpeer::EventosBook> eventos_ = std::make_shared<tools::sefazpeer::EventosBook>();
  std::shared_ptr<tools::sefazpeer::ConsultasBook> book_ = std::make_shared<tools::sefazpeer::ConsultasBook>();
  std::unique_ptr<tools::sefazpeer::TaxAuthorityPeer> peer_;
  edoc::nfe_services::TDUZaZIv c_;
};

// The names of the files below a folder, recursively.
inline std::vector<std::filesystem::path> Arquivos(const std::filesystem::path& pasta) {
  std::vector<std::filesystem::path> r;
  // The directory iterator throws on a folder that does not exist, so one not yet created counts
  // as empty.
  if (!std::filesystem::exists(pasta)) return r;
  for (const auto& e : std::filesystem::recursive_directory_iterator(pasta))
    if (e.is_regular_file()) r.push_back(e.path());
  return r;
}

}  // namespace consultastest
