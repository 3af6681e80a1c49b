#include "platform/data/TableFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/data/DbError.h"

namespace platform::data {

namespace {

class PosixFileOps : public TFileOps {
 public:
  void WriteFile(const std::string& path, const std::string& data) override {
    // Replaced by a new file, never opened through whatever is there: a link planted at the
    // temporary name would otherwise be followed and its target overwritten.
    ::unlink(path.c_str());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) Fail("Não foi possível criar o arquivo " + path);
    size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::write(fd, data.data() + done, data.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        int e = errno;
        ::close(fd);
        errno = e;
        Fail("Não foi possível gravar o arquivo " + path);
      }
      done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
      int e = errno;
      ::close(fd);
      errno = e;
      Fail("Não foi possível gravar o arquivo " + path);
    }
    if (::close(fd) != 0) Fail("Não foi possível gravar o arquivo " + path);
  }

  void Rename(const std::string& from, const std::string& to) override {
    if (std::rename(from.c_str(), to.c_str()) != 0) Fail("Não foi possível substituir o arquivo " + to);
    // The folder entry must reach the disk too.
    std::string dir = to.substr(0, to.find_last_of('/') == std::string::npos ? 0 : to.find_last_of('/'));
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }

  void Remove(const std::string& path) override { ::unlink(path.c_str()); }

 private:
  [[noreturn]] static void Fail(const std::string& what) { throw EDatabaseError(what + ": " + std::strerror(errno)); }
};

}  // namespace

TFileOps& TFileOps::Default() {
  static PosixFileOps ops;
  return ops;
}

TTableFileSet::~TTableFileSet() {
  for (const auto& [temp, final] : files_) ops_.Remove(temp);
}

void TTableFileSet::Add(const std::string& path, const std::string& data) {
  std::string temp = path + ".tmp";
  files_.emplace_back(temp, path);
  ops_.WriteFile(temp, data);
}

void TTableFileSet::Commit() {
  while (!files_.empty()) {
    auto [temp, final] = files_.front();
    ops_.Rename(temp, final);
    files_.erase(files_.begin());
  }
}

}  // namespace platform::data
