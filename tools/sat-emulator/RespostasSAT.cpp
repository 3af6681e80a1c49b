// Return codes of the emulated device and the official error tables.
#include "tools/sat-emulator/RespostasSAT.h"

#include <libxml/tree.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "platform/rtl/Files.h"
#include "tools/sat-emulator/XmlEmulador.h"

namespace satemulador {

// The command fills the thousands and `final` the last three digits: EnviarDadosVenda with 10
// gives 6 * 1000 + 10 = 6010, and AssociarAssinatura with 3 gives 13003. `final` must stay below
// 1000, or it would spill into the command's digits.
int CodigoDe(Comando c, int final) { return static_cast<int>(c) * 1000 + final; }

// Commands below 10 need the leading zero: 6000 becomes "06000", while 13000 is already five
// digits. The buffer holds a 32-bit int of any value, sign included.
std::string Codigo5(int codigo) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%05d", codigo);
  return buf;
}

// Looks for the exact code first and falls back to the finals that commands have in common, so the
// map needs only the codes with a text of their own.
std::string MensagemRetorno(int codigo) {
  static const std::map<int, std::string> mensagens = {
      {4000, "Ativado corretamente"},
      {4001, "Erro na criação do certificado"},
      {4002, "SEFAZ não reconhece este SAT (CNPJ inválido)"},
      {4003, "SAT já ativado"},
      {4004, "SAT com uso cessado"},
      {4005, "Erro de comunicação com a SEFAZ"},
      {5000, "Certificado transmitido com sucesso"},
      {5002, "Certificado inválido"},
      {6000, "Emitido com sucesso + conteúdo notas."},
      {6002, "SAT ainda não ativado."},
      {6003, "SAT não vinculado ao AC"},
      {6004, "Vinculação do AC não confere"},
      {6005, "Tamanho do CF-e-SAT superior a 1.500KB"},
      {6006, "SAT bloqueado pelo contribuinte"},
      {6007, "SAT bloqueado pela SEFAZ"},
      {6008, "SAT bloqueado por falta de comunicação"},
      {6009, "SAT bloqueado, código de ativação incorreto"},
      {6010, "Erro de validação do conteúdo."},
      {7000, "Cupom cancelado com sucesso + conteúdo CF-e-SAT cancelado."},
      {7002, "Cupom inválido."},
      {7003, "SAT bloqueado pelo contribuinte"},
      {7004, "SAT bloqueado pela SEFAZ"},
      {7005, "SAT bloqueado por falta de comunicação"},
      {7006, "SAT temporariamente bloqueado. Número de tentativas ultrapassado"},
      {7007, "Erro de validação do conteúdo."},
      {8000, "SAT em operação."},
      {9000, "Emitido com sucesso"},
      {9002, "SAT ainda não ativado."},
      {10000, "Resposta com Sucesso."},
      {11002, "SAT ainda não ativado."},
      {11003, "Sessão não existe."},
      {12000, "Rede Configurada com Sucesso."},
      {12002, "Dados de configuração da rede inválidos."},
      {13000, "Assinatura do AC Registrada"},
      {13003, "Erro na vinculação do AC: CNPJ do contribuinte não confere."},
      {13004, "Assinatura do AC inválida."},
      {14000, "Software Atualizado com Sucesso."},
      {15000, "Transferência completa"},
      {16000, "Equipamento SAT bloqueado com sucesso."},
      {16002, "Equipamento SAT já está bloqueado."},
      {17000, "Equipamento SAT desbloqueado com sucesso."},
      {17002, "SAT bloqueado pela SEFAZ."},
      {17003, "Equipamento SAT não está bloqueado."},
      {18000, "Código de ativação alterado com sucesso."},
      {18002, "Confirmação do novo código de ativação não confere."},
  };
  // The exact entry has to win over the shared finals: 4001 is a certificate error, although final
  // 001 elsewhere means an invalid activation code.
  const auto it = mensagens.find(codigo);
  if (it != mensagens.end()) return it->second;
  // The remainder drops the command: 6001 gives 1 and 11097 gives 97. A code such as 5003, in
  // neither place, becomes "Retorno 05003 do SAT."
  switch (codigo % 1000) {
    case 1:
      return "Código de ativação inválido.";
    case 97:
      return "Sessão já existe.";
    case 98:
      return "SAT em processamento. Tente novamente.";
    case 99:
      return "Erro desconhecido.";
    default:
      return "Retorno " + Codigo5(codigo) + " do SAT.";
  }
}

// Loads a table on first request and afterwards answers from memory, so a file changed on disk is
// not seen again by the same process. The reference stays usable after the lock is released,
// because entries are never removed or changed and a std::map does not move its elements on
// insertion.
const std::map<int, std::string>& TabelaErros(const std::string& pastaSchemas, int versao) {
  static std::mutex trava;
  static std::map<std::string, std::map<int, std::string>> tabelas;
  // The path is also the cache key, so the same version in two folders makes two tables. Version 8
  // gives "tabela_erros_alertas_v0.08.xml".
  const std::string arquivo = pastaSchemas + "/tabela_erros_alertas_v0.0" + std::to_string(versao) + ".xml";
  // Held through reading and parsing too, so two threads asking for the same file at once do not
  // both load it.
  std::lock_guard<std::mutex> guarda(trava);
  const auto it = tabelas.find(arquivo);
  if (it != tabelas.end()) return it->second;
  std::string texto;
  // Both failures throw before anything is stored, so the next call tries the file again.
  if (!platform::rtl::LoadFileBytes(arquivo, texto)) throw std::runtime_error("tabela de erros não encontrada: " + arquivo);
  std::string erro;
  xml::Documento doc = xml::Ler(texto, erro);
  if (!doc) throw std::runtime_error("tabela de erros ilegível: " + arquivo + ": " + erro);
  std::map<int, std::string> tabela;
  for (xmlNode* n = xmlDocGetRootElement(doc.get())->children; n != nullptr; n = n->next) {
    const std::string nome = n->type == XML_ELEMENT_NODE ? reinterpret_cast<const char*>(n->name) : "";
    // Takes only elements named "cod" plus four characters, which become the key: "cod1234" is
    // stored under 1234. Text nodes and comments have an empty `nome` and are skipped; a repeated
    // code keeps the last text.
    if (nome.size() == 7 && nome.rfind("cod", 0) == 0) tabela[std::stoi(nome.substr(3))] = xml::Texto(n);
  }
  return tabelas[arquivo] = std::move(tabela);
}

}  // namespace satemulador
