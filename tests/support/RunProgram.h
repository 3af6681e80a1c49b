// Runs a program (looked up on PATH) with its arguments, no shell, and gives its exit status and
// what it wrote; tests use it for openssl, xmlsec1 and xmllint.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ProgramResult {
  int status = -1;     // exit status; -1 when it could not be started or was killed
  std::string output;  // standard output and standard error together
};

ProgramResult RunProgram(const std::vector<std::string>& argv);

// The same, raising std::runtime_error (with the output) unless the exit status is 0.
std::string RunProgramOrThrow(const std::vector<std::string>& argv);

// A program running beside the test (a server), in the given folder, its output discarded;
// stopped with SIGTERM (then waited for) when the object goes.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::vector<std::string>& argv, const std::string& folder);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

 private:
  int pid_ = -1;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort();
// Waits until something accepts connections on 127.0.0.1:port; false after the time limit.
bool WaitForLoopbackPort(int port, int milliseconds);

}  // namespace testsupport
