// Providers and client datasets: rows read through a provider into memory, edited there with a change
// log (the delta), and applied back to their table in one transaction; local table files.
#pragma once

#include <functional>
#include <set>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/data/DbError.h"
#include "platform/data/Query.h"
#include "platform/data/TableFiles.h"

namespace platform::data {

class TClientDataSet;
class TDataSetProvider;

// A row the server refused while changes were applied.
struct TApplyError {
  detail::Record* record;       // the row itself, in the set below
  detail::RecordSet* set;       // the set holding it (a nested row: its own set)
  TDataSetProvider* provider;   // the provider writing that set's table
  TUpdateKind kind;
  EReconcileError error;        // the server's message
};

// The insert a provider makes of a row: into its table, the row's writable columns that are not null
// (table column names, in the row's order), with their values as the text's parameters.
struct TInsertStatement {
  std::string table;
  std::vector<std::string> columns;
  std::string sql;
  std::vector<TBoundParam> params;
};

// The values of one row while a provider writes it (see TDataSetProvider::BeforeUpdateRecord).
class TUpdateRow {
 public:
  TUpdateRow(const std::vector<TFieldDef>& defs, std::vector<Variant>& values) : defs_(defs), values_(values) {}
  // Raise EDatabaseError "Field 'X' not found" for a name the row does not have.
  const Variant& Value(const std::string& fieldName) const;
  // The value is converted to the field's type (EConvertError when it cannot be).
  void SetValue(const std::string& fieldName, const Variant& value);
  // An inserted row: the insert its provider would make of it with its values as they are now (what
  // the provider raises for a row with nothing to write, it raises). EDatabaseError for any other row.
  TInsertStatement Insert() const;
  // The handler wrote the row itself, in the apply's transaction: the provider does not write it. The
  // row is taken as applied (what the handler set on it goes back to the client's row, the row leaves
  // the change log at the commit) and an EDatabaseError the handler raises refuses it as the
  // database would.
  void SetApplied() { applied_ = true; }
  bool Applied() const { return applied_; }

 private:
  friend class TDataSetProvider;
  size_t IndexOf(const std::string& fieldName) const;
  const std::vector<TFieldDef>& defs_;
  std::vector<Variant>& values_;
  TDataSetProvider* provider_ = nullptr;  // an inserted row's provider
  bool applied_ = false;
};

// What became of an apply whose commit got no answer.
enum class TApplyOutcome {
  aoNone,          // no apply waits for the server
  aoCommitted,     // it took place: its rows were merged as written
  aoNotCommitted,  // it did not: its changes are pending, to be written as any change
  aoUnknown,       // the server does not answer yet
};

// Reads a query's rows for client datasets and writes their changes back to the query's table by key.
class TDataSetProvider {
 public:
  explicit TDataSetProvider(TSQLQuery& query) : query_(query) {}
  TDataSetProvider(const TDataSetProvider&) = delete;
  TDataSetProvider& operator=(const TDataSetProvider&) = delete;

  TSQLQuery& DataSet() const { return query_; }
  // Table written by ApplyUpdates; default: the table of the query's first column read from a table.
  // Only columns read from that table are written.
  void SetUpdateTableName(const std::string& table) { updateTable_ = table; }
  // Key columns (names separated by ';'); default: the table's primary key.
  void SetKeyFields(const std::string& fields) { keyFields_ = fields; }
  // A row whose field holds -1 when inserted gets the generator's next value (written back to the row
  // once the changes are committed).
  void SetKeyGenerator(const std::string& field, const std::string& generator);
  // Nested detail rows: each row read gets, in its field fieldName, the rows of the detail provider's
  // query run with parameters taken from the fields of the same names. Inserted detail rows take
  // those link fields from their header row.
  void AddDetail(const std::string& fieldName, TDataSetProvider& detail);
  // Runs for each inserted (ukInsert) or changed (ukModify) row of this provider's table just before it
  // is written, inside the apply's transaction and after generator keys were given. Values set on the
  // row are written and, once the apply commits, copied back to the client's row. An EDatabaseError it
  // raises refuses the row as the database would. A row it marks applied (TUpdateRow::SetApplied) is
  // not written by the provider.
  std::function<void(TUpdateKind, TUpdateRow&)> BeforeUpdateRecord;
  // Runs inside the apply's transaction once every row was written, just before the commit (or the
  // release of the savepoint): what it reads sees the rows as written. An exception it raises rolls
  // the apply back and goes to the caller.
  std::function<void()> BeforeCommit;

  // Used by TClientDataSet.
  std::shared_ptr<detail::RecordSet> GetData(const TParams* params);
  // Applies every pending change of set (nested rows included) in one transaction, or inside a savepoint
  // of the connection's open transaction. When the link to the server goes with the commit in flight,
  // the connection is opened again and, once the server let go of the old attachment, the first row
  // the apply wrote is looked at (an inserted row there, a changed row holding its new values, a deleted
  // row gone): then the apply counts as committed; otherwise the error goes on and the change log stays. A refused row goes into errors and the next rows go on (the rows
  // nested under it wait with it); once more than maxErrors rows were refused (-1: no limit) the apply
  // stops at that row and everything is rolled back. Returns true after a commit: the applied rows are
  // merged and the refused ones stay pending. False after a rollback: the change log stays as it was.
  bool ApplyUpdates(detail::RecordSet& set, int maxErrors, std::vector<TApplyError>& errors);
  // The values the server holds now for the table's columns of a row (found by the key it was read
  // with) into values; false when the row is not there.
  bool ReadCurrent(const detail::Record& rec, const std::vector<TFieldDef>& defs, std::vector<Variant>& values);
  // An apply whose commit got no answer while the server stayed away is in verification: whether it
  // took place is known only once the server answers, and until then its changes are never written
  // again. The next ApplyUpdates asks the server first (and raises a lost-link EFirebirdError while it
  // does not answer); so does Verify: committed, the apply's rows of set are merged as they were
  // written (keys given by generators included; a row changed since keeps that change pending), so
  // nothing is written twice; not committed, its changes stay pending and are written as any other.
  bool InVerification() const { return unsettled_ != nullptr; }
  TApplyOutcome Verify(detail::RecordSet& set);

  struct PendingValue {
    detail::Record* record;
    size_t index;
    Variant value;
  };

 private:
  friend class TUpdateRow;
  struct Detail {
    std::string fieldName;
    TDataSetProvider* provider;
  };
  struct Context;
  void ApplySet(Context& ctx, detail::RecordSet& set, const std::vector<TFieldDef>& parentDefs,
                const std::vector<Variant>* parent);
  bool DeleteRecord(Context& ctx, detail::RecordSet& set, detail::Record& rec);
  // BeforeUpdateRecord on the row; true when it marked the row applied.
  bool BeforeUpdate(Context& ctx, detail::Record& rec, const std::vector<TFieldDef>& defs, std::vector<Variant>& values,
                    TUpdateKind kind);
  TInsertStatement InsertStatement(const std::vector<TFieldDef>& defs, const std::vector<Variant>& values,
                                   const std::string& table);
  template <typename Write>
  bool Try(Context& ctx, detail::RecordSet& set, detail::Record& rec, TUpdateKind kind, const Write& write);
  bool FindInserted(detail::RecordSet& set, const std::set<const detail::Record*>& kept,
                    const std::vector<PendingValue>& pending, std::string& sql, std::vector<TBoundParam>& params);
  struct Unsettled;
  TApplyOutcome AskServer(const std::string& sql, const std::vector<TBoundParam>& params, int64_t attachment);
  void MergeUnsettled(detail::RecordSet& set);
  std::string KeyCondition(const std::vector<TFieldDef>& defs, const std::vector<Variant>& values,
                           std::vector<TBoundParam>& params);
  std::vector<std::string> Keys(const std::vector<TFieldDef>& defs);
  std::string UpdateTable(const std::vector<TFieldDef>& defs) const;
  std::vector<TFieldDef> DetailDefs(const std::vector<TFieldDef>& defs) const;
  const std::string& InsertText(const std::vector<TFieldDef>& defs, const std::vector<Variant>& values,
                                const std::string& table);
  // The columns of this provider's rows for a header without rows: those its last read gave, while the
  // query's text and the connection's opening are the same; otherwise read now.
  std::shared_ptr<const std::vector<TFieldDef>> ColumnsWithoutRows();
  bool KnowsColumns() const;

  TSQLQuery& query_;
  std::string updateTable_;
  std::string keyFields_;
  std::vector<std::string> primaryKey_;
  std::unordered_map<std::string, std::string, detail::NameHash, detail::NameEqual> generators_;  // field -> generator
  std::vector<Detail> details_;
  std::shared_ptr<Unsettled> unsettled_;
  // The columns of the last read, and what they were read by.
  struct KnownColumns {
    std::string sql;
    const TSQLConnection* connection = nullptr;
    uint64_t openNumber = 0;
    std::shared_ptr<const std::vector<TFieldDef>> defs;
  } knownColumns_;
  // The insert text last made, and the columns (place, table column) it writes.
  struct InsertCache {
    bool valid = false;
    std::string table;
    std::vector<std::pair<size_t, std::string>> columns;
    std::string sql;
  } insertCache_;
};

enum class TReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };

class TClientDataSet : public TDataSet {
 public:
  TClientDataSet() = default;
  ~TClientDataSet() override;

  void SetProvider(TDataSetProvider* provider) { provider_ = provider; }
  TDataSetProvider* Provider() const { return provider_; }
  // Parameters passed to the provider's query by name at Open.
  TParams& Params() { return params_; }
  TParam& ParamByName(const std::string& name);

  // A file read at Open (when there is no provider).
  void SetFileName(const std::string& path) { fileName_ = path; }
  const std::string& FileName() const { return fileName_; }

  // Orders the rows by these fields (names separated by ';'), ascending, text without regard to case,
  // nulls first; the current row stays current. Each Open, Refresh or new data packet is ordered
  // again; a row posted meanwhile stays where it was posted until the order is set again. Empty: the
  // rows keep the order they have. Raises EDatabaseError for a field that is not there or is
  // calculated.
  void SetIndexFieldNames(const std::string& names);
  const std::string& IndexFieldNames() const { return indexFieldNames_; }

  // An empty table in memory with the fields declared by AddFieldDef.
  void CreateDataSet();
  void EmptyDataSet();

  // Applies the change log through the provider (see TDataSetProvider::ApplyUpdates: maxErrors refused
  // rows are borne, -1 any number); returns the number of refused rows. Each refused row is then given to
  // OnReconcileError, in order, with the server's message and the action preset to raSkip; the handler's
  // action applies to that row:
  //   raSkip     the change stays pending (the next rows are reported too);
  //   raAbort    the change stays pending and no later row is reported;
  //   raMerge    the change leaves the log as if applied (the database keeps its own values);
  //   raCorrect  the values the handler posted in the row it was given replace the pending ones, which
  //              the next ApplyUpdates writes;
  //   raCancel   the row gets back its values as read (an inserted row goes, a deleted one comes back);
  //   raRefresh  the row takes the values the server holds now (gone from the server: gone here too).
  // The handler's DataSet is a dataset of its own holding only the refused row: Value is the new value,
  // OldValue the one read; to correct it, Edit, set the fields and Post there.
  int ApplyUpdates(int maxErrors);
  // An apply of this dataset whose commit got no answer waits for the server (see
  // TDataSetProvider::InVerification); VerifyApply asks it and shows the rows as settled.
  bool InVerification() const;
  TApplyOutcome VerifyApply();
  int ChangeCount() const;
  // The current row takes these values as the server holds them (a total kept by the database): no
  // change is logged, no field check runs and the controls show them. Browse state only; raises
  // EDatabaseError for a field that is not there or is calculated.
  void SetServerValues(const std::vector<std::pair<std::string, Variant>>& values);
  void CancelUpdates();
  void MergeChangeLog();

  // The rows as an XML data packet (UTF-8), and back.
  std::string XMLData() const;
  void SetXMLData(const std::string& packet);
  // Opens on rows its provider's query would read, already read by another statement (the parameters
  // are the caller's to set to what they were read by).
  void OpenWith(std::shared_ptr<detail::RecordSet> rows);
  // Written to a temporary file in the same folder and renamed over the old one, so that a failed write
  // keeps the old file. Raises EDatabaseError naming the file.
  void SaveToFile(const std::string& path) const;
  void SaveToFile(const std::string& path, TFileOps& ops) const;
  // Raises EDatabaseError naming the file when it is missing or not a data packet; the dataset is then
  // left closed.
  void LoadFromFile(const std::string& path);

  // Makes this dataset show the nested rows of master's field fieldName for master's current row.
  void SetDataSetField(TClientDataSet& master, const std::string& fieldName);

  std::function<void(TClientDataSet&, const EReconcileError&, TUpdateKind, TReconcileAction&)> OnReconcileError;

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void ActiveRowChanged() override;
  void BeforeModify() override;
  void PostDetails() override;
  // Reads the rows again through the provider or from the file; a nested dataset shows its master's
  // rows again. Raises "Must apply updates before refreshing data" while changes are pending.
  void InternalRefresh() override;

 private:
  void Rebind();
  void Reconcile(TApplyError& error, bool& aborted);
  void ApplyIndex();
  std::vector<TField*> IndexFields(const std::string& names) const;
  void AttachDetail(TClientDataSet* detail) { details_.push_back(detail); }
  void DetachDetail(TClientDataSet* detail);

  TDataSetProvider* provider_ = nullptr;
  TParams params_;
  std::string fileName_;
  TClientDataSet* master_ = nullptr;
  std::string masterField_;
  std::vector<TClientDataSet*> details_;
  std::shared_ptr<detail::RecordSet> pending_;  // data set by SetXMLData/LoadFromFile for the next Open
  std::string indexFieldNames_;
};

// The XML data packet of a record set, and back (raises EDatabaseError on a packet it cannot read).
std::string WriteDataPacket(const detail::RecordSet& set);
std::shared_ptr<detail::RecordSet> ReadDataPacket(const std::string& packet);

}  // namespace platform::data
