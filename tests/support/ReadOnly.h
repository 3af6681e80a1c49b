// Files and folders that cannot be written, as a read-only root or a read-only database file are
// met: for a normal user the write bits go; root, whom permissions do not stop, gets the
// immutable flag instead.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace testsupport {

// Sets or clears the immutable flag of a file or folder; false with the reason in error.
bool SetImmutable(const std::filesystem::path& path, bool on, std::string& error);

// The path stays unwritable while the object lives; raises std::runtime_error when it cannot be made so.
class ReadOnlyPath {
 public:
  explicit ReadOnlyPath(std::filesystem::path path);
  ~ReadOnlyPath();
  ReadOnlyPath(const ReadOnlyPath&) = delete;
  ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;

 private:
  std::filesystem::path path_;
  mode_t mode_ = 0;
};

}  // namespace testsupport
