/*
 * Tables of input, width and expected text drive the wrapping and spreading functions; plain
 * comparisons cover the conversion of line breaks. The tests need no fixture and share no state,
 * so a new case is just another row. Expected breaks are CRLF both where the input had a break and
 * where wrapping adds one.
 */
#include "platform/rtl/TextoColunas.h"

#include <gtest/gtest.h>

using platform::rtl::EspacarColunas;
using platform::rtl::NormalizarQuebras;
using platform::rtl::QuebrarLinhas;

TEST(TextoColunas, WrappingAtBlanksKeepsLineBreaksAndCutsLongWords) {
  struct Caso {
    const char* texto;
    int colunas;
    const char* esperado;
  } casos[] = {
      {"", 10, ""},
      {"curto", 10, "curto"},
      {"exatamente", 10, "exatamente"},
      {"uma frase que quebra", 10, "uma frase\r\nque quebra"},
      // The blank right after a full line is where it breaks.
      {"abcde fghij", 5, "abcde\r\nfghij"},
      {"palavragrandedemais aqui", 8, "palavrag\r\nrandedem\r\nais aqui"},
      {"a\r\nb\nc\rd", 5, "a\r\nb\r\nc\r\nd"},
      {"linha um;\r\n\r\nfim", 20, "linha um;\r\n\r\nfim"},
      // Characters, not bytes; tags count.
      {"ação çãõ é", 4, "ação\r\nçãõ\r\né"},
      {"<n>NOME</n> CNPJ", 11, "<n>NOME</n>\r\nCNPJ"},
      {"  dois  blancos", 40, "  dois  blancos"},
  };
  for (const auto& c : casos) {
    // The input text labels a failure, since the rows share one EXPECT_EQ.
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(QuebrarLinhas(c.texto, c.colunas), c.esperado);
  }
}

TEST(TextoColunas, SpreadingOverColumnsSharesTheFreeSpaceAndGivesTheLastSeparatorsMore) {
  // The padding fills the width exactly: "Total|10,00" at 16 has 10 characters of text, leaving 6
  // blanks for its one separator. Without a separator the blanks go to the end, so the 13
  // characters of "sem separador" get 3.
  struct Caso {
    const char* texto;
    int colunas;
    const char* esperado;
  } casos[] = {
      {"Total|10,00", 16, "Total      10,00"},
      {"  Total|10,00  ", 16, "Total      10,00"},
      // 7 free columns over 2 separators: 3 then 4.
      {"a|b|c", 10, "a   b    c"},
      {"a|b|c|d", 10, "a  b  c  d"},
      {"sem separador", 16, "sem separador   "},
      // Cut to the width first, separators counted.
      {"#|Código|Descrição", 12, "# Código Des"},
      {"ç|ã", 5, "ç   ã"},
      {"", 3, "   "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(EspacarColunas(c.texto, c.colunas), c.esperado);
  }
}

TEST(TextoColunas, LineBreaksBecomeCRLF) {
  EXPECT_EQ(NormalizarQuebras("a\rb\nc\r\nd"), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(NormalizarQuebras("sem"), "sem");
}
