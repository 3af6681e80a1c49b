// Menus: items with a caption and a click, grouped under a parent item, and the pop-up menu of a
// tool button. The items are components of their owner, found by their names.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

namespace platform::vcl {

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* Owner);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  // Adds a sub-item (not owned by this item: its owner frees it).
  void Add(TMenuItem* item) { items_.push_back(item); }
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  // Runs OnClick when the item is enabled (what choosing it does).
  void Click();
  TNotifyEvent OnClick;

 private:
  std::string caption_;
  bool enabled_ = true;
  std::vector<TMenuItem*> items_;
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* Owner);
  TMenuItem& Items() { return raiz_; }
  // Shows the menu at the screen position and runs the item chosen (nothing when none is).
  void Popup(int x, int y);
  // The same, under the control (a tool button's drop-down).
  void Popup(const TControl& abaixoDe);

 private:
  TMenuItem raiz_;
};

}  // namespace platform::vcl
