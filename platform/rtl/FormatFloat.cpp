// Picture masks of FormatFloat and FormatCurr.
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

struct Layout {
  std::vector<Token> tokens;
  std::size_t pointAt;  // index of the point token, or tokens.size()
  int minInt = 0, minFrac = 0, maxFrac = 0;
  bool grouping = false;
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
    if (IsDigit(t) && seenZero) ++l.minInt;
  }
  for (std::size_t i = l.pointAt + 1; i < l.tokens.size(); ++i) {
    if (!IsDigit(l.tokens[i])) continue;
    ++l.maxFrac;
    if (l.tokens[i].kind == Kind::Zero) l.minFrac = l.maxFrac;
  }
  return l;
}

std::string Render(const Layout& l, Decimal d, const TFormatSettings& fs) {
  // d is already rounded to l.maxFrac; the sign is handled by the caller.
  std::string intDigits = d.IntegerDigits();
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

  // Integer part right to left; the leftmost placeholder takes every digit left over.
  std::string intPart;
  std::size_t remaining = intDigits.size();
  auto takeDigit = [&]() {
    std::size_t j = intDigits.size() - remaining;  // index from the right
    std::string piece(1, intDigits[--remaining]);
    if (l.grouping && j > 0 && j % 3 == 0) piece += fs.ThousandSeparator;
    intPart.insert(0, piece);
  };
  for (std::size_t i = l.pointAt; i-- > 0;) {
    const Token& t = l.tokens[i];
    if (t.kind == Kind::Literal) {
      intPart.insert(0, t.text);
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

  std::string fracPart;
  std::size_t next = 0;
  for (std::size_t i = l.pointAt + 1; i < l.tokens.size(); ++i) {
    const Token& t = l.tokens[i];
    if (t.kind == Kind::Literal) {
      fracPart += t.text;
    } else if (IsDigit(t) && next < frac.size()) {
      fracPart += frac[next++];
    }
  }
  return intPart + (frac.empty() ? "" : std::string(1, fs.DecimalSeparator)) + fracPart;
}

std::string Format(std::string_view mask, const Decimal& value, const TFormatSettings& fs) {
  std::vector<std::string> sections = SplitSections(mask);
  Decimal d = value;
  Layout positive = Analyse(sections[0]);
  bool negative = d.negative;
  std::size_t use = 0;
  if (negative && sections.size() > 1 && !sections[1].empty()) use = 1;
  Layout chosen = use == 0 ? positive : Analyse(sections[1]);
  d.negative = false;
  d.RoundAt(chosen.maxFrac);
  if (d.IsZero()) {
    negative = false;
    if (sections.size() > 2 && !sections[2].empty()) {
      Layout zero = Analyse(sections[2]);
      return Render(zero, Decimal{}, fs);
    }
  }
  std::string body = Render(chosen, d, fs);
  return (negative && use == 0 ? "-" : "") + body;
}

}  // namespace

std::string FormatFloat(std::string_view mask, double v, const TFormatSettings& fs) {
  if (mask.empty()) return FloatToStr(v, fs);
  return Format(mask, DecimalFromDouble(v), fs);
}

std::string FormatCurr(std::string_view mask, Currency v, const TFormatSettings& fs) {
  if (mask.empty()) return CurrToStr(v, fs);
  return Format(mask, DecimalFromCurrency(v), fs);
}

}  // namespace platform::rtl
