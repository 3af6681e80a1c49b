/*
 * Common steps of the till listings: asking for the release, turning typed codes into rows of the
 * shared store and user lists, and formatting dates, money and columns.
 */
#include "till/ApoioListagens.h"

#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/os/Clock.h"
#include "platform/rtl/FormatBR.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/System.h"
#include "sale/ApoioVenda.h"
#include "till/ApoioCaixa.h"

namespace till::listagem {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;

// The answer of LiberaDireito comes back through dma->lResposta, so it is cleared first; a true
// left by an earlier operation would otherwise release the listing.
bool LiberaListagem() {
  if (dma->loj_perfil103 == "S") {
    sale::Mensagem("PDV configurado somente para venda", sale::kNovaOperacao);
    sale::Tela().LimpaEntrada();
    return false;
  }
  dma->lResposta = false;
  sale::LiberaDireito("Autorização Listagem Caixa", "Autorização Listagem de Caixa", "Informe sua senha: ", 164);
  if (dma->lResposta) return true;
  sale::Mensagem("Operação não autorizada", sale::kNovaOperacao);
  return false;
}

bool CodigoValido(const std::string& texto, int& codigo, const std::string& mensagem) {
  if (rtl::TryStrToInt(rtl::Trim(texto), codigo)) return true;
  uf::MostraMensagem(mensagem, 2);
  return false;
}

// Moves the current row of the shared store list and does not put it back, unlike LocalizaUsuario
// below.
bool LocalizaLoja(int codigo) {
  data::TClientDataSet& lojas = dma->cdsLoja;
  if (!lojas.Active()) lojas.Open();
  return lojas.Locate("LOJ_CODIGO", data::Variant(int64_t{codigo}));
}

bool LocalizaUsuario(int codigo, std::string& apelido) {
  data::TClientDataSet& usuarios = dma->cdsUsua;
  if (!usuarios.Active()) usuarios.Open();
  // Locate moves the cursor of a list other code also uses, so its position is kept here and
  // restored after the nickname is read. A record number of 0 or less is no row to return to.
  const int atual = usuarios.RecNo();
  const bool achou = usuarios.Locate("USU_CODIGO", data::Variant(int64_t{codigo}));
  // When the user is not found, apelido keeps what the caller had in it.
  if (achou) apelido = usuarios.FieldByName("USU_APELIDO").AsString();
  if (atual > 0) usuarios.SetRecNo(atual);
  return achou;
}

rtl::TDateTime Agora() {
  platform::os::Clock* relogio = foundation::TfPrincipal::Relogio;
  return (relogio != nullptr ? relogio : platform::os::Clock::Default())->Now();
}

std::string DataImpressa(rtl::TDateTime data) { return FormataData("dd/mm/yyyy", data); }

std::string DataHoraImpressa(rtl::TDateTime data) { return FormataData("dd/mm/yyyy hh:nn:ss", data); }

std::string Dinheiro(rtl::Currency valor) { return rtl::FormataRealBR(valor, "###,##0.00"); }

std::string Coluna(int largura, const std::string& texto) { return uf::CompletaTexto(texto, "L", " ", largura); }

}  // namespace till::listagem
