/*
 * Converts text between UTF-8 and four DOS code pages through iconv. Both public functions turn
 * the page number into an iconv name and hand over to Converter, which works in buffer-sized
 * pieces and replaces what iconv rejects. The page name is resolved first, so an unsupported page
 * raises even for empty text.
 */
#include "platform/rtl/CodePagesDos.h"

#include <iconv.h>

#include <cerrno>

#include "platform/rtl/Exception.h"

namespace platform::rtl {

namespace {

const char* NomePagina(int page) {
  switch (page) {
    case 437: return "CP437";
    case 850: return "CP850";
    case 852: return "CP852";
    case 860: return "CP860";
    default: throw Exception("Página de código não suportada: " + std::to_string(page));
  }
}

// Length of the UTF-8 sequence that starts with b (1 for a stray byte).
std::size_t TamanhoSequencia(unsigned char b) {
  // Bytes C0, C1, F8 and above, and lone continuation bytes cannot start a sequence and count as
  // 1.
  if (b >= 0xF0 && b < 0xF8) return 4;
  if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
  if (b >= 0xC2) return 2;
  return 1;
}

std::string Converter(std::string_view s, const char* de, const char* para, bool origemUtf8) {
  // iconv_open takes the target encoding first, then the source.
  iconv_t cd = ::iconv_open(para, de);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw Exception(std::string("Conversão não disponível: ") + de + " -> " + para);
  std::string out;
  out.reserve(s.size() * (origemUtf8 ? 1 : 2));
  char* in = const_cast<char*>(s.data());
  std::size_t inLeft = s.size();
  char buf[1024];
  while (inLeft > 0) {
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    std::size_t r = ::iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buf, sizeof buf - oLeft);
    if (r == static_cast<std::size_t>(-1)) {
      // The buffer filled up; iconv has already moved in and inLeft past what it converted, so the
      // loop resumes there.
      if (errno == E2BIG) continue;
      // Unmappable or malformed: one character becomes '?' and conversion goes on.
      std::size_t pula = origemUtf8 ? TamanhoSequencia(static_cast<unsigned char>(*in)) : 1;
      // A sequence cut off at the end of the text announces more bytes than remain.
      if (pula > inLeft) pula = inLeft;
      in += pula;
      inLeft -= pula;
      // One mark per skipped sequence: the euro sign (E2 82 AC) sent to page 437 loses 3 bytes and
      // becomes a single '?'.
      out += '?';
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  ::iconv_close(cd);
  return out;
}

}  // namespace

std::string Utf8ToDosCodePage(std::string_view s, int page) { return Converter(s, "UTF-8", NomePagina(page), true); }

std::string DosCodePageToUtf8(std::string_view s, int page) { return Converter(s, NomePagina(page), "UTF-8", false); }

}  // namespace platform::rtl
