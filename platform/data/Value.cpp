#include "platform/data/Value.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/rtl/Exception.h"

namespace platform::data {

namespace {

using platform::rtl::Currency;
using platform::rtl::EConvertError;

constexpr int kDaysTo1970 = 25569;  // TDateTime of 01/01/1970

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Decimal text with ',' or '.' as separator into a scaled integer; false on anything else.
bool ParseDecimal(const std::string& text, int decimals, int64_t& out) {
  std::string s = Trim(text);
  if (s.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (s[i] == '-' || s[i] == '+') negative = s[i++] == '-';
  __int128 value = 0;
  int fraction = -1;
  bool digits = false;
  int64_t roundDigit = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == ',' || c == '.') {
      if (fraction >= 0) return false;
      fraction = 0;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (fraction >= decimals) {
        if (fraction == decimals) roundDigit = c - '0';
        ++fraction;
        continue;
      }
      value = value * 10 + (c - '0');
      if (value > (static_cast<__int128>(1) << 100)) return false;
      if (fraction >= 0) ++fraction;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  int have = fraction < 0 ? 0 : std::min(fraction, decimals);
  for (int k = have; k < decimals; ++k) value *= 10;
  if (roundDigit >= 5) value += 1;
  if (value > INT64_MAX) return false;
  out = static_cast<int64_t>(negative ? -value : value);
  return true;
}

int64_t TextToInt(const std::string& s) {
  int64_t v = 0;
  std::string t = Trim(s);
  if (t.find_first_of(",.") != std::string::npos || !ParseDecimal(t, 0, v))
    throw EConvertError("'" + s + "' não é um valor inteiro válido");
  return v;
}

double TextToFloat(const std::string& s) {
  std::string t = Trim(s);
  for (char& c : t)
    if (c == ',') c = '.';
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(v))
    throw EConvertError("'" + s + "' não é um valor numérico válido");
  return v;
}

Currency TextToCurrency(const std::string& s) {
  int64_t raw = 0;
  if (!ParseDecimal(s, 4, raw)) throw EConvertError("'" + s + "' não é um valor numérico válido");
  return Currency::FromRaw(raw);
}

bool ReadInt(const std::string& s, size_t& i, int maxDigits, int& out) {
  int n = 0;
  out = 0;
  while (i < s.size() && n < maxDigits && s[i] >= '0' && s[i] <= '9') {
    out = out * 10 + (s[i++] - '0');
    ++n;
  }
  return n > 0;
}

double DateFromYmd(int y, int m, int d) {
  using namespace std::chrono;
  year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  if (!ymd.ok()) return NAN;
  return static_cast<double>(sys_days(ymd).time_since_epoch().count() + kDaysTo1970);
}

// "dd/mm/yyyy", "yyyy-mm-dd", optionally followed by "hh:nn[:ss]"; or a time alone.
double TextToDateTime(const std::string& text, TFieldType t) {
  std::string s = Trim(text);
  auto fail = [&]() -> double { throw EConvertError("'" + text + "' não é uma data e hora válida"); };
  size_t i = 0;
  double date = 0;
  bool hasDate = false;
  if (t != TFieldType::ftTime || s.find_first_of("/-") != std::string::npos) {
    int a = 0, b = 0, c = 0;
    if (!ReadInt(s, i, 4, a) || i >= s.size()) fail();
    char sep = s[i];
    if (sep != '/' && sep != '-') fail();
    ++i;
    if (!ReadInt(s, i, 2, b) || i >= s.size() || s[i] != sep) fail();
    ++i;
    if (!ReadInt(s, i, 4, c)) fail();
    date = sep == '-' ? DateFromYmd(a, b, c) : DateFromYmd(c, b, a);
    if (std::isnan(date)) fail();
    hasDate = true;
    while (i < s.size() && (s[i] == ' ' || s[i] == 'T')) ++i;
  }
  double time = 0;
  if (i < s.size()) {
    int h = 0, n = 0, sec = 0;
    if (!ReadInt(s, i, 2, h) || i >= s.size() || s[i] != ':') fail();
    ++i;
    if (!ReadInt(s, i, 2, n)) fail();
    if (i < s.size() && s[i] == ':') {
      ++i;
      if (!ReadInt(s, i, 2, sec)) fail();
    }
    int ms = 0;
    if (i < s.size() && s[i] == '.') {
      ++i;
      size_t start = i;
      ReadInt(s, i, 3, ms);
      for (size_t k = i - start; k < 3; ++k) ms *= 10;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    }
    if (i != s.size() || h > 23 || n > 59 || sec > 59) fail();
    time = ((h * 3600.0 + n * 60 + sec) * 1000 + ms) / 86400000.0;
  } else if (!hasDate) {
    fail();
  }
  return date + time;
}

std::string Pad2(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string CurrencyText(Currency c) {
  int64_t raw = c.Raw();
  bool negative = raw < 0;
  uint64_t a = negative ? static_cast<uint64_t>(-(raw + 1)) + 1 : static_cast<uint64_t>(raw);
  std::string s = std::to_string(a / Currency::kScale);
  uint64_t frac = a % Currency::kScale;
  if (frac) {
    char b[8];
    std::snprintf(b, sizeof b, "%04llu", static_cast<unsigned long long>(frac));
    std::string f = b;
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += "," + f;
  }
  return negative ? "-" + s : s;
}

std::string FloatText(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.15g", v);
  std::string s = b;
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

std::string DateTimeText(double v, TFieldType t) {
  using namespace std::chrono;
  double days = std::floor(v);
  int64_t ms = std::llround((v - days) * 86400000.0);
  if (ms >= 86400000) {
    ms -= 86400000;
    days += 1;
  }
  std::string out;
  if (t != TFieldType::ftTime) {
    year_month_day ymd{sys_days{std::chrono::days{static_cast<int64_t>(days) - kDaysTo1970}}};
    char b[16];
    std::snprintf(b, sizeof b, "%02u/%02u/%04d", static_cast<unsigned>(ymd.day()), static_cast<unsigned>(ymd.month()),
                  static_cast<int>(ymd.year()));
    out = b;
  }
  int64_t secs = ms / 1000;
  if (t == TFieldType::ftTime || (t == TFieldType::ftDateTime && ms != 0)) {
    if (!out.empty()) out += " ";
    out += Pad2(static_cast<int>(secs / 3600)) + ":" + Pad2(static_cast<int>(secs / 60 % 60)) + ":" +
           Pad2(static_cast<int>(secs % 60));
  }
  return out;
}

}  // namespace

Variant ConvertVariant(const Variant& v, TFieldType t) {
  if (IsNull(v)) return v;
  switch (t) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftUnknown:
    case TFieldType::ftDataSet:
      if (std::holds_alternative<std::string>(v)) return v;
      if (auto d = std::get_if<double>(&v)) return Variant(FloatText(*d));
      return Variant(VariantToText(v, std::holds_alternative<Currency>(v)    ? TFieldType::ftBCD
                                      : std::holds_alternative<bool>(v) ? TFieldType::ftBoolean
                                                                        : TFieldType::ftLargeint));
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
      if (auto i = std::get_if<int64_t>(&v)) return *i;
      if (auto b = std::get_if<bool>(&v)) return int64_t{*b ? 1 : 0};
      if (auto d = std::get_if<double>(&v)) return static_cast<int64_t>(std::llround(*d));
      if (auto c = std::get_if<Currency>(&v)) {
        int64_t raw = c->Raw();
        return (raw >= 0 ? raw + Currency::kScale / 2 : raw - Currency::kScale / 2) / Currency::kScale;
      }
      return TextToInt(std::get<std::string>(v));
    case TFieldType::ftBoolean:
      if (auto b = std::get_if<bool>(&v)) return *b;
      if (auto i = std::get_if<int64_t>(&v)) return *i != 0;
      if (auto s = std::get_if<std::string>(&v)) {
        std::string u = Trim(*s);
        for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (u == "TRUE" || u == "T" || u == "1" || u == "S" || u == "SIM") return true;
        if (u == "FALSE" || u == "F" || u == "0" || u == "N" || u == "NÃO" || u.empty()) return false;
        throw EConvertError("'" + *s + "' não é um valor lógico válido");
      }
      throw EConvertError("Valor não é lógico");
    case TFieldType::ftFloat:
      if (auto d = std::get_if<double>(&v)) return *d;
      if (auto i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
      if (auto c = std::get_if<Currency>(&v)) return c->ToDouble();
      if (auto b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
      return TextToFloat(std::get<std::string>(v));
    case TFieldType::ftBCD:
      if (auto c = std::get_if<Currency>(&v)) return *c;
      if (auto i = std::get_if<int64_t>(&v)) return Currency::FromRaw(*i * Currency::kScale);
      if (auto d = std::get_if<double>(&v)) return Currency::FromDouble(*d);
      if (auto b = std::get_if<bool>(&v)) return Currency(*b ? 1 : 0);
      return TextToCurrency(std::get<std::string>(v));
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
      double d = 0;
      if (auto p = std::get_if<double>(&v)) d = *p;
      else if (auto i = std::get_if<int64_t>(&v)) d = static_cast<double>(*i);
      else if (auto s = std::get_if<std::string>(&v)) d = TextToDateTime(*s, t);
      else throw EConvertError("Valor não é uma data");
      if (t == TFieldType::ftDate) d = std::floor(d);
      if (t == TFieldType::ftTime) d -= std::floor(d);
      return d;
    }
  }
  return v;
}

std::string VariantToText(const Variant& v, TFieldType t) {
  if (IsNull(v)) return {};
  if (auto s = std::get_if<std::string>(&v)) return *s;
  if (auto b = std::get_if<bool>(&v)) return *b ? "True" : "False";
  if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (auto c = std::get_if<Currency>(&v)) return CurrencyText(*c);
  double d = std::get<double>(v);
  if (IsDateType(t)) return DateTimeText(d, t);
  return FloatText(d);
}

bool VariantEquals(const Variant& a, const Variant& b) { return a == b; }

}  // namespace platform::data
