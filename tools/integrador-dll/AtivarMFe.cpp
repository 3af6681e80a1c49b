// The activation export of the MF-e vendor's Integrador library: the emulated device activated with
// the code, the store's CNPJ and its state's IBGE code (text), under the given session and
// sub-command. The answer stays valid until the next call on the same thread.
#include <exception>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "tools/sat-emulator/EmuladorSAT.h"

namespace {

std::string Texto(const char* s) { return s != nullptr ? s : ""; }

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* AtivarMFe(int numeroSessao, int subComando,
                                                                         const char* codigoDeAtivacao,
                                                                         const char* CNPJ, const char* cUF) {
  thread_local std::string resposta;
  try {
    satemulador::EmuladorSAT mfe(satemulador::Configuracao::DoAmbiente());
    const int uf = platform::rtl::StrToIntDef(platform::rtl::Trim(Texto(cUF)), 0);
    resposta = mfe.AtivarSAT(numeroSessao, subComando, Texto(codigoDeAtivacao), Texto(CNPJ), uf).texto;
  } catch (const std::exception& e) {
    // Nothing may leave the library but an answer.
    resposta = satemulador::RespostaErroDesconhecido(numeroSessao, 4, e.what());
  }
  return resposta.c_str();
}
