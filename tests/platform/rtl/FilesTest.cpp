// Crash-safe writing: a failure at any step keeps the old file whole and leaves no temporary file;
// what the system says about a failure reaches the message.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/TempDir.h"

namespace {

namespace rtl = platform::rtl;
namespace fs = std::filesystem;

// Fails one kind of call, as a full disk or a refused rename would.
class Failing : public rtl::TForwardingFileOps {
 public:
  explicit Failing(const char* what) : TForwardingFileOps(rtl::TFileOps::Default()), what_(what) {}
  void WriteFile(const std::string& path, const std::string& data) override {
    if (what_ == "write") throw rtl::EInOutError("Não foi possível gravar o arquivo " + path, ENOSPC);
    TForwardingFileOps::WriteFile(path, data);
  }
  void Rename(const std::string& from, const std::string& to) override {
    if (what_ == "rename") throw rtl::EInOutError("Não foi possível substituir o arquivo " + to, EACCES);
    TForwardingFileOps::Rename(from, to);
  }

 private:
  std::string what_;
};

int Entries(const fs::path& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(SaveFileAtomic, AFailedStepKeepsTheOldFileAndLeavesNothingBehind) {
  testsupport::TempDir dir;
  std::string path = (dir / "Endereco.ini").string();
  rtl::SaveFileAtomic(path, "antigo");
  ::chmod(path.c_str(), 0640);
  struct Case {
    const char* fails;
    int errorCode;
  } cases[] = {{"write", ENOSPC}, {"rename", EACCES}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fails);
    Failing ops(c.fails);
    try {
      rtl::SaveFileAtomic(path, "novo", false, ops);
      FAIL() << "no error";
    } catch (const rtl::EInOutError& e) {
      EXPECT_EQ(e.what(), "Não foi possível gravar o arquivo " + path + ": " + rtl::SysErrorMessage(c.errorCode));
      EXPECT_EQ(e.ErrorCode(), c.errorCode);
    }
    EXPECT_EQ(testsupport::ReadFile(path), "antigo");
    EXPECT_EQ(Entries(dir.Path()), 1);
  }
  // Written, the file keeps the permissions it had; a file of secrets is its owner's only.
  rtl::SaveFileAtomic(path, "novo");
  EXPECT_EQ(testsupport::ReadFile(path), "novo");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
  rtl::SaveFileAtomic(path, "segredo", true);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0600));
  EXPECT_EQ(Entries(dir.Path()), 1);

  // A folder that cannot be written: the system's own reason.
  try {
    rtl::SaveFileAtomic((dir / "nao-existe" / "x.ini").string(), "x");
    FAIL() << "no error";
  } catch (const rtl::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOENT);
    EXPECT_NE(std::string(e.what()).find(rtl::SysErrorMessage(ENOENT)), std::string::npos) << e.what();
  }
}

TEST(SysErrorMessage, OneTextForAnErrnoValueAndTheExceptionCarriesIt) {
  EXPECT_EQ(rtl::SysErrorMessage(ENOENT), "No such file or directory");
  try {
    rtl::RaiseLastOSError("Não foi possível abrir a porta COM1", EACCES);
  } catch (const rtl::EOSError& e) {
    EXPECT_EQ(e.Message(), "Não foi possível abrir a porta COM1: Permission denied");
    EXPECT_EQ(e.ErrorCode(), EACCES);
  }
  EXPECT_THROW(rtl::RaiseLastOSError<rtl::Exception>("x", EIO), rtl::Exception);
}

}  // namespace
