#include "platform/rtl/IniFiles.h"

#include <sys/stat.h>

// Text is validated (and converted from Windows-1252) before it reaches the parser.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <algorithm>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"

namespace platform::rtl {

struct TIniFile::Impl {
  CSimpleIniA ini{true, false, false};
  bool loaded = false;
  // What the file was when last read or written, to see changes made by others.
  struct stat seen {};
  bool existed = false;

  Impl() {
    ini.SetSpaces(false);
  }
};

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

template <typename List>
std::vector<std::string> InLoadOrder(List list) {
  list.sort(typename CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> out;
  for (const auto& e : list) out.emplace_back(e.pItem);
  return out;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)), impl_(std::make_unique<Impl>()) {}

TIniFile::~TIniFile() = default;

void TIniFile::Refresh() {
  if (updating_ > 0 && impl_->loaded) return;
  struct stat st {};
  bool exists = stat(fileName_.c_str(), &st) == 0;
  if (impl_->loaded && exists == impl_->existed && (!exists || SameFile(st, impl_->seen))) return;
  impl_->ini.Reset();
  impl_->loaded = true;
  impl_->existed = exists;
  impl_->seen = st;
  std::string bytes;
  if (!exists || !LoadFileBytes(fileName_, bytes)) return;  // missing or unreadable: empty
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  if (!IsValidUtf8(bytes)) bytes = Win1252ToUtf8(bytes);
  impl_->ini.LoadData(bytes);
}

void TIniFile::Save() {
  if (updating_ > 0) {
    pending_ = true;
    return;
  }
  std::string text;
  impl_->ini.Save(text);
  try {
    SaveFileAtomic(fileName_, text, private_);
  } catch (...) {
    impl_->loaded = false;  // drop the change that did not reach the file
    throw;
  }
  impl_->existed = stat(fileName_.c_str(), &impl_->seen) == 0;
}

void TIniFile::EndUpdate() {
  if (updating_ == 0 || --updating_ > 0 || !pending_) return;
  pending_ = false;
  Save();
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident, std::string_view def) {
  Refresh();
  const char* v = impl_->ini.GetValue(std::string(section).c_str(), std::string(ident).c_str(), nullptr);
  if (v == nullptr) return std::string(def);
  std::string value = Trim(v);
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

int TIniFile::ReadInteger(std::string_view section, std::string_view ident, int def) {
  return StrToIntDef(ReadString(section, ident, ""), def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view ident, double def) {
  return StrToFloatDef(ReadString(section, ident, ""), def);
}

namespace {

bool OuterBlank(std::string_view t) {
  return !t.empty() && (static_cast<unsigned char>(t.front()) <= ' ' || static_cast<unsigned char>(t.back()) <= ' ');
}

// What would not read back as written is refused before anything is saved: a line break starts
// another line (the value cut, other keys made up from it); a NUL ends the text; a section name
// with "]" or outer blanks, a key with "=", outer blanks or a comment or section mark in front is
// read as something else; text that is not UTF-8 would make the whole file read as Windows-1252.
void CheckWritable(std::string_view section, std::string_view ident, std::string_view value) {
  auto unusable = [](std::string_view t) {
    return t.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos || !IsValidUtf8(t);
  };
  if (unusable(section) || section.find(']') != std::string_view::npos || OuterBlank(section))
    throw EInOutError("Nome de seção inválido para arquivo de configuração: " + std::string(section));
  if (unusable(ident) || ident.find('=') != std::string_view::npos || OuterBlank(ident) || ident.empty() ||
      ident.front() == ';' || ident.front() == '#' || ident.front() == '[')
    throw EInOutError("Nome de chave inválido para arquivo de configuração: " + std::string(ident));
  if (value.find_first_of("\r\n") != std::string_view::npos)
    throw EInOutError("Valor com quebra de linha não pode ser gravado em arquivo de configuração (chave " +
                      std::string(ident) + ")");
  if (value.find('\0') != std::string_view::npos || !IsValidUtf8(value))
    throw EInOutError("Valor inválido para arquivo de configuração (chave " + std::string(ident) + ")");
}

}  // namespace

void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  CheckWritable(section, ident, value);
  Refresh();
  std::string stored(value);
  // Reading trims and takes off one pair of quotes: quotes keep a value's outer blanks, and a
  // value that is itself quoted keeps its own.
  const bool quoted = stored.size() >= 2 && (stored.front() == '"' || stored.front() == '\'') && stored.back() == stored.front();
  if (OuterBlank(stored) || quoted) stored = "\"" + stored + "\"";
  impl_->ini.SetValue(std::string(section).c_str(), std::string(ident).c_str(), stored.c_str());
  Save();
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int value) {
  WriteString(section, ident, IntToStr(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::WriteFloat(std::string_view section, std::string_view ident, double value) {
  WriteString(section, ident, FloatToStr(value));
}

void TIniFile::ReadSection(std::string_view section, std::vector<std::string>& keys) {
  Refresh();
  CSimpleIniA::TNamesDepend names;
  impl_->ini.GetAllKeys(std::string(section).c_str(), names);
  keys = InLoadOrder(names);
}

void TIniFile::ReadSections(std::vector<std::string>& sections) {
  Refresh();
  CSimpleIniA::TNamesDepend names;
  impl_->ini.GetAllSections(names);
  sections = InLoadOrder(names);
  // Keys above the first section live in an unnamed one, which is no section of the file.
  sections.erase(std::remove(sections.begin(), sections.end(), std::string()), sections.end());
}

void TIniFile::ReadSectionValues(std::string_view section, std::vector<std::string>& values) {
  std::vector<std::string> keys;
  ReadSection(section, keys);
  values.clear();
  for (const auto& k : keys) values.push_back(k + "=" + ReadString(section, k, ""));
}

bool TIniFile::SectionExists(std::string_view section) {
  Refresh();
  return impl_->ini.GetSection(std::string(section).c_str()) != nullptr;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) {
  Refresh();
  return impl_->ini.GetValue(std::string(section).c_str(), std::string(ident).c_str(), nullptr) != nullptr;
}

void TIniFile::EraseSection(std::string_view section) {
  Refresh();
  if (impl_->ini.Delete(std::string(section).c_str(), nullptr)) Save();
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  Refresh();
  if (impl_->ini.Delete(std::string(section).c_str(), std::string(ident).c_str())) Save();
}

}  // namespace platform::rtl
