/*
 * Starts helper programs with posix_spawn and turns the way they end into one int. RunProgram can
 * leave a child running and note its pid in Pending, which the next RunProgram call sweeps through
 * ReapFinished. The two output variants wait for their child themselves: they read its standard
 * output through a pipe and then collect its exit status. RunProgramLimited adds one deadline and
 * a size cap to that path.
 */
#include "platform/os/Process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

extern char** environ;

namespace platform::os {

namespace {
// Children started without waiting are reaped on the next start, so none stays a zombie.
std::vector<pid_t>& Pending() {
  static std::vector<pid_t> pending;
  return pending;
}

// waitpid with WNOHANG gives 0 only while the child still runs. A pid (just reaped) or -1 (no such
// child) drops the entry, so the list keeps only children not yet collected.
void ReapFinished() {
  auto& pending = Pending();
  for (auto it = pending.begin(); it != pending.end();) {
    if (waitpid(*it, nullptr, WNOHANG) != 0) it = pending.erase(it);
    else ++it;
  }
}
}  // namespace

bool ProgramInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string dirs = path;
  std::size_t from = 0;
  // With PATH "/usr/bin:/bin" (13 characters) from goes 0, 9, 14 and the loop ends. Empty entries
  // are skipped, so the current folder is not searched through them.
  while (from <= dirs.size()) {
    std::size_t to = dirs.find(':', from);
    if (to == std::string::npos) to = dirs.size();
    std::string dir = dirs.substr(from, to - from);
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

int RunProgram(const std::vector<std::string>& argv, bool wait) {
  if (argv.empty()) return -1;
  ReapFinished();
  std::vector<char*> args;
  // The pointers refer to the caller's strings, which must outlive the spawn call; the null entry
  // added below marks the end of the list.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  if (!wait) {
    Pending().push_back(pid);
    return 0;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // 127 is the customary exit code for a command that could not be executed, so it is reported as
  // not started; a child ended by a signal gives -1 as well.
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  return -1;
}

int RunProgramOutput(const std::vector<std::string>& argv, std::string& output) {
  output.clear();
  if (argv.empty()) return -1;
  int canal[2];
  // O_CLOEXEC keeps both pipe ends from leaking into started programs; the copy that dup2 makes on
  // the child's standard output does not carry the flag and survives the exec.
  if (::pipe2(canal, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, canal[1], STDOUT_FILENO);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  const int iniciou = posix_spawnp(&pid, args[0], &acoes, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  ::close(canal[1]);
  if (iniciou != 0) {
    ::close(canal[0]);
    return -1;
  }
  char bloco[4096];
  // Reading to the end comes before waitpid: a child that fills the pipe would block in its write
  // and not exit while the parent waited. End of file can arrive only because the parent closed
  // its own write end above.
  for (;;) {
    const ssize_t n = ::read(canal[0], bloco, sizeof bloco);
    if (n > 0) output.append(bloco, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  ::close(canal[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  return -1;
}

int RunProgramLimited(const std::string& path, const std::vector<std::string>& arguments, std::string& output,
                      int timeLimitMs, std::size_t maxOutput) {
  output.clear();
  if (path.empty() || path[0] != '/') return -1;
  int canal[2];
  if (::pipe2(canal, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, canal[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&acoes, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  args.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : arguments) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  const int iniciou = posix_spawn(&pid, path.c_str(), &acoes, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  ::close(canal[1]);
  if (iniciou != 0) {
    ::close(canal[0]);
    return -1;
  }
  // One deadline covers both the reading and the exit that follows. A limit of 0 or less expires
  // at once, so the child is started and then killed.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs > 0 ? timeLimitMs : 0);
  int codigo = 0;
  char bloco[4096];
  for (;;) {
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
    if (falta.count() <= 0) {
      codigo = kProgramTimedOut;
      break;
    }
    pollfd p{canal[0], POLLIN, 0};
    const int pronto = ::poll(&p, 1, static_cast<int>(falta.count()));
    if (pronto < 0 && errno == EINTR) continue;
    if (pronto == 0) continue;
    if (pronto < 0) break;
    const ssize_t n = ::read(canal[0], bloco, sizeof bloco);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // The block that would pass the cap is not appended: with maxOutput 5000 and two reads of
    // 4096, output keeps the first 4096 bytes and the child is killed.
    if (output.size() + static_cast<std::size_t>(n) > maxOutput) {
      codigo = kProgramOutputTooLarge;
      break;
    }
    output.append(bloco, static_cast<std::size_t>(n));
  }
  ::close(canal[0]);
  if (codigo != 0) {
    ::kill(pid, SIGKILL);
    // The killed child is collected here, so it leaves no zombie; these pids do not go through
    // Pending.
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return codigo;
  }
  // The output closed: the program is ending; it still has the rest of the time to do so.
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= limite) {
      ::kill(pid, SIGKILL);
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      return kProgramTimedOut;
    }
    ::usleep(2000);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  return -1;
}

}  // namespace platform::os
