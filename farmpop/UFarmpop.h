// The Farmácia Popular component: one subsidised sale authorised against the service (pre-request,
// confirmation of the authorisation, confirmation of receipt with the linked receipt, reversal,
// search), each answer in the properties and as a tagged answer text.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "farmpop/ServicoSolicitacaoWS.h"
#include "platform/data/ClientDataSet.h"

namespace farmpop {

enum class TStatusFarmPop { stIdle, stRetorno, stConfirmaAut, stConfirmaRec, stPre, stEstorno, stVinculado };

// The value of a tag of a tagged answer text: what stands after the first "[<" + tag + "=" up to the
// first "=" + tag + ">]" after it; empty when either marker is missing.
std::string LerTag(const std::string& tag, const std::string& texto);

class TFarmpop {
 public:
  TFarmpop();
  ~TFarmpop();
  TFarmpop(const TFarmpop&) = delete;
  TFarmpop& operator=(const TFarmpop&) = delete;

  std::string Usuario, Senha;             // the pharmacy's user and password with the service
  std::string Vendedor, SenhaVendedor;    // the salesperson's
  std::string NrSoliti;                   // request number; after a reversal, the reversal number
  std::string CpfSoliti;
  std::string CrmMedico, UfCrm;
  std::string CnpjFarm;
  std::string NomeSoliti;                 // from the confirmation answer
  std::string MsgPreSolit;                // free text; no operation sends it
  std::string CodRetPre;                  // the last answer code
  std::string NuAutorizacao;
  std::string Nrcupom;                    // the sale's fiscal receipt number
  std::string EmissaoReceita;             // prescription date, short date format
  std::string MensagemRetorno;
  std::string StatusConfirma;
  std::string DataINI, DataFIM;           // search period, short dates
  bool Homologacao = false;
  TStatusFarmPop Status() const { return status_; }
  std::string VinculadoTXT;               // file that receives the linked receipt
  std::string PathGbs;                    // absolute folder of the station-identity program
  std::function<void(TFarmpop& sender)> OnStatusChange;

  // The deployment's settings of the service and of the station-identity program.
  std::string HostProducao, HostHomologacao;
  int Porta = 9443;
  std::string NameSpace;
  std::string ArquivoCA;                  // authorities of the server's certificate (empty: the system's)
  int TimeOut = 30000;                    // milliseconds per call
  std::string ProgramaGbs = "gbasmsb.exe";
  int TempoLimiteGbs = 15000;             // milliseconds the program may take

  // Where fPesquisa shows each of its message boxes (the devices module sets MostraMensagem).
  std::function<void(const std::string& texto)> OnMensagem;

  // One row per medicine.
  platform::data::TClientDataSet CdsTmpProd;

  void InserirProd(int Par_CodProd, const std::string& Par_Prod, const std::string& Par_CodBarras,
                   const std::string& Par_QtPrescr, const std::string& Par_QtSoliti, double Par_VlrVda,
                   double Par_VlrMs, double Par_VlrPaci, const std::string& Par_UnAPres, const std::string& Par_Icms,
                   const std::string& Par_QtAutoriza, double Par_QtDevolvida);
  std::string PreSoliticao();
  std::string ConfirmaPreAutoriza();
  std::string fConfirmaRec();
  std::string fEstorno();
  std::string fPesquisa();
  void SetStatus(TStatusFarmPop stNewStatus);

  // Runs the station-identity program and gives its trimmed output (empty when it printed nothing).
  std::string LerDnaEstacao();

 private:
  void CriaServico();
  void LiberaServico();
  // Creates the proxy, sets the call's status and runs the call; on failure the status goes back to
  // stIdle (the pre-request keeps stPre) and the proxy is released before the error goes on.
  template <class F>
  void Chama(TStatusFarmPop estado, F&& chamada);
  void Credenciais(bool semBrancos);
  void MontaMedicamentosAutorizados();
  void MontaMedicamentosEstorno();
  void MontaRecebimento();

  TStatusFarmPop status_ = TStatusFarmPop::stIdle;
  std::unique_ptr<ServicoSolicitacaoWS> servico_;
  UsuarioFarmaciaDTO usuario_;
  SolicitacaoDTO solicitacao_;
  AutorizacaoDTO autorizacao_;
  ConfirmacaoDTO confirmacao_;
  ConfirmacaoAutorizacaoDTO confirmacaoAut_;
  RecebimentoDTO recebimento_;
  ConfirmacaoRecebimentoDTO confirmacaoRec_;
  EstornoDTO estorno_;
  ConfirmacaoEstornoDTO confirmacaoEst_;
  PesquisaDTO pesquisa_;
  RetornoPesquisaDTO retornoPesquisa_;
  ArrayOfMedicamentoDTO medicamentos_;  // the current medicine list
};

}  // namespace farmpop
