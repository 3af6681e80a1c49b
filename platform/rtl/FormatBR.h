// Brazilian number and document texts, whatever the program's format settings say.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/Currency.h"

namespace platform::rtl {

// The value through a FormatFloat mask with "," as decimal and "." as thousands separator:
// FormataRealBR(1234.5) = "1.234,50".
std::string FormataRealBR(double valor, std::string_view mascara = ",0.00");
std::string FormataRealBR(Currency valor, std::string_view mascara = ",0.00");
// Mask of a number of decimals with thousands grouping: 0 -> ",0", 3 -> ",0.000".
std::string MascaraCasasDecimais(int casas);
// Digits only; empty stays empty; 14 digits in the CNPJ mask 99.999.999/9999-99, fewer than 14
// zero-padded to 11 in the CPF mask 999.999.999-99; more than 14 digits as they stand.
std::string FormataCNPJouCPF(std::string_view documento);
// 99999-999; 0 (no CEP) gives "".
std::string FormataCEP(int cep);
// The digits as (99)99999-9999, (99)9999-9999, 99999-9999 or 9999-9999 by their count; other
// counts as the digits stand.
std::string FormataFone(std::string_view fone);
// A state registration in the mask of its state (two letters); a value that is not all digits
// ("ISENTO"), or whose digits do not fit the state's mask, is returned trimmed as it stands.
std::string FormataIE(std::string_view ie, std::string_view uf);

}  // namespace platform::rtl
