/*
 * Checks the data for the chosen symbology, has Zint encode it, and copies the resulting bars and
 * text into a TCodigoBarras that no longer depends on the Zint symbol.
 */
#include "platform/devices/TCodigoBarras.h"

#include <zint.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace platform::devices {

TCodigoBarras GerarCodigoBarras(TTipoCodigoBarras tipo, const std::string& dados) {
  if (dados.empty()) throw ECodigoBarrasException("Código de barras vazio");
  bool digitos = std::all_of(dados.begin(), dados.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  // The deleter frees the symbol on every way out, including the exceptions below.
  std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> s(ZBarcode_Create(), &ZBarcode_Delete);
  if (!s) throw ECodigoBarrasException("Erro ao gerar o código de barras");
  switch (tipo) {
    case TTipoCodigoBarras::bcCode128:
      s->symbology = BARCODE_CODE128;
      break;
    case TTipoCodigoBarras::bcEAN13:
      if (!digitos || (dados.size() != 12 && dados.size() != 13))
        throw ECodigoBarrasException("EAN-13 inválido: " + dados);
      // With 13 digits Zint verifies the last one as the check digit; with 12 it computes and
      // appends it.
      s->symbology = dados.size() == 13 ? BARCODE_EANX_CHK : BARCODE_EANX;
      break;
    case TTipoCodigoBarras::bcEAN8:
      if (!digitos || (dados.size() != 7 && dados.size() != 8))
        throw ECodigoBarrasException("EAN-8 inválido: " + dados);
      s->symbology = dados.size() == 8 ? BARCODE_EANX_CHK : BARCODE_EANX;
      break;
  }
  s->input_mode = DATA_MODE;
  int r = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(dados.data()), static_cast<int>(dados.size()));
  // Codes below ZINT_ERROR are warnings, and the symbol is still used.
  if (r >= ZINT_ERROR) throw ECodigoBarrasException(std::string("Código de barras inválido: ") + s->errtxt);
  TCodigoBarras cb;
  cb.Modulos.resize(static_cast<std::size_t>(s->width));
  // Row 0 holds the bars of a linear symbol (EAN add-on rows are not used here).
  int linha = s->rows - 1;
  // Modules are packed eight to a byte, lowest bit first: module 10 is bit 2 of byte 1.
  for (int x = 0; x < s->width; ++x) cb.Modulos[static_cast<std::size_t>(x)] = (s->encoded_data[linha][x >> 3] >> (x & 7)) & 1;
  cb.Texto = reinterpret_cast<const char*>(s->text);
  if (tipo == TTipoCodigoBarras::bcCode128) cb.Texto = dados;
  return cb;
}

}  // namespace platform::devices
