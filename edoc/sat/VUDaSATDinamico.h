// The back-ends that call a SAT vendor's library: its fifteen exports bound at Inicializar and
// called with the owner's session number and activation code. The two models differ only in the
// calling convention the vendor built with, which this platform does not tell apart, so they
// share one implementation and keep their own model labels.
#pragma once

#include <string>

#include "edoc/sat/VUDaSATClass.h"

namespace edoc::sat {

class TVUDaSATDinamico : public TVUDaSATClass {
 public:
  ~TVUDaSATDinamico() override;

  // Binds the fifteen exports in the order of the commands; the first one missing raises.
  void LoadDLLFunctions() override;
  // Unloads the library and forgets every export.
  void LiberarDLL() override;

  std::string AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs) override;
  std::string AtivarSAT(int subComando, const std::string& CNPJ, int cUF) override;
  std::string AtualizarSoftwareSAT() override;
  std::string BloquearSAT() override;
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

 protected:
  TVUDaSATDinamico(TVUDaSAT* AOwner, const char* modelo);

 private:
  platform::satlib::FnAssociarAssinatura xSAT_AssociarAssinatura = nullptr;
  platform::satlib::FnAtivarSAT xSAT_AtivarSAT = nullptr;
  platform::satlib::FnComCodigo xSAT_AtualizarSoftwareSAT = nullptr;
  platform::satlib::FnComCodigo xSAT_BloquearSAT = nullptr;
  platform::satlib::FnCancelarUltimaVenda xSAT_CancelarUltimaVenda = nullptr;
  platform::satlib::FnComTexto xSAT_ComunicarCertificadoICPBRASIL = nullptr;
  platform::satlib::FnComTexto xSAT_ConfigurarInterfaceDeRede = nullptr;
  platform::satlib::FnConsultarNumeroSessao xSAT_ConsultarNumeroSessao = nullptr;
  platform::satlib::FnConsultarSAT xSAT_ConsultarSAT = nullptr;
  platform::satlib::FnComCodigo xSAT_ConsultarStatusOperacional = nullptr;
  platform::satlib::FnComCodigo xSAT_DesbloquearSAT = nullptr;
  platform::satlib::FnComTexto xSAT_EnviarDadosVenda = nullptr;
  platform::satlib::FnComCodigo xSAT_ExtrairLogs = nullptr;
  platform::satlib::FnComTexto xSAT_TesteFimAFim = nullptr;
  platform::satlib::FnTrocarCodigoDeAtivacao xSAT_TrocarCodigoDeAtivacao = nullptr;

  // The bound export, or EVUDaSATErro when the back-end was not initialised.
  template <class Fn>
  Fn Exportada(Fn f, const char* nome);
};

// Model label "Emulador_SAT_Dinamico_cdecl".
class TVUDaSATDinamico_cdecl : public TVUDaSATDinamico {
 public:
  explicit TVUDaSATDinamico_cdecl(TVUDaSAT* AOwner) : TVUDaSATDinamico(AOwner, "Emulador_SAT_Dinamico_cdecl") {}
};

// Model label "Emulador_SAT_Dinamico".
class TVUDaSATDinamico_stdcall : public TVUDaSATDinamico {
 public:
  explicit TVUDaSATDinamico_stdcall(TVUDaSAT* AOwner) : TVUDaSATDinamico(AOwner, "Emulador_SAT_Dinamico") {}
};

}  // namespace edoc::sat
