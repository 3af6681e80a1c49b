// Run-time routines of the design's system unit: text, numbers and their text forms, dates and
// times, file names. Text is UTF-8; character routines count code points. Number and date texts
// follow FormatSettings (decimal comma, as the program fixes at start), never the C locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/rtl/Currency.h"
#include "platform/rtl/Exception.h"

namespace platform::rtl {

// Days since 1899-12-30 with the time of day as fraction. Before that day the integer part counts
// back and the fraction still runs forward (-1.25 is 1899-12-29 06:00).
using TDateTime = double;

struct TFormatSettings {
  char DecimalSeparator = ',';
  char ThousandSeparator = '.';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  int TwoDigitYearCenturyWindow = 50;
  std::string ShortMonthNames[12] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                     "jul", "ago", "set", "out", "nov", "dez"};
  std::string LongMonthNames[12] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                    "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
  std::string ShortDayNames[7] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
  std::string LongDayNames[7] = {"domingo", "segunda-feira", "terça-feira", "quarta-feira",
                                 "quinta-feira", "sexta-feira", "sábado"};

  // Point as decimal separator, no thousands separator: numbers written into SQL text or XML.
  // One shared constant object; copy it to change a field.
  static const TFormatSettings& Invariant();
};

// The program-wide settings; the start-up code may change them (one thread).
extern TFormatSettings FormatSettings;

// ---- text ----
// Removes characters up to blank (control characters and space) from both ends / one end.
// The system's text for an errno value: the one translation of errno into words.
std::string SysErrorMessage(int errorCode);
// A call to the system that failed; ErrorCode() is its errno value.
class EOSError : public Exception {
 public:
  EOSError(const std::string& message, int errorCode) : Exception(message), errorCode_(errorCode) {}
  int ErrorCode() const { return errorCode_; }

 private:
  int errorCode_;
};
// Raises E(context + ": " + SysErrorMessage(errorCode)); E takes the text, or the text and the code.
template <class E = EOSError>
[[noreturn]] void RaiseLastOSError(const std::string& context, int errorCode) {
  if constexpr (std::is_constructible_v<E, std::string, int>) {
    throw E(context + ": " + SysErrorMessage(errorCode), errorCode);
  } else {
    throw E(context + ": " + SysErrorMessage(errorCode));
  }
}

std::string Trim(std::string_view s);
std::string_view TrimView(std::string_view s);  // the same without a copy
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// ASCII letters only, as the design's UpperCase/LowerCase.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Accented letters too (Latin-1 and Latin Extended-A: "ação" -> "AÇÃO").
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);  // ASCII case-insensitive
int CompareText(std::string_view a, std::string_view b);
int CompareStr(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);  // accent-aware case-insensitive
int AnsiCompareText(std::string_view a, std::string_view b);
// 'text' with inner apostrophes doubled.
std::string QuotedStr(std::string_view s);
std::string AnsiQuotedStr(std::string_view s, char quote);

enum class TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
struct TReplaceFlags {
  bool ReplaceAll = false;
  bool IgnoreCase = false;
  constexpr TReplaceFlags() = default;
  constexpr TReplaceFlags(TReplaceFlag f)  // NOLINT: implicit, like a one-element set
      : ReplaceAll(f == TReplaceFlag::rfReplaceAll), IgnoreCase(f == TReplaceFlag::rfIgnoreCase) {}
  friend constexpr TReplaceFlags operator|(TReplaceFlags a, TReplaceFlags b) {
    TReplaceFlags r;
    r.ReplaceAll = a.ReplaceAll || b.ReplaceAll;
    r.IgnoreCase = a.IgnoreCase || b.IgnoreCase;
    return r;
  }
};
constexpr TReplaceFlags operator|(TReplaceFlag a, TReplaceFlag b) { return TReplaceFlags(a) | TReplaceFlags(b); }
inline constexpr TReplaceFlag rfReplaceAll = TReplaceFlag::rfReplaceAll;
inline constexpr TReplaceFlag rfIgnoreCase = TReplaceFlag::rfIgnoreCase;
std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags = {});

// ---- integers ----
std::string IntToStr(int64_t v);
std::string IntToHex(int64_t v, int digits);
// Decimal (blanks before allowed, sign) or hexadecimal with "$" or "0x". Raise EConvertError
// "'<text>' não é um valor inteiro válido" for any other text or one out of range.
int StrToInt(std::string_view s);
int64_t StrToInt64(std::string_view s);
int StrToIntDef(std::string_view s, int def);
int64_t StrToInt64Def(std::string_view s, int64_t def);
bool TryStrToInt(std::string_view s, int& v);
bool TryStrToInt64(std::string_view s, int64_t& v);

// ---- floating point and money ----
// At most 15 significant digits, no thousands separator, exponent form for very large or small values.
std::string FloatToStr(double v, const TFormatSettings& fs = FormatSettings);
// The decimal separator of fs (blanks around allowed, optional exponent). Raise EConvertError
// "'<text>' não é um valor de ponto flutuante válido".
double StrToFloat(std::string_view s, const TFormatSettings& fs = FormatSettings);
double StrToFloatDef(std::string_view s, double def, const TFormatSettings& fs = FormatSettings);
bool TryStrToFloat(std::string_view s, double& v, const TFormatSettings& fs = FormatSettings);
// Up to 4 decimals, trailing zeros dropped ("1,5").
std::string CurrToStr(Currency v, const TFormatSettings& fs = FormatSettings);
// Exact decimal reading, rounded half away from zero to 4 decimals; errors as StrToFloat.
Currency StrToCurr(std::string_view s, const TFormatSettings& fs = FormatSettings);
Currency StrToCurrDef(std::string_view s, Currency def, const TFormatSettings& fs = FormatSettings);
bool TryStrToCurr(std::string_view s, Currency& v, const TFormatSettings& fs = FormatSettings);
// Picture masks: "0" digit, "#" optional digit, "." decimal point, "," thousands grouping,
// "..."/'...' literals, up to three sections positive;negative;zero. Halves round away from zero
// (after writing doubles with 15 significant digits, so 2.675 shows as 2,68).
std::string FormatFloat(std::string_view mask, double v, const TFormatSettings& fs = FormatSettings);
std::string FormatCurr(std::string_view mask, Currency v, const TFormatSettings& fs = FormatSettings);

// ---- dates and times ----
// Raise EConvertError "Argumento inválido para codificar data" / "... hora" on invalid parts.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
void DecodeDate(TDateTime date, int& year, int& month, int& day);
void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec);
// Local time of the machine.
TDateTime Now();
TDateTime Date();
TDateTime Time();
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime date);
bool IsLeapYear(int year);
int MonthDays(int year, int month);
// Same day of the month months later (clamped to the month's last day); the time is kept.
TDateTime IncMonth(TDateTime date, int months = 1);
TDateTime ReplaceTime(TDateTime date, TDateTime time);

// Patterns: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right after h/hh), yy yyyy,
// h hh, n nn, s ss, z zzz, t tt, c, / and : as the separators of fs, "..."/'...' literals;
// letters in any case. A single T right before h is the literal ISO "T" ("yyyy-mm-ddThh:nn:ss").
std::string FormatDateTime(std::string_view format, TDateTime dt, const TFormatSettings& fs = FormatSettings);
std::string DateToStr(TDateTime d, const TFormatSettings& fs = FormatSettings);
std::string TimeToStr(TDateTime t, const TFormatSettings& fs = FormatSettings);
std::string DateTimeToStr(TDateTime dt, const TFormatSettings& fs = FormatSettings);
// The order of day, month and year of ShortDateFormat, the separator of fs; a year of 1 or 2
// digits is placed by the century window; "dd/mm" takes the current year. Raise EConvertError
// "'<text>' não é uma data válida" (and "... hora válida", "... data e hora válida").
TDateTime StrToDate(std::string_view s, const TFormatSettings& fs = FormatSettings);
TDateTime StrToDateDef(std::string_view s, TDateTime def, const TFormatSettings& fs = FormatSettings);
bool TryStrToDate(std::string_view s, TDateTime& v, const TFormatSettings& fs = FormatSettings);
TDateTime StrToTime(std::string_view s, const TFormatSettings& fs = FormatSettings);
bool TryStrToTime(std::string_view s, TDateTime& v, const TFormatSettings& fs = FormatSettings);
TDateTime StrToDateTime(std::string_view s, const TFormatSettings& fs = FormatSettings);
TDateTime StrToDateTimeDef(std::string_view s, TDateTime def, const TFormatSettings& fs = FormatSettings);
bool TryStrToDateTime(std::string_view s, TDateTime& v, const TFormatSettings& fs = FormatSettings);

// ---- file names (Linux paths; Windows paths from settings go through MapWindowsPath first) ----
inline constexpr char PathDelim = '/';
std::string ExtractFilePath(std::string_view fileName);  // with the trailing '/'
std::string ExtractFileDir(std::string_view fileName);   // without it
std::string ExtractFileName(std::string_view fileName);
std::string ExtractFileExt(std::string_view fileName);   // with the dot, "" when none
std::string ChangeFileExt(std::string_view fileName, std::string_view extension);
std::string IncludeTrailingPathDelimiter(std::string_view s);
std::string ExcludeTrailingPathDelimiter(std::string_view s);
bool FileExists(const std::string& fileName);
bool DirectoryExists(const std::string& dir);
// Creates the folder and its parents; false when it cannot.
bool ForceDirectories(const std::string& dir);
bool DeleteFile(const std::string& fileName);
bool RenameFile(const std::string& oldName, const std::string& newName);

}  // namespace platform::rtl
