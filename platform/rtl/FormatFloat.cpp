// Picture masks of FormatFloat and FormatCurr.
#include <charconv>
#include <cstdint>
#include <vector>

#include "platform/rtl/Decimal.h"
#include "platform/rtl/SysUtils.h"

namespace platform::rtl {

namespace {

enum class Kind { Zero, Hash, Point, Comma, Literal };
struct Token {
  Kind kind;
  std::string text;
};

// Quotes stay in the pieces, because Tokenize needs them to tell literal text from placeholders;
// here they just stop a ";" inside them from splitting. The result has at least one section, and
// "0;;z" gives three with an empty middle one.
std::vector<std::string> SplitSections(std::string_view mask) {
  std::vector<std::string> sections(1);
  char quote = 0;
  for (char c : mask) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.emplace_back();
      continue;
    }
    sections.back() += c;
  }
  return sections;
}

std::vector<Token> Tokenize(std::string_view section) {
  std::vector<Token> tokens;
  bool seenPoint = false;
  for (std::size_t i = 0; i < section.size(); ++i) {
    char c = section[i];
    if (c == '"' || c == '\'') {
      std::size_t end = section.find(c, i + 1);
      if (end == std::string_view::npos) end = section.size();
      tokens.push_back({Kind::Literal, std::string(section.substr(i + 1, end - i - 1))});
      i = end;
    } else if (c == '0') {
      tokens.push_back({Kind::Zero, {}});
    } else if (c == '#') {
      tokens.push_back({Kind::Hash, {}});
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
      tokens.push_back({Kind::Point, {}});
    } else if (c == ',' && !seenPoint) {
      tokens.push_back({Kind::Comma, {}});
    } else {
      tokens.push_back({Kind::Literal, std::string(1, c)});
    }
  }
  return tokens;
}

bool IsDigit(const Token& t) { return t.kind == Kind::Zero || t.kind == Kind::Hash; }

// What Render needs to know about one section. For "#,##0.0#" minInt is 1, minFrac 1, maxFrac 2,
// grouping is on and plain is off.
struct Layout {
  std::vector<Token> tokens;
  std::size_t pointAt;  // index of the point token, or tokens.size()
  int minInt = 0, minFrac = 0, maxFrac = 0;
  bool grouping = false;
  bool plain = true;  // only digit placeholders before the point and only "0" after it
};

Layout Analyse(std::string_view section) {
  Layout l;
  l.tokens = Tokenize(section);
  l.pointAt = l.tokens.size();
  for (std::size_t i = 0; i < l.tokens.size(); ++i)
    if (l.tokens[i].kind == Kind::Point) l.pointAt = i;
  bool seenZero = false;
  for (std::size_t i = 0; i < l.pointAt; ++i) {
    const Token& t = l.tokens[i];
    if (t.kind == Kind::Comma) l.grouping = true;
    if (t.kind == Kind::Zero) seenZero = true;
    // After the first "0" a "#" counts too, so "0#" demands two integer digits.
    if (IsDigit(t) && seenZero) ++l.minInt;
  }
  for (std::size_t i = 0; i < l.tokens.size(); ++i)
    if (i < l.pointAt ? !IsDigit(l.tokens[i]) : i > l.pointAt && l.tokens[i].kind != Kind::Zero) l.plain = false;
  for (std::size_t i = l.pointAt + 1; i < l.tokens.size(); ++i) {
    if (!IsDigit(l.tokens[i])) continue;
    ++l.maxFrac;
    if (l.tokens[i].kind == Kind::Zero) l.minFrac = l.maxFrac;
  }
  return l;
}

std::string Render(const Layout& l, const Decimal& d, const TFormatSettings& fs) {
  // d is already rounded to l.maxFrac; the sign is handled by the caller.
  std::string intDigits = d.IntegerDigits();
  // Without a "0" before the point a lone zero is dropped: "#.00" writes 0.5 as ".50".
  if (intDigits == "0" && l.minInt == 0) intDigits.clear();
  if (static_cast<int>(intDigits.size()) < l.minInt)
    intDigits.insert(0, static_cast<std::size_t>(l.minInt) - intDigits.size(), '0');
  std::string frac = d.FractionDigits(l.maxFrac);
  while (static_cast<int>(frac.size()) > l.minFrac && frac.back() == '0') frac.pop_back();

  std::size_t leftmost = l.pointAt;
  for (std::size_t i = 0; i < l.pointAt; ++i)
    if (IsDigit(l.tokens[i])) {
      leftmost = i;
      break;
    }

  // Integer part right to left, built reversed; the leftmost placeholder takes every digit left over.
  std::string reversed;
  reversed.reserve(intDigits.size() + intDigits.size() / 3 + l.pointAt);
  std::size_t remaining = intDigits.size();
  // Digits leave from the low end, and a separator goes in before the fourth, the seventh and so
  // on: 1234567 grows as "765.432.1" with "." as separator.
  auto takeDigit = [&]() {
    std::size_t j = intDigits.size() - remaining;  // index from the right
    if (l.grouping && j > 0 && j % 3 == 0) reversed += fs.ThousandSeparator;
    reversed += intDigits[--remaining];
  };
  // Literals are added backwards since the final reversal turns them round again. They hold their
  // place among the digits: "00-00" writes 12345 as "123-45", the two right placeholders taking 5
  // and 4, the next one 3, and the leftmost 2 and 1.
  for (std::size_t i = l.pointAt; i-- > 0;) {
    const Token& t = l.tokens[i];
    if (t.kind == Kind::Literal) {
      reversed.append(t.text.rbegin(), t.text.rend());
    } else if (IsDigit(t)) {
      if (i == leftmost) {
        while (remaining > 0) takeDigit();
      } else if (remaining > 0) {
        takeDigit();
      }
    }
  }
  if (leftmost == l.pointAt)  // no integer placeholder: the digits go before the point
    while (remaining > 0) takeDigit();

  std::string out(reversed.rbegin(), reversed.rend());
  // Once trailing zeros are gone there may be no decimals left, and then no separator either:
  // "0.##" writes 5 as "5".
  if (!frac.empty()) out += fs.DecimalSeparator;
  std::size_t next = 0;
  for (std::size_t i = l.pointAt + 1; i < l.tokens.size(); ++i) {
    const Token& t = l.tokens[i];
    if (t.kind == Kind::Literal) {
      out += t.text;
    } else if (IsDigit(t) && next < frac.size()) {
      out += frac[next++];
    }
  }
  return out;
}

// A mask read into its sections: positive, and negative and zero when given and not empty.
struct ParsedMask {
  Layout section[3];
  bool present[3] = {true, false, false};
};

ParsedMask Parse(std::string_view mask) {
  std::vector<std::string> sections = SplitSections(mask);
  ParsedMask p;
  p.section[0] = Analyse(sections[0]);
  for (std::size_t k = 1; k < 3; ++k) {
    // An empty section counts as not given, so with "0;;z" a negative value falls back to the
    // first section and a minus sign.
    p.present[k] = sections.size() > k && !sections[k].empty();
    if (p.present[k]) p.section[k] = Analyse(sections[k]);
  }
  return p;
}

// Programs use a handful of masks over and over: the latest ones stay parsed, per thread.
const ParsedMask& CachedMask(std::string_view mask) {
  struct Entry {
    std::string mask;
    ParsedMask parsed;
    bool used = false;
  };
  constexpr std::size_t kEntries = 16;
  thread_local Entry cache[kEntries];
  thread_local std::size_t next = 0;
  // The sixteen slots are refilled in turn, however often they are used. A returned reference
  // holds until its slot is refilled, so it must not be kept beyond the current formatting.
  for (Entry& e : cache)
    if (e.used && e.mask == mask) return e.parsed;
  Entry& e = cache[next];
  next = (next + 1) % kEntries;
  e.parsed = Parse(mask);
  e.mask.assign(mask);
  e.used = true;
  return e.parsed;
}

// The section is picked by the sign before rounding, since its maxFrac decides how to round. The
// zero test comes after, so -0.001 through "0.00" gives "0.00" without a minus.
std::string Format(std::string_view mask, Decimal d, const TFormatSettings& fs) {
  const ParsedMask& parsed = CachedMask(mask);
  bool negative = d.negative;
  const std::size_t use = negative && parsed.present[1] ? 1 : 0;
  const Layout& chosen = parsed.section[use];
  d.negative = false;
  d.RoundAt(chosen.maxFrac);
  if (d.IsZero()) {
    negative = false;
    if (parsed.present[2]) return Render(parsed.section[2], Decimal{}, fs);
  }
  std::string body = Render(chosen, d, fs);
  // The minus goes before everything, literals included: "R$ 0.00" writes -5 as "-R$ 5.00". A
  // negative section has to bring its own sign as text.
  if (negative && use == 0) body.insert(0, 1, '-');
  return body;
}

}  // namespace

std::string FormatFloat(std::string_view mask, double v, const TFormatSettings& fs) {
  if (mask.empty()) return FloatToStr(v, fs);
  return Format(mask, DecimalFromDouble(v), fs);
}

std::string FormatCurr(std::string_view mask, Currency v, const TFormatSettings& fs) {
  if (mask.empty()) return CurrToStr(v, fs);
  // Plain masks ("0.00", "#0.0000") straight from the fixed point, as Format would write them.
  const ParsedMask& parsed = CachedMask(mask);
  const bool negative = v.Raw() < 0;
  const std::size_t use = negative && parsed.present[1] ? 1 : 0;
  const Layout& l = parsed.section[use];
  // The raw value counts ten-thousandths, so up to four decimals can be had by integer division.
  if (l.plain && l.maxFrac <= 4) {
    static constexpr uint64_t kPow10[] = {1, 10, 100, 1000, 10000};
    // Negating in unsigned arithmetic also covers the lowest signed value, whose magnitude does
    // not fit the signed type.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v.Raw()) : static_cast<uint64_t>(v.Raw());
    const uint64_t divisor = kPow10[4 - l.maxFrac];
    // Halves go away from zero: with two decimals raw 12350 gives 123 + 1 = 124, and 12345 gives
    // 123. With four decimals the divisor is 1 and half of it is 0, so without the divisor > 1
    // test each value would gain one.
    const uint64_t rounded = magnitude / divisor + (magnitude % divisor >= divisor / 2 && divisor > 1 ? 1 : 0);
    if (rounded != 0 || !parsed.present[2]) {
      char digits[24];
      const uint64_t unit = kPow10[l.maxFrac];
      const auto end = std::to_chars(digits, digits + sizeof digits, rounded / unit).ptr;
      std::string_view integer(digits, static_cast<std::size_t>(end - digits));
      if (integer == "0" && l.minInt == 0) integer = {};
      std::string out;
      if (negative && use == 0 && rounded != 0) out += '-';
      if (static_cast<int>(integer.size()) < l.minInt)
        out.append(static_cast<std::size_t>(l.minInt) - integer.size(), '0');
      out += integer;
      if (l.maxFrac > 0) {
        out += fs.DecimalSeparator;
        uint64_t fraction = rounded % unit;
        const std::size_t at = out.size();
        out.append(static_cast<std::size_t>(l.maxFrac), '0');
        // Filled from the right over zeros, so that a fraction of 5 with two decimals reads "05".
        for (std::size_t k = out.size(); k-- > at; fraction /= 10) out[k] = static_cast<char>('0' + fraction % 10);
      }
      return out;
    }
  }
  return Format(mask, DecimalFromCurrency(v), fs);
}

}  // namespace platform::rtl
