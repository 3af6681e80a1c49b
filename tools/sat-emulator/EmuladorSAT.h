// The emulated SAT device: the fifteen commands answered as a device answers them ("|"-separated
// texts with five-digit codes), its state kept in a folder and written atomically after each
// command (activation, association, numbering, last sale, blocking, network, the answer of every
// session), the folder locked while a command runs. A control file in the folder asks for the
// next answers, one line per command:
//   codigo NNNNN       answer that return code and do nothing
//   erro NNNN          refuse the content with that code of the official table
//   ocupada            answer "SAT em processamento" and do nothing
//   malformada         do the command; the answer's fields from the sixth on are not Base64
//   atrasada           do the command; answer with the previous session's answer
//   perdida            do the command; answer nothing (a null answer)
//   tipoLan TEXTO      the operational status answers that network type
//   morrer apos-numeracao | morrer apos-registro
//                      a sale stops the process after it is numbered / after it is recorded
// A session that took a sale or a cancellation never takes a second one ("Sessão já existe");
// ConsultarNumeroSessao answers what any recorded session was answered.
#pragma once

#include <string>
#include <string_view>

namespace satemulador {

struct Configuracao {
  std::string pastaEstado;
  std::string pastaSchemas;
  // PEM file with the device's key and certificate; empty: the device makes its own at
  // activation, in the state folder.
  std::string arquivoCertificado;

  // From the environment: LUMIVENDO_SAT_EMULADOR (state folder; default the folder SATEmulador
  // below the root), LUMIVENDO_SAT_EMULADOR_SCHEMAS (default the schemas the build was
  // configured with) and LUMIVENDO_SAT_EMULADOR_CERTIFICADO.
  static Configuracao DoAmbiente();
};

// One answer; `nula` is a command done but never answered.
struct Resposta {
  std::string texto;
  bool nula = false;
};

// The answer of a command that failed inside the device (its code XX099, "Erro desconhecido"),
// where XX is the command's code (6 for EnviarDadosVenda, as the device numbers them).
std::string RespostaErroDesconhecido(int sessao, int comando, std::string_view detalhe);

class EmuladorSAT {
 public:
  explicit EmuladorSAT(Configuracao configuracao);

  Resposta AssociarAssinatura(int sessao, std::string_view codigo, std::string_view CNPJvalue,
                              std::string_view assinaturaCNPJs);
  Resposta AtivarSAT(int sessao, int subComando, std::string_view codigo, std::string_view CNPJ, int cUF);
  Resposta AtualizarSoftwareSAT(int sessao, std::string_view codigo);
  Resposta BloquearSAT(int sessao, std::string_view codigo);
  Resposta CancelarUltimaVenda(int sessao, std::string_view codigo, std::string_view chave,
                               std::string_view dadosCancelamento);
  Resposta ComunicarCertificadoICPBRASIL(int sessao, std::string_view codigo, std::string_view certificado);
  Resposta ConfigurarInterfaceDeRede(int sessao, std::string_view codigo, std::string_view dadosConfiguracao);
  Resposta ConsultarNumeroSessao(int sessao, std::string_view codigo, int cNumeroDeSessao);
  Resposta ConsultarSAT(int sessao);
  Resposta ConsultarStatusOperacional(int sessao, std::string_view codigo);
  Resposta DesbloquearSAT(int sessao, std::string_view codigo);
  Resposta EnviarDadosVenda(int sessao, std::string_view codigo, std::string_view dadosVenda);
  Resposta ExtrairLogs(int sessao, std::string_view codigo);
  Resposta TesteFimAFim(int sessao, std::string_view codigo, std::string_view dadosVenda);
  Resposta TrocarCodigoDeAtivacao(int sessao, std::string_view codigoDeAtivacaoOuEmergencia, int opcao,
                                  std::string_view novoCodigo, std::string_view confNovoCodigo);

 private:
  Configuracao config_;
};

}  // namespace satemulador
