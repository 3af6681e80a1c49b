/*
 * Runs a Firebird server out of a folder of its own, with its own port, SYSDBA password and
 * security database. The constructor fills the folder and creates that database but starts no
 * server; Start forks one and returns once the port answers, and Stop ends and reaps it. Port and
 * password are settled at construction, so addresses stay the same across a Stop and a new Start.
 * isql-fb and the server are given the same three FIREBIRD variables.
 */
#include "tests/support/FirebirdServer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/RunProgram.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

constexpr const char* kServer = "/usr/sbin/firebird";
constexpr const char* kFirebirdLib = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

std::string RandomPassword() {
  std::random_device rd;
  std::string s;
  // 24 letters and 8 digits make the 32 of the modulo below; l, o, 0 and 1 are left out. With no
  // quote among them, the password can stand in the SQL literal as it is.
  const char* digits = "abcdefghijkmnpqrstuvwxyz23456789";
  for (int i = 0; i < 16; ++i) s += digits[rd() % 32];
  return s;
}

void Write(const fs::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

FirebirdServer::FirebirdServer(const fs::path& folder) : folder_(folder), password_(RandomPassword()) {
  if (::access(kServer, X_OK) != 0)
    throw std::runtime_error(std::string(kServer) + " is missing: scripts/setup installs firebird3.0-server");
  for (const char* d : {"lock", "tmp"}) fs::create_directories(folder_ / d);
  // The error goes to ec and is dropped, so a link that already exists does not stop the
  // constructor.
  for (const char* f : {"plugins", "firebird.msg", "plugins.conf"}) {
    std::error_code ec;
    fs::create_symlink(fs::path(kFirebirdLib) / f, folder_ / f, ec);
  }
  // The character sets' module is refused through a link out of the server's own folder: a copy.
  fs::create_directories(folder_ / "intl");
  for (const char* f : {"libfbintl.so", "fbintl.conf"})
    fs::copy_file(fs::path(kFirebirdLib) / "intl" / f, folder_ / "intl" / f, fs::copy_options::overwrite_existing);
  port_ = FreeLoopbackPort();
  Write(folder_ / "firebird.conf", "RemoteServicePort = " + std::to_string(port_) +
                                       "\nRemoteBindAddress = 127.0.0.1\nServerMode = Super\n"
                                       "AuthServer = Srp\nUserManager = Srp\nSecurityDatabase = " +
                                       (folder_ / "security3.fdb").string() + "\n");
  Write(folder_ / "databases.conf", "");
  // The security database, made by the embedded engine under the server's own configuration.
  Write(folder_ / "security.sql", "create database '" + (folder_ / "security3.fdb").string() +
                                      "';\ncreate user SYSDBA password '" + password_ + "';\ncommit;\n");
  // env sets the variables for this one isql-fb run and leaves the test's own environment alone.
  // FIREBIRD makes it read the firebird.conf written above.
  ProgramResult r = RunProgram({"env", "FIREBIRD=" + folder_.string(), "FIREBIRD_LOCK=" + (folder_ / "lock").string(),
                                "FIREBIRD_TMP=" + (folder_ / "tmp").string(), "isql-fb", "-q", "-b", "-user", "SYSDBA",
                                "-i", (folder_ / "security.sql").string()});
  // The script holds the password in plain text, so it goes before the status is looked at, and a
  // failed run does not leave it behind.
  fs::remove(folder_ / "security.sql");
  if (r.status != 0) throw std::runtime_error("security database not created:\n" + r.output);
}

FirebirdServer::~FirebirdServer() { Stop(); }

std::string FirebirdServer::Environment() const {
  // The trailing space lets the string be put straight in front of a shell command.
  return "FIREBIRD=" + folder_.string() + " FIREBIRD_LOCK=" + (folder_ / "lock").string() +
         " FIREBIRD_TMP=" + (folder_ / "tmp").string() + " ";
}

void FirebirdServer::Start() {
  if (Running()) return;
  std::string root = "FIREBIRD=" + folder_.string();
  std::string lock = "FIREBIRD_LOCK=" + (folder_ / "lock").string();
  std::string tmp = "FIREBIRD_TMP=" + (folder_ / "tmp").string();
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string v = *e;
    // Drops inherited variables that begin with FIREBIRD, such as a FIREBIRD_LOCK set for the
    // embedded engine, so that the three added below are the only ones the server sees.
    if (v.rfind("FIREBIRD", 0) != 0) env.push_back(v);
  }
  env.insert(env.end(), {root, lock, tmp});
  std::vector<char*> envp;
  // These pointers go into the strings of env, so env must not change from here until execve; the
  // null marks the end of the list.
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setpgid(0, 0);
    FILE* null = std::fopen("/dev/null", "r+");
    if (null != nullptr) {
      ::dup2(fileno(null), 0);
      ::dup2(fileno(null), 1);
      ::dup2(fileno(null), 2);
    }
    char* argv[] = {const_cast<char*>(kServer), nullptr};
    ::execve(kServer, argv, envp.data());
    ::_exit(127);
  }
  pid_ = pid;
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < fim) {
    int status = 0;
    // The child is checked before the port on each turn, so a failed execve, which exits with 127,
    // is reported at once instead of after 20 seconds. waitpid has reaped it by then, and the pid
    // must not be signalled again.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the Firebird server ended at start");
    }
    if (WaitForLoopbackPort(port_, 100)) return;
  }
  Stop();
  throw std::runtime_error("the Firebird server did not listen on port " + std::to_string(port_));
}

void FirebirdServer::Stop() {
  if (!Running()) return;
  ::kill(pid_, SIGTERM);
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  // waitpid returns 0 while the server still runs. After 10 seconds SIGKILL follows, and the
  // blocking waitpid then reaps it so that no zombie stays.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= fim) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid_ = -1;
}

std::string FirebirdServer::Address(const fs::path& database) const { return Address(database, port_); }

std::string FirebirdServer::Address(const fs::path& database, int port) const {
  return "127.0.0.1/" + std::to_string(port) + ":" + database.string();
}

}  // namespace testsupport
