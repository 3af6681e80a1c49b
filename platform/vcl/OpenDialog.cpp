/*
 * One modal form, TOpenForm, serves opening, saving and choosing a folder; TModo picks its
 * captions and what OK accepts. Lista fills the list from pasta_, a pick in it goes through
 * Escolhido, and Entra moves to another folder and lists again. Confirma checks the name against
 * the disk and sets escolhido before mrOk, or leaves the form open. Execute and SelectDirectory
 * read escolhido only after mrOk, so the caller's text is unchanged on cancel.
 */
#include "platform/vcl/OpenDialog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "platform/rtl/Paths.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ListBox.h"
#include "platform/vcl/StdCtrls.h"

namespace platform::vcl {

namespace fs = std::filesystem;

namespace {

// At a "*" the rest of the pattern is tried on each tail of the name, the empty one included. With
// "*.txt" on "a.txt", the tail "a.txt" fails against ".txt" and the next, ".txt", matches. The
// name must be used up when the pattern ends.
bool Corresponde(const char* n, const char* p) {
  for (; *p != '\0'; ++p, ++n) {
    if (*p == '*') {
      for (const char* resto = n;; ++resto) {
        if (Corresponde(resto, p + 1)) return true;
        if (*resto == '\0') return false;
      }
    }
    if (*n == '\0') return false;
    if (*p != '?' && std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*n)))
      return false;
  }
  return *n == '\0';
}

// Empty parts are kept, so n separators give n + 1 parts and an empty text gives one empty part.
// The filter's pairs rely on this to stay in step.
std::vector<std::string> Divide(const std::string& texto, char separador) {
  std::vector<std::string> partes;
  std::string parte;
  for (char c : texto) {
    if (c == separador) {
      partes.push_back(parte);
      parte.clear();
    } else {
      parte += c;
    }
  }
  partes.push_back(parte);
  return partes;
}

enum class TModo { abrir, salvar, pasta };

class TOpenForm : public TForm {
 public:
  TOpenForm(const std::string& titulo, const std::string& filtro, int indice, const fs::path& pasta, TModo modo,
            const std::string& proposto)
      : TForm(nullptr), pasta_(pasta), modo_(modo) {
    const bool salvar = modo == TModo::salvar;
    SetName(modo == TModo::pasta ? "SelectDirectory" : salvar ? "SaveDialog" : "OpenDialog");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetCaption(!titulo.empty()        ? titulo
               : modo == TModo::pasta ? "Selecione a pasta"
               : salvar               ? "Salvar como"
                                      : "Abrir");
    const std::vector<std::string> partes = Divide(filtro, '|');
    // Parts go in pairs of name and patterns; a last name without patterns is dropped: "A|*.a|B"
    // gives one filter.
    for (std::size_t i = 0; i + 1 < partes.size(); i += 2) filtros_.push_back({partes[i], partes[i + 1]});
    // Lista indexes filtros_ without a check, so there must be one entry at least, also for the
    // folder chooser, which passes no filter.
    if (filtros_.empty()) filtros_.push_back({"Todos os Arquivos (*.*)", "*"});

    edtPasta = new TEdit(this);
    edtPasta->SetName("edtPasta");
    edtPasta->SetReadOnly(true);
    edtPasta->SetBounds(12, 10, 456, 24);
    lbArquivos = new TListBox(this);
    lbArquivos->SetName("lbArquivos");
    lbArquivos->SetBounds(12, 40, 456, 240);
    lbArquivos->OnClick = [this](TComponent*) { Escolhido(false); };
    lbArquivos->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
      if (Key != VK_RETURN) return;
      // The key is used up here, so that Enter on the list does not go on to act elsewhere in the
      // form.
      Key = 0;
      Escolhido(true);
    };
    FileName = new TEdit(this);
    FileName->SetName("FileName");
    FileName->SetBounds(12, 288, 456, 24);
    cbFiltro = new TComboBox(this);
    cbFiltro->SetName("cbFiltro");
    cbFiltro->SetStyle(TComboBoxStyle::csDropDownList);
    for (const auto& f : filtros_) cbFiltro->AddItem(f.first);
    // From 1-based to the combo's 0-based, kept in range: with three filters, 0 gives the first
    // and 7 the last.
    cbFiltro->SetItemIndex(std::clamp(indice, 1, static_cast<int>(filtros_.size())) - 1);
    cbFiltro->SetBounds(12, 318, 456, 24);
    // Set after the first selection, which would otherwise already list the folder.
    cbFiltro->OnChange = [this](TComponent*) { Lista(); };
    cbFiltro->SetVisible(modo != TModo::pasta);
    auto* ok = new TButton(this);
    ok->SetName("OK");
    ok->SetCaption(modo == TModo::pasta ? "OK" : salvar ? "Salvar" : "Abrir");
    ok->SetDefault(true);
    ok->SetBounds(288, 352, 84, 26);
    ok->OnClick = [this](TComponent*) { Confirma(); };
    auto* cancel = new TButton(this);
    cancel->SetName("Cancel");
    cancel->SetCaption("Cancelar");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(384, 352, 84, 26);
    SetBounds(0, 0, 480, 390);
    SetActiveControl(FileName);
    // Needs the list, the combo with its selection and filtros_ in place.
    Lista();
    FileName->SetText(proposto);
  }

  TEdit *edtPasta, *FileName;
  TListBox* lbArquivos;
  TComboBox* cbFiltro;
  fs::path escolhido;

 private:
  // The folder's sub-folders (with a final "/", ".." first) and its files of the filter (none when a
  // folder is chosen), sorted.
  void Lista() {
    edtPasta->SetText(pasta_.string());
    lbArquivos->Clear();
    const int i = std::max(0, cbFiltro->ItemIndex());
    const std::string padroes = filtros_[static_cast<std::size_t>(i)].second;
    std::vector<std::string> pastas, arquivos;
    std::error_code erro;
    // The error_code forms end the listing quietly when the folder cannot be read, instead of
    // throwing.
    for (fs::directory_iterator it(pasta_, erro), fim; !erro && it != fim; it.increment(erro)) {
      const std::string nome = it->path().filename().string();
      std::error_code e2;
      if (it->is_directory(e2))
        pastas.push_back(nome + "/");
      else if (modo_ != TModo::pasta && NomeCorrespondeFiltro(nome, padroes))
        arquivos.push_back(nome);
    }
    std::sort(pastas.begin(), pastas.end());
    std::sort(arquivos.begin(), arquivos.end());
    // The root has no folder above it, so "../" is left out there.
    if (pasta_.has_parent_path() && pasta_ != pasta_.root_path()) lbArquivos->AddItem("../");
    for (const auto& p : pastas) lbArquivos->AddItem(p);
    for (const auto& a : arquivos) lbArquivos->AddItem(a);
  }

  // A click calls this with abre false and only fills in the name; Enter passes true and also
  // opens the folder or confirms the file.
  void Escolhido(bool abre) {
    const int i = lbArquivos->ItemIndex();
    if (i < 0) return;
    const std::string nome = lbArquivos->Items()[static_cast<std::size_t>(i)];
    // The final "/" put there by Lista is what tells a folder from a file; it is cut off before
    // the name is used.
    if (!nome.empty() && nome.back() == '/') {
      if (abre) Entra(nome == "../" ? pasta_.parent_path() : pasta_ / nome.substr(0, nome.size() - 1));
      // A folder picked is the one a folder chooser's OK takes.
      else if (modo_ == TModo::pasta && nome != "../") FileName->SetText(nome.substr(0, nome.size() - 1));
      return;
    }
    FileName->SetText(nome);
    if (abre) Confirma();
  }

  void Entra(const fs::path& pasta) {
    // Resolved first, so that "../" later goes up a real level: "/a/b/.." is kept as "/a", whose
    // parent is "/".
    pasta_ = fs::weakly_canonical(pasta);
    // The name belonged to the folder being left.
    FileName->Clear();
    Lista();
  }

  void Confirma() {
    const std::string texto = FileName->Text();
    if (modo_ == TModo::pasta) return ConfirmaPasta(texto);
    if (texto.empty()) return;
    fs::path caminho(rtl::MapWindowsPath(texto));
    // A relative name counts from the folder shown, not from the process's current one.
    if (caminho.is_relative()) caminho = pasta_ / caminho;
    std::error_code erro;
    if (fs::is_directory(caminho, erro)) {
      Entra(caminho);
      return;
    }
    // Saving may also name a new file of an existing folder (an existing one is replaced).
    const bool novo =
        modo_ == TModo::salvar && !fs::exists(caminho, erro) && fs::is_directory(caminho.parent_path(), erro);
    if (!novo && !fs::is_regular_file(caminho, erro)) return;
    escolhido = caminho;
    SetModalResult(mrOk);
  }

  // The folder named (made with its parents when it is not there yet), or the one shown.
  void ConfirmaPasta(const std::string& texto) {
    fs::path caminho = pasta_;
    std::error_code erro;
    if (!texto.empty()) {
      caminho = fs::path(rtl::MapWindowsPath(texto));
      if (caminho.is_relative()) caminho = pasta_ / caminho;
      // The result is not looked at here: the is_directory check that follows covers a failed
      // creation as well as a name taken by a file.
      if (!fs::exists(caminho, erro)) fs::create_directories(caminho, erro);
      if (!fs::is_directory(caminho, erro)) return;
    }
    escolhido = fs::weakly_canonical(caminho, erro);
    SetModalResult(mrOk);
  }

  fs::path pasta_;
  TModo modo_;
  std::vector<std::pair<std::string, std::string>> filtros_;
};

}  // namespace

TOpenDialog::TOpenDialog(TComponent* Owner) : TComponent(Owner) {}

bool TOpenDialog::Execute() {
  std::error_code erro;
  fs::path pasta = InitialDir.empty() ? fs::current_path(erro) : fs::path(rtl::MapWindowsPath(InitialDir));
  // A starting folder that is missing, or is a file, gives way to the current one.
  if (!fs::is_directory(pasta, erro)) pasta = fs::current_path(erro);
  // A save dialog proposes the name part of FileName in the folder.
  const std::string proposto = salvar_ ? fs::path(rtl::MapWindowsPath(FileName)).filename().string() : "";
  TOpenForm form(Title, Filter, FilterIndex, fs::weakly_canonical(pasta, erro), salvar_ ? TModo::salvar : TModo::abrir,
                 proposto);
  if (form.ShowModal() != mrOk) return false;
  FileName = form.escolhido.string();
  return true;
}

bool SelectDirectory(const std::string& caption, std::string& folder) {
  std::error_code erro;
  fs::path inicio = folder.empty() ? fs::current_path(erro) : fs::path(rtl::MapWindowsPath(folder));
  if (!fs::is_directory(inicio, erro)) inicio = fs::current_path(erro);
  TOpenForm form(caption, "", 1, fs::weakly_canonical(inicio, erro), TModo::pasta, "");
  if (form.ShowModal() != mrOk) return false;
  folder = form.escolhido.string();
  return true;
}

bool NomeCorrespondeFiltro(const std::string& nome, const std::string& padroes) {
  for (const std::string& p : Divide(padroes, ';')) {
    // An empty pattern would match only an empty name; skipping it makes "*.a;;*.b" the same as
    // "*.a;*.b".
    if (p.empty()) continue;
    // "*.*" is every file, with or without an extension, as on Windows.
    if (p == "*.*" || Corresponde(nome.c_str(), p.c_str())) return true;
  }
  return false;
}

}  // namespace platform::vcl
