// The Farmácia Popular service's answers over hostile text: each operation's answer is read or
// refused with the client's own error (EFarmpopErro, or EFarmpopFalha for a SOAP fault); so are
// the date-times it carries.
#include <cstdint>
#include <string>

#include "farmpop/ServicoSolicitacaoWS.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace farmpop;

namespace {

template <class Resposta>
void Ler(const char* operacao, const std::string& xml) {
  try {
    LerResposta<Resposta>(operacao, xml);
  } catch (const EFarmpopErro&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string texto(reinterpret_cast<const char*>(data), size);
  Ler<AutorizacaoDTO>("executarSolicitacao", texto);
  Ler<ConfirmacaoAutorizacaoDTO>("confirmarAutorizacao", texto);
  Ler<ConfirmacaoRecebimentoDTO>("confirmarRecebimento", texto);
  Ler<RetornoPesquisaDTO>("pesquisarAutorizacoes", texto);
  Ler<ConfirmacaoEstornoDTO>("executarEstorno", texto);
  try {
    ParseXSDateTime(texto);
  } catch (const EFarmpopErro&) {
  }
  return 0;
}
