#include "platform/rtl/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace platform::rtl {

bool LoadFileBytes(const std::string& path, std::string& contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return false;
  contents = buf.str();
  return true;
}

namespace {

[[noreturn]] void Fail(const std::string& path, int err) {
  throw EInOutError("Não foi possível gravar o arquivo " + path + ": " + std::system_category().message(err));
}

std::string DirectoryOf(const std::string& path) {
  std::size_t at = path.rfind('/');
  if (at == std::string::npos) return ".";
  return at == 0 ? "/" : path.substr(0, at);
}

// umask can only be read by setting it; the program has one thread.
mode_t CurrentUmask() {
  mode_t m = umask(0);
  umask(m);
  return m;
}

}  // namespace

void SaveFileAtomic(const std::string& path, std::string_view contents, bool ownerOnly) {
  std::string temp = path + ".tmp-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) Fail(path, errno);
  auto abandon = [&](int err) {
    close(fd);
    unlink(temp.c_str());
    Fail(path, err);
  };
  // Keep the permissions of the file being replaced (mkstemp makes 0600).
  struct stat st {};
  if (ownerOnly) fchmod(fd, 0600);
  else if (stat(path.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  else fchmod(fd, 0666 & ~CurrentUmask());
  const char* p = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon(errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0) abandon(errno);
  if (close(fd) != 0) {
    int err = errno;
    unlink(temp.c_str());
    Fail(path, err);
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(temp.c_str());
    Fail(path, err);
  }
  // The rename itself reaches the disk with the folder's entry.
  int dir = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

}  // namespace platform::rtl
