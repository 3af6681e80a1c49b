// Programs killed on purpose: this test executable run again as a child that runs one disabled test,
// with its environment, and the child killing itself.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/Tdmp.h"
#include "sale/Tdmv.h"

namespace platform::devices {
class TVUDaTEFD;
}

namespace checkouttest {

// The child program's data modules on the database dir/LUMIVENDO.FDB.
struct ModulosFilho {
  explicit ModulosFilho(const std::filesystem::path& dir);
  ~ModulosFilho();
  ModulosFilho(const ModulosFilho&) = delete;
  ModulosFilho& operator=(const ModulosFilho&) = delete;
  void Executa(const std::string& sql);
  // First column of the first row, "" when none.
  std::string Valor(const std::string& sql);

  std::unique_ptr<foundation::TdmCon> con;
  std::unique_ptr<foundation::Tdmp> p;
  std::unique_ptr<foundation::Tdmb> b;
  std::unique_ptr<foundation::Tdmc> c;
  std::unique_ptr<sale::Tdmv> v;
  std::unique_ptr<foundation::Tdma> a;
};

// A child's TEF component on the file exchange of dir/dial with tools/tef-manager (manager "1"), its
// pending responses in dir/pendentes.
void TefDiscadoFilho(platform::devices::TVUDaTEFD& tef, const std::filesystem::path& dir);

// A variable of the environment, "" when unset.
std::string Ambiente(const char* nome);

// Starts this executable running the (disabled) test `teste` ("Suite.DISABLED_Name") with the
// variables set; its pid.
pid_t IniciaFilho(const std::string& teste, const std::vector<std::pair<std::string, std::string>>& ambiente);
// Waits for the child; its wait status.
int EsperaFilho(pid_t pid);
// The running program killed at once, as a power cut would.
[[noreturn]] void Cai();

}  // namespace checkouttest
