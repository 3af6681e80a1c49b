// A list of texts to pick one from; the arrows and Enter stay inside it.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

namespace platform::vcl {

class TListBox : public TControl {
 public:
  explicit TListBox(TComponent* Owner, TWinControl* parent = nullptr);
  std::vector<std::string> Items() const;
  int Count() const;
  void AddItem(const std::string& text);
  void Clear();
  // -1 when nothing is selected.
  int ItemIndex() const;
  void SetItemIndex(int index);
  // The items flow top to bottom into that many columns side by side (1: one column).
  void SetColumns(int columns);
  int Columns() const { return columns_; }
  // Sizes the box (within maxWidth and maxHeight) so that every item is shown whole, in as few
  // columns as the height allows, each as wide as the widest item.
  void FitToItems(int maxWidth, int maxHeight);
  // True when the item is drawn whole inside the box, with no scrolling.
  bool ItemShown(int index) const;
  bool WantsArrowsAndReturn() const override { return true; }
  // The colours an entry is drawn with while not selected (clDefault: the box's own); a selected
  // entry is drawn in the system's highlight colours.
  void SetItemColors(int index, TColor background, TColor text);
  TColor ItemBackground(int index) const;
  TColor ItemTextColor(int index) const;

 private:
  void ApplyColumns();
  int columns_ = 1;
};

}  // namespace platform::vcl
