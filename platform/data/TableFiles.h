// Writing local table files so that a failed write never destroys the old file: each file is written
// under a temporary name in its folder, flushed to disk, and renamed over the old one.
#pragma once

#include <string>
#include <vector>

namespace platform::data {

// The file calls the table files need. Default() is the real file system; tests wrap it to fail a call.
class TFileOps {
 public:
  virtual ~TFileOps() = default;
  static TFileOps& Default();
  // Creates or replaces path with data, readable and writable by the owner only, flushed to disk.
  // Raises EDatabaseError naming the file.
  virtual void WriteFile(const std::string& path, const std::string& data) = 0;
  // Replaces to with from in one step. Raises EDatabaseError naming the files.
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

// A set of files replaced together: Add writes each under a temporary name; Commit renames them all.
// Without Commit (an error half-way) the temporary files are removed and the old files stay as they were.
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
