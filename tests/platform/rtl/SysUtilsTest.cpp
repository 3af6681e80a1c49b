/*
 * Checks the conversions between numbers, money and text, then string handling, encodings and file
 * names, against literal results. Without explicit settings, numbers use a decimal comma and a
 * point for thousands; the invariant settings use a decimal point. Money is a 64-bit count of
 * ten-thousandths, which Raw and FromRaw expose, so exact results can be compared. The tests built
 * on the fixture run under a foreign C locale, entered before and left after each one.
 */
#include "platform/rtl/SysUtils.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/System.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"

namespace platform::rtl {
namespace {

TEST(FormatFloat, MasksOfTheProgram) {
  struct Case { const char* mask; double v; const char* expected; };
  // A 0 in the mask forces a digit and a # shows one only if needed. A comma left of the point
  // asks for grouping wherever it stands. Rounding follows the decimal digits: 2.675 is stored
  // slightly below that value, yet must give 2,68. A result that rounds to zero loses its minus,
  // and semicolons separate the forms for positive, negative and zero.
  const Case cases[] = {
      {"###,##0.00", 1234567.891, "1.234.567,89"},
      {"###,##0.00", 0, "0,00"},
      {"###,##0.00", -1234.5, "-1.234,50"},
      {"###,##0.00", 2.675, "2,68"},
      {"###,##0.00", -0.001, "0,00"},
      {"#,##0.00", 999.995, "1.000,00"},
      {",0.00", 12345.6, "12.345,60"},
      {"0.00", 0.5, "0,50"},
      {"0.00", 1234.5, "1234,50"},
      {"0.0000", 1.23456, "1,2346"},
      {"###,##0.000", 1.0005, "1,001"},
      {"##0.000", 0.1234, "0,123"},
      {"0000", 7, "0007"},
      {"0000", 12345, "12345"},
      {"00", 3.5, "04"},
      {"##0", 0, "0"},
      {"#", 0, ""},
      {"0.##", 5, "5"},
      {"0.##", 5.1, "5,1"},
      {"000,000,000", 123456789, "123.456.789"},
      {"000,000,000", 1234, "000.001.234"},
      {"###,###,###,##0.0000", 9876543210.12345, "9.876.543.210,1235"},
      {"\"R$ \"#,##0.00", 5, "R$ 5,00"},
      {"0.00;(0.00)", -3, "(3,00)"},
      {"0.00;-0.00;'zero'", 0, "zero"},
      {"00-00", 1234, "12-34"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mask << " " << c.v);
    EXPECT_EQ(FormatFloat(c.mask, c.v), c.expected);
  }
  EXPECT_EQ(FormatFloat("0.00", 1.5, TFormatSettings::Invariant()), "1.50");
  EXPECT_EQ(FormatCurr("###,##0.00", Currency::FromRaw(-12345678)), "-1.234,57");
  // Raw 5 is 0.0005, so the fourth decimal is the last one money can hold.
  EXPECT_EQ(FormatCurr("0.0000", Currency::FromRaw(5)), "0,0005");
}

// Money is written straight from the fixed point for plain masks: the result must be the one of
// the general form, with halves away from zero, signs of values that round to zero and sections.
TEST(FormatFloat, MoneyAsTheGeneralForm) {
  // With two decimals, raw 49 is 0.0049 and rounds to 0,00, while 50 is exactly half and goes away
  // from zero to 0,01. A value that rounds to zero takes the third section if there is one;
  // without it, -49 stays in the negative section and gives (0,00). An empty negative section
  // falls back to the first with a minus. INT64_MIN has no positive counterpart in 64 signed bits,
  // so its size cannot come from plain negation.
  struct Case { const char* mask; int64_t raw; const char* expected; };
  const Case cases[] = {
      {"0.00", 49, "0,00"},
      {"0.00", 50, "0,01"},
      {"0.00", -49, "0,00"},
      {"0.00", -50, "-0,01"},
      {"0.000", 99995, "10,000"},
      {"0", -5000, "-1"},
      {"0", 4999, "0"},
      {"#", 4999, ""},
      {".00", 5000, ",50"},
      {"000.0", 123456, "012,3"},
      {"0.0000", INT64_MIN, "-922337203685477,5808"},
      {"0.00", INT64_MAX, "922337203685477,58"},
      {"0.00;(0.00)", -49, "(0,00)"},
      {"0.00;(0.00);'zero'", -49, "zero"},
      {"0.00;;'zero'", 40, "zero"},
      {"0.00;", -12345, "-1,23"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mask << " " << c.raw);
    EXPECT_EQ(FormatCurr(c.mask, Currency::FromRaw(c.raw)), c.expected);
  }
  // More masks than are kept parsed, in turns, against the form for doubles (exact up to 15 digits).
  const char* masks[] = {"0.00", "0.000", "0.0000", "0", "#", "#0", "00000", ".00", "#0.0", "0.00;(0.00)",
                         "0.00;;'z'", "#,##0.00", "0.0#", "'R$'0.00", "0.00 x", "000.0", "#.####", "0.0;-0.0;0"};
  const int64_t raws[] = {0, 1, -1, 4, 5, -5, 49, 50, -50, 99, 12345, -12345, 99995, -99995, 123456789012, -5000};
  // The second turn comes back to masks that the others may have pushed out of the store, so a
  // mask parsed again, or mixed up with another, would show.
  for (int turn = 0; turn < 2; ++turn)
    for (const char* m : masks)
      for (int64_t raw : raws) {
        SCOPED_TRACE(testing::Message() << m << " " << raw);
        // Dividing by 10000 turns the raw count into the value. The largest one here has twelve
        // digits, well inside what a double keeps.
        EXPECT_EQ(FormatCurr(m, Currency::FromRaw(raw)), FormatFloat(m, static_cast<double>(raw) / 10000));
      }
}

// The machine's locale must not change what the program writes or reads: these run under a
// locale whose decimal separator is a comma, compiled for the test.
class NumberText : public testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    // A fatal failure here skips the test body, so no test passes under a locale that was never
    // entered.
    ASSERT_TRUE(testsupport::EnterCommaLocale(reason)) << reason;  // the C library now writes a comma
  }
  // The locale belongs to the whole process and would otherwise reach the tests that follow. This
  // also runs when SetUp fails.
  void TearDown() override { testsupport::LeaveCommaLocale(); }
};

TEST_F(NumberText, FloatToStrAndBack) {
  struct Case { double v; const char* text; };
  const Case cases[] = {
      {0, "0"}, {12.5, "12,5"}, {-0.0001, "-0,0001"}, {4, "4"}, {0.1 + 0.2, "0,3"},
      {1e20, "1E20"}, {1.5e-7, "1,5E-7"}, {123456789012345.0, "123456789012345"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToStr(c.v), c.text);
    // The text keeps fifteen significant digits, so 0.30000000000000004 is written as 0,3 and
    // reads back as 0.3; the expected value is switched for that case.
    EXPECT_DOUBLE_EQ(StrToFloat(c.text), c.v == 0.1 + 0.2 ? 0.3 : c.v);
  }
  EXPECT_DOUBLE_EQ(StrToFloat(" 1,5 "), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloat("1.5", TFormatSettings::Invariant()), 1.5);
  EXPECT_EQ(FloatToStr(12.5, TFormatSettings::Invariant()), "12.5");
  EXPECT_EQ(FormatFloat("0.00", 1234.5, TFormatSettings::Invariant()), "1234.50");
  EXPECT_EQ(FormatFloat("###,##0.00", 1234.5), "1.234,50");
  EXPECT_DOUBLE_EQ(StrToFloatDef("1.5", -1), -1);  // the point is not the decimal separator
  EXPECT_DOUBLE_EQ(StrToFloatDef("", 7), 7);
  EXPECT_RAISES(StrToFloat("1,2,3"), EConvertError, "'1,2,3' não é um valor de ponto flutuante válido");
  EXPECT_RAISES(StrToFloat("abc"), EConvertError, "'abc' não é um valor de ponto flutuante válido");
}

TEST_F(NumberText, Integers) {
  EXPECT_EQ(StrToInt(" 42"), 42);
  EXPECT_EQ(StrToInt("-7"), -7);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt("0x10"), 16);
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToIntDef("12a", -1), -1);
  // One more than the largest 32-bit integer: refused, not wrapped to a negative number.
  EXPECT_EQ(StrToIntDef("2147483648", -1), -1);
  EXPECT_EQ(StrToIntDef("", 3), 3);
  // Blanks around a number are accepted, blanks inside it are not.
  EXPECT_RAISES(StrToInt("1 2"), EConvertError, "'1 2' não é um valor inteiro válido");
  EXPECT_EQ(IntToStr(-12), "-12");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
}

TEST_F(NumberText, CurrencyText) {
  EXPECT_EQ(CurrToStr(Currency::FromRaw(15000)), "1,5");
  EXPECT_EQ(CurrToStr(Currency::FromRaw(-1)), "-0,0001");
  EXPECT_EQ(CurrToStr(Currency::FromRaw(0)), "0");
  EXPECT_EQ(StrToCurr("1234,56785").Raw(), 12345679);  // rounded at the fifth decimal
  // This is half of the smallest unit, and halves go away from zero on the negative side too.
  EXPECT_EQ(StrToCurr("-0,00005").Raw(), -1);
  EXPECT_EQ(StrToCurr("0,29").Raw(), 2900);
  EXPECT_EQ(StrToCurr("10.05", TFormatSettings::Invariant()).Raw(), 100500);
  EXPECT_EQ(StrToCurrDef("x", Currency(9)).Raw(), 90000);
  // Too large for the 64-bit count once multiplied by 10000, and reported with the same error as
  // malformed text.
  EXPECT_RAISES(StrToCurr("99999999999999999"), EConvertError,
                "'99999999999999999' não é um valor de ponto flutuante válido");
}

TEST_F(NumberText, CurrencyFromEveryShapeOfNumber) {
  // The limit applies to the scaled value: 922337203685478 times 10000 is 9223372036854780000,
  // just above the 64-bit maximum. Leading zeros do not count towards it, and a long run of nines
  // after the comma carries into the whole part, giving 2.
  struct Case { const char* text; bool ok; int64_t raw; };
  const Case cases[] = {
      {"0", true, 0}, {"+5", true, 50000}, {"-0,0000", true, 0}, {",5", true, 5000}, {"5,", true, 50000},
      {" 12,3456\t", true, 123456}, {"-12,3", true, -123000}, {"0,0001", true, 1},
      {"00000000000000000012,5", true, 125000}, {"12345678901234,9999", true, 123456789012349999},
      {"123456789012345,5", true, 1234567890123455000}, {"1,23456", true, 12346}, {"1e2", true, 1000000},
      {"1,5E-1", true, 1500}, {"", false, 0}, {",", false, 0}, {"-", false, 0}, {"1,2,3", false, 0},
      {"1.5", false, 0}, {"1 5", false, 0}, {"--1", false, 0}, {"922337203685478", false, 0},
      // more digits than a signed 64-bit integer holds, before and after the separator
      {"1234567890123456789012,5", false, 0}, {"-99999999999999999999999", false, 0},
      {"1,99999999999999999999", true, 20000}, {"0000000000000000000000001", true, 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A start value that no case produces, so the check below shows that refused text leaves the
    // caller's variable alone.
    Currency v = Currency::FromRaw(-7);
    EXPECT_EQ(TryStrToCurr(c.text, v), c.ok);
    EXPECT_EQ(v.Raw(), c.ok ? c.raw : -7);
  }
}

TEST(Text, CaseInsensitiveEqualityOfAsciiAndAccentedTexts) {
  struct Case { const char* a; const char* b; bool igual; };
  const Case cases[] = {
      {"", "", true},        {"x", "X", true},       {"a", "b", false},        {"abc", "ab", false},
      {"ab", "abç", false},  {"AÇ", "aç", true},     {"ção", "ÇÃO", true},     {"Ç", "C", false},
      {"aÇb", "AçB", true},  {"aÇb", "AçC", false},  {"ab\xFF", "AB\xFF", true}, {"\xC3", "\xC3\xA7", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(AnsiSameText(c.a, c.b), c.igual);
    // Asked both ways round because the texts can differ in length, and compared with the ordering
    // function so that the two cannot disagree on what is equal.
    EXPECT_EQ(AnsiSameText(c.b, c.a), c.igual);
    EXPECT_EQ(AnsiSameText(c.a, c.b), AnsiCompareText(c.a, c.b) == 0);
  }
}

TEST(Text, Utf8CheckedAtEveryPositionOfALongText) {
  // Moving the sequence through twenty offsets puts it at the start, at the end and across the
  // border of any block up to that size, in case the check takes several bytes at a time.
  for (std::size_t k = 0; k < 20; ++k) {
    SCOPED_TRACE(k);
    const std::string antes(k, 'a'), depois(11, 'b');
    EXPECT_TRUE(IsValidUtf8(antes + "ç" + depois));
    EXPECT_TRUE(IsValidUtf8(antes + "\xF0\x9F\x98\x80" + depois));
    EXPECT_FALSE(IsValidUtf8(antes + "\xC0\xAF" + depois));
    EXPECT_FALSE(IsValidUtf8(antes + "\xE7" + depois));
    EXPECT_FALSE(IsValidUtf8(antes + "\xE2\x82"));
  }
}

TEST(Text, ByCharacterNotByte) {
  const std::string s = "Ação São";
  // Eight characters in eleven bytes, so a function that counted bytes would fail on the lines
  // below. Positions start at 1.
  EXPECT_EQ(Length(s), 8);
  EXPECT_EQ(Copy(s, 2, 3), "ção");
  // A start of 0 counts as 1. A count past the end is cut to what is there, and a start past the
  // end gives an empty text.
  EXPECT_EQ(Copy(s, 0, 1), "A");
  EXPECT_EQ(Copy(s, 7, 100), "ão");
  EXPECT_EQ(Copy(s, 9, 1), "");
  EXPECT_EQ(Pos("São", s), 6);
  EXPECT_EQ(Pos("ão", s, 4), 7);
  EXPECT_EQ(Pos("x", s), 0);
  std::string t = s;
  Delete(t, 2, 3);
  EXPECT_EQ(t, "A São");
  Insert("çã", t, 2);
  EXPECT_EQ(t, "Açã São");
  EXPECT_EQ(StringOfChar('-', 3), "---");
  EXPECT_EQ(StringOfChar("é", 2), "éé");
  EXPECT_EQ(LeftStr(s, 2), "Aç");
  EXPECT_EQ(RightStr(s, 2), "ão");
  EXPECT_EQ(ReverseString("açã"), "ãça");
  EXPECT_EQ(PadLeft("ção", 5, '0'), "00ção");
  EXPECT_EQ(PadRight("ção", 5), "ção  ");
  // Padding to less than the text's length cuts it.
  EXPECT_EQ(PadRight("ação", 2), "aç");
  // Three fill characters cannot be shared evenly; the extra one goes to the right.
  EXPECT_EQ(PadCenter("ab", 5, '*'), "*ab**");
}

TEST(Text, XmlReferences) {
  EXPECT_EQ(EscaparXml("a&b<c>\"d\"'\r\nç"), "a&amp;b&lt;c&gt;&quot;d&quot;'\r\nç");
  // XML parsers turn a literal carriage return into a line feed, so it survives only as a
  // reference, which the second argument asks for.
  EXPECT_EQ(EscaparXml("l1\rl2", true), "l1&#13;l2");
}

TEST(Text, CaseTrimQuoteReplace) {
  // The capitals of ÿ and œ do not lie at the fixed distance that holds for ç and ã, so they need
  // their own mapping.
  EXPECT_EQ(AnsiUpperCase("ação é ÿ ñ œ"), "AÇÃO É Ÿ Ñ Œ");
  EXPECT_EQ(AnsiLowerCase("AÇÃO É"), "ação é");
  EXPECT_EQ(UpperCase("ação"), "AçãO");  // ASCII letters only
  EXPECT_TRUE(AnsiSameText("JOÃO", "joão"));
  EXPECT_FALSE(SameText("JOÃO", "joão"));
  EXPECT_TRUE(SameText("Abc", "aBC"));
  EXPECT_EQ(Trim("\t  a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim("\xC2\xA0x"), "\xC2\xA0x");  // a no-break space is not a blank byte
  EXPECT_EQ(QuotedStr("D'Ávila"), "'D''Ávila'");
  EXPECT_EQ(StringReplace("a.b.c", ".", ","), "a,b.c");
  EXPECT_EQ(StringReplace("a.b.c", ".", ",", rfReplaceAll), "a,b,c");
  EXPECT_EQ(StringReplace("Ação AÇÃO", "ação", "x", rfReplaceAll | rfIgnoreCase), "x x");
  // An empty search text matches nothing and must not loop.
  EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
  EXPECT_TRUE(ContainsText("Cartão de Crédito", "CRÉDITO"));
  // The index counts from 0, unlike the character positions above.
  EXPECT_EQ(AnsiIndexText("nfce", {"SAT", "NFCE", "MFE"}), 1);
}

TEST(Text, Windows1252) {
  const std::string utf8 = "Ação € “x” ÿ";
  std::string ansi = Utf8ToWin1252(utf8);
  EXPECT_EQ(ansi, "A\xE7\xE3o \x80 \x93x\x94 \xFF");
  EXPECT_EQ(Win1252ToUtf8(ansi), utf8);
  // One question mark for each character that has no equivalent, not for each of its three bytes.
  EXPECT_EQ(Utf8ToWin1252("日本"), "??");
  // The literal is split because a hexadecimal escape would also take the b as a digit.
  EXPECT_EQ(Utf8ToWin1252("a\xFF" "b"), "a?b");
  EXPECT_EQ(Win1252ToUtf8("\x81"), "\xC2\x81");  // unassigned byte kept as C1 control
  EXPECT_EQ(Utf8ToWin1252("\xC2\x81"), "\x81");
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_FALSE(IsValidUtf8(ansi));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));        // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));    // surrogate
  EXPECT_FALSE(IsValidUtf8("\xE2\x82"));        // cut short
}

TEST(FileNames, Parts) {
  EXPECT_EQ(ExtractFilePath("/a/b/c.ini"), "/a/b/");
  EXPECT_EQ(ExtractFileDir("/a/b/c.ini"), "/a/b");
  EXPECT_EQ(ExtractFileName("/a/b/c.ini"), "c.ini");
  // A dot in a folder name does not start an extension.
  EXPECT_EQ(ExtractFileExt("/a/b.d/c"), "");
  // With no extension to replace, the new text is appended exactly as given, without a dot.
  EXPECT_EQ(ChangeFileExt("/a/exec/Lumivendo-e", "NFCe.ini"), "/a/exec/Lumivendo-eNFCe.ini");
  EXPECT_EQ(ChangeFileExt("/a/x.exe", ".ini"), "/a/x.ini");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
}

}  // namespace
}  // namespace platform::rtl
