// Starting helper programs by argument vector (never through a shell).
#pragma once

#include <string>
#include <vector>

namespace platform::os {

// Runs argv[0] (looked up in PATH) with the arguments; waits when wait is set and returns its
// exit code, else returns 0 once started. -1 when it could not be started.
int RunProgram(const std::vector<std::string>& argv, bool wait);
// Runs argv[0] (looked up in PATH) with the arguments, waits, and gives what it wrote on its standard
// output in output; returns its exit code, -1 when it could not be started.
int RunProgramOutput(const std::vector<std::string>& argv, std::string& output);
// True when name is an executable file in PATH.
bool ProgramInPath(const std::string& name);

}  // namespace platform::os
