/*
 * Holds database rows in memory, lets them be changed there, and writes the changes back together
 * in one transaction. The provider half fetches a record set with its nested detail sets and later
 * turns each row's status into an insert, update or delete; the client half shows that set, sorts
 * it, binds details to the current header row and converts it to and from files and packets. An
 * apply goes from the client dataset to the provider, which walks headers before their details,
 * gathers refused rows, and gives generated keys to the rows once the commit has passed. Refused
 * rows then go one by one to the reconcile handler. If the connection drops during the commit, the
 * apply can stay unsettled, and it must be verified before another one may write.
 */
#include "platform/data/ClientDataSet.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/data/TableFiles.h"
#include "platform/rtl/SysUtils.h"

namespace platform::data {

namespace {

// Splits on both ';' and ',', trims spaces, drops blank parts and returns upper case: " nome;
// ;codigo" gives NOME and CODIGO. The ';' added to the input makes the last name end like the
// others, so it needs no code after the loop.
std::vector<std::string> SplitNames(const std::string& names) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : names + ";") {
    if (c == ';' || c == ',') {
      size_t b = cur.find_first_not_of(' ');
      if (b != std::string::npos) out.push_back(platform::rtl::UpperCase(cur.substr(b, cur.find_last_not_of(' ') - b + 1)));
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

// Gives the place of the first column with that name, so of two equal names the earlier one wins.
// Callers have to test for -1 before casting the result to size_t.
int IndexOf(const std::vector<TFieldDef>& defs, const std::string& name) {
  for (size_t i = 0; i < defs.size(); ++i)
    if (detail::SameName(defs[i].name, name)) return static_cast<int>(i);
  return -1;
}

// The value that marks a key still to be generated. It is built once because ApplySet compares it
// with every column of each inserted row when generators are set.
const Variant kMinusOne = Variant(int64_t{-1});

}  // namespace

// ---- TUpdateRow ----

size_t TUpdateRow::IndexOf(const std::string& fieldName) const {
  // The namespace is spelled out because the plain name would find this member function instead of
  // the free one. A column that has no value in the row counts as not found, too.
  int i = platform::data::IndexOf(defs_, fieldName);
  if (i < 0 || static_cast<size_t>(i) >= values_.size()) throw EDatabaseError("Field '" + fieldName + "' not found");
  return static_cast<size_t>(i);
}

const Variant& TUpdateRow::Value(const std::string& fieldName) const { return values_[IndexOf(fieldName)]; }

// Converts to the column's own type, so that the value the handler sets is comparable with the
// earlier one in BeforeUpdate and is bound to the statement with the right type.
void TUpdateRow::SetValue(const std::string& fieldName, const Variant& value) {
  size_t i = IndexOf(fieldName);
  values_[i] = ConvertVariant(value, defs_[i].type);
}

// Works just while an insert is being announced: BeforeUpdate sets provider_ for that kind alone,
// and any other row raises here. The statement is built from the row's values as they stand now,
// changes made by the handler included.
TInsertStatement TUpdateRow::Insert() const {
  if (!provider_) throw EDatabaseError("Registro não está sendo inserido");
  return provider_->InsertStatement(defs_, values_, provider_->UpdateTable(defs_));
}

// ---- TDataSetProvider ----

void TDataSetProvider::SetKeyGenerator(const std::string& field, const std::string& generator) {
  // A bad name is refused at set-up, before ApplySet could pass it to GenId in the middle of an
  // apply.
  if (!IsValidIdentifier(generator)) throw EDatabaseError("Nome de gerador inválido: '" + generator + "'");
  generators_[field] = generator;
}

// Keeps the address of the detail provider, which must therefore outlive this one. The order of
// these calls is the order in which GetData appends the nested columns.
void TDataSetProvider::AddDetail(const std::string& fieldName, TDataSetProvider& detail) {
  details_.push_back({fieldName, &detail});
}

// Reads the header rows, then runs each detail's query once per header row: 3 header rows and 2
// plain details cost 1 + 3 x 2 = 7 queries. Parameters are matched by name; those of the query
// that are not given keep their value. Nested reads pass nullptr, because linkParams has already
// put the header's values into the detail's query.
std::shared_ptr<detail::RecordSet> TDataSetProvider::GetData(const TParams* params) {
  if (params)
    for (int i = 0; i < query_.Params().Count(); ++i) {
      TParam& p = query_.Params().Items(i);
      if (TParam* given = params->FindParam(p.Name())) p.SetValue(given->Value(), given->DataType());
    }
  auto set = query_.Fetch();
  for (const Detail& d : details_) {
    TFieldDef def;
    def.name = d.fieldName;
    def.type = TFieldType::ftDataSet;
    // Without flags the nested column is neither taken as a key by Keys nor written by Writable.
    def.providerFlags = 0;
    // The column itself is added to defs after its rows are filled, so its future place is the
    // present size: on 5 columns, two details get places 5 and 6.
    size_t index = set->defs.size();
    // Rows of the detail for each header row; run once with empty links when there is none, for the
    // detail's columns.
    TSQLQuery& dq = d.provider->DataSet();
    std::shared_ptr<const std::vector<TFieldDef>> nestedDefs;
    // Links header and detail by name: a detail parameter called like a header column takes that
    // column's value, and one without such a column is left as it was. With no header row the
    // linked parameters are cleared to null.
    auto linkParams = [&](const detail::Record* rec) {
      for (int k = 0; k < dq.Params().Count(); ++k) {
        TParam& p = dq.Params().Items(k);
        int m = IndexOf(set->defs, p.Name());
        if (m < 0) continue;
        if (rec) p.SetValue(rec->values[static_cast<size_t>(m)], set->defs[static_cast<size_t>(m)].type);
        else p.Clear();
      }
    };
    if (set->rows.empty()) {
      linkParams(nullptr);
      nestedDefs = d.provider->ColumnsWithoutRows();
    }
    for (auto& rec : set->rows) {
      linkParams(rec.get());
      auto nested = d.provider->GetData(nullptr);
      if (!nestedDefs) nestedDefs = std::make_shared<const std::vector<TFieldDef>>(nested->defs);
      // values and nested grow together, so that both stay parallel to defs when the column is
      // added below. The rows of the detail go in nested; the place in values stays empty.
      rec->values.Change().resize(index + 1);
      rec->nested.resize(index + 1);
      rec->nested[index] = nested;
    }
    def.nestedDefs = nestedDefs;
    set->defs.push_back(def);
  }
  // Remembered for a header read without rows, which needs only the columns (see ColumnsWithoutRows).
  if (!KnowsColumns() && details_.empty() && query_.FieldCount() == 0 && query_.SQLConnection() != nullptr)
    knownColumns_ = {query_.SQL(), query_.SQLConnection(), query_.SQLConnection()->OpenNumber(),
                     std::make_shared<const std::vector<TFieldDef>>(set->defs)};
  return set;
}

// Only a query with nothing declared on its fields (whose flags a read would copy) and no details of its
// own: its columns then follow from its text alone.
bool TDataSetProvider::KnowsColumns() const {
  // The remembered columns count only for the same connection object, the same opening of it and
  // the same SQL text. Once one of these differs, the columns are read again.
  const KnownColumns& k = knownColumns_;
  const TSQLConnection* conn = query_.SQLConnection();
  return k.defs != nullptr && details_.empty() && query_.FieldCount() == 0 && conn != nullptr && conn == k.connection &&
         conn->OpenNumber() == k.openNumber && query_.SQL() == k.sql;
}

// When the columns are not known, this runs the whole read, nested details included, and keeps
// just its column list.
std::shared_ptr<const std::vector<TFieldDef>> TDataSetProvider::ColumnsWithoutRows() {
  if (KnowsColumns()) return knownColumns_.defs;
  return std::make_shared<const std::vector<TFieldDef>>(GetData(nullptr)->defs);
}

// An explicitly set table wins; otherwise it is the table of the first column that has one. In a
// join this choice decides what is written, since Writable leaves out the columns of the other
// tables.
std::string TDataSetProvider::UpdateTable(const std::vector<TFieldDef>& defs) const {
  if (!updateTable_.empty()) return updateTable_;
  for (const auto& d : defs)
    if (!d.originTable.empty()) return d.originTable;
  throw EDatabaseError("Não foi possível determinar a tabela a atualizar");
}

// Looks for the key in a fixed order: fields flagged pfInKey, then keyFields_, then the primary
// key declared in the database. The last is asked of the server once and kept in primaryKey_, so
// later calls send no query. The names returned are dataset field names in upper case, not table
// column names.
std::vector<std::string> TDataSetProvider::Keys(const std::vector<TFieldDef>& defs) {
  std::vector<std::string> keys;
  for (const auto& d : defs)
    if (d.providerFlags & pfInKey) keys.push_back(platform::rtl::UpperCase(d.name));
  if (!keys.empty()) return keys;
  if (!keyFields_.empty()) return SplitNames(keyFields_);
  if (primaryKey_.empty()) {
    TStatementResult r = query_.SQLConnection()->Execute(
        "select s.RDB$FIELD_NAME from RDB$RELATION_CONSTRAINTS c join RDB$INDEX_SEGMENTS s "
        "on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME where c.RDB$RELATION_NAME = ? and "
        "c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' order by s.RDB$FIELD_POSITION",
        {{TFieldType::ftString, Variant(UpdateTable(defs))}}, true);
    for (auto& row : r.rows) {
      std::string name = std::get<std::string>(row[0]);
      // System tables give names padded with spaces, which would keep them from matching
      // originField.
      name.erase(name.find_last_not_of(' ') + 1);
      // The key by the dataset's field name that reads that column.
      for (const auto& d : defs)
        if (platform::rtl::UpperCase(d.originField) == name) {
          primaryKey_.push_back(platform::rtl::UpperCase(d.name));
          break;
        }
    }
    // Raising here keeps an update or delete from being built without a key condition.
    if (primaryKey_.empty()) throw EDatabaseError("Tabela " + UpdateTable(defs) + " sem chave para atualização");
  }
  return primaryKey_;
}

namespace {

// Decides which columns reach an insert or update: stored ones, flagged pfInUpdate, that come from
// a real column of the table being written. An expression such as a sum has no origin field and is
// left out.
bool Writable(const TFieldDef& d, const std::string& table) {
  return d.type != TFieldType::ftDataSet && !d.calculated && (d.providerFlags & pfInUpdate) && !d.originField.empty() &&
         detail::SameName(d.originTable, table);
}

}  // namespace

// The insert of the row's writable, non-null columns. Rows of a set mostly fill the same columns: the
// text made for the last one is given again while the table and the columns (their places and names)
// are the same.
const std::string& TDataSetProvider::InsertText(const std::vector<TFieldDef>& defs, const std::vector<Variant>& values,
                                                const std::string& table) {
  InsertCache& c = insertCache_;
  bool same = c.valid && c.table == table;
  size_t k = 0;
  // Walks the row's columns in step with the cached ones, k counting those that match. If the
  // cached text covers places 0 and 2 and this row fills 0 and 1, the second comparison fails (1
  // against 2) and the text is made again.
  for (size_t i = 0; same && i < defs.size(); ++i) {
    if (!Writable(defs[i], table) || IsNull(values[i])) continue;
    same = k < c.columns.size() && c.columns[k].first == i && c.columns[k].second == defs[i].originField;
    ++k;
  }
  // The count is needed as well: a row that fills places 0 and 1 matches the start of a cached
  // text for 0, 1 and 2, but ends with k = 2 against 3 columns.
  if (same && k == c.columns.size()) return c.sql;
  // Marked invalid before the rebuild, so that an exception halfway cannot leave a half-made text
  // that looks usable.
  c.valid = false;
  c.table = table;
  c.columns.clear();
  std::string cols, marks;
  for (size_t i = 0; i < defs.size(); ++i) {
    if (!Writable(defs[i], table) || IsNull(values[i])) continue;
    cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(defs[i].originField);
    marks += marks.empty() ? "?" : ", ?";
    c.columns.emplace_back(i, defs[i].originField);
  }
  c.sql = "insert into " + QuoteIdentifier(table) + " (" + cols + ") values (" + marks + ")";
  c.valid = true;
  return c.sql;
}

// What one apply carries from row to row.
struct TDataSetProvider::Context {
  // The number of refused rows the apply bears; a negative value sets no limit.
  int maxErrors;
  // The caller's own list, so the refusals are still there after StopApply has ended the apply.
  std::vector<TApplyError>& errors;
  std::vector<PendingValue> pending;           // keys and links written back to applied rows after the commit
  std::set<const detail::Record*> kept;    // rows left pending: refused, or waiting on a refused row
};

namespace {
// Thrown past the rows once more rows were refused than the apply bears.
struct StopApply {};
}  // namespace

// Runs the write of one row and turns a database error into an entry in errors, so that the
// following rows can go on. It returns false for a refused row. Exceptions of other types pass
// through and fail the whole apply.
template <typename Write>
bool TDataSetProvider::Try(Context& ctx, detail::RecordSet& set, detail::Record& rec, TUpdateKind kind,
                           const Write& write) {
  size_t mark = ctx.pending.size();
  try {
    write();
    return true;
  } catch (const EDatabaseError& e) {
    // Drops the keys and links this row had noted before it failed, so they are not written back
    // to it. The value passed is only what resize demands; the list shrinks or stays the same
    // here.
    ctx.pending.resize(mark, {nullptr, 0, Variant()});
    const auto* fb = dynamic_cast<const EFirebirdError*>(&e);
    // A lost server refused no row: the whole apply fails and its changes stay pending.
    if (fb && fb->ConnectionLost()) throw;
    ctx.errors.push_back({&rec, &set, this, kind, EReconcileError(e.Message(), fb ? fb->ErrorCode() : 0)});
    ctx.kept.insert(&rec);
    // With maxErrors 0 the first refusal stops the apply (1 > 0); with 2 the third does; with -1
    // none does.
    if (ctx.maxErrors >= 0 && static_cast<int>(ctx.errors.size()) > ctx.maxErrors) throw StopApply{};
    return false;
  }
}

// Lets the handler see and change the row before it is written. True means the handler wrote the
// row itself, and the caller then sends no statement of its own.
bool TDataSetProvider::BeforeUpdate(Context& ctx, detail::Record& rec, const std::vector<TFieldDef>& defs,
                                    std::vector<Variant>& values, TUpdateKind kind) {
  if (!BeforeUpdateRecord) return false;
  std::vector<Variant> before = values;
  TUpdateRow row(defs, values);
  if (kind == TUpdateKind::ukInsert) row.provider_ = this;
  BeforeUpdateRecord(kind, row);
  // What the handler changed is noted, so that after the commit the dataset row shows the same
  // values as the server.
  for (size_t i = 0; i < values.size(); ++i)
    if (!(values[i] == before[i])) ctx.pending.push_back({&rec, i, values[i]});
  return row.Applied();
}

// Null columns are left out, so the table's defaults apply to them. The parameters are collected
// with the same test and in the same order as the columns in InsertText; the two loops must stay
// alike, or values would land in the wrong columns.
TInsertStatement TDataSetProvider::InsertStatement(const std::vector<TFieldDef>& defs, const std::vector<Variant>& values,
                                                   const std::string& table) {
  TInsertStatement s;
  s.table = table;
  s.params.reserve(defs.size());
  for (size_t i = 0; i < defs.size(); ++i) {
    if (!Writable(defs[i], s.table) || IsNull(values[i])) continue;
    s.params.push_back({defs[i].type, values[i]});
  }
  // A row whose writable columns are all null has nothing to insert; inside an apply this makes it
  // a refused row.
  if (s.params.empty()) throw EDatabaseError("Nenhum campo a gravar em " + s.table);
  s.sql = InsertText(defs, values, s.table);
  // The column names are taken from the cache because the InsertText call just above has filled it
  // or confirmed it for this very row.
  s.columns.reserve(insertCache_.columns.size());
  for (const auto& c : insertCache_.columns) s.columns.push_back(c.second);
  return s;
}

// Appends its values to params instead of replacing them, so the caller must add the parameters
// that stand earlier in the SQL first. An update of two columns with a one-field key binds three
// values, the key last.
std::string TDataSetProvider::KeyCondition(const std::vector<TFieldDef>& defs, const std::vector<Variant>& values,
                                           std::vector<TBoundParam>& params) {
  std::string where;
  for (const std::string& key : Keys(defs)) {
    int i = IndexOf(defs, key);
    if (i < 0) throw EDatabaseError("Campo chave " + key + " não encontrado");
    const TFieldDef& d = defs[static_cast<size_t>(i)];
    where += (where.empty() ? "" : " and ") + QuoteIdentifier(d.originField.empty() ? d.name : d.originField) + " = ?";
    params.push_back({d.type, values[static_cast<size_t>(i)]});
  }
  return where;
}

bool TDataSetProvider::DeleteRecord(Context& ctx, detail::RecordSet& set, detail::Record& rec) {
  const std::vector<TFieldDef>& defs = set.defs;
  // Nested rows go first, so that the header's delete meets no reference to it; a header whose
  // nested rows could not go stays.
  bool nestedGone = true;
  for (const Detail& d : details_) {
    int idx = IndexOf(defs, d.fieldName);
    if (idx < 0 || !rec.nested[static_cast<size_t>(idx)]) continue;
    auto& nested = *rec.nested[static_cast<size_t>(idx)];
    // The call stands before "&& nestedGone", so each nested row is tried even after one has
    // failed. The other order would skip the rest.
    for (auto& child : nested.deleted) nestedGone = d.provider->DeleteRecord(ctx, nested, *child) && nestedGone;
    // A nested row still marked as inserted is not on the server, so there is nothing to delete
    // for it.
    for (auto& child : nested.rows)
      if (child->status != TUpdateStatus::usInserted)
        nestedGone = d.provider->DeleteRecord(ctx, nested, *child) && nestedGone;
  }
  if (!nestedGone) {
    // The header is held back without an error of its own; the errors are those of its nested
    // rows.
    ctx.kept.insert(&rec);
    return false;
  }
  return Try(ctx, set, rec, TUpdateKind::ukDelete, [&] {
    std::vector<TBoundParam> params;
    // A row edited before it was deleted is found by the values first read, since the server still
    // holds those.
    std::string where = KeyCondition(defs, rec.original.empty() ? rec.values.Get() : rec.original, params);
    query_.SQLConnection()->Execute("delete from " + QuoteIdentifier(UpdateTable(defs)) + " where " + where, params, false, false);
  });
}

// Writes one set and, through the detail providers, the sets nested in it. Deletes go first, which
// frees their keys for rows inserted with the same ones. Each header goes before its details, and
// its final values are passed down as parent, so that a new detail can take a key generated
// moments earlier.
void TDataSetProvider::ApplySet(Context& ctx, detail::RecordSet& set, const std::vector<TFieldDef>& parentDefs,
                                const std::vector<Variant>* parent) {
  const std::vector<TFieldDef>& defs = set.defs;
  if (defs.empty()) return;
  for (auto& rec : set.deleted) DeleteRecord(ctx, set, *rec);
  TSQLConnection& conn = *query_.SQLConnection();
  for (auto& recPtr : set.rows) {
    detail::Record& rec = *recPtr;
    // The row as written (keys and links given), or as it stands when unchanged.
    std::vector<Variant> values;
    const std::vector<Variant>* written = &rec.values.Get();
    if (rec.status == TUpdateStatus::usInserted || rec.status == TUpdateStatus::usModified) {
      // Keys, links and handler changes go into this copy. The record keeps its own values until
      // the commit, so after a rollback it is still pending just as the user left it.
      values = rec.values;
      written = &values;
    }
    bool applied = true;
    if (rec.status == TUpdateStatus::usInserted) {
      applied = Try(ctx, set, rec, TUpdateKind::ukInsert, [&] {
        std::string table = UpdateTable(defs);
        // Links to the header row and keys from generators.
        for (size_t i = 0; parent && i < defs.size(); ++i) {
          if (!query_.Params().FindParam(defs[i].name)) continue;
          int m = IndexOf(parentDefs, defs[i].name);
          if (m >= 0 && !(values[i] == (*parent)[static_cast<size_t>(m)])) {
            values[i] = (*parent)[static_cast<size_t>(m)];
            ctx.pending.push_back({&rec, i, values[i]});
          }
        }
        // Only a -1 asks for the generator (a look-up by name per column costs more than the compare).
        for (size_t i = 0; i < defs.size() && !generators_.empty(); ++i) {
          if (!(values[i] == kMinusOne)) continue;
          auto g = generators_.find(defs[i].name);
          if (g != generators_.end()) {
            // Generators stand outside transactions, so a number taken for a row that is then
            // refused is not given back. The row keeps its -1 and takes a new number at the next
            // apply.
            values[i] = Variant(conn.GenId(g->second));
            ctx.pending.push_back({&rec, i, values[i]});
          }
        }
        if (BeforeUpdate(ctx, rec, defs, values, TUpdateKind::ukInsert)) return;
        TInsertStatement insert = InsertStatement(defs, values, table);
        // An insert that did not raise wrote its row: no count asked.
        conn.Execute(insert.sql, insert.params, false, false);
      });
    } else if (rec.status == TUpdateStatus::usModified) {
      applied = Try(ctx, set, rec, TUpdateKind::ukModify, [&] {
        std::string table = UpdateTable(defs);
        if (BeforeUpdate(ctx, rec, defs, values, TUpdateKind::ukModify)) return;
        std::string sets;
        std::vector<TBoundParam> params;
        for (size_t i = 0; i < defs.size(); ++i) {
          // Sends just the columns that differ from the values read, so the others keep whatever
          // the server has by now.
          if (!Writable(defs[i], table) || values[i] == rec.original[i]) continue;
          sets += (sets.empty() ? "" : ", ") + QuoteIdentifier(defs[i].originField) + " = ?";
          params.push_back({defs[i].type, values[i]});
        }
        // A row edited back to its old values needs no statement and counts as applied.
        if (sets.empty()) return;
        // The key is taken from the original values, because the server still knows the row by
        // them even if the key was edited. It comes after the set list so that the parameters
        // follow the order of the SQL.
        std::string where = KeyCondition(defs, rec.original, params);
        int64_t n = conn.Execute("update " + QuoteIdentifier(table) + " set " + sets + " where " + where, params, false).rowsAffected;
        // An update that meets no row raises no error by itself. Thrown inside Try, this one makes
        // the row a refusal.
        if (n == 0) throw EFirebirdError("Registro não encontrado ou alterado por outro usuário", 0, 0);
      });
    }
    // The rows nested under a refused row wait with it.
    if (!applied) continue;
    // An unchanged header also gets here, since its nested sets may hold changes of their own.
    for (const Detail& d : details_) {
      int idx = IndexOf(defs, d.fieldName);
      if (idx < 0 || !rec.nested[static_cast<size_t>(idx)]) continue;
      d.provider->ApplySet(ctx, *rec.nested[static_cast<size_t>(idx)], defs, written);
    }
  }
}

namespace {

// The applied changes become the unmodified state; the rows kept stay pending with their nested rows.
void MergeApplied(detail::RecordSet& set, const std::set<const detail::Record*>& kept) {
  // A delete that was refused stays in the log, so the next apply tries it again.
  std::erase_if(set.deleted, [&](const std::shared_ptr<detail::Record>& r) { return !kept.count(r.get()); });
  const std::vector<size_t>& columns = detail::NestedColumns(set);
  for (auto& r : set.rows) {
    // Skips the nested sets as well: they were not written under a refused header and keep their
    // pending status.
    if (kept.count(r.get())) continue;
    r->status = TUpdateStatus::usUnmodified;
    r->original.clear();
    detail::EachNested(*r, columns, [&kept](detail::RecordSet& nested) { MergeApplied(nested, kept); });
  }
}

}  // namespace

// An apply in verification: what tells whether its commit took place, and what it gives its rows if it did.
struct TDataSetProvider::Unsettled {
  int64_t attachment = 0;  // the server's number of the attachment that sent the commit
  std::string sql;         // one row when it took place
  std::vector<TBoundParam> params;
  // Keys, links and handler changes that MergeUnsettled gives to the rows once the commit is
  // confirmed.
  std::vector<PendingValue> pending;
  // The rows it wrote, held so that their addresses stay theirs, with the values they were written with.
  std::vector<std::pair<std::shared_ptr<detail::Record>, std::vector<Variant>>> written;
  // The removed rows, held so that ForgetDeleted can find them in the set's log by address.
  std::vector<std::shared_ptr<detail::Record>> deleted;
};

namespace {

// The rows an apply wrote (its changes not kept pending), nested rows included.
void CollectWritten(detail::RecordSet& set, const std::set<const detail::Record*>& kept,
                    std::vector<std::pair<std::shared_ptr<detail::Record>, std::vector<Variant>>>& written,
                    std::vector<std::shared_ptr<detail::Record>>& deleted) {
  for (auto& r : set.deleted)
    if (!kept.count(r.get())) deleted.push_back(r);
  const std::vector<size_t>& columns = detail::NestedColumns(set);
  for (auto& r : set.rows) {
    // The values are copied before keys and links are given back, so a new row is kept with its
    // -1. MergeUnsettled needs this state to tell what the user changed afterwards.
    if (r->status != TUpdateStatus::usUnmodified && !kept.count(r.get())) written.emplace_back(r, r->values);
    detail::EachNested(*r, columns, [&](detail::RecordSet& nested) { CollectWritten(nested, kept, written, deleted); });
  }
}

// The set holding the row among its rows (nested ones included), or nullptr.
bool HoldsRow(const detail::RecordSet& set, const detail::Record* rec) {
  const std::vector<size_t>& columns = detail::NestedColumns(set);
  bool held = false;
  for (const auto& r : set.rows) {
    if (r.get() == rec) return true;
    // EachNested visits every nested set, so the "held ||" keeps it from searching further ones
    // after a hit.
    detail::EachNested(*r, columns, [&](const detail::RecordSet& nested) { held = held || HoldsRow(nested, rec); });
    if (held) return true;
  }
  return false;
}

// Takes the deleted row out of the set's log (nested ones included); false when it is not there.
bool ForgetDeleted(detail::RecordSet& set, const detail::Record* rec) {
  if (std::erase_if(set.deleted, [rec](const std::shared_ptr<detail::Record>& r) { return r.get() == rec; }) > 0)
    return true;
  const std::vector<size_t>& columns = detail::NestedColumns(set);
  bool forgotten = false;
  for (auto& r : set.rows) {
    detail::EachNested(*r, columns, [&](detail::RecordSet& nested) { forgotten = forgotten || ForgetDeleted(nested, rec); });
    if (forgotten) return true;
  }
  return false;
}

EFirebirdError EmVerificacao() {
  return EFirebirdError("Gravação em verificação: o servidor ainda não respondeu", 0, 0, true);
}

}  // namespace

// Asks whether the commit took place by running the question FindInserted prepared: a number above
// 0 means yes. A database error on the way gives aoUnknown rather than "not committed", because a
// wrong "no" would make the caller write the same rows twice.
TApplyOutcome TDataSetProvider::AskServer(const std::string& sql, const std::vector<TBoundParam>& params,
                                          int64_t attachment) {
  TSQLConnection& conn = *query_.SQLConnection();
  try {
    if (conn.Lost() || !conn.Connected()) conn.Reconnect();
    // Until the server lets go of the old attachment its commit may still be under way.
    if (!conn.WaitAttachmentGone(attachment, 10)) return TApplyOutcome::aoUnknown;
    TStatementResult r = conn.Execute(sql, params, true);
    return std::get<int64_t>(r.rows.at(0).at(0)) > 0 ? TApplyOutcome::aoCommitted : TApplyOutcome::aoNotCommitted;
  } catch (const EDatabaseError&) {
    return TApplyOutcome::aoUnknown;
  }
}

// Brings the rows to the state the confirmed commit left on the server, without losing edits made
// while the answer was awaited.
void TDataSetProvider::MergeUnsettled(detail::RecordSet& set) {
  Unsettled& u = *unsettled_;
  for (auto& [rec, values] : u.written) {
    // A row no longer in the dataset (read again, or its changes undone) takes nothing.
    if (!HoldsRow(set, rec.get()) || rec->status == TUpdateStatus::usUnmodified) continue;
    // The keys and links the apply gave the row, where the row still holds what was there before.
    for (const PendingValue& p : u.pending)
      if (p.record == rec.get()) {
        // The row takes the given value only where it still holds what it had at the apply; a
        // later edit of that column stays. The copy takes the value in either case, since that is
        // what the server has.
        if (rec->values[p.index] == values[p.index]) rec->values.Change()[p.index] = p.value;
        values[p.index] = p.value;
      }
    // A new row with key -1 that was given 57 and not touched since now equals its copy, and
    // becomes unmodified.
    if (rec->values == values) {
      rec->status = TUpdateStatus::usUnmodified;
      rec->original.clear();
    } else {
      // Changed since: the server holds what was written, the change is still to be written.
      rec->status = TUpdateStatus::usModified;
      rec->original = values;
    }
  }
  // Takes the deletes that took place out of the log, so that they are not sent again.
  for (auto& rec : u.deleted) ForgetDeleted(set, rec.get());
}

// While the answer is unknown, unsettled_ stays and the question can be asked again. Once it is
// known, unsettled_ is dropped; after "not committed" the rows are simply still pending, and the
// next apply writes them.
TApplyOutcome TDataSetProvider::Verify(detail::RecordSet& set) {
  if (!unsettled_) return TApplyOutcome::aoNone;
  TApplyOutcome outcome = AskServer(unsettled_->sql, unsettled_->params, unsettled_->attachment);
  if (outcome == TApplyOutcome::aoUnknown) return outcome;
  if (outcome == TApplyOutcome::aoCommitted) MergeUnsettled(set);
  unsettled_.reset();
  return outcome;
}

// True means the work was kept, though rows may have been refused and stand in errors. False means
// there were more refusals than allowed and everything was rolled back. Other failures roll back
// and raise.
bool TDataSetProvider::ApplyUpdates(detail::RecordSet& set, int maxErrors, std::vector<TApplyError>& errors) {
  // Comes before the test for changes, because a confirmed commit may leave nothing more to write.
  // Writing while the outcome is unknown could store the rows twice.
  if (unsettled_ && Verify(set) == TApplyOutcome::aoUnknown) throw EmVerificacao();
  if (!detail::HasChanges(set)) return true;
  TSQLConnection* conn = query_.SQLConnection();
  if (!conn) throw EDatabaseError("Consulta sem conexão com o banco de dados");
  // Inside a caller's transaction the apply uses a savepoint, so that a failure undoes its own
  // statements and not the caller's earlier ones. The rows are then merged when the savepoint is
  // released; the commit remains the caller's.
  bool joined = conn->InTransaction();
  std::unique_ptr<TTransaction> tx;
  if (joined) conn->ExecuteDirect("SAVEPOINT LV_APPLY");
  else tx = conn->StartTransaction();
  auto rollback = [&] {
    if (!joined) {
      tx->Rollback();
      return;
    }
    // Errors here are swallowed so that the exception which caused the rollback is the one that
    // reaches the caller. Rolling back leaves the savepoint in place, hence the release after it.
    try {
      conn->ExecuteDirect("ROLLBACK TO SAVEPOINT LV_APPLY");
      conn->ExecuteDirect("RELEASE SAVEPOINT LV_APPLY");
    } catch (const EDatabaseError&) {
    }
  };
  Context ctx{maxErrors, errors, {}, {}};
  // Should the link go with the commit in flight, the server alone knows whether it took place, told
  // by a row the apply inserted, changed or deleted: the question is made while the link is up.
  std::string sql;
  std::vector<TBoundParam> params;
  bool evidence = false;
  try {
    ApplySet(ctx, set, {}, nullptr);
    // Must run while the rows still have their status, which MergeApplied clears. A joined apply
    // sends no commit of its own, so it needs no evidence.
    if (!joined) evidence = FindInserted(set, ctx.kept, ctx.pending, sql, params);
    // Runs in the same transaction after the rows are written; an exception from it undoes the
    // whole apply.
    if (BeforeCommit) BeforeCommit();
  } catch (const StopApply&) {
    rollback();
    return false;
  } catch (...) {
    rollback();
    throw;
  }
  // Read before the commit, because after a reconnect the connection would have another
  // attachment.
  int64_t attachment = conn->AttachmentId();
  try {
    if (joined) conn->ExecuteDirect("RELEASE SAVEPOINT LV_APPLY");
    else tx->Commit();
  } catch (const EFirebirdError& e) {
    // Without a prepared question, or with the link still up, this is an ordinary failure: it is
    // undone and raised, and the changes stay pending.
    if (!evidence || !e.ConnectionLost()) {
      rollback();
      throw;
    }
    TApplyOutcome outcome = AskServer(sql, params, attachment);
    // A confirmed commit skips this block and goes on to the merge below, as if the commit had
    // returned normally.
    if (outcome != TApplyOutcome::aoCommitted) {
      if (outcome == TApplyOutcome::aoUnknown) {
        // Not written again before the server tells.
        auto u = std::make_shared<Unsettled>();
        u->attachment = attachment;
        u->sql = sql;
        u->params = params;
        u->pending = ctx.pending;
        CollectWritten(set, ctx.kept, u->written, u->deleted);
        unsettled_ = u;
      }
      rollback();
      if (outcome == TApplyOutcome::aoUnknown) throw EmVerificacao();
      throw;
    }
  } catch (...) {
    rollback();
    throw;
  }
  // Done in the order noted, so that for a column set twice, say by a link and then by the
  // handler, the later value stays.
  for (const auto& p : ctx.pending) p.record->values.Change()[p.index] = p.value;
  MergeApplied(set, ctx.kept);
  return true;
}

namespace {

// The values a row was written with: its own, with the keys and links the apply gave it.
std::vector<Variant> WrittenValues(const detail::Record& rec, const std::vector<TDataSetProvider::PendingValue>& pending) {
  // Until the commit the record of a new row still holds -1, so a question about it needs the key
  // the apply gave.
  std::vector<Variant> values = rec.values;
  for (const auto& p : pending)
    if (p.record == &rec) values[p.index] = p.value;
  return values;
}

}  // namespace

// Builds a question whose answer is above 0 if the commit took place. One written row is enough,
// since the transaction stands or falls as a whole. It returns false when no row can serve as
// evidence.
bool TDataSetProvider::FindInserted(detail::RecordSet& set, const std::set<const detail::Record*>& kept,
                                    const std::vector<PendingValue>& pending, std::string& sql,
                                    std::vector<TBoundParam>& params) {
  const std::string table = set.defs.empty() ? std::string() : UpdateTable(set.defs);
  for (auto& rec : set.deleted) {
    if (kept.count(rec.get())) continue;
    // A row deleted: its absence tells.
    sql = "select case when exists(select 1 from " + QuoteIdentifier(table) + " where " +
          KeyCondition(set.defs, rec->original.empty() ? rec->values.Get() : rec->original, params) +
          ") then 0 else 1 end from RDB$DATABASE";
    return true;
  }
  for (auto& rec : set.rows) {
    if (kept.count(rec.get())) continue;
    if (rec->status == TUpdateStatus::usInserted) {
      std::vector<Variant> values = WrittenValues(*rec, pending);
      sql = "select count(*) from " + QuoteIdentifier(table) + " where " + KeyCondition(set.defs, values, params);
      return true;
    }
    if (rec->status == TUpdateStatus::usModified) {
      // A row changed: the server holding its new values tells.
      std::string where = KeyCondition(set.defs, rec->original, params);
      bool any = false;
      for (size_t i = 0; i < set.defs.size(); ++i) {
        const TFieldDef& d = set.defs[i];
        // Blob and memo columns are not compared, so a row in which nothing else changed gives no
        // evidence and the search goes on.
        if (!Writable(d, table) || rec->values[i] == rec->original[i] || d.type == TFieldType::ftBlob ||
            d.type == TFieldType::ftMemo)
          continue;
        any = true;
        // Null needs its own form, because "= ?" does not hold for a null value.
        if (IsNull(rec->values[i])) {
          where += " and " + QuoteIdentifier(d.originField) + " is null";
        } else {
          where += " and " + QuoteIdentifier(d.originField) + " = ?";
          params.push_back({d.type, rec->values[i]});
        }
      }
      if (any) {
        sql = "select count(*) from " + QuoteIdentifier(table) + " where " + where;
        return true;
      }
      // KeyCondition has already added the key values; left there, they would stand before the
      // parameters of the next question.
      params.clear();
    }
    for (const Detail& d : details_) {
      int idx = IndexOf(set.defs, d.fieldName);
      if (idx < 0 || !rec->nested[static_cast<size_t>(idx)]) continue;
      if (d.provider->FindInserted(*rec->nested[static_cast<size_t>(idx)], kept, pending, sql, params)) return true;
    }
  }
  return false;
}

// Reads the row's present values from the server for raRefresh. It returns false for a row that
// was not inserted yet, or that is no longer there.
bool TDataSetProvider::ReadCurrent(const detail::Record& rec, const std::vector<TFieldDef>& defs,
                                   std::vector<Variant>& values) {
  if (rec.status == TUpdateStatus::usInserted) return false;
  std::string table = UpdateTable(defs);
  std::string cols;
  std::vector<size_t> index;
  for (size_t i = 0; i < defs.size(); ++i)
    if (!defs[i].originField.empty() && defs[i].type != TFieldType::ftDataSet && !defs[i].calculated &&
        detail::SameName(defs[i].originTable, table)) {
      cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(defs[i].originField);
      index.push_back(i);
    }
  if (cols.empty()) return false;
  std::vector<TBoundParam> params;
  std::string where = KeyCondition(defs, rec.original.empty() ? rec.values.Get() : rec.original, params);
  TStatementResult r = query_.SQLConnection()->Execute("select " + cols + " from " + QuoteIdentifier(table) + " where " + where,
                                                       params, true);
  if (r.rows.empty()) return false;
  // Starts from the values first read, so that columns not selected here, such as those of a
  // joined table, keep a value. The selected ones are then laid over them.
  values = rec.original.empty() ? rec.values.Get() : rec.original;
  for (size_t k = 0; k < index.size(); ++k) values[index[k]] = ConvertVariant(r.rows[0][k], defs[index[k]].type);
  return true;
}

// ---- TClientDataSet ----

TClientDataSet::~TClientDataSet() {
  // Both sides hold plain pointers, so each link is cut here; otherwise the master or the details
  // would keep the address of a destroyed dataset.
  if (master_) master_->DetachDetail(this);
  for (TClientDataSet* d : details_) d->master_ = nullptr;
}

// Adds the parameter when it is missing, so values can be set before the query is read. GetData
// matches them by name, and a name the query does not have changes nothing.
TParam& TClientDataSet::ParamByName(const std::string& name) {
  if (TParam* p = params_.FindParam(name)) return *p;
  return params_.Add(name);
}

// Builds an empty set from the declared fields and hands it over in pending_, which InternalOpen
// takes in place of a read. Calculated fields are left out because they are not stored in the
// rows.
void TClientDataSet::CreateDataSet() {
  Close();
  auto set = std::make_shared<detail::RecordSet>();
  for (int i = 0; i < FieldCount(); ++i)
    if (!Fields(i).Calculated()) set->defs.push_back(Fields(i).Def());
  pending_ = set;
  Open();
}

// Clears the deletion log along with the rows, so nothing here is seen as a delete: a later apply
// leaves the server's rows alone. An edit in progress is cancelled first, while its row still
// exists.
void TClientDataSet::EmptyDataSet() {
  CheckActive();
  Cancel();
  Store()->rows.clear();
  Store()->deleted.clear();
  ResetCursor();
}

namespace {
std::shared_ptr<detail::RecordSet> ReadTableFile(const std::string& path);
}  // namespace

void TClientDataSet::InternalOpen() {
  // A nested dataset reads nothing itself; it shows the rows held in the master's current row.
  if (master_) {
    Rebind();
    return;
  }
  std::shared_ptr<detail::RecordSet> set;
  // A set handed over comes before the provider and the file. It is moved out, so the next open
  // reads from its usual source again.
  if (pending_) {
    set = std::move(pending_);
  } else if (provider_) {
    set = provider_->GetData(&params_);
  } else if (!fileName_.empty()) {
    set = ReadTableFile(fileName_);
  } else {
    throw EDatabaseError("Missing data provider or data packet");
  }
  SetData(set->defs, set);
  ApplyIndex();
}

// Calculated and nested columns are refused because the sort works on the values stored in the
// rows.
std::vector<TField*> TClientDataSet::IndexFields(const std::string& names) const {
  std::vector<TField*> fields;
  for (const std::string& name : SplitNames(names)) {
    TField& f = FieldByName(name);
    if (f.Calculated() || f.DataType() == TFieldType::ftDataSet)
      throw EDatabaseError("Campo " + f.FieldName() + " não pode ordenar o conjunto de dados");
    fields.push_back(&f);
  }
  return fields;
}

// Run after each load, since a newly read set comes in the order of its source.
void TClientDataSet::ApplyIndex() {
  if (indexFieldNames_.empty() || !Store()) return;
  std::vector<size_t> columns;
  for (TField* f : IndexFields(indexFieldNames_)) columns.push_back(static_cast<size_t>(f->Index()));
  detail::SortRecords(*Store(), columns);
}

// On an open dataset the names are checked before they are stored, so a wrong one raises and the
// former order stays. On a closed one they are stored as given and checked at the next open. An
// empty list leaves the rows in their present order.
void TClientDataSet::SetIndexFieldNames(const std::string& names) {
  if (Active()) {
    std::vector<TField*> fields = IndexFields(names);
    indexFieldNames_ = names;
    if (!fields.empty()) SortRows(fields);
  } else {
    indexFieldNames_ = names;
  }
}

void TClientDataSet::InternalRefresh() {
  // The rows are about to be replaced, and pending changes would be lost with them.
  if (detail::ChangeCount(*Store()) > 0) throw EDatabaseError("Must apply updates before refreshing data");
  if (master_) return;  // nested rows live in the master's row
  std::shared_ptr<detail::RecordSet> set;
  if (provider_) {
    set = provider_->GetData(&params_);
  } else if (!fileName_.empty()) {
    set = ReadTableFile(fileName_);
  } else {
    throw EDatabaseError("Missing data provider or data packet");
  }
  // The existing fields stay bound to the rows by position, so a set with another number of
  // columns cannot take their place.
  if (set->defs.size() != Store()->defs.size())
    throw EDatabaseError("As colunas lidas não são as do conjunto de dados aberto");
  ReplaceRows(set);
  ApplyIndex();
}

void TClientDataSet::InternalClose() {
  // The rows of the details live inside this dataset's rows and cannot be shown without them.
  for (TClientDataSet* d : details_) d->Close();
}

// When the header row changes, each open detail is turned to the set nested in the new one.
void TClientDataSet::ActiveRowChanged() {
  TDataSet::ActiveRowChanged();
  for (TClientDataSet* d : details_)
    if (d->Active()) d->Rebind();
}

void TClientDataSet::BeforeModify() {
  // Detail rows belong to a posted header row.
  if (master_ && (master_->State() == TDataSetState::dsInsert || master_->State() == TDataSetState::dsEdit)) {
    master_->Post();
  }
  // Without a header row, Rebind shows an empty set that belongs to no record, and a row added to
  // it would have no header to be applied under.
  if (master_ && !master_->CurrentRecord())
    throw EDatabaseError("O registro mestre não existe");
}

void TClientDataSet::PostDetails() {
  for (TClientDataSet* d : details_)
    if (d->Active()) d->CheckBrowseMode();
}

// Closes first, because the rows shown so far came from another source. A former master is told to
// forget this dataset before the new one is joined.
void TClientDataSet::SetDataSetField(TClientDataSet& master, const std::string& fieldName) {
  Close();
  if (master_) master_->DetachDetail(this);
  master_ = &master;
  masterField_ = fieldName;
  master.AttachDetail(this);
}

void TClientDataSet::DetachDetail(TClientDataSet* detail) {
  details_.erase(std::remove(details_.begin(), details_.end(), detail), details_.end());
}

// Points this dataset at the rows nested in the master's current row. With no such rows it shows
// an empty set that still has the detail's columns, so its fields exist.
void TClientDataSet::Rebind() {
  if (!master_->Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
  TField& field = master_->FieldByName(masterField_);
  if (field.DataType() != TFieldType::ftDataSet) throw EDatabaseError("Field '" + masterField_ + "' is not a dataset field");
  size_t idx = static_cast<size_t>(field.Index());
  detail::Record* rec = master_->CurrentRecord();
  std::shared_ptr<detail::RecordSet> set;
  if (rec && idx < rec->nested.size() && rec->nested[idx]) {
    set = rec->nested[idx];
  } else {
    set = std::make_shared<detail::RecordSet>();
    if (field.Def().nestedDefs) set->defs = *field.Def().nestedDefs;
  }
  // fieldDefs_ also counts calculated fields: 4 stored columns and 1 calculated make 5, so just
  // the rows are exchanged. On another count the dataset is set up anew.
  if (!Active() || fieldDefs_.size() != set->defs.size() + static_cast<size_t>(CalculatedCount())) {
    SetData(set->defs, set);
  } else {
    // The row being edited belongs to the former header's set, so the edit cannot be carried over.
    if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert) Cancel();
    ReplaceRows(set);
  }
  if (Active()) ResetCursor();
}

bool TClientDataSet::InVerification() const {
  if (master_) return master_->InVerification();
  return provider_ != nullptr && provider_->InVerification();
}

TApplyOutcome TClientDataSet::VerifyApply() {
  if (master_) return master_->VerifyApply();
  if (provider_ == nullptr || !provider_->InVerification() || !Active()) return TApplyOutcome::aoNone;
  // An open edit must be settled first, because the merge compares each row's values with those
  // that were written.
  CheckBrowseMode();
  TApplyOutcome outcome = provider_->Verify(*Store());
  if (outcome == TApplyOutcome::aoCommitted) RowsChanged();
  return outcome;
}

// Returns the number of refused rows, 0 when there were none. With maxErrors 0 and one refusal it
// returns 1 and nothing was written. A nested dataset passes the call up, since its rows can go
// only together with their headers.
int TClientDataSet::ApplyUpdates(int maxErrors) {
  if (master_) return master_->ApplyUpdates(maxErrors);
  CheckActive();
  CheckBrowseMode();
  if (!provider_) throw EDatabaseError("Missing data provider or data packet");
  std::vector<TApplyError> errors;
  provider_->ApplyUpdates(*Store(), maxErrors, errors);
  bool aborted = false;
  // Refusals are handled after the transaction has ended, so the handler does not hold it open.
  for (TApplyError& e : errors) Reconcile(e, aborted);
  RowsChanged();
  return static_cast<int>(errors.size());
}

// Carries out the handler's choice for one refused row. Without a handler the action stays raSkip
// and the row remains pending. After an raAbort the remaining refusals are left pending without
// asking.
void TClientDataSet::Reconcile(TApplyError& e, bool& aborted) {
  detail::Record& rec = *e.record;
  detail::RecordSet& set = *e.set;
  TReconcileAction action = TReconcileAction::raSkip;
  std::vector<Variant> corrected;
  if (!aborted && OnReconcileError) {
    // The handler sees the refused row in a dataset of its own, never a placeholder.
    auto view = std::make_shared<detail::RecordSet>();
    view->defs = set.defs;
    // A copy, so that what the handler types does not touch the real row unless it chooses
    // raCorrect.
    auto copy = std::make_shared<detail::Record>(rec);
    view->rows.push_back(copy);
    TClientDataSet row;
    row.pending_ = view;
    row.Open();
    OnReconcileError(row, e.error, e.kind, action);
    row.CheckBrowseMode();
    // If the handler closed the dataset or changed its number of rows, corrected stays empty and
    // raCorrect does nothing, because the sizes differ.
    if (row.Active() && row.RecordCount() == 1) corrected = row.Store()->rows[0]->values;
  }
  if (aborted) return;
  auto inRows = [&] { return std::find_if(set.rows.begin(), set.rows.end(), [&](auto& r) { return r.get() == &rec; }); };
  auto inDeleted = [&] {
    return std::find_if(set.deleted.begin(), set.deleted.end(), [&](auto& r) { return r.get() == &rec; });
  };
  // Back to the values read: an inserted row goes, a deleted one comes back.
  auto revert = [&] {
    if (rec.status == TUpdateStatus::usInserted) {
      if (auto it = inRows(); it != set.rows.end()) set.rows.erase(it);
      return false;
    }
    if (rec.status == TUpdateStatus::usDeleted) {
      auto it = inDeleted();
      if (it != set.deleted.end()) {
        set.rows.push_back(*it);
        set.deleted.erase(it);
      }
    }
    if (!rec.original.empty()) rec.values = rec.original;
    rec.original.clear();
    rec.status = TUpdateStatus::usUnmodified;
    return true;
  };
  switch (action) {
    case TReconcileAction::raSkip:
      break;
    case TReconcileAction::raAbort:
      aborted = true;
      break;
    case TReconcileAction::raMerge:
      // The change is taken as settled without being written: an edited row keeps its new values
      // as unmodified, and a deleted one leaves the log.
      if (rec.status == TUpdateStatus::usDeleted) {
        if (auto it = inDeleted(); it != set.deleted.end()) set.deleted.erase(it);
      } else {
        rec.status = TUpdateStatus::usUnmodified;
        rec.original.clear();
      }
      break;
    case TReconcileAction::raCorrect:
      if (rec.status != TUpdateStatus::usDeleted && corrected.size() == rec.values.size()) {
        // Nested columns are skipped, since their rows are not kept in values. The status is
        // unchanged, so the next apply sends the corrected row.
        for (size_t i = 0; i < corrected.size(); ++i)
          if (set.defs[i].type != TFieldType::ftDataSet) rec.values.Change()[i] = corrected[i];
      }
      break;
    case TReconcileAction::raCancel:
      revert();
      break;
    case TReconcileAction::raRefresh: {
      std::vector<Variant> current;
      // Reads before revert, which may free the record of a new row. For a row that is no longer
      // on the server, the restored copy is taken out below.
      bool onServer = e.provider->ReadCurrent(rec, set.defs, current);
      if (!revert()) break;
      if (onServer) {
        for (size_t i = 0; i < current.size(); ++i)
          if (set.defs[i].type != TFieldType::ftDataSet) rec.values.Change()[i] = current[i];
      } else if (auto it = inRows(); it != set.rows.end()) {
        set.rows.erase(it);
      }
      break;
    }
  }
}

// Puts values the server already holds into the current row without marking it as changed.
void TClientDataSet::SetServerValues(const std::vector<std::pair<std::string, Variant>>& values) {
  CheckActive();
  if (State() != TDataSetState::dsBrowse) throw EDatabaseError("O conjunto de dados não está em navegação");
  detail::Record* rec = CurrentRecord();
  if (!rec) throw EDatabaseError("Nenhum registro corrente");
  // Every name and value is checked and converted first, so an error in the last one leaves the
  // row untouched.
  std::vector<std::pair<size_t, Variant>> typed;
  for (const auto& [name, value] : values) {
    TField& f = FieldByName(name);
    if (f.Calculated()) throw EDatabaseError("Campo " + f.FieldName() + " é calculado");
    typed.emplace_back(static_cast<size_t>(f.Index()), ConvertVariant(value, f.DataType()));
  }
  for (auto& [i, v] : typed) {
    // On a row with pending changes the original is updated too; otherwise the next apply would
    // see these columns as edited and send them. It must come before the move below, which empties
    // v.
    if (i < rec->original.size()) rec->original[i] = v;
    rec->values.Change()[i] = std::move(v);
  }
  // The same row stays current: calculated fields again, nested datasets left where they are.
  TDataSet::ActiveRowChanged();
  DataEvent(TDataEvent::deRecordChange);
}

int TClientDataSet::ChangeCount() const {
  if (!Active()) return 0;
  return detail::ChangeCount(*Store());
}

void TClientDataSet::CancelUpdates() {
  CheckActive();
  // An open edit is dropped first, because undoing the changes may remove its row.
  Cancel();
  detail::CancelChanges(*Store());
  ResetCursor();
}

void TClientDataSet::MergeChangeLog() {
  CheckActive();
  detail::MergeChanges(*Store());
}

std::string TClientDataSet::XMLData() const {
  CheckActive();
  return WriteDataPacket(*Store());
}

void TClientDataSet::SetXMLData(const std::string& packet) {
  // The packet is parsed before the close, so an invalid one raises and leaves the open dataset as
  // it was.
  auto set = ReadDataPacket(packet);
  Close();
  pending_ = set;
  Open();
}

void TClientDataSet::OpenWith(std::shared_ptr<detail::RecordSet> rows) {
  Close();
  // The set is taken over, not copied: changes made through this dataset also show for anyone else
  // who holds it.
  pending_ = std::move(rows);
  Open();
}

void TClientDataSet::SaveToFile(const std::string& path) const { SaveToFile(path, TFileOps::Default()); }

void TClientDataSet::SaveToFile(const std::string& path, TFileOps& ops) const {
  // The packet is built before the file set is used, so a closed dataset raises before the file is
  // touched.
  std::string packet = XMLData();
  TTableFileSet files(ops);
  files.Add(path, packet);
  files.Commit();
}

namespace {

std::shared_ptr<detail::RecordSet> ReadTableFile(const std::string& path) {
  // Binary mode hands the bytes to the parser unchanged, without conversion of line ends.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EDatabaseError("Arquivo não encontrado: " + path);
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return ReadDataPacket(text.str());
  } catch (const EDatabaseError& e) {
    // Raised again with the path, since the parser sees just the text and cannot name the file.
    throw EDatabaseError("Arquivo de tabela inválido: " + path + ": " + e.Message());
  }
}

}  // namespace

void TClientDataSet::LoadFromFile(const std::string& path) {
  // Read before the close, so a missing or invalid file leaves the present rows in place.
  auto set = ReadTableFile(path);
  Close();
  pending_ = set;
  Open();
}

}  // namespace platform::data
