// Writing local table files so that a failed write never destroys the old file: each file is written
// under a temporary name in its folder, flushed to disk, and renamed over the old one.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/Files.h"

namespace platform::data {

// The file calls of crash-safe writing, shared with the rest of the program (see platform/rtl/Files.h).
using TFileOps = platform::rtl::TFileOps;
using TForwardingFileOps = platform::rtl::TForwardingFileOps;

// A set of files replaced together: Add writes each under a temporary name; Commit renames them all.
// Without Commit (an error half-way) the temporary files are removed and the old files stay as they were.
// A failed file call raises EDatabaseError naming the file.
class TTableFileSet {
 public:
  explicit TTableFileSet(TFileOps& ops = TFileOps::Default()) : ops_(ops) {}
  ~TTableFileSet();
  TTableFileSet(const TTableFileSet&) = delete;
  TTableFileSet& operator=(const TTableFileSet&) = delete;

  void Add(const std::string& path, const std::string& data);
  void Commit();

 private:
  TFileOps& ops_;
  std::vector<std::pair<std::string, std::string>> files_;  // temporary name, final name
};

}  // namespace platform::data
