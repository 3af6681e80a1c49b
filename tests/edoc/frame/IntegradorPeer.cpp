/*
 * Runs the Integrador program as a child process for the lifetime of an object, and offers file
 * helpers for tests on its exchange folders. Locking and unlocking choose their method by the
 * effective user, so both must run as the same one.
 */
#include "tests/edoc/frame/IntegradorPeer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/support/ReadOnly.h"

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

IntegradorPeer::IntegradorPeer(const fs::path& entrada, const fs::path& saida, const std::vector<std::string>& opcoes) {
  std::vector<std::string> args = {LV_INTEGRADOR_EXE, "--entrada", entrada.string(), "--saida", saida.string(),
                                   "--intervalo", "10"};
  args.insert(args.end(), opcoes.begin(), opcoes.end());
  std::vector<char*> argv;
  // The pointers refer to the strings inside args, which must not change from here until the
  // spawn; the list has to end with a null pointer.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, LV_INTEGRADOR_EXE, nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error(std::string("cannot start ") + LV_INTEGRADOR_EXE);
}

IntegradorPeer::~IntegradorPeer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Waiting reaps the child and ensures it no longer touches the folders once the destructor
  // returns.
  waitpid(pid_, &status, 0);
}

bool TravarArquivo(const fs::path& arquivo, std::string& erro) {
  // Removing a file needs write permission on its folder, not on the file. Root bypasses that
  // check, hence the flag.
  if (geteuid() != 0) {
    if (chmod(arquivo.parent_path().c_str(), 0555) == 0) return true;
    erro = std::strerror(errno);
    return false;
  }
  return SetImmutable(arquivo, true, erro);
}

void DestravarArquivo(const fs::path& arquivo) {
  std::string erro;
  if (geteuid() != 0) chmod(arquivo.parent_path().c_str(), 0755);
  else if (fs::exists(arquivo)) SetImmutable(arquivo, false, erro);
}

std::vector<std::string> ArquivosEm(const fs::path& pasta) {
  std::vector<std::string> r;
  std::error_code ec;
  // A missing folder yields an empty list. Directory order is unspecified, so the names are sorted
  // below for comparison.
  for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
    if (it->is_regular_file()) r.push_back(it->path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

}  // namespace testsupport
