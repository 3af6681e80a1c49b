// Data-aware controls over the standard ones, each tied to its field by a field data link.
#include "platform/vcl/DBCtrls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/QtText.h"

namespace platform::vcl {

namespace data = platform::data;

// ---- TDataAware ----

TDataAware::TDataAware() : link_(std::make_unique<data::TFieldDataLink>()) {}
TDataAware::~TDataAware() = default;

data::TDataSource* TDataAware::DataSource() const { return link_->DataSource(); }
void TDataAware::SetDataSource(data::TDataSource* source) { link_->SetDataSource(source); }
const std::string& TDataAware::DataField() const { return link_->FieldName(); }
void TDataAware::SetDataField(const std::string& name) { link_->SetFieldName(name); }
data::TField* TDataAware::Field() const { return link_->Field(); }

// Called for each change by the user. The link must allow changes and enter edit mode before the
// value is marked as modified; a refusal resets the link and returns false, and the caller must
// then write nothing.
bool TDataAware::Typed() {
  if (!link_->CanModify() || !link_->Edit()) {
    link_->Reset();
    return false;
  }
  link_->SetModified();
  return true;
}

// The handler keeps a reference, so the control must live as long as the link can call it. Testing
// CanFocus first avoids the exception SetFocus raises for a hidden or disabled control.
void TDataAware::FocusOnRequest(TControl& control) {
  link_->OnFocusControl = [&control] {
    if (control.CanFocus()) control.SetFocus();
  };
}

void TDataAware::WriteOnExit(TControl& control) {
  try {
    // Writes the pending text through the link's OnUpdateData handler; an exception there means
    // the value was refused.
    link_->UpdateRecord();
  } catch (...) {
    // The focus is already on its way elsewhere: it comes back once it got there.
    if (QWidget* w = control.Widget()) QTimer::singleShot(0, w, [w] { w->setFocus(Qt::OtherFocusReason); });
    // Passed on so that DoExit stops here and OnExit does not run for a refused value.
    throw;
  }
}

// ---- TDBEdit ----

TDBEdit::TDBEdit(TComponent* Owner, TWinControl* parent) : TEdit(Owner, parent) {
  auto* edit = static_cast<QLineEdit*>(Widget());
  // QLineEdit emits textEdited only for the user's typing, not for setText, so ShowField needs no
  // guard flag. Dispatch keeps exceptions from travelling through Qt's signal code.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [this] {
    Dispatch([this] { Typed(); });
  });
  FocusOnRequest(*this);
  Link().OnDataChange = [this] { ShowField(); };
  Link().OnEditingChange = [this] { UpdateReadOnly(); };
  Link().OnActiveChange = [this] {
    data::TField* f = Field();
    // Limits typing to what a string field can hold.
    if (f != nullptr && f->DataType() == data::TFieldType::ftString && f->Size() > 0) SetMaxLength(f->Size());
    UpdateReadOnly();
  };
  // Typed text stays in the box until the link asks for it here, normally when the focus leaves.
  Link().OnUpdateData = [this] {
    if (data::TField* f = Field()) f->SetAsString(Text());
  };
  UpdateReadOnly();
}

void TDBEdit::ShowField() {
  data::TField* f = Field();
  std::string text;
  // While the user can type, the box shows the field's editing text; otherwise it shows the
  // formatted display text.
  if (f != nullptr) text = Widget()->hasFocus() && Link().CanModify() ? f->Text() : f->DisplayText();
  // Setting equal text would still move the cursor to the end, so it is left alone.
  if (text != Text()) TEdit::SetText(text);
  UpdateReadOnly();
}

void TDBEdit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  UpdateReadOnly();
}

// Combines the control's own flag with what the link allows, so neither can override the other.
// The base class is named explicitly because TDBEdit::SetReadOnly calls this method and would
// recurse without end.
void TDBEdit::UpdateReadOnly() { TEdit::SetReadOnly(readOnly_ || !Link().CanModify()); }

void TDBEdit::DoEnter() {
  // Switches to the editing text on entry, unless typed text is still pending, which a refresh
  // would overwrite.
  if (!Link().Modified()) ShowField();
  TEdit::DoEnter();
}

void TDBEdit::DoExit() {
  // The write comes first: if it raises, the typed text stays in the box. After a successful write
  // the box goes back to the display text, and only then does OnExit run.
  WriteOnExit(*this);
  if (!Link().Modified()) ShowField();
  TEdit::DoExit();
}

// ---- TDBText ----

TDBText::TDBText(TComponent* Owner, TWinControl* parent) : TLabel(Owner, parent) {
  // Display only: nothing is written back, and without a field the caption is empty.
  Link().OnDataChange = [this] {
    data::TField* f = Field();
    SetCaption(f != nullptr ? f->DisplayText() : std::string());
  };
}

// ---- TDBMemo ----

TDBMemo::TDBMemo(TComponent* Owner, TWinControl* parent) : TMemo(Owner, parent) {
  auto* edit = static_cast<QPlainTextEdit*>(Widget());
  QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] {
    // QPlainTextEdit emits textChanged for text set by code too. Without this test, showing a
    // record would count as typing and put the dataset in edit mode.
    if (showing_) return;
    Dispatch([this] { Typed(); });
  });
  Link().OnDataChange = [this] {
    data::TField* f = Field();
    std::string text = f != nullptr ? f->Text() : std::string();
    // Leaving equal text alone keeps the cursor and the scroll position.
    if (text == Text()) return;
    showing_ = true;
    TMemo::SetText(text);
    showing_ = false;
  };
  FocusOnRequest(*this);
  Link().OnEditingChange = [this] { UpdateReadOnly(); };
  Link().OnActiveChange = [this] { UpdateReadOnly(); };
  Link().OnUpdateData = [this] {
    if (data::TField* f = Field()) f->SetAsString(Text());
  };
  UpdateReadOnly();
}

void TDBMemo::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  UpdateReadOnly();
}

// Names the base class because TDBMemo::SetReadOnly calls this method.
void TDBMemo::UpdateReadOnly() { TMemo::SetReadOnly(readOnly_ || !Link().CanModify()); }

void TDBMemo::DoExit() {
  WriteOnExit(*this);
  TMemo::DoExit();
}

// ---- TDBCheckBox ----

TDBCheckBox::TDBCheckBox(TComponent* Owner, TWinControl* parent) : TCheckBox(Owner, parent) {
  // The clicked signal comes from the user and not from setChecked, so ShowField cannot set off a
  // write. A click is written to the field at once instead of waiting for the focus to leave.
  QObject::connect(static_cast<QAbstractButton*>(Widget()), &QAbstractButton::clicked, Widget(), [this] {
    Dispatch([this] {
      if (Typed()) Link().UpdateRecord();
    });
  });
  FocusOnRequest(*this);
  Link().OnDataChange = [this] { ShowField(); };
  Link().OnUpdateData = [this] {
    data::TField* f = Field();
    if (f == nullptr) return;
    // Boolean fields take the state itself; other types store one of the two configured texts.
    if (f->DataType() == data::TFieldType::ftBoolean) {
      f->SetAsBoolean(Checked());
    } else {
      f->SetAsString(Checked() ? valueChecked_ : valueUnchecked_);
    }
  };
}

void TDBCheckBox::SetValueChecked(const std::string& v) {
  valueChecked_ = v;
  // The same field value may now count as checked or unchecked, so the box is worked out again.
  ShowField();
}

void TDBCheckBox::SetValueUnchecked(const std::string& v) {
  valueUnchecked_ = v;
  ShowField();
}

// A missing field, a null or a text other than valueChecked_ shows as unchecked. After
// SetValueChecked("S"), a field holding "s" shows as checked, since case is ignored.
void TDBCheckBox::ShowField() {
  data::TField* f = Field();
  bool checked = false;
  if (f != nullptr && !f->IsNull()) {
    checked = f->DataType() == data::TFieldType::ftBoolean ? f->AsBoolean()
                                                            : platform::rtl::SameText(f->AsString(), valueChecked_);
  }
  SetChecked(checked);
}

// ---- TDBComboBox ----

TDBComboBox::TDBComboBox(TComponent* Owner, TWinControl* parent) : TComboBox(Owner, parent) {
  auto* combo = static_cast<QComboBox*>(Widget());
  // This signal also comes when code changes the text, hence the showing_ test. Typed text only
  // marks the link as modified and is written by DoExit.
  QObject::connect(combo, &QComboBox::editTextChanged, combo, [this] {
    if (showing_) return;
    Dispatch([this] { Typed(); });
  });
  // Picking an item from the list is a finished choice, so it is written straight away.
  QObject::connect(combo, &QComboBox::activated, combo, [this] {
    if (showing_) return;
    Dispatch([this] {
      if (Typed()) Link().UpdateRecord();
    });
  });
  FocusOnRequest(*this);
  Link().OnDataChange = [this] { ShowField(); };
  Link().OnUpdateData = [this] {
    if (data::TField* f = Field()) f->SetAsString(Text());
  };
}

void TDBComboBox::ShowField() {
  data::TField* f = Field();
  // Keeps the signals raised by SetText from being taken for the user's typing.
  showing_ = true;
  SetText(f != nullptr ? f->Text() : std::string());
  showing_ = false;
}

void TDBComboBox::DoExit() {
  WriteOnExit(*this);
  TComboBox::DoExit();
}

// ---- TDBLookupComboBox ----

class TDBLookupComboBox::ListLink : public data::TDataLink {
 public:
  // Watches the dataset that supplies the choices, apart from the link to the field being edited.
  // Changes to its rows refill the list.
  explicit ListLink(TDBLookupComboBox& combo) : combo_(combo) {}

 protected:
  void ActiveChanged() override { combo_.FillList(); }
  void DataSetChanged() override { combo_.FillList(); }
  // Moving to another row changes none of the choices, so the list is not rebuilt.
  void DataSetScrolled() override {}
  void RecordChanged(data::TField*) override { combo_.FillList(); }

 private:
  TDBLookupComboBox& combo_;
};

TDBLookupComboBox::TDBLookupComboBox(TComponent* Owner, TWinControl* parent)
    : TComboBox(Owner, parent), listLink_(std::make_unique<ListLink>(*this)) {
  // The user can only pick from the list, so every choice has an entry in keys_.
  SetStyle(TComboBoxStyle::csDropDownList);
  auto* combo = static_cast<QComboBox*>(Widget());
  QObject::connect(combo, &QComboBox::activated, combo, [this](int index) {
    if (showing_) return;
    Dispatch([this, index] { Choose(index); });
  });
  FocusOnRequest(*this);
  Link().OnDataChange = [this] { ShowField(); };
}

// Defined here, where ListLink is a complete type, as unique_ptr needs for deleting it.
TDBLookupComboBox::~TDBLookupComboBox() = default;

data::TDataSource* TDBLookupComboBox::ListSource() const { return listLink_->DataSource(); }

void TDBLookupComboBox::SetListSource(data::TDataSource* source) {
  // The list is filled again after each change of source, key field or list field, so these can be
  // set in any order.
  listLink_->SetDataSource(source);
  FillList();
}

void TDBLookupComboBox::SetKeyField(const std::string& name) {
  keyField_ = name;
  FillList();
}

void TDBLookupComboBox::SetListField(const std::string& name) {
  listField_ = name;
  FillList();
}

// The list is read row by row without moving the list dataset.
void TDBLookupComboBox::FillList() {
  // Clearing and adding items can change the selection, which must not be taken for the user's
  // choice.
  showing_ = true;
  ClearItems();
  keys_.clear();
  data::TDataSet* list = listLink_->Active() ? listLink_->DataSet() : nullptr;
  data::TField* key = list != nullptr ? list->FindField(keyField_) : nullptr;
  // Without a list field the key itself is shown. If the dataset is closed or a field is not
  // found, the list stays empty.
  data::TField* text = list != nullptr ? list->FindField(listField_.empty() ? keyField_ : listField_) : nullptr;
  if (key != nullptr && text != nullptr) {
    for (int row = 0; row < list->DisplayRowCount(); ++row)
      list->ReadDisplayRow(row, [&] {
        // A key and its item are added together, so item i of the box always belongs to keys_[i].
        // Choose and KeyValue depend on this.
        keys_.push_back(key->Value());
        AddItem(text->DisplayText());
      });
  }
  showing_ = false;
  // Selects the field's value again, as its position may have changed in the new list.
  ShowField();
}

// The reference points into keys_ and lasts only until the next FillList. With nothing selected it
// refers to a static empty value.
const data::Variant& TDBLookupComboBox::KeyValue() const {
  static const data::Variant kNull;
  int index = ItemIndex();
  return index >= 0 && static_cast<size_t>(index) < keys_.size() ? keys_[static_cast<size_t>(index)] : kNull;
}

void TDBLookupComboBox::ShowField() {
  data::TField* f = Field();
  int index = -1;
  if (f != nullptr && !f->IsNull()) {
    data::Variant value = f->Value();
    for (size_t i = 0; i < keys_.size() && index < 0; ++i) {
      // Key and field may hold different types, so the key is converted to the field's type before
      // comparing. The first match wins: for a field of 7 and keys 3, 7, 7 the index is 1. A null
      // or unmatched value leaves -1, no selection.
      data::Variant key = data::IsNull(keys_[i]) ? keys_[i] : data::ConvertVariant(keys_[i], f->DataType());
      if (key == value) index = static_cast<int>(i);
    }
  }
  showing_ = true;
  SetItemIndex(index);
  showing_ = false;
}

void TDBLookupComboBox::Choose(int index) {
  if (index < 0 || static_cast<size_t>(index) >= keys_.size()) return;
  // Writes to the field directly, so this control needs no OnUpdateData handler.
  if (Typed()) Field()->SetValue(keys_[static_cast<size_t>(index)]);
}

// ---- TDBNavigator ----

class TDBNavigator::Link : public data::TDataLink {
 public:
  explicit Link(TDBNavigator& nav) : nav_(nav) {}

 protected:
  void ActiveChanged() override { nav_.UpdateButtons(); }
  void DataSetChanged() override { nav_.UpdateButtons(); }
  void EditingChanged() override { nav_.UpdateButtons(); }

 private:
  TDBNavigator& nav_;
};

TDBNavigator::TDBNavigator(TComponent* Owner, TWinControl* parent)
    : TWinControl(Owner, new QWidget, parent), link_(std::make_unique<Link>(*this)) {
  auto* layout = new QHBoxLayout(Widget());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The order must follow the values of TNavigateBtn, because the loop casts the index to that
  // type.
  struct Face {
    const char* caption;
    const char* hint;
  } faces[] = {{"|<", "Primeiro"}, {"<", "Anterior"}, {">", "Próximo"}, {">|", "Último"}};
  for (int i = 0; i < 4; ++i) {
    // The navigator is both owner and parent, so it frees the buttons.
    auto* b = new TButton(this, this);
    b->SetCaption(faces[i].caption);
    b->SetHint(faces[i].hint);
    // Keeps the Tab key from stopping at the buttons.
    b->SetTabStop(false);
    auto button = static_cast<TNavigateBtn>(i);
    b->TControl::OnClick = [this, button](TComponent*) { BtnClick(button); };
    layout->addWidget(b->Widget());
    buttons_[i] = b;
  }
  // Must come after the loop, since it uses all four buttons.
  UpdateButtons();
}

TDBNavigator::~TDBNavigator() = default;

data::TDataSource* TDBNavigator::DataSource() const { return link_->DataSource(); }

void TDBNavigator::SetDataSource(data::TDataSource* source) {
  link_->SetDataSource(source);
  UpdateButtons();
}

bool TDBNavigator::ButtonEnabled(TNavigateBtn button) const {
  data::TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  if (ds == nullptr || ds->IsEmpty()) return false;
  // RecNo counts from 1. With 5 records at RecNo 1, first and prior are off while next and last
  // are on; with a single record all four are off.
  bool first = ds->RecNo() <= 1;
  bool last = ds->RecNo() >= ds->RecordCount();
  switch (button) {
    case TNavigateBtn::nbFirst:
    case TNavigateBtn::nbPrior:
      return !first;
    case TNavigateBtn::nbNext:
    case TNavigateBtn::nbLast:
      return !last;
  }
  return false;
}

void TDBNavigator::UpdateButtons() {
  for (int i = 0; i < 4; ++i) buttons_[i]->SetEnabled(ButtonEnabled(static_cast<TNavigateBtn>(i)));
}

void TDBNavigator::BtnClick(TNavigateBtn button) {
  data::TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  if (ds == nullptr) return;
  // Runs before the move, while the dataset is still on the old record; an exception here prevents
  // the move.
  if (BeforeAction) BeforeAction(this, button);
  switch (button) {
    case TNavigateBtn::nbFirst:
      ds->First();
      break;
    case TNavigateBtn::nbPrior:
      ds->Prior();
      break;
    case TNavigateBtn::nbNext:
      ds->Next();
      break;
    case TNavigateBtn::nbLast:
      ds->Last();
      break;
  }
  // Runs after the move, so the handler sees the new current record.
  if (OnClick) OnClick(this, button);
}

}  // namespace platform::vcl
