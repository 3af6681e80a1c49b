/*
 * Passes what happens to a dataset on to the controls bound to it, and keeps the lists that tie
 * the two together. An event enters at a source's Notify, runs through each link's DataEvent, and
 * then reaches the source's own handlers. Before a link reacts, CatchUp compares its remembered
 * active and editing flags with the source's present state, so a change of state is told ahead of
 * the event itself. The field link turns these calls into callbacks for one field and guards what
 * is being typed. Both lists hold plain pointers, so whoever joins or leaves one must also bump
 * its change counter.
 */
#include "platform/data/DataSource.h"

#include <algorithm>

#include "platform/data/DbError.h"

namespace platform::data {

// ---- TDataSource ----

TDataSource::TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }

TDataSource::~TDataSource() {
  // Detaching first lets the links hear deLayoutChange while they still have a source. The loop
  // below then clears their pointers, and CatchUp reports any link that still believed itself
  // active.
  SetDataSet(nullptr);
  std::vector<TDataLink*> links = std::move(links_);
  for (TDataLink* link : links) {
    link->dataSource_ = nullptr;
    link->CatchUp();
  }
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_ != nullptr) {
    std::erase(dataSet_->dataSources_, this);
    ++dataSet_->sourceChanges_;
  }
  dataSet_ = dataSet;
  if (dataSet_ != nullptr) {
    dataSet_->dataSources_.push_back(this);
    ++dataSet_->sourceChanges_;
  }
  // Needed even when one open dataset replaces another: the links' active flag stays true then, so
  // CatchUp is silent and this event makes them read again.
  Notify(TDataEvent::deLayoutChange, nullptr);
}

void TDataSource::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Notify(TDataEvent::deLayoutChange, nullptr);
}

TDataSetState TDataSource::State() const {
  return dataSet_ != nullptr && enabled_ ? dataSet_->State() : TDataSetState::dsInactive;
}

void TDataSource::Edit() {
  if (State() == TDataSetState::dsBrowse) dataSet_->Edit();
}

void TDataSource::NotifyLinks(TDataEvent event, TField* field) {
  // A link may leave (its control freed) while another one reacts.
  detail::EachMember(links_, linkChanges_, [&](TDataLink* link) { link->DataEvent(event, field); });
}

void TDataSource::Notify(TDataEvent event, TField* field) {
  // deLayoutChange passes a disabled source because SetEnabled uses it to tell the links that they
  // have just become inactive.
  if (!enabled_ && event != TDataEvent::deLayoutChange) return;
  // Links go before the handlers, so on deUpdateRecord the controls have written their text when
  // OnUpdateData runs.
  NotifyLinks(event, field);
  TDataSetState state = State();
  switch (event) {
    case TDataEvent::deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
      if (OnDataChange) OnDataChange(this, field);
      break;
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deLayoutChange:
      if (OnDataChange && state != TDataSetState::dsInactive) OnDataChange(this, nullptr);
      break;
    case TDataEvent::deUpdateState:
    case TDataEvent::deFocusControl:
      break;
  }
  if (state != lastState_) {
    // Stored before the handler runs, so a Notify nested in it doesn't report the same change
    // twice. Disabling a browsing source goes from dsBrowse to dsInactive: OnStateChange fires,
    // OnDataChange doesn't.
    lastState_ = state;
    if (OnStateChange) OnStateChange(this);
  }
}

// ---- TDataLink ----

TDataLink::~TDataLink() {
  if (dataSource_ != nullptr) {
    std::erase(dataSource_->links_, this);
    // Makes an EachMember loop in progress look up its remaining members, so it skips this link
    // once freed.
    ++dataSource_->linkChanges_;
  }
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == dataSource_) return;
  if (dataSource_ != nullptr) {
    std::erase(dataSource_->links_, this);
    ++dataSource_->linkChanges_;
  }
  dataSource_ = source;
  if (dataSource_ != nullptr) {
    dataSource_->links_.push_back(this);
    ++dataSource_->linkChanges_;
  }
  // A new source is read again in full.
  bool wasActive = active_;
  // Forgetting the old state makes CatchUp see false turn to true, and so call ActiveChanged, even
  // when both sources are open.
  active_ = false;
  if (Active()) {
    CatchUp();
  } else if (wasActive) {
    // CatchUp would compare false with false here and say nothing, so the loss of the active state
    // is reported directly.
    editing_ = false;
    ActiveChanged();
  }
}

TDataSet* TDataLink::DataSet() const { return dataSource_ != nullptr ? dataSource_->DataSet() : nullptr; }

bool TDataLink::Active() const { return dataSource_ != nullptr && dataSource_->State() != TDataSetState::dsInactive; }

bool TDataLink::Editing() const {
  TDataSetState s = dataSource_ != nullptr ? dataSource_->State() : TDataSetState::dsInactive;
  return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert;
}

bool TDataLink::Edit() {
  if (dataSource_ != nullptr && dataSource_->AutoEdit()) dataSource_->Edit();
  CatchUp();
  return Editing();
}

// Brings active_ and editing_ up to date; true when it already told the link everything.
void TDataLink::CatchUp() {
  bool active = Active();
  if (active != active_) {
    // Both flags are stored before the virtual call, so a nested CatchUp finds nothing new.
    // ActiveChanged also covers a change of editing, hence the early return.
    active_ = active;
    editing_ = Editing();
    ActiveChanged();
    return;
  }
  bool editing = Editing();
  if (editing != editing_) {
    editing_ = editing;
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent event, TField* field) {
  bool wasActive = active_;
  CatchUp();
  if (!active_ || !wasActive) return;  // ActiveChanged read everything
  switch (event) {
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
      RecordChanged(field);
      break;
    case TDataEvent::deDataSetChange:
    case TDataEvent::deLayoutChange:
      DataSetChanged();
      break;
    case TDataEvent::deDataSetScroll:
      DataSetScrolled();
      break;
    case TDataEvent::deUpdateRecord:
      UpdateData();
      break;
    case TDataEvent::deFocusControl:
      FocusControl(field);
      break;
    case TDataEvent::deUpdateState:
      break;
  }
}

// ---- TFieldDataLink ----

void TFieldDataLink::SetFieldName(const std::string& name) {
  fieldName_ = name;
  if (OnActiveChange) OnActiveChange();
  Reset();
}

TField* TFieldDataLink::Field() const {
  TDataSet* ds = DataSet();
  // Looked up by name on each call, so no field pointer is kept that could outlive a change of the
  // fields.
  return ds != nullptr && Active() && !fieldName_.empty() ? ds->FindField(fieldName_) : nullptr;
}

void TFieldDataLink::Reset() {
  modified_ = false;
  if (OnDataChange) OnDataChange();
}

bool TFieldDataLink::CanModify() const {
  TField* f = Field();
  // A field that was found implies a dataset, so DataSet() needs no null check.
  return f != nullptr && !f->ReadOnly() && DataSet()->CanModify();
}

void TFieldDataLink::UpdateRecord() {
  if (!modified_ || writing_) return;
  // While set, RecordChanged ignores the events that the write itself causes, and a nested
  // UpdateRecord returns at once. After an exception modified_ stays true, so the write can be
  // tried again.
  writing_ = true;
  try {
    if (OnUpdateData) OnUpdateData();
  } catch (...) {
    writing_ = false;
    throw;
  }
  writing_ = false;
  modified_ = false;
}

void TFieldDataLink::ActiveChanged() {
  if (OnActiveChange) OnActiveChange();
  Reset();
}

void TFieldDataLink::DataSetChanged() { Reset(); }

void TFieldDataLink::RecordChanged(TField* field) {
  // The field this control writes shows its new value; other fields leave what is being typed alone.
  if (writing_) return;
  if (field == nullptr || field == Field()) Reset();
}

void TFieldDataLink::EditingChanged() {
  // Once editing has ended, by post or cancel, text still pending must not be written into a later
  // edit.
  if (!Editing()) modified_ = false;
  if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::UpdateData() { UpdateRecord(); }

void TFieldDataLink::FocusControl(TField* field) {
  if (field != nullptr && field == Field() && OnFocusControl) OnFocusControl();
}

}  // namespace platform::data
