// The standard message dialog. The keyboard pre-filter leaves it alone (TForm::IsStandardDialog). It is
// built in Forms.cpp, beside the forms: the application's message box and exception report show it too.
// The clipboard is in Dialogs.cpp.
#pragma once

#include <string>

namespace platform::vcl {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
// Button set: mbOK, mbYes|mbNo, mbOK|mbCancel ...
constexpr unsigned mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8;

// Shows the dialog modally; returns mrOk, mrYes, mrNo or mrCancel (Esc).
int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons,
               const std::string& caption = "");
void ShowMessage(const std::string& text);

// The input box: a prompt (lines split by "\r"), an edit "Value" preset with value, OK and Cancel.
// OK or Enter: true with value set to the text typed; Cancel or Esc: false, value unchanged. A masked
// edit shows "*" for each character typed (codes and passwords).
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value, bool mascarado = false);
// The text typed, or the preset value when the box is cancelled.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& value);

// The system clipboard's text.
class TClipboard {
 public:
  std::string AsText() const;
  void SetAsText(const std::string& text);
};
TClipboard* Clipboard();

}  // namespace platform::vcl
