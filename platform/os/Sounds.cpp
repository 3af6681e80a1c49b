/*
 * Rings the terminal bell and starts aplay in the background, so a true result means that the
 * player started, not that the sound was heard.
 */
#include "platform/os/Sounds.h"

#include <unistd.h>

#include "platform/os/Process.h"
#include "platform/rtl/SysUtils.h"

namespace platform::os {

namespace {

class DebianSounds : public Sounds {
 public:
  void MessageBeep(unsigned) override {
    if (isatty(STDERR_FILENO)) {
      ssize_t ignored = write(STDERR_FILENO, "\a", 1);
      (void)ignored;
    }
  }

  bool PlaySoundFile(const std::string& path) override {
    if (!rtl::FileExists(path) || !ProgramInPath("aplay")) return false;
    // The "--" keeps a path that begins with "-" from being read as an option.
    return RunProgram({"aplay", "-q", "--", path}, false) == 0;
  }
};

}  // namespace

Sounds* Sounds::Default() {
  static DebianSounds sounds;
  return &sounds;
}

}  // namespace platform::os
