// Identifiers printed on or encoded in a document: the content of the NFC-e QR code (version 1:
// query parameters with the hash last; version 2: fields joined by "|"), the QR version used for
// a layout version, and the 36-digit contingency key of a DANFE on security paper.
#pragma once

#include <string>

#include "edoc/nfe/TNFe.h"

namespace edoc::nfe_services {

using edoc::nfe::Currency;
using edoc::nfe::TDateTime;
using edoc::nfe::TdfTipoAmbiente;
using edoc::nfe::TdfVersaoDF;
using edoc::nfe::TdfVersaoQrCode;

// veqr000 up to layout 3.10; after it veqr100 for veqr000/veqr100, else the wished version.
TdfVersaoQrCode AjustarVersaoQRCode(TdfVersaoQrCode desejada, TdfVersaoDF versaoDF);

// What goes into the QR code of one NFC-e.
struct TDadosQRCode {
  int cUF = 0;
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taHomologacao;
  std::string chave;         // access key (its digits are used)
  std::string destinatario;  // consumer's CPF, CNPJ or foreign id; may be empty
  TDateTime dhEmi = 0;
  Currency vNF;
  Currency vICMS;
  std::string digVal;  // Base64 digest of the signed document
  // The time-zone rule of the emission time; none: the frame's process-wide rule.
  const edoc::frame::TTimeZoneConf* TimeZoneConf = nullptr;
};

// Whether the QR code of that version for that access key carries the document's digest: the
// version 1 always, the version 2 only for an NFC-e issued off line (emission type 9). Without
// it the QR code can be made before the document is signed.
bool QRCodeUsaDigest(TdfVersaoQrCode versaoQR, const std::string& chave);

// The QR-code content on urlBase (the state's QR address) in the format of versaoQR, with the
// SHA-1 hash of the content, the token id and the CSC. Raises EDUZaZIvException "CSC não
// informado" when csc is empty and "Identificador do CSC (IdCSC) não informado" when idCSC is not
// a number above 0: a QR code is never hashed with a made-up code.
std::string MontarURLQRCode(const std::string& urlBase, TdfVersaoQrCode versaoQR, const TDadosQRCode& dados,
                            const std::string& idCSC, const std::string& csc);

// 36 digits: recipient's state (99 abroad), emission type, recipient's document, total in cents,
// ICMS and ST flags, day of emission, check digit.
std::string GerarChaveContingencia(const edoc::nfe::TNFe& nfe);

}  // namespace edoc::nfe_services
