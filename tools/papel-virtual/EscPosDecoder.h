// Reads back the ESC/POS bytes our receipt printer sends: text lines with their styles, QR payloads,
// bar codes, cuts, drawer pulses; optionally drawing them on a virtual paper.
#pragma once

#include <string>
#include <vector>

namespace platform::report {
class TPapelVirtual;
}

namespace tools::papelvirtual {

struct TSegmentoEscPos {
  std::string texto;  // UTF-8
  bool negrito = false;
  bool condensado = false;
  bool expandido = false;
  bool sublinhado = false;
  bool invertido = false;
};

struct TLinhaEscPos {
  std::vector<TSegmentoEscPos> segmentos;
  int alinhamento = 0;  // 0 left, 1 centre, 2 right
  bool modoPagina = false;
  std::string Texto() const;
  // Every non-blank character bold.
  bool Negrito() const;
};

struct TCodigoEscPos {
  std::string tipo;  // "qrcode", "code128", "ean13", "ean8", "raster"; "-cortado" when a page-mode region cut it
  std::string dados;
  int linhaAntes = 0;  // number of text lines printed before it
};

struct TEscPosDecodificado {
  std::vector<TLinhaEscPos> linhas;
  std::vector<TCodigoEscPos> codigos;
  std::vector<std::string> QRCodes() const;
  std::vector<std::string> Barras() const;
  std::vector<std::string> Textos() const;
  int cortesParciais = 0;
  int cortesTotais = 0;
  int logos = 0;
  int linhasAvancadas = 0;  // ESC d
  std::vector<int> gavetas;  // drawer numbers pulsed (1 or 2)
  int inicializacoes = 0;
  std::string transcricao;   // the lines, with [QRCODE], [CODE128], [CORTE], [GAVETA] markers
};

// Raises std::runtime_error on a byte sequence we never emit. larguraPontos: paper print width.
TEscPosDecodificado DecodificarEscPos(const std::string& bytes, int larguraPontos = 576,
                                      platform::report::TPapelVirtual* papel = nullptr);

}  // namespace tools::papelvirtual

