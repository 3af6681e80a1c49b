// The XML field reader: groups cut out by level, leaves and attributes read from the group.
#include "edoc/frame/TLeitor.h"

#include <istream>
#include <iterator>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/dfAuxiliar.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::frame {

namespace rtl = platform::rtl;

namespace {

constexpr std::size_t npos = std::string::npos;

// File or stream bytes as UTF-8: a byte-order mark decides; without one valid UTF-8 stays as it
// is and anything else is taken as Windows-1252.
std::string DecodificarTexto(std::string bytes) {
  // Takes two bytes per unit in the given byte order; a lone last byte is dropped.
  auto utf16 = [](std::string_view b, bool le) {
    std::string r;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
      char32_t u = le ? (static_cast<unsigned char>(b[i]) | static_cast<unsigned char>(b[i + 1]) << 8)
                      : (static_cast<unsigned char>(b[i]) << 8 | static_cast<unsigned char>(b[i + 1]));
      // A high surrogate followed by a low one makes one code point, and the extra step skips the
      // second unit: D83D DE00 gives 10000 + F400 + 200 = 1F600 (hex). An unpaired surrogate goes
      // on to AppendUtf8 as it stands.
      if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
        const char32_t lo = le ? (static_cast<unsigned char>(b[i + 2]) | static_cast<unsigned char>(b[i + 3]) << 8)
                               : (static_cast<unsigned char>(b[i + 2]) << 8 | static_cast<unsigned char>(b[i + 3]));
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
          i += 2;
        }
      }
      rtl::AppendUtf8(r, u);
    }
    return r;
  };
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return bytes.substr(3);
  if (bytes.rfind("\xFF\xFE", 0) == 0) return utf16(std::string_view(bytes).substr(2), true);
  if (bytes.rfind("\xFE\xFF", 0) == 0) return utf16(std::string_view(bytes).substr(2), false);
  // Has to come after the mark tests and before the Windows-1252 fallback, which would turn each
  // accented UTF-8 letter into two or more wrong characters.
  if (rtl::IsValidUtf8(bytes)) return bytes;
  return rtl::Win1252ToUtf8(bytes);
}

// Changes a to z only, so the bytes of multi-byte UTF-8 characters pass through and lengths do not
// change.
char Maiuscula(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// ASCII upper case: byte positions stay those of the original text.
std::string Maiusculas(std::string_view s) { return rtl::UpperCase(s); }

// Position of `agulha` (upper case) in texto from `de`, letters compared without regard to case;
// npos when absent. The text is not copied.
std::size_t AcharSemCaixa(std::string_view texto, std::string_view agulha, std::size_t de = 0) {
  // The size test also keeps the unsigned subtraction below from wrapping round when the needle is
  // longer than the text.
  if (agulha.empty() || agulha.size() > texto.size()) return npos;
  const std::size_t ultimo = texto.size() - agulha.size();
  const char primeiro = agulha[0];
  const bool letra = primeiro >= 'A' && primeiro <= 'Z';
  for (std::size_t p = de; p <= ultimo; ++p) {
    if (!letra) {
      // Tag searches begin with "<", which has no case, so find can jump straight to the next
      // candidate instead of testing each byte.
      p = texto.find(primeiro, p);
      if (p == npos || p > ultimo) return npos;
    } else if (Maiuscula(texto[p]) != primeiro) {
      continue;
    }
    std::size_t i = 1;
    while (i < agulha.size() && Maiuscula(texto[p + i]) == agulha[i]) ++i;
    if (i == agulha.size()) return p;
  }
  return npos;
}

// Cuts n characters from a 1-based position, as the date layouts below are counted. A start past
// the end gives an empty text to StrToInt rather than an out_of_range from substr.
int Parte(const std::string& s, std::size_t inicio1, std::size_t n) {
  const std::string p = inicio1 - 1 < s.size() ? s.substr(inicio1 - 1, n) : std::string();
  return rtl::StrToInt(p);
}

// The closing tag of fim in texto from `de`, with its length: "</fim>" or else "</fim:...>".
std::size_t AcharFechamento(std::string_view texto, const std::string& fim, std::size_t de, std::size_t& tamanho) {
  // The exact form is tried over the whole rest of the text first, so "</fim:" counts only when no
  // "</fim>" follows, even if it stands earlier. tamanho is set only when a tag is found.
  const std::string f1 = "</" + fim + ">";
  std::size_t p = texto.find(f1, de);
  if (p != npos) {
    tamanho = f1.size();
    return p;
  }
  const std::string f2 = "</" + fim + ":";
  p = texto.find(f2, de);
  if (p != npos) {
    // With no ">" after it, the closing tag is taken to run to the end of the text.
    const std::size_t gt = texto.find('>', p);
    tamanho = (gt == npos ? texto.size() : gt + 1) - p;
  }
  return p;
}

bool EhBrancoXml(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first "<nome" followed by an XML blank in texto; npos when none.
std::size_t AcharInicioDeTag(std::string_view texto, std::string_view nome) {
  // Asking for a blank after the name keeps a longer name with the same beginning from matching:
  // "<det nItem" is found for det, "<detPag>" is not.
  for (std::size_t p = texto.find('<'); p != npos; p = texto.find('<', p + 1)) {
    if (texto.compare(p + 1, nome.size(), nome) != 0) continue;
    const std::size_t depois = p + 1 + nome.size();
    if (depois < texto.size() && EhBrancoXml(texto[depois])) return p;
  }
  return npos;
}

}  // namespace

bool TLeitor::CarregarArquivo(const std::string& CaminhoArquivo) {
  std::string bytes;
  if (!rtl::LoadFileBytes(CaminhoArquivo, bytes))
    throw EROReVIzException("Não foi possível ler o arquivo " + CaminhoArquivo);
  // Replaced only after a successful read, so a failed load leaves the earlier document in place.
  Arquivo = DecodificarTexto(std::move(bytes));
  return true;
}

bool TLeitor::CarregarArquivo(std::istream& Stream) {
  std::string bytes((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
  Arquivo = DecodificarTexto(std::move(bytes));
  return true;
}

// Level 1 is cut from Arquivo and level n from the group last stored at level n-1, so the parent
// has to be extracted before its children. Grupo, which rCampo and rAtributo read, is cleared
// first: after a miss they find nothing instead of values from the previous group. An empty TagFim
// means the same name as TagInicio.
std::string TLeitor::rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim, int item) {
  Grupo.clear();
  if (nivel < 1 || nivel >= kNiveis) return {};
  const std::string ini = rtl::Trim(TagInicio);
  std::string fim = rtl::Trim(TagFim);
  if (fim.empty()) fim = ini;
  if (ini.empty()) return {};

  // The text of the level above is read where it stands: only the group found is copied.
  const std::string_view fonte =
      nivel == 1 ? std::string_view(Arquivo) : std::string_view(Nivel[static_cast<std::size_t>(nivel - 1)]);
  Lista& lista = listas_[static_cast<std::size_t>(nivel)];
  // Resuming needs the same source buffer and size, the same tags and the item just before this
  // one. Reading items 1, 2, 3 in turn then scans the text once; any other order starts again from
  // the first item.
  const bool continua = item > 1 && lista.item == item - 1 && lista.dados == fonte.data() &&
                        lista.tamanho == fonte.size() && lista.ini == ini && lista.fim == fim;
  // Forgotten until this call finds a closing tag, so a failed call cannot serve as a starting
  // point for the next one.
  lista.item = 0;
  // The item-th group lies after the closing tag of the one before it.
  std::size_t base = continua ? lista.depois : 0;
  std::size_t tam = 0;
  // Skips one closing tag per earlier item: item 3 without a resume point passes two, and with one
  // the loop does not run. Fewer closing tags than that means the item does not exist.
  for (int i = continua ? item : 1; i < item; ++i) {
    const std::size_t p = AcharFechamento(fonte.substr(base), fim, 0, tam);
    if (p == npos) return {};
    base += p + tam;
  }
  std::string_view texto = fonte.substr(std::min(base, fonte.size()));
  // Cutting at this item's closing tag keeps the start tag search below from running on into a
  // later item. The resume point is stored relative to the whole source, hence base + corte + tam.
  const std::size_t corte = AcharFechamento(texto, fim, 0, tam);
  if (corte != npos) {
    texto = texto.substr(0, corte + tam);
    lista = Lista{fonte.data(), fonte.size(), ini, fim, item, base + corte + tam};
  }

  // The start tag: the name followed by ">", ":" or any blank XML allows before attributes.
  std::size_t inicio = texto.find("<" + ini + ">");
  if (inicio == npos) inicio = AcharInicioDeTag(texto, ini);
  if (inicio == npos) inicio = texto.find("<" + ini + ":");
  if (inicio == npos) return {};

  // When the group is never closed, it takes everything from its start tag to the end of the text.
  const std::size_t f = AcharFechamento(texto, fim, inicio, tam);
  std::string grupo(f == npos ? texto.substr(inicio) : texto.substr(inicio, f + tam - inicio));
  grupo = rtl::TrimRight(grupo);
  // This copy is the source for the next level down.
  Nivel[static_cast<std::size_t>(nivel)] = grupo;
  // A list read below this group starts again from its first item.
  if (nivel + 1 < kNiveis) listas_[static_cast<std::size_t>(nivel + 1)].item = 0;
  Grupo = grupo;
  return grupo;
}

std::string TLeitor::rExtrai(int nivel, std::string_view TagInicio, int item, std::string_view TagFim) {
  return rExtrai(nivel, TagInicio, TagFim, item);
}

// Finds the leaf in the current Grupo, so rExtrai has to run first. A leaf that is absent or has
// no closing tag yields empty content, which the conversion turns into an empty text, 0 or date 0
// according to Tipo.
Variant TLeitor::rCampo(TdfTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada) {
  const std::string tag = Maiusculas(rtl::Trim(TAG));
  const std::string_view grupo = Grupo;
  const std::string abre = "<" + tag + ">";
  const std::string fecha = "</" + tag + ">";

  // 1-based positions, 0 when absent; tags are found without regard to letter case.
  auto pos = [&](const std::string& sub, std::size_t de = 0) -> std::size_t {
    const std::size_t p = AcharSemCaixa(grupo, sub, de);
    return p == npos ? 0 : p + 1;
  };
  const std::size_t inicio = pos(abre);
  const std::string parada = Maiusculas(rtl::Trim(TAGparada));
  std::size_t limite;
  // With a stop tag, the leaf must open before it; one that opens later belongs to a group further
  // on and is left unread. If the stop tag is absent, limite equals inicio and sets no bound.
  if (!parada.empty()) {
    limite = pos("<" + parada + ">");
    if (limite == 0) limite = inicio;
  } else {
    limite = pos(fecha);
  }

  std::string conteudo;
  // Because 0 means absent, a leaf missing altogether gives 0 >= 0 and gets in here, but neither
  // branch below then sets achou.
  if (limite >= inicio) {
    std::size_t comeco = 0;  // 0-based index of the first content character
    bool achou = false;
    if (inicio > 0) {
      comeco = inicio - 1 + abre.size();
      achou = true;
    } else if (limite > 0) {
      // Reached when "<TAG>" does not occur in that exact form, as with attributes. The content
      // then starts after the last ">" before the limit: in <vol un="x">5</vol> that is the end of
      // the start tag, which gives 5.
      const std::size_t gt = grupo.rfind('>', limite - 1);
      if (gt != npos && gt < limite - 1) {
        comeco = gt + 1;
        achou = true;
      }
    }
    if (achou) {
      const std::size_t termino = AcharSemCaixa(grupo, fecha, comeco);
      if (termino != npos) conteudo = rtl::Trim(Grupo.substr(comeco, termino - comeco));
    }
  }

  // Only tcStr has its entities reverted; the second Trim removes blanks that this may bring to
  // the ends. Other kinds are converted from the raw content.
  if (Tipo == TdfTipoCampo::tcStr) return rtl::Trim(ReverterTextoXML(conteudo));
  return ConverterCampo(Tipo, TAG, conteudo);
}

Variant TLeitor::ConverterCampo(TdfTipoCampo Tipo, std::string_view TAG, const std::string& conteudo) {
  using enum TdfTipoCampo;
  switch (Tipo) {
    case tcStr: return rtl::Trim(conteudo);
    case tcEsp: return conteudo;
    case tcInt: {
      // Digits only; one leading minus sign keeps the value negative.
      const bool negativo = !conteudo.empty() && conteudo[0] == '-';
      // Separators are dropped, not interpreted: "-12" gives -12, but "12.50" gives 1250. No
      // digits, or more than an int64 holds, gives 0.
      const std::string d = ApenasDigitos(conteudo);
      int64_t v = 0;
      if (d.empty() || !rtl::TryStrToInt64(d, v)) return int64_t{0};
      return negativo ? -v : v;
    }
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe6:
    case tcDe8:
    case tcDe10: {
      // Either decimal separator is accepted, since a comma becomes the point that the invariant
      // settings expect. Empty or unreadable text gives 0 and raises nothing.
      std::string t = conteudo;
      for (char& c : t)
        if (c == ',') c = '.';
      // Kinds of up to four decimals come back as Currency, those of six or more as double, so
      // callers get a different Variant type by kind.
      if (Tipo == tcDe2 || Tipo == tcDe3 || Tipo == tcDe4) {
        rtl::Currency c;
        if (t.empty() || !rtl::TryStrToCurr(t, c, rtl::TFormatSettings::Invariant())) c = rtl::Currency(0);
        return c;
      }
      double v = 0;
      if (t.empty() || !rtl::TryStrToFloat(t, v, rtl::TFormatSettings::Invariant())) v = 0;
      return v;
    }
    case tcDat:
    case tcDatHor:
    case tcHor:
    case tcDatCFe:
    case tcHorCFe:
    case tcDatVcto:
    case tcDatHorCFe: {
      // An absent date is date 0. Anything else is cut by position without checking the
      // separators, so a text in another layout gives wrong parts or fails in the conversion.
      if (conteudo.empty()) return Variant::Data(0);
      const std::string& c = conteudo;
      switch (Tipo) {
        case tcDat: return Variant::Data(rtl::EncodeDate(Parte(c, 1, 4), Parte(c, 6, 2), Parte(c, 9, 2)));
        case tcDatHor: {
          int segundo = 0;
          // A slash selects day first: in "15/03/2024 10:20:30" the hour starts at position 12, or
          // at 11 when no "T" or blank follows the date. Missing or unreadable seconds count as 0,
          // while hour and minute are required.
          if (c.find('/') != npos) {
            const TDateTime data = rtl::EncodeDate(Parte(c, 7, 4), Parte(c, 4, 2), Parte(c, 1, 2));
            const bool separado = c.size() > 10 && (c[10] == 'T' || c[10] == ' ');
            const std::size_t h = separado ? 12 : 11;
            if (!rtl::TryStrToInt(c.size() >= h + 6 ? c.substr(h + 5, 2) : std::string(), segundo)) segundo = 0;
            return Variant::Data(data + rtl::EncodeTime(Parte(c, h, 2), Parte(c, h + 3, 2), segundo, 0));
          }
          // In "2024-03-15T10:20:30-03:00" the seconds are at index 17, and the offset after them
          // is ignored: the result is the local time as written.
          const TDateTime data = rtl::EncodeDate(Parte(c, 1, 4), Parte(c, 6, 2), Parte(c, 9, 2));
          if (!rtl::TryStrToInt(c.size() >= 19 ? c.substr(17, 2) : std::string(), segundo)) segundo = 0;
          return Variant::Data(data + rtl::EncodeTime(Parte(c, 12, 2), Parte(c, 15, 2), segundo, 0));
        }
        case tcHor: return Variant::Data(rtl::EncodeTime(Parte(c, 1, 2), Parte(c, 4, 2), Parte(c, 7, 2), 0));
        case tcDatCFe: return Variant::Data(rtl::EncodeDate(Parte(c, 1, 4), Parte(c, 5, 2), Parte(c, 7, 2)));
        case tcHorCFe: return Variant::Data(rtl::EncodeTime(Parte(c, 1, 2), Parte(c, 3, 2), Parte(c, 5, 2), 0));
        case tcDatVcto: return Variant::Data(rtl::EncodeDate(Parte(c, 7, 4), Parte(c, 4, 2), Parte(c, 1, 2)));
        // Here only tcDatHorCFe is left, fourteen digits without separators: "20240315102030" is
        // 15 March 2024, 10:20:30.
        default:
          return Variant::Data(rtl::EncodeDate(Parte(c, 1, 4), Parte(c, 5, 2), Parte(c, 7, 2)) +
                               rtl::EncodeTime(Parte(c, 9, 2), Parte(c, 11, 2), Parte(c, 13, 2), 0));
      }
    }
    // These kinds cannot be read and end in the exception below, even with empty content.
    case tcBoolStr:
    case tcStrOrig:
    case tcNumStr: break;
  }
  throw EROReVIzException("Tag <" + rtl::Trim(TAG) + "> com conteúdo inválido. " + conteudo);
}

Variant TLeitor::rCampo(TdfTipoCampo Tipo, std::string_view TAG, Variant& Resultado, std::string_view TAGparada) {
  Resultado = rCampo(Tipo, TAG, TAGparada);
  return Resultado;
}

// The CPF is looked up only when the CNPJ is absent or blank. Both searches use the same stop tag,
// so a number inside a later subgroup is not taken for this party's.
std::string TLeitor::rCampoCNPJCPF(std::string_view TAGparada) {
  std::string r = rCampo(TdfTipoCampo::tcStr, "CNPJ", TAGparada).AsString();
  if (rtl::Trim(r).empty()) r = rCampo(TdfTipoCampo::tcStr, "CPF", TAGparada).AsString();
  return r;
}

std::string TLeitor::rCampoCNPJCPF(std::string_view TAGparada, std::string& Resultado) {
  Resultado = rCampoCNPJCPF(TAGparada);
  return Resultado;
}

Variant TLeitor::rAtributo(std::string_view Atributo, std::string_view Tag) {
  // Also protects nome.back() below, which is undefined on an empty string. The name itself is not
  // trimmed, and unlike the tags in rCampo it is matched with its letter case.
  if (rtl::Trim(Atributo).empty()) return std::string();
  const std::string nome(Atributo);

  auto achar = [&](std::size_t de, std::size_t& tamanho) -> std::size_t {
    // A name given with its "=" is matched literally, so blanks before the sign are not accepted
    // in this form.
    if (nome.back() == '=') {
      tamanho = nome.size();
      return Grupo.find(nome, de);
    }
    // The name, then "=" after any blanks XML allows.
    tamanho = nome.size();
    std::size_t melhor = npos;
    // Passes over places where the name is not followed by "=", such as an element or a text with
    // the same letters.
    for (std::size_t p = Grupo.find(nome, de); p != npos; p = Grupo.find(nome, p + 1)) {
      std::size_t q = p + nome.size();
      while (q < Grupo.size() && EhBrancoXml(Grupo[q])) ++q;
      if (q < Grupo.size() && Grupo[q] == '=') {
        melhor = p;
        break;
      }
    }
    return melhor;
  };
  std::size_t tamanho = 0;
  std::size_t p = achar(0, tamanho);
  if (!Tag.empty()) {
    const std::size_t t = Grupo.find(Tag);
    // Searches again from Tag when the first match lies before it. If Tag does not occur in the
    // group, the first match stands.
    if (t != npos && p != npos && p < t) p = achar(t, tamanho);
  }
  if (p == npos) return std::string();

  const std::size_t depois = p + tamanho;
  const std::size_t aspas = Grupo.find('"', depois);
  const std::size_t apostrofo = Grupo.find('\'', depois);
  // The nearer quote opens the value and only the same kind closes it, so 'a"b' gives a"b. npos is
  // the largest value, so a missing kind loses the comparison.
  const std::size_t abre = std::min(aspas, apostrofo);
  if (abre == npos) return std::string();
  const std::size_t fecha = Grupo.find(Grupo[abre], abre + 1);
  if (fecha == npos || fecha == abre + 1) return std::string();
  return ReverterTextoXML(Grupo.substr(abre + 1, fecha - abre - 1));
}

Variant TLeitor::rAtributo(std::string_view Atributo, std::string_view Tag, Variant& Resultado) {
  Resultado = rAtributo(Atributo, Tag);
  return Resultado;
}

Variant TLeitor::rAtributo(std::string_view Atributo, Variant& Resultado) {
  Resultado = rAtributo(Atributo, std::string_view());
  return Resultado;
}

int TLeitor::PosLast(std::string_view SubStr, std::string_view S) {
  // rfind would report an empty needle at the end of the text, so it is answered as absent.
  // Otherwise the result is 1-based: "a" in "banana" gives 6.
  if (SubStr.empty()) return 0;
  const std::size_t p = S.rfind(SubStr);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

}  // namespace edoc::frame
