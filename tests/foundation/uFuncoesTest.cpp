// General routines: formats, rounding, filters, check digits, the scrambler, dataset checks.
#include "foundation/uFuncoes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"

namespace {

using namespace foundation::uFuncoes;
namespace rtl = platform::rtl;
namespace vcl = platform::vcl;

// Pins down the results that the general routines must give for formatting, rounding, text
// filtering, check digits, scrambling and dataset checks. Most tests walk a table of inputs and
// expected values. Those that open a message box register its answer before the call, read the
// caption from inside the box and close it with Return. Number and date formats are global, so the
// fixture sets them before each test; the scrambler test likewise installs its own key before
// using it.
class GeneralRoutines : public ::testing::Test {
 protected:
  // These globals decide the separators in the expected strings and the day-first reading of
  // dates. With other values "1.234,50" would no longer match.
  void SetUp() override {
    rtl::FormatSettings.DecimalSeparator = ',';
    rtl::FormatSettings.ThousandSeparator = '.';
    rtl::FormatSettings.DateSeparator = '/';
    rtl::FormatSettings.ShortDateFormat = "dd/mm/yyyy";
  }
};

TEST_F(GeneralRoutines, FormatsAndMasks) {
  // The less obvious rows: DataParaSQL puts the month first despite the dd/mm setting.
  // InteiroComZeros pads the digits and not the sign, so -7 at width 3 is "-007". CompletaTexto
  // keeps the left end of a text that is too long, and adds its whole filler once per missing
  // character: "AB" to 4 with "xy" gets two fillers and ends 6 long. TextoParaCodigos puts a space
  // after each character or code, and é becomes its single-byte code 233.
  struct Case {
    std::string got, expected;
  } cases[] = {
      {FormataValor(1234.5), "1.234,50"},
      {FormataValor(0), "0,00"},
      {FormataValor4(2.5), "2,5000"},
      {FormataQuantidade(1234567.8912), "1.234.567,891"},
      {FormataInteiro(42.4), "42"},
      {MascaraDecimais(0), "###,##0"},
      {MascaraDecimais(3), "###,##0.000"},
      {MascaraDecimais(4), "###,##0.0000"},
      {MascaraDecimais(7), "###,##0.00"},
      {MascaraDecimais(-1), "###,##0.00"},
      {InteiroComZeros(7, 3), "007"},
      {InteiroComZeros(1234, 2), "1234"},
      {InteiroComZeros(-7, 3), "-007"},
      {DataParaSQL(rtl::EncodeDate(2026, 3, 9)), "'03/09/2026'"},
      {CompletaTexto("12", "L", "0", 5), "00012"},
      {CompletaTexto("123456", "L", "0", 4), "1234"},
      {CompletaTexto("AB", "R", "-", 4), "AB--"},
      {CompletaTexto("AB", "R", "xy", 4), "ABxyxy"},
      {CompletaTexto("Ação", "R", ".", 6), "Ação.."},
      {TextoParaCodigos("a\"b'"), "a #34 b #39 "},
      {TextoParaCodigos("Z é`"), "Z   #233 #96 "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST_F(GeneralRoutines, RoundingAndTruncation) {
  // Halves go away from zero, so -2.5 gives -3. The decimal value as written counts, not its
  // binary neighbour: 2.675 is stored slightly below itself yet must round to 2.68, and 0.29 * 100
  // comes to 28.999999999999996 yet must truncate to 0.29, not 0.28.
  struct Case {
    double value;
    int decimals;
    double rounded, truncated;
  } cases[] = {
      {2.675, 2, 2.68, 2.67},    {-2.675, 2, -2.68, -2.67}, {2.5, 0, 3, 2},
      {-2.5, 0, -3, -2},         {0.29, 2, 0.29, 0.29},     {1.999, 2, 2.0, 1.99},
      {1.005, 2, 1.01, 1.0},     {300000.12345, 4, 300000.1235, 300000.1234},
      {0.0, 3, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " at " + std::to_string(c.decimals));
    EXPECT_DOUBLE_EQ(ArredondaDecimais(c.value, c.decimals), c.rounded);
    EXPECT_DOUBLE_EQ(ArredondaValor(c.value, c.decimals), c.rounded);
    EXPECT_DOUBLE_EQ(TruncaDecimais(c.value, c.decimals), c.truncated);
  }
  // Scaled by 10^4 this is 1e34, far beyond a 64-bit integer; the routine must raise rather than
  // return a wrapped value.
  EXPECT_THROW(TruncaDecimais(1e30, 4), rtl::EConvertError);
}

TEST_F(GeneralRoutines, TextFilters) {
  EXPECT_EQ(RemoveMascara("12.345.678/0001-90 1:2,3"), "12345678000190123");
  EXPECT_EQ(RemoveMascara("1, 2"), "12");
  EXPECT_EQ(RemovePonto("1.234.5"), "12345");
  EXPECT_EQ(PontoParaVirgula("1.5.2"), "1,5,2");
  // The two UTF-8 bytes of é must both go, leaving no stray byte between the digits.
  EXPECT_EQ(SoDigitos("a1é2-3"), "123");
  EXPECT_EQ(SoDigitosAnsi("x9y8"), "98");
  EXPECT_EQ(ApenasNumeros("(11) 98765-4321"), "11987654321");
  EXPECT_TRUE(TemNaoDigito("12a"));
  EXPECT_FALSE(TemNaoDigito("123"));
  // An empty text holds no non-digit, so a caller that needs a number has to test for empty
  // separately.
  EXPECT_FALSE(TemNaoDigito(""));
  // Letters with accents, the space, the apostrophe and braces stay, while æ is dropped along with
  // the symbols.
  EXPECT_EQ(RemoveSimbolos("a~`!@#$%^&*()_-+=|\\<>,.?/æ[]\";:b çé'{}"), "ab çé'{}");
  EXPECT_EQ(SeTexto(true, "A", "B"), "A");
  EXPECT_EQ(SeVariante(false, 1, 2), 2);
}

TEST_F(GeneralRoutines, CheckDigitsAndStates) {
  // The length without the mask picks the rule: 11 digits or 14, anything else is invalid. Eleven
  // ones pass because the weighted sums 54 and 65 both yield check digit 1.
  struct Case {
    const char* text;
    bool valid;
  } documents[] = {
      {"529.982.247-25", true}, {"52998224725", true},         {"52998224724", false},
      {"111.111.111-11", true}, {"11.222.333/0001-81", true},  {"11222333000182", false},
      {"1234567890", false},    {"", false},                   {"04.252.011/0001-10", true},
  };
  for (const Case& c : documents) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ValidaCpfCnpj(c.text), c.valid);
  }
  EXPECT_EQ(DigitoEAN8("1234567"), 0);
  // Weights alternate 3 and 1 from the left: 27+6+9+8+15+0+21 = 86, and 4 more reaches 90.
  EXPECT_EQ(DigitoEAN8("9638507"), 4);
  // Zero is also the answer for a non-digit or a wrong length, so it cannot be told apart from a
  // real check digit of 0, as for "1234567".
  EXPECT_EQ(DigitoEAN8("12345a7"), 0);
  EXPECT_EQ(DigitoEAN8("123456"), 0);
  EXPECT_EQ(DigitoEAN13("789100031550"), 7);
  // A full 13-digit code is accepted too: its first twelve digits sum to 89, which gives 1, the
  // same as its last digit.
  EXPECT_EQ(DigitoEAN13("4006381333931"), 1);
  EXPECT_EQ(DigitoEAN13("000000000000"), 0);
  EXPECT_THROW(DigitoEAN13("78910003155"), rtl::EConvertError);
  EXPECT_THROW(DigitoEAN13("78910003155X"), rtl::EConvertError);
  EXPECT_EQ(DigitoGTIN14("1789100031550"), "4");
  EXPECT_THROW(DigitoGTIN14("178910003155"), rtl::EConvertError);
  EXPECT_EQ(UFParaCodigoIBGE("CE"), "23");
  EXPECT_EQ(UFParaCodigoIBGE("DF"), "53");
  // The lookup is case-sensitive, and a text it does not find comes back unchanged.
  EXPECT_EQ(UFParaCodigoIBGE("ce"), "ce");
  EXPECT_EQ(UFParaCodigoIBGE("XX"), "XX");
}

TEST_F(GeneralRoutines, ValidaDataShowsTheMessageOnlyForBadDates) {
  EXPECT_TRUE(ValidaData("29/02/2024"));
  std::string shown;
  // Registered before the call because the box is modal: ValidaData does not return until it is
  // closed. The caption is copied while the form still exists.
  vcl::test::AnswerNextModal([&](vcl::TForm& form) {
    shown = static_cast<vcl::TLabel&>(*form.FindComponent("LTexto")).Caption();
    vcl::test::PressKey(form, vcl::VK_RETURN);
  });
  EXPECT_FALSE(ValidaData("30/02/2024"));
  EXPECT_EQ(shown, "DATA inválida");
}

TEST_F(GeneralRoutines, ScramblerRoundTripAndStoredForm) {
  DefineChaveCodifica("CHAVE DE TESTE 0123456789");
  // The accented text checks that length is counted in Windows-1252 bytes: 11 characters give 2 *
  // 11 + 2 = 24 hex digits, the extra two being the random start. The 60-character text runs past
  // the 25-character key.
  for (const std::string& plain : {std::string("masterkey"), std::string("a"), std::string("Senha Ç 123"), std::string(60, 'x')}) {
    SCOPED_TRACE(plain.size());
    std::string once = Codifica("C", plain);
    std::string twice = Codifica("C", plain);
    EXPECT_EQ(once.size(), 2 * rtl::Utf8ToWin1252(plain).size() + 2);
    EXPECT_EQ(Codifica("D", once), plain);
    EXPECT_EQ(Codifica("D", twice), plain);
  }
  // Different random starts: many scramblings of one text are not all equal.
  std::set<std::string> forms;
  for (int i = 0; i < 20; ++i) forms.insert(Codifica("C", "1234"));
  EXPECT_GT(forms.size(), 1u);
  // A stored form made by hand with start 0x10 and the key's first characters.
  // 'A' (65): (16 + 65) % 255 = 81 ^ 'C'(67) = 18 -> "12".
  EXPECT_EQ(Codifica("D", "1012"), "A");
  EXPECT_EQ(Codifica("X", "abc"), "");
  EXPECT_EQ(Codifica("C", ""), "");
  // One character is too short to hold even the two-digit start, so the result is empty; a
  // complete pair that is not hex raises instead.
  EXPECT_EQ(Codifica("D", "1"), "");
  EXPECT_THROW(Codifica("D", "10ZZ"), rtl::EConvertError);
  EXPECT_TRUE(SenhaConfere("abc", "abc"));
  EXPECT_FALSE(SenhaConfere("abc", "abd"));
  // A matching prefix is not enough; the lengths must agree as well.
  EXPECT_FALSE(SenhaConfere("abc", "abcd"));
  DefineChaveCodifica("");
}

TEST_F(GeneralRoutines, RandomNumbersStayInRange) {
  for (int i = 0; i < 1000; ++i) {
    int n = NumeroAleatorio();
    ASSERT_GE(n, 0);
    ASSERT_LE(n, 999998);
  }
}

// A sale dataset in memory with the state column.
platform::data::TClientDataSet& SaleWithState(platform::data::TClientDataSet& cds, int state) {
  // Closing and clearing the fields first lets a dataset be set up again. The caller's own object
  // is returned, with the posted record current, so the call can be nested in a check.
  cds.Close();
  cds.ClearFields();
  cds.AddFieldDef({.name = "SIT_CODIGO", .type = platform::data::TFieldType::ftInteger});
  cds.CreateDataSet();
  cds.Append();
  cds.FieldByName("SIT_CODIGO").SetAsInteger(state);
  cds.Post();
  return cds;
}

TEST_F(GeneralRoutines, DocumentChecksAndTheirMessages) {
  struct Case {
    int state;  // 0: dataset closed
    bool open, notCancelled;
    const char* openMessage;
    const char* cancelledMessage;
  } cases[] = {
      {0, false, false, "Nenhum registro selecionado ", "Nenhum registro selecionado "},
      {1, true, true, "", ""},
      {2, false, true, "DOCUMENTO está finalizado ", ""},
      {3, false, false, "DOCUMENTO está cancelado ", "DOCUMENTO está cancelado "},
      {9, false, true, "Nenhum registro selecionado ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    platform::data::TClientDataSet cds;
    if (c.state != 0) SaleWithState(cds, c.state);
    for (int check = 0; check < 2; ++check) {
      std::string expected = check == 0 ? c.openMessage : c.cancelledMessage;
      std::string shown;
      // An answer is registered only where a box is expected; one left unused would still be
      // waiting when a later box opens.
      if (!expected.empty())
        vcl::test::AnswerNextModal([&](vcl::TForm& form) {
          shown = static_cast<vcl::TLabel&>(*form.FindComponent("LTexto")).Caption();
          vcl::test::PressKey(form, vcl::VK_RETURN);
        });
      bool result = check == 0 ? ValidaDocumentoAberto(cds) : ValidaNaoCancelado(cds);
      EXPECT_EQ(result, check == 0 ? c.open : c.notCancelled);
      EXPECT_EQ(shown, expected);
    }
  }
  platform::data::TClientDataSet empty;
  vcl::test::AnswerNextModal([](vcl::TForm& form) { vcl::test::PressKey(form, vcl::VK_RETURN); });
  EXPECT_FALSE(ValidaRegistros(empty));
  platform::data::TClientDataSet one;
  EXPECT_TRUE(ValidaRegistros(SaleWithState(one, 1)));
}

TEST_F(GeneralRoutines, OrdenaGridOrdersByTheClickedColumnAndMarksItsTitle) {
  // Declared before the form, so it is destroyed after the grid that points to it.
  platform::data::TClientDataSet cds;
  cds.AddFieldDef({.name = "CLI_NOME", .type = platform::data::TFieldType::ftString, .size = 40});
  cds.AddFieldDef({.name = "VEN_OBS", .type = platform::data::TFieldType::ftMemo});
  cds.AddFieldDef({.name = "VEN_NUMERO", .type = platform::data::TFieldType::ftInteger});
  cds.CreateDataSet();
  for (auto [nome, numero] : {std::pair{"MARIA", 1}, {"ANA", 3}, {"JOSÉ", 2}}) {
    cds.Append();
    cds.FieldByName("CLI_NOME").SetAsString(nome);
    cds.FieldByName("VEN_NUMERO").SetAsInteger(numero);
    cds.Post();
  }
  vcl::TForm form(nullptr);
  auto* grid = new vcl::TDBGrid(&form);
  // The grid order differs from the field order on purpose of the check: grid column 0 is
  // VEN_NUMERO while field 0 is CLI_NOME, so the clicked index must be resolved through the grid.
  grid->AddColumn("VEN_NUMERO", "Nosso No.", 60);
  grid->AddColumn("CLI_NOME", "Cliente", 200);
  grid->AddColumn("VEN_OBS", "Obs", 100);
  grid->SetDataSet(&cds);
  grid->OnTitleClick = [&](vcl::TComponent*, int coluna) { OrdenaGrid(cds, *grid, coluna); };
  auto column = [&](int c) {
    std::string out;
    for (int r = 0; r < grid->RowCount(); ++r) out += grid->Cell(r, c) + " ";
    return out;
  };
  grid->OnTitleClick(grid, 1);
  EXPECT_EQ(column(1), "ANA JOSÉ MARIA ");
  EXPECT_EQ(grid->TitleColor(1), 0xFFBB77u);
  EXPECT_EQ(grid->TitleColor(0), vcl::clBtnFace);
  grid->OnTitleClick(grid, 0);
  EXPECT_EQ(column(0), "1 2 3 ");
  EXPECT_EQ(grid->TitleColor(0), 0xFFBB77u);
  EXPECT_EQ(grid->TitleColor(1), vcl::clBtnFace);
  // A memo column does not order: only the titles go back to the button face.
  grid->OnTitleClick(grid, 2);
  EXPECT_EQ(column(0), "1 2 3 ");
  for (int c = 0; c < 3; ++c) EXPECT_EQ(grid->TitleColor(c), vcl::clBtnFace);
  cds.Close();
  // A title can be clicked while the dataset is closed, and that must not raise.
  EXPECT_NO_THROW(OrdenaGrid(cds, *grid, 0));
}

}  // namespace
