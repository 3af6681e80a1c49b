/*
 * Checks the module grids of QR codes and linear barcodes by size, by chosen modules and by
 * comparing whole grids, without decoding any. Texts that cannot be encoded must raise the
 * exception of their own encoder, in several cases with the exact message.
 */
#include <gtest/gtest.h>

#include "platform/devices/TCodigoBarras.h"
#include "platform/devices/TZXingQRCode.h"
#include "tests/support/Raises.h"

using namespace platform::devices;

TEST(TZXingQRCode, ModuleGridWithQuietZone) {
  TZXingQRCode qr;
  // Without data the grid is the quiet zone alone, 4 modules on each side.
  EXPECT_EQ(qr.Rows(), 8);
  qr.SetData("https://exemplo");
  EXPECT_EQ(qr.Versao(), 1);
  // A version 1 symbol is 21 modules wide, and the quiet zone makes it 29.
  EXPECT_EQ(qr.Rows(), 21 + 8);
  EXPECT_EQ(qr.Columns(), qr.Rows());
  // Finder patterns start right after the quiet zone, in three corners.
  EXPECT_FALSE(qr.IsBlack(3, 3));
  EXPECT_TRUE(qr.IsBlack(4, 4));
  EXPECT_TRUE(qr.IsBlack(4, 4 + 20));
  EXPECT_TRUE(qr.IsBlack(4 + 20, 4));
  // A position outside the grid reads as white and raises nothing.
  EXPECT_FALSE(qr.IsBlack(-1, 5));
  EXPECT_FALSE(qr.IsBlack(5, 100));
  // The new margin takes effect without setting the data again: 21 + 2.
  qr.SetQuietZone(1);
  EXPECT_EQ(qr.Rows(), 23);
  EXPECT_TRUE(qr.IsBlack(1, 1));
}

TEST(TZXingQRCode, EncodingsAndLimits) {
  // Flattens the grid row by row, so that one comparison covers every module.
  auto grade = [](const TZXingQRCode& q) {
    std::string s;
    for (int r = 0; r < q.Rows(); ++r)
      for (int c = 0; c < q.Columns(); ++c) s += q.IsBlack(r, c) ? '1' : '0';
    return s;
  };
  TZXingQRCode latin, utf8, bom, automatico;
  latin.SetEncoding(TQRCodeEncoding::qrISO88591);
  latin.SetData("ação");
  utf8.SetEncoding(TQRCodeEncoding::qrUTF8NoBOM);
  utf8.SetData("ação");
  bom.SetEncoding(TQRCodeEncoding::qrUTF8BOM);
  bom.SetData("ação");
  automatico.SetData("ação");
  // The automatic choice takes ISO-8859-1 while the text fits in it.
  EXPECT_EQ(grade(automatico), grade(latin));
  EXPECT_NE(grade(latin), grade(utf8));
  EXPECT_NE(grade(utf8), grade(bom));
  // Outside ISO-8859-1 the automatic choice is UTF-8.
  automatico.SetData("R$ 5 €");
  utf8.SetData("R$ 5 €");
  EXPECT_EQ(grade(automatico), grade(utf8));
  EXPECT_RAISES(latin.SetData("5 €"), EQRCodeException, "Texto do QRCode fora do ISO-8859-1");
  // Lower-case letters need byte mode, in which the largest symbol holds 2953 bytes.
  EXPECT_RAISES(latin.SetData(std::string(8000, 'a')), EQRCodeException, "QRCode muito grande");
}

TEST(TCodigoBarras, SymbologiesAndBadData) {
  // EAN data may come without its check digit, which is then added. For 789100010010 the weighted
  // sum is 17 + 3 * 10 = 47, so 3 completes it to 50.
  struct Caso {
    TTipoCodigoBarras tipo;
    const char* dados;
    const char* texto;
    std::size_t modulos;
  } casos[] = {
      {TTipoCodigoBarras::bcEAN13, "789100010010", "7891000100103", 95},
      {TTipoCodigoBarras::bcEAN13, "7891000100103", "7891000100103", 95},
      {TTipoCodigoBarras::bcEAN8, "1234567", "12345670", 67},
      // Digits in pairs: start, two symbols, check, stop.
      {TTipoCodigoBarras::bcCode128, "1234", "1234", 11 + 22 + 11 + 13},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dados);
    auto cb = GerarCodigoBarras(c.tipo, c.dados);
    EXPECT_EQ(cb.Texto, c.texto);
    EXPECT_EQ(cb.Modulos.size(), c.modulos);
    // The modules begin and end with a bar, so no quiet zone is included.
    EXPECT_TRUE(cb.Modulos.front());
    EXPECT_TRUE(cb.Modulos.back());
  }
  // The check digit given is 4 where 3 is due.
  EXPECT_THROW(GerarCodigoBarras(TTipoCodigoBarras::bcEAN13, "7891000100104"), ECodigoBarrasException);
  EXPECT_RAISES(GerarCodigoBarras(TTipoCodigoBarras::bcEAN13, "78910001001A"), ECodigoBarrasException,
                "EAN-13 inválido: 78910001001A");
  EXPECT_THROW(GerarCodigoBarras(TTipoCodigoBarras::bcEAN8, "123"), ECodigoBarrasException);
  EXPECT_RAISES(GerarCodigoBarras(TTipoCodigoBarras::bcCode128, ""), ECodigoBarrasException, "Código de barras vazio");
}
