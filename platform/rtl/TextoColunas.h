// Receipt texts laid out over a number of columns. A column holds one character (a UTF-8 code point);
// whatever the text holds counts, formatting tags included.
#pragma once

#include <string>
#include <string_view>

namespace platform::rtl {

// Lines of at most colunas characters, broken at blanks (the blank where a line breaks is dropped);
// the text's own line breaks (CR LF, LF or a lone CR) are kept; a word longer than a line is cut.
// Lines are joined with CR LF.
std::string QuebrarLinhas(std::string_view texto, int colunas);

// One line of exactly colunas characters: the text trimmed and cut to colunas, then every separator
// widened into blanks. The free space is shared equally; when it does not divide evenly the last
// separators get one blank more. A text without separator is filled with blanks on the right.
std::string EspacarColunas(std::string_view texto, int colunas, char separador = '|');

// Lone CRs and LFs made CR LF.
std::string NormalizarQuebras(std::string_view texto);

}  // namespace platform::rtl
