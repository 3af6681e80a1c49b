// Forms, modal loops, the key path and the application object.
#include "platform/vcl/Forms.h"

#include <clocale>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <deque>
#include <iostream>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/KeyCodes.h"
#include "platform/vcl/QtText.h"
#include "platform/vcl/SessionEnd.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"

namespace platform::vcl {

// Turns Qt's window events, key events and nested event loops into the behaviour of forms, the
// screen and the application. Key presses meet an event filter on the whole application first and
// pass from there to the form, its focused control and its buttons. The form and key events raised
// here run inside TryDispatch, so an exception ends in HandleException and does not unwind through
// Qt. Modal forms share one stack, which decides the active form, the loops that Terminate ends
// and the screens that a wait blocks. InitApplication needs a QApplication to exist already, and
// DoneApplication takes down what it set up.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// First in, first out: AnswerNextModal appends and each ShowModal takes one from the front before
// it shows its form. An answer that opens another modal form therefore uses up the next entry.
std::deque<std::function<void(TForm&)>>& Answers() {
  static std::deque<std::function<void(TForm&)>> answers;
  return answers;
}
// When true, ShowModal with no queued answer raises instead of waiting in a loop for a user.
bool strictModal = false;
// Forms in their modal loops, innermost last.
std::vector<TForm*>& ModalStack() {
  // ShowModal pushes a form and erases it when its loop is over; ~TForm erases it too. The size is
  // the modal depth that Waiting compares.
  static std::vector<TForm*> stack;
  return stack;
}

// Runs a handler; false when it raised (the exception went to the application's handler).
bool TryDispatch(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (...) {
    // Null before InitApplication and after DoneApplication; then a line on stderr is the whole
    // report.
    if (Application != nullptr) {
      Application->HandleException(std::current_exception());
    } else {
      std::cerr << "exceção sem tratador\n";
    }
    return false;
  }
}

}  // namespace

// For callers that do not need to know whether the handler raised.
void Dispatch(const std::function<void()>& handler) { TryDispatch(handler); }

// The window of a form: show, close and resize become the form's events.
class FormWidget : public QWidget {
 public:
  // TForm's constructor creates this widget while its own base is still being built, so the form
  // is not complete yet: the pointer may be stored here but not used.
  explicit FormWidget(TForm* form) : QWidget(nullptr, Qt::Window), form_(form) {
    setProperty("lvForm", true);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. OnShow runs only when the program shows the form.
    if (event->spontaneous()) return;
    Dispatch([this] {
      if (form_->OnShow) form_->OnShow(form_);
    });
  }
  void closeEvent(QCloseEvent* event) override {
    if (form_->Modal()) {
      // The modal loop runs the close query once it returns.
      event->ignore();
      // A result already chosen is kept, so a close arriving after mrOk does not turn it into
      // mrCancel. SetModalResult also quits the loop, and ShowModal goes on from there.
      if (form_->ModalResult() == mrNone) form_->SetModalResult(mrCancel);
      return;
    }
    bool canClose = true;
    TCloseAction action = TCloseAction::caHide;
    // With no handlers assigned, canClose stays true and action stays caHide, so the window
    // closes. OnClose is asked only after the query has agreed, and a handler that raised counts
    // as a refusal.
    bool ok = TryDispatch([&] {
      if (form_->OnCloseQuery) form_->OnCloseQuery(form_, canClose);
      if (canClose && form_->OnClose) form_->OnClose(form_, action);
    });
    if (!ok || !canClose || action == TCloseAction::caNone) {
      event->ignore();
      return;
    }
    event->accept();
    // Qt's quitting on the last closed window is turned off in InitApplication, so closing the
    // main form has to end the main loop itself. Before Run sets running_ there is no main loop to
    // end.
    if (Application != nullptr && Application->MainForm() == form_ && Application->running_)
      QCoreApplication::exit(0);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    Dispatch([this] {
      if (form_->OnResize) form_->OnResize(form_);
    });
  }

 private:
  TForm* form_;
};

// Every key press passes here before its control gets it: the application's message handler,
// the form's key preview, the control's own handlers, then default and cancel buttons.
class KeyRouter : public QObject {
 public:
  using QObject::QObject;
  // Installed on qApp, this sees an event before the object it is meant for. Returning true stops
  // the event here; false lets Qt deliver it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        return KeyPress(watched, static_cast<QKeyEvent*>(event));
      case QEvent::KeyRelease:
        return KeyRelease(watched, static_cast<QKeyEvent*>(event));
      case QEvent::FocusIn:
      case QEvent::FocusOut: {
        auto* w = qobject_cast<QWidget*>(watched);
        TControl* c = w != nullptr ? TControl::FromWidget(w) : nullptr;
        // Only a move between the controls of a window: a window that is activated, left or closed
        // does not enter or leave its focused control.
        Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        // Only the control's own widget counts. Another widget that FromWidget maps to the same
        // control would otherwise raise a second enter or exit.
        if (c != nullptr && c->Widget() == w) {
          bool in = event->type() == QEvent::FocusIn;
          Dispatch([c, in] { in ? c->DoEnter() : c->DoExit(); });
        }
        return false;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        // Mouse input is dropped during a wait. A modal form opened while the wait runs makes
        // Waiting false, so its buttons can still be clicked.
        return Application != nullptr && Application->Waiting();
      case QEvent::ToolTip:
        if (Application != nullptr && Application->OnHint)
          Dispatch([] { Application->OnHint(nullptr); });
        return false;
      default:
        return false;
    }
  }

 private:
  // The counterpart of KeyPress, with the same focus test and the same sign for swallowed, a key
  // set to 0. The releases Qt makes up for a held key are skipped, so OnKeyUp comes once, when the
  // key is let go.
  static bool KeyRelease(QObject* watched, QKeyEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w == nullptr || event->isAutoRepeat()) return false;
    if (Application != nullptr && Application->Waiting()) return true;
    QWidget* focus = w->window()->focusWidget();
    if (focus != nullptr ? focus != w : !w->isWindow()) return false;
    TControl* control = TControl::FromWidget(w);
    TForm* form = control != nullptr ? control->ParentForm() : nullptr;
    if (form == nullptr) return false;
    if (control == form) control = nullptr;
    Word key = VkFromQtKey(event->key(), event->modifiers());
    TShiftState shift = ShiftFromQt(event->modifiers());
    bool swallowed = false;
    TryDispatch([&] {
      if (form->KeyPreview() && form->OnKeyUp) form->OnKeyUp(form, key, shift);
      if (key != 0 && control != nullptr && control->OnKeyUp) control->OnKeyUp(control, key, shift);
      swallowed = key == 0;
    });
    return swallowed;
  }

  static bool KeyPress(QObject* watched, QKeyEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w == nullptr) return false;
    // During a wait the screens get no key; Esc cancels the wait.
    if (Application != nullptr && Application->Waiting()) {
      if (event->key() == Qt::Key_Escape) Application->CancelWait();
      return true;
    }
    // Once per key: at the focused widget (or the window when nothing has the focus), not again
    // while Qt hands the event up to the parents.
    QWidget* focus = w->window()->focusWidget();
    // Qt offers an unaccepted key to the parents in turn, and each offer comes through this
    // filter. Without this test an edit inside a panel would run the form's handlers once for
    // itself and again for the panel.
    if (focus != nullptr ? focus != w : !w->isWindow()) return false;
    TControl* control = TControl::FromWidget(w);
    TForm* form = control != nullptr ? control->ParentForm() : nullptr;
    if (form == nullptr) return false;
    // The form is not its own target: with KeyPreview on, its handlers would otherwise run twice
    // for one key.
    if (control == form) control = nullptr;

    Word key = VkFromQtKey(event->key(), event->modifiers());
    TShiftState shift = ShiftFromQt(event->modifiers());
    // The steps after this one use the local key, not msg, so only handled can stop the key here.
    // A handler that raises before setting it lets the key go on.
    if (Application != nullptr && Application->OnMessage) {
      TMsg msg;
      msg.message = TMsg::KeyDown;
      msg.key = key;
      msg.shift = shift;
      msg.control = control;
      bool handled = false;
      TryDispatch([&] { Application->OnMessage(msg, handled); });
      if (handled) return true;
    }
    // A key that is already 0 skips the key-down handlers, since 0 is their sign for swallowed.
    // Its text can still reach OnKeyPress below.
    if (key != 0 && form->HandleFormKey(control, key, shift)) return true;

    std::string text = FromQString(event->text());
    // Keys without text, such as the arrows, skip this part. The form sees the text before the
    // control does, and either swallows it by emptying the string.
    if (!text.empty()) {
      const std::string typed = text;
      bool swallowed = false;
      TryDispatch([&] {
        if (form->KeyPreview() && form->OnKeyPress) form->OnKeyPress(form, text);
        if (!text.empty() && control != nullptr && control->OnKeyPress)
          control->OnKeyPress(control, text);
        swallowed = text.empty();
      });
      if (swallowed) return true;
      // A handler that changed the character ("." into ",", a letter into upper case): the edit
      // gets the new one instead.
      if (text != typed) {
        // For a "." turned into ",", the comma is inserted here and true is returned, or Qt would
        // insert the point as well. A read-only edit or another kind of widget gets the original
        // key.
        if (auto* edit = qobject_cast<QLineEdit*>(w); edit != nullptr && !edit->isReadOnly()) {
          edit->insert(ToQString(text));
          return true;
        }
      }
    }

    // Enter goes first to a control that wants it, then to a focused button, and only then to the
    // first default button, in component order, that can take the focus. Handlers may have changed
    // key by now, and the changed value is what counts.
    if (key == VK_RETURN && (control == nullptr || !control->WantsArrowsAndReturn())) {
      if (auto* button = dynamic_cast<TButton*>(control)) {
        button->Click();
        return true;
      }
      for (int i = 0; i < form->ComponentCount(); ++i) {
        auto* b = dynamic_cast<TButton*>(form->Components(i));
        if (b != nullptr && b->Default() && b->CanFocus()) {
          b->Click();
          return true;
        }
      }
    }
    // Unlike Enter, Esc reaches the cancel button even when the control wants arrows and return.
    // With no such button able to take the focus, Qt delivers the key as usual.
    if (key == VK_ESCAPE) {
      for (int i = 0; i < form->ComponentCount(); ++i) {
        auto* b = dynamic_cast<TButton*>(form->Components(i));
        if (b != nullptr && b->Cancel() && b->CanFocus()) {
          b->Click();
          return true;
        }
      }
    }
    return false;
  }
};

TForm::TForm(TComponent* Owner) : TWinControl(Owner, new FormWidget(this), nullptr) {
  Widget()->resize(320, 240);
  // While no main form is set, the next form constructed takes the place, so the order in which
  // forms are made matters.
  if (Application != nullptr && Application->MainForm() == nullptr) Application->SetMainForm(this);
}

// The cast holds because TForm's constructor passes a FormWidget to its base.
FormWidget* TForm::FormWindow() const { return static_cast<FormWidget*>(Widget()); }

TForm::~TForm() {
  // An entry left behind would give ActiveForm and Terminate a pointer to a destroyed form.
  std::erase(ModalStack(), this);
  if (Application != nullptr && Application->mainForm_ == this) Application->mainForm_ = nullptr;
}

std::string TForm::Caption() const { return FromQString(Widget()->windowTitle()); }
void TForm::SetCaption(const std::string& caption) { Widget()->setWindowTitle(ToQString(caption)); }

void TForm::SetBorderStyle(TFormBorderStyle style) {
  Qt::WindowFlags flags = Widget()->windowFlags();
  // The three kind flags are cleared first, so that a change from bsNone to bsDialog does not keep
  // the frameless flag.
  flags &= ~(Qt::Window | Qt::Dialog | Qt::FramelessWindowHint);
  switch (style) {
    case TFormBorderStyle::bsDialog:
      flags |= Qt::Dialog;
      break;
    case TFormBorderStyle::bsNone:
      flags |= Qt::Window | Qt::FramelessWindowHint;
      break;
    default:
      flags |= Qt::Window;
  }
  // Qt hides a widget when its window flags change, so set the style before showing the form. The
  // same goes for SetBorderIcons.
  Widget()->setWindowFlags(flags);
}

void TForm::SetBorderIcons(bool shown) {
  Qt::WindowFlags flags = Widget()->windowFlags();
  if (shown) {
    flags &= ~Qt::CustomizeWindowHint;
  } else {
    // CustomizeWindowHint turns off Qt's default decorations; the title has to be asked for again,
    // or it would go with the buttons.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    flags &= ~(Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint);
  }
  Widget()->setWindowFlags(flags);
}

// poDesigned keeps the form's own place. poMainFormCenter uses the main form only if it is
// another, visible form; otherwise the primary screen's free area serves.
void TForm::Centre() {
  if (position_ == TPosition::poDesigned) return;
  QRect area;
  TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
  if (position_ == TPosition::poMainFormCenter && main != nullptr && main != this && main->Visible())
    area = main->Widget()->geometry();
  else if (QScreen* screen = QGuiApplication::primaryScreen())
    area = screen->availableGeometry();
  // For an area at 0,0 of 1920 by 1040 the centre is 959,519, so a form of 320 by 240 goes to
  // 799,399. Without a screen the area is invalid and the form stays put.
  if (area.isValid()) Widget()->move(area.center() - QPoint(Width() / 2, Height() / 2));
}

void TForm::Show() {
  Centre();
  Widget()->show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) Widget()->raise();
  Widget()->activateWindow();
}

void TForm::Close() { Widget()->close(); }

void TForm::SetModalResult(int result) {
  // Outside ShowModal loop_ is null and the result is only stored. mrNone never ends a loop.
  modalResult_ = result;
  if (result != mrNone && loop_ != nullptr) loop_->quit();
}

// Shows the form and runs a nested event loop until a result is set and the close handlers agree.
// A queued test answer runs inside that loop, as a user's action would. State is restored before
// an answer's exception is raised again, so the caller finds the stack and the windows in order.
int TForm::ShowModal() {
  // There is one loop_ per form; a second call would overwrite it, and the outer loop could no
  // longer be ended.
  if (loop_ != nullptr) throw platform::rtl::Exception("Formulário já está em modo modal");
  std::function<void(TForm&)> answer;
  if (!Answers().empty()) {
    answer = std::move(Answers().front());
    Answers().pop_front();
  } else if (strictModal) {
    throw platform::rtl::Exception("Tela modal sem resposta de teste: " + Name() + " \"" +
                                   Caption() + "\"");
  }
  modalResult_ = mrNone;
  hookError_ = nullptr;
  // A QPointer, because the window may be destroyed while the loop runs; it then reads as null.
  QPointer<QWidget> anterior = QApplication::activeWindow();
  QEventLoop loop;
  loop_ = &loop;
  ModalStack().push_back(this);
  Widget()->setWindowModality(Qt::ApplicationModal);
  Show();
  if (answer) {
    // Runs once events are processed again. The exception is kept in hookError_, as it must not
    // cross Qt's event loop, and mrCancel then ends the loop if the answer had set no result.
    QTimer::singleShot(0, Widget(), [this, answer] {
      try {
        answer(*this);
      } catch (...) {
        hookError_ = std::current_exception();
        if (modalResult_ == mrNone) SetModalResult(mrCancel);
      }
    });
  }
  for (;;) {
    bool terminated = Application != nullptr && Application->Terminated();
    // An OnShow handler may have set the result already. Its quit came before exec, which would
    // not remember it, so entering the loop now would wait for a second result.
    if (modalResult_ == mrNone && !terminated) loop.exec();
    // The loop can also end without a result, as when the application exits; that counts as a
    // cancel.
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    // terminated was read before the loop ran, so a Terminate during it still gets one close
    // query. If the form refuses, the next round reads true and leaves here with mrCancel.
    if (hookError_ || terminated) break;
    bool canClose = true;
    TCloseAction action = TCloseAction::caHide;
    bool ok = TryDispatch([&] {
      if (OnCloseQuery) OnCloseQuery(this, canClose);
      if (canClose && OnClose) OnClose(this, action);
    });
    if (ok && canClose && action != TCloseAction::caNone) break;
    // The close was refused: the result is cleared, so the next round enters the loop again and
    // the form stays open.
    modalResult_ = mrNone;
  }
  loop_ = nullptr;
  std::erase(ModalStack(), this);
  Widget()->hide();
  Widget()->setWindowModality(Qt::NonModal);
  // The modal screen that opened this one is the active window again, as it is on Windows: its
  // controls get their focus moves (and write their fields) again. The last one gives the keyboard
  // back to the window that was active before it (the main screen), which a display without a window
  // manager would otherwise leave to whatever lies under the pointer.
  if (!ModalStack().empty()) {
    ModalStack().back()->Widget()->activateWindow();
  } else {
    QWidget* volta = anterior != nullptr && anterior->isVisible() ? anterior.data() : nullptr;
    TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
    if (volta == nullptr && main != nullptr && main != this && main->Visible()) volta = main->Widget();
    if (volta != nullptr && volta != Widget()) volta->activateWindow();
  }
  // Last, once the stack, the modality and the active window are restored. The exchange leaves
  // hookError_ empty.
  if (hookError_) std::rethrow_exception(std::exchange(hookError_, nullptr));
  return modalResult_;
}

// Null when nothing has the focus or when the form itself has it.
TControl* TForm::ActiveControl() const {
  QWidget* focus = Widget()->focusWidget();
  TControl* c = focus != nullptr ? TControl::FromWidget(focus) : nullptr;
  return c == this ? nullptr : c;
}

void TForm::SetActiveControl(TControl* control) {
  if (control != nullptr && control->Widget() != nullptr)
    control->Widget()->setFocus(Qt::OtherFocusReason);
}

// Walks Qt's focus chain, a ring, from the current control until a control qualifies or the walk
// is back at its start; in that case the focus stays where it was.
void TForm::SelectNext(TControl* current, bool forward, bool checkTabStop) {
  QWidget* window = Widget();
  QWidget* start = current != nullptr ? current->Widget() : window->focusWidget();
  if (start == nullptr) start = window;
  QWidget* w = start;
  for (int guard = 0; guard < 100000; ++guard) {
    w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    if (w == nullptr || w == start) return;
    if (w->window() != window) continue;
    TControl* c = TControl::FromWidget(w);
    // Passes over the form itself, widgets that are not a control's own widget, and controls that
    // cannot take the focus.
    if (c == nullptr || c == this || c->Widget() != w || !c->CanFocus()) continue;
    if (checkTabStop && !c->TabStop()) continue;
    w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return;
  }
}

// The form's preview runs before the control's handler, and key goes by reference through both. A
// handler that sets it to 0 swallows the key; one that changes it changes what the control and
// then KeyRouter see. If a handler raises, the key counts as not swallowed.
bool TForm::HandleFormKey(TControl* target, Word& key, TShiftState shift) {
  bool swallowed = false;
  TryDispatch([&] {
    if (keyPreview_ && OnKeyDown) OnKeyDown(this, key, shift);
    if (key != 0 && target != nullptr && target->OnKeyDown) target->OnKeyDown(target, key, shift);
    swallowed = key == 0;
  });
  return swallowed;
}

TApplication::TApplication() = default;
TApplication::~TApplication() = default;

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  QGuiApplication::setApplicationDisplayName(ToQString(title));
}

void TApplication::Run() {
  if (terminated_) return;
  if (mainForm_ != nullptr) mainForm_->Show();
  // The main form's OnShow may call Terminate. running_ is still false then, so no exit is issued,
  // and exec would start a loop that nobody ends.
  if (terminated_) return;
  running_ = true;
  QApplication::exec();
  running_ = false;
}

void TApplication::Terminate() {
  terminated_ = true;
  // SetModalResult only asks the loops to quit; each ShowModal takes its form off the stack later,
  // so the vector does not change during this walk.
  for (TForm* form : ModalStack()) form->SetModalResult(mrCancel);
  // Outside the main loop an exit would make every later event loop return at once.
  if (running_) QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

void TApplication::ProcessPaintMessages() {
  // Lets windows repaint without running clicks or keys. The excluded input is not lost: Qt
  // delivers it the next time events are processed without these flags.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

// EAbort ends here without a report; other exceptions go to OnException or, without one, to a
// message box. The outer try catches what the report itself raises, such as ShowModal's error in
// strict mode, so nothing goes back to TryDispatch.
void TApplication::HandleException(std::exception_ptr error) {
  try {
    try {
      std::rethrow_exception(error);
    } catch (const platform::rtl::EAbort&) {
    } catch (const std::exception& e) {
      if (OnException) {
        OnException(nullptr, e);
      } else {
        MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
      }
    } catch (...) {
      platform::rtl::Exception unknown("Erro desconhecido");
      if (OnException) {
        OnException(nullptr, unknown);
      } else {
        MessageDlg(unknown.Message(), TMsgDlgType::mtError, mbOK);
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "erro no tratador de exceções: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "erro no tratador de exceções\n";
  }
}

// The icon and the buttons are read from separate groups of bits: MB_YESNO with MB_ICONQUESTION
// gives mtConfirmation with Yes and No. Any other button set shows OK alone, and no known icon
// means no picture. An empty caption falls back to the title and, if that is empty too, to the
// dialog's caption for its type.
int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  TMsgDlgType type = TMsgDlgType::mtCustom;
  switch (flags & 0xF0) {
    case MB_ICONERROR:
      type = TMsgDlgType::mtError;
      break;
    case MB_ICONQUESTION:
      type = TMsgDlgType::mtConfirmation;
      break;
    case MB_ICONWARNING:
      type = TMsgDlgType::mtWarning;
      break;
    case MB_ICONINFORMATION:
      type = TMsgDlgType::mtInformation;
      break;
  }
  unsigned buttons = mbOK;
  if ((flags & 0xF) == MB_OKCANCEL) buttons = mbOK | mbCancel;
  if ((flags & 0xF) == MB_YESNO) buttons = mbYes | mbNo;
  return MessageDlg(text, type, buttons, caption.empty() ? title_ : caption);
}

// Only forms that were there when the wait began are blocked. If it began with one modal form
// open, the depth is 1; a message box opened meanwhile makes the stack 2, and input is let through
// until it closes.
bool TApplication::Waiting() const {
  return platform::rtl::ActiveWaits() > 0 &&
         (waitModalDepth_ < 0 || static_cast<int>(ModalStack().size()) <= waitModalDepth_);
}

// Called with the progress of a wait; returning false asks for it to stop. The first report
// records the modal depth, and the reports before the last handle events for up to 20 ms, which is
// when KeyRouter can see Esc.
bool TApplication::ServeWait(const platform::rtl::TWaitProgress& progress) {
  if (waitModalDepth_ < 0) waitModalDepth_ = static_cast<int>(ModalStack().size());
  if (!progress.Finished) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  TryDispatch([&] {
    if (OnWait) OnWait(progress);
  });
  // Read before the reset below, so the last report still tells of a cancel. The reset waits until
  // no wait is active, so a nested wait that ends does not clear the outer one's state.
  bool goOn = !waitCancelled_;
  if (progress.Finished && platform::rtl::ActiveWaits() == 0) {
    waitCancelled_ = false;
    waitModalDepth_ = -1;
  }
  return goOn;
}

void TApplication::SetHintFont(const TFont& font) {
  QFont f(ToQString(font.Name));
  f.setPointSize(font.Size);
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  QToolTip::setFont(f);
}

// Enter and Down go to the next tab stop, Up to the previous one. Standard dialogs and controls
// that use these keys themselves are left alone. Nothing is marked as handled here, so that
// remains the caller's choice.
void MoveFocusByKey(const TMsg& msg) {
  if (msg.message != TMsg::KeyDown || Screen == nullptr) return;
  if (msg.key != VK_RETURN && msg.key != VK_DOWN && msg.key != VK_UP) return;
  TForm* form = Screen->ActiveForm();
  if (form == nullptr || form->IsStandardDialog()) return;
  TControl* focused = form->ActiveControl();
  if (focused != nullptr && focused->WantsArrowsAndReturn()) return;
  form->SelectNext(focused, msg.key != VK_UP, true);
}

// The innermost modal form comes first, whatever window Qt calls active; then the active window if
// it is a form, then the main form if visible.
TForm* TScreen::ActiveForm() const {
  if (!ModalStack().empty()) return ModalStack().back();
  if (QWidget* active = QApplication::activeWindow())
    if (auto* form = dynamic_cast<TForm*>(TControl::FromWidget(active))) return form;
  TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
  return main != nullptr && main->Visible() ? main : nullptr;
}

TControl* TScreen::ActiveControl() const {
  TForm* form = ActiveForm();
  return form != nullptr ? form->ActiveControl() : nullptr;
}

void InitApplication() {
  if (Application != nullptr) return;
  // QApplication took the machine's locale for everything; the libraries we call (XML, database
  // client) must keep reading and writing decimals with a point.
  std::setlocale(LC_NUMERIC, "C");
  // Otherwise closing a dialog while no other window is visible could end the application. The
  // main form's close and Terminate do that instead.
  QApplication::setQuitOnLastWindowClosed(false);
  // qApp owns the router as its parent, which is why DoneApplication does not delete it.
  qApp->installEventFilter(new KeyRouter(qApp));
  Application = new TApplication();
  Screen = new TScreen();
  platform::rtl::SetWaitHandler(
      [](const platform::rtl::TWaitProgress& p) { return Application == nullptr || Application->ServeWait(p); });
}

void DoneApplication() {
  EndSessionSignalsDone();
  // Removed before the application object goes, so that no wait reports to it any more. The
  // pointers are set to null because forms and handlers that outlive it test them.
  platform::rtl::SetWaitHandler(nullptr);
  delete Screen;
  Screen = nullptr;
  delete Application;
  Application = nullptr;
}

namespace test {

// The answer runs inside the modal loop and has to set a result; if it does not, the form stays
// open and ShowModal goes on waiting.
void AnswerNextModal(std::function<void(TForm& form)> answer) {
  Answers().push_back(std::move(answer));
}
int PendingAnswers() { return static_cast<int>(Answers().size()); }
void ClearAnswers() { Answers().clear(); }
void SetStrictModal(bool strict) { strictModal = strict; }

namespace {
// The same choice as KeyRouter's focus test; a key sent to another widget would skip the handlers.
QWidget* KeyTarget(TForm& form) {
  QWidget* focus = form.Widget()->focusWidget();
  return focus != nullptr ? focus : form.Widget();
}
}  // namespace

// Waits up to one second for the window system to make the form active, and returns without an
// error if it does not.
void Activate(TForm& form) {
  QWidget* w = form.Widget();
  w->activateWindow();
  QElapsedTimer clock;
  clock.start();
  while (QApplication::activeWindow() != w && clock.elapsed() < 1000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void PressKey(TForm& form, Word key, TShiftState shift) {
  auto [qtKey, text] = QtKeyFromVk(key, shift);
  Qt::KeyboardModifiers mods = QtModifiersFromShift(shift);
  if (key >= VK_NUMPAD0 && key <= VK_DIVIDE) mods |= Qt::KeypadModifier;
  QKeyEvent press(QEvent::KeyPress, qtKey, mods, ToQString(text));
  QApplication::sendEvent(KeyTarget(form), &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, mods, ToQString(text));
  // The target is looked up again because the press may have moved the focus. The form must
  // therefore still exist after its press handlers have run.
  QApplication::sendEvent(KeyTarget(form), &release);
}

void TypeText(TForm& form, const std::string& text) {
  // An "a" is sent with the key code of "A" and the text "a"; a letter such as "ã" goes as an
  // unknown key with its text, which is enough for OnKeyPress and the edit.
  for (QChar ch : ToQString(text)) {
    // Qt's codes of the printable ASCII keys are their characters (letters in upper case).
    int qtKey = ch.unicode() >= 0x20 && ch.unicode() < 0x7F ? ch.toUpper().unicode()
                                                            : static_cast<int>(Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(KeyTarget(form), &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(KeyTarget(form), &release);
  }
}

}  // namespace test
}  // namespace platform::vcl

// The standard message dialog (declared in Dialogs.h), built as a form of its own: the application's
// message box and exception report show it too, so it lives with the forms.
namespace platform::vcl {


namespace {

// Lays out a picture, a wrapped text and a centred row of buttons, all owned by the form. Each
// button carries the modal result that MessageDlg returns.
class TMessageForm : public TForm {
 public:
  TMessageForm(const std::string& text, TMsgDlgType type, unsigned buttons, const std::string& caption)
      : TForm(nullptr) {
    MarkStandardDialog();
    SetName("MessageDlg");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    // Indexed by the type's value, so the order must match the declaration of TMsgDlgType.
    const char* captions[] = {"Aviso", "Erro", "Informação", "Confirmação", ""};
    SetCaption(!caption.empty() ? caption : captions[static_cast<int>(type)]);

    auto* image = new TImage(this);
    image->SetName("Image");
    image->SetBounds(12, 12, 36, 36);
    switch (type) {
      case TMsgDlgType::mtWarning:
        image->SetStockPicture(TStockPicture::Warning);
        break;
      case TMsgDlgType::mtError:
        image->SetStockPicture(TStockPicture::Error);
        break;
      case TMsgDlgType::mtConfirmation:
        image->SetStockPicture(TStockPicture::Question);
        break;
      case TMsgDlgType::mtInformation:
        image->SetStockPicture(TStockPicture::Information);
        break;
      case TMsgDlgType::mtCustom:
        image->Hide();
        break;
    }
    auto* message = new TLabel(this);
    message->SetName("Message");
    message->SetWordWrap(true);
    message->SetCaption(text);
    message->SetBounds(60, 12, 300, 60);
    // Wrapped and as tall as its lines: never clipped.
    message->FitToText(300, MaxBoxWidth() - 72, 60);
    // The text starts 60 from the left and keeps 12 on the right, so 372 is the width for the
    // minimum text of 300. A label 500 wide gives 572.
    const int largura = std::max(372, 60 + message->Width() + 12);
    const int topo = 12 + message->Height() + 12;

    struct Kind {
      unsigned bit;
      const char* name;
      const char* caption;
      int result;
    };
    // The table's order is the order on screen, and the first button shown becomes the default:
    // Yes in a Yes and No box.
    const Kind kinds[] = {{mbYes, "Yes", "&Sim", mrYes},
                          {mbNo, "No", "&Não", mrNo},
                          {mbOK, "OK", "OK", mrOk},
                          {mbCancel, "Cancel", "Cancelar", mrCancel}};
    std::vector<const Kind*> shown;
    for (const Kind& k : kinds)
      if (buttons & k.bit) shown.push_back(&k);
    // A mask without a known button still gets OK, the third entry; keep this index in step with
    // the table.
    if (shown.empty()) shown.push_back(&kinds[2]);
    // A button takes 88, its 80 and a gap of 8, so half of one is 44. Two buttons in a width of
    // 372 start at 186 - 88 = 98 and stand at 98 and 186.
    int left = largura / 2 - static_cast<int>(shown.size()) * 44;
    for (const Kind* k : shown) {
      auto* button = new TButton(this);
      button->SetName(k->name);
      button->SetCaption(k->caption);
      button->SetModalResult(k->result);
      button->SetBounds(left, topo, 80, 26);
      button->SetDefault(k == shown.front());
      left += 88;
    }
    SetKeyPreview(true);
    // Esc gives mrCancel even in a box without a Cancel button, so a caller asking Yes or No must
    // expect it. Setting key to 0 makes HandleFormKey report it as swallowed.
    OnKeyDown = [this](TComponent*, Word& key, TShiftState) {
      if (key == VK_ESCAPE) {
        key = 0;
        SetModalResult(mrCancel);
      }
    };
    SetBounds(0, 0, largura, topo + 38);
  }
};

}  // namespace

// The default button gets the focus before the form is shown, so Enter works at once. What
// ShowModal raises goes on to the caller.
int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons, const std::string& caption) {
  TMessageForm form(text, type, buttons, caption);
  for (int i = 0; i < form.ComponentCount(); ++i)
    if (auto* b = dynamic_cast<TButton*>(form.Components(i)); b != nullptr && b->Default())
      form.SetActiveControl(b);
  return form.ShowModal();
}

void ShowMessage(const std::string& text) { MessageDlg(text, TMsgDlgType::mtCustom, mbOK); }

namespace {

class TInputForm : public TForm {
 public:
  TInputForm(const std::string& caption, const std::string& prompt, const std::string& value, bool mascarado)
      : TForm(nullptr) {
    SetName("InputQuery");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetCaption(caption);
    std::string text = prompt;
    // A lone carriage return in the prompt becomes a line break for the label.
    std::replace(text.begin(), text.end(), '\r', '\n');
    auto* label = new TLabel(this);
    label->SetName("Prompt");
    label->SetCaption(text);
    label->SetBounds(12, 10, 300, 18);
    // Each line of the prompt shown whole, wrapped only when wider than the screen.
    label->FitToText(300, MaxBoxWidth() - 24, 18);
    // The label's width sets the edit's and the form's. A label of 300 by 18 puts the edit at 34,
    // the buttons at 70, from 72 to 152 and from 168 to 248, in a form of 324 by 108.
    const int largura = label->Width();
    int top = 16 + label->Height();
    Value = new TEdit(this);
    Value->SetName("Value");
    Value->SetText(value);
    if (mascarado) Value->SetPasswordChar('*');
    Value->SetBounds(12, top, largura, 24);
    auto* ok = new TButton(this);
    ok->SetName("OK");
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    ok->SetBounds(largura / 2 - 78, top + 36, 80, 26);
    auto* cancel = new TButton(this);
    cancel->SetName("Cancel");
    cancel->SetCaption("Cancelar");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(largura / 2 + 18, top + 36, 80, 26);
    SetBounds(0, 0, largura + 24, top + 74);
    SetActiveControl(Value);
    // The given value is selected whole, so typing replaces it.
    Value->SelectAll();
  }
  // Owned by the form; InputQuery reads it after the loop has ended, while the form still exists.
  TEdit* Value;
};

}  // namespace

// value is written only on OK; a cancel or a closed window leaves it as it was.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value, bool mascarado) {
  TInputForm form(caption, prompt, value, mascarado);
  if (form.ShowModal() != mrOk) return false;
  value = form.Value->Text();
  return true;
}

// Works on a copy and gives back the value passed in when the user cancels, so a cancel looks the
// same as accepting it unchanged.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& value) {
  std::string text = value;
  return InputQuery(caption, prompt, text) ? text : value;
}


}  // namespace platform::vcl
