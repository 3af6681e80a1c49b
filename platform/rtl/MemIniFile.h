// An INI text held in memory (built-in lists such as the tax authorities' addresses): read only,
// section and key names found without regard to (ASCII) case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::rtl {

// Lines "[section]" and "key=value"; values and names trimmed; lines beginning with ";" and
// lines without "=" inside a section are skipped. A key repeated in a section: the first counts.
class TMemIniFile {
 public:
  TMemIniFile() = default;
  explicit TMemIniFile(const std::vector<std::string>& linhas) { SetStrings(linhas); }

  // Replaces the whole contents.
  void SetStrings(const std::vector<std::string>& linhas);
  void Clear() { secoes_.clear(); }

  bool SectionExists(std::string_view section) const;
  // The section holds the key (with any value, an empty one too).
  bool ValueExists(std::string_view section, std::string_view ident) const;
  std::string ReadString(std::string_view section, std::string_view ident, std::string_view def) const;
  // Key names of the section in file order (cleared first).
  void ReadSection(std::string_view section, std::vector<std::string>& keys) const;
  void ReadSections(std::vector<std::string>& sections) const;

 private:
  struct Secao {
    std::string nome;
    std::vector<std::pair<std::string, std::string>> valores;
  };
  const Secao* Encontrar(std::string_view section) const;

  std::vector<Secao> secoes_;
};

// Loads an INI file or INI text into ini: a text with a line break is the INI itself, anything
// else a file name (read as UTF-8, or as Windows-1252 when it is not valid UTF-8). Raises
// Exception "Arquivo: <name> não encontrado." for a file that cannot be read and "String INI
// informada não é válida." for a text without any section; ini is left as it was then.
void CarregarIniArquivoOuTexto(std::string_view IniArquivoOuTexto, TMemIniFile& ini);

}  // namespace platform::rtl
