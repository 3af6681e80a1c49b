#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "platform/os/Clock.h"
#include "platform/os/Network.h"
#include "platform/os/Process.h"
#include "platform/os/Session.h"
#include "platform/os/SingleInstance.h"
#include "platform/os/Sounds.h"
#include "platform/rtl/DateUtils.h"
#include "tests/support/TempDir.h"

namespace platform::os {
namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // getenv returns a pointer into the environment, which the setenv below may invalidate, so the
    // old value is copied first.
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // A variable that did not exist before is removed, not left empty, because programs can tell
    // the two apart.
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  bool had_;
  std::string old_;
};

// Runs f in a child process and returns its exit code.
template <typename F>
int InChild(F f) {
  pid_t pid = fork();
  // _exit skips the exit handlers and the flushing of inherited buffers, and unwinds nothing, so
  // the child neither repeats the parent's output nor destroys its copy of the parent's objects.
  if (pid == 0) _exit(f());
  int status = 0;
  waitpid(pid, &status, 0);
  // Only the low 8 bits of an exit code survive, so f should return 0 to 255. A child killed by a
  // signal gives -1, which no exit code can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  TempDir dir;
  // The lock file is created under this directory, so a real running instance cannot interfere.
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Path().string());
  auto first = NewSingleInstance();
  auto second = NewSingleInstance();
  ASSERT_TRUE(first->TryAcquire("Lumivendo-e"));
  EXPECT_TRUE(first->TryAcquire("Lumivendo-e"));  // holding it already
  EXPECT_FALSE(second->TryAcquire("Lumivendo-e"));
  // The child builds its own object, so the refusal is shown to hold between processes too. Exit
  // code 0 means refused.
  EXPECT_EQ(InChild([] { return NewSingleInstance()->TryAcquire("Lumivendo-e") ? 1 : 0; }), 0);
  EXPECT_TRUE(second->TryAcquire("Outro título"));  // another title is another lock
  EXPECT_TRUE(std::filesystem::exists(dir / "Lumivendo-e.lock"));
  // The object refused earlier must succeed now, even though it has taken another title's lock in
  // between.
  first->Release();
  EXPECT_TRUE(second->TryAcquire("Lumivendo-e"));
}

TEST(Network, DefaultRouteFromTheRoutingTables) {
  TempDir dir;
  const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
  const std::string v6Default =
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fe800000000000000000000000000001 "
      "00000400 00000001 00000000 00000003 eth0\n";
  // This line also has an all-zero destination with prefix length 00, yet it must not count as a
  // route out; it differs from v6Default in its device, metric and flags.
  const std::string v6Reject =
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 "
      "ffffffff 00000001 00000000 00200200 lo\n";
  struct Case { const char* name; std::string v4, v6; bool expected; };
  // A default route has destination 00000000, and the lowest flag bit says the route is up: 0003
  // has it, 0002 does not. The subnet row is up as well, but its destination is not zero.
  const Case cases[] = {
      {"default via eth0", header + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\n", "", true},
      {"only the local subnet", header + "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\n", v6Reject, false},
      {"default route down", header + "eth0\t00000000\t0101A8C0\t0002\t0\t0\t100\t00000000\n", "", false},
      {"IPv6 default only", header, v6Default, true},
      {"garbage lines", header + "eth0 zz\n\nx y z w\n", "short line\n", false},
      {"no tables", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "route", c.v4);
    // Both files are rewritten for each case, so an empty text also clears what the previous case
    // left.
    WriteFile(dir / "ipv6_route", c.v6);
    EXPECT_EQ(HasDefaultRoute((dir / "route").string(), (dir / "ipv6_route").string()), c.expected);
  }
  // Tables that cannot be opened mean no route, not an error.
  EXPECT_FALSE(HasDefaultRoute((dir / "none").string(), (dir / "none6").string()));
}

TEST(Network, HostNameAndAddress) {
  Network* net = Network::Default();
  EXPECT_FALSE(net->HostName().empty());
  std::string ip = net->IPv4Address();
  // An empty address is accepted, so the test also passes on a machine without an IPv4 network.
  if (!ip.empty()) {
    EXPECT_TRUE(std::regex_match(ip, std::regex(R"(\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})"))) << ip;
  }
}

TEST(Clock, SettingTheClockWithoutThePrivilegeReportsFailure) {
  Clock* clock = Clock::Default();
  EXPECT_LT(rtl::SecondsBetween(clock->Now(), rtl::Now()), 2);
  // The child gives up its privileges first, so the machine's clock is never touched.
  int code = InChild([] {
    // The group goes first: once the user id is dropped, the process may no longer change its
    // group. Code 3 stops the child before it reaches the clock.
    if (setgid(65534) != 0 || setuid(65534) != 0) return 3;
    std::string error;
    bool ok = Clock::Default()->SetLocalTime(rtl::IncDay(rtl::Now(), 400), error);
    if (ok) return 1;
    // Only the start of the message is compared, as the reason follows it. Code 2 means another
    // message, code 1 above that the clock was really set.
    return error.rfind("Não foi possível acertar o relógio: ", 0) == 0 ? 0 : 2;
  });
  EXPECT_EQ(code, 0);
}

// A stand-in for a system program: records its arguments and answers with the given code.
void FakeProgram(const TempDir& dir, const std::string& name, int code) {
  std::string path = (dir / name).string();
  // The script appends, so calls to several programs line up in one file in the order they ran. It
  // needs nothing from PATH: the shell is named by its full path and echo is built into it.
  WriteFile(path, "#!/bin/sh\necho \"$@\" >> \"" + (dir / "calls").string() + "\"\nexit " + std::to_string(code) + "\n");
  chmod(path.c_str(), 0755);
}

TEST(Session, EndSessionRunsSystemdWithTheRightVerb) {
  TempDir dir;
  // PATH holds only the temporary directory, so the machine's own systemctl and loginctl cannot be
  // reached and nothing is shut down.
  ScopedEnv path("PATH", dir.Path().string());
  ScopedEnv session("XDG_SESSION_ID", "7");
  FakeProgram(dir, "systemctl", 0);
  FakeProgram(dir, "loginctl", 0);
  std::string error;
  Session* s = Session::Default();
  // The first flag picks reboot over poweroff, the second adds --ignore-inhibitors, and the third
  // ends just the session, whose id 7 comes from XDG_SESSION_ID.
  EXPECT_TRUE(s->EndSession(true, true, false, error));
  EXPECT_TRUE(s->EndSession(false, false, false, error));
  EXPECT_TRUE(s->EndSession(false, false, true, error));
  EXPECT_EQ(ReadFile(dir / "calls"), "reboot --ignore-inhibitors\npoweroff\nterminate-session 7\n");

  FakeProgram(dir, "systemctl", 1);
  EXPECT_FALSE(s->EndSession(false, false, false, error));
  EXPECT_EQ(error, "O sistema recusou encerrar a sessão (systemctl poweroff: código 1)");
  // A program that cannot be started has its own message, distinct from one that ran and returned
  // an error code.
  std::filesystem::remove(dir / "systemctl");
  EXPECT_FALSE(s->EndSession(true, false, false, error));
  EXPECT_EQ(error, "Não foi possível executar systemctl");
}

TEST(Sounds, PlaysThroughTheInstalledPlayerOrStaysSilent) {
  TempDir dir;
  WriteFile(dir / "tada.wav", "RIFF");
  Sounds* sounds = Sounds::Default();
  sounds->MessageBeep(16);
  {
    ScopedEnv path("PATH", dir.Path().string());
    // The sound file exists here, so the missing player alone causes the refusal; two lines below,
    // the player exists and the file does not.
    EXPECT_FALSE(sounds->PlaySoundFile((dir / "tada.wav").string()));  // no player
    FakeProgram(dir, "aplay", 0);
    EXPECT_FALSE(sounds->PlaySoundFile((dir / "missing.wav").string()));
    EXPECT_TRUE(sounds->PlaySoundFile((dir / "tada.wav").string()));
  }
  // The player runs on its own; wait until it has written its whole line.
  const std::string expected = "-q -- " + (dir / "tada.wav").string() + "\n";
  std::string calls;
  // Waits at most 250 times 20 ms, five seconds. The whole text is compared because the file may
  // exist before its line is complete.
  for (int i = 0; i < 250 && calls != expected; ++i) {
    usleep(20000);
    if (std::filesystem::exists(dir / "calls")) calls = ReadFile(dir / "calls");
  }
  EXPECT_EQ(calls, expected);
}

}  // namespace
TEST(RunProgramOutput, WhatTheProgramPrintsAndItsExitCode) {
  std::string saida;
  // The C++ literal hands printf the two characters \n, which it turns into a line break. What
  // goes to stderr must not show up in the output.
  EXPECT_EQ(RunProgramOutput({"sh", "-c", "printf 'a\\nb'; printf erro >&2; exit 3"}, saida), 3);
  EXPECT_EQ(saida, "a\nb");
  // A program that cannot be started gives -1, and the output of the previous run is cleared.
  EXPECT_EQ(RunProgramOutput({"programa-que-nao-existe"}, saida), -1);
  EXPECT_EQ(saida, "");
}

}  // namespace platform::os
