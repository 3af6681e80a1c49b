/*
 * Binds the after-sale codes of the main screen to their operations and holds two helpers for
 * them. A plain code goes through one wrapper that tests the till when asked, runs the action and
 * then clears the input, so the actions need not repeat those steps. Both helpers lean on shared
 * data modules: the release is answered through a flag in dma, and the CF-e path is derived from
 * the sale open in cdsSaia.
 */
#include "checkout/PosVenda.h"

#include <functional>

#include "checkout/CancelaDocumento.h"
#include "checkout/NumeracaoNFCe.h"
#include "checkout/ReimprimeDocumento.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/sat/TVUDaSAT.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "platform/rtl/Paths.h"
#include "platform/vcl/StdCtrls.h"
#include "sale/ApoioVenda.h"
#include "sale/Tdmv.h"

namespace checkout {

bool LiberaSupervisor(const std::string& textoDigital, const std::string& textoSenha) {
  // The verdict is read from this shared flag, so it is lowered first; a true left by an earlier
  // release would otherwise pass for this one.
  foundation::dma->lResposta = false;
  sale::LiberaDireito(textoDigital, textoSenha, "Informe sua senha: ", 204);
  if (foundation::dma->lResposta) return true;
  sale::Mensagem("Operação Cancelada");
  sale::Tela().MostraAbaItens();
  return false;
}

std::string ArquivoCFe(bool cancelamento, const std::string& chave, platform::rtl::TDateTime data) {
  edoc::sat::TVUDaSATConfigArquivos& arquivos = foundation::fSh->VUDaSAT1.ConfigArquivos();
  platform::data::TClientDataSet& loja = foundation::dma->cdsLoja;
  if (!loja.Active()) loja.Open();
  const int codigo = sale::dmv->cdsSaia.FieldByName("LOJ_CODIGO").AsInteger();
  std::string cnpj;
  // Locate moves the shared cdsLoja to the sale's store; the CNPJ is reduced to digits before it
  // enters the path.
  if (loja.Locate("LOJ_CODIGO", platform::data::Variant(int64_t{codigo})))
    cnpj = edoc::frame::ApenasDigitos(loja.FieldByName("LOJ_CNPJ").AsString());
  else
    cnpj = edoc::frame::ApenasDigitos(sale::Tela().edtCNPJCliente->Text());
  const std::string pasta = cancelamento ? arquivos.PastaCFeCancelamento() : arquivos.PastaCFeVenda();
  const std::string prefixo = cancelamento ? arquivos.PrefixoArqCFeCanc : arquivos.PrefixoArqCFe;
  return platform::rtl::MapWindowsPath(arquivos.CalcPath(pasta, cnpj, data)) + prefixo + chave + ".xml";
}

void InstalaPosVenda(foundation::TfPrincipal& principal) {
  auto& op = principal.Operacoes;
  auto registra = [&op](const char* codigo, bool caixa, std::function<void()> acao) {
    // The stored handler outlives this function, so it owns copies of caixa and acao; op is
    // captured by reference only in registra, which is used here alone.
    op.RegistraCodigo(codigo, [caixa, acao = std::move(acao)] {
      if (!caixa || sale::Tela().VerificaCaixa("V")) acao();
      sale::Tela().LimpaEntrada();
    });
  };
  registra("02*", true, CancelaDocumento);
  registra("30*", false, CancelaCupomPendente);
  registra("03*", true, ReimprimeCupom);
  registra("04*", true, ReimprimeXML);
  registra("09*", true, ConsultaProtocoloNFCe);
  registra("12*", true, ConsultaNFCeXML);
  registra("78*", false, ListaSequenciaNFCe);
  registra("79*", false, DefineSequenciaNFCe);
  // 23* is told apart by its first three characters.
  op.RegistraPrefixo("23*", [](const std::string&) {
    if (sale::Tela().VerificaCaixa("V")) InutilizaNFCe();
    sale::Tela().LimpaEntrada();
  });
}

}  // namespace checkout
