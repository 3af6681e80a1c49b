// Values held by fields and parameters, and the field types of the data layer.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"

namespace platform::data {

// Field and parameter types. ftBCD holds money as Currency (4 decimals); dates and times are held as
// TDateTime values (days since 30/12/1899, the time as the fraction of a day).
enum class TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftLargeint,
  ftBoolean,
  ftFloat,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftMemo,
  ftBlob,
  ftDataSet,
};

// Null, or the value in the storage kind of its type: bool; int64_t for integer types; double for ftFloat
// and the date types; Currency for ftBCD; std::string (UTF-8, or bytes for ftBlob) for text and blobs.
using Variant = std::variant<std::monostate, bool, int64_t, double, platform::rtl::Currency, std::string>;

inline bool IsNull(const Variant& v) { return std::holds_alternative<std::monostate>(v); }

// True for the types whose storage kind is a double holding a TDateTime.
inline bool IsDateType(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}

// Converts v into the storage kind of type t. Raises EConvertError on a text that is not a number or a
// date of the wanted kind; null stays null.
Variant ConvertVariant(const Variant& v, TFieldType t);

// Text of a value of type t as the program shows it (decimal comma, dd/mm/yyyy, hh:nn:ss); empty for null.
std::string VariantToText(const Variant& v, TFieldType t);

// Equality of two values of the same field type (used by Locate and by the change log).
bool VariantEquals(const Variant& a, const Variant& b);

}  // namespace platform::data
