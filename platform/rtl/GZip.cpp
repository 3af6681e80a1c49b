#include "platform/rtl/GZip.h"

#include <zlib.h>

#include "platform/rtl/Exception.h"

namespace platform::rtl {

std::string CompactaGZip(std::string_view dados) {
  z_stream z{};
  // 15 window bits + 16: a gzip header and trailer.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Exception("Erro ao compactar (gzip)");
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

}  // namespace platform::rtl
