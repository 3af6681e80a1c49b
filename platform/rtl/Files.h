// Whole-file reading and crash-safe writing.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/Exception.h"

namespace platform::rtl {

// Raised when a file cannot be written; the message names the file and the reason, ErrorCode() is
// the errno value (0 when there is none).
class EInOutError : public Exception {
 public:
  explicit EInOutError(const std::string& message, int errorCode = 0) : Exception(message), errorCode_(errorCode) {}
  int ErrorCode() const { return errorCode_; }

 private:
  int errorCode_;
};

// The file calls that crash-safe writing is made of. Default() is the real file system; tests wrap it
// (TForwardingFileOps) to fail one call.
class TFileOps {
 public:
  virtual ~TFileOps() = default;
  static TFileOps& Default();
  // Creates path as a new file readable and writable by its owner only (whatever was there is
  // removed first, never written through), writes data and flushes it to the disk.
  // Raises EInOutError naming the file.
  virtual void WriteFile(const std::string& path, const std::string& data) = 0;
  // Replaces to with from in one step, the folder's entry flushed too. Raises EInOutError.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Removes path if it exists; never raises.
  virtual void Remove(const std::string& path) = 0;
};

// Forwards every call to another TFileOps (tests override one call).
class TForwardingFileOps : public TFileOps {
 public:
  explicit TForwardingFileOps(TFileOps& target) : target_(target) {}
  void WriteFile(const std::string& path, const std::string& data) override { target_.WriteFile(path, data); }
  void Rename(const std::string& from, const std::string& to) override { target_.Rename(from, to); }
  void Remove(const std::string& path) override { target_.Remove(path); }

 private:
  TFileOps& target_;
};

// False when the file does not exist or cannot be read.
bool LoadFileBytes(const std::string& path, std::string& contents);
// Writes a temporary file beside path, flushes it to the disk, then renames it over path, so
// that a crash or a full disk leaves either the old file or the new one, never half of one.
// Raises EInOutError "Não foi possível gravar o arquivo <path>: <reason>"; the old file is kept.
// The temporary file is created exclusively under a unique name, so nothing planted beside path
// (a link) is followed. The new file keeps the permissions of the one it replaces, or is readable
// by its owner only (0600) when ownerOnly is set: files that hold secrets or documents.
void SaveFileAtomic(const std::string& path, std::string_view contents, bool ownerOnly = false,
                    TFileOps& ops = TFileOps::Default());

}  // namespace platform::rtl
