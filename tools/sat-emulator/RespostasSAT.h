// The texts the emulated device answers with: its return codes (five digits, "06000") and their
// messages, and the official table of rejection and alert codes of each layout version.
#pragma once

#include <map>
#include <string>

namespace satemulador {

// The first two digits of every return code of a command.
enum class Comando {
  AtivarSAT = 4, ComunicarCertificadoICPBRASIL = 5, EnviarDadosVenda = 6, CancelarUltimaVenda = 7,
  ConsultarSAT = 8, TesteFimAFim = 9, ConsultarStatusOperacional = 10, ConsultarNumeroSessao = 11,
  ConfigurarInterfaceDeRede = 12, AssociarAssinatura = 13, AtualizarSoftwareSAT = 14, ExtrairLogs = 15,
  BloquearSAT = 16, DesbloquearSAT = 17, TrocarCodigoDeAtivacao = 18
};

// The command's code of that final (000 success, 001 invalid activation code, 097 session used,
// 098 busy, 099 unknown error; the others as the command defines them).
int CodigoDe(Comando c, int final);
// Five digits, as the device writes them.
std::string Codigo5(int codigo);
// The device's message of a return code; an unlisted code gets a neutral text.
std::string MensagemRetorno(int codigo);

// Code -> text of tabela_erros_alertas_v0.0<versao>.xml in the schemas folder (read once per
// file). Raises std::runtime_error when the file cannot be read.
const std::map<int, std::string>& TabelaErros(const std::string& pastaSchemas, int versao);

}  // namespace satemulador
