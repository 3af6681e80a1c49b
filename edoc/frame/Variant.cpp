// Conversions of the tagged value of the field writer and reader.
#include "edoc/frame/Variant.h"

#include <cmath>
#include <limits>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

namespace edoc::frame {

namespace rtl = platform::rtl;

namespace {

// A number text with "." or "," as its decimal separator, in the point form.
std::string ComPonto(const std::string& s) {
  // Trimming comes first, then each comma becomes a point. A thousands separator is not removed:
  // "1.234,50" turns into "1.234.50", which is no number in point form.
  std::string t = rtl::Trim(s);
  for (char& c : t)
    if (c == ',') c = '.';
  return t;
}

// Being noreturn, it can end a branch of a function that must return a value; the raising
// conversions pass it the text of the value for the message.
[[noreturn]] void NaoConverte(const std::string& texto, const char* tipo) {
  throw rtl::EConvertError("'" + texto + "' não é um valor " + tipo + " válido");
}

}  // namespace

std::string Variant::AsString() const {
  // VarType is the index of the alternative held by value_, so the order of Tipo must stay that of
  // the variant's alternatives. If the two drift apart, std::get throws bad_variant_access.
  switch (VarType()) {
    case Tipo::vtEmpty: return {};
    case Tipo::vtString: return std::get<std::string>(value_);
    case Tipo::vtInteger: return std::to_string(std::get<int64_t>(value_));
    case Tipo::vtDouble: return rtl::FloatToStr(std::get<double>(value_));
    case Tipo::vtCurrency: return rtl::CurrToStr(std::get<rtl::Currency>(value_));
    case Tipo::vtDate: return rtl::DateTimeToStr(std::get<DataHora>(value_).valor);
    case Tipo::vtBoolean: return std::get<bool>(value_) ? "True" : "False";
  }
  return {};
}

// The raising integer conversions rest on this one, so a new kind needs its rule here. An empty
// value counts as 0 and succeeds.
bool Variant::TryAsInt64(int64_t& out) const {
  switch (VarType()) {
    case Tipo::vtEmpty: out = 0; return true;
    case Tipo::vtString: return rtl::TryStrToInt64(rtl::Trim(std::get<std::string>(value_)), out);
    case Tipo::vtInteger: out = std::get<int64_t>(value_); return true;
    case Tipo::vtDouble: {
      const double d = std::get<double>(value_);
      // The finite test is needed because a NaN compares false with the limit and would slip
      // through. The limit stays just under the int64 maximum, about 9.22e18.
      if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return false;
      out = rtl::Round(d);
      return true;
    }
    case Tipo::vtCurrency: {
      // The amount is rounded on its scaled integer, halves going away from zero: 1.5 leaves half
      // a unit as remainder and gives 2, -1.5 gives -2. The remainder carries the sign of the
      // amount, hence the two tests.
      const int64_t raw = std::get<rtl::Currency>(value_).Raw();
      out = raw / rtl::Currency::kScale;
      const int64_t resto = raw % rtl::Currency::kScale;
      if (resto * 2 >= rtl::Currency::kScale) ++out;
      else if (resto * 2 <= -rtl::Currency::kScale) --out;
      return true;
    }
    // The time fraction is cut off, not rounded, so 18:00 still gives the number of its own day.
    case Tipo::vtDate: out = static_cast<int64_t>(std::get<DataHora>(value_).valor); return true;
    case Tipo::vtBoolean: out = std::get<bool>(value_) ? 1 : 0; return true;
  }
  return false;
}

int64_t Variant::AsInt64() const {
  int64_t v = 0;
  if (!TryAsInt64(v)) NaoConverte(AsString(), "inteiro");
  return v;
}

int Variant::AsInteger() const {
  const int64_t v = AsInt64();
  // The 64-bit result is checked before narrowing: 3000000000 converts in AsInt64 but raises here.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) NaoConverte(AsString(), "inteiro");
  return static_cast<int>(v);
}

bool Variant::TryAsFloat(double& out) const {
  switch (VarType()) {
    case Tipo::vtEmpty: out = 0; return true;
    case Tipo::vtString:
      // The text now has a point, so it is parsed with the invariant settings and the program's
      // own separator plays no part.
      return rtl::TryStrToFloat(ComPonto(std::get<std::string>(value_)), out, rtl::TFormatSettings::Invariant());
    case Tipo::vtInteger: out = static_cast<double>(std::get<int64_t>(value_)); return true;
    case Tipo::vtDouble: out = std::get<double>(value_); return true;
    case Tipo::vtCurrency: out = std::get<rtl::Currency>(value_).ToDouble(); return true;
    case Tipo::vtDate: out = std::get<DataHora>(value_).valor; return true;
    case Tipo::vtBoolean: out = std::get<bool>(value_) ? 1 : 0; return true;
  }
  return false;
}

double Variant::AsFloat() const {
  double v = 0;
  if (!TryAsFloat(v)) NaoConverte(AsString(), "de ponto flutuante");
  return v;
}

// Money, integers and texts have their own branches so that they don't pass through a double,
// which would lose digits of large amounts. The other kinds go through TryAsFloat.
bool Variant::TryAsCurrency(rtl::Currency& out) const {
  switch (VarType()) {
    case Tipo::vtCurrency: out = std::get<rtl::Currency>(value_); return true;
    case Tipo::vtInteger: {
      const int64_t v = std::get<int64_t>(value_);
      // Dividing the limits beforehand tells whether the multiplication below would overflow,
      // without performing it.
      if (v > INT64_MAX / rtl::Currency::kScale || v < INT64_MIN / rtl::Currency::kScale) return false;
      out = rtl::Currency::FromRaw(v * rtl::Currency::kScale);
      return true;
    }
    case Tipo::vtString:
      return rtl::TryStrToCurr(ComPonto(std::get<std::string>(value_)), out, rtl::TFormatSettings::Invariant());
    default: {
      double d = 0;
      if (!TryAsFloat(d) || !std::isfinite(d) || std::fabs(d) > 9.2e14) return false;
      out = rtl::Currency::FromDouble(d);
      return true;
    }
  }
}

rtl::Currency Variant::AsCurrency() const {
  rtl::Currency v;
  if (!TryAsCurrency(v)) NaoConverte(AsString(), "monetário");
  return v;
}

double Variant::AsDateTime() const {
  switch (VarType()) {
    case Tipo::vtEmpty: return 0;
    case Tipo::vtString: return rtl::StrToDateTime(rtl::Trim(std::get<std::string>(value_)));
    // No break is needed, as NaoConverte does not return. Without this case a Boolean would reach
    // the default branch and become day 0 or 1.
    case Tipo::vtBoolean: NaoConverte(AsString(), "de data");
    default: return AsFloat();
  }
}

bool Variant::AsBoolean() const {
  switch (VarType()) {
    case Tipo::vtEmpty: return false;
    case Tipo::vtBoolean: return std::get<bool>(value_);
    case Tipo::vtString: {
      const std::string s = rtl::Trim(std::get<std::string>(value_));
      if (rtl::SameText(s, "true")) return true;
      if (rtl::SameText(s, "false")) return false;
      double d = 0;
      // Reached after the two words have failed, so "0" is false and "0,5" is true.
      if (TryAsFloat(d)) return d != 0;
      NaoConverte(s, "booleano");
    }
    default: return AsFloat() != 0;
  }
}

}  // namespace edoc::frame
