// Starting helper programs by argument vector (never through a shell).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform::os {

// Runs argv[0] (looked up in PATH) with the arguments; waits when wait is set and returns its
// exit code, else returns 0 once started. -1 when it could not be started.
int RunProgram(const std::vector<std::string>& argv, bool wait);
// Runs argv[0] (looked up in PATH) with the arguments, waits, and gives what it wrote on its standard
// output in output; returns its exit code, -1 when it could not be started.
int RunProgramOutput(const std::vector<std::string>& argv, std::string& output);
// Codes of RunProgramLimited besides the exit code and -1 (could not be started).
inline constexpr int kProgramTimedOut = -2;       // still running at the time limit: killed
inline constexpr int kProgramOutputTooLarge = -3;  // wrote more than maxOutput bytes: killed
// Runs the program at path (an absolute path, never looked up in PATH, no shell) with the
// arguments, each one its own, and waits at most timeLimitMs for it to end. Its standard output,
// at most maxOutput bytes, goes into output; standard input is empty. Returns its exit code, -1
// when it could not be started or ended by a signal, or one of the codes above.
int RunProgramLimited(const std::string& path, const std::vector<std::string>& arguments, std::string& output,
                      int timeLimitMs, std::size_t maxOutput);
// True when name is an executable file in PATH.
bool ProgramInPath(const std::string& name);

}  // namespace platform::os
