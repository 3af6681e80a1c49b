// Where a suite leaves what its tests produced (documents, envelopes, printer bytes), for people to open.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// build/artifacts/<suite>/, created on first use.
std::filesystem::path ArtifactDir(const std::string& suite);
// Writes name under the suite's folder, replacing what an earlier run left; returns its path.
std::filesystem::path SaveArtifact(const std::string& suite, const std::string& name, const std::string& contents);

}  // namespace testsupport
