// The fifteen exports of the emulated device's library, under the command names a SAT vendor's
// library has, with the same arguments and answer. The answer stays valid until the next call
// on the same thread; a command done but never answered returns null. Nothing else is exported.
#include <exception>
#include <string>
#include <type_traits>

#include "platform/satlib/BibliotecaSAT.h"
#include "tools/sat-emulator/EmuladorSAT.h"

namespace {

using satemulador::EmuladorSAT;

// Turns a null argument into empty text, because building a std::string from a null pointer is
// undefined. The result is a temporary that lives until the end of the command's full expression,
// so the string_view parameters of EmuladorSAT stay valid during the call but not after it.
std::string Texto(const char* s) { return s != nullptr ? s : ""; }

// Runs one command and turns each outcome into what a C caller can take: a text, or null.
// `prefixo` matters only when something is thrown, where it selects the XX099 answer; it must be
// the number the command has in the Comando enum.
template <class F>
const char* Chamar(int numeroSessao, int prefixo, F&& comando) {
  // The returned pointer points into this string, so it must outlive the call; thread_local also
  // keeps two threads from overwriting each other's answer. Each export passes its own lambda type
  // and so gets its own instance of this template, with its own string.
  thread_local std::string resposta;
  try {
    // The device object is built anew on each call, so nothing can be carried from one command to
    // the next in its members. It stands inside the try so that a failure while reading the
    // configuration also becomes an answer.
    EmuladorSAT sat(satemulador::Configuracao::DoAmbiente());
    satemulador::Resposta r = comando(sat);
    // Returns before `resposta` is touched, so the text of an earlier answer stays as it was.
    if (r.nula) return nullptr;
    resposta = std::move(r.texto);
  } catch (const std::exception& e) {
    // Nothing may leave the library but an answer.
    resposta = satemulador::RespostaErroDesconhecido(numeroSessao, prefixo, e.what());
  } catch (...) {
    // A thrown value that is not a std::exception has no text to pass on, so the detail is empty.
    resposta = satemulador::RespostaErroDesconhecido(numeroSessao, prefixo, "");
  }
  // Shared by the normal path and both handlers, which have each filled `resposta` by now.
  return resposta.c_str();
}

}  // namespace

// C linkage keeps the plain name that a loader looks up, and default visibility keeps the symbol
// exported even when the library is built with hidden symbols.
#define LV_EXPORTA extern "C" __attribute__((visibility("default")))

LV_EXPORTA const char* AssociarAssinatura(int numeroSessao, const char* codigoDeAtivacao, const char* CNPJvalue,
                                          const char* assinaturaCNPJs) {
  return Chamar(numeroSessao, 13, [&](EmuladorSAT& s) {
    return s.AssociarAssinatura(numeroSessao, Texto(codigoDeAtivacao), Texto(CNPJvalue), Texto(assinaturaCNPJs));
  });
}

// The two integers go through as received; only the pointer arguments need Texto.
LV_EXPORTA const char* AtivarSAT(int numeroSessao, int subComando, const char* codigoDeAtivacao, const char* CNPJ,
                                 int cUF) {
  return Chamar(numeroSessao, 4, [&](EmuladorSAT& s) {
    return s.AtivarSAT(numeroSessao, subComando, Texto(codigoDeAtivacao), Texto(CNPJ), cUF);
  });
}

LV_EXPORTA const char* AtualizarSoftwareSAT(int numeroSessao, const char* codigoDeAtivacao) {
  return Chamar(numeroSessao, 14,
                [&](EmuladorSAT& s) { return s.AtualizarSoftwareSAT(numeroSessao, Texto(codigoDeAtivacao)); });
}

LV_EXPORTA const char* BloquearSAT(int numeroSessao, const char* codigoDeAtivacao) {
  return Chamar(numeroSessao, 16, [&](EmuladorSAT& s) { return s.BloquearSAT(numeroSessao, Texto(codigoDeAtivacao)); });
}

// A failure here is answered with 07099: prefix 7, final 099, padded to five digits.
LV_EXPORTA const char* CancelarUltimaVenda(int numeroSessao, const char* codigoDeAtivacao, const char* chave,
                                           const char* dadosCancelamento) {
  return Chamar(numeroSessao, 7, [&](EmuladorSAT& s) {
    return s.CancelarUltimaVenda(numeroSessao, Texto(codigoDeAtivacao), Texto(chave), Texto(dadosCancelamento));
  });
}

LV_EXPORTA const char* ComunicarCertificadoICPBRASIL(int numeroSessao, const char* codigoDeAtivacao,
                                                     const char* certificado) {
  return Chamar(numeroSessao, 5, [&](EmuladorSAT& s) {
    return s.ComunicarCertificadoICPBRASIL(numeroSessao, Texto(codigoDeAtivacao), Texto(certificado));
  });
}

LV_EXPORTA const char* ConfigurarInterfaceDeRede(int numeroSessao, const char* codigoDeAtivacao,
                                                 const char* dadosConfiguracao) {
  return Chamar(numeroSessao, 12, [&](EmuladorSAT& s) {
    return s.ConfigurarInterfaceDeRede(numeroSessao, Texto(codigoDeAtivacao), Texto(dadosConfiguracao));
  });
}

// There are two session numbers: numeroSessao belongs to this query and is the one an error answer
// carries, while cNumeroDeSessao is the session being asked about.
LV_EXPORTA const char* ConsultarNumeroSessao(int numeroSessao, const char* codigoDeAtivacao, int cNumeroDeSessao) {
  return Chamar(numeroSessao, 11, [&](EmuladorSAT& s) {
    return s.ConsultarNumeroSessao(numeroSessao, Texto(codigoDeAtivacao), cNumeroDeSessao);
  });
}

LV_EXPORTA const char* ConsultarSAT(int numeroSessao) {
  return Chamar(numeroSessao, 8, [&](EmuladorSAT& s) { return s.ConsultarSAT(numeroSessao); });
}

LV_EXPORTA const char* ConsultarStatusOperacional(int numeroSessao, const char* codigoDeAtivacao) {
  return Chamar(numeroSessao, 10,
                [&](EmuladorSAT& s) { return s.ConsultarStatusOperacional(numeroSessao, Texto(codigoDeAtivacao)); });
}

LV_EXPORTA const char* DesbloquearSAT(int numeroSessao, const char* codigoDeAtivacao) {
  return Chamar(numeroSessao, 17,
                [&](EmuladorSAT& s) { return s.DesbloquearSAT(numeroSessao, Texto(codigoDeAtivacao)); });
}

// Texto copies the sale up to its first null character, so the caller's buffer must be
// null-terminated and is not needed once the call returns.
LV_EXPORTA const char* EnviarDadosVenda(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda) {
  return Chamar(numeroSessao, 6, [&](EmuladorSAT& s) {
    return s.EnviarDadosVenda(numeroSessao, Texto(codigoDeAtivacao), Texto(dadosVenda));
  });
}

LV_EXPORTA const char* ExtrairLogs(int numeroSessao, const char* codigoDeAtivacao) {
  return Chamar(numeroSessao, 15, [&](EmuladorSAT& s) { return s.ExtrairLogs(numeroSessao, Texto(codigoDeAtivacao)); });
}

// Takes the same arguments as EnviarDadosVenda but has its own prefix, so a failure gives 09099
// instead of 06099.
LV_EXPORTA const char* TesteFimAFim(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda) {
  return Chamar(numeroSessao, 9, [&](EmuladorSAT& s) {
    return s.TesteFimAFim(numeroSessao, Texto(codigoDeAtivacao), Texto(dadosVenda));
  });
}

// Both copies of the new code are passed on as they came; they are not compared here.
LV_EXPORTA const char* TrocarCodigoDeAtivacao(int numeroSessao, const char* codigoDeAtivacaoOuEmergencia, int opcao,
                                              const char* novoCodigo, const char* confNovoCodigo) {
  return Chamar(numeroSessao, 18, [&](EmuladorSAT& s) {
    return s.TrocarCodigoDeAtivacao(numeroSessao, Texto(codigoDeAtivacaoOuEmergencia), opcao, Texto(novoCodigo),
                                    Texto(confNovoCodigo));
  });
}

// The exports have the types the SAT component binds.
namespace sl = platform::satlib;
// These checks stop the build when a parameter or return type drifts from the pointer type the
// caller uses. A symbol found by name carries no type, so a mismatch would otherwise show only at
// run time.
static_assert(std::is_same_v<decltype(&AssociarAssinatura), sl::FnAssociarAssinatura>);
static_assert(std::is_same_v<decltype(&AtivarSAT), sl::FnAtivarSAT>);
// BloquearSAT is the one checked among the exports that take a session and a code. The others of
// that shape have no check of their own, so change their parameters together.
static_assert(std::is_same_v<decltype(&BloquearSAT), sl::FnComCodigo>);
static_assert(std::is_same_v<decltype(&CancelarUltimaVenda), sl::FnCancelarUltimaVenda>);
static_assert(std::is_same_v<decltype(&EnviarDadosVenda), sl::FnComTexto>);
static_assert(std::is_same_v<decltype(&ConsultarNumeroSessao), sl::FnConsultarNumeroSessao>);
static_assert(std::is_same_v<decltype(&ConsultarSAT), sl::FnConsultarSAT>);
static_assert(std::is_same_v<decltype(&TrocarCodigoDeAtivacao), sl::FnTrocarCodigoDeAtivacao>);
