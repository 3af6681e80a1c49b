// A SAT vendor's library loaded at run time: the file is opened by its absolute path only (never
// looked up on the system's search path), its fifteen exports are found by name, and an answer
// pointer is copied at once (a null one is an empty answer).
#pragma once

#include <string>

namespace platform::satlib {

// The exports as the vendors' libraries have them: zero-terminated 8-bit texts in, a pointer to
// the zero-terminated answer out, which stays the library's. On this platform the C and the
// standard calling conventions are one and the same.
extern "C" {
using FnAssociarAssinatura = const char* (*)(int numeroSessao, const char* codigoDeAtivacao, const char* CNPJvalue,
                                             const char* assinaturaCNPJs);
using FnAtivarSAT = const char* (*)(int numeroSessao, int subComando, const char* codigoDeAtivacao, const char* CNPJ,
                                    int cUF);
using FnComCodigo = const char* (*)(int numeroSessao, const char* codigoDeAtivacao);
using FnCancelarUltimaVenda = const char* (*)(int numeroSessao, const char* codigoDeAtivacao, const char* chave,
                                              const char* dadosCancelamento);
using FnComTexto = const char* (*)(int numeroSessao, const char* codigoDeAtivacao, const char* texto);
using FnConsultarNumeroSessao = const char* (*)(int numeroSessao, const char* codigoDeAtivacao, int cNumeroDeSessao);
using FnConsultarSAT = const char* (*)(int numeroSessao);
using FnTrocarCodigoDeAtivacao = const char* (*)(int numeroSessao, const char* codigoDeAtivacaoOuEmergencia,
                                                 int opcao, const char* novoCodigo, const char* confNovoCodigo);
}

// The library's file as this machine finds it: a Windows path from the settings mapped below the
// root, a relative one taken in `pastaPrograma` (the folder of the program's own files).
std::string CaminhoBiblioteca(const std::string& nomeDLL, const std::string& pastaPrograma);

// An answer pointer made text; null is an empty answer.
std::string CopiarResposta(const char* resposta);

// One loaded library; unloaded when the object goes.
class TBibliotecaSAT {
 public:
  TBibliotecaSAT() = default;
  ~TBibliotecaSAT() { Liberar(); }
  TBibliotecaSAT(const TBibliotecaSAT&) = delete;
  TBibliotecaSAT& operator=(const TBibliotecaSAT&) = delete;

  // Opens the file at this absolute path (a library already open stays open when it is the same
  // path, else it is released first). False, with the loader's reason in erro, when the path is
  // not absolute or the file does not load.
  bool Carregar(const std::string& caminho, std::string& erro);
  bool Carregada() const { return handle_ != nullptr; }
  const std::string& Caminho() const { return caminho_; }
  // Address of the export, or null (with the reason in erro) when the library lacks it or is not
  // loaded.
  void* Funcao(const std::string& nome, std::string& erro) const;
  void Liberar();

 private:
  void* handle_ = nullptr;
  std::string caminho_;
};

}  // namespace platform::satlib
