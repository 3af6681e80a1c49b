/*
 * Turns SQL text with named parameters into a statement with positional marks, runs it and hands
 * the rows to the dataset. SetSQL parses the text and rebuilds the parameter list; Bind later
 * walks the parsed names in the same order to supply one value per mark. Opening goes through
 * InternalOpen, Fetch and FetchRows, unless OpenWith has supplied the rows, while ExecSQL runs the
 * statement without opening anything. Changing the text, opening with given rows and executing
 * each close the query first.
 */
#include "platform/data/Query.h"

#include <cctype>

#include "platform/data/DbError.h"
#include "platform/rtl/SysUtils.h"

namespace platform::data {

namespace {

// The cast matters: isalnum is undefined for negative values, which bytes above 127 can be where
// char is signed.
bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

}  // namespace

TParam* TParams::FindParam(const std::string& name) const {
  for (const auto& p : items_)
    if (detail::SameName(p->Name(), name)) return p.get();
  return nullptr;
}

TParam& TParams::ParamByName(const std::string& name) const {
  TParam* p = FindParam(name);
  if (!p) throw EDatabaseError("Parameter '" + name + "' not found");
  return *p;
}

TParam& TParams::Add(const std::string& name) {
  // Duplicates aren't checked here; SetSQL looks the name up first. Each parameter has its own
  // allocation, so the returned reference survives growth of the list.
  items_.push_back(std::make_unique<TParam>(name));
  return *items_.back();
}

// Returns the text with each parameter replaced by a question mark, plus the names in order of
// appearance, repeats included. "a = :id or b = :id" becomes "a = ? or b = ?" with the names id,
// id.
TParsedSql ParseSqlParams(const std::string& text) {
  TParsedSql out;
  out.sql.reserve(text.size());
  // In an EXECUTE BLOCK, parameters are only those of its header, before the top-level AS.
  size_t first = text.find_first_not_of(" \t\r\n");
  bool block = first != std::string::npos && platform::rtl::UpperCase(text.substr(first, 7)) == "EXECUTE";
  if (block) {
    size_t b = text.find_first_not_of(" \t\r\n", first + 7);
    block = b != std::string::npos && platform::rtl::UpperCase(text.substr(b, 5)) == "BLOCK";
  }
  bool inBody = false;
  int depth = 0;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\'' || c == '"') {
      size_t j = i + 1;
      while (j < text.size()) {
        if (text[j] == c) {
          // A doubled quote stays inside the literal: 'it''s' is copied as one piece of seven
          // characters. Without a closing quote the rest of the text is copied, since append stops
          // at the end.
          if (j + 1 < text.size() && text[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      out.sql.append(text, i, j + 1 - i);
      i = j + 1;
      continue;
    }
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      size_t j = text.find('\n', i);
      if (j == std::string::npos) j = text.size();
      out.sql.append(text, i, j - i);
      i = j;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      size_t j = text.find("*/", i + 2);
      j = j == std::string::npos ? text.size() : j + 2;
      out.sql.append(text, i, j - i);
      i = j;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    // AS must stand as a whole word outside parentheses, so one within a parenthesised part of the
    // header doesn't end it. From here on colons belong to the block's own variables and are
    // copied unchanged.
    if (block && !inBody && depth == 0 && (c == 'A' || c == 'a') && (i == 0 || !IdentChar(text[i - 1])) &&
        i + 1 < text.size() && (text[i + 1] == 'S' || text[i + 1] == 's') &&
        (i + 2 >= text.size() || !IdentChar(text[i + 2]))) {
      inBody = true;
    }
    // A letter or underscore must follow the colon; in ":1" the colon is copied as ordinary text.
    if (!inBody && c == ':' && i + 1 < text.size() && (std::isalpha(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '_')) {
      size_t j = i + 1;
      while (j < text.size() && IdentChar(text[j])) ++j;
      out.names.push_back(text.substr(i + 1, j - i - 1));
      out.sql += '?';
      i = j;
      continue;
    }
    // The empty name holds the position; SetSQL and Bind number such marks later.
    if (!inBody && c == '?') out.names.push_back("");
    out.sql += c;
    ++i;
  }
  return out;
}

void TSQLQuery::SetSQL(const std::string& text) {
  Close();
  sql_ = text;
  parsed_ = paramCheck_ ? ParseSqlParams(text) : TParsedSql{text, {}};
  // The old values are kept aside, so parameters whose names also occur in the new text keep value
  // and type.
  TParams old = std::move(params_);
  params_.Clear();
  int unnamed = 0;
  for (const std::string& name : parsed_.names) {
    // Bind must count the same way. "a = ? and b = :x and c = ?" gives the parameters 1, x and 2.
    std::string n = name.empty() ? std::to_string(++unnamed) : name;
    if (params_.FindParam(n)) continue;
    TParam& p = params_.Add(n);
    if (TParam* prev = old.FindParam(n)) p.SetValue(prev->Value(), prev->DataType());
  }
}

void TSQLQuery::SetParamCheck(bool v) {
  paramCheck_ = v;
  // Parsing again also closes the query. With checking off no names are found, so the parameters
  // and their values are dropped.
  SetSQL(sql_);
}

TSQLConnection& TSQLQuery::Connection() const {
  if (!connection_) throw EDatabaseError("Consulta sem conexão com o banco de dados");
  return *connection_;
}

std::vector<TBoundParam> TSQLQuery::Bind() const {
  std::vector<TBoundParam> out;
  int unnamed = 0;
  for (const std::string& name : parsed_.names) {
    // A repeated name occurs once in params_ but is sent once per mark: the names x, y, x yield
    // three values, the first and third equal.
    const TParam& p = params_.ParamByName(name.empty() ? std::to_string(++unnamed) : name);
    out.push_back({p.DataType(), p.Value()});
  }
  return out;
}

std::vector<TFieldDef> FieldDefsFromColumns(const std::vector<TColumnInfo>& columns) {
  std::vector<TFieldDef> defs;
  defs.reserve(columns.size());
  for (const auto& c : columns) {
    TFieldDef& d = defs.emplace_back();
    d.name = c.name;
    d.type = c.type;
    d.size = c.size;
    d.scale = c.type == TFieldType::ftBCD ? c.scale : 0;
    d.originTable = c.relation;
    d.originField = c.field;
  }
  return defs;
}

void TSQLQuery::InternalOpen() {
  // Given rows serve a single opening; given_ is then empty, so the next one runs the statement.
  auto store = given_ ? std::move(given_) : Fetch();
  given_.reset();
  SetData(store->defs, store);
}

void TSQLQuery::OpenWith(std::shared_ptr<detail::RecordSet> rows) {
  Close();
  given_ = std::move(rows);
  Open();
}

const std::vector<TColumnInfo>& TSQLQuery::Columns() const {
  static const std::vector<TColumnInfo> kNone;
  return columns_ ? *columns_ : kNone;
}

TSQLQuery::TRows TSQLQuery::FetchRows() {
  TStatementResult r = singleRow_ ? Connection().ExecuteSingleRow(parsed_.sql, Bind())
                                  : Connection().Execute(parsed_.sql, Bind(), true);
  columns_ = std::move(r.columns);
  TRows out;
  out.rows = std::move(r.rows);
  // Flags and checks declared on the query's fields before it was opened apply to what it reads.
  if (FieldCount() > 0) {
    std::vector<TFieldDef> defs = FieldDefsFromColumns(Columns());
    for (auto& d : defs)
      if (TField* f = FindField(d.name)) {
        d.providerFlags = f->ProviderFlags();
        // A field can make a column required but can't lift the requirement that the column
        // brings.
        d.required = d.required || f->Required();
      }
    out.defs = std::make_shared<const std::vector<TFieldDef>>(std::move(defs));
    return out;
  }
  // Definitions are shared between fetches for as long as the columns match those they were built
  // from.
  if (!defs_ || defsColumns_ != columns_) {
    defs_ = std::make_shared<const std::vector<TFieldDef>>(FieldDefsFromColumns(Columns()));
    defsColumns_ = columns_;
  }
  out.defs = defs_;
  return out;
}

std::shared_ptr<detail::RecordSet> TSQLQuery::Fetch() {
  TRows read = FetchRows();
  auto store = std::make_shared<detail::RecordSet>();
  store->defs = *read.defs;
  store->rows.reserve(read.rows.size());
  for (auto& row : read.rows) {
    auto rec = std::make_shared<detail::Record>();
    rec->values = std::move(row);
    // One nested slot per value, so both can be indexed by column.
    rec->nested.resize(rec->values.size());
    store->rows.push_back(std::move(rec));
  }
  return store;
}

int64_t TSQLQuery::ExecSQL() {
  Close();
  // If Execute throws, rowsAffected_ keeps its earlier count.
  rowsAffected_ = Connection().Execute(parsed_.sql, Bind(), false).rowsAffected;
  return rowsAffected_;
}

void TSQLQuery::SetParamsFrom(const TDataSet& master) {
  for (int i = 0; i < params_.Count(); ++i) {
    TParam& p = params_.Items(i);
    // Parameters without a field of that name in the master keep their value, so they can be set
    // separately.
    if (TField* f = master.FindField(p.Name())) p.SetValue(f->Value(), f->DataType());
  }
}

}  // namespace platform::data
