// TEF exchange records.
#include "platform/devices/TVUDaTEFDArquivo.h"

#include <cstdio>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

namespace platform::devices {

namespace rtl = platform::rtl;

namespace {

// Key of the end mark. Carrega takes it as proof of a complete record and does not store it, and
// Texto skips a stored one, so a text carries the mark once, at its end.
constexpr std::pair<int, int> kFim{999, 999};

// Pads with zeros to three digits a side: field 4, sequence 0 gives "004-000".
std::string Chave(int campo, int sequencia) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%03d-%03d", campo, sequencia);
  return buf;
}

// "FFF-SSS" with 1 to 4 digits on each side.
bool LeChave(std::string_view s, int& campo, int& sequencia) {
  auto traco = s.find('-');
  // Four digits a side at most keep the sum in numero far below int overflow. A second hyphen
  // lands in the right half and fails there as a non-digit.
  if (traco == std::string_view::npos || traco == 0 || traco > 4 || s.size() - traco - 1 == 0 ||
      s.size() - traco - 1 > 4)
    return false;
  auto numero = [](std::string_view t, int& v) {
    v = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    return true;
  };
  return numero(s.substr(0, traco), campo) && numero(s.substr(traco + 1), sequencia);
}

}  // namespace

std::string TVUDaTEFDArquivo::LeInformacao(int campo, int sequencia) const {
  auto it = campos_.find({campo, sequencia});
  return it == campos_.end() ? std::string() : it->second;
}

void TVUDaTEFDArquivo::GravaInformacao(int campo, int sequencia, const std::string& valor) {
  std::string limpo = valor;
  // The cast matters: where char is signed, the UTF-8 bytes of accented letters are negative and
  // would be blanked as control characters.
  for (char& c : limpo)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  campos_[{campo, sequencia}] = limpo;
}

std::vector<std::string> TVUDaTEFDArquivo::LeLinhas(int contagem, int linhas) const {
  std::vector<std::string> r;
  int n = rtl::StrToIntDef(LeInformacao(contagem), 0);
  // A missing or non-numeric count gives no lines. A line absent within the count comes back as an
  // empty string, so later lines keep their positions.
  for (int i = 1; i <= n && i <= 999; ++i) r.push_back(LeInformacao(linhas, i));
  return r;
}

void TVUDaTEFDArquivo::GravaLinhas(int contagem, int linhas, const std::vector<std::string>& valores) {
  // Old lines go first: replacing five lines with three would otherwise leave 004 and 005 in the
  // record, and Texto would send them.
  for (auto it = campos_.lower_bound({linhas, 0}); it != campos_.end() && it->first.first == linhas;)
    it = campos_.erase(it);
  if (valores.empty()) {
    Apaga(contagem);
    return;
  }
  GravaInformacao(contagem, 0, std::to_string(valores.size()));
  for (std::size_t i = 0; i < valores.size(); ++i) GravaInformacao(linhas, static_cast<int>(i + 1), valores[i]);
}

std::string TVUDaTEFDArquivo::Texto() const {
  std::string r;
  for (const auto& [chave, valor] : campos_) {
    if (chave == kFim) continue;
    r += Chave(chave.first, chave.second) + " = " + valor + "\r\n";
  }
  r += "999-999 = 0\r\n";
  return r;
}

bool TVUDaTEFDArquivo::Carrega(const std::string& bruto) {
  // Parsing fills lidos, which replaces campos_ only after the end mark, so a false return leaves
  // the record empty, not half filled.
  campos_.clear();
  std::string texto = rtl::IsValidUtf8(bruto) ? bruto : rtl::Win1252ToUtf8(bruto);
  std::map<std::pair<int, int>, std::string> lidos;
  bool fim = false;
  std::size_t pos = 0;
  while (pos < texto.size()) {
    std::size_t quebra = texto.find('\n', pos);
    bool ultima = quebra == std::string::npos;
    std::string_view linha(texto.data() + pos, (ultima ? texto.size() : quebra) - pos);
    pos = ultima ? texto.size() : quebra + 1;
    if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
    if (rtl::TrimView(linha).empty()) continue;
    if (fim) return false;  // something after the end mark
    auto igual = linha.find('=');
    int campo = 0, sequencia = 0;
    if (igual == std::string_view::npos || !LeChave(rtl::TrimView(linha.substr(0, igual)), campo, sequencia))
      return false;
    // Only the first "=" separates: "030-000 = A=B" keeps "A=B".
    std::string valor = rtl::Trim(linha.substr(igual + 1));
    if (std::pair{campo, sequencia} == kFim) {
      // A half-written file may end inside the last line: the mark counts only with its line end.
      if (ultima) return false;
      fim = true;
      continue;
    }
    // A repeated key keeps its last value.
    lidos[{campo, sequencia}] = valor;
  }
  if (!fim) return false;
  campos_ = std::move(lidos);
  return true;
}

bool LeArquivoTEF(const std::string& caminho, TVUDaTEFDArquivo& arquivo) {
  std::string bytes;
  // When the file cannot be loaded, arquivo keeps what it held; an incomplete text empties it.
  if (!rtl::LoadFileBytes(caminho, bytes)) return false;
  return arquivo.Carrega(bytes);
}

void GravaArquivoTEF(const std::string& caminho, const TVUDaTEFDArquivo& arquivo) {
  rtl::SaveFileAtomic(caminho, rtl::Utf8ToWin1252(arquivo.Texto()));
}

}  // namespace platform::devices
