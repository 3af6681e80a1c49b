/*
 * Moves values between the storage kinds of Variant and turns them into display text.
 * ConvertVariant chooses by the target type first and then by the kind held, while VariantToText
 * goes by the kind held and looks at the type only for a double. Text targets pass through
 * VariantToText, and text sources go through the rtl parsers, whose errors reach the caller.
 */
#include "platform/data/Value.h"

#include <cmath>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

namespace platform::data {

namespace rtl = platform::rtl;
using rtl::Currency;

namespace {

// The kind of date picks the parser; the caller takes the result out of the Variant as a double.
Variant TextToDateTime(const std::string& s, TFieldType t) {
  std::string text = rtl::Trim(s);
  if (t == TFieldType::ftTime) return rtl::StrToTime(text);
  if (t == TFieldType::ftDate) return rtl::StrToDate(text);
  return rtl::StrToDateTime(text);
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
      if (auto d = std::get_if<double>(&v)) return Variant(rtl::FloatToStr(*d));
      return Variant(VariantToText(v, std::holds_alternative<Currency>(v) ? TFieldType::ftBCD
                                      : std::holds_alternative<bool>(v) ? TFieldType::ftBoolean
                                                                        : TFieldType::ftLargeint));
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
      if (auto i = std::get_if<int64_t>(&v)) return *i;
      if (auto b = std::get_if<bool>(&v)) return int64_t{*b ? 1 : 0};
      // Halves round away from zero, as in the Currency branch below: 2.5 gives 3 and -2.5 gives
      // -3.
      if (auto d = std::get_if<double>(&v)) return static_cast<int64_t>(std::llround(*d));
      if (auto c = std::get_if<Currency>(&v)) {
        int64_t raw = c->Raw();
        // Integer division truncates toward zero, so half a unit is first added in the direction
        // of the sign: raw 25000 (2.5) becomes 30000 and gives 3, raw -25000 gives -3.
        return (raw >= 0 ? raw + Currency::kScale / 2 : raw - Currency::kScale / 2) / Currency::kScale;
      }
      // Null returned at the top and the other four kinds were tested above, so only a string can
      // be left here.
      return rtl::StrToInt64(rtl::Trim(std::get<std::string>(v)));
    case TFieldType::ftBoolean:
      if (auto b = std::get_if<bool>(&v)) return *b;
      if (auto i = std::get_if<int64_t>(&v)) return *i != 0;
      if (auto s = std::get_if<std::string>(&v)) {
        std::string u = rtl::UpperCase(rtl::Trim(*s));
        if (u == "TRUE" || u == "T" || u == "1") return true;
        // Empty or blank text counts as false, not as an error.
        if (u == "FALSE" || u == "F" || u == "0" || u.empty()) return false;
        throw rtl::EConvertError("'" + *s + "' não é um valor lógico válido");
      }
      // Reached by a double or a Currency, which have no logical reading here.
      throw rtl::EConvertError("Valor não é lógico");
    case TFieldType::ftFloat:
      if (auto d = std::get_if<double>(&v)) return *d;
      if (auto i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
      if (auto c = std::get_if<Currency>(&v)) return c->ToDouble();
      if (auto b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
      return rtl::StrToFloat(std::get<std::string>(v));
    case TFieldType::ftBCD:
      if (auto c = std::get_if<Currency>(&v)) return *c;
      // An integer counts whole units, so 3 is stored as raw 30000.
      if (auto i = std::get_if<int64_t>(&v)) return Currency::FromRaw(*i * Currency::kScale);
      if (auto d = std::get_if<double>(&v)) return Currency::FromDouble(*d);
      if (auto b = std::get_if<bool>(&v)) return Currency(*b ? 1 : 0);
      return rtl::StrToCurr(std::get<std::string>(v));
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
      double d = 0;
      if (auto p = std::get_if<double>(&v)) d = *p;
      else if (auto i = std::get_if<int64_t>(&v)) d = static_cast<double>(*i);
      else if (auto s = std::get_if<std::string>(&v)) d = std::get<double>(TextToDateTime(*s, t));
      else throw rtl::EConvertError("Valor não é uma data");
      // The day is the integer part and the time of day the fraction's size, also before
      // 30/12/1899, where the day number is negative.
      if (t == TFieldType::ftDate) d = rtl::DateOf(d);
      // For example, 1.75 becomes 0.75 here, and 1 as a ftDate.
      if (t == TFieldType::ftTime) d = rtl::TimeOf(d);
      return d;
    }
  }
  // Every enumerator returns or throws above; this serves only a value outside the enumeration.
  return v;
}

std::string VariantToText(const Variant& v, TFieldType t) {
  if (IsNull(v)) return {};
  if (auto s = std::get_if<std::string>(&v)) return *s;
  if (auto b = std::get_if<bool>(&v)) return *b ? "True" : "False";
  if (auto i = std::get_if<int64_t>(&v)) return rtl::IntToStr(*i);
  if (auto c = std::get_if<Currency>(&v)) return rtl::CurrToStr(*c);
  double d = std::get<double>(v);
  // One double reads differently by type: 1.5 is 31/12/1899 as a date, noon as a time and a plain
  // number by default.
  switch (t) {
    case TFieldType::ftDate: return rtl::DateToStr(d);
    case TFieldType::ftTime: return rtl::TimeToStr(d);
    case TFieldType::ftDateTime: return rtl::DateTimeToStr(d);
    default: return rtl::FloatToStr(d);
  }
}

// Variants holding different kinds are never equal, so an integer 1 differs from a double 1.0; two
// nulls are equal. Convert both sides to the same type before comparing.
bool VariantEquals(const Variant& a, const Variant& b) { return a == b; }

}  // namespace platform::data
