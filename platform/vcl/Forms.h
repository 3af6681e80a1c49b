// Forms, the application object and the screen: modal forms on a nested event loop, key preview,
// default and cancel buttons, the application-wide message, hint and exception handlers.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/Wait.h"
#include "platform/vcl/Controls.h"

class QEventLoop;

namespace platform::vcl {

enum class TPosition { poDesigned, poScreenCenter, poMainFormCenter };
enum class TFormBorderStyle { bsSizeable, bsDialog, bsSingle, bsNone };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class TButton;
class FormWidget;

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  std::string Caption() const override;
  void SetCaption(const std::string& caption) override;
  void SetPosition(TPosition position) { position_ = position; }
  TPosition Position() const { return position_; }
  void SetBorderStyle(TFormBorderStyle style);
  // Shows or hides the title-bar buttons (minimise, maximise, close).
  void SetBorderIcons(bool shown);
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool keyPreview) { keyPreview_ = keyPreview; }

  void Show();
  void Close();
  // Shows the form modally on a nested event loop until ModalResult becomes non-zero; hides it
  // and returns that result. A test answer queued with the test hook runs once the form is shown.
  int ShowModal();
  bool Modal() const { return loop_ != nullptr; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result);

  // The control with the focus on this form, or nullptr.
  TControl* ActiveControl() const;
  void SetActiveControl(TControl* control);
  // Moves the focus to the next (or previous) control in tab order that can take it.
  void SelectNext(TControl* current, bool forward, bool checkTabStop);
  // True for the standard message dialog (MessageDlg and friends).
  bool IsStandardDialog() const { return standardDialog_; }

  TNotifyEvent OnShow;
  TNotifyEvent OnActivate;
  TNotifyEvent OnResize;
  std::function<void(TComponent* Sender, TCloseAction& Action)> OnClose;
  std::function<void(TComponent* Sender, bool& CanClose)> OnCloseQuery;

 protected:
  void MarkStandardDialog() { standardDialog_ = true; }

 private:
  friend class FormWidget;
  friend class TButton;
  friend class KeyRouter;
  FormWidget* FormWindow() const;
  bool HandleFormKey(TControl* target, Word& key, TShiftState shift);
  void Centre();

  TPosition position_ = TPosition::poDesigned;
  bool keyPreview_ = false;
  bool standardDialog_ = false;
  int modalResult_ = mrNone;
  QEventLoop* loop_ = nullptr;
  std::exception_ptr hookError_;
};

// The message taken from the queue before the focused control gets it (the pre-filter's view).
struct TMsg {
  enum Kind { KeyDown, Other };
  Kind message = Other;
  Word key = 0;
  TShiftState shift = 0;
  TControl* control = nullptr;  // the control the message is for
};

class TApplication {
 public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  std::string Title() const { return title_; }
  void SetTitle(const std::string& title);
  TForm* MainForm() const { return mainForm_; }
  // The first form created becomes the main form unless one was set.
  void SetMainForm(TForm* form) { mainForm_ = form; }

  // Shows the main form and runs the event loop until it closes or Terminate is called.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Tests only: a run that was told to terminate can start again.
  void TEST_ResetTerminated() { terminated_ = false; }
  void ProcessMessages();
  // Repaints and runs timers, but keeps the operator's keys and clicks, and device input, queued
  // for the next loop.
  void ProcessPaintMessages();

  // Hands an exception to OnException or, without one, shows its text in the standard dialog.
  void HandleException(std::exception_ptr error);
  // The standard message box (text, caption, MB_ flags); returns the button's result.
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
  // Font of every hint window.
  void SetHintFont(const TFont& font);

  // While a blocking call waits (platform::rtl::TWait) the events are served, so the screens repaint
  // and their timers run, but keys and clicks do not reach them: Esc cancels the wait instead (as
  // CancelWait does). A modal screen opened meanwhile (by a timer, say) gets its keys as usual.
  // OnWait runs at every step of the wait (a screen shows the progress on its operator line) and once
  // more when the wait ended (Progress.Finished).
  std::function<void(const platform::rtl::TWaitProgress& Progress)> OnWait;
  bool Waiting() const;
  void CancelWait() { waitCancelled_ = Waiting(); }

  std::function<void(const TMsg& Msg, bool& Handled)> OnMessage;
  TNotifyEvent OnHint;
  std::function<void(TComponent* Sender, const std::exception& E)> OnException;

 private:
  friend class TForm;
  friend class FormWidget;
  friend void InitApplication();
  bool ServeWait(const platform::rtl::TWaitProgress& progress);
  bool waitCancelled_ = false;
  int waitModalDepth_ = -1;  // modal screens open when the wait began; -1 while none waits
  std::string title_;
  bool running_ = false;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
};

// MessageBox flags.
constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNO = 0x4, MB_ICONERROR = 0x10,
                   MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40;

// The one application object (created by the program's main block or the GUI test main).
extern TApplication* Application;

// Enter and Down move the focus to the next control of the active form, Up to the previous one;
// not in multi-line boxes or grids, nor in the standard message dialog. The key still reaches
// the focused control. Meant for TApplication::OnMessage.
void MoveFocusByKey(const TMsg& msg);

class TScreen {
 public:
  // The active form and its focused control, or nullptr.
  TForm* ActiveForm() const;
  TControl* ActiveControl() const;
};
extern TScreen* Screen;

// A Qt application must exist first; creates Application and Screen.
void InitApplication();
void DoneApplication();

}  // namespace platform::vcl
