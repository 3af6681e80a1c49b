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
    if (!atual || igual == std::string::npos) continue;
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

void CarregarIniArquivoOuTexto(std::string_view IniArquivoOuTexto, TMemIniFile& ini) {
  TMemIniFile lido;
  if (IniArquivoOuTexto.find_first_of("\r\n") == std::string_view::npos) {
    std::string bytes;
    if (!LoadFileBytes(std::string(IniArquivoOuTexto), bytes))
      throw Exception("Arquivo: " + std::string(IniArquivoOuTexto) + " não encontrado.");
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    lido.SetStrings(SplitLines(IsValidUtf8(bytes) ? bytes : Win1252ToUtf8(bytes)));
  } else {
    lido.SetStrings(SplitLines(IniArquivoOuTexto));
    std::vector<std::string> secoes;
    lido.ReadSections(secoes);
    if (secoes.empty()) throw Exception("String INI informada não é válida.");
  }
  ini = std::move(lido);
}

}  // namespace platform::rtl
