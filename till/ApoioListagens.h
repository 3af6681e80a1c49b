// What the till listings share: the release that opens them, the store and user codes typed by the
// operator, and the way they print dates and money.
#pragma once

#include <string>

#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"

namespace till::listagem {

// The release of the listings (right 164) after the selling-only check of profile 103; a refusal
// tells the operator ("PDV configurado somente para venda", "Operação não autorizada") and gives
// false.
bool LiberaListagem();

// A typed store or user code as a whole number; otherwise the message in the message box and false.
bool CodigoValido(const std::string& texto, int& codigo, const std::string& mensagem);
// Tdma.cdsLoja on the store's row; false when it has none.
bool LocalizaLoja(int codigo);
// The nickname of a user of Tdma.cdsUsua; false when there is no such user. Its current row stays.
bool LocalizaUsuario(int codigo, std::string& apelido);

// Now on the main screen's clock (TfPrincipal::Relogio, else the machine's).
platform::rtl::TDateTime Agora();
// "dd/mm/yyyy" and "dd/mm/yyyy hh:nn:ss", and money as "###,##0.00" with "," for decimals and "." for
// thousands, whatever the machine's settings.
std::string DataImpressa(platform::rtl::TDateTime data);
std::string DataHoraImpressa(platform::rtl::TDateTime data);
std::string Dinheiro(platform::rtl::Currency valor);
// The text cut to the width keeping its first characters, filled with blanks on the left up to it.
std::string Coluna(int largura, const std::string& texto);

}  // namespace till::listagem
