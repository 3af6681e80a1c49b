// QR-code encoder: the module grid of a text, for whoever paints it (screens, reports, the printer's
// raster fallback, the virtual paper).
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/Exception.h"

namespace platform::devices {

class EQRCodeException : public platform::rtl::Exception {
 public:
  using Exception::Exception;
};

// How the text becomes bytes: qrAuto uses ISO-8859-1 when every character fits it, else UTF-8.
enum class TQRCodeEncoding { qrAuto, qrISO88591, qrUTF8NoBOM, qrUTF8BOM, qrBytes };
enum class TQRCodeNivelCorrecao { qrL, qrM, qrQ, qrH };

class TZXingQRCode {
 public:
  TZXingQRCode() = default;

  const std::string& Data() const { return data_; }
  // UTF-8 text (or raw bytes with qrBytes). Raises EQRCodeException when it does not fit a QR code.
  void SetData(const std::string& data);
  TQRCodeEncoding Encoding() const { return encoding_; }
  void SetEncoding(TQRCodeEncoding e);
  // Blank modules around the symbol, counted in Rows and Columns.
  int QuietZone() const { return quietZone_; }
  void SetQuietZone(int modulos);
  TQRCodeNivelCorrecao NivelCorrecao() const { return nivel_; }
  void SetNivelCorrecao(TQRCodeNivelCorrecao n);

  int Rows() const { return tamanho_ + 2 * quietZone_; }
  int Columns() const { return Rows(); }
  // Symbol version (1..40); 0 before any data.
  int Versao() const { return versao_; }
  bool IsBlack(int row, int column) const;

 private:
  void Codificar();

  std::string data_;
  TQRCodeEncoding encoding_ = TQRCodeEncoding::qrAuto;
  TQRCodeNivelCorrecao nivel_ = TQRCodeNivelCorrecao::qrL;
  int quietZone_ = 4;
  int tamanho_ = 0;
  int versao_ = 0;
  std::vector<unsigned char> modulos_;
};

}  // namespace platform::devices
