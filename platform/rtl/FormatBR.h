// Brazilian number and document texts, whatever the program's format settings say.
#pragma once

#include <string>
#include <string_view>

namespace platform::rtl {

// The value through a FormatFloat mask with "," as decimal and "." as thousands separator:
// FormataRealBR(1234.5) = "1.234,50".
std::string FormataRealBR(double valor, std::string_view mascara = ",0.00");
// Mask of a number of decimals with thousands grouping: 0 -> ",0", 3 -> ",0.000".
std::string MascaraCasasDecimais(int casas);
// Digits only; empty stays empty; 14 digits in the CNPJ mask 99.999.999/9999-99, fewer than 14
// zero-padded to 11 in the CPF mask 999.999.999-99; more than 14 digits as they stand.
std::string FormataCNPJouCPF(std::string_view documento);

}  // namespace platform::rtl
