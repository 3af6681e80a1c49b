// Forms driven as the operator drives them: keys, focus moves, modal results, handlers that raise.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <signal.h>

#include <chrono>
#include <clocale>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SessionEnd.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"
#include "tests/support/CommaLocale.h"

namespace vcl = platform::vcl;
using namespace platform::vcl;

namespace {

// A small entry screen: three edits, a memo and a button.
class TfEntrada : public TForm {
 public:
  // The controls are created in the order the focus test expects to walk: edtA, edtB, edtC,
  // memObs. btnOk carries mrOk, so a plain click ends ShowModal with that result; tests that need
  // the screen to stay up set it to mrNone first.
  TfEntrada() : TForm(nullptr) {
    SetName("fEntrada");
    for (const char* name : {"edtA", "edtB", "edtC"}) {
      auto* e = new TEdit(this);
      e->SetName(name);
      edits.push_back(e);
    }
    memo = new TMemo(this);
    memo->SetName("memObs");
    btnOk = new TButton(this);
    btnOk->SetName("btnOk");
    btnOk->SetModalResult(mrOk);
  }
  std::vector<TEdit*> edits;
  TMemo* memo;
  TButton* btnOk;
};

// Application is shared between tests, so its two hooks are set before each test and removed after
// it. Exceptions that reach the application handler are collected as text in errors, where a test
// can check both that one arrived and that none did.
class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ClearAnswers();
    Application->OnMessage = [](const TMsg& msg, bool&) { MoveFocusByKey(msg); };
    Application->OnException = [this](TComponent*, const std::exception& e) { errors.push_back(e.what()); };
  }
  // The OnException hook captures this fixture, so it may not outlive it. The count of pending
  // answers must be zero: an answer left over means that a modal screen the test expected was not
  // opened.
  void TearDown() override {
    Application->OnMessage = nullptr;
    Application->OnException = nullptr;
    EXPECT_EQ(test::PendingAnswers(), 0);
  }
  std::vector<std::string> errors;
};

// Gives an empty string when no control is active, so a lost focus shows up as a failed name
// comparison instead of a null dereference.
std::string FocusedName(TForm& form) {
  TControl* c = form.ActiveControl();
  return c != nullptr ? c->Name() : "";
}

// Each case starts from a named control, sends one key and names the control that should then have
// the focus. Enter on edtC reaches memObs, but Enter and Up inside the memo stay there because it
// needs them for editing; F5 is not a focus key and moves nothing.
TEST_F(FormsTest, EnterAndDownMoveForwardUpBackMemoKeepsKeys) {
  struct Case {
    const char* start;
    Word key;
    const char* expected;
  } cases[] = {
      {"edtA", VK_RETURN, "edtB"}, {"edtA", VK_DOWN, "edtB"}, {"edtB", VK_UP, "edtA"},
      {"edtC", VK_RETURN, "memObs"}, {"memObs", VK_RETURN, "memObs"}, {"memObs", VK_UP, "memObs"},
      {"edtB", VK_F5, "edtB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " key " + std::to_string(c.key));
    // The answer is queued before ShowModal because that call does not return until a modal result
    // is set; the lambda runs while the form is up and ends it with mrCancel.
    test::AnswerNextModal([&](TForm& form) {
      test::Find<TControl>(form, c.start).SetFocus();
      test::PressKey(form, c.key);
      EXPECT_EQ(FocusedName(form), c.expected);
      form.SetModalResult(mrCancel);
    });
    TfEntrada form;
    form.ShowModal();
  }
  EXPECT_TRUE(errors.empty());
}

// Stands for the standard message dialog: the focus keys are left to it.
class TfPadrao : public TfEntrada {
 public:
  TfPadrao() { MarkStandardDialog(); }
};

// On the unmarked form Enter or Down would move from edtA to edtB; here both leave the focus in
// place. In the message boxes Enter then presses whichever button has the focus: Yes at opening,
// No once it has been focused.
TEST_F(FormsTest, StandardDialogKeepsItsFocusAndEnterPressesTheFocusedButton) {
  test::AnswerNextModal([](TForm& form) {
    test::Find<TControl>(form, "edtA").SetFocus();
    test::PressKey(form, VK_RETURN);
    test::PressKey(form, VK_DOWN);
    EXPECT_EQ(FocusedName(form), "edtA");
    form.SetModalResult(mrCancel);
  });
  TfPadrao padrao;
  padrao.ShowModal();

  test::AnswerNextModal([](TForm& form) {
    EXPECT_TRUE(form.IsStandardDialog());
    EXPECT_EQ(FocusedName(form), "Yes");
    test::PressKey(form, VK_RETURN);
  });
  EXPECT_EQ(MessageDlg("Continuar?", TMsgDlgType::mtConfirmation, mbYes | mbNo), mrYes);
  test::AnswerNextModal([](TForm& form) {
    test::Find<TControl>(form, "No").SetFocus();
    test::PressKey(form, VK_RETURN);
  });
  EXPECT_EQ(MessageDlg("Continuar?", TMsgDlgType::mtConfirmation, mbYes | mbNo), mrNo);
  // Escape gives mrCancel even though the dialog offers just Yes and No, so callers must expect a
  // result outside the buttons they asked for.
  test::AnswerNextModal([](TForm& form) { test::PressKey(form, VK_ESCAPE); });
  EXPECT_EQ(MessageDlg("Continuar?", TMsgDlgType::mtConfirmation, mbYes | mbNo), mrCancel);
}

// The form's handler runs before the edit's and shares the key by reference. Shift+F1 gives "form
// 112S" and "edit 112"; F2 (113) is set to 0 by the form and the edit never sees it. Typed text
// takes the same path: "1" and "2" arrive as 49 and 50, and "*" as 106, the code of the numeric
// keypad's multiply key.
TEST_F(FormsTest, KeyPreviewSeesKeyFirstAndZeroSwallowsIt) {
  std::vector<std::string> seen;
  test::AnswerNextModal([&](TForm& form) {
    auto& edt = test::Find<TEdit>(form, "edtA");
    form.SetKeyPreview(true);
    form.OnKeyDown = [&](TComponent*, Word& key, TShiftState shift) {
      seen.push_back("form " + std::to_string(key) + (shift & ssShift ? "S" : ""));
      if (key == VK_F2) key = 0;
    };
    edt.OnKeyDown = [&](TComponent*, Word& key, TShiftState) { seen.push_back("edit " + std::to_string(key)); };
    edt.SetFocus();
    test::PressKey(form, VK_F1, ssShift);
    test::PressKey(form, VK_F2);
    test::TypeText(form, "12*");
    EXPECT_EQ(edt.Text(), "12*");
    form.SetModalResult(mrOk);
  });
  TfEntrada form;
  EXPECT_EQ(form.ShowModal(), mrOk);
  std::vector<std::string> expected{"form 112S", "edit 112", "form 113", "form 49", "edit 49",
                                    "form 50",   "edit 50",  "form 106", "edit 106"};
  EXPECT_EQ(seen, expected);
}

// The same form is shown three times, so a finished modal run must leave it ready for another. A
// button's result comes back as it is, while Close without a button gives mrCancel.
TEST_F(FormsTest, ModalResultFromButtonCloseAndCloseQuery) {
  TfEntrada form;
  test::AnswerNextModal([](TForm& f) { test::Find<TButton>(f, "btnOk").Click(); });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_FALSE(form.Visible());

  test::AnswerNextModal([](TForm& f) { f.Close(); });
  EXPECT_EQ(form.ShowModal(), mrCancel);

  // A refused close keeps the screen up; the next press asks again.
  int queries = 0;
  // The first query counts 1 and refuses, the second counts 2 and accepts. The second click is
  // posted through a zero timer so that it runs after this handler has returned and the refusal
  // has taken effect, not in the middle of the close being decided.
  form.OnCloseQuery = [&](TComponent*, bool& canClose) {
    canClose = ++queries > 1;
    if (!canClose) QTimer::singleShot(0, [&] { form.btnOk->Click(); });
  };
  test::AnswerNextModal([](TForm& f) { test::Find<TButton>(f, "btnOk").Click(); });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(queries, 2);
}

TEST_F(FormsTest, RaisingHandlerGoesToApplicationHandlerAndScreenGoesOn) {
  TfEntrada form;
  // With mrOk left on the button, the click itself could end the screen; mrNone leaves the ending
  // to the handler's second run.
  form.btnOk->SetModalResult(mrNone);
  int clicks = 0;
  // The first click throws and the second sets mrYes. Getting mrYes back shows that the modal loop
  // survived the exception, and errors holds its text once.
  form.btnOk->OnClick = [&](TComponent*) {
    if (++clicks == 1) throw std::runtime_error("falhou no clique");
    form.SetModalResult(mrYes);
  };
  test::AnswerNextModal([](TForm& f) {
    auto& b = test::Find<TButton>(f, "btnOk");
    b.SetFocus();
    test::PressKey(f, VK_RETURN);
    b.SetFocus();
    test::PressKey(f, VK_RETURN);
  });
  EXPECT_EQ(form.ShowModal(), mrYes);
  EXPECT_EQ(errors, std::vector<std::string>{"falhou no clique"});
}

// The key is a string, so an accented letter that takes several bytes in UTF-8 arrives whole. In
// the first edit "1.5x0" becomes "1,50": the point is replaced and the x, cleared to an empty
// string, is dropped. The second edit turns "ação" into "AÇÃO".
TEST_F(FormsTest, AKeyHandlerTypesTheCharacterItChose) {
  TfEntrada form;
  form.edits[0]->OnKeyPress = [](TComponent*, std::string& Key) {
    if (Key == ".") Key = ",";
    if (Key == "x") Key.clear();
  };
  form.edits[1]->OnKeyPress = [](TComponent*, std::string& Key) { Key = platform::rtl::AnsiUpperCase(Key); };
  test::AnswerNextModal([&form](TForm& f) {
    form.edits[0]->SetFocus();
    test::TypeText(f, "1.5x0");
    form.edits[1]->SetFocus();
    test::TypeText(f, "ação");
    f.SetModalResult(mrOk);
  });
  form.ShowModal();
  EXPECT_EQ(form.edits[0]->Text(), "1,50");
  EXPECT_EQ(form.edits[1]->Text(), "AÇÃO");
}

// Same course as with an ordinary exception, but EAbort must leave errors empty. The count of two
// clicks proves that the first one, which raised, did run.
TEST_F(FormsTest, TheSilentExceptionReachesNoHandler) {
  TfEntrada form;
  form.btnOk->SetModalResult(mrNone);
  int clicks = 0;
  form.btnOk->OnClick = [&](TComponent*) {
    if (++clicks == 1) throw platform::rtl::EAbort();
    form.SetModalResult(mrYes);
  };
  test::AnswerNextModal([](TForm& f) {
    auto& b = test::Find<TButton>(f, "btnOk");
    b.SetFocus();
    test::PressKey(f, VK_RETURN);
    b.SetFocus();
    test::PressKey(f, VK_RETURN);
  });
  EXPECT_EQ(form.ShowModal(), mrYes);
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(errors.empty());
}

// Answers are taken first in, first out, as screens open. The first goes to the outer form and
// clicks its button; the handler opens the inner form, which takes the second while the first is
// still running. "inner 7" is mrNo, and the outer form then closes with its button's own mrOk.
TEST_F(FormsTest, AnswersRunInOrderForNestedScreens) {
  std::vector<std::string> order;
  TfEntrada outer;
  outer.btnOk->OnClick = [&](TComponent*) {
    order.push_back("inner opened");
    TfEntrada inner;
    inner.SetName("inner");
    order.push_back("inner " + std::to_string(inner.ShowModal()));
  };
  test::AnswerNextModal([&](TForm& f) {
    order.push_back("outer " + f.Name());
    test::Find<TButton>(f, "btnOk").Click();
  });
  test::AnswerNextModal([&](TForm& f) {
    order.push_back("answer " + f.Name());
    f.SetModalResult(mrNo);
  });
  EXPECT_EQ(outer.ShowModal(), mrOk);
  std::vector<std::string> expected{"outer fEntrada", "inner opened", "answer inner", "inner 7"};
  EXPECT_EQ(order, expected);
}

// Closing a modal screen gives the keyboard back: to the modal screen under it, and after the last
// one to the window that was active before (the main screen), whatever lies under the pointer.
TEST_F(FormsTest, TheWindowUnderAClosedModalScreenIsActiveAgain) {
  TfEntrada principal;
  principal.SetName("principal");
  principal.Show();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), principal.Widget());
  // Recorded while externa is still open, since its closing changes the active window again. It
  // must be neither null nor principal, which leaves the screen directly under interna.
  QWidget* ativaDepoisDaInterna = nullptr;
  principal.btnOk->OnClick = [&](TComponent*) {
    TfEntrada externa;
    externa.SetName("externa");
    externa.btnOk->OnClick = [&](TComponent*) {
      TfEntrada interna;
      interna.SetName("interna");
      interna.ShowModal();
      QApplication::processEvents();
      ativaDepoisDaInterna = QApplication::activeWindow();
      externa.SetModalResult(mrOk);
    };
    // Both answers are queued before externa opens: the first clicks its button, which opens
    // interna, and the second closes interna.
    test::AnswerNextModal([](TForm& f) { test::Find<TButton>(f, "btnOk").Click(); });
    test::AnswerNextModal([](TForm& f) { f.SetModalResult(mrOk); });
    externa.ShowModal();
  };
  principal.btnOk->Click();
  // Window activation arrives as events, so they are processed before the active window is read.
  QApplication::processEvents();
  EXPECT_NE(ativaDepoisDaInterna, nullptr);
  EXPECT_NE(ativaDepoisDaInterna, principal.Widget());
  EXPECT_EQ(QApplication::activeWindow(), principal.Widget());
}

// With no answer queued, ShowModal raises instead of waiting for an operator. An exception thrown
// by an answer also comes out of ShowModal, unlike one from a control's handler, so a failing test
// step is not swallowed. The form must end up hidden.
TEST_F(FormsTest, UnansweredModalRaisesInTestsAndAnswerErrorsLeaveShowModal) {
  TfEntrada form;
  EXPECT_THROW(form.ShowModal(), platform::rtl::Exception);
  test::AnswerNextModal([](TForm&) { throw std::logic_error("resposta falhou"); });
  EXPECT_THROW(form.ShowModal(), std::logic_error);
  EXPECT_FALSE(form.Visible());
}

TEST_F(FormsTest, ControlsKeepTheirProperties) {
  TfEntrada form;
  auto* combo = new TComboBox(&form);
  combo->SetStyle(TComboBoxStyle::csDropDownList);
  combo->AddItem("teNormal");
  combo->AddItem("teContingencia");
  // Adding items selects none, so the index stays -1; setting the text to that of an existing item
  // selects it, here index 1.
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetText("teContingencia");
  EXPECT_EQ(combo->ItemIndex(), 1);
  auto* label = new TLabel(&form);
  label->SetCaption("linha 1\rlinha 2");
  EXPECT_EQ(label->Caption(), "linha 1\rlinha 2");
  form.edits[0]->SetTag(7);
  form.edits[0]->SetColor(0x80FFFF);
  form.edits[0]->SetEnabled(false);
  EXPECT_EQ(form.edits[0]->Tag(), 7);
  EXPECT_EQ(form.edits[0]->Color(), 0x80FFFFu);
  EXPECT_FALSE(form.edits[0]->CanFocus());
  // Focusing a disabled control raises instead of being ignored, so callers check CanFocus first.
  EXPECT_THROW(form.edits[0]->SetFocus(), platform::rtl::Exception);
  // Component names are found without regard to case: "EDTB" finds edtB.
  EXPECT_EQ(form.FindComponent("EDTB"), form.edits[1]);
  auto* pages = new TPageControl(&form);
  auto* itens = new TTabSheet(&form, pages);
  itens->SetCaption("Itens");
  auto* outra = new TTabSheet(&form, pages);
  pages->SetActivePage(outra);
  EXPECT_EQ(pages->ActivePage(), outra);
  EXPECT_EQ(itens->Caption(), "Itens");
  auto* bar = new TStatusBar(&form);
  bar->AddPanel(200);
  bar->AddPanel(0);
  bar->SetPanelText(1, "Terminal sem Usuário");
  EXPECT_EQ(bar->PanelText(1), "Terminal sem Usuário");
}

}  // namespace

namespace {

// The application is taken down first so that InitApplication runs afresh under the comma locale.
// The assertion on "," matters: without it the final check for a point could pass on a locale that
// never had a comma.
TEST(InitApplication, DecimalsOfTheCLibraryStayWithAPoint) {
  // QApplication takes the machine's locale; a Brazilian machine would give the C library a comma.
  platform::vcl::DoneApplication();
  std::string reason;
  ASSERT_TRUE(testsupport::EnterCommaLocale(reason)) << reason;
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  platform::vcl::InitApplication();
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
  testsupport::LeaveCommaLocale();
}

// The end-of-session signals end the run while taken, and are given back with what they held (the
// sanitizer build sees no leak at exit); they can be taken again afterwards.
TEST(EndSessionSignals, EndTheRunWhileTakenAndAreGivenBack) {
  // A null new action makes sigaction report the current handler without changing it.
  auto handler = [] {
    struct sigaction a {};
    sigaction(SIGTERM, nullptr, &a);
    return a.sa_handler;
  };
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    // Clears the flag left by the previous round; otherwise the wait below would end at once and
    // prove nothing.
    Application->TEST_ResetTerminated();
    EndSessionOnSignals();
    // Checked before raising, because the default action of SIGTERM ends the process.
    EXPECT_NE(handler(), SIG_DFL);
    raise(SIGTERM);
    // The termination is seen by processing messages, so the loop pumps them until the flag is
    // set; the ten second limit turns a lost signal into a failure instead of a hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Application->Terminated() && std::chrono::steady_clock::now() < limit) Application->ProcessMessages();
    EXPECT_TRUE(Application->Terminated());
    EndSessionSignalsDone();
    EXPECT_EQ(handler(), SIG_DFL);
  }
  // Leaves the shared Application not terminated for whatever test runs next.
  Application->TEST_ResetTerminated();
}

}  // namespace
