/*
 * Ends the machine's session by running systemctl or loginctl through RunProgram, waiting for the
 * command, and turning its exit code into success or a message for the operator.
 */
#include "platform/os/Session.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/os/Process.h"

namespace platform::os {

namespace {

class SystemdSession : public Session {
 public:
  bool EndSession(bool restart, bool force, bool logOff, std::string& error) override {
    std::vector<std::string> argv;
    // restart wins over logOff: with both set the machine reboots. force has an effect only in
    // this branch.
    if (restart || !logOff) {
      argv = {"systemctl", restart ? "reboot" : "poweroff"};
      if (force) argv.push_back("--ignore-inhibitors");
    } else {
      const char* session = std::getenv("XDG_SESSION_ID");
      if (session != nullptr && *session != '\0') argv = {"loginctl", "terminate-session", session};
      else argv = {"loginctl", "terminate-user", std::to_string(getuid())};
    }
    int code = RunProgram(argv, true);
    if (code == 0) return true;
    // A negative code means the command did not run or did not end normally; a positive one is its
    // own refusal.
    error = code < 0 ? "Não foi possível executar " + argv[0]
                     : "O sistema recusou encerrar a sessão (" + argv[0] + " " + argv[1] + ": código " +
                           std::to_string(code) + ")";
    return false;
  }
};

}  // namespace

Session* Session::Default() {
  static SystemdSession session;
  return &session;
}

}  // namespace platform::os
