// Starting helper programs by argument vector (never through a shell).
#pragma once

#include <string>
#include <vector>

namespace platform::os {

// Runs argv[0] (looked up in PATH) with the arguments; waits when wait is set and returns its
// exit code, else returns 0 once started. -1 when it could not be started.
int RunProgram(const std::vector<std::string>& argv, bool wait);
// True when name is an executable file in PATH.
bool ProgramInPath(const std::string& name);

}  // namespace platform::os
