// Data sources and data links: what stands between a dataset and the controls bound to it. A dataset
// tells its data sources what happened (scroll, edit, post ...) and they tell their links, so bound
// controls follow the dataset without the screen asking them to.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/DataSet.h"

namespace platform::data {

class TDataLink;

namespace detail {
// Calls call for each member of list as it stood at the start, skipping those that left it meanwhile
// (a link freed by another one's reaction). changes counts every change of the list, so while it stays
// the same nothing needs to be looked for, and a short list is copied onto the stack.
template <typename T, typename Call>
void EachMember(const std::vector<T*>& list, const unsigned& changes, const Call& call) {
  const size_t n = list.size();
  if (n == 0) return;
  if (n == 1) {
    call(list[0]);
    return;
  }
  constexpr size_t kShort = 16;
  T* shortCopy[kShort];
  std::vector<T*> longCopy;
  T* const* members = shortCopy;
  if (n <= kShort) {
    std::copy(list.begin(), list.end(), shortCopy);
  } else {
    longCopy = list;
    members = longCopy.data();
  }
  const unsigned start = changes;
  for (size_t i = 0; i < n; ++i)
    if (changes == start || std::find(list.begin(), list.end(), members[i]) != list.end()) call(members[i]);
}
}  // namespace detail

class TDataSource {
 public:
  explicit TDataSource(TDataSet* dataSet = nullptr);
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);
  // A disabled source shows its controls an inactive dataset.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Typing into a bound control puts the dataset into edit mode (true by default).
  bool AutoEdit() const { return autoEdit_; }
  void SetAutoEdit(bool autoEdit) { autoEdit_ = autoEdit; }
  // dsInactive without a dataset or while disabled.
  TDataSetState State() const;
  // Puts the dataset into edit mode when it is browsing (the dataset's Edit may raise).
  void Edit();

  // Field is the field that changed, or nullptr when the row or the rows changed.
  std::function<void(TDataSource* Sender, TField* Field)> OnDataChange;
  std::function<void(TDataSource* Sender)> OnStateChange;
  // Before a post, after the controls wrote what was typed.
  std::function<void(TDataSource* Sender)> OnUpdateData;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void Notify(TDataEvent event, TField* field);
  void NotifyLinks(TDataEvent event, TField* field);

  TDataSet* dataSet_ = nullptr;
  bool enabled_ = true;
  bool autoEdit_ = true;
  TDataSetState lastState_ = TDataSetState::dsInactive;
  std::vector<TDataLink*> links_;
  unsigned linkChanges_ = 0;  // links added or gone
};

// The tie of one control to a data source. Subclasses override the events they care about.
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const;
  // The source is enabled and its dataset open.
  bool Active() const;
  // The dataset is in edit or insert mode.
  bool Editing() const;
  // Puts the dataset into edit mode when the source allows it (AutoEdit); false when it stays in
  // browse. Raises what the dataset's Edit raises.
  bool Edit();

 protected:
  // Active() changed: read everything again (also on a new source).
  virtual void ActiveChanged() {}
  // Rows added, removed or replaced, or the fields changed.
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  // Another row became the current one.
  virtual void DataSetScrolled() { DataSetChanged(); }
  // A field of the current row changed (nullptr: the whole row).
  virtual void RecordChanged(TField*) {}
  // Editing() changed.
  virtual void EditingChanged() {}
  // Before a post: write what was typed into the field.
  virtual void UpdateData() {}
  // The control bound to field should take the focus.
  virtual void FocusControl(TField*) {}

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent event, TField* field);
  void CatchUp();

  TDataSource* dataSource_ = nullptr;
  bool active_ = false;
  bool editing_ = false;
};

// The link of a control that shows and edits one field of the current row.
class TFieldDataLink : public TDataLink {
 public:
  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& name);
  // The field of that name in the open dataset, or nullptr.
  TField* Field() const;
  // The control holds a typed value not yet written into the field.
  bool Modified() const { return modified_; }
  void SetModified() { modified_ = true; }
  // Drops what was typed and shows the field again.
  void Reset();
  // A writable field of a dataset that can be modified, through an enabled source.
  bool CanModify() const;
  // Writes what was typed into the field now (an edit leaving its control does it); raises what the
  // field's checks raise, the typed value then stays.
  void UpdateRecord();

  // The field's value should be shown again.
  std::function<void()> OnDataChange;
  // Editing() changed.
  std::function<void()> OnEditingChange;
  // Write what was typed into Field().
  std::function<void()> OnUpdateData;
  // Active() changed (OnDataChange follows).
  std::function<void()> OnActiveChange;
  // The field asked for its control to take the focus (TField::FocusControl).
  std::function<void()> OnFocusControl;

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void RecordChanged(TField* field) override;
  void EditingChanged() override;
  void UpdateData() override;
  void FocusControl(TField* field) override;

 private:
  std::string fieldName_;
  bool modified_ = false;
  bool writing_ = false;
};

}  // namespace platform::data
