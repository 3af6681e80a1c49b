// Document utilities shared by the document model, the writers, the signing service and the
// printed documents: the access key and its random code, number formats, validators of export,
// drawback, RECOPI and NVE numbers, the signature template, municipality look-ups, the CSRT hash
// and the namespace insertion before schema checks. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dfe/TDFeSSLTipos.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::frame {

using platform::rtl::TDateTime;

// The 44-digit access key: state (2), "YYMM" of the issue date, the issuer's digits zero-filled
// to 14 (first 14 kept), model (2), series (3), number (9), emission type (1), numeric code (8),
// check digit. A numeric code of 0 or less is drawn with GerarCodigoNumerico.
std::string GerarChaveAcesso(int codigoUF, TDateTime dataEmissao, std::string_view cnpjCpf, int serie,
                             int64_t numero, int tipoEmissao, int64_t codigoNumerico, int modelo);
inline std::string ComporChaveAcesso(int codigoUF, TDateTime dataEmissao, std::string_view cnpjCpf,
                                     int serie, int64_t numero, int tipoEmissao, int64_t codigoNumerico,
                                     int modelo) {
  return GerarChaveAcesso(codigoUF, dataEmissao, cnpjCpf, serie, numero, tipoEmissao, codigoNumerico,
                          modelo);
}

// A random code 0..99999998 from the system's cryptographic generator, drawn again until
// CodigoNumericoValido accepts it for the document number.
int64_t GerarCodigoNumerico(int64_t numeroDocumento);

// Trimmed, zero-filled to 9 (first 9 kept), as "000.000.123".
std::string FormatarNumeroDocumento(std::string_view numero);
// The key's digits in groups of four separated by one blank.
std::string FormatarChaveAcesso(std::string_view chave);
// The text holds "<signature" in any letter case.
bool XmlEstaAssinado(std::string_view xml);

bool ValidarNRE(std::string_view nre);
bool ValidarNumeroDrawback(std::string_view numero);
bool ValidarRECOPI(std::string_view recopi);
bool ValidarNVE(std::string_view nve);
inline bool ValidarRegistroExportacao(std::string_view nre) { return ValidarNRE(nre); }
inline bool ValidarAtoDrawback(std::string_view numero) { return ValidarNumeroDrawback(numero); }
inline bool ValidarNumeroRECOPI(std::string_view recopi) { return ValidarRECOPI(recopi); }
inline bool ValidarCodigoNVE(std::string_view nve) { return ValidarNVE(nve); }

using platform::dfe::TSSLDgst;

// The empty enveloped signature element (one line) that the signing service fills; its reference
// URI is "#" + uri (an empty attribute when uri is empty).
std::string ModeloAssinaturaXML(std::string_view uri, bool adicionarCertificado = true,
                                std::string_view atributoSignature = "",
                                TSSLDgst digest = TSSLDgst::dgstSHA1);
// The value of the identifier attribute (default "Id") of the document element (or of the first
// one found). Raises EROReVIzException when its quotes are missing.
std::string ExtrairURI(std::string_view xml, std::string_view elementoDocumento = "",
                       std::string_view nomeAtributoId = "");

// Municipality name of a 7-digit IBGE code, or empty; code of the first municipality of the state
// whose name matches (an exact match, ignoring case and accents, wins over a partial one), or 0.
// The look-up reads the table in `pasta` (the program's folder when blank).
std::string ObterNomeMunicipio(std::string_view uf, int codigo, std::string_view pasta = "");
int ObterCodigoMunicipio(std::string_view nome, std::string_view uf, std::string_view pasta = "");
inline std::string NomeMunicipioPorCodigo(std::string_view uf, int codigo, std::string_view pasta = "") {
  return ObterNomeMunicipio(uf, codigo, pasta);
}
inline int CodigoMunicipioPorNome(std::string_view nome, std::string_view uf, std::string_view pasta = "") {
  return ObterCodigoMunicipio(nome, uf, pasta);
}

// Base64 of SHA-1(CSRT + key), both as Windows-1252 bytes: 28 characters.
std::string CalcularHashCSRT(std::string_view csrt, std::string_view chave);
inline std::string ResumoCSRT(std::string_view csrt, std::string_view chave) {
  return CalcularHashCSRT(csrt, chave);
}

// The element `tag` with a namespace: as found when it already carries xmlns, else its content
// wrapped with xmlns="nameSpace"; preceded by the text's own "<?...?>" declaration. Empty when the
// element is absent or empty.
std::string ExtrairGrupoComNameSpace(std::string_view xml, std::string_view tag, std::string_view nameSpace);

}  // namespace edoc::frame
