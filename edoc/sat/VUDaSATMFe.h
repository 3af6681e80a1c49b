// The MF-e back-end: every SAT command goes to the state's Integrador as a command of its "MF-e"
// component, and the payment-validator messages run inside the SAT command frame, so that both
// share the SAT session number, the busy flag and the SAT log.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "edoc/frame/IntegradorVFPe.h"
#include "edoc/sat/VUDaSATClass.h"

namespace edoc::sat {

// An XML document as one CDATA value of a command: the whitespace between tags taken out, text
// and attribute values kept as they are (a line break inside them written as a character
// reference, a character the command file's code page cannot hold as well), then
// "<![CDATA[" + text + fim. Raises EVUDaSATErro when the text holds "]]>".
std::string BlocoXMLMFe(std::string_view xml, std::string_view fim = "]]>");

class TVUDaSATMFe_integrador_XML : public TVUDaSATClass {
 public:
  // Takes over the owner's Integrador's session and log handlers (raises EVUDaSATErro
  // "Componente VUZuDezerarezi não atribuido a VUDaSAT" when the owner has none).
  explicit TVUDaSATMFe_integrador_XML(TVUDaSAT* AOwner);
  // Gives the Integrador its handlers back.
  ~TVUDaSATMFe_integrador_XML() override;

  // No library.
  void LoadDLLFunctions() override {}
  void LiberarDLL() override {}

  std::string AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs) override;
  std::string AtivarSAT(int subComando, const std::string& CNPJ, int cUF) override;
  std::string AtualizarSoftwareSAT() override;
  std::string BloquearSAT() override;
  // The key goes as its digits only ("CFe" + 44 digits sends the 44 digits).
  std::string CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento) override;
  std::string ComunicarCertificadoICPBRASIL(const std::string& certificado) override;
  std::string ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao) override;
  std::string ConsultarNumeroSessao(int cNumeroDeSessao) override;
  std::string ConsultarSAT() override;
  std::string ConsultarStatusOperacional() override;
  std::string DesbloquearSAT() override;
  std::string EnviarDadosVenda(const std::string& dadosVenda) override;
  std::string ExtrairLogs() override;
  std::string TesteFimAFim(const std::string& dadosVenda) override;
  // An empty current code sends the configured activation code; the new code goes twice.
  std::string TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                     const std::string& novoCodigo) override;

  // Payment-validator messages under a SAT session of their own; the caller owns the answer.
  std::unique_ptr<frame::TRespostaPagamento> EnviarPagamento(frame::TEnviarPagamento& Pagamento);
  std::unique_ptr<frame::TRespostaStatusPagamento> EnviarStatusPagamento(frame::TStatusPagamento& StatusPagamento);
  std::unique_ptr<frame::TRespostaVerificarStatusValidador> VerificarStatusValidador(
      frame::TVerificarStatusValidador& AVerificarStatusValidador);
  std::unique_ptr<frame::TRetornoRespostaFiscal> RespostaFiscal(frame::TRespostaFiscal& ARespostaFiscal);

 private:
  using Parametro = std::pair<std::string, std::string>;
  // One command of the "MF-e" component with the session number first and then these.
  std::string Enviar(const std::string& metodo, std::initializer_list<Parametro> parametros);
  template <class Resposta>
  std::unique_ptr<Resposta> Pagamento(const std::string& operacao, const std::function<std::unique_ptr<Resposta>()>& envio);

  frame::TVUZuDezerarezi& FIntegrador;
  std::function<void(int&)> FOldOnGetNumeroSessao;
  std::function<void(const std::string&, bool&)> FOldOnGravarLog;
};

}  // namespace edoc::sat
