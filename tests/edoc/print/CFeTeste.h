// CF-e documents signed by the emulated SAT device, for the extract tests: a sale and its
// cancellation, made once per test program.
#pragma once

#include <string>

#include "edoc/sat/TCFe.h"
#include "edoc/sat/TCFeCanc.h"

namespace printtest {

struct TCFeEmitidos {
  std::string venda;         // the device's CF-e
  std::string cancelamento;  // the device's cancellation CF-e of it
};

// A sale of three items (two of 2 x 5.00 with a discount and approximate taxes, one of 2.5 kg), a
// subtotal discount, a consumer by CPF with a name, a delivery address, the taxpayer's note in two
// lines, cash and a credit card, with change; then its cancellation.
const TCFeEmitidos& CFeEmitidos();

// The QR content of an extract as the layout defines it, built here on its own.
std::string ConteudoQRCode(const std::string& chave, double dataHora, long long centavos, const std::string& documento,
                           const std::string& assinatura);

}  // namespace printtest
