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

}  // namespace testsupport
