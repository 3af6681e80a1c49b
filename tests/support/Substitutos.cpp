/*
 * Writes shell scripts into a temporary folder and points PATH at it, so that code under test
 * starts them in place of real programs. The scripts and the test exchange data through files
 * beside each script, named after it with .args, .in or .out added. Creating a script leaves PATH
 * alone; Apenas or Antes changes it, and the destructor restores it before dir_ is removed.
 */
#include "tests/support/Substitutos.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testsupport {

namespace fs = std::filesystem;

TProgramasSubstitutos::TProgramasSubstitutos() : antigo_(std::getenv("PATH") ? std::getenv("PATH") : "") {}

TProgramasSubstitutos::~TProgramasSubstitutos() { ::setenv("PATH", antigo_.c_str(), 1); }

void TProgramasSubstitutos::Criar(const std::string& nome, int codigo, const std::string& saida) {
  const fs::path p = dir_ / nome;
  WriteFile(dir_ / (nome + ".out"), saida);
  // The shell and cat are named by their full paths, so the script runs whatever PATH holds.
  WriteFile(p, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (dir_ / (nome + ".args")).string() + "\"\n/bin/cat \"" +
                   (dir_ / (nome + ".out")).string() + "\"\nexit " + std::to_string(codigo) + "\n");
  fs::permissions(p, fs::perms::owner_all);
  fs::remove(dir_ / (nome + ".args"));
}

void TProgramasSubstitutos::CriarLeitor(const std::string& nome, int codigo) {
  const fs::path p = dir_ / nome;
  // Input is read to its end before the arguments are written, so once the arguments can be seen,
  // Entrada is complete.
  WriteFile(p, "#!/bin/sh\n/bin/cat > \"" + (dir_ / (nome + ".in")).string() + "\"\nprintf '%s\\n' \"$@\" > \"" +
                   (dir_ / (nome + ".args")).string() + "\"\nexit " + std::to_string(codigo) + "\n");
  fs::permissions(p, fs::perms::owner_all);
  fs::remove(dir_ / (nome + ".args"));
  fs::remove(dir_ / (nome + ".in"));
}

std::string TProgramasSubstitutos::Entrada(const std::string& nome) const {
  const fs::path p = dir_ / (nome + ".in");
  return fs::exists(p) ? ReadFile(p) : "";
}

void TProgramasSubstitutos::Remover(const std::string& nome) { fs::remove(dir_ / nome); }

std::string TProgramasSubstitutos::Argumentos(const std::string& nome) const {
  const fs::path p = dir_ / (nome + ".args");
  return fs::exists(p) ? ReadFile(p) : "";
}

std::string TProgramasSubstitutos::EsperarArgumentos(const std::string& nome) const {
  for (int i = 0; i < 200; ++i) {
    std::string a = Argumentos(nome);
    // A run without arguments still counts: printf then writes one empty line, so the text is not
    // "".
    if (!a.empty()) return a;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

void TProgramasSubstitutos::Apenas() { ::setenv("PATH", dir_.Path().string().c_str(), 1); }

void TProgramasSubstitutos::Antes() { ::setenv("PATH", (dir_.Path().string() + ":" + antigo_).c_str(), 1); }

}  // namespace testsupport
