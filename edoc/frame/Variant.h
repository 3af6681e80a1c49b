// The tagged value that the XML field writer takes and the field reader gives back: empty, text,
// integer, floating value, money, date-time or Boolean, each kind telling itself apart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/rtl/Currency.h"

namespace edoc::frame {

class Variant {
 public:
  enum class Tipo { vtEmpty, vtString, vtInteger, vtDouble, vtCurrency, vtDate, vtBoolean };

  Variant() = default;
  Variant(const char* s) : value_(std::string(s ? s : "")) {}
  Variant(std::string s) : value_(std::move(s)) {}
  Variant(std::string_view s) : value_(std::string(s)) {}
  Variant(int v) : value_(static_cast<int64_t>(v)) {}
  Variant(long v) : value_(static_cast<int64_t>(v)) {}
  Variant(long long v) : value_(static_cast<int64_t>(v)) {}
  Variant(unsigned v) : value_(static_cast<int64_t>(v)) {}
  Variant(unsigned long v) : value_(static_cast<int64_t>(v)) {}
  Variant(unsigned long long v) : value_(static_cast<int64_t>(v)) {}
  Variant(double v) : value_(v) {}
  Variant(bool v) : value_(v) {}
  Variant(platform::rtl::Currency v) : value_(v) {}

  // A date-time (days since 30 December 1899, time as fraction), told apart from a plain number.
  static Variant Data(double dateTime) {
    Variant v;
    v.value_ = DataHora{dateTime};
    return v;
  }

  Tipo VarType() const { return static_cast<Tipo>(value_.index()); }
  bool IsEmpty() const { return VarType() == Tipo::vtEmpty; }

  // Text form: integers in decimal, floating values and money with the program's decimal
  // separator, dates as the program's short date (and time when there is one), Booleans "True" /
  // "False"; empty for vtEmpty.
  std::string AsString() const;
  // Numbers from any numeric kind (a floating value rounded); a text converts when it is an
  // integer (blanks around it ignored). Raise platform::rtl::EConvertError otherwise.
  int64_t AsInt64() const;
  // As AsInt64; a value outside the range of int raises EConvertError rather than wrapping round
  // into another number.
  int AsInteger() const;
  // A text converts with either decimal separator. Raise EConvertError when it does not.
  double AsFloat() const;
  platform::rtl::Currency AsCurrency() const;
  // Dates from dates and numbers; a text is read as the program's date/time. Raises EConvertError.
  double AsDateTime() const;
  // Booleans; numbers are true when not 0; texts "true"/"false" (any case) or numbers.
  bool AsBoolean() const;

  // Non-raising forms: false when the value does not convert.
  bool TryAsInt64(int64_t& out) const;
  bool TryAsFloat(double& out) const;
  bool TryAsCurrency(platform::rtl::Currency& out) const;

  const std::string* Texto() const { return std::get_if<std::string>(&value_); }

  friend bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }

 private:
  struct DataHora {
    double valor = 0;
    friend bool operator==(const DataHora&, const DataHora&) = default;
  };
  std::variant<std::monostate, std::string, int64_t, double, platform::rtl::Currency, DataHora, bool>
      value_;
};

}  // namespace edoc::frame
