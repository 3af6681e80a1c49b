// A Firebird server of the test's own on loopback holding the demo store, the terminal's connection
// moved to it through a relay that the test cuts, and a connection of the test's own straight to the
// server to read what it holds. Gone, the terminal's connection goes back to the suite's database.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "foundation/TdmCon.h"
#include "platform/data/Query.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/LoopbackRelay.h"

namespace saletest {

class ServidorCentral {
 public:
  ServidorCentral(const std::filesystem::path& pasta, platform::data::TSQLConnection& terminal, std::string volta)
      : terminal_(terminal), volta_(std::move(volta)), servidor(pasta / "servidor") {
    const std::string central = (pasta / "CENTRAL.FDB").string();
    testsupport::CreateDatabase(central, {"schema.sql", "demo-store.sql"});
    servidor.Start();
    relay = std::make_unique<testsupport::LoopbackRelay>(servidor.Port());
    direto.SetDatabase(servidor.Address(central));
    direto.SetPassword(servidor.Password());
    direto.Open();
    foundation::TdmCon::ConectaBanco(terminal, servidor.Address(central, relay->Port()), servidor.Password());
  }
  ~ServidorCentral() {
    terminal_.BeforeCommit = terminal_.AfterCommit = nullptr;
    foundation::TdmCon::ConectaBanco(terminal_, volta_, "");
  }
  ServidorCentral(const ServidorCentral&) = delete;
  ServidorCentral& operator=(const ServidorCentral&) = delete;

 private:
  platform::data::TSQLConnection& terminal_;
  std::string volta_;

 public:
  testsupport::FirebirdServer servidor;
  std::unique_ptr<testsupport::LoopbackRelay> relay;
  platform::data::TSQLConnection direto;
};

}  // namespace saletest
