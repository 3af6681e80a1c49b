// The configuration tab's suites: the demo store's data modules and main screen (LojaDemo) with
// the devices module, under a private root, base folder and machine key, where the settings files
// beside the executable are written.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "edoc/sat/TVUDaSAT.h"
#include "foundation/TfSh.h"
#include "tests/foundation/LojaDemo.h"

namespace testsupport {

class ConfiguracaoTeste : public LojaDemo {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempDir();
    setenv("QUENRIVOSA_ROOT", root_->Path().c_str(), 1);
    setenv("QUENRIVOSA_BASE", "LOJA", 1);
    setenv("QUENRIVOSA_KEY_FILE", (root_->Path() / "machine.key").c_str(), 1);
    std::filesystem::create_directories(root_->Path() / "LOJA" / "exec");
    LojaDemo::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    LojaDemo::TearDownTestSuite();
    for (const char* name : {"QUENRIVOSA_ROOT", "QUENRIVOSA_BASE", "QUENRIVOSA_KEY_FILE"}) unsetenv(name);
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    sh_ = std::make_unique<foundation::TfSh>();
    LojaDemo::SetUp();
  }
  void TearDown() override {
    LojaDemo::TearDown();
    sh_.reset();
  }
  // A new main screen, made as the program's start makes it.
  void Reinicia() {
    foundation::fPrincipal = nullptr;
    principal.reset();
    principal = std::make_unique<foundation::TfPrincipal>(nullptr);
    foundation::fPrincipal = principal.get();
  }
  edoc::sat::TVUDaSAT& Sat() { return sh_->VUDaSAT1; }
  static std::filesystem::path Exec(const std::string& nome) { return root_->Path() / "LOJA" / "exec" / nome; }

  std::unique_ptr<foundation::TfSh> sh_;
  static inline TempDir* root_ = nullptr;
};

}  // namespace testsupport
