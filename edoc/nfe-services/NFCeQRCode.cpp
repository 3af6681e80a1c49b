/*
 * Builds the two printed strings of an NFC-e or contingency DANFE by joining fields from left to
 * right, so field order and padding are part of the result. AjustarVersaoQRCode settles the QR
 * version, which then selects the format inside MontarURLQRCode. There QRCodeUsaDigest decides
 * whether a version 2 text also takes the day, total and digest. GerarChaveContingencia works
 * apart from these and closes its digits with a modulo 11 digit. No function keeps state between
 * calls.
 */
#include "edoc/nfe-services/NFCeQRCode.h"

#include <cctype>

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {

namespace rtl = platform::rtl;
using edoc::nfe::EDUZaZIvException;

namespace {

std::string HexMaiusculo(std::string_view bytes) { return rtl::UpperCase(platform::dfe::BytesToHex(bytes)); }

std::string Valor2Decimais(Currency v) { return rtl::FormatCurr("0.00", v, rtl::TFormatSettings::Invariant()); }

int DiaDoMes(TDateTime d) {
  int a = 0, m = 0, dia = 0;
  rtl::DecodeDate(d, a, m, dia);
  return dia;
}

}  // namespace

TdfVersaoQrCode AjustarVersaoQRCode(TdfVersaoQrCode desejada, TdfVersaoDF versaoDF) {
  // The layout is tested first, so a 3.10 document gets veqr000 even when veqr200 is wished. The
  // comparison needs the TdfVersaoDF enumerators to stay in ascending order.
  if (versaoDF <= TdfVersaoDF::ve310) return TdfVersaoQrCode::veqr000;
  if (desejada == TdfVersaoQrCode::veqr000 || desejada == TdfVersaoQrCode::veqr100) return TdfVersaoQrCode::veqr100;
  return desejada;
}

bool QRCodeUsaDigest(TdfVersaoQrCode versaoQR, const std::string& chave) {
  return versaoQR != TdfVersaoQrCode::veqr200 || frame::TipoEmissaoDaChave(frame::ApenasDigitos(chave)) == 9;
}

std::string MontarURLQRCode(const std::string& urlBase, TdfVersaoQrCode versaoQR, const TDadosQRCode& dados,
                            const std::string& idCSC, const std::string& csc) {
  if (csc.empty()) throw EDUZaZIvException("CSC não informado");
  int64_t idToken = 0;
  // Parsing makes "1" and "000001" the same token, which is written out again below in the width
  // its version needs.
  if (!rtl::TryStrToInt64(rtl::Trim(idCSC), idToken) || idToken <= 0)
    throw EDUZaZIvException("Identificador do CSC (IdCSC) não informado");

  const bool versao2 = versaoQR == TdfVersaoQrCode::veqr200;
  const std::string chave = frame::ApenasDigitos(dados.chave);
  const std::string destinatario = rtl::Trim(dados.destinatario);
  const std::string uf = frame::CodigoUFToUF(dados.cUF);
  // The hex covers the characters of the ISO text, not a numeric date: a text starting with "2024"
  // starts here with 32303234.
  std::string emissao =
      HexMaiusculo(frame::DataHoraToISO(dados.dhEmi) + frame::FusoHorarioDaUF(uf, dados.dhEmi, dados.TimeZoneConf));
  std::string digest = HexMaiusculo(dados.digVal);
  // For these state codes the hex goes in lower case. This must happen before the parameters are
  // joined, because the hash covers the letters exactly as they appear in the address.
  if (dados.cUF == 35 || dados.cUF == 41 || dados.cUF == 50) {
    emissao = rtl::LowerCase(emissao);
    digest = rtl::LowerCase(digest);
  }
  // Id 1 gives "1" in version 2 and "000001" in version 1.
  const std::string token = versao2 ? std::to_string(idToken) : frame::NumeroComZeros(idToken, 6);
  const std::string ambiente = frame::TipoAmbienteToStr(dados.tpAmb);
  const std::string total = Valor2Decimais(dados.vNF);

  std::string parametros;
  if (!versao2) {
    parametros = "chNFe=" + chave + "&nVersao=100&tpAmb=" + ambiente;
    if (!destinatario.empty()) parametros += "&cDest=" + destinatario;
    parametros += "&dhEmi=" + emissao + "&vNF=" + total + "&vICMS=" + Valor2Decimais(dados.vICMS) +
                  "&digVal=" + digest + "&cIdToken=";
  } else {
    parametros = chave + "|" + nfe::VersaoQrCodeToStr(versaoQR) + "|" + ambiente + "|";
    if (QRCodeUsaDigest(versaoQR, chave))
      parametros += frame::NumeroComZeros(DiaDoMes(dados.dhEmi), 2) + "|" + total + "|" + digest + "|";
  }
  // The CSC enters only the hash input and is not part of the returned address. urlBase is not
  // hashed, nor is the separator placed before the hash.
  const std::string hash = HexMaiusculo(platform::dfe::SHA1(parametros + token + csc));

  if (!versao2)
    return urlBase + (urlBase.find('?') == std::string::npos ? "?" : "&") + parametros + token + "&cHashQRCode=" + hash;
  return urlBase + (urlBase.find("?p=") == std::string::npos ? "?p=" : "") + parametros + token + "|" + hash;
}

std::string GerarChaveContingencia(const edoc::nfe::TNFe& nfe) {
  const bool exterior = nfe.Dest.EnderDest.UF == "EX";
  std::string chave;
  if (exterior) {
    chave = "99";
  } else {
    // An outgoing note takes the recipient's municipality, any other the issuer's. The first two
    // of the seven digits are the state, so 3550308 gives "35".
    const int cMun = nfe.Ide.tpNF == nfe::TdfTipoNFe::tnSaida ? nfe.Dest.EnderDest.cMun : nfe.Emit.EnderEmit.cMun;
    chave = rtl::LeftStr(frame::NumeroComZeros(cMun, 7), 2);
  }
  using enum nfe::TdfTipoEmissao;
  const auto tpEmis = nfe.Ide.tpEmis;
  chave += (tpEmis == teContingencia || tpEmis == teFSDA || tpEmis == teSVCAN || tpEmis == teSVCRS)
               ? frame::TipoEmissaoToStr(tpEmis)
               : std::string("0");
  if (exterior) {
    chave += std::string(14, '0');
  } else {
    // Cutting to 14 characters first keeps 14 - doc.size() from wrapping round. An 11-digit CPF
    // gets three zeros in front.
    const std::string doc = rtl::LeftStr(rtl::Trim(nfe.Dest.CNPJCPF), 14);
    chave += std::string(14 - doc.size(), '0') + doc;
  }
  // Raw() counts ten-thousandths, so 12.34 is 123400 and gives 1234 cents.
  const int64_t centavos = nfe.Total.ICMSTot.vNF.RoundHalfEven(2).Raw() / 100;
  chave += rtl::RightStr(frame::NumeroComZeros(centavos, 14), 14);
  chave += nfe.Total.ICMSTot.vICMS != Currency() ? "1" : "2";
  chave += nfe.Total.ICMSTot.vST != Currency() ? "1" : "2";
  chave += frame::NumeroComZeros(DiaDoMes(nfe.Ide.dEmi), 2);
  // The parts add up to 2+1+14+14+1+1+2 = 35. With another length or a non-digit among them, the
  // last digit is 0 instead of a computed one.
  const bool soDigitos = chave.size() == 35 && frame::SoNumeros(chave);
  return chave + std::to_string(soDigitos ? frame::DigitoModulo11(chave) : 0);
}

}  // namespace edoc::nfe_services
