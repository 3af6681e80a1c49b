// Settings files in the Windows profile form: [section] and key=value lines.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Files.h"

namespace platform::rtl {

// Section and key names are found without regard to (ASCII) case; values are trimmed and one
// pair of surrounding quotes (" or ') is removed, so a quoted value keeps its inner blanks; what
// is missing gives the default. A missing file reads as empty. A file that is not valid UTF-8 is
// read as Windows-1252; files are written in UTF-8.
// Every Write/Erase/Delete is saved at once with SaveFileAtomic and raises EInOutError when it
// cannot be; the file keeps its old contents then and so does this object. What would not read
// back as written is refused the same way before anything is written: a line break or a NUL
// anywhere, text that is not UTF-8, a section with "]" or outer blanks, a key with "=", outer
// blanks or a leading ";", "#" or "[". Any other value reads back exactly as written (outer blanks
// and quotes included). Changes made to the file by others are seen at the next call.
class TIniFile {
 public:
  explicit TIniFile(std::string fileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  // A file that holds secrets: every later save leaves it readable by its owner only (0600).
  void SetPrivate(bool value) { private_ = value; }

  std::string ReadString(std::string_view section, std::string_view ident, std::string_view def);
  // A value that is not an integer (decimal, "$"/"0x" hexadecimal) gives the default.
  int ReadInteger(std::string_view section, std::string_view ident, int def);
  // The value read as an integer: not 0 is true; a value that is not an integer gives the default.
  bool ReadBool(std::string_view section, std::string_view ident, bool def);
  // The program's decimal separator; a value that is not a number gives the default.
  double ReadFloat(std::string_view section, std::string_view ident, double def);

  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view ident, int value);
  void WriteBool(std::string_view section, std::string_view ident, bool value);  // "1" / "0"
  void WriteFloat(std::string_view section, std::string_view ident, double value);

  // Names in file order; the lists are cleared first.
  void ReadSection(std::string_view section, std::vector<std::string>& keys);
  void ReadSections(std::vector<std::string>& sections);
  // "key=value" lines of the section.
  void ReadSectionValues(std::string_view section, std::vector<std::string>& values);
  bool SectionExists(std::string_view section);
  bool ValueExists(std::string_view section, std::string_view ident);
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view ident);
  // Writes are saved as they happen; kept for callers written against a buffered file.
  void UpdateFile() {}
  // The writes made between BeginUpdate and EndUpdate reach the file in one save at EndUpdate:
  // all of them or, when that save raises, none (the object forgets them too). Changes others make
  // to the file meanwhile are not seen.
  void BeginUpdate() { ++updating_; }
  void EndUpdate();

 private:
  struct Impl;
  void Refresh();
  void Save();

  std::string fileName_;
  bool private_ = false;
  int updating_ = 0;
  bool pending_ = false;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::rtl
