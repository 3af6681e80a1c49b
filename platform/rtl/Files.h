// Whole-file reading and crash-safe writing.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/Exception.h"

namespace platform::rtl {

// Raised when a file cannot be written; the message names the file and the reason.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

// False when the file does not exist or cannot be read.
bool LoadFileBytes(const std::string& path, std::string& contents);
// Writes a temporary file beside path, flushes it to the disk, then renames it over path, so
// that a crash or a full disk leaves either the old file or the new one, never half of one.
// Raises EInOutError "Não foi possível gravar o arquivo <path>: <reason>"; the old file is kept.
// The temporary file is created exclusively under a unique name, so nothing planted beside path
// (a link) is followed. The new file keeps the permissions of the one it replaces, or is readable
// by its owner only (0600) when ownerOnly is set: files that hold secrets or documents.
void SaveFileAtomic(const std::string& path, std::string_view contents, bool ownerOnly = false);

}  // namespace platform::rtl
