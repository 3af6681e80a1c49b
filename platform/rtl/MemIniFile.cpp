/*
 * Keeps an INI text in memory as an ordered list of sections with their ordered key and value
 * pairs, and finds both by a linear search with SameText. SetStrings fills the list from lines and
 * GetStrings turns it back into lines. CarregarIniArquivoOuTexto decides whether its argument is a
 * text or a file name, parses it and decodes the "\xHH" codes that EscaparValorIni produces.
 */
#include "platform/rtl/MemIniFile.h"

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextLines.h"

namespace platform::rtl {

void TMemIniFile::SetStrings(const std::vector<std::string>& linhas) {
  secoes_.clear();
  Secao* atual = nullptr;
  for (const std::string& bruta : linhas) {
    const std::string linha = Trim(bruta);
    if (linha.empty() || linha[0] == ';') continue;
    if (linha.front() == '[' && linha.back() == ']') {
      const std::string nome = Trim(std::string_view(linha).substr(1, linha.size() - 2));
      // A section written twice continues the first.
      atual = const_cast<Secao*>(Encontrar(nome));
      if (!atual) atual = &secoes_.emplace_back(Secao{nome, {}});
      continue;
    }
    const auto igual = linha.find('=');
    // Lines before the first section and lines without "=" are dropped. The first "=" splits, so
    // "a=b=c" gives the key a with the value "b=c".
    if (!atual || igual == std::string::npos) continue;
    // A repeated key is kept as a further pair; lookups stop at the first.
    atual->valores.emplace_back(Trim(std::string_view(linha).substr(0, igual)),
                                Trim(std::string_view(linha).substr(igual + 1)));
  }
}

const TMemIniFile::Secao* TMemIniFile::Encontrar(std::string_view section) const {
  for (const Secao& s : secoes_)
    if (SameText(s.nome, section)) return &s;
  return nullptr;
}

bool TMemIniFile::SectionExists(std::string_view section) const { return Encontrar(section) != nullptr; }

std::string TMemIniFile::ReadString(std::string_view section, std::string_view ident, std::string_view def) const {
  if (const Secao* s = Encontrar(section))
    for (const auto& [chave, valor] : s->valores)
      if (SameText(chave, ident)) return valor;
  return std::string(def);
}

bool TMemIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  if (const Secao* s = Encontrar(section))
    for (const auto& par : s->valores)
      if (SameText(par.first, ident)) return true;
  return false;
}

void TMemIniFile::ReadSection(std::string_view section, std::vector<std::string>& keys) const {
  keys.clear();
  if (const Secao* s = Encontrar(section))
    for (const auto& par : s->valores) keys.push_back(par.first);
}

void TMemIniFile::ReadSections(std::vector<std::string>& sections) const {
  sections.clear();
  for (const Secao& s : secoes_) sections.push_back(s.nome);
}

// Changes the first pair with this key in place, or else adds one at the end. The value is stored
// as given: outer blanks or a line break would not survive GetStrings followed by SetStrings,
// which is what EscaparValorIni is for.
void TMemIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  Secao* s = const_cast<Secao*>(Encontrar(section));
  if (!s) s = &secoes_.emplace_back(Secao{std::string(section), {}});
  for (auto& [chave, valor] : s->valores)
    if (SameText(chave, ident)) {
      valor = value;
      return;
    }
  s->valores.emplace_back(std::string(ident), std::string(value));
}

std::vector<std::string> TMemIniFile::GetStrings() const {
  std::vector<std::string> linhas;
  for (const Secao& s : secoes_) {
    linhas.push_back("[" + s.nome + "]");
    for (const auto& [chave, valor] : s.valores) linhas.push_back(chave + "=" + valor);
    linhas.emplace_back();
  }
  return linhas;
}

namespace {

int ValorHexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "\xHH" as the Windows-1252 character HH, in one pass (what a code gives is not read again).
std::string DecodificarValor(std::string_view valor) {
  std::string r;
  for (std::size_t i = 0; i < valor.size(); ++i) {
    if (valor[i] == '\\' && i + 3 < valor.size() && (valor[i + 1] == 'x' || valor[i + 1] == 'X')) {
      const int alto = ValorHexa(valor[i + 2]), baixo = ValorHexa(valor[i + 3]);
      // A code of 00 stays as text, so decoding puts no NUL into the value. "\xE7" gives 14 * 16 +
      // 7 = 231, the "ç" of Windows-1252.
      if (alto >= 0 && baixo >= 0 && (alto | baixo) != 0) {
        r += Win1252ToUtf8(std::string(1, static_cast<char>(alto * 16 + baixo)));
        i += 3;
        continue;
      }
    }
    r += valor[i];
  }
  return r;
}

// A line break is enough; a single line needs "[", "]" and "=" together. Anything else is taken
// for a file name.
bool EhTextoIni(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos ||
         (s.find('[') != std::string_view::npos && s.find(']') != std::string_view::npos &&
          s.find('=') != std::string_view::npos);
}

}  // namespace

// Encodes line breaks, outer blanks and a backslash before x, so that DecodificarValor gives the
// value back: " a" becomes "\x20a", and the literal text "\x41" becomes "\x5Cx41", which is then
// not mistaken for "A".
std::string EscaparValorIni(std::string_view valor) {
  const std::size_t ini = valor.find_first_not_of(" \t");
  const std::size_t fim = valor.find_last_not_of(" \t");
  std::string r;
  for (std::size_t i = 0; i < valor.size(); ++i) {
    const char c = valor[i];
    // In a value of blanks alone ini is npos, and every character counts as border.
    const bool borda = ini == std::string_view::npos || i < ini || i > fim;
    if (c == '\r' || c == '\n' || (borda && (c == ' ' || c == '\t')) ||
        (c == '\\' && i + 1 < valor.size() && (valor[i + 1] == 'x' || valor[i + 1] == 'X')))
      r += "\\x" + IntToHex(static_cast<unsigned char>(c), 2);
    else
      r += c;
  }
  return r;
}

void CarregarIniArquivoOuTexto(std::string_view IniArquivoOuTexto, TMemIniFile& ini) {
  // The result is built in local objects and moved into ini at the end, so an exception on the way
  // leaves the caller's contents as they were.
  TMemIniFile lido;
  if (!EhTextoIni(IniArquivoOuTexto)) {
    if (IniArquivoOuTexto.empty() || IniArquivoOuTexto.size() >= 255 ||
        (IniArquivoOuTexto.find('<') != std::string_view::npos && IniArquivoOuTexto.find('>') != std::string_view::npos))
      throw Exception("String INI informada não é válida.");
    std::string bytes;
    if (!LoadFileBytes(std::string(IniArquivoOuTexto), bytes))
      throw Exception("Arquivo: " + std::string(IniArquivoOuTexto) + " não encontrado.");
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    lido.SetStrings(SplitLines(IsValidUtf8(bytes) ? bytes : Win1252ToUtf8(bytes)));
  } else {
    lido.SetStrings(SplitLines(IsValidUtf8(IniArquivoOuTexto) ? std::string(IniArquivoOuTexto)
                                                              : Win1252ToUtf8(IniArquivoOuTexto)));
  }
  std::vector<std::string> secoes, chaves;
  lido.ReadSections(secoes);
  if (secoes.empty() && EhTextoIni(IniArquivoOuTexto)) throw Exception("String INI informada não é válida.");
  TMemIniFile decodificado;
  for (const std::string& secao : secoes) {
    lido.ReadSection(secao, chaves);
    // WriteString creates a section along with a key, so one without keys has to be added
    // directly.
    if (chaves.empty()) decodificado.secoes_.push_back(TMemIniFile::Secao{secao, {}});
    // Decoding comes after the lines are split, so an encoded line break stays inside its value. A
    // key written twice collapses into one with the first value, since ReadString returns that one
    // both times.
    for (const std::string& chave : chaves)
      decodificado.WriteString(secao, chave, DecodificarValor(lido.ReadString(secao, chave, "")));
  }
  ini = std::move(decodificado);
}

}  // namespace platform::rtl
