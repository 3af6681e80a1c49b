// The standard message dialog, built as a form of its own.
#include "platform/vcl/Dialogs.h"

#include <algorithm>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace platform::vcl {

namespace {

class TMessageForm : public TForm {
 public:
  TMessageForm(const std::string& text, TMsgDlgType type, unsigned buttons, const std::string& caption)
      : TForm(nullptr) {
    MarkStandardDialog();
    SetName("MessageDlg");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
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

    struct Kind {
      unsigned bit;
      const char* name;
      const char* caption;
      int result;
    };
    const Kind kinds[] = {{mbYes, "Yes", "&Sim", mrYes},
                          {mbNo, "No", "&Não", mrNo},
                          {mbOK, "OK", "OK", mrOk},
                          {mbCancel, "Cancel", "Cancelar", mrCancel}};
    std::vector<const Kind*> shown;
    for (const Kind& k : kinds)
      if (buttons & k.bit) shown.push_back(&k);
    if (shown.empty()) shown.push_back(&kinds[2]);
    int left = 372 / 2 - static_cast<int>(shown.size()) * 44;
    for (const Kind* k : shown) {
      auto* button = new TButton(this);
      button->SetName(k->name);
      button->SetCaption(k->caption);
      button->SetModalResult(k->result);
      button->SetBounds(left, 84, 80, 26);
      button->SetDefault(k == shown.front());
      left += 88;
    }
    SetKeyPreview(true);
    OnKeyDown = [this](TComponent*, Word& key, TShiftState) {
      if (key == VK_ESCAPE) {
        key = 0;
        SetModalResult(mrCancel);
      }
    };
    SetBounds(0, 0, 372, 122);
  }
};

}  // namespace

int MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons, const std::string& caption) {
  TMessageForm form(text, type, buttons, caption);
  for (int i = 0; i < form.ComponentCount(); ++i)
    if (auto* b = dynamic_cast<TButton*>(form.Components(i)); b != nullptr && b->Default())
      form.SetActiveControl(b);
  return form.ShowModal();
}

void ShowMessage(const std::string& text) { MessageDlg(text, TMsgDlgType::mtCustom, mbOK); }

}  // namespace platform::vcl
