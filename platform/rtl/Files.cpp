/*
 * Reads whole files and replaces them through a temporary file. SaveFileAtomic fixes the
 * permissions, then drives the TFileOps it was given: write and flush under a unique name, chmod,
 * rename over the target. The order matters, because the target's name must not point at data that
 * is not yet on the disk. On failure the temporary file is removed and the error is raised again.
 */
#include "platform/rtl/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/rtl/SysUtils.h"

namespace platform::rtl {

// contents is assigned only on success, so a caller's value survives a failure. An empty file
// counts as success and gives an empty string.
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

std::string DirectoryOf(const std::string& path) {
  std::size_t at = path.rfind('/');
  // A bare name lives in the current folder, and "/a" must give "/", not an empty string.
  if (at == std::string::npos) return ".";
  return at == 0 ? "/" : path.substr(0, at);
}

// umask can only be read by setting it; the program has one thread.
mode_t CurrentUmask() {
  mode_t m = umask(0);
  umask(m);
  return m;
}

class PosixFileOps : public TFileOps {
 public:
  void WriteFile(const std::string& path, const std::string& data) override {
    // Replaced by a new file, never opened through whatever is there: a link planted at the name
    // would otherwise be followed and its target overwritten.
    ::unlink(path.c_str());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) RaiseLastOSError<EInOutError>("Não foi possível criar o arquivo " + path, errno);
    // Takes the error code as an argument because close may change errno. It has to leave by
    // exception: if it returned, the write loop would add -1 to done.
    auto fail = [&](int err) {
      ::close(fd);
      RaiseLastOSError<EInOutError>("Não foi possível gravar o arquivo " + path, err);
    };
    size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::write(fd, data.data() + done, data.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail(errno);
      }
      // write may accept only part of the data, so the loop goes on from where it stopped.
      done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) RaiseLastOSError<EInOutError>("Não foi possível gravar o arquivo " + path, errno);
  }

  void Rename(const std::string& from, const std::string& to) override {
    if (std::rename(from.c_str(), to.c_str()) != 0)
      RaiseLastOSError<EInOutError>("Não foi possível substituir o arquivo " + to, errno);
    // The rename itself reaches the disk with the folder's entry.
    int dir = ::open(DirectoryOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open or flush the folder is not reported, as the rename has already taken place.
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }

  void Remove(const std::string& path) override { ::unlink(path.c_str()); }
};

std::string UniqueSuffix() {
  // Seeded once per run, then advanced on each call. The buffer holds 16 hex digits and the
  // terminator.
  static std::mt19937_64 gen{std::random_device{}()};
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(gen()));
  return text;
}

}  // namespace

TFileOps& TFileOps::Default() {
  static PosixFileOps ops;
  return ops;
}

void SaveFileAtomic(const std::string& path, std::string_view contents, bool ownerOnly, TFileOps& ops) {
  std::string temp = path + ".tmp-" + UniqueSuffix();
  // Keep the permissions of the file being replaced (WriteFile makes 0600).
  struct stat st {};
  // Read before anything is replaced. With no file at path the usual creation mode applies: a
  // umask of 022 gives 0644.
  mode_t mode = ownerOnly ? 0600 : stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  try {
    ops.WriteFile(temp, std::string(contents));
    // Done before the rename, so the file appears under path with its final permissions. The short
    // text is not shown, as the handler below builds its message from a non-zero code.
    if (mode != 0600 && ::chmod(temp.c_str(), mode) != 0) throw EInOutError("chmod", errno);
    ops.Rename(temp, path);
  } catch (const EInOutError& e) {
    ops.Remove(temp);
    // Raised again so that the message names path, not the temporary file.
    if (e.ErrorCode() != 0) RaiseLastOSError<EInOutError>("Não foi possível gravar o arquivo " + path, e.ErrorCode());
    throw EInOutError("Não foi possível gravar o arquivo " + path + ": " + e.Message());
  } catch (...) {
    ops.Remove(temp);
    throw;
  }
}

}  // namespace platform::rtl
