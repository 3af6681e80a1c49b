// Layout auxiliary routines: state codes, texts, key parts, validators of the layouts' codes and
// the time zone of a state.
#include "edoc/frame/dfAuxiliar.h"

#include <array>
#include <cctype>
#include <ctime>
#include <memory>
#include <string>

#include "edoc/frame/EROReVIzException.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::frame {

namespace rtl = platform::rtl;

namespace {

// Turns layout codes, texts, access keys and dates into checked or converted values, through free
// functions that share the state table below. The validators lean on the key readers, which cut
// fixed positions out of the 44-digit key. Texts on their way into XML pass one routine that
// removes accents, escapes, collapses blanks, replaces line breaks and trims, in that order. The
// time functions find a state's offset from its summer-time rule or from a TTimeZoneConf. The
// single process-wide TTimeZoneConf is the only changeable state kept here, and it applies when a
// caller passes no rule of its own.
struct EstadoIBGE {
  std::string_view uf;
  int codigo;
};

// Searched in both directions, by code and by letters. "EX" and the codes 90 and 91 are not in it;
// the functions that accept them test for them separately.
constexpr std::array<EstadoIBGE, 27> kEstados{{
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
    {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
    {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
    {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
}};

// Compares with the ASCII digits directly, so neither the locale nor a negative char from a UTF-8
// byte affects the answer.
bool EhDigito(char c) { return c >= '0' && c <= '9'; }

// Digits of the key text at 1-based positions [inicio, inicio + quantos).
std::string Trecho(std::string_view s, int inicio, int quantos) {
  // A start past the end must be caught here because substr would throw. A text that ends inside
  // the range gives the shorter piece that is there.
  if (inicio < 1 || quantos <= 0 || static_cast<std::size_t>(inicio) > s.size()) return {};
  return std::string(s.substr(static_cast<std::size_t>(inicio - 1), static_cast<std::size_t>(quantos)));
}

// The fallback covers the empty text that Trecho gives for a key that is too short.
int64_t ParaInteiro(std::string_view s, int64_t padrao) {
  int64_t v = 0;
  return rtl::TryStrToInt64(s, v) ? v : padrao;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Time-zone settings.

void TTimeZoneConf::SetModoDeteccao(TTimeZoneModoDeteccao modo) {
  // Setting the current mode again must not touch the zone text, or a manual zone would be lost on
  // every repeated assignment.
  if (modo == modo_) return;
  modo_ = modo;
  if (modo_ == TTimeZoneModoDeteccao::tzManual) {
    // Manual mode needs a zone to answer with, so it starts from the machine's current offset
    // until one is set.
    if (timeZoneStr_.empty()) timeZoneStr_ = FusoHorarioDaMaquina();
  } else {
    timeZoneStr_.clear();
  }
}

// The value counts only in manual mode, so the mode has to be set first; in the other modes the
// text is emptied and the value dropped. An empty value in manual mode takes the machine's offset.
void TTimeZoneConf::SetTimeZoneStr(std::string_view value) {
  if (value == timeZoneStr_) return;
  if (modo_ != TTimeZoneModoDeteccao::tzManual) {
    timeZoneStr_.clear();
    return;
  }
  const std::string v = rtl::Trim(value);
  if (v.empty()) {
    timeZoneStr_ = FusoHorarioDaMaquina();
    return;
  }
  if (v.size() != 6) throw EROReVIzException("Tamanho de TimeZone deve ser 6. Ex: -03:00");
  if (v[0] != '+' && v[0] != '-')
    throw EROReVIzException("Primeiro caractere deve ser \"+,-\". Ex: -03:00");
  if (v[3] != ':') throw EROReVIzException("Quarto caractere deve ser \":\". Ex: -03:00");
  const int64_t hora = (EhDigito(v[1]) && EhDigito(v[2])) ? ParaInteiro(v.substr(1, 2), -99) : -99;
  if (hora < -11 || hora > 14) throw EROReVIzException("Hora deve estar entre -11 a +14. Ex: -03:00");
  // The -1 stands for two characters that are not both digits, and it falls outside the range
  // tested next, so both cases raise the same message.
  const int64_t minuto = (EhDigito(v[4]) && EhDigito(v[5])) ? ParaInteiro(v.substr(4, 2), -1) : -1;
  if (minuto < 0 || minuto > 59) throw EROReVIzException("Minuto deve estar entre 0 a 59. Ex: -03:00");
  // Assigned after the last check, so a refused text leaves the previous zone in force.
  timeZoneStr_ = v;
}

// Copies the fields directly. Going through the setters could replace or drop the zone text, since
// they react to the current mode.
void TTimeZoneConf::Assign(const TTimeZoneConf& source) {
  if (&source == this) return;
  modo_ = source.modo_;
  timeZoneStr_ = source.timeZoneStr_;
}

// Built on first use, with the one-time initialisation that C++ guarantees for a local static. A
// change made through the reference is seen by later calls that pass no rule.
TTimeZoneConf& TimeZoneConfGlobal() {
  static TTimeZoneConf conf;
  return conf;
}

// ---------------------------------------------------------------------------------------------
// Codes, texts and numbers.

std::string CodigoUFToUF(int codigo) {
  // These two codes share the letters of 53, so the conversion does not round-trip: 91 gives "DF",
  // and "DF" gives 53 back.
  if (codigo == 90 || codigo == 91) return "DF";
  for (const auto& e : kEstados)
    if (e.codigo == codigo) return std::string(e.uf);
  return {};
}

// Blanks and case are ignored; 0 means that no state matched, and ValidarUF relies on that.
int UFToCodigoUF(std::string_view uf) {
  const std::string u = rtl::UpperCase(rtl::Trim(uf));
  for (const auto& e : kEstados)
    if (e.uf == u) return e.codigo;
  return 0;
}

bool ValidarCodigoUF(int codigo) { return codigo == 90 || codigo == 91 || !CodigoUFToUF(codigo).empty(); }

bool ValidarUF(std::string_view uf) {
  const std::string u = rtl::UpperCase(uf);
  // "EX" is accepted as letters although UFToCodigoUF has no code for it and returns 0.
  return u == "EX" || UFToCodigoUF(u) != 0;
}

// The result has exactly width characters: 7 in width 3 gives "007", while 12345 gives "345"
// because the leading digits are cut. The sign is dropped.
std::string NumeroComZeros(int64_t numero, int width) {
  if (width <= 0) return {};
  std::string s = std::to_string(numero < 0 ? -numero : numero);
  if (static_cast<int>(s.size()) >= width) return s.substr(s.size() - static_cast<std::size_t>(width));
  return std::string(static_cast<std::size_t>(width) - s.size(), '0') + s;
}

// In this format nn is the minutes, mm being the month, and the inner quotes keep the T as a
// literal letter.
std::string DataHoraToISO(TDateTime dataHora) { return rtl::FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", dataHora); }

std::string AjustarNumeroEndereco(bool ajustar, std::string_view numero) {
  std::string n = rtl::Trim(numero);
  // Only one or two plain digits are padded, to three: "5" gives "005" and "12" gives "012", while
  // "12A" and "150" stay as they are.
  if (ajustar && !n.empty() && n.size() <= 2 && SoNumeros(n)) n = std::string(3 - n.size(), '0') + n;
  return n;
}

// Both values are built before the call whatever the condition, so neither argument may depend on
// it to be computable.
Variant SeVariant(bool condicao, const Variant& primeiro, const Variant& segundo) {
  return condicao ? primeiro : segundo;
}

bool SoNumeros(std::string_view texto) {
  // An empty text is not a number; without this test the loop would let it through as true.
  if (texto.empty()) return false;
  for (char c : texto)
    if (!EhDigito(c)) return false;
  return true;
}

std::string ApenasDigitos(std::string_view texto) {
  std::string r;
  for (char c : texto)
    if (EhDigito(c)) r += c;
  return r;
}

namespace {

// Plain letter of an accented Latin letter, 0 when the code point has none.
char LetraSemAcento(char32_t cp) {
  // Indexed by the distance from U+00C0, sixteen code points to a row. U+00E7 is position 39, the
  // eighth of the third row, and gives 'c'. The '*' and '/' hold the places of the multiplication
  // and division signs, which have no letter, and must stay to keep the later ones aligned.
  static constexpr std::string_view kLatin1 =  // U+00C0 .. U+00FF
      "AAAAAAACEEEEIIII"
      "DNOOOOO*OUUUUYTs"
      "aaaaaaaceeeeiiii"
      "dnooooo/ouuuuyty";
  if (cp >= 0xC0 && cp <= 0xFF) {
    const char c = kLatin1[cp - 0xC0];
    return (c == '*' || c == '/') ? 0 : c;
  }
  if (cp == 0xAA) return 'a';
  if (cp == 0xBA) return 'o';
  if (cp >= 0x100 && cp <= 0x17F) {  // Latin Extended-A: pairs of capital and small letters
    // Holds 128 letters, one per code point. U+0138 and U+0149 are small letters without a
    // capital, so the pairs shift after them and the case cannot be worked out from an even or odd
    // position.
    static constexpr std::string_view kExtA =
        "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
    return kExtA[cp - 0x100];
  }
  return 0;
}

// The characters XML 1.0 allows: three controls, then everything from U+0020 on except the
// surrogates, U+FFFE and U+FFFF. Both the escaping and the reading of numeric references depend on
// it.
bool CaractereXMLValido(char32_t cp) {
  if (cp == 0x9 || cp == 0xA || cp == 0xD) return true;
  if (cp < 0x20) return false;
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  if (cp == 0xFFFE || cp == 0xFFFF) return false;
  return cp <= 0x10FFFF;
}

}  // namespace

std::string RetirarAcentosTexto(std::string_view texto) {
  std::string r;
  // One code point gives one byte at most, so the result cannot outgrow the input.
  r.reserve(texto.size());
  std::size_t i = 0;
  while (i < texto.size()) {
    const unsigned char b = static_cast<unsigned char>(texto[i]);
    if (b >= 0x20 && b <= 0x7E) {  // plain ASCII, the common case
      r += static_cast<char>(b);
      ++i;
      continue;
    }
    // Advances i past the whole sequence, so a multi-byte letter is replaced once and not byte by
    // byte.
    const char32_t cp = rtl::NextCodePoint(texto, i);
    // Line breaks have to survive here, because TratarTextoXMLBase replaces them after this step.
    if (cp == '\r' || cp == '\n' || (cp >= 0x20 && cp <= 0x7E)) {
      r += static_cast<char>(cp);
    } else if (const char c = LetraSemAcento(cp)) {
      r += c;
    } else {
      // A blank, not nothing, so that the words on both sides of a removed symbol do not run
      // together.
      r += ' ';
    }
  }
  return r;
}

namespace {

// True when the text comes out of TratarTextoXMLBase unchanged: printable ASCII with nothing to
// escape, no run of blanks to collapse and no blank to trim at either end.
bool TextoXMLSemMudanca(std::string_view texto, bool retirarEspacos, bool aparar) {
  // Only the blank is tested at the ends, since the loop turns down a tab or line break anywhere.
  if (aparar && !texto.empty() && (texto.front() == ' ' || texto.back() == ' ')) return false;
  char anterior = 0;
  for (const char c : texto) {
    // A byte of a multi-byte character is refused whether char is signed, when it is negative, or
    // unsigned, when it is above 0x7E.
    if (c < 0x20 || c > 0x7E || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'') return false;
    if (retirarEspacos && c == ' ' && anterior == ' ') return false;
    anterior = c;
  }
  return true;
}

// The order of the steps matters. Blanks left by replaced characters must exist before runs are
// collapsed, and quebraLinha goes in after the escaping, so it reaches the result unescaped and
// has to be valid in XML as given.
std::string TratarTextoXMLBase(bool retirarEspacos, std::string_view texto, bool retirarAcentos,
                               bool substituirQuebras, std::string_view quebraLinha, bool aparar) {
  if (TextoXMLSemMudanca(texto, retirarEspacos, aparar)) return std::string(texto);
  std::string base = retirarAcentos ? RetirarAcentosTexto(texto) : std::string(texto);

  // Escaping; characters XML cannot carry (controls, malformed UTF-8) become blanks.
  std::string r;
  r.reserve(base.size() + base.size() / 8);
  std::size_t i = 0;
  while (i < base.size()) {
    const std::size_t antes = i;
    const unsigned char b = static_cast<unsigned char>(base[i]);
    if (b >= 0x20 && b <= 0x7E && b != '&' && b != '<' && b != '>' && b != '"' && b != '\'') {
      r += static_cast<char>(b);  // plain ASCII with nothing to escape
      ++i;
      continue;
    }
    const char32_t cp = rtl::NextCodePoint(base, i);
    // The decoder reports malformed bytes as U+FFFD, which a text may also contain properly. Only
    // the three bytes EF BF BD are that character itself; any other bytes with this result are
    // malformed and become a blank.
    const bool malformado = cp == 0xFFFD && !(i - antes == 3 && base.compare(antes, 3, "\xEF\xBF\xBD") == 0);
    if (malformado || !CaractereXMLValido(cp) || cp == '\t') {
      r += ' ';
      continue;
    }
    switch (cp) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\'': r += "&#39;"; break;
      // The original bytes are copied, so accented letters stay in UTF-8. Carriage returns and
      // line feeds also pass here and wait for the step below.
      default: r.append(base, antes, i - antes);
    }
  }

  // Runs on the escaped text, so a tab beside a blank, by now two blanks, shrinks to one.
  if (retirarEspacos && r.find("  ") != std::string::npos) {
    std::string c;
    c.reserve(r.size());
    for (char ch : r) {
      if (ch == ' ' && !c.empty() && c.back() == ' ') continue;
      c += ch;
    }
    r.swap(c);
  }

  // A text made up of blanks and breaks alone is left out, or the inserted quebraLinha would turn
  // an empty text into content that trimming cannot remove.
  if (substituirQuebras && r.find_first_of("\r\n") != std::string::npos && !rtl::TrimView(r).empty()) {
    std::string c;
    c.reserve(r.size());
    for (std::size_t k = 0; k < r.size(); ++k) {
      if (r[k] == '\r') {
        // Carriage return plus line feed counts as one break, so "A\r\nB" receives quebraLinha
        // once.
        if (k + 1 < r.size() && r[k + 1] == '\n') ++k;
        c += quebraLinha;
      } else if (r[k] == '\n') {
        c += quebraLinha;
      } else {
        c += r[k];
      }
    }
    r.swap(c);
  }
  return aparar ? rtl::Trim(r) : r;
}

}  // namespace

// This form always trims and lets the caller decide whether breaks are replaced.
std::string TratarTextoXML(StrictBool RetirarEspacos, std::string_view texto, StrictBool RetirarAcentos,
                           StrictBool SubstituirQuebrasLinha, std::string_view QuebraLinha) {
  return TratarTextoXMLBase(RetirarEspacos, texto, RetirarAcentos, SubstituirQuebrasLinha, QuebraLinha, true);
}

// This form always replaces breaks and lets the caller decide about trimming, for texts whose
// outer blanks matter.
std::string TratarTextoXML(StrictBool RetirarEspacos, std::string_view texto, StrictBool RetirarAcentos,
                           std::string_view QuebraLinha, StrictBool Trim) {
  return TratarTextoXMLBase(RetirarEspacos, texto, RetirarAcentos, true, QuebraLinha, Trim);
}

std::string ReverterTextoXML(std::string_view texto) {
  std::string s(texto);
  const std::size_t cdata = s.find("<![CDATA[");
  // Inside CDATA an ampersand is a literal character, so the text is returned with its markers cut
  // out and no entity decoded.
  if (cdata != std::string::npos) {
    s.erase(cdata, 9);
    const std::size_t fim = s.find("]]>");
    if (fim != std::string::npos) s.erase(fim, 3);
    return rtl::Trim(s);
  }
  std::string r;
  r.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '&') {
      r += s[i++];
      continue;
    }
    const std::size_t fim = s.find(';', i + 1);
    // An ampersand without a nearby semicolon is ordinary text. The limit leaves room for a name
    // of up to 11 characters.
    if (fim == std::string::npos || fim - i > 12) {
      r += s[i++];
      continue;
    }
    const std::string_view nome(s.data() + i + 1, fim - i - 1);
    std::string troca;
    if (nome == "lt") troca = "<";
    else if (nome == "gt") troca = ">";
    else if (nome == "quot") troca = "\"";
    else if (nome == "apos") troca = "'";
    else if (nome == "amp") troca = "&";
    else if (nome.size() >= 2 && nome[0] == '#') {
      // Both notations are read: "&#xE7;" and "&#231;" give the same letter.
      const bool hex = nome[1] == 'x' || nome[1] == 'X';
      const std::string_view digitos = nome.substr(hex ? 2 : 1);
      char32_t cp = 0;
      bool ok = !digitos.empty();
      for (char c : digitos) {
        int d;
        if (EhDigito(c)) d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else { ok = false; break; }
        cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
        // Tested after each digit, so the value stays far below the 32-bit limit and cannot wrap
        // round into a valid character.
        if (cp > 0x10FFFF) { ok = false; break; }
      }
      if (ok && CaractereXMLValido(cp)) rtl::AppendUtf8(troca, cp);
    }
    // An unknown name or a refused number leaves the ampersand as it stands, and the characters
    // after it are then copied as plain text.
    if (troca.empty()) {
      r += s[i++];
      continue;
    }
    r += troca;
    // Reading resumes behind the semicolon, so the replacement is not decoded again: "&amp;lt;"
    // becomes "&lt;" and not "<".
    i = fim + 1;
  }
  return rtl::Trim(r);
}

// The items are prefixes: "det" in the list matches the tag "det" and also "detalhe". Case counts,
// and empty items between bars are skipped, as they would match anything.
bool TagNaLista(std::string_view tag, std::string_view lista) {
  std::size_t i = 0;
  while (i < lista.size()) {
    const std::size_t bar = lista.find('|', i);
    const std::size_t fim = bar == std::string_view::npos ? lista.size() : bar;
    const std::string_view item = lista.substr(i, fim - i);
    if (!item.empty() && !tag.empty() && tag[0] == item[0] && tag.starts_with(item)) return true;
    i = fim + 1;
  }
  return false;
}

// Positions are 1-based and 0 means not found: "a" in "banana" from position 3 is found at 4. A
// start below 1 counts as 1.
int PosAPartirDe(std::string_view sub, std::string_view texto, int inicio) {
  if (sub.empty()) return 0;
  const std::size_t de = inicio < 1 ? 0 : static_cast<std::size_t>(inicio - 1);
  if (de > texto.size()) return 0;
  const std::size_t p = texto.find(sub, de);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// ---------------------------------------------------------------------------------------------
// Validators.

bool ValidarCNPJOuCPF(std::string_view documento) {
  // Punctuation is ignored when choosing the validator, but the document is handed on as it came.
  return ApenasDigitos(documento).size() > 11 ? ValidarCNPJ(documento) : ValidarCPF(documento);
}

bool ValidarAAMM(std::string_view aamm) {
  if (aamm.size() != 4 || !SoNumeros(aamm)) return false;
  // The month is the last two digits, so "2412" passes and "2413" does not; the year is not
  // limited.
  const int mes = (aamm[2] - '0') * 10 + (aamm[3] - '0');
  return mes >= 1 && mes <= 12;
}

// Weights run from 2 to 9 starting at the last digit, then begin again at 2. For "12345" the sum
// is 10+12+12+10+6 = 50, the remainder 6 and the digit 5. Remainders 0 and 1 give 0, since 11 and
// 10 do not fit one digit. The text must hold digits alone.
int DigitoModulo11(std::string_view digitos) {
  int soma = 0;
  int peso = 2;
  for (auto it = digitos.rbegin(); it != digitos.rend(); ++it) {
    soma += (*it - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return resto <= 1 ? 0 : 11 - resto;
}

bool ValidarChave(std::string_view chave) {
  const std::string d = ApenasDigitos(chave);
  // The length is settled first because the fixed positions read below depend on it.
  if (d.size() != 44) return false;
  if (DigitoModulo11(std::string_view(d).substr(0, 43)) != d[43] - '0') return false;
  if (!ValidarCodigoUF((d[0] - '0') * 10 + (d[1] - '0'))) return false;
  if (!ValidarAAMM(d.substr(2, 4))) return false;
  // The cleaned digits are passed, so the positions hold even when the key came with blanks. The
  // length of the result, 11 or 14, tells which document it is.
  const std::string doc = CNPJCPFDaChave(d);
  return doc.size() == 11 ? ValidarCPF(doc) : ValidarCNPJ(doc);
}

bool ValidarMunicipio(int codigo) {
  // Accepted ahead of the other tests, which it would fail: 99 is no state code.
  if (codigo == 9999999) return true;
  // The last digit of these codes does not follow the check rule below, so they are compared as a
  // whole.
  static constexpr std::array<int, 9> kExcecoes{2201919, 2202251, 2201988, 2611533, 3117836,
                                                3152131, 4305871, 5203939, 5203962};
  const std::string s = std::to_string(codigo);
  for (int e : kExcecoes) {
    // A code sharing its first six digits with an exception must be one of the listed codes. So
    // 2201919 is accepted and 2201911 refused, although the latter satisfies the check rule.
    if (s.size() >= 6 && std::to_string(e).substr(0, 6) == s.substr(0, 6)) {
      for (int x : kExcecoes)
        if (x == codigo) return true;
      return false;
    }
  }
  if (codigo < 0 || s.size() != 7) return false;
  if (!ValidarCodigoUF(std::stoi(s.substr(0, 2)))) return false;
  if (s.substr(2, 4) == "0000") return false;
  // The digits of each product are added up, and the weight 0 leaves the check digit itself out.
  // For 3550308 the terms are 3, 1 (from 10), 5, 0, 3 and 0: sum 12, remainder 2, digit 8, which
  // matches.
  static constexpr std::string_view kPesos = "1212120";
  int soma = 0;
  for (int i = 0; i < 7; ++i) {
    const int p = (s[static_cast<std::size_t>(i)] - '0') * (kPesos[static_cast<std::size_t>(i)] - '0');
    soma += p / 10 + p % 10;
  }
  const int resto = soma % 10;
  const int dv = resto == 0 ? 0 : 10 - resto;
  return s[6] - '0' == dv;
}

// Three answers: 1 for a listed code, 0 for an unlisted one whose check digit is right, -1 for the
// rest. Callers must not treat the result as a Boolean.
int ValidarCodigoPais(int codigo) {
  static constexpr std::array<int, 241> kPaises{
      132,  7560, 175,  230,  370,  400,  418,  434,  477,  531,  590,  639,  647,  655,  698,  728,  736,
      779,  809,  817,  833,  850,  876,  884,  2291, 906,  973,  981,  1015, 1058, 1082, 1112, 310,  1155,
      1198, 1279, 1457, 1414, 1490, 1511, 1546, 1376, 1538, 7889, 1589, 1600, 1635, 5118, 7412, 1651, 1694,
      1732, 1775, 8885, 1830, 1872, 1902, 1937, 1961, 1988, 1953, 1996, 2321, 7838, 2356, 2402, 6874, 2445,
      2399, 2437, 2470, 2461, 2453, 2496, 2518, 2534, 2550, 2593, 8702, 2674, 2712, 1619, 2755, 2810, 2852,
      2895, 2917, 2933, 2976, 3018, 3050, 3093, 3131, 3174, 1504, 3379, 3255, 3298, 3344, 3310, 3417, 3450,
      3514, 3557, 3573, 3611, 3654, 3727, 3697, 3751, 3794, 3832, 3867, 3913, 3999, 1508, 3964, 4030, 4111,
      4200, 4235, 4260, 4278, 4316, 4340, 4383, 4405, 4421, 4456, 4472, 4499, 4502, 4525, 4553, 4588, 4618,
      4642, 4677, 3595, 4723, 4740, 4766, 4774, 4855, 4880, 4936, 930,  4995, 4901, 5053, 4944, 4952, 4979,
      4985, 5010, 5070, 5088, 5177, 5215, 5258, 5282, 5312, 5355, 5380, 5428, 5487, 5568, 5665, 5738, 5754,
      5800, 5452, 5762, 5860, 5894, 5932, 5991, 6033, 6114, 6076, 6238, 6254, 6289, 6408, 6475, 6602, 6700,
      6750, 6769, 6858, 6781, 6777, 6904, 6912, 6971, 7102, 7153, 6955, 7005, 7056, 7285, 7358, 7370, 7315,
      7447, 7480, 7501, 7544, 7595, 7641, 7676, 7706, 7722, 7765, 7803, 7919, 7820, 7951, 8001, 8109, 8052,
      8150, 8206, 8230, 8249, 8273, 8281, 8311, 8338, 8451, 8478, 5517, 8486, 8508, 8583, 8630, 8664, 8737,
      8907, 6653};
  for (int p : kPaises)
    if (p == codigo) return 1;
  if (codigo < 0 || codigo > 9999) return -1;
  // Padding to four digits makes short codes line up with the weights 4, 3 and 2. Code 1236 sums
  // 4+6+6 = 16, remainder 5, digit 6, so it gives 0; 1234 gives -1.
  const std::string s = NumeroComZeros(codigo, 4);
  const int soma = (s[0] - '0') * 4 + (s[1] - '0') * 3 + (s[2] - '0') * 2;
  const int resto = soma % 11;
  const int dv = resto <= 1 ? 0 : 11 - resto;
  return s[3] - '0' == dv ? 0 : -1;
}

bool ValidarListaServico(int codigo) {
  static constexpr std::string_view kLista =
      "|101|102|103|104|105|106|107|108|201|302|303||304|305|401|402|403|404|405|406|407|408|409||410|"
      "411|412|413|414|415|416|417|418|419|420||421|422|423|501|502|503|504|505|506|507|508||509|601|602|"
      "603|604|605|701|702|703|704|705||706|707|708|709|710|711|712|713|716|717|718||719|720|721|722|801|"
      "802|901|902|903||1001|1002|1003|1004|1005|1006|1007|1008|1009|1010|1101||1102|1103|1104|1201|1202|"
      "1203|1204|1205|1206|1207|1208||1209|1210|1211|1212|1213|1214|1215|1216|1217|1302|1303||1304|1305|"
      "1401|1402|1403|1404|1405|1406|1407|1408|1409||1410|1411|1412|1413|1501|1502|1503|1504|1505|1506|"
      "1507||1508|1509|1510|1511|1512|1513|1514|1515|1516|1517|1518||1601|1701|1702|1703|1704|1705|1706|"
      "1708|1709|1710|1711||1712|1713|1714|1715|1716|1717|1718|1719|1720|1721|1722||1723|1724|1801|1901|"
      "2001|2002|2003|2101|2201|2301|2401||2501|2502|2503|2504|2601|2701|2801|2901|3001|3101|3201||3301|"
      "3401|3501|3601|3701|3801|3901|4001|";
  // The bars around the number force a whole match, so 10 is not found inside 101. The doubled
  // bars in the list do no harm, as the number is never empty.
  return kLista.find("|" + std::to_string(codigo) + "|") != std::string_view::npos;
}

bool ValidarISUF(std::string_view isuf) {
  const std::string d = ApenasDigitos(isuf);
  if (d.size() < 9) return false;
  int soma = 0;
  // The first eight digits have weights 9 down to 2, and the ninth is compared. For 100000002 the
  // sum is 9 and the digit 11 - 9 = 2; results of 10 and 11 become 0.
  for (int i = 0; i < 8; ++i) soma += (d[static_cast<std::size_t>(i)] - '0') * (9 - i);
  int dv = 11 - soma % 11;
  if (dv > 9) dv = 0;
  return d[8] - '0' == dv;
}

bool ValidarModeloDocReferenciado(int modelo, double versao) {
  if (versao < 4.0) return modelo == 1;
  return modelo == 1 || modelo == 2;
}

// ---------------------------------------------------------------------------------------------
// Parts of an access key.

int CodigoUFDaChave(std::string_view chave) {
  // A key without digits gives 0, which is no state code.
  return static_cast<int>(ParaInteiro(ApenasDigitos(chave).substr(0, 2), 0));
}

// Positions count from the start of the text as given, so the key is expected as bare digits.
std::string ModeloDaChave(std::string_view chave) { return Trecho(chave, 21, 2); }

int64_t SerieDaChave(std::string_view chave) {
  const std::string d = ApenasDigitos(chave);
  // In model 59 this field is nine digits wide instead of three.
  if (ModeloDaChave(chave) == "59") return ParaInteiro(Trecho(d, 23, 9), 0);
  return ParaInteiro(Trecho(d, 23, 3), 0);
}

std::string CNPJCPFDaChave(std::string_view chave) {
  const std::string modelo = ModeloDaChave(chave);
  const std::string d = ApenasDigitos(chave);
  const int64_t serie = ParaInteiro(Trecho(d, 23, 3), 0);
  // The series tells who issued the document: these ranges mark an issuer identified by CPF.
  const bool cpf = ((modelo == "55" || modelo == "65") && serie >= 910 && serie <= 969) ||
                   (modelo == "58" && serie >= 920 && serie <= 969);
  // The issuer's field covers positions 7 to 20. A CPF fills its last 11 places, hence the start
  // at 10.
  if (cpf) return Trecho(chave, 10, 11);
  if (modelo == "55" || modelo == "65" || modelo == "58") return Trecho(chave, 7, 14);
  return Trecho(d, 7, 14);
}

int TipoEmissaoDaChave(std::string_view chave) {
  // Model 59 has no such digit: position 35 is part of another field there, so 0 is returned
  // without reading it.
  if (ModeloDaChave(chave) == "59") return 0;
  return static_cast<int>(ParaInteiro(Trecho(ApenasDigitos(chave), 35, 1), 0));
}

int64_t CodigoNumericoDaChave(std::string_view chave) {
  const std::string d = ApenasDigitos(chave);
  // Both layouts end at position 43, just before the check digit: six digits from 38 here, eight
  // from 36 otherwise.
  if (ModeloDaChave(chave) == "59") return ParaInteiro(Trecho(d, 38, 6), 0);
  return ParaInteiro(Trecho(d, 36, 8), 0);
}

// Returns the digit the key carries, without recomputing it; ValidarChave does the comparison.
int DigitoDaChave(std::string_view chave) {
  const std::string d = ApenasDigitos(chave);
  return d.empty() ? 0 : d.back() - '0';
}

// Refuses codes that are easy to predict: the document's own number, zero, one digit repeated
// eight times, and eight consecutive digits.
bool CodigoNumericoValido(int64_t codigo, int64_t numeroDocumento) {
  if (codigo == numeroDocumento) return false;
  if (codigo == 0) return false;
  for (int d = 1; d <= 9; ++d)
    if (codigo == d * 11111111LL) return false;
  for (int inicio = 0; inicio <= 9; ++inicio) {
    int64_t seq = 0;
    // The run wraps after 9: starting at 5 gives 56789012, and starting at 0 gives 1234567 once
    // the leading zero is gone.
    for (int k = 0; k < 8; ++k) seq = seq * 10 + (inicio + k) % 10;
    if (codigo == seq) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Time.

namespace {

// 1-based day of the n-th Sunday of a month.
TDateTime EnesimoDomingo(int ano, int mes, int n) {
  const TDateTime primeiro = rtl::EncodeDate(ano, mes, 1);
  const int dow = rtl::DayOfWeek(primeiro);  // 1 = Sunday
  // The first term is the number of days to the first Sunday: 0 when the month starts on one, 6
  // when it starts on a Monday. October 2017 starts on a Sunday, so its third is the 15th.
  return primeiro + ((8 - dow) % 7) + 7 * (n - 1);
}

// Gauss's method. For 2018, a is 100 % 30 = 10 and b is 77 % 7 = 0; the sum is not below 10, so
// Easter is 1 April (10 - 9).
TDateTime DomingoDePascoa(int ano) {
  const int a = (19 * (ano % 19) + 24) % 30;
  const int b = (2 * (ano % 4) + 4 * (ano % 7) + 6 * a + 5) % 7;
  if (a + b < 10) return rtl::EncodeDate(ano, 3, 22 + a + b);
  return rtl::EncodeDate(ano, 4, a + b - 9);
}

bool UFComHorarioDeVerao(std::string_view uf) {
  static constexpr std::array<std::string_view, 11> kUFs{"MT", "MS", "GO", "MG", "ES", "RJ",
                                                         "SP", "PR", "SC", "RS", "DF"};
  for (auto u : kUFs)
    if (u == uf) return true;
  return false;
}

// The sign is taken off before dividing, so -10800 gives "-03:00"; seconds short of a full minute
// are dropped.
std::string TextoDoFuso(long segundos) {
  const char sinal = segundos < 0 ? '-' : '+';
  if (segundos < 0) segundos = -segundos;
  const long minutos = segundos / 60;
  return std::string(1, sinal) + NumeroComZeros(minutos / 60, 2) + ":" + NumeroComZeros(minutos % 60, 2);
}

}  // namespace

bool HorarioDeVeraoUF(std::string_view uf, TDateTime data) {
  int ano, mes, dia;
  rtl::DecodeDate(data, ano, mes, dia);
  // A summer period runs across the new year. October to December belong to the one ending next
  // year, the earlier months to the one ending in their own: December 2017 and January 2018 both
  // give the period 2017/2018.
  const int fimAno = mes >= 10 ? ano + 1 : ano;
  const int inicioAno = fimAno - 1;

  // From 2019 on there is no start: every date is after it.
  TDateTime inicio = -1e9;
  if (inicioAno < 2018) inicio = EnesimoDomingo(inicioAno, 10, 3);
  else if (inicioAno == 2018) inicio = EnesimoDomingo(2018, 11, 1);

  TDateTime fim = 0;  // from 2020 on: the zero date, so no date is in summer time
  if (fimAno < 2020) {
    fim = EnesimoDomingo(fimAno, 2, 3);
    // 49 days before Easter is Carnival Sunday; when the end would fall on it, it moves one week
    // on. In 2015 Easter is 5 April, so the end goes from 15 to 22 February.
    if (fim == DomingoDePascoa(fimAno) - 49) fim += 7;
  }
  // Both limits are at midnight, so the later hours of the closing Sunday are already outside.
  return data >= inicio && data <= fim && UFComHorarioDeVerao(rtl::UpperCase(uf));
}

std::string FusoHorarioDaUF(std::string_view uf, TDateTime data, const TTimeZoneConf* regra) {
  // A null regra means the process-wide settings. In the system and manual modes the state and the
  // date have no influence on the answer.
  const TTimeZoneConf& conf = regra ? *regra : TimeZoneConfGlobal();
  switch (conf.ModoDeteccao()) {
    case TTimeZoneModoDeteccao::tzSistema: return FusoHorarioDaMaquina();
    case TTimeZoneModoDeteccao::tzManual: return conf.TimeZoneStr();
    case TTimeZoneModoDeteccao::tzUF: break;
  }
  std::string u = rtl::UpperCase(rtl::Trim(uf));
  // An empty state and the codes 90 and 91 follow the federal district; other numeric codes are
  // not translated here.
  if (u == "90" || u == "91" || u.empty()) u = "DF";
  const bool verao = HorarioDeVeraoUF(u, data);
  // Of these only MT and MS are among the summer-time states, so the other three stay at -04:00
  // all year.
  static constexpr std::array<std::string_view, 5> kMenos4{"AM", "RR", "RO", "MT", "MS"};
  for (auto x : kMenos4)
    if (x == u) return verao ? "-03:00" : "-04:00";
  if (u == "AC") return "-05:00";
  static constexpr std::array<std::string_view, 21> kMenos3{"AP", "PA", "MA", "PI", "TO", "GO", "CE",
                                                            "RN", "PB", "PE", "AL", "SE", "BA", "MG",
                                                            "ES", "RJ", "SP", "PR", "SC", "RS", "DF"};
  for (auto x : kMenos3)
    if (x == u) return verao ? "-02:00" : "-03:00";
  // Letters that are in none of the lists get -03:00 without summer time.
  return "-03:00";
}

// Gives the offset in force right now, the machine's own summer time included. tm_gmtoff counts
// seconds east of UTC, so it is negative in Brazil.
std::string FusoHorarioDaMaquina() {
  const std::time_t agora = std::time(nullptr);
  std::tm local{};
  localtime_r(&agora, &local);
  return TextoDoFuso(local.tm_gmtoff);
}

std::string FusoDoTexto(std::string_view dataHora) {
  const std::string t = rtl::Trim(dataHora);
  long segundos = 0;
  // 25 characters is a full date, time and offset, as in 2024-05-01T10:20:30-03:00. The colon nine
  // places from the end is the one before the seconds, which shows that a time precedes the
  // offset. The length test must come first to keep the index in range.
  if (t.size() < 25 || t[t.size() - 9] != ':' || !SegundosDoFuso(t.substr(t.size() - 6), segundos)) return {};
  return t.substr(t.size() - 6);
}

// segundos is written only on success, so callers keep their own default when the text is refused.
bool SegundosDoFuso(std::string_view fuso, long& segundos) {
  const std::string f = rtl::Trim(fuso);
  if (f.size() != 6 || (f[0] != '+' && f[0] != '-') || f[3] != ':') return false;
  for (int i : {1, 2, 4, 5})
    if (!EhDigito(f[static_cast<std::size_t>(i)])) return false;
  const long minutos = ((f[1] - '0') * 10 + (f[2] - '0')) * 60 + (f[4] - '0') * 10 + (f[5] - '0');
  // The sign applies to hours and minutes together: "-03:30" is 210 minutes and gives -12600.
  segundos = (f[0] == '-' ? -60 : 60) * minutos;
  return true;
}

TDateTime MudarFuso(TDateTime momento, std::string_view de, std::string_view para) {
  long origem = 0, destino = 0;
  // A zero date counts as not filled in and must remain zero. With an unreadable offset the time
  // is returned unchanged.
  if (momento == 0 || !SegundosDoFuso(de, origem) || !SegundosDoFuso(para, destino) || origem == destino)
    return momento;
  // From -03:00 to -04:00 the difference is -3600, so 10:00 becomes 09:00, the same instant.
  return rtl::IncSecond(momento, destino - origem);
}

TDateTime HoraDaUF(std::string_view uf, TDateTime horaDaMaquina, const TTimeZoneConf* regra) {
  const TTimeZoneConf& conf = regra ? *regra : TimeZoneConfGlobal();
  if (conf.ModoDeteccao() == TTimeZoneModoDeteccao::tzSistema || horaDaMaquina == 0) return horaDaMaquina;
  // The machine's offset at that instant (read twice, so that a time beside a change of the
  // machine's summer time takes the offset in force), then the state's at the same instant (its
  // summer time decided on the state's standard time, which is never more than an hour off).
  auto fusoDaMaquina = [](std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
  };
  // The wall-clock time is first taken as if it were UTC. For 10:00 on a machine at -03:00,
  // removing the offset gives 13:00 UTC, the true instant, and the offset is read again there.
  const std::time_t comoUTC = static_cast<std::time_t>(rtl::DateTimeToUnix(horaDaMaquina));
  const long fuso = fusoDaMaquina(comoUTC - fusoDaMaquina(comoUTC));
  const TDateTime utc = rtl::IncSecond(horaDaMaquina, -fuso);
  long padrao = 0;
  // The first lookup uses UTC-3 as an approximate local time, the second the offset this one
  // found. Passing conf keeps both on the same rule.
  if (!SegundosDoFuso(FusoHorarioDaUF(uf, rtl::IncHour(utc, -3), &conf), padrao)) return horaDaMaquina;
  long doEstado = padrao;
  // A failed parse may not leave the offset undefined, so the first result is put back.
  if (!SegundosDoFuso(FusoHorarioDaUF(uf, rtl::IncSecond(utc, padrao), &conf), doEstado)) doEstado = padrao;
  return rtl::IncSecond(utc, doEstado);
}

TDateTime AgoraDaUF(std::string_view uf, const TTimeZoneConf* conf) { return HoraDaUF(uf, rtl::Now(), conf); }

}  // namespace edoc::frame
