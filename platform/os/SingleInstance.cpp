/*
 * Keeps one program per title by holding an flock on a file named after that title. TryAcquire
 * finds the folder, opens the file and locks it without waiting; the open descriptor in fd_ is the
 * lock, and Release or the destructor closes it.
 */
#include "platform/os/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

namespace platform::os {

namespace {

std::string RuntimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && *xdg != '\0') return xdg;
  std::string dir = "/tmp/lumivendo-e-" + std::to_string(getuid());
  // The result is not checked because the folder may exist already; lstat decides below, and since
  // it does not follow links a symbolic link is refused.
  mkdir(dir.c_str(), 0700);
  struct stat st {};
  // Refuse a folder someone else made for us: its locks could be held or swapped by them.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
    throw rtl::Exception("Pasta de execução insegura: " + dir);
  return dir;
}

std::string LockName(const std::string& title) {
  // "Caixa 1/2" becomes "Caixa 1_2.lock", so titles that differ only in such characters share a
  // lock.
  std::string name;
  for (char c : title) name += (c == '/' || c == '\0') ? '_' : c;
  return name + ".lock";
}

class FileLock : public SingleInstance {
 public:
  ~FileLock() override { Release(); }

  bool TryAcquire(const std::string& windowTitle) override {
    if (fd_ >= 0 && title_ == windowTitle) return true;
    // An object holds one title at a time: the old lock is given up even when the new one is then
    // refused.
    Release();
    std::string path = RuntimeFolder() + "/" + LockName(windowTitle);
    // O_CLOEXEC keeps programs started by this one from inheriting the descriptor, which would
    // hold the lock after this process ends.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) rtl::RaiseLastOSError<rtl::Exception>("Não foi possível abrir o arquivo de trava " + path, errno);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return false;
    }
    fd_ = fd;
    title_ = windowTitle;
    return true;
  }

  void Release() override {
    if (fd_ < 0) return;
    close(fd_);  // closing drops the lock; the file stays, harmless
    fd_ = -1;
    title_.clear();
  }

 private:
  int fd_ = -1;
  std::string title_;
};

}  // namespace

std::unique_ptr<SingleInstance> NewSingleInstance() { return std::make_unique<FileLock>(); }

SingleInstance* SingleInstance::Default() {
  static FileLock lock;
  return &lock;
}

}  // namespace platform::os
