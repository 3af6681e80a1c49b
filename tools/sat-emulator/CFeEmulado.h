// What the emulated device does with a CF-e: validates the application's XML against the official
// schema of its layout version and the device's own rules, completes it (key, numbering, item
// values, totals, change, emitter) and signs it; the same for the cancellation of the last sale.
// Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/SysUtils.h"
#include "tools/sat-emulator/AssinadorSAT.h"

namespace satemulador {

// The device's own data, as its activation and association left them.
struct DadosSAT {
  int cUF = 0;
  std::string cnpjContribuinte;   // the activated emitter
  std::string cnpjValue;          // software house + emitter, as associated
  std::string signAC;             // the associated signature
  int nserieSAT = 0;
  int tpAmb = 2;                  // a device of tests
  std::string pastaSchemas;       // the official schemas and error tables
  // The emitter's name and address the device knows from its activation.
  std::string xNome = "CONTRIBUINTE EMULADO LTDA";
  std::string xFant = "LOJA EMULADA";
  std::string xLgr = "RUA DO EMULADOR";
  std::string nro = "100";
  std::string xBairro = "CENTRO";
  std::string xMun = "SAO PAULO";
  std::string CEP = "01001000";
};

// A document the device issued, or why it refused one.
struct DocumentoEmitido {
  int erro = 0;             // code of the official table when refused (1999 unidentified)
  std::string detalhe;      // the reason, for the device's log
  std::string xml;          // the signed CF-e
  std::string chave;        // 44 digits
  std::string timestamp;    // emission, YYYYMMDDhhmmss
  std::string vCFe;         // total as written
  std::string cpfCnpj;      // the buyer's document, or empty
  std::string assinaturaQRCODE;
};

// The sale numbered nCFe at `agora`.
DocumentoEmitido EmitirVenda(std::string_view dadosVenda, const DadosSAT& sat, int nCFe, platform::rtl::TDateTime agora,
                             const AssinadorSAT& assinador);
// The cancellation (numbered nCFe) of the signed sale xmlVenda whose key is chaveVenda.
DocumentoEmitido CancelarVenda(std::string_view dadosCancelamento, std::string_view xmlVenda,
                               const std::string& chaveVenda, const DadosSAT& sat, int nCFe,
                               platform::rtl::TDateTime agora, const AssinadorSAT& assinador);

// The check digit of the first 43 digits of an access key (modulo 11, weights 2 to 9).
int DigitoChave(std::string_view chave43);
// A CNPJ of 14 digits with both check digits right.
bool CNPJValido(std::string_view cnpj);

}  // namespace satemulador
