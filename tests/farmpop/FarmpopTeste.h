// The component against the loopback peer over real HTTPS: the test CA's server certificate, the
// station-identity stand-in in a private folder, the linked receipt in that folder too.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "farmpop/UFarmpop.h"
#include "platform/dfe/XmlDocumento.h"
#include "tests/support/TempDir.h"
#include "tools/farmpop-peer/FarmpopPeer.h"

namespace farmpoptest {

inline constexpr const char* kNs = "urn:lumivendo:teste:farmpop";
inline constexpr const char* kSenha = "s3nh@Farm";
inline constexpr const char* kSenhaVendedor = "v3nd@Senha";

class FarmpopTeste : public ::testing::Test {
 protected:
  FarmpopTeste();
  ~FarmpopTeste() override;

  // A peer with the trusted server certificate, or another one (another CA, another host name).
  std::unique_ptr<tools::farmpoppeer::FarmpopPeer> NovoPeer(const std::string& cert, const std::string& key);
  // Every property a pre-request needs, and the three medicines A, B and C.
  void Preenche();
  void TresMedicamentos();
  // The recorded requests; fails the test on a request the peer refused.
  std::vector<tools::farmpoppeer::Requisicao> Requisicoes() const;
  // The in0 element of the last recorded request of the peer.
  static std::string In0(const tools::farmpoppeer::Requisicao& r, const std::string& elemento);
  // Each medicine of in0's arrMedicamentoDTO as "code:element=value,..." of the given elements.
  static std::vector<std::string> Medicamentos(const tools::farmpoppeer::Requisicao& r,
                                               const std::vector<std::string>& elementos);
  // The row of that bar code, as "QtAutorizada VlrMs VlrPaciente".
  std::string Linha(const std::string& codigo);

  testsupport::TempDir dir;
  std::unique_ptr<tools::farmpoppeer::FarmpopPeer> peer;
  farmpop::TFarmpop fp;
  std::vector<farmpop::TStatusFarmPop> estados;
};

}  // namespace farmpoptest
