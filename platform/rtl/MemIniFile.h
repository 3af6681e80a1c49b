// An INI text held in memory (built-in lists such as the tax authorities' addresses, documents
// handed over as INI text): section and key names found without regard to (ASCII) case.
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

  // Sets the key (added at the end of its section, the section at the end when new).
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  // "[section]" and "key=value" lines in the order first written, a blank line after each section.
  std::vector<std::string> GetStrings() const;

 private:
  friend void CarregarIniArquivoOuTexto(std::string_view IniArquivoOuTexto, TMemIniFile& ini);
  struct Secao {
    std::string nome;
    std::vector<std::pair<std::string, std::string>> valores;
  };
  const Secao* Encontrar(std::string_view section) const;

  std::vector<Secao> secoes_;
};

// Loads an INI file or INI text into ini: a text with a line break, or holding "[", "]" and "=",
// is the INI itself, anything else a file name (read as UTF-8, or as Windows-1252 when it is not
// valid UTF-8). In the values "\xHH" stands for the Windows-1252 character of hexadecimal code HH
// (EscaparValorIni writes it). Raises Exception "Arquivo: <name> não encontrado." for a file that
// cannot be read and "String INI informada não é válida." for a text without any section or a
// name that cannot be a file's (empty, 255 characters or more, or holding both "<" and ">");
// ini is left as it was then.
void CarregarIniArquivoOuTexto(std::string_view IniArquivoOuTexto, TMemIniFile& ini);
// The value in the form that the loader reads back as it stands: line breaks, outer blanks and a
// backslash before "x" written as "\xHH".
std::string EscaparValorIni(std::string_view valor);

}  // namespace platform::rtl
