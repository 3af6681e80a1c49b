/*
 * Reverses the withdrawal or supply selected in the till search. The checks come first, then a
 * supervisor's release and a confirmation, then one transaction that logs, calls the receivables
 * procedure and deletes the movement. What the transaction needs from the search is read into
 * locals beforehand, and the search runs again only after the commit.
 */
#include "till/EstornaCaixa.h"

#include <exception>
#include <string>

#include "foundation/Tdma.h"
#include "foundation/Tdmp.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DbError.h"
#include "platform/rtl/DateUtils.h"
#include "sale/ApoioVenda.h"
#include "till/PesquisaCaixas.h"
#include "till/core/Tdmr.h"

namespace till {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;

namespace {

constexpr const char* kNaoAutorizada = "Operação não Autorização";

// Runs the shared receivables query for one document under the logged user. It catches nothing, so
// a failure reaches EstornaCaixa and undoes the transaction around it.
void ProcedimentoReceber(const std::string& documento, const std::string& tipo) {
  data::TSQLQuery& q = core::dmr->qrAEC_Receber;
  q.Close();
  q.ParamByName("REC_DOC").SetAsString(documento);
  q.ParamByName("USU_CODIGO").SetAsInteger(dma->Usu_CodigoI);
  q.ParamByName("TIPO").SetAsString(tipo);
  q.ExecSQL();
}

}  // namespace

void EstornaCaixa() {
  foundation::TfPrincipal& tela = sale::Tela();
  if (!tela.VerificaCaixa("V")) return;
  data::TClientDataSet& pesquisa = foundation::dmp->cdsPesqCaix;
  if (!uf::ValidaRegistros(pesquisa)) return;
  std::string tipoDoc = pesquisa.FieldByName("CXA_TIPODOC").AsString();
  if (tipoDoc != "S" && tipoDoc != "E") return;
  if (dma->loj_perfil103 == "S") {
    sale::Mensagem("PDV configurado somente para venda");
    tela.LimpaEntrada();
    return;
  }

  // The release answers through this shared flag, so it is cleared first; a yes left by an earlier
  // release would pass as this one.
  dma->lResposta = false;
  sale::LiberaDireito("Autorização para estorno", "Autorização para estorno", "Informe sua senha: ", 166);
  if (!dma->lResposta) {
    sale::Mensagem(kNaoAutorizada);
    return;
  }
  sale::Mensagem("Estorna", "Confirma ? <enter>sim <esc>não ? ");
  if (uf::MostraDialogo("Estorna ?", 3, 3, 0) != 6) {
    sale::Mensagem(kNaoAutorizada);
    return;
  }

  int numero = pesquisa.FieldByName("CXA_NUMERO").AsInteger();
  std::string documento = pesquisa.FieldByName("CXA_DOC").AsString();
  std::string anterior = pesquisa.FieldByName("CXA_DOC_ANT").AsString();
  double valor = pesquisa.FieldByName("CXA_VALORPAGO").AsCurrency().ToDouble();
  // The releasing user is the users list's current row after the release.
  int liberou = dma->cdsUsua.FieldByName("USU_CODIGO").AsInteger();
  data::TClientDataSet& caixa = core::dmr->cdsCaix;
  tela.IniciaTransacao();
  try {
    dma->GerarLogs(liberou, numero, "CXA-" + documento, 1, valor, documento, dma->Usu_CodigoI, 1);
    ProcedimentoReceber(documento, "A");
    if (!rtl::Trim(anterior).empty()) ProcedimentoReceber(anterior, "E");
    uf::AbreCdsParametro(caixa, std::to_string(numero), "CXA_NUMERO", "I");
    // The row may have gone since the search was filled. Throwing here also undoes the log and the
    // receivables calls.
    if (caixa.IsEmpty()) throw data::EDatabaseError("Movimento " + std::to_string(numero) + " não encontrado");
    caixa.Delete();
    // Delete only removes the row from the client dataset; ApplyUpdates sends the deletion and
    // returns the error count, so anything but 0 must undo the whole.
    if (caixa.ApplyUpdates(0) != 0) throw data::EDatabaseError("Movimento " + std::to_string(numero) + " não excluído");
    foundation::TransacaoAtual->Commit();
    foundation::TransacaoAtual.reset();
  } catch (const std::exception& e) {
    uf::sMensagemErro = e.what();
    tela.DesfazTransacao("CAIXA");
    return;
  }
  TFiltroCaixas filtro;
  filtro.Numero = numero;
  PesquisaCaixas(filtro);
  sale::Mensagem("Documento excluído com sucesso.");
}

}  // namespace till
