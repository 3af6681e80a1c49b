// Test hooks of the screen layer: answer the next modal screen, press keys as the operator does.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/Controls.h"

namespace platform::vcl {

class TForm;

namespace test {

// Queues an answer: it runs inside the nested loop of the next ShowModal, once the form is shown.
// Answers run in the order queued. An exception thrown by an answer closes that form and leaves
// its ShowModal.
void AnswerNextModal(std::function<void(TForm& form)> answer);
// Answers still queued.
int PendingAnswers();
void ClearAnswers();
// With strict mode on, ShowModal with no queued answer raises instead of waiting for a person.
void SetStrictModal(bool strict);

// Lets the window system make the form the active window, as a person's first look at a screen does:
// until then moving the focus between its controls runs no OnEnter/OnExit (a data-aware edit would not
// write what was typed). Waits at most a second.
void Activate(TForm& form);
// Sends a key press (and release) to the focused control of the form, through the whole key path.
void PressKey(TForm& form, Word key, TShiftState shift = 0);
// Types text into the focused control of the form.
void TypeText(TForm& form, const std::string& text);
// The owned component of the form with that name, of that class; raises when missing.
template <class T>
T& Find(TForm& form, const std::string& name);

}  // namespace test
}  // namespace platform::vcl

#include "platform/vcl/Forms.h"
#include "platform/rtl/Exception.h"

namespace platform::vcl::test {
template <class T>
T& Find(TForm& form, const std::string& name) {
  auto* component = dynamic_cast<T*>(form.FindComponent(name));
  if (component == nullptr) throw platform::rtl::Exception("componente não encontrado: " + name);
  return *component;
}
}  // namespace platform::vcl::test
