// The NFC-e of the sale in hand: the one document of the main screen's NF-e component built from
// the sale's rows (header, parties, items with their taxes, totals, payments, the consumer's
// additional information and the technical-responsible group), ready to be signed and sent or kept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/Currency.h"
#include "platform/rtl/Exception.h"

namespace checkout {

// A sale that cannot make a valid document (totals that differ from the items, a tax code outside
// its table): the text names the item or the totals. Raised before anything is signed.
class ENFCeVenda : public platform::rtl::Exception {
 public:
  using Exception::Exception;
};

// An issue names its steps to platform::rtl::PassoTeste: "nfce-numero" once a number was taken from
// the generator, "nfce-codigo" once the numeric code is written, "nfce-montado", "nfce-assinado",
// "nfce-guardado", "nfce-respondido", "nfce-gravado", "nfce-impresso".

// ICMS base and ICMS of the last NFC-e built (4 decimals), written into the sale row when it is issued.
inline platform::rtl::Currency TotalBaseCalculoNFCe;
inline platform::rtl::Currency TotalICMSNFCe;

// The software house named in every document (infRespTec); no group while the CNPJ is empty.
struct TResponsavelTecnico {
  std::string CNPJ, xContato, email, fone;
};
inline TResponsavelTecnico ResponsavelTecnico;
// Section [RESPTEC] of the terminal's settings file (keys CNPJ, CONTATO, EMAIL, FONE); a missing
// file or key leaves the value empty.
void LeResponsavelTecnico(const std::string& arquivoIni);

// The fuel CFOPs: the item's ICMS situation takes the ST-transfer forms and it gets its ANP group.
bool CfopCombustivel(int cfop);

// The GTIN of an item: the product code's digits when they are a GTIN with a right check digit, else
// the bar code's, sent with the check digit recomputed; only when the store's profile 76 or the
// product's own flag says the product has a GTIN. Without one "SEM GTIN" from layout 4.00, "" before.
// A product code with no digit at all has no GTIN ("", whatever the layout).
std::string GTINDoProduto(const std::string& proCodigo, const std::string& proCodigoBar, bool temGTIN,
                          bool leiaute400);

// Builds the NFC-e of the current sale of Tdmv.cdsSaia (re-read first) into DUZaZIv1.NotasFiscais,
// numbered numeroNFCe; modoEmissao "S" (the document is going to be kept in off-line contingency)
// adds a cash entry of the sale's net value when the sale gave no payment entry. A sale's numeric
// code is drawn and written once, so that a rebuilt document keeps its access key.
// False when the build ended early: no server ("Sem Conexão com Servidor"), no item to send ("Cupom
// sem item a enviar"), or the numeric code could not be written; the note list is then empty.
// Raises ENFCeVenda for a sale that cannot make a valid document, and the model's and datasets'
// errors; the product field gets the focus in every case.
bool MontaNFCe(int numeroVenda, int64_t numeroNFCe, const std::string& modoEmissao);

}  // namespace checkout
