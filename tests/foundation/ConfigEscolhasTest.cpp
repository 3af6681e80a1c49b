// The configuration tab's pickers: a folder (made in the chooser), a file from the program's folder,
// the printer of the CF-e extract from the machine's print queues, the SAT log in the machine's viewer.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/vcl/ListBox.h"
#include "tests/foundation/ConfiguracaoTeste.h"
#include "tests/support/Substitutos.h"

namespace {

using namespace foundation;
using namespace platform::vcl;
namespace fs = std::filesystem;

class ConfigEscolhasTest : public testsupport::ConfiguracaoTeste {};

TEST_F(ConfigEscolhasTest, EachPickerFillsItsFieldAndAbandoningLeavesIt) {
  TfPrincipal& f = *principal;
  const fs::path xmls = fs::weakly_canonical(root_->Path()) / "xmls";
  fs::remove_all(xmls);
  // A folder made in the chooser.
  test::AnswerNextModal([&xmls](TForm& d) {
    test::Find<TEdit>(d, "FileName").SetText(xmls.string());
    test::Find<TButton>(d, "OK").Click();
  });
  test::Find<TButton>(f, "btnPathNFE").Click();
  EXPECT_EQ(f.edtPathNFe->Text(), xmls.string());
  EXPECT_TRUE(fs::is_directory(xmls));
  // Again: it starts at the field's folder; abandoned, the field keeps it.
  std::string mostrada;
  test::AnswerNextModal([&mostrada](TForm& d) {
    mostrada = test::Find<TEdit>(d, "edtPasta").Text();
    test::Find<TButton>(d, "Cancel").Click();
  });
  test::Find<TButton>(f, "btnPathNFE").Click();
  EXPECT_EQ(mostrada, xmls.string());
  EXPECT_EQ(f.edtPathNFe->Text(), xmls.string());

  // The SAT library, from the program's folder.
  const fs::path exec = fs::weakly_canonical(Exec(""));
  testsupport::WriteFile(exec / "libsat.so", "x");
  std::string titulo;
  test::AnswerNextModal([&titulo, &mostrada](TForm& d) {
    titulo = d.Caption();
    mostrada = test::Find<TEdit>(d, "edtPasta").Text();
    test::Find<TEdit>(d, "FileName").SetText("libsat.so");
    test::Find<TButton>(d, "OK").Click();
  });
  test::Find<TButton>(f, "btnLoadDll").Click();
  EXPECT_EQ(titulo, "Selecione o Arquivo");
  EXPECT_EQ(fs::path(mostrada), exec);
  EXPECT_EQ(f.edNomeDLL->Text(), (exec / "libsat.so").string());

  // The printer, among the machine's print queues.
  testsupport::TProgramasSubstitutos programas;
  programas.Antes();
  programas.Criar("lpstat", 0, "Bobina-80\nLaser\n");
  std::vector<std::string> filas;
  test::AnswerNextModal([&filas](TForm& d) {
    auto& lista = test::Find<TListBox>(d, "lbImpressoras");
    filas = lista.Items();
    lista.SetItemIndex(1);
    test::Find<TButton>(d, "OK").Click();
  });
  f.bImpressora->Click();
  EXPECT_EQ(filas, (std::vector<std::string>{"Bobina-80", "Laser"}));
  EXPECT_EQ(f.lImpressora->Caption(), "Laser");

  // The SAT log, in the program's folder, opened by the machine's viewer.
  programas.Criar("xdg-open");
  f.edLog->SetText("VUDaSAT.log");
  f.SbArqLog->Click();
  EXPECT_EQ(programas.EsperarArgumentos("xdg-open"), Exec("VUDaSAT.log").string() + "\n");
}

}  // namespace
