#include "tests/checkout/Filho.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/devices/TVUDaTEFD.h"

namespace checkouttest {

ModulosFilho::ModulosFilho(const std::filesystem::path& dir) {
  con = std::make_unique<foundation::TdmCon>();
  foundation::dmCon = con.get();
  foundation::TdmCon::ConectaBanco(con->sqlCon, (dir / "LUMIVENDO.FDB").string(), "");
  p = std::make_unique<foundation::Tdmp>();
  foundation::dmp = p.get();
  b = std::make_unique<foundation::Tdmb>();
  c = std::make_unique<foundation::Tdmc>();
  v = std::make_unique<sale::Tdmv>();
  a = std::make_unique<foundation::Tdma>();
}

ModulosFilho::~ModulosFilho() {
  foundation::dmp = nullptr;
  foundation::dmCon = nullptr;
}

void ModulosFilho::Executa(const std::string& sql) { con->sqlCon.ExecuteDirect(sql); }

std::string ModulosFilho::Valor(const std::string& sql) {
  platform::data::TSQLQuery q(con->sqlCon);
  q.SetSQL(sql);
  q.Open();
  return q.IsEmpty() ? "" : q.Fields(0).AsString();
}

void TefDiscadoFilho(platform::devices::TVUDaTEFD& tef, const std::filesystem::path& dir) {
  const std::filesystem::path pasta = dir / "dial";
  tef.TEFDial.ArqReq = (pasta / "req/intpos.001").string();
  tef.TEFDial.ArqTemp = (pasta / "req/intpos.tmp").string();
  tef.TEFDial.ArqResp = (pasta / "resp/intpos.001").string();
  tef.TEFDial.ArqSTS = (pasta / "resp/intpos.sts").string();
  tef.EsperaSTS = 20;
  tef.PathBackup = (dir / "pendentes").string();
  foundation::uFuncoes::sModeloTef = "1";
  foundation::uFuncoes::sUsaTef = "S";
}

std::string Ambiente(const char* nome) {
  const char* v = std::getenv(nome);
  return v ? v : "";
}

pid_t IniciaFilho(const std::string& teste, const std::vector<std::pair<std::string, std::string>>& ambiente) {
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string filtro = "--gtest_filter=" + teste;
  pid_t pid = ::fork();
  if (pid == 0) {
    for (const auto& [nome, valor] : ambiente) ::setenv(nome.c_str(), valor.c_str(), 1);
    ::execl(exe.c_str(), exe.c_str(), "--gtest_also_run_disabled_tests", filtro.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

int EsperaFilho(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

void Cai() {
  ::kill(::getpid(), SIGKILL);
  std::abort();
}

}  // namespace checkouttest
