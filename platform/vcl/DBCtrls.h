// Data-aware controls: each shows one field of its data source's current row and follows the dataset
// by itself. Edits put the dataset into edit mode when the operator types (the source's AutoEdit) and
// write the typed text into the field when the focus leaves or the row is posted; a value the field
// refuses raises from there, and the control keeps the focus and the text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/Value.h"
#include "platform/vcl/StdCtrls.h"

class QWidget;

namespace platform::data {
class TDataSource;
class TField;
class TFieldDataLink;
class TDataLink;
}  // namespace platform::data

namespace platform::vcl {

// What every data-aware control has: its data source and its field.
class TDataAware {
 public:
  platform::data::TDataSource* DataSource() const;
  void SetDataSource(platform::data::TDataSource* source);
  const std::string& DataField() const;
  void SetDataField(const std::string& name);
  // The field in the open dataset, or nullptr.
  platform::data::TField* Field() const;

 protected:
  TDataAware();
  ~TDataAware();
  TDataAware(const TDataAware&) = delete;
  TDataAware& operator=(const TDataAware&) = delete;
  platform::data::TFieldDataLink& Link() const { return *link_; }
  // The operator changed the control's value: the dataset goes into edit mode (through the source's
  // AutoEdit) and the link holds a typed value. False, with the field shown again, when the field
  // cannot be modified or the dataset stays in browse.
  bool Typed();
  // TField::FocusControl of the field focuses control.
  void FocusOnRequest(TControl& control);
  // Writes what was typed; on a refusal selects the control again and raises.
  void WriteOnExit(TControl& control);

 private:
  std::unique_ptr<platform::data::TFieldDataLink> link_;
};

class TDBEdit : public TEdit, public TDataAware {
 public:
  explicit TDBEdit(TComponent* Owner, TWinControl* parent = nullptr);
  // The operator cannot type either when the field or the dataset cannot be modified.
  void SetReadOnly(bool readOnly) override;
  void DoEnter() override;
  void DoExit() override;

 private:
  void ShowField();
  void UpdateReadOnly();
  bool readOnly_ = false;
};

class TDBText : public TLabel, public TDataAware {
 public:
  explicit TDBText(TComponent* Owner, TWinControl* parent = nullptr);
};

class TDBMemo : public TMemo, public TDataAware {
 public:
  explicit TDBMemo(TComponent* Owner, TWinControl* parent = nullptr);
  void SetReadOnly(bool readOnly) override;
  void DoExit() override;

 private:
  void UpdateReadOnly();
  bool readOnly_ = false;
  bool showing_ = false;
};

// Checked when the field holds ValueChecked (a logical field: true); a click writes the field at once.
class TDBCheckBox : public TCheckBox, public TDataAware {
 public:
  explicit TDBCheckBox(TComponent* Owner, TWinControl* parent = nullptr);
  const std::string& ValueChecked() const { return valueChecked_; }
  void SetValueChecked(const std::string& v);
  const std::string& ValueUnchecked() const { return valueUnchecked_; }
  void SetValueUnchecked(const std::string& v);

 private:
  void ShowField();
  std::string valueChecked_ = "True";
  std::string valueUnchecked_ = "False";
};

// A combo box writing its text into the field: a choice from the list at once, typed text when the
// focus leaves or the row is posted.
class TDBComboBox : public TComboBox, public TDataAware {
 public:
  explicit TDBComboBox(TComponent* Owner, TWinControl* parent = nullptr);
  void DoExit() override;

 private:
  void ShowField();
  bool showing_ = false;
};

// A list of the rows of another dataset (ListSource): shows ListField, writes KeyField's value of the
// chosen row into the field.
class TDBLookupComboBox : public TComboBox, public TDataAware {
 public:
  explicit TDBLookupComboBox(TComponent* Owner, TWinControl* parent = nullptr);
  ~TDBLookupComboBox() override;
  platform::data::TDataSource* ListSource() const;
  void SetListSource(platform::data::TDataSource* source);
  const std::string& KeyField() const { return keyField_; }
  void SetKeyField(const std::string& name);
  const std::string& ListField() const { return listField_; }
  void SetListField(const std::string& name);
  // The key of the row shown (null when none).
  const platform::data::Variant& KeyValue() const;

 private:
  class ListLink;
  void FillList();
  void ShowField();
  void Choose(int index);
  std::unique_ptr<ListLink> listLink_;
  std::string keyField_;
  std::string listField_;
  std::vector<platform::data::Variant> keys_;
  bool showing_ = false;
};

enum class TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast };

// The record navigator: first, prior, next and last row of its data source's dataset. A button is
// enabled only when it would move (first and prior off on the first row, next and last on the last).
class TDBNavigator : public TWinControl {
 public:
  explicit TDBNavigator(TComponent* Owner, TWinControl* parent = nullptr);
  ~TDBNavigator() override;
  platform::data::TDataSource* DataSource() const;
  void SetDataSource(platform::data::TDataSource* source);
  // As a click on that button: BeforeAction, the move, OnClick.
  void BtnClick(TNavigateBtn button);
  bool ButtonEnabled(TNavigateBtn button) const;
  std::function<void(TComponent* Sender, TNavigateBtn Button)> BeforeAction;
  std::function<void(TComponent* Sender, TNavigateBtn Button)> OnClick;

 private:
  class Link;
  void UpdateButtons();
  std::unique_ptr<Link> link_;
  TButton* buttons_[4];
};

}  // namespace platform::vcl
