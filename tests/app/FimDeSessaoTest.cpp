// The program run as the session runs it: a child process on an embedded database, ended by the
// signal of a shutdown, a logout or a closed terminal. It ends at once with exit status 0, its
// attachment detached (the engine leaves no lock of the database behind) and the database whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FirebirdDatabase.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Lock files the engine keeps for an attached database ("fb_lock_<id>").
std::vector<std::string> Travas(const fs::path& pasta) {
  std::vector<std::string> r;
  std::error_code ec;
  for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
    if (it->path().filename().string().rfind("fb_lock_", 0) == 0) r.push_back(it->path().filename().string());
  return r;
}

class FimDeSessao : public ::testing::Test {
 protected:
  FimDeSessao() {
    for (const char* pasta : {"LOJA/Banco", "LOJA/Dados", "LOJA/exec", "lock", "tmp", "run"})
      fs::create_directories(dir_ / pasta);
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    testsupport::CreateDatabase(dir_ / "LOJA" / "Banco" / "CENTRAL.FDB", {"schema.sql", "demo-store.sql"});
    testsupport::WriteFile(dir_ / "LOJA" / "exec" / "Endereco.ini",
                           "[BD]\r\nCONEXAO1=c:\\Quenrivosa\\LOJA\\Banco\\CENTRAL.FDB\r\n[PSW]\r\nATUALIZAPDV=NAO\r\n");
  }

  // Starts the program with this folder as its root and its own engine folders.
  pid_t Inicia() {
    std::vector<std::string> ambiente;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string v = *e;
      const char* proprios[] = {"QUENRIVOSA_", "FIREBIRD_", "XDG_RUNTIME_DIR=", "QT_QPA_PLATFORM="};
      if (std::none_of(std::begin(proprios), std::end(proprios), [&](const char* n) { return v.rfind(n, 0) == 0; }))
        ambiente.push_back(v);
    }
    ambiente.push_back("QUENRIVOSA_ROOT=" + dir_.Path().string());
    ambiente.push_back("QUENRIVOSA_BASE=LOJA");
    ambiente.push_back("FIREBIRD_LOCK=" + (dir_ / "lock").string());
    ambiente.push_back("FIREBIRD_TMP=" + (dir_ / "tmp").string());
    ambiente.push_back("XDG_RUNTIME_DIR=" + (dir_ / "run").string());
    ambiente.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (auto& v : ambiente) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string programa = LV_PROGRAM_EXE;
    char* argv[] = {programa.data(), nullptr};
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    const std::string saida = (dir_ / "saida.txt").string();
    posix_spawn_file_actions_addopen(&acoes, 1, saida.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&acoes, 1, 2);
    pid_t pid = -1;
    const int r = posix_spawn(&pid, programa.c_str(), &acoes, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    return r == 0 ? pid : -1;
  }

  // Exit status, or -1 when it was killed (by the signal, or by us after the time limit).
  int Espera(pid_t pid, std::chrono::seconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > fim) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end in " << limite.count() << " s";
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  testsupport::TempDir dir_;
};

TEST_F(FimDeSessao, EachSignalOfASessionsEndStopsTheProgramCleanly) {
  for (int sinal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sinal));
    const pid_t pid = Inicia();
    ASSERT_GT(pid, 0);
    // Up once it holds the database; generous limits, the machine may be busy.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Travas(dir_ / "lock").empty() && std::chrono::steady_clock::now() < limite && waitpid(pid, nullptr, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(Travas(dir_ / "lock").empty()) << testsupport::ReadFile(dir_ / "saida.txt");
    kill(pid, sinal);
    EXPECT_EQ(Espera(pid, std::chrono::seconds(60)), 0) << testsupport::ReadFile(dir_ / "saida.txt");
    EXPECT_EQ(Travas(dir_ / "lock"), std::vector<std::string>{});
    // The database is whole: the engine's full validation finds nothing.
    const auto validacao = testsupport::RunProgram({"env", "FIREBIRD_LOCK=" + (dir_ / "lock").string(), "gfix", "-v",
                                                    "-full", "-user", "SYSDBA",
                                                    (dir_ / "LOJA" / "Banco" / "CENTRAL.FDB").string()});
    EXPECT_EQ(validacao.status, 0) << validacao.output;
    EXPECT_EQ(validacao.output, "");
  }
}

}  // namespace
