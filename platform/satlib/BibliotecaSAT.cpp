// Loading a SAT vendor's library with the dynamic loader.
#include "platform/satlib/BibliotecaSAT.h"

#include <dlfcn.h>

#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"

namespace platform::satlib {

namespace rtl = platform::rtl;

std::string CaminhoBiblioteca(const std::string& nomeDLL, const std::string& pastaPrograma) {
  // Mapping comes before the test for a leading slash, which decides whether the program's folder
  // is put in front. An empty name stays empty, and Carregar refuses it.
  std::string caminho = rtl::MapWindowsPath(rtl::Trim(nomeDLL));
  if (!caminho.empty() && caminho[0] != '/') caminho = rtl::IncludeTrailingPathDelimiter(pastaPrograma) + caminho;
  return caminho;
}

std::string CopiarResposta(const char* resposta) { return resposta == nullptr ? std::string() : std::string(resposta); }

bool TBibliotecaSAT::Carregar(const std::string& caminho, std::string& erro) {
  if (handle_ != nullptr && caminho == caminho_) return true;
  // The old library goes before the new path is checked, so a failed load leaves none open, and
  // addresses got earlier from Funcao must not be used again.
  Liberar();
  if (caminho.empty() || caminho[0] != '/') {
    erro = "o caminho da biblioteca não é absoluto";
    return false;
  }
  // A path with a slash is opened as it is; the loader's search path is never consulted.
  dlerror();
  // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL keeps
  // the library's symbols from serving libraries loaded later.
  void* h = dlopen(caminho.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    const char* motivo = dlerror();
    erro = motivo != nullptr ? motivo : "a biblioteca não pôde ser carregada";
    return false;
  }
  handle_ = h;
  caminho_ = caminho;
  return true;
}

void* TBibliotecaSAT::Funcao(const std::string& nome, std::string& erro) const {
  if (handle_ == nullptr) {
    erro = "biblioteca não carregada";
    return nullptr;
  }
  // Clears any older message, so the reason read below belongs to this lookup.
  dlerror();
  void* f = dlsym(handle_, nome.c_str());
  if (f == nullptr) {
    const char* motivo = dlerror();
    erro = motivo != nullptr ? motivo : "função não encontrada";
  }
  return f;
}

void TBibliotecaSAT::Liberar() {
  if (handle_ != nullptr) dlclose(handle_);
  // With the handle null, a second call or the destructor closes nothing twice.
  handle_ = nullptr;
  caminho_.clear();
}

}  // namespace platform::satlib
