/*
 * Turns text into a square grid of modules with libqrencode. A change of data, encoding or
 * correction level encodes again at once, and the old grid is dropped first, so a failed encoding
 * leaves an empty one. The quiet zone is not stored in the grid: IsBlack shifts the caller's
 * coordinates by it, so changing it needs no new encoding.
 */
#include "platform/devices/TZXingQRCode.h"

#include <qrencode.h>

#include <cerrno>
#include <memory>

namespace platform::devices {

namespace {

// UTF-8 to ISO-8859-1; false when a character is outside it or the text is not UTF-8.
bool ParaLatin1(const std::string& s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size() &&
               (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      // Lead bytes C2 and C3 cover U+0080 to U+00FF. For "é", C3 A9: 3 << 6 is C0, A9 & 3F is 29,
      // together E9.
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F));
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

void TZXingQRCode::SetData(const std::string& data) {
  data_ = data;
  Codificar();
}

void TZXingQRCode::SetEncoding(TQRCodeEncoding e) {
  encoding_ = e;
  Codificar();
}

void TZXingQRCode::SetQuietZone(int modulos) { quietZone_ = modulos < 0 ? 0 : modulos; }

void TZXingQRCode::SetNivelCorrecao(TQRCodeNivelCorrecao n) {
  nivel_ = n;
  Codificar();
}

void TZXingQRCode::Codificar() {
  tamanho_ = 0;
  versao_ = 0;
  modulos_.clear();
  if (data_.empty()) return;
  std::string bytes;
  switch (encoding_) {
    case TQRCodeEncoding::qrAuto:
      if (!ParaLatin1(data_, bytes)) bytes = data_;
      break;
    case TQRCodeEncoding::qrISO88591:
      if (!ParaLatin1(data_, bytes)) throw EQRCodeException("Texto do QRCode fora do ISO-8859-1");
      break;
    case TQRCodeEncoding::qrUTF8NoBOM:
    case TQRCodeEncoding::qrBytes:
      bytes = data_;
      break;
    case TQRCodeEncoding::qrUTF8BOM:
      bytes = "\xEF\xBB\xBF" + data_;
      break;
  }
  // Indexed by the value of TQRCodeNivelCorrecao, so both must keep the order L, M, Q, H.
  static const QRecLevel niveis[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
  // Version 0 lets the library pick the smallest symbol that holds the bytes.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
      QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()), 0,
                        niveis[static_cast<int>(nivel_)]),
      &QRcode_free);
  if (!qr) {
    if (errno == ERANGE) throw EQRCodeException("QRCode muito grande");
    throw EQRCodeException("Erro ao gerar o QRCode");
  }
  tamanho_ = qr->width;
  versao_ = qr->version;
  modulos_.assign(qr->data, qr->data + static_cast<std::size_t>(qr->width) * qr->width);
  // libqrencode keeps flags about each module in the higher bits; bit 0 alone is the colour.
  for (auto& m : modulos_) m &= 1;
}

bool TZXingQRCode::IsBlack(int row, int column) const {
  // With the default zone of 4, row 4 is the symbol's row 0, and row 3 gives -1, which is white.
  int r = row - quietZone_, c = column - quietZone_;
  if (r < 0 || c < 0 || r >= tamanho_ || c >= tamanho_) return false;
  return modulos_[static_cast<std::size_t>(r) * tamanho_ + c] != 0;
}

}  // namespace platform::devices
