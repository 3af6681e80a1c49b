// The file-open and file-save dialogs: the sub-folders and the files of the chosen filter in a folder, a
// file name typed or picked from the list; and the folder chooser. Filters keep the Windows form
// "Name|*.a;*.b|Other|*.*".
#pragma once

#include <string>

#include "platform/vcl/Controls.h"

namespace platform::vcl {

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* Owner);

  std::string Title;
  std::string DefaultExt;
  std::string Filter;
  // 1-based, as in the filter text.
  int FilterIndex = 1;
  // The folder shown first (a Windows path from the settings is mapped); empty: the current folder.
  std::string InitialDir;
  // After Execute: the chosen file's full path. Before it, the name a save dialog proposes.
  std::string FileName;

  // Shows the dialog modally (form "OpenDialog": "edtPasta", "cbFiltro", "lbArquivos", "FileName",
  // "OK", "Cancel"). A sub-folder picked or typed is opened; OK closes only on an existing file. True
  // with FileName set; false when abandoned (FileName as it was).
  bool Execute();

 protected:
  // A save dialog (form "SaveDialog"): OK takes a new file's name in an existing folder too.
  bool salvar_ = false;
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* Owner) : TOpenDialog(Owner) { salvar_ = true; }
};

// The folder chooser (form "SelectDirectory": "edtPasta" the folder shown, "lbArquivos" its
// sub-folders with "../" first, "FileName" the folder picked or typed, "OK", "Cancel"), starting at
// folder (a Windows path from the settings is mapped; a folder that is not there starts at the current
// one). Enter on a sub-folder opens it. OK chooses the folder in "FileName" (relative to the one shown;
// made with its parents when it is not there yet) or, with nothing there, the folder shown; a name
// that cannot be a folder keeps the chooser open. True with folder set to the chosen one; false when
// abandoned (folder as it was).
bool SelectDirectory(const std::string& caption, std::string& folder);

// True when the name matches one of the ";"-separated patterns ("*" any text, "?" one character),
// letters compared without case.
bool NomeCorrespondeFiltro(const std::string& nome, const std::string& padroes);

}  // namespace platform::vcl
