// The Integrador's answers over hostile text: the answer header and the VFP-e answers read
// without failing, and the masking of secrets for the log and the backups never fails and finds
// nothing more when it is run again on its own output (a secret it missed would be masked then).
#include <cstdint>
#include <string>

#include "edoc/frame/IntegradorSeguranca.h"
#include "edoc/frame/IntegradorVFPe.h"
#include "edoc/frame/TVUZuDezerarezi.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace edoc::frame;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string texto(reinterpret_cast<const char*>(data), size);

  TIntegradorResposta resposta;
  resposta.LerResposta(texto);
  TRespostaPagamento pagamento;
  pagamento.SetXML(texto);
  TRespostaStatusPagamento status;
  status.SetXML(texto);
  TRespostaVerificarStatusValidador validador;
  validador.SetXML(texto);
  TRetornoRespostaFiscal fiscal;
  fiscal.SetXML(texto);

  const std::string mascarado = MascararSegredosIntegrador(texto);
  FUZZ_CHECK(MascararSegredosIntegrador(mascarado) == mascarado);
  return 0;
}
