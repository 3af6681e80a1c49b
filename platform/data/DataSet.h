// Datasets held in memory: fields, a current row, navigation, Locate, editing with field checks,
// calculated fields and nested detail rows. TSQLQuery and TClientDataSet build on it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/data/Value.h"

namespace platform::data {

class TDataSet;
class TDataSource;
namespace detail {
struct RecordSet;
struct Record;

// Field names compared as UpperCase compares them (ASCII letters without regard to case), with no copy.
bool SameName(std::string_view a, std::string_view b);
struct NameHash {
  size_t operator()(std::string_view name) const;
};
struct NameEqual {
  bool operator()(std::string_view a, std::string_view b) const { return SameName(a, b); }
};

// Names to numbers, found by SameName: an open-addressed table, so a look-up hashes the name once and
// copies nothing.
class NameIndex {
 public:
  // Gives the name this number (a name already there, in any case, takes the new number).
  void Set(const std::string& name, int value);
  // -1 when the name is not there.
  int Find(std::string_view name) const;
  size_t Size() const { return entries_.size(); }
  void Clear();

 private:
  struct Entry {
    std::string name;
    size_t hash;
    int value;
  };
  size_t Slot(std::string_view name, size_t hash) const;
  void Grow();
  std::vector<Entry> entries_;
  std::vector<int> slots_;  // entry + 1, 0 for an empty slot; the size is a power of two
};
}  // namespace detail

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
enum class TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum class TUpdateKind { ukModify, ukInsert, ukDelete };

// What a dataset tells its data sources, and through them the bound controls.
enum class TDataEvent {
  deFieldChange,    // a field of the current row took a new value (the field is given)
  deRecordChange,   // the current row changed as a whole (its calculated fields were computed again)
  deDataSetChange,  // rows were added, removed, replaced or posted: everything shown is read again
  deDataSetScroll,  // another row became the current one
  deLayoutChange,   // the fields changed, or the controls were enabled again
  deUpdateRecord,   // before a post: controls write what was typed into their fields
  deUpdateState,    // the state changed (inactive, browse, edit, insert)
  deFocusControl,   // the control bound to the field given should take the focus
};

// Provider flags of a field: written by updates, used to find the row, part of the key.
enum TProviderFlag : unsigned { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };

struct TLocateOptions {
  bool loCaseInsensitive = false;
  bool loPartialKey = false;
};

// Description of one column. originTable/originField name the table column it was read from (empty for
// expressions), which the provider uses to write changes back.
struct TFieldDef {
  std::string name{};
  TFieldType type = TFieldType::ftString;
  int size = 0;  // characters of a text field
  int scale = 0;
  bool required = false;
  bool readOnly = false;
  bool calculated = false;
  std::string originTable{};
  std::string originField{};
  unsigned providerFlags = pfInUpdate | pfInWhere;
  std::shared_ptr<const std::vector<TFieldDef>> nestedDefs{};  // columns of an ftDataSet field's rows
  // A FormatFloat/FormatCurr mask for numbers or a FormatDateTime format for dates ("###,##0.00",
  // "dd/mm/yyyy") that DisplayText applies; empty: the value as AsString gives it.
  std::string displayFormat{};
  // The field's name for people ("Preencha o campo ..."); empty: the field name.
  std::string displayLabel{};
};

// One column of a dataset, reading and writing the dataset's active row.
class TField {
 public:
  TField(TDataSet& dataSet, TFieldDef def, int index);
  ~TField();
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  const std::string& FieldName() const { return def_.name; }
  TFieldType DataType() const { return def_.type; }
  int Size() const { return def_.size; }
  int Index() const { return index_; }
  TDataSet& DataSet() const { return dataSet_; }
  const TFieldDef& Def() const { return def_; }
  bool Calculated() const { return def_.calculated; }
  bool Required() const { return def_.required; }
  void SetRequired(bool v);
  bool ReadOnly() const { return def_.readOnly; }
  void SetReadOnly(bool v);
  unsigned ProviderFlags() const { return def_.providerFlags; }
  void SetProviderFlags(unsigned flags);

  bool IsNull() const;
  const Variant& Value() const;
  // Raise EConvertError when the value cannot be read as the type asked; null reads as 0, "" or false.
  std::string AsString() const;
  int AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  platform::rtl::Currency AsCurrency() const;  // rounded to 4 decimals
  platform::rtl::TDateTime AsDateTime() const;
  bool AsBoolean() const;
  // The text shown to people: OnGetText's answer when set, else the value through DisplayFormat, else
  // AsString.
  std::string DisplayText() const;
  // The text an edit box shows while the field is edited: OnGetText's answer (displayText false) when
  // set, else AsString.
  std::string Text() const;
  const std::string& DisplayFormat() const { return def_.displayFormat; }
  void SetDisplayFormat(const std::string& format);
  const std::string& DisplayLabel() const { return def_.displayLabel.empty() ? def_.name : def_.displayLabel; }
  void SetDisplayLabel(const std::string& label);
  // Moves the focus to the control that shows this field (through the dataset's data sources).
  void FocusControl();

  // Writing needs the dataset in edit or insert state (or the calculated-fields pass for calculated
  // fields). OnValidate runs with the new value in place; when it raises, the old value is restored and
  // the exception goes on to the caller. OnChange runs after a value was accepted.
  void SetValue(const Variant& v);
  void SetAsString(const std::string& v);
  void SetAsInteger(int v) { SetValue(Variant(int64_t{v})); }
  void SetAsLargeInt(int64_t v) { SetValue(Variant(v)); }
  void SetAsFloat(double v) { SetValue(Variant(v)); }
  void SetAsCurrency(platform::rtl::Currency v) { SetValue(Variant(v)); }
  void SetAsDateTime(platform::rtl::TDateTime v) { SetValue(Variant(v)); }
  void SetAsBoolean(bool v) { SetValue(Variant(v)); }
  void Clear() { SetValue(Variant()); }

  // Value before the pending changes of this row (the value read from the server or file).
  Variant OldValue() const;

  std::function<void(TField&)> OnValidate;
  std::function<void(TField&)> OnChange;
  std::function<void(TField&, std::string& text, bool displayText)> OnGetText;

 private:
  friend class TDataSet;
  struct TextMemo;
  // The text of a number made before for the same value, or made now and kept.
  template <typename Make>
  std::string Remembered(int kind, uint64_t key, const Make& make) const;
  // What every read of the value needs comes first (one cache line with the start of def_).
  TDataSet& dataSet_;
  int index_;
  TFieldDef def_;
  // Texts of numbers already shown (a grid reads the same cells again and again); made on first use.
  mutable std::unique_ptr<TextMemo> memo_;
};

// Base of every dataset: rows in memory, a current row and the edit buffer.
class TDataSet {
 public:
  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  void Open();
  void Close();
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  void SetActive(bool v) { v ? Open() : Close(); }
  TDataSetState State() const { return state_; }

  // Fields defined before Open (calculated fields, or a table created in memory with CreateDataSet).
  TField& AddFieldDef(const TFieldDef& def);
  void ClearFields();

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int i) const { return *fields_.at(static_cast<size_t>(i)); }
  // Case-insensitive; FieldByName raises EDatabaseError "Field 'X' not found" when absent.
  TField& FieldByName(const std::string& name) const;
  TField* FindField(const std::string& name) const;

  int RecordCount() const;
  // 1-based; inside ReadDisplayRow the number of the row being read.
  int RecNo() const { return readRecNo_ > 0 ? readRecNo_ : IsEmpty() ? 0 : cursor_ + 1; }
  void SetRecNo(int recNo);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return RecordCount() == 0; }
  void First();
  void Last();
  void Next();
  void Prior();
  // Moves to the first row whose fields (names separated by ';') equal the values; false leaves the
  // current row where it was.
  bool Locate(const std::string& keyFields, const std::vector<Variant>& values, TLocateOptions options = {});
  bool Locate(const std::string& keyField, const Variant& value, TLocateOptions options = {}) {
    return Locate(keyField, std::vector<Variant>{value}, options);
  }

  // Editing. Raise EDatabaseError when the dataset is closed or read-only. Post raises when a required
  // field is empty ("Field 'X' must have a value") or when BeforePost raises; the row stays in edit.
  virtual bool CanModify() const { return true; }
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // Posts a pending edit or insert.
  void CheckBrowseMode();

  TUpdateStatus UpdateStatus() const;

  // While disabled (calls nest) the bound controls are told nothing, except to write what was typed
  // before a post; the last EnableControls has them read everything again.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }
  // Has the bound controls write what the operator typed into their fields (Post does it first).
  void UpdateRecord();
  // Reads the rows again from where they came from and stays on the same row number (the last row
  // when there are fewer). Posts a pending edit first; raises EDatabaseError when the dataset cannot
  // read its rows again (see InternalRefresh).
  void Refresh();

  // The rows as bound controls show them: the stored rows and, while inserting, the new row at the
  // place Post will put it. DisplayRow is the current row in that view (0-based, -1 when none).
  int DisplayRowCount() const;
  int DisplayRow() const;
  // Runs read with the fields reading display row `row` instead of the current one, its calculated
  // fields computed for it (the row in edit or insert shows its edit buffer) and RecNo its number
  // (1-based). Nothing moves, nothing is posted and no event runs; writing a field, moving or editing
  // inside read raises EDatabaseError.
  // Raises EDatabaseError when the dataset is closed or the row is out of range.
  void ReadDisplayRow(int row, const std::function<void()>& read);
  // The stamp of the values display row `row` shows (see detail::RowValues): the same stamp, the same
  // values. 0 for a row shown from the edit buffer (the row in edit or insert) or out of range.
  uint64_t DisplayRowStamp(int row) const;

  std::function<void(TDataSet&)> BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  std::function<void(TDataSet&)> BeforeInsert, AfterInsert, OnNewRecord, BeforeEdit, AfterEdit;
  std::function<void(TDataSet&)> BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
  std::function<void(TDataSet&)> AfterScroll, OnCalcFields;

 protected:
  // Fills FieldDefs and the rows; called by Open for datasets that read from somewhere.
  virtual void InternalOpen() {}
  virtual void InternalClose() {}
  // Called after the active row changed (scroll, post, cancel, open) so that nested datasets follow.
  virtual void ActiveRowChanged();
  // Called before a row is inserted, edited or deleted.
  virtual void BeforeModify() {}
  // Called before this dataset leaves its row or posts it: nested datasets post their pending edits.
  virtual void PostDetails() {}
  // Replaces the rows with a fresh read (SetStore without events); the default raises EDatabaseError.
  virtual void InternalRefresh();
  // Tells every data source of this dataset (nothing while the controls are disabled).
  void DataEvent(TDataEvent event, TField* field = nullptr);

  // Takes the columns and rows read. Fields that already fit the columns (the same names in the same
  // places, then only calculated fields) stay, with everything bound to them, as persistent fields do;
  // otherwise the fields are built again, keeping the events and flags of the ones of the same names.
  void SetData(const std::vector<TFieldDef>& defs, std::shared_ptr<detail::RecordSet> store);
  std::shared_ptr<detail::RecordSet> Store() const { return store_; }
  // Cancels a pending edit, takes the rows and goes to the first one (deDataSetChange).
  void SetStore(std::shared_ptr<detail::RecordSet> store);
  // Takes rows of the same columns in place of the current ones; no event (InternalRefresh).
  void ReplaceRows(std::shared_ptr<detail::RecordSet> store) { store_ = std::move(store); }
  // The current row (while ReadDisplayRow runs, the row it reads; nullptr for the row being inserted).
  detail::Record* CurrentRecord() const;
  void CheckActive() const;
  // To the first row; tells the controls when notify is true and the dataset is open.
  void ResetCursor(bool notify = true);
  // After rows were removed behind the dataset's back: the current row stays where it was, or on the
  // last row when there are fewer; the controls read everything again.
  void RowsChanged();
  // Orders the stored rows by these fields (ascending; text without regard to case, nulls first);
  // the current row stays current and the controls read everything again. Posts a pending edit.
  void SortRows(const std::vector<TField*>& fields);

  std::vector<TFieldDef> fieldDefs_;
  std::vector<std::unique_ptr<TField>> fields_;
  int CalculatedCount() const { return calculatedCount_; }

 private:
  friend class TField;
  friend class TDataSource;
  const Variant& ReadValue(int index) const;
  void WriteValue(int index, const Variant& v);
  void CalculateFields();
  void BuildFields(const std::vector<TFieldDef>& defs);
  bool FieldsFit(const std::vector<TFieldDef>& defs) const;
  void KeepFields(const std::vector<TFieldDef>& defs);
  void CountCalculated();
  void StartEdit(bool inserting, bool append);
  void CheckNotReading() const;
  int InsertRow() const;
  void FieldChanged(TField& field);
  void Scrolled();

  detail::NameIndex fieldIndex_;  // name -> index
  int calculatedCount_ = 0;  // calculated fields among fieldDefs_
  bool fieldsEdited_ = false;  // a field's description changed since fieldDefs_ was last made from the fields
  std::shared_ptr<detail::RecordSet> store_;
  TDataSetState state_ = TDataSetState::dsInactive;
  int cursor_ = 0;
  bool eof_ = true;
  bool bof_ = true;
  bool appending_ = false;
  std::vector<Variant> buffer_;  // the row being edited or inserted
  std::vector<Variant> calc_;    // calculated values of the current row
  bool calculating_ = false;
  std::vector<TDataSource*> dataSources_;
  unsigned sourceChanges_ = 0;  // data sources added or gone
  int disableCount_ = 0;
  // Set while ReadDisplayRow runs: the values read and their row (nullptr for the row being inserted).
  const std::vector<Variant>* readValues_ = nullptr;
  detail::Record* readRecord_ = nullptr;
  int readRecNo_ = 0;
};

namespace detail {

// A number no other change of any row in the process had (never 0).
uint64_t NextStamp();

// A row's values with the stamp of their last change: every way of writing them (a copy, an assignment,
// Change) takes a new stamp, so that whoever kept what it made of a row knows by the stamp alone that
// the row still holds the same values. Reading goes through the constant view.
class RowValues {
 public:
  RowValues() = default;
  RowValues(const RowValues& other) : values_(other.values_) {}
  RowValues& operator=(const RowValues& other) { return *this = other.values_; }
  RowValues& operator=(const std::vector<Variant>& values) {
    Change() = values;
    return *this;
  }
  RowValues& operator=(std::vector<Variant>&& values) {
    Change() = std::move(values);
    return *this;
  }
  // For writing the values in place.
  std::vector<Variant>& Change() {
    stamp_ = NextStamp();
    return values_;
  }
  uint64_t Stamp() const { return stamp_; }

  const std::vector<Variant>& Get() const { return values_; }
  operator const std::vector<Variant>&() const { return values_; }
  const Variant& operator[](size_t i) const { return values_[i]; }
  size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  std::vector<Variant>::const_iterator begin() const { return values_.begin(); }
  std::vector<Variant>::const_iterator end() const { return values_.end(); }
  friend bool operator==(const RowValues& a, const std::vector<Variant>& b) { return a.values_ == b; }

 private:
  std::vector<Variant> values_;
  uint64_t stamp_ = NextStamp();
};

// The storage shared by a dataset and its change log: visible rows in order, and deleted rows kept
// until their deletion is applied.
struct Record {
  RowValues values;
  std::vector<Variant> original;  // filled while status is usModified
  TUpdateStatus status = TUpdateStatus::usUnmodified;
  std::vector<std::shared_ptr<RecordSet>> nested;  // one per ftDataSet field
};

struct RecordSet {
  std::vector<TFieldDef> defs;
  std::vector<std::shared_ptr<Record>> rows;
  std::vector<std::shared_ptr<Record>> deleted;
  // What NestedColumns found, and the defs it looked at (their place and number): a walk over the rows
  // then reads no column description.
  mutable std::vector<size_t> nestedColumns{};
  mutable const TFieldDef* nestedColumnsOf = nullptr;
  mutable size_t nestedColumnsCount = 0;
};

std::shared_ptr<Record> NewRecord(const std::vector<TFieldDef>& defs);
// The columns of the set whose rows may hold nested rows (its ftDataSet fields), so that a walk over the
// rows looks at those columns only.
const std::vector<size_t>& NestedColumns(const RecordSet& set);
// Calls each(nested set) for every nested set of the row, at the columns given.
template <typename Rec, typename Each>
void EachNested(Rec& r, const std::vector<size_t>& columns, const Each& each) {
  for (size_t c : columns)
    if (c < r.nested.size() && r.nested[c]) each(*r.nested[c]);
}
// The columns [from, to) of a set read from the server (no pending changes, no nested sets), as a set of
// their own.
std::shared_ptr<RecordSet> ColumnsOf(const RecordSet& set, size_t from, size_t to);
// Orders the rows by the values of these columns (ascending; text without regard to case, nulls first),
// keeping the order of rows that compare equal.
void SortRecords(RecordSet& set, const std::vector<size_t>& columns);
// Pending changes of a set, nested rows counted.
int ChangeCount(const RecordSet& set);
// Whether the set has any pending change (rows are looked at from the last one: new rows go there).
bool HasChanges(const RecordSet& set);
// Makes every pending change the unmodified state (after a successful apply).
void MergeChanges(RecordSet& set);
// Undoes every pending change.
void CancelChanges(RecordSet& set);

}  // namespace detail

}  // namespace platform::data
