// Containers and pictures: panel, image, page control with tabs, status bar; the timer.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

class QTimer;

namespace platform::vcl {

enum class TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* Owner, TWinControl* parent = nullptr);
  // A panel shows its caption centred, as Delphi's does.
  void SetCaption(const std::string& caption) override;
  void SetBevelOuter(TBevelCut bevel);

 private:
  QWidget* captionLabel_ = nullptr;
};

// Built-in pictures: the message boxes' icons and the green and red lights of indicators.
enum class TStockPicture { Information, Error, Warning, Question, GreenLight, RedLight };

class TImage : public TControl {
 public:
  explicit TImage(TComponent* Owner, TWinControl* parent = nullptr);
  // Raises platform::rtl::Exception when the file cannot be read as a picture.
  void LoadFromFile(const std::string& fileName);
  // A picture file's bytes (PNG, BMP, PGM ...); raises like LoadFromFile. Clear empties the picture.
  void LoadFromData(const std::string& bytes);
  void Clear();
  void SetStockPicture(TStockPicture picture);
  void SetStretch(bool stretch);
  bool Empty() const;
};

class TPageControl;

class TTabSheet : public TWinControl {
 public:
  TTabSheet(TComponent* Owner, TPageControl* pageControl);
  void SetCaption(const std::string& caption) override;
  std::string Caption() const override;
  TPageControl* PageControl() const { return pageControl_; }
  int PageIndex() const;
  void SetTabVisible(bool visible);
  bool TabVisible() const;

 protected:
  bool ShownByParent() const override;

 private:
  TPageControl* pageControl_;
};

class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* Owner, TWinControl* parent = nullptr);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int index) const { return pages_.at(index); }
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  TNotifyEvent OnChange;

 private:
  friend class TTabSheet;
  std::vector<TTabSheet*> pages_;
};

// A framed group of option buttons under a caption; at most one is chosen.
class TRadioGroup : public TWinControl {
 public:
  explicit TRadioGroup(TComponent* Owner, TWinControl* parent = nullptr);
  void SetCaption(const std::string& caption) override;
  // One option button per item, in order.
  void AddItem(const std::string& text);
  // The buttons in that many columns, filled row by row.
  void SetColumns(int columns);
  int ItemCount() const { return static_cast<int>(buttons_.size()); }
  std::string Item(int index) const;
  // -1 when no button is chosen; setting -1 (or an index out of range) chooses none.
  int ItemIndex() const;
  void SetItemIndex(int index);
  TNotifyEvent OnClick;

 private:
  std::vector<QWidget*> buttons_;
  int columns_ = 1;
};

// A bar of text panels at the bottom of a form.
class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TComponent* Owner, TWinControl* parent = nullptr);
  // Adds a panel of that width (the last one takes the rest).
  void AddPanel(int width);
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  std::string PanelText(int index) const;
  void SetPanelText(int index, const std::string& text);

 private:
  std::vector<TLabel*> panels_;
};

// Runs OnTimer every Interval milliseconds while Enabled (both set: Enabled true, 1000 ms). The
// handler is guarded like every event: an exception goes to the application's handler. A tick that
// comes while the handler still runs (in a modal screen it opened, say) is dropped.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* Owner);
  ~TTimer() override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  unsigned Interval() const { return interval_; }
  // 0 stops the timer.
  void SetInterval(unsigned milliseconds);
  TNotifyEvent OnTimer;

 private:
  void Update();
  void Tick();
  QTimer* timer_;
  bool enabled_ = true;
  unsigned interval_ = 1000;
  bool running_ = false;
};

}  // namespace platform::vcl
