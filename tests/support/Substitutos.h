// Stand-ins for the programs a test's code starts (a printer spooler, a desktop viewer): small
// scripts in a private folder put on PATH, which record the arguments they were given. PATH is
// restored when the object goes.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace testsupport {

class TProgramasSubstitutos {
 public:
  TProgramasSubstitutos();
  ~TProgramasSubstitutos();
  TProgramasSubstitutos(const TProgramasSubstitutos&) = delete;
  TProgramasSubstitutos& operator=(const TProgramasSubstitutos&) = delete;

  // A program that writes its arguments, one a line, for Argumentos, prints saida on its standard
  // output and exits with codigo.
  void Criar(const std::string& nome, int codigo = 0, const std::string& saida = "");
  // A program that writes its arguments, as Criar, keeps what it is sent on its standard input, for
  // Entrada, and exits with codigo.
  void CriarLeitor(const std::string& nome, int codigo = 0);
  std::string Entrada(const std::string& nome) const;
  void Remover(const std::string& nome);
  // What the program was last given ("" when it has not run).
  std::string Argumentos(const std::string& nome) const;
  // The same, waiting up to 4 s for a program started without waiting.
  std::string EsperarArgumentos(const std::string& nome) const;
  // PATH holds only the stand-ins, or the stand-ins before the usual folders.
  void Apenas();
  void Antes();

 private:
  std::string antigo_;
  TempDir dir_;
};

}  // namespace testsupport
