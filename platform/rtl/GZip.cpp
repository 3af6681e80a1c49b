/*
 * Packs byte strings into gzip with one deflate call and unpacks compressed data block by block.
 * DescompactaDados looks at the first bytes to find the container, steps over a zip entry's header
 * itself and leaves gzip and zlib headers to zlib. Deflated data from all three then runs through
 * Inflar, which holds the result to the caller's limit.
 */
#include "platform/rtl/GZip.h"

#include <zlib.h>

#include <cstdint>

#include "platform/rtl/Exception.h"

namespace platform::rtl {

std::string CompactaGZip(std::string_view dados) {
  z_stream z{};
  // 15 window bits + 16: a gzip header and trailer.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Exception("Erro ao compactar (gzip)");
  // deflateBound gives a worst-case size, so a single Z_FINISH call can end the stream; a return
  // other than Z_STREAM_END counts as failure.
  std::string saida(deflateBound(&z, static_cast<uLong>(dados.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  const int r = deflate(&z, Z_FINISH);
  const std::size_t tamanho = z.total_out;
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw Exception("Erro ao compactar (gzip)");
  saida.resize(tamanho);
  return saida;
}

namespace {

// Inflates with the given window bits (negative: raw deflate; 15 + 32: gzip or zlib header).
std::string Inflar(std::string_view dados, int bitsJanela, std::size_t limite) {
  z_stream z{};
  if (inflateInit2(&z, bitsJanela) != Z_OK) throw Exception("Erro ao descompactar os dados");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  std::string saida;
  char bloco[64 * 1024];
  int r = Z_OK;
  while (r != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(bloco);
    z.avail_out = sizeof bloco;
    r = inflate(&z, Z_NO_FLUSH);
    if (r != Z_OK && r != Z_STREAM_END) {
      inflateEnd(&z);
      throw Exception("Erro ao descompactar os dados: conteúdo danificado");
    }
    const std::size_t produzidos = sizeof bloco - z.avail_out;
    // Checked before the append, so the result does not pass limite even for a moment; exactly
    // limite bytes are still accepted.
    if (saida.size() + produzidos > limite) {
      inflateEnd(&z);
      throw Exception("Erro ao descompactar os dados: mais de " + std::to_string(limite) + " bytes");
    }
    saida.append(bloco, produzidos);
    if (r == Z_OK && z.avail_in == 0 && produzidos == 0) {
      inflateEnd(&z);
      throw Exception("Erro ao descompactar os dados: conteúdo incompleto");
    }
  }
  inflateEnd(&z);
  return saida;
}

// Low byte first: the bytes 34 12 (hexadecimal) read as 0x1234. The caller must make sure that p +
// 1 lies inside d.
unsigned Le16(std::string_view d, std::size_t p) {
  return static_cast<unsigned char>(d[p]) | static_cast<unsigned>(static_cast<unsigned char>(d[p + 1])) << 8;
}

uint32_t Le32(std::string_view d, std::size_t p) { return Le16(d, p) | static_cast<uint32_t>(Le16(d, p + 2)) << 16; }

}  // namespace

std::string DescompactaDados(std::string_view dados, std::size_t limite) {
  // Past the end a byte reads as 0, so empty or very short input matches no signature and ends in
  // the last exception.
  const auto byte = [&](std::size_t i) { return i < dados.size() ? static_cast<unsigned char>(dados[i]) : 0u; };
  if (byte(0) == 0x1f && byte(1) == 0x8b) return Inflar(dados, 15 + 32, limite);
  // zlib: CMF 8 (deflate) and a header check that divides by 31.
  if ((byte(0) & 0x0f) == 8 && dados.size() >= 2 && ((byte(0) << 8) | byte(1)) % 31 == 0)
    return Inflar(dados, 15 + 32, limite);
  if (dados.size() >= 30 && dados.substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
    const unsigned metodo = Le16(dados, 8);
    const uint32_t tamanho = Le32(dados, 18);
    // The body starts after the 30 fixed bytes, the name and the extra field: a 5-byte name
    // without extra field gives 35.
    const std::size_t inicio = 30 + Le16(dados, 26) + Le16(dados, 28);
    if (inicio > dados.size()) throw Exception("Erro ao descompactar os dados: zip danificado");
    const std::string_view corpo = dados.substr(inicio);
    // Raw deflate marks its own end, so neither the size in the header nor the zip records after
    // the body matter here.
    if (metodo == 8) return Inflar(corpo, -15, limite);
    if (metodo == 0 && tamanho <= corpo.size()) {
      if (tamanho > limite) throw Exception("Erro ao descompactar os dados: mais de " + std::to_string(limite) + " bytes");
      return std::string(corpo.substr(0, tamanho));
    }
    throw Exception("Erro ao descompactar os dados: método de compressão do zip não suportado");
  }
  throw Exception("Erro ao descompactar os dados: formato não reconhecido");
}

}  // namespace platform::rtl
