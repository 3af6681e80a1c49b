// The folder chooser and the printer chooser, answered as a person would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/vcl/ListBox.h"
#include "platform/vcl/OpenDialog.h"
#include "platform/vcl/PrintDialog.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::vcl;
namespace fs = std::filesystem;

void Enter(TListBox& lista, int indice) {
  lista.SetItemIndex(indice);
  Word tecla = VK_RETURN;
  lista.OnKeyDown(&lista, tecla, 0);
}

TEST(SelectDirectory, APickedTypedOrNewFolderIsChosenAndAbandoningKeepsTheFolder) {
  testsupport::TempDir dir;
  const fs::path raiz = fs::weakly_canonical(dir.Path());
  fs::create_directories(raiz / "a" / "b");
  fs::create_directories(raiz / "a" / "c");
  std::string pasta = (raiz / "a").string();
  std::vector<std::string> itens;
  // Enter on a sub-folder opens it; OK then chooses the folder shown.
  test::AnswerNextModal([&itens](TForm& f) {
    auto& lista = test::Find<TListBox>(f, "lbArquivos");
    itens = lista.Items();
    Enter(lista, 1);
    test::Find<TButton>(f, "OK").Click();
  });
  ASSERT_TRUE(SelectDirectory("Pasta", pasta));
  EXPECT_EQ(itens, (std::vector<std::string>{"../", "b/", "c/"}));
  EXPECT_EQ(fs::path(pasta), raiz / "a" / "b");

  // A sub-folder picked, then OK; "../" goes up.
  test::AnswerNextModal([](TForm& f) {
    auto& lista = test::Find<TListBox>(f, "lbArquivos");
    Enter(lista, 0);
    lista.SetItemIndex(2);
    lista.OnClick(&lista);
    test::Find<TButton>(f, "OK").Click();
  });
  ASSERT_TRUE(SelectDirectory("Pasta", pasta));
  EXPECT_EQ(fs::path(pasta), raiz / "a" / "c");

  // A folder typed that is not there is made, with its parents.
  test::AnswerNextModal([](TForm& f) {
    test::Find<TEdit>(f, "FileName").SetText("novas/2027");
    test::Find<TButton>(f, "OK").Click();
  });
  ASSERT_TRUE(SelectDirectory("Pasta", pasta));
  EXPECT_EQ(fs::path(pasta), raiz / "a" / "c" / "novas" / "2027");
  EXPECT_TRUE(fs::is_directory(pasta));

  // A name that is a file cannot be a folder: the chooser stays open; Cancel: nothing changes. Files
  // are not listed.
  std::ofstream(raiz / "a" / "c" / "novas" / "2027" / "arquivo") << "x";
  test::AnswerNextModal([&itens](TForm& f) {
    itens = test::Find<TListBox>(f, "lbArquivos").Items();
    test::Find<TEdit>(f, "FileName").SetText("arquivo");
    test::Find<TButton>(f, "OK").Click();
    EXPECT_EQ(f.ModalResult(), mrNone);
    test::Find<TButton>(f, "Cancel").Click();
  });
  EXPECT_FALSE(SelectDirectory("Pasta", pasta));
  EXPECT_EQ(itens, std::vector<std::string>{"../"});
  EXPECT_EQ(fs::path(pasta), raiz / "a" / "c" / "novas" / "2027");
}

TEST(PrintDialog, ThePrinterInUseIsPickedAndOKNeedsOne) {
  TPrintDialog d(nullptr);
  d.Printers = {"Bobina-80", "Laser"};
  d.PrinterName = "Laser";
  int marcada = -2;
  test::AnswerNextModal([&marcada](TForm& f) {
    auto& lista = test::Find<TListBox>(f, "lbImpressoras");
    marcada = lista.ItemIndex();
    lista.SetItemIndex(0);
    test::Find<TButton>(f, "OK").Click();
  });
  ASSERT_TRUE(d.Execute());
  EXPECT_EQ(marcada, 1);
  EXPECT_EQ(d.PrinterName, "Bobina-80");

  // No printer on the machine: OK keeps the dialog open; Cancel leaves the name.
  d.Printers.clear();
  test::AnswerNextModal([](TForm& f) {
    test::Find<TButton>(f, "OK").Click();
    EXPECT_EQ(f.ModalResult(), mrNone);
    test::Find<TButton>(f, "Cancel").Click();
  });
  EXPECT_FALSE(d.Execute());
  EXPECT_EQ(d.PrinterName, "Bobina-80");
}

}  // namespace
