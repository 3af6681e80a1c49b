// The comma locale of the tests, built with localedef (package locales).
#include "tests/support/CommaLocale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tests/support/TempDir.h"

namespace testsupport {

bool EnterCommaLocale(std::string& reason) {
  // Both statics outlive the call, so localedef runs once per process and a failed build is
  // remembered, not retried.
  static std::unique_ptr<TempDir> folder;
  static bool built = false;
  if (!folder) {
    folder = std::make_unique<TempDir>();
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + (folder->Path() / "de_DE.UTF-8").string() + " > /dev/null 2>&1";
    built = std::system(command.c_str()) == 0;
    // glibc looks for locales under LOCPATH, so it must be set before setlocale; the subfolder
    // built above carries the very name asked for below.
    setenv("LOCPATH", folder->Path().c_str(), 1);
  }
  if (!built) {
    reason = "localedef could not build de_DE.UTF-8 (package locales)";
    return false;
  }
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
    reason = "setlocale(de_DE.UTF-8) failed";
    return false;
  }
  // A setlocale that succeeds is not taken as proof: 1.5 must really print as "1,5".
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  if (std::string(probe) != "1,5") {
    reason = std::string("the C library still writes ") + probe;
    return false;
  }
  return true;
}

void LeaveCommaLocale() { std::setlocale(LC_ALL, "C"); }

}  // namespace testsupport
