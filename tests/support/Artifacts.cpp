/*
 * Builds the path of a suite's folder under LV_ARTIFACTS_DIR, creating missing parents, and writes
 * files there; saving goes through the folder lookup, so it needs no setup call.
 */
#include "tests/support/Artifacts.h"

#include "tests/support/TempDir.h"

namespace testsupport {

std::filesystem::path ArtifactDir(const std::string& suite) {
  std::filesystem::path dir = std::filesystem::path(LV_ARTIFACTS_DIR) / suite;
  std::filesystem::create_directories(dir);
  return dir;
}

std::filesystem::path SaveArtifact(const std::string& suite, const std::string& name, const std::string& contents) {
  std::filesystem::path p = ArtifactDir(suite) / name;
  WriteFile(p, contents);
  return p;
}

}  // namespace testsupport
