// XML data packets: <DATAPACKET><METADATA><FIELDS>…</FIELDS></METADATA><ROWDATA><ROW …/></ROWDATA>,
// one attribute per non-null field, nested rows inside their header's ROW.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/SysUtils.h"

namespace platform::data {

namespace rtl = platform::rtl;
using rtl::Currency;

namespace {

// Text and binary blobs share "bin.hex"; the SUBTYPE that WriteFields adds tells them apart again
// in TypeFromName. A type without a case here is written as "string", so it reads back as
// ftString.
const char* TypeName(TFieldType t) {
  switch (t) {
    case TFieldType::ftSmallint: return "i2";
    case TFieldType::ftInteger: return "i4";
    case TFieldType::ftLargeint: return "i8";
    case TFieldType::ftBoolean: return "boolean";
    case TFieldType::ftFloat: return "r8";
    case TFieldType::ftBCD: return "fixed";
    case TFieldType::ftDate: return "date";
    case TFieldType::ftTime: return "time";
    case TFieldType::ftDateTime: return "dateTime";
    case TFieldType::ftMemo: return "bin.hex";
    case TFieldType::ftBlob: return "bin.hex";
    case TFieldType::ftDataSet: return "nested";
    default: return "string";
  }
}

// Control bytes become decimal references, a tab "&#9;", which Reader::Decode turns back into the
// byte. Bytes from 0x80 up pass through as they are, so UTF-8 sequences stay whole. The loop
// variable is unsigned because a signed char would put those bytes below 0x20.
void Escape(std::string& out, const std::string& s) {
  for (unsigned char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (c < 0x20) {
          out += "&#" + std::to_string(c) + ";";
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    // High half first: byte 0x4F gives "4F". ParseValue reads the pairs in the same order.
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The layouts have fixed widths and no locale, because ParseDate and ParseTime pick the digits by
// position.
std::string DateText(double v, TFieldType t) {
  if (t == TFieldType::ftDate) return rtl::FormatDateTime("yyyymmdd", v, rtl::TFormatSettings::Invariant());
  if (t == TFieldType::ftTime) return rtl::FormatDateTime("hh:nn:ss.zzz", v, rtl::TFormatSettings::Invariant());
  // The quoted T is literal text at offset 8, so the time starts at offset 9, where ParseValue
  // looks for it.
  return rtl::FormatDateTime("yyyymmdd\"T\"hh:nn:ss.zzz", v, rtl::TFormatSettings::Invariant());
}

// The alternative the variant holds decides the text; the field type matters just for blobs and
// for doubles that are dates. The caller must have skipped nulls, since the last std::get throws
// for anything that is not a double.
std::string ValueText(const Variant& v, TFieldType t) {
  if (auto s = std::get_if<std::string>(&v)) return t == TFieldType::ftBlob ? Hex(*s) : *s;
  if (auto b = std::get_if<bool>(&v)) return *b ? "TRUE" : "FALSE";
  if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (auto c = std::get_if<Currency>(&v)) {
    int64_t raw = c->Raw();
    bool neg = raw < 0;
    // Negating the smallest int64_t would overflow, so one is added before the negation and again
    // afterwards in unsigned arithmetic. For raw -12345: -(-12344) is 12344, plus 1 is 12345,
    // printed as "-1.2345".
    uint64_t a = neg ? static_cast<uint64_t>(-(raw + 1)) + 1 : static_cast<uint64_t>(raw);
    char b[40];
    // The sign is printed on its own because the whole part may be zero: raw -5000 has a / 10000
    // == 0 and must still give "-0.5000".
    std::snprintf(b, sizeof b, "%s%llu.%04llu", neg ? "-" : "", static_cast<unsigned long long>(a / 10000),
                  static_cast<unsigned long long>(a % 10000));
    return b;
  }
  double d = std::get<double>(v);
  if (IsDateType(t)) return DateText(d, t);
  // 17 significant digits as "%.17g" in the "C" locale, whatever the machine's locale.
  char b[40];
  // std::to_chars writes no terminating NUL, so the string is built from the end pointer it
  // returns. Seventeen significant digits are enough to get the same double back.
  const auto end = std::to_chars(b, b + sizeof b, d, std::chars_format::general, 17).ptr;
  return std::string(b, end);
}

void WriteFields(std::string& out, const std::vector<TFieldDef>& defs) {
  out += "<FIELDS>";
  for (const auto& d : defs) {
    out += "<FIELD attrname=\"";
    Escape(out, d.name);
    out += "\" fieldtype=\"";
    out += TypeName(d.type);
    out += "\"";
    if (d.type == TFieldType::ftString) out += " WIDTH=\"" + std::to_string(d.size) + "\"";
    if (d.type == TFieldType::ftBCD) out += " DECIMALS=\"" + std::to_string(d.scale) + "\" WIDTH=\"18\"";
    if (d.type == TFieldType::ftMemo) out += " SUBTYPE=\"Text\"";
    if (d.type == TFieldType::ftBlob) out += " SUBTYPE=\"Binary\"";
    if (d.required) out += " required=\"true\"";
    if (d.type == TFieldType::ftDataSet) {
      out += ">";
      // A nested column carries its own FIELDS element inside FIELD. Without nestedDefs an empty
      // FIELDS is still written, since ReadFields expects one in a nested FIELD that is not
      // self-closed.
      WriteFields(out, d.nestedDefs ? *d.nestedDefs : std::vector<TFieldDef>{});
      out += "</FIELD>";
    } else {
      out += "/>";
    }
  }
  out += "</FIELDS>";
}

// Takes two passes over the columns of a record: plain values are attributes and must be in the
// start tag, while nested sets become child elements after it. Just set.rows is walked, so deleted
// records and change states do not go into the packet.
void WriteRows(std::string& out, const detail::RecordSet& set, const std::string& tag) {
  const auto& defs = set.defs;
  for (const auto& rec : set.rows) {
    out += "<" + tag;
    bool nested = false;
    for (size_t i = 0; i < defs.size() && i < rec->values.size(); ++i) {
      if (defs[i].type == TFieldType::ftDataSet) {
        // The flag depends on the columns, not on the nested rows: a table with a dataset column
        // gets an end tag even where the nested set is empty.
        nested = true;
        continue;
      }
      // A null leaves its attribute out, while an empty string is written as name="". That
      // difference is what keeps the two apart when the packet is read.
      if (IsNull(rec->values[i])) continue;
      out += ' ';
      out += defs[i].name;
      out += "=\"";
      Escape(out, ValueText(rec->values[i], defs[i].type));
      out += '"';
    }
    if (!nested) {
      out += "/>";
      continue;
    }
    out += ">";
    for (size_t i = 0; i < defs.size(); ++i) {
      if (defs[i].type != TFieldType::ftDataSet || i >= rec->nested.size() || !rec->nested[i]) continue;
      out += "<" + defs[i].name + ">";
      // The row tag of a nested set is built from its column: a column Items gives
      // <Items><ROWItems/></Items>. ReadRows builds the same tag and rejects another one.
      WriteRows(out, *rec->nested[i], "ROW" + defs[i].name);
      out += "</" + defs[i].name + ">";
    }
    out += "</" + tag + ">";
  }
}

// The characters of element and attribute names. Field names become row attributes and nested
// element names, so they must be made of these too.
bool IsNameChar(char c) {
  // std::strchr also finds the terminating NUL of its string, so '\0' has to be ruled out first.
  // Bytes from 0x80 up let UTF-8 names through.
  return std::isalnum(static_cast<unsigned char>(c)) || (c != '\0' && std::strchr("_-.:$", c)) ||
         static_cast<unsigned char>(c) >= 0x80;
}

// A small reader for the packets written above.
class Reader {
 public:
  // Keeps a reference to the text, not a copy: the string must outlive the reader.
  explicit Reader(const std::string& text) : s_(text) {}

  // One start tag with its attributes in the order read, their values decoded. With selfClosed set
  // there is no content and no end tag, so the caller must not call Close for it.
  struct Element {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    bool selfClosed = false;
  };

  // Does not return, so parsing stops at the first error. The position in the message is the byte
  // offset the reader had reached; for a bad entity that is the start of the attribute value.
  [[noreturn]] void Fail(const std::string& why) const {
    throw EDatabaseError(why + " (posição " + std::to_string(pos_) + ")");
  }

  void SkipProlog() {
    SkipSpace();
    while (s_.compare(pos_, 2, "<?") == 0 || s_.compare(pos_, 4, "<!--") == 0) {
      size_t e = s_.compare(pos_, 2, "<?") == 0 ? s_.find("?>", pos_) : s_.find("-->", pos_);
      if (e == std::string::npos) Fail("declaração não terminada");
      // The end mark "?>" has two characters and "-->" has three; the character found tells which
      // one it was.
      pos_ = e + (s_[e] == '?' ? 2 : 3);
      SkipSpace();
    }
  }

  // The second test of the character keeps a NUL byte from passing as a space, because std::strchr
  // matches its own terminator.
  void SkipSpace() {
    while (pos_ < s_.size() && std::strchr(" \t\r\n", s_[pos_]) && s_[pos_]) ++pos_;
  }

  // Looks ahead without consuming the end tag. At the end of the text it returns false, so the
  // loops built on it go on to Open, which then fails instead of looping for ever.
  bool AtClose() {
    SkipSpace();
    return s_.compare(pos_, 2, "</") == 0;
  }

  // Consumes the end tag and fails unless it names the element the caller opened; this is how the
  // nesting is checked, with no stack in the reader.
  void Close(const std::string& name) {
    SkipSpace();
    if (s_.compare(pos_, 2, "</") != 0) Fail("esperado </" + name + ">");
    pos_ += 2;
    std::string got = Name();
    SkipSpace();
    if (got != name || pos_ >= s_.size() || s_[pos_] != '>') Fail("esperado </" + name + ">");
    ++pos_;
  }

  Element Open() {
    SkipSpace();
    if (pos_ >= s_.size() || s_[pos_] != '<') Fail("esperado um elemento");
    ++pos_;
    Element e;
    e.name = Name();
    for (;;) {
      SkipSpace();
      if (pos_ >= s_.size()) Fail("elemento não terminado");
      if (s_[pos_] == '/') {
        if (pos_ + 1 >= s_.size() || s_[pos_ + 1] != '>') Fail("elemento mal formado");
        pos_ += 2;
        e.selfClosed = true;
        return e;
      }
      if (s_[pos_] == '>') {
        ++pos_;
        return e;
      }
      std::string attr = Name();
      SkipSpace();
      if (pos_ >= s_.size() || s_[pos_] != '=') Fail("atributo sem valor");
      ++pos_;
      SkipSpace();
      if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) Fail("atributo sem aspas");
      char q = s_[pos_++];
      // The value ends at the same kind of quote that opened it, so the other kind may stand
      // inside. The end is found before decoding, so a &quot; in the value does not close it.
      size_t end = s_.find(q, pos_);
      if (end == std::string::npos) Fail("atributo não terminado");
      e.attrs.emplace_back(std::move(attr), Decode(s_.substr(pos_, end - pos_)));
      pos_ = end + 1;
    }
  }

 private:
  // Fails on an empty name, which also makes sure that the attribute loop in Open moves forward on
  // a character it does not know.
  std::string Name() {
    size_t b = pos_;
    while (pos_ < s_.size() && IsNameChar(s_[pos_])) ++pos_;
    if (b == pos_) Fail("nome esperado");
    return s_.substr(b, pos_ - b);
  }

  std::string Decode(const std::string& v) const {
    std::string out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] != '&') {
        out += v[i];
        continue;
      }
      size_t semi = v.find(';', i);
      if (semi == std::string::npos) Fail("entidade mal formada");
      // The text between '&' and ';': for "&amp;" at i = 0 the semicolon is at 4, and substr(1, 3)
      // gives "amp".
      std::string ent = v.substr(i + 1, semi - i - 1);
      if (ent == "amp") out += '&';
      else if (ent == "lt") out += '<';
      else if (ent == "gt") out += '>';
      else if (ent == "quot") out += '"';
      else if (ent == "apos") out += '\'';
      else if (!ent.empty() && ent[0] == '#') {
        // Both forms give the same code: "&#x41;" skips two characters and reads 41 in base 16,
        // "&#65;" skips one and reads 65 in base 10.
        const bool hex = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X');
        const std::string_view digits = std::string_view(ent).substr(hex ? 2 : 1);
        uint32_t code = 0;
        const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        // Unicode characters only (a NUL included: the writer gives a control byte as a reference);
        // a surrogate or a number beyond Unicode has no UTF-8 form.
        if (digits.empty() || err != std::errc() || end != digits.data() + digits.size() ||
            (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
          Fail("referência de caractere inválida &" + ent + ";");
        // The code is written as UTF-8, with six bits in each byte after the first. For example
        // 0xE9 gives C3 A9, 0x20AC gives E2 82 AC and 0x1F600 gives F0 9F 98 80.
        if (code < 0x80) {
          out += static_cast<char>(code);
        } else if (code < 0x800) {
          out += static_cast<char>(0xC0 | (code >> 6));
          out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
          out += static_cast<char>(0xE0 | (code >> 12));
          out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
          out += static_cast<char>(0xF0 | (code >> 18));
          out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
          out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (code & 0x3F));
        }
      } else {
        Fail("entidade desconhecida &" + ent + ";");
      }
      // Stops on the semicolon; the loop's own ++i then steps past it.
      i = semi;
    }
    return out;
  }

  const std::string& s_;
  size_t pos_ = 0;
};

// Returns the first match. A missing attribute and an empty one both come back as an empty string,
// so callers cannot tell them apart.
std::string Attr(const Reader::Element& e, const char* name) {
  for (const auto& [k, v] : e.attrs)
    if (k == name) return v;
  return {};
}

// A non-negative decimal attribute (a width, a number of decimals) of at most `max`.
int NonNegative(const std::string& text, int max, Reader& r) {
  int v = 0;
  // std::from_chars skips no spaces and takes no plus sign, but it does accept a minus, hence the
  // test for v < 0. It stops quietly at "12a", so the end pointer is compared as well.
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || err != std::errc() || end != text.data() + text.size() || v < 0 || v > max)
    r.Fail("número inválido '" + text + "'");
  return v;
}

// Nested datasets deeper than this are no table of ours: reading them would only exhaust the stack.
// Rows nest only as deep as their field definitions, so this bounds them too.
constexpr int kMaxNesting = 32;

// Accepts more names than TypeName writes, such as "string.uni" or "fixedFMT". For "bin.hex" a
// missing or other subtype means text. No return is needed at the end because Fail does not come
// back.
TFieldType TypeFromName(const std::string& type, const std::string& subtype, Reader& r) {
  if (type == "string" || type == "string.uni") return TFieldType::ftString;
  if (type == "i1" || type == "i2" || type == "ui1" || type == "ui2") return TFieldType::ftSmallint;
  if (type == "i4" || type == "ui4") return TFieldType::ftInteger;
  if (type == "i8") return TFieldType::ftLargeint;
  if (type == "boolean") return TFieldType::ftBoolean;
  if (type == "r8") return TFieldType::ftFloat;
  if (type == "fixed" || type == "fixedFMT") return TFieldType::ftBCD;
  if (type == "date") return TFieldType::ftDate;
  if (type == "time") return TFieldType::ftTime;
  if (type == "dateTime" || type == "SQLdateTime") return TFieldType::ftDateTime;
  if (type == "bin.hex") return subtype == "Binary" || subtype == "Graphics" ? TFieldType::ftBlob : TFieldType::ftMemo;
  if (type == "nested") return TFieldType::ftDataSet;
  r.Fail("tipo de campo desconhecido '" + type + "'");
}

// The outermost FIELDS is level 1 and each nested one adds a level, so level 32 is read and level
// 33 fails before its element is opened.
std::vector<TFieldDef> ReadFields(Reader& r, int depth = 1) {
  if (depth > kMaxNesting) r.Fail("mais de " + std::to_string(kMaxNesting) + " níveis de conjuntos aninhados");
  Reader::Element fields = r.Open();
  if (fields.name != "FIELDS") r.Fail("esperado FIELDS");
  std::vector<TFieldDef> defs;
  if (fields.selfClosed) return defs;
  while (!r.AtClose()) {
    Reader::Element f = r.Open();
    if (f.name != "FIELD") r.Fail("esperado FIELD");
    TFieldDef d;
    d.name = Attr(f, "attrname");
    if (d.name.empty()) r.Fail("campo sem nome");
    // RowState is the row attribute of the change log, never a field.
    if (!std::all_of(d.name.begin(), d.name.end(), IsNameChar) || d.name == "RowState")
      r.Fail("nome de campo inválido '" + d.name + "'");
    // ReadRows takes the first column with a matching name, so a second one of the same name could
    // not be reached.
    for (const auto& other : defs)
      if (other.name == d.name) r.Fail("campo repetido " + d.name);
    d.type = TypeFromName(Attr(f, "fieldtype"), Attr(f, "SUBTYPE"), r);
    std::string width = Attr(f, "WIDTH");
    if (d.type == TFieldType::ftString && !width.empty()) d.size = NonNegative(width, std::numeric_limits<int>::max(), r);
    std::string decimals = Attr(f, "DECIMALS");
    // Without DECIMALS a money column gets four decimals, as many as Currency keeps.
    if (d.type == TFieldType::ftBCD) d.scale = decimals.empty() ? 4 : NonNegative(decimals, 18, r);
    d.required = Attr(f, "required") == "true";
    if (!f.selfClosed) {
      if (d.type == TFieldType::ftDataSet)
        d.nestedDefs = std::make_shared<const std::vector<TFieldDef>>(ReadFields(r, depth + 1));
      // After the nested FIELDS, if there is one, further children are passed over as long as they
      // are self-closed; one with content stops the reading.
      while (!r.AtClose()) {
        Reader::Element skip = r.Open();
        if (!skip.selfClosed) r.Fail("elemento inesperado " + skip.name);
      }
      r.Close("FIELD");
    }
    defs.push_back(std::move(d));
  }
  r.Close("FIELDS");
  return defs;
}

// Checks the length before touching the characters, so a text that is too short fails instead of
// being read past its end.
int Digits(const std::string& s, size_t at, size_t n, Reader& r) {
  if (at + n > s.size()) r.Fail("data inválida '" + s + "'");
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') r.Fail("data inválida '" + s + "'");
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

double ParseTime(const std::string& s, size_t at, Reader& r) {
  int h = Digits(s, at, 2, r), n = Digits(s, at + 3, 2, r), sec = Digits(s, at + 6, 2, r);
  // Milliseconds are optional: "12:34:56.789" has twelve characters, with the three digits at
  // offset 9; a shorter text counts as zero milliseconds.
  int ms = s.size() >= at + 12 ? Digits(s, at + 9, 3, r) : 0;
  rtl::TDateTime t = 0;
  if (!rtl::TryEncodeTime(h, n, sec, ms, t)) r.Fail("hora inválida '" + s + "'");
  return t;
}

double ParseDate(const std::string& s, Reader& r) {
  rtl::TDateTime d = 0;
  if (!rtl::TryEncodeDate(Digits(s, 0, 4, r), Digits(s, 4, 2, r), Digits(s, 6, 2, r), d)) r.Fail("data inválida '" + s + "'");
  return d;
}

// The inverse of ValueText, led by the column type. A date-time of more than nine characters has
// its time read from offset 9; a shorter one gets midnight. An EConvertError is turned into Fail,
// so the message names the field and the position.
Variant ParseValue(const std::string& v, const TFieldDef& d, Reader& r) {
  try {
    switch (d.type) {
      case TFieldType::ftDate: return ParseDate(v, r);
      case TFieldType::ftTime: return ParseTime(v, 0, r);
      // Before 30/12/1899 the day number is negative and the time of day is subtracted from it.
      case TFieldType::ftDateTime: return rtl::ReplaceTime(ParseDate(v, r), v.size() > 9 ? ParseTime(v, 9, r) : 0.0);
      case TFieldType::ftBlob: {
        if (v.size() % 2) r.Fail("valor binário inválido");
        std::string out;
        out.reserve(v.size() / 2);
        for (size_t i = 0; i < v.size(); i += 2) {
          unsigned char byte = 0;
          // At most two hex digits are read, so the value fits a byte. The end pointer catches a
          // pair such as "4G", where one digit was read and the other was not.
          const auto [end, err] = std::from_chars(v.data() + i, v.data() + i + 2, byte, 16);
          if (err != std::errc() || end != v.data() + i + 2) r.Fail("valor binário inválido");
          out += static_cast<char>(byte);
        }
        return out;
      }
      case TFieldType::ftString:
      case TFieldType::ftMemo: return v;
      case TFieldType::ftBCD: return rtl::StrToCurr(v, rtl::TFormatSettings::Invariant());
      case TFieldType::ftFloat: return rtl::StrToFloat(v, rtl::TFormatSettings::Invariant());
      default: return ConvertVariant(Variant(v), d.type);
    }
  } catch (const platform::rtl::EConvertError& e) {
    r.Fail("valor inválido do campo " + d.name + ": " + e.Message());
  }
}

// Reads rows up to the end tag of the enclosing element and leaves that tag for the caller to
// close. set.defs must be filled in first: it shapes the new records and resolves the attribute
// names.
void ReadRows(Reader& r, detail::RecordSet& set, const std::string& tag) {
  while (!r.AtClose()) {
    Reader::Element row = r.Open();
    if (row.name != tag) r.Fail("esperado " + tag);
    auto rec = detail::NewRecord(set.defs);
    std::vector<Variant>& values = rec->values.Change();
    for (const auto& [name, value] : row.attrs) {
      if (name == "RowState") continue;
      size_t i = 0;
      while (i < set.defs.size() && set.defs[i].name != name) ++i;
      if (i == set.defs.size() || set.defs[i].type == TFieldType::ftDataSet) r.Fail("campo desconhecido " + name);
      // A column without an attribute keeps the empty Variant NewRecord gave it, which is how a
      // null comes back.
      values[i] = ParseValue(value, set.defs[i], r);
    }
    if (!row.selfClosed) {
      while (!r.AtClose()) {
        Reader::Element nested = r.Open();
        size_t i = 0;
        while (i < set.defs.size() && !(set.defs[i].name == nested.name && set.defs[i].type == TFieldType::ftDataSet)) ++i;
        if (i == set.defs.size()) r.Fail("conjunto aninhado desconhecido " + nested.name);
        // A self-closed nested element leaves the empty set NewRecord made. Otherwise the rows go
        // into that set, with its own columns deciding how they are read.
        if (!nested.selfClosed) {
          ReadRows(r, *rec->nested[i], "ROW" + nested.name);
          r.Close(nested.name);
        }
      }
      r.Close(tag);
    }
    set.rows.push_back(std::move(rec));
  }
}

}  // namespace

std::string WriteDataPacket(const detail::RecordSet& set) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\"><METADATA>";
  out.reserve(64 * 1024);
  WriteFields(out, set.defs);
  // PARAMS follows FIELDS and is self-closed, which is what the loop over the rest of METADATA in
  // ReadDataPacket lets through.
  out += "<PARAMS/></METADATA><ROWDATA>";
  WriteRows(out, set, "ROW");
  out += "</ROWDATA></DATAPACKET>\n";
  return out;
}

std::shared_ptr<detail::RecordSet> ReadDataPacket(const std::string& packet) {
  Reader r(packet);
  r.SkipProlog();
  Reader::Element root = r.Open();
  if (root.name != "DATAPACKET" || root.selfClosed) r.Fail("não é um pacote de dados");
  Reader::Element meta = r.Open();
  if (meta.name != "METADATA" || meta.selfClosed) r.Fail("esperado METADATA");
  auto set = std::make_shared<detail::RecordSet>();
  // The columns have to be known before the rows: ReadRows converts each attribute by its column's
  // type.
  set->defs = ReadFields(r);
  while (!r.AtClose()) {
    Reader::Element other = r.Open();
    if (!other.selfClosed) r.Fail("elemento inesperado " + other.name);
  }
  r.Close("METADATA");
  Reader::Element data = r.Open();
  if (data.name != "ROWDATA") r.Fail("esperado ROWDATA");
  if (!data.selfClosed) {
    ReadRows(r, *set, "ROW");
    r.Close("ROWDATA");
  }
  r.Close("DATAPACKET");
  return set;
}

}  // namespace platform::data
