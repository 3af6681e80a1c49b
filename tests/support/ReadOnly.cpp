/*
 * Makes a path unwritable for the life of an object: by the immutable flag for root, by clearing
 * the write bits otherwise. The destructor tests the effective user again to choose how to undo
 * it, so that user must not change in between. Failures raise in the constructor only.
 */
#include "tests/support/ReadOnly.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testsupport {

bool SetImmutable(const std::filesystem::path& path, bool on, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    // The flags were read first so that the file's other flags survive; only this bit changes.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  if (!ok) error = std::string("immutable flag: ") + std::strerror(errno);
  close(fd);
  return ok;
}

ReadOnlyPath::ReadOnlyPath(std::filesystem::path path) : path_(std::move(path)) {
  struct stat st {};
  if (stat(path_.c_str(), &st) != 0) throw std::runtime_error(path_.string() + ": " + std::strerror(errno));
  // Kept for the destructor: for a normal user 0644 becomes 0444 now and 0644 again later.
  mode_ = st.st_mode & 07777;
  std::string error;
  const bool ok = geteuid() == 0 ? SetImmutable(path_, true, error) : chmod(path_.c_str(), mode_ & ~0222) == 0;
  if (!ok) throw std::runtime_error("cannot make " + path_.string() + " read-only: " +
                                    (error.empty() ? std::strerror(errno) : error));
}

ReadOnlyPath::~ReadOnlyPath() {
  std::string error;
  if (geteuid() == 0) SetImmutable(path_, false, error);
  else chmod(path_.c_str(), mode_);
}

}  // namespace testsupport
