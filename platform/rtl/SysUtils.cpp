/*
 * Converts between text and numbers, folds and compares letter case, and handles file names and
 * simple file operations. The Try functions do the parsing and report failure by their result; the
 * plain forms raise EConvertError on it and the Def forms return the given default. Decimal texts
 * are read into a Decimal first, except that simple Currency texts take a shorter integer route.
 * Plain case functions touch ASCII letters only, while the Ansi ones also map accented Latin
 * letters, without using a locale. File operations report errors through their result and not by
 * filesystem exceptions.
 */
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/rtl/Decimal.h"
#include "platform/rtl/Encoding.h"

namespace platform::rtl {

std::string SysErrorMessage(int errorCode) { return std::system_category().message(errorCode); }

TFormatSettings FormatSettings;

const TFormatSettings& TFormatSettings::Invariant() {
  // Built once, on the first call, from a fresh TFormatSettings and not from the global
  // FormatSettings, so later changes to the global do not reach it.
  static const TFormatSettings invariant = [] {
    TFormatSettings fs;
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator = ',';
    return fs;
  }();
  return invariant;
}

// ---- text ----

namespace {

// The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and be trimmed
// as blanks. Control characters such as tab, CR and LF count as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

char32_t UpperCp(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // Lower case lies 32 above upper case here, as 0xE9 (é) and 0xC9 (É); 0xF7 is the division sign,
  // not a letter.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A: pairs upper/lower, even/odd except the 0x139..0x148 and 0x179..0x17E runs.
    bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // These have no partner next to them in the block. Without this line the odd ones would be
    // paired wrongly, 0x131 with 0x130 for example.
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    // 0x101 is odd and goes to 0x100; inside the shifted runs it is the even code that is lower
    // case, so 0x13A goes to 0x139.
    if (oddUpper ? (c % 2 == 0) : (c % 2 == 1)) return c - 1;
  }
  return c;
}

char32_t LowerCp(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F) {
    bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // Besides the codes UpperCp leaves alone, 0x130 is kept, as adding 1 would give the dotless i,
    // a different letter.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (oddUpper ? (c % 2 == 1) : (c % 2 == 0)) return c + 1;
  }
  return c;
}

template <typename F>
std::string MapCodePoints(std::string_view s, F f) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t start = i;
    char32_t cp = NextCodePoint(s, i);
    // A genuine U+FFFD in the text takes three bytes, so a length of one tells a malformed byte
    // from it.
    if (cp == 0xFFFD && i - start == 1) {
      out += s[start];  // keep a malformed byte as it is
    } else {
      AppendUtf8(out, f(cp));
    }
  }
  return out;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string AsciiUpperStr(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

// The standard compare promises only the sign of its result; callers here get exactly -1, 0 or 1.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

// The result points into the caller's text and must not outlive it; Trim returns a copy instead.
// The end is trimmed first and bounds the second loop, so an all-blank text gives an empty view.
std::string_view TrimView(std::string_view s) {
  std::size_t i = 0, n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  while (i < n && IsBlank(s[i])) ++i;
  return s.substr(i, n - i);
}

std::string TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

// ASCII only: "ação" becomes "AçãO" here and "AÇÃO" with AnsiUpperCase.
std::string UpperCase(std::string_view s) { return AsciiUpperStr(s); }

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::string AnsiUpperCase(std::string_view s) { return MapCodePoints(s, UpperCp); }
std::string AnsiLowerCase(std::string_view s) { return MapCodePoints(s, LowerCp); }

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }
int CompareText(std::string_view a, std::string_view b) {
  // ASCII upper case compared in place, without copies.
  auto alto = [](char c) { return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (alto(a[i]) != alto(b[i])) return alto(a[i]) < alto(b[i]) ? -1 : 1;
  // With the common part equal, the shorter text sorts first.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
int CompareStr(std::string_view a, std::string_view b) { return Sign(a.compare(b)); }
bool AnsiSameText(std::string_view a, std::string_view b) {
  // ASCII compared in place; from the first other byte on, the full mapping decides.
  auto alto = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  auto ascii = [](std::string_view s) {
    for (char c : s)
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
  };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    // The OR has its high bit set when either byte is non-ASCII. The whole texts are then compared
    // again, since this index may lie inside a character.
    if ((ca | cb) >= 0x80) return AnsiCompareText(a, b) == 0;
    if (alto(ca) != alto(cb)) return false;
  }
  if (a.size() == b.size()) return true;
  return !ascii(a.substr(n)) || !ascii(b.substr(n)) ? AnsiCompareText(a, b) == 0 : false;
}
int AnsiCompareText(std::string_view a, std::string_view b) {
  auto ascii = [](std::string_view s) {
    for (char c : s)
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
  };
  // Plain ASCII (codes, tags, most names) has no letter beyond A-Z to map.
  if (ascii(a) && ascii(b)) return CompareText(a, b);
  // The order is that of the UTF-8 bytes after mapping, not a dictionary's: "É" sorts after "Z".
  return Sign(AnsiUpperCase(a).compare(AnsiUpperCase(b)));
}

std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

std::string AnsiQuotedStr(std::string_view s, char quote) {
  std::string out(1, quote);
  for (char c : s) {
    // A quote inside the text is doubled: with the apostrophe, D'Ávila becomes 'D''Ávila'. An
    // empty text gives just the two quotes.
    if (c == quote) out += quote;
    out += c;
  }
  out += quote;
  return out;
}

std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags) {
  // An empty pattern would be found at the same place forever, and the loop below would not end.
  if (oldPattern.empty()) return std::string(s);
  std::string hay = flags.IgnoreCase ? AnsiUpperCase(s) : std::string(s);
  std::string needle = flags.IgnoreCase ? AnsiUpperCase(oldPattern) : std::string(oldPattern);
  // Case mapping keeps byte lengths within Latin-1 and Extended-A except U+00FF/U+0178; fall
  // back to ASCII folding when lengths differ so that offsets stay valid.
  if (hay.size() != s.size() || needle.size() != oldPattern.size()) {
    hay = AsciiUpperStr(s);
    needle = AsciiUpperStr(oldPattern);
  }
  std::string out;
  std::size_t from = 0;
  while (true) {
    std::size_t at = hay.find(needle, from);
    if (at == std::string::npos) break;
    // The kept pieces come from s, not from the folded hay, so their letter case survives. Offsets
    // found in hay are valid in s because both have the same length.
    out.append(s.substr(from, at - from));
    out.append(newPattern);
    // The search goes on behind the match in the source, so inserted text is not searched:
    // replacing "a" by "aa" in "aaa" gives six letters and stops.
    from = at + needle.size();
    if (!flags.ReplaceAll) break;
  }
  out.append(s.substr(from));
  return out;
}

// ---- integers ----

std::string IntToStr(int64_t v) { return std::to_string(v); }

std::string IntToHex(int64_t v, int digits) {
  static const char* kHex = "0123456789ABCDEF";
  // Negative numbers are written as their 64-bit pattern, so -1 gives sixteen F whatever digits
  // says; digits is only a minimum width, 255 with 4 giving "00FF".
  uint64_t u = static_cast<uint64_t>(v);
  std::string out;
  do {
    out.insert(out.begin(), kHex[u & 0xF]);
    u >>= 4;
  } while (u != 0);
  if (static_cast<int>(out.size()) < digits) out.insert(0, static_cast<std::size_t>(digits) - out.size(), '0');
  return out;
}

// Leading blanks are accepted, trailing ones are not: " 12" is read and "12 " refused. v is
// written only on success, which lets callers keep their own value on failure.
bool TryStrToInt64(std::string_view s, int64_t& v) {
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool negative = false;
  // The sign comes before the base prefix, so "-$10" is -16.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  uint64_t magnitude = 0;
  auto res = std::from_chars(s.data() + i, s.data() + s.size(), magnitude, base);
  // The digits must reach the end of the text. A second sign fails too, as from_chars takes none
  // for an unsigned number.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
  if (base == 16 && !negative) {
    // "$FFFFFFFFFFFFFFFF" is therefore -1. A hexadecimal text with a minus sign goes through the
    // range check below instead.
    v = static_cast<int64_t>(magnitude);  // hexadecimal may spell the full 64-bit pattern
    return true;
  }
  // The negative side reaches one further, to 2^63. Negating while still unsigned, on the next
  // line, makes that smallest value without signed overflow.
  if (magnitude > (negative ? 9223372036854775808ULL : 9223372036854775807ULL)) return false;
  v = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

bool TryStrToInt(std::string_view s, int& v) {
  int64_t w;
  if (!TryStrToInt64(s, w) || w < INT32_MIN || w > INT32_MAX) return false;
  v = static_cast<int>(w);
  return true;
}

namespace {
[[noreturn]] void InvalidInteger(std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' não é um valor inteiro válido");
}
[[noreturn]] void InvalidFloat(std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' não é um valor de ponto flutuante válido");
}
}  // namespace

int StrToInt(std::string_view s) {
  int v;
  if (!TryStrToInt(s, v)) InvalidInteger(s);
  return v;
}

int64_t StrToInt64(std::string_view s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) InvalidInteger(s);
  return v;
}

int StrToIntDef(std::string_view s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(std::string_view s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

// ---- floating point ----

namespace {

// Splits a number text into a Decimal; accepts blanks around, a sign, digits with one decimal
// separator of fs, and an exponent.
bool ParseDecimal(std::string_view s, char decimalSeparator, Decimal& d) {
  std::size_t i = 0, n = s.size();
  while (i < n && IsBlank(s[i])) ++i;
  while (n > i && IsBlank(s[n - 1])) --n;
  // The value is 0.digits times ten to the power point: "12.5" is kept as digits "125" and point
  // 2.
  d = Decimal{};
  if (i < n && (s[i] == '-' || s[i] == '+')) d.negative = s[i++] == '-';
  bool anyDigit = false, seenPoint = false;
  int point = 0;
  for (; i < n; ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      anyDigit = true;
      d.digits += c;
      if (!seenPoint) ++point;
    } else if (c == decimalSeparator && !seenPoint) {
      seenPoint = true;
    } else {
      // A thousand separator also ends the loop here and, not being an exponent mark, makes the
      // text invalid: "1.234,56" is refused when ',' is the decimal separator.
      break;
    }
  }
  // One digit on either side of the separator is enough: ".5" and "5." are read, "." and "-" are
  // not.
  if (!anyDigit) return false;
  if (i < n) {
    if (s[i] != 'e' && s[i] != 'E') return false;
    ++i;
    int exponent = 0;
    // from_chars does not accept a plus sign, so it is stepped over first.
    if (i < n && s[i] == '+') ++i;
    auto res = std::from_chars(s.data() + i, s.data() + n, exponent);
    if (res.ec != std::errc() || res.ptr != s.data() + n) return false;
    // The limit keeps the sum with point well away from int overflow.
    if (exponent > 100000 || exponent < -100000) return false;
    point += exponent;
  }
  d.point = point;
  bool negative = d.negative;
  // strip leading zeros the way Normalise would
  std::size_t lead = d.digits.find_first_not_of('0');
  // All digits zero: the reset drops sign and exponent too, so "-0" and "0e9" are plain zero.
  if (lead == std::string::npos) {
    d = Decimal{};
    return true;
  }
  d.digits.erase(0, lead);
  // Each leading zero removed moves the point: "0.05" starts as "005" with point 1 and ends as "5"
  // with point -1. Trailing zeros leave it alone.
  d.point -= static_cast<int>(lead);
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
  d.negative = negative;
  return true;
}

// The common form, read without a Decimal: an optional sign, at most 14 integer digits and at
// most 4 decimals (nothing to round, nothing out of range). False: the general reading decides.
bool CurrSimples(std::string_view s, char decimalSeparator, Currency& v) {
  std::size_t i = 0, n = s.size();
  while (i < n && IsBlank(s[i])) ++i;
  while (n > i && IsBlank(s[n - 1])) --n;
  bool negativo = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) negativo = s[i++] == '-';
  int64_t inteiro = 0, fracao = 0;
  int digitosInteiros = 0, decimais = 0;
  // Digits past the fast path's limits are only counted: the general reader takes those texts.
  for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++digitosInteiros)
    if (digitosInteiros < 14) inteiro = inteiro * 10 + (s[i] - '0');
  if (i < n && s[i] == decimalSeparator)
    for (++i; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++decimais)
      if (decimais < 4) fracao = fracao * 10 + (s[i] - '0');
  // v has not been touched yet, so the general reader can start over after a refusal.
  if (i != n || digitosInteiros + decimais == 0 || digitosInteiros > 14 || decimais > 4) return false;
  // The decimals are filled up to four places: "12,5" has fracao 5, which becomes 5000, and raw is
  // 125000. With 14 integer digits raw stays below 10^18, inside int64_t.
  for (int k = decimais; k < 4; ++k) fracao *= 10;
  const int64_t raw = inteiro * Currency::kScale + fracao;
  v = Currency::FromRaw(negativo ? -raw : raw);
  return true;
}

}  // namespace

bool TryStrToFloat(std::string_view s, double& v, const TFormatSettings& fs) {
  Decimal d;
  if (!ParseDecimal(s, fs.DecimalSeparator, d)) return false;
  if (d.IsZero()) {
    v = 0;
    return true;
  }
  double r = d.ToDouble();
  // A number too large for a double is refused rather than handed on as infinity.
  if (!std::isfinite(r)) return false;
  v = r;
  return true;
}

double StrToFloat(std::string_view s, const TFormatSettings& fs) {
  double v;
  if (!TryStrToFloat(s, v, fs)) InvalidFloat(s);
  return v;
}

double StrToFloatDef(std::string_view s, double def, const TFormatSettings& fs) {
  double v;
  return TryStrToFloat(s, v, fs) ? v : def;
}

std::string FloatToStr(double v, const TFormatSettings& fs) {
  Decimal d = DecimalFromDouble(v);
  if (d.IsZero()) return "0";
  int ndigits = static_cast<int>(d.digits.size());
  // Since the first digit stands right behind the point, the exponent written is point - 1.
  // 0.00001 has point -4 and is still written plainly; 0.000001 has -5 and becomes "1E-6".
  if (d.point > 15 || d.point < -4) {
    std::string out = d.negative ? "-" : "";
    out += d.digits[0];
    if (ndigits > 1) {
      out += fs.DecimalSeparator;
      out += d.digits.substr(1);
    }
    out += "E" + std::to_string(d.point - 1);
    return out;
  }
  return d.PlainText(fs.DecimalSeparator);
}

std::string CurrToStr(Currency v, const TFormatSettings& fs) { return DecimalFromCurrency(v).PlainText(fs.DecimalSeparator); }

bool TryStrToCurr(std::string_view s, Currency& v, const TFormatSettings& fs) {
  // A refusal here is not yet an error: exponents, more than four decimals and long integers are
  // left to the Decimal route, which also decides what is malformed.
  if (CurrSimples(s, fs.DecimalSeparator, v)) return true;
  Decimal d;
  if (!ParseDecimal(s, fs.DecimalSeparator, d)) return false;
  int64_t raw = 0;
  if (!d.ToCurrencyRaw(raw)) return false;
  v = Currency::FromRaw(raw);
  return true;
}

Currency StrToCurr(std::string_view s, const TFormatSettings& fs) {
  Currency v;
  if (!TryStrToCurr(s, v, fs)) InvalidFloat(s);
  return v;
}

Currency StrToCurrDef(std::string_view s, Currency def, const TFormatSettings& fs) {
  Currency v;
  return TryStrToCurr(s, v, fs) ? v : def;
}

// ---- file names ----

std::string ExtractFilePath(std::string_view fileName) {
  std::size_t at = fileName.rfind('/');
  // Only '/' separates folders here, so a path in the Windows form has to go through
  // MapWindowsPath first. The slash is kept, whereas ExtractFileDir drops it.
  return at == std::string_view::npos ? "" : std::string(fileName.substr(0, at + 1));
}

std::string ExtractFileDir(std::string_view fileName) {
  std::size_t at = fileName.rfind('/');
  if (at == std::string_view::npos) return "";
  // For a file in the root folder the slash is the whole folder name and stays.
  return std::string(fileName.substr(0, at == 0 ? 1 : at));
}

std::string ExtractFileName(std::string_view fileName) {
  std::size_t at = fileName.rfind('/');
  return std::string(at == std::string_view::npos ? fileName : fileName.substr(at + 1));
}

std::string ExtractFileExt(std::string_view fileName) {
  std::size_t dot = fileName.rfind('.');
  std::size_t slash = fileName.rfind('/');
  // A dot before the last slash belongs to a folder: "/etc/conf.d/app" has no extension. The dot
  // is part of the result, and a name like ".profile" is all extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  return std::string(fileName.substr(dot));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
  std::string ext = ExtractFileExt(fileName);
  // The new extension must bring its own dot; an empty one just removes the old.
  return std::string(fileName.substr(0, fileName.size() - ext.size())) + std::string(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view s) {
  std::string out(s);
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view s) {
  std::string out(s);
  // A lone "/" is left as it is, since removing it would turn the root into an empty path.
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

bool FileExists(const std::string& fileName) {
  std::error_code ec;
  return std::filesystem::is_regular_file(fileName, ec);
}

bool DirectoryExists(const std::string& dir) {
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec);
}

bool ForceDirectories(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // create_directories also returns false when the folder was already there, so the answer comes
  // from looking at the result.
  return DirectoryExists(dir);
}

bool DeleteFile(const std::string& fileName) {
  std::error_code ec;
  // remove would delete an empty folder as well; the first test limits this to files. A missing
  // file gives false.
  return std::filesystem::is_regular_file(fileName, ec) && std::filesystem::remove(fileName, ec);
}

bool RenameFile(const std::string& oldName, const std::string& newName) {
  std::error_code ec;
  // On Linux a rename silently replaces an existing file, so the target is looked for first.
  if (std::filesystem::exists(newName, ec)) return false;  // as the design's RenameFile
  std::filesystem::rename(oldName, newName, ec);
  return !ec;
}

}  // namespace platform::rtl
