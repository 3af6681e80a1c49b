// Parameterised SQL: parameters by name (":NAME" in the text) and a query whose rows are read into
// memory on Open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"

namespace platform::data {

class TParam {
 public:
  explicit TParam(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  TFieldType DataType() const { return type_; }
  void SetDataType(TFieldType t) { type_ = t; }
  const Variant& Value() const { return value_; }
  bool IsNull() const { return platform::data::IsNull(value_); }

  void SetValue(const Variant& v, TFieldType t = TFieldType::ftUnknown) {
    value_ = v;
    if (t != TFieldType::ftUnknown) type_ = t;
  }
  void SetAsString(const std::string& v) { SetValue(Variant(v), TFieldType::ftString); }
  void SetAsInteger(int64_t v) { SetValue(Variant(v), TFieldType::ftInteger); }
  void SetAsFloat(double v) { SetValue(Variant(v), TFieldType::ftFloat); }
  void SetAsCurrency(platform::rtl::Currency v) { SetValue(Variant(v), TFieldType::ftBCD); }
  void SetAsDate(platform::rtl::TDateTime v) { SetValue(Variant(v), TFieldType::ftDate); }
  void SetAsTime(platform::rtl::TDateTime v) { SetValue(Variant(v), TFieldType::ftTime); }
  void SetAsDateTime(platform::rtl::TDateTime v) { SetValue(Variant(v), TFieldType::ftDateTime); }
  void SetAsBoolean(bool v) { SetValue(Variant(v), TFieldType::ftBoolean); }
  void SetAsMemo(const std::string& v) { SetValue(Variant(v), TFieldType::ftMemo); }
  void SetAsBlob(const std::string& bytes) { SetValue(Variant(bytes), TFieldType::ftBlob); }
  void Clear() { value_ = Variant(); }

 private:
  std::string name_;
  TFieldType type_ = TFieldType::ftUnknown;
  Variant value_;
};

class TParams {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TParam& Items(int i) { return *items_.at(static_cast<size_t>(i)); }
  const TParam& Items(int i) const { return *items_.at(static_cast<size_t>(i)); }
  TParam* FindParam(const std::string& name) const;  // case-insensitive
  // Raises EDatabaseError "Parameter 'X' not found".
  TParam& ParamByName(const std::string& name) const;
  TParam& Add(const std::string& name);
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TParam>> items_;
};

// SQL text with ":NAME" parameters turned into '?' placeholders, outside literals and comments, and in an
// EXECUTE BLOCK only before its AS (the body's ":variable" references stay).
struct TParsedSql {
  std::string sql;
  std::vector<std::string> names;  // one per placeholder, in order ("" for a '?' in the text)
};
TParsedSql ParseSqlParams(const std::string& text);

// A query on a connection. Open reads every row into memory (read-only); ExecSQL runs a statement.
class TSQLQuery : public TDataSet {
 public:
  TSQLQuery() = default;
  explicit TSQLQuery(TSQLConnection& connection) : connection_(&connection) {}

  void SetSQLConnection(TSQLConnection* connection) { connection_ = connection; }
  TSQLConnection* SQLConnection() const { return connection_; }
  // Setting the text closes the query and rebuilds the parameters (values of names kept are kept).
  void SetSQL(const std::string& text);
  // The text returns at most one row (FIRST 1, a whole key): it is read in one request, without a
  // cursor. A text that returns more rows then raises EFirebirdError.
  void SetSingleRow(bool v) { singleRow_ = v; }
  bool SingleRow() const { return singleRow_; }
  const std::string& SQL() const { return sql_; }
  // When false the text is sent as it stands, with no parameter parsing.
  void SetParamCheck(bool v);

  TParams& Params() { return params_; }
  TParam& ParamByName(const std::string& name) { return params_.ParamByName(name); }

  // Runs a statement that returns no rows (or EXECUTE PROCEDURE); returns the rows affected.
  int64_t ExecSQL();
  int64_t RowsAffected() const { return rowsAffected_; }

  bool CanModify() const override { return false; }
  // Columns of the last Open, with the table and column each comes from.
  const std::vector<TColumnInfo>& Columns() const;

  // Fills the parameters from another dataset's fields of the same names (detail queries).
  void SetParamsFrom(const TDataSet& master);
  // Runs the query and returns its rows without opening the dataset (providers read through this).
  std::shared_ptr<detail::RecordSet> Fetch();
  // What Fetch reads, with the field definitions shared: the same object for every run of the same
  // prepared statement while the query has no fields of its own (a new one when the statement's
  // columns are described anew, or when fields declared on the query give their flags to them).
  struct TRows {
    std::shared_ptr<const std::vector<TFieldDef>> defs;
    std::vector<std::vector<Variant>> rows;
  };
  TRows FetchRows();
  // Opens the query on rows already read by a statement with this query's columns (Columns() stays
  // what the last statement run returned).
  void OpenWith(std::shared_ptr<detail::RecordSet> rows);

 protected:
  void InternalOpen() override;
  void InternalClose() override {}
  // Runs the query again with the parameters it has.
  void InternalRefresh() override { ReplaceRows(Fetch()); }

 private:
  std::vector<TBoundParam> Bind() const;
  TSQLConnection& Connection() const;

  TSQLConnection* connection_ = nullptr;
  std::string sql_;
  bool paramCheck_ = true;
  TParsedSql parsed_;
  TParams params_;
  std::shared_ptr<const std::vector<TColumnInfo>> columns_;
  bool singleRow_ = false;
  // The definitions made for a description of columns, kept while they are the same.
  std::shared_ptr<const std::vector<TColumnInfo>> defsColumns_;
  std::shared_ptr<const std::vector<TFieldDef>> defs_;
  int64_t rowsAffected_ = 0;
  std::shared_ptr<detail::RecordSet> given_;  // rows for the next Open, from OpenWith
};

// Field definitions for the columns of a statement.
std::vector<TFieldDef> FieldDefsFromColumns(const std::vector<TColumnInfo>& columns);

}  // namespace platform::data
