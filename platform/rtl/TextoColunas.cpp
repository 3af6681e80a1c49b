/*
 * Fits text into a fixed number of character columns. QuebrarLinhas splits at the text's own
 * breaks and lets QuebrarParagrafo append each piece, wrapped, to one shared result.
 * EspacarColunas builds a single line by turning separators into blanks. Both count in characters
 * and use the table from Inicios to get back to byte offsets.
 */
#include "platform/rtl/TextoColunas.h"

#include <vector>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"

namespace platform::rtl {

namespace {

// Byte offsets of each character's start, plus the end.
std::vector<std::size_t> Inicios(std::string_view s) {
  // The closing entry gives the last character an end too, so the table holds one entry more than
  // there are characters and an empty text gives {0}.
  std::vector<std::size_t> r;
  r.reserve(s.size() + 1);
  for (std::size_t i = 0; i < s.size();) {
    r.push_back(i);
    NextCodePoint(s, i);
  }
  r.push_back(s.size());
  return r;
}

bool AsciiSimples(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

void QuebrarParagrafo(std::string_view p, int colunas, std::string& saida) {
  std::vector<std::size_t> ini;
  // In plain ASCII a character index is already the byte offset, so the table is not built.
  const bool ascii = AsciiSimples(p);
  if (!ascii) ini = Inicios(p);
  auto byteDe = [&](std::size_t k) { return ascii ? k : ini[k]; };
  const std::size_t n = ascii ? p.size() : ini.size() - 1;
  const std::size_t largura = static_cast<std::size_t>(colunas);
  std::size_t k = 0;  // first character of the rest
  bool primeira = true;
  auto linha = [&](std::size_t de, std::size_t ate) {
    if (!primeira) saida += "\r\n";
    primeira = false;
    saida.append(p.substr(byteDe(de), byteDe(ate) - byteDe(de)));
  };
  while (n - k > largura) {
    // The last blank that leaves at most colunas characters before it.
    std::size_t quebra = std::string_view::npos;
    // The search starts one past the full width, since a blank there is dropped anyway: "abc def"
    // in 3 columns breaks at index 3 into "abc" and "def". The outer condition keeps that index
    // below n.
    for (std::size_t j = k + largura;; --j) {
      if (p[byteDe(j)] == ' ') {
        quebra = j;
        break;
      }
      // The test comes before --j because j is unsigned and would wrap below zero when k is 0.
      if (j == k) break;
    }
    if (quebra == k) {
      ++k;  // a blank at the start of a line
      continue;
    }
    if (quebra == std::string_view::npos) {
      linha(k, k + largura);
      k += largura;
    } else {
      linha(k, quebra);
      k = quebra + 1;
    }
  }
  // Nothing is written when the last break used up the text, so "abc " in 3 columns gives one
  // line.
  if (k < n || primeira) linha(k, n);
}

}  // namespace

std::string QuebrarLinhas(std::string_view texto, int colunas) {
  if (colunas < 1) colunas = 1;
  std::string r;
  r.reserve(texto.size() + texto.size() / 8);
  std::size_t i = 0;
  while (true) {
    std::size_t f = texto.find_first_of("\r\n", i);
    QuebrarParagrafo(texto.substr(i, f == std::string_view::npos ? std::string_view::npos : f - i), colunas, r);
    if (f == std::string_view::npos) break;
    // QuebrarParagrafo puts breaks only between its own lines; the one between paragraphs is added
    // here.
    r += "\r\n";
    i = f + 1;
    if (texto[f] == '\r' && i < texto.size() && texto[i] == '\n') ++i;
  }
  return r;
}

std::string EspacarColunas(std::string_view texto, int colunas, char separador) {
  if (colunas < 0) colunas = 0;
  std::string t = Trim(texto);
  std::vector<std::size_t> ini = Inicios(t);
  std::size_t n = ini.size() - 1;
  // The cut comes before the separators are counted, so those beyond the last column take no
  // share.
  if (n > static_cast<std::size_t>(colunas)) {
    t.resize(ini[static_cast<std::size_t>(colunas)]);
    n = static_cast<std::size_t>(colunas);
  }
  int separadores = 0;
  for (char c : t)
    if (c == separador) ++separadores;
  // "a|b|c" in 10 columns has 3 other characters, so 7 blanks for 2 separators: base 3, resto 1,
  // giving gaps of 3 and 4. As n is at most colunas, each separator gets at least one blank.
  const int livre = colunas - (static_cast<int>(n) - separadores);
  if (separadores == 0) return t + std::string(static_cast<std::size_t>(colunas) - n, ' ');
  const int base = livre / separadores, resto = livre % separadores;
  std::string r;
  r.reserve(t.size() + static_cast<std::size_t>(livre));
  int visto = 0;
  for (char c : t) {
    if (c != separador) {
      r += c;
      continue;
    }
    // The last `resto` separators take one blank more.
    int blanks = base + (visto >= separadores - resto ? 1 : 0);
    r.append(static_cast<std::size_t>(blanks), ' ');
    ++visto;
  }
  return r;
}

std::string NormalizarQuebras(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    char c = texto[i];
    if (c == '\r') {
      r += "\r\n";
      if (i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      r += "\r\n";
    } else {
      r += c;
    }
  }
  return r;
}

}  // namespace platform::rtl
