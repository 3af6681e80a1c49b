// The library back-ends: the vendor's exports bound by name and called with 8-bit texts.
#include "edoc/sat/VUDaSATDinamico.h"

#include "edoc/sat/TVUDaSAT.h"

namespace edoc::sat {

using platform::satlib::CopiarResposta;

// Each SAT command becomes a call through a function pointer bound from the vendor library that
// the owner's settings name. LoadDLLFunctions fills the pointers, the commands fetch theirs
// through Exportada, which refuses a null one, and CopiarResposta turns the library's answer into
// a std::string. Session number and activation code are asked of the owner at every call, so a
// changed setting applies to the next command. Loading has to come before the first command, and
// LiberarDLL returns the object to the unloaded state.
TVUDaSATDinamico::TVUDaSATDinamico(TVUDaSAT* AOwner, const char* modelo) : TVUDaSATClass(AOwner) {
  fpModeloStr = modelo;
}

// The qualified call states which LiberarDLL runs: during destruction a virtual call would not
// reach a more derived override anyway.
TVUDaSATDinamico::~TVUDaSATDinamico() { TVUDaSATDinamico::LiberarDLL(); }

namespace {

// CarregarFuncaoDLL works on a void*, so the typed pointer travels through a local one and is cast
// back. If the binding raises, the assignment back is skipped and f keeps its old value.
template <class Fn>
void Carregar(TVUDaSATClass& sat, const char* nome, Fn& f) {
  // The current value goes in, not null, because CarregarFuncaoDLL leaves a bound pointer alone; a
  // repeated load therefore only fills the gaps.
  void* p = reinterpret_cast<void*>(f);
  sat.CarregarFuncaoDLL(nome, p);
  f = reinterpret_cast<Fn>(p);
}

}  // namespace

// A raise leaves the load half done: if "BloquearSAT" is missing on a first load, the three
// pointers before it stay bound and the others stay null.
void TVUDaSATDinamico::LoadDLLFunctions() {
  Carregar(*this, "AssociarAssinatura", xSAT_AssociarAssinatura);
  Carregar(*this, "AtivarSAT", xSAT_AtivarSAT);
  Carregar(*this, "AtualizarSoftwareSAT", xSAT_AtualizarSoftwareSAT);
  Carregar(*this, "BloquearSAT", xSAT_BloquearSAT);
  Carregar(*this, "CancelarUltimaVenda", xSAT_CancelarUltimaVenda);
  Carregar(*this, "ComunicarCertificadoICPBRASIL", xSAT_ComunicarCertificadoICPBRASIL);
  Carregar(*this, "ConfigurarInterfaceDeRede", xSAT_ConfigurarInterfaceDeRede);
  Carregar(*this, "ConsultarNumeroSessao", xSAT_ConsultarNumeroSessao);
  Carregar(*this, "ConsultarSAT", xSAT_ConsultarSAT);
  Carregar(*this, "ConsultarStatusOperacional", xSAT_ConsultarStatusOperacional);
  Carregar(*this, "DesbloquearSAT", xSAT_DesbloquearSAT);
  Carregar(*this, "EnviarDadosVenda", xSAT_EnviarDadosVenda);
  Carregar(*this, "ExtrairLogs", xSAT_ExtrairLogs);
  Carregar(*this, "TesteFimAFim", xSAT_TesteFimAFim);
  Carregar(*this, "TrocarCodigoDeAtivacao", xSAT_TrocarCodigoDeAtivacao);
}

void TVUDaSATDinamico::LiberarDLL() {
  TVUDaSATClass::LiberarDLL();
  // The addresses belong to the library just unloaded. Left in place they would pass the null test
  // in Exportada, and a later load would skip them as already bound.
  xSAT_AssociarAssinatura = nullptr;
  xSAT_AtivarSAT = nullptr;
  xSAT_AtualizarSoftwareSAT = nullptr;
  xSAT_BloquearSAT = nullptr;
  xSAT_CancelarUltimaVenda = nullptr;
  xSAT_ComunicarCertificadoICPBRASIL = nullptr;
  xSAT_ConfigurarInterfaceDeRede = nullptr;
  xSAT_ConsultarNumeroSessao = nullptr;
  xSAT_ConsultarSAT = nullptr;
  xSAT_ConsultarStatusOperacional = nullptr;
  xSAT_DesbloquearSAT = nullptr;
  xSAT_EnviarDadosVenda = nullptr;
  xSAT_ExtrairLogs = nullptr;
  xSAT_TesteFimAFim = nullptr;
  xSAT_TrocarCodigoDeAtivacao = nullptr;
}

template <class Fn>
Fn TVUDaSATDinamico::Exportada(Fn f, const char* nome) {
  // A null pointer means that the load never ran, stopped at an earlier export, or was undone by
  // LiberarDLL.
  if (f == nullptr) throw EVUDaSATErro(std::string("Função ") + nome + " não carregada da biblioteca do SAT");
  return f;
}

std::string TVUDaSATDinamico::AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs) {
  // The string returned by codigoDeAtivacao() is a temporary that lives until the whole expression
  // ends, so its c_str() stays valid during the library call. Exportada is evaluated before the
  // arguments.
  return CopiarResposta(Exportada(xSAT_AssociarAssinatura, "AssociarAssinatura")(
      numeroSessao(), codigoDeAtivacao().c_str(), CNPJvalue.c_str(), assinaturaCNPJs.c_str()));
}

std::string TVUDaSATDinamico::AtivarSAT(int subComando, const std::string& CNPJ, int cUF) {
  return CopiarResposta(Exportada(xSAT_AtivarSAT, "AtivarSAT")(numeroSessao(), subComando,
                                                               codigoDeAtivacao().c_str(), CNPJ.c_str(), cUF));
}

std::string TVUDaSATDinamico::AtualizarSoftwareSAT() {
  return CopiarResposta(
      Exportada(xSAT_AtualizarSoftwareSAT, "AtualizarSoftwareSAT")(numeroSessao(), codigoDeAtivacao().c_str()));
}

std::string TVUDaSATDinamico::BloquearSAT() {
  return CopiarResposta(Exportada(xSAT_BloquearSAT, "BloquearSAT")(numeroSessao(), codigoDeAtivacao().c_str()));
}

std::string TVUDaSATDinamico::CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento) {
  return CopiarResposta(Exportada(xSAT_CancelarUltimaVenda, "CancelarUltimaVenda")(
      numeroSessao(), codigoDeAtivacao().c_str(), chave.c_str(), dadosCancelamento.c_str()));
}

std::string TVUDaSATDinamico::ComunicarCertificadoICPBRASIL(const std::string& certificado) {
  return CopiarResposta(Exportada(xSAT_ComunicarCertificadoICPBRASIL, "ComunicarCertificadoICPBRASIL")(
      numeroSessao(), codigoDeAtivacao().c_str(), certificado.c_str()));
}

std::string TVUDaSATDinamico::ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao) {
  return CopiarResposta(Exportada(xSAT_ConfigurarInterfaceDeRede, "ConfigurarInterfaceDeRede")(
      numeroSessao(), codigoDeAtivacao().c_str(), dadosConfiguracao.c_str()));
}

std::string TVUDaSATDinamico::ConsultarNumeroSessao(int cNumeroDeSessao) {
  // Two session numbers go out: the first is this command's own, the last is the one being asked
  // about.
  return CopiarResposta(Exportada(xSAT_ConsultarNumeroSessao, "ConsultarNumeroSessao")(
      numeroSessao(), codigoDeAtivacao().c_str(), cNumeroDeSessao));
}

std::string TVUDaSATDinamico::ConsultarSAT() {
  // This export takes no activation code, only the session number.
  return CopiarResposta(Exportada(xSAT_ConsultarSAT, "ConsultarSAT")(numeroSessao()));
}

std::string TVUDaSATDinamico::ConsultarStatusOperacional() {
  return CopiarResposta(Exportada(xSAT_ConsultarStatusOperacional, "ConsultarStatusOperacional")(
      numeroSessao(), codigoDeAtivacao().c_str()));
}

std::string TVUDaSATDinamico::DesbloquearSAT() {
  return CopiarResposta(
      Exportada(xSAT_DesbloquearSAT, "DesbloquearSAT")(numeroSessao(), codigoDeAtivacao().c_str()));
}

std::string TVUDaSATDinamico::EnviarDadosVenda(const std::string& dadosVenda) {
  return CopiarResposta(Exportada(xSAT_EnviarDadosVenda, "EnviarDadosVenda")(
      numeroSessao(), codigoDeAtivacao().c_str(), dadosVenda.c_str()));
}

std::string TVUDaSATDinamico::ExtrairLogs() {
  return CopiarResposta(Exportada(xSAT_ExtrairLogs, "ExtrairLogs")(numeroSessao(), codigoDeAtivacao().c_str()));
}

std::string TVUDaSATDinamico::TesteFimAFim(const std::string& dadosVenda) {
  return CopiarResposta(Exportada(xSAT_TesteFimAFim, "TesteFimAFim")(numeroSessao(), codigoDeAtivacao().c_str(),
                                                                     dadosVenda.c_str()));
}

std::string TVUDaSATDinamico::TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                                    const std::string& novoCodigo) {
  // Both branches yield a string of its own, so atual keeps the text alive for the call below.
  const std::string atual = codigoDeAtivacaoOuEmergencia.empty() ? codigoDeAtivacao() : codigoDeAtivacaoOuEmergencia;
  // The second novoCodigo fills the confirmation argument, so the two always match here; comparing
  // what an operator typed twice is up to the caller.
  return CopiarResposta(Exportada(xSAT_TrocarCodigoDeAtivacao, "TrocarCodigoDeAtivacao")(
      numeroSessao(), atual.c_str(), opcao, novoCodigo.c_str(), novoCodigo.c_str()));
}

}  // namespace edoc::sat
