#include "sale/EdicoesVenda.h"

#include <memory>

#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/DataSource.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "sale/AberturaVenda.h"
#include "sale/ApoioVenda.h"
#include "sale/Tdmv.h"
#include "sale/TfObsVendas.h"
#include "sale/uGerarProcedimentosBD.h"

namespace sale {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using foundation::dma;
using rtl::Currency;

namespace {

int NumeroVenda() { return dmv->cdsSaia.FieldByName("SDA_NUMERO").AsInteger(); }

// One column of the sale header written at once; a refused write is dropped.
void GravaCabecalho(const char* campo, int valor) {
  data::TClientDataSet& saia = dmv->cdsSaia;
  saia.Edit();
  saia.FieldByName(campo).SetAsInteger(valor);
  saia.Post();
  if (saia.ApplyUpdates(0) != 0) saia.CancelUpdates();
}

// A whole number typed in an input box; false when it is not one.
bool LeInteiro(const std::string& texto, int& valor) { return rtl::TryStrToInt(rtl::Trim(texto), valor); }

std::unique_ptr<data::TDataSource> dsItsa;
// The sale in hand, for the screen's "TOTAL:".
std::unique_ptr<data::TDataSource> dsSaiaTotal;

}  // namespace

void ExcluiItem() {
  data::TClientDataSet& saia = dmv->cdsSaia;
  data::TClientDataSet& itens = dmv->cdsItsa;
  if (!uf::ValidaNaoCancelado(saia)) return;
  if (!dmv->cdsFisa.IsEmpty()) {
    Mensagem("Venda já foi SubTotalizada", "Informe o número do item: ");
    return;
  }
  Mensagem("Exclusão", "Informe o número do item: ");
  std::string resposta = itens.IsEmpty() ? "" : itens.FieldByName("ISA_ITEM").AsString();
  if (!InputQuery("Exclusão", "Informe o número do item:", resposta)) {
    Mensagem("Nenhum Item informado");
    return;
  }
  int item = 0;
  if (!LeInteiro(resposta, item) || item <= 0) {
    Mensagem("ITEM inválido ou Negativo!");
    return;
  }
  if (!itens.Locate("ISA_ITEM", data::Variant(int64_t{item}))) {
    Mensagem("Item não localizado.");
    return;
  }
  // The row shown for that number, by its key, whatever the release moves meanwhile.
  data::Variant chave = itens.FieldByName("ISA_NUMERO").Value();
  dma->lResposta = false;
  LiberaDireito("Autorização para Exclusão", "", "", 204);
  if (!dma->lResposta) {
    Mensagem("Operação não confirmada");
    return;
  }
  Mensagem("Aguarde... Exclusão Item");
  if (!itens.Locate("ISA_NUMERO", chave)) {
    Mensagem("Item não localizado.");
    return;
  }
  itens.Delete();
  if (saia.ApplyUpdates(0) != 0) {
    saia.CancelUpdates();
    return;
  }
  Mensagem("ITEM excluído com sucesso");
  ReabreVenda(NumeroVenda());
}

void AtualizaCupom() {
  if (!VendaEmMaos()) {
    Mensagem("Nenhum Cupom Selecionado");
    return;
  }
  ReabreVenda(NumeroVenda());
  Mensagem("Cupom Atualizado com Sucesso");
}

void InformaCliente() {
  if (!uf::ValidaDocumentoAberto(dmv->cdsSaia)) return;
  std::string codigo;
  bool pergunta = uf::lEmissaoNfce;
  if (!pergunta) {
    AtualizaSituacaoVenda();
    pergunta = uf::sEstadoCaixa == "em modo de Venda";
  }
  if (pergunta) {
    Mensagem("PESQUISA", "Informe o código do cliente: ");
    if (!InputQuery("PESQUISA", "Informe o Código do cliente: ", codigo)) {
      Mensagem("Nenhum cliente informado");
      return;
    }
  }
  AtribuiCliente(rtl::StrToIntDef(rtl::Trim(codigo), 0));
}

void InformaObservacao() {
  if (!uf::ValidaDocumentoAberto(dmv->cdsSaia)) return;
  if (!uf::lEmissaoNfce) {
    AtualizaSituacaoVenda();
    if (uf::sEstadoCaixa != "em modo de Venda") return;
  }
  TfObsVendas* tela = nullptr;
  uf::AbreFormulario(tela, "USU_PERFIS", 199);
}

void AjustaValoresCupom() {
  if (!VendaPendente()) {
    Mensagem("CUPOM deve está pendente", kNovaOperacaoTecla);
    return;
  }
  int numero = NumeroVenda();
  TGerarProcedimentosBD p;
  p.SetIdNumero(numero);
  p.SetIdProc(pbAjustarValores);
  if (TGerarProcedimentosBDDAO::ExecutarSql(p)) {
    ReabreVenda(numero);
    Mensagem("Ajuste efetuado com sucesso.", "Digite uma nova operação:");
  } else {
    Mensagem(uf::sMensagemErro, "Digite uma nova operação:");
  }
}

void InformaVendedor() {
  if (!uf::ValidaDocumentoAberto(dmv->cdsSaia)) return;
  Mensagem("VENDEDOR", "Informe o Código: ");
  std::string resposta;
  if (!InputQuery("VENDEDOR", "Informe o Código:", resposta)) return;
  int codigo = 0;
  data::TClientDataSet& funcionarios = dma->cdsFunc;
  if (!funcionarios.Active()) funcionarios.Open();
  if (!LeInteiro(resposta, codigo) || !funcionarios.Locate("FUN_CODIGO", data::Variant(int64_t{codigo}))) {
    Mensagem("VENDEDOR não Cadastrado!", kNovaOperacaoTecla);
    return;
  }
  GravaCabecalho("FUN_CODIGO", codigo);
}

void InformaTabelaPrecos() {
  if (!uf::ValidaDocumentoAberto(dmv->cdsSaia)) return;
  Mensagem("Tabela de Precos", "Informe o Número da Tabela (1,2,3..): ");
  std::string resposta;
  if (!InputQuery("TABELA DE PREÇOS", "Informe o Número:", resposta)) return;
  int tabela = 0;
  if (!LeInteiro(resposta, tabela) || tabela < 0 || tabela > 12) {
    Mensagem("Tabela Inválida!", kNovaOperacaoTecla);
    return;
  }
  GravaCabecalho("SDA_PRECO", tabela);
}

void MostraDescontoExtra() {
  Currency extra = 0, total = 0;
  if (VendaEmMaos()) {
    extra = dmv->cdsSaia.FieldByName("SDA_DESCONTOEXTRA").AsCurrency();
    total = dmv->cdsSaia.FieldByName("SDA_TOTAL").AsCurrency();
  }
  Tela().LbMensagens->SetCaption("Valor do Desconto: " + uf::FormataValor(extra.ToDouble()) +
                                 "   Valor Líquido: " + uf::FormataValor((total - extra).ToDouble()));
}

void CalculaValorPromocional() {
  ValorPromocionalVenda = 0;
  PercorreItens([](data::TClientDataSet& i) {
    if (i.FieldByName("ISA_CANCELADO").AsString() != "S" && !i.FieldByName("PRO_NCM").AsString().empty() &&
        i.FieldByName("ISA_MODELOPROMOCIONAL").AsString() == "2")
      ValorPromocionalVenda += i.FieldByName("ISA_LIQUIDO").AsCurrency();
  });
}

void MostraTotalVenda(foundation::TfPrincipal& principal) {
  data::TClientDataSet& saia = dmv->cdsSaia;
  const Currency total = saia.Active() && !saia.IsEmpty() ? saia.FieldByName("SDA_LIQUIDO").AsCurrency() : Currency(0);
  // Told several times per item (the write, the totals read back): the label is set when it changes.
  const std::string texto = uf::FormataValor(total.ToDouble());
  if (principal.lblTotal->Caption() != texto) principal.lblTotal->SetCaption(texto);
}

void LigaGradeItens(foundation::TfPrincipal& principal) {
  TDBGrid* grade = principal.dbgItens;
  dsItsa = std::make_unique<data::TDataSource>(&dmv->cdsItsa);
  // The screen may go before the data module (the program's end): its controls are then not touched.
  // The scroll bars are set at the first change only: setting them again lays the grid out again for
  // nothing, and every field an item writes tells this handler.
  dsItsa->OnDataChange = [grade, &principal, barras = false](data::TDataSource*, data::TField* campo) mutable {
    if (foundation::fPrincipal != &principal) return;
    if (!barras) grade->SetScrollBars(TScrollStyle::ssHorizontal);
    barras = true;
    if (campo == nullptr) principal.AjustaColunasGrade(*grade);
  };
  // Items opened (a sale read again, its items read with it): their texts are measured then, as an
  // opening tells no data change.
  dsItsa->OnStateChange = [grade, &principal, aberto = false](data::TDataSource* fonte) mutable {
    const bool agora = fonte->DataSet() != nullptr && fonte->DataSet()->Active();
    const bool abriu = agora && !aberto;
    aberto = agora;
    if (abriu && foundation::fPrincipal == &principal) principal.AjustaColunasGrade(*grade);
  };
  grade->SetDataSource(dsItsa.get());
  grade->OnDrawColumnCell = [grade](TComponent*, const TRect& Rect, int DataCol, TColumn& Column,
                                    TGridDrawState State) {
    if (dmv->cdsItsa.FieldByName("ISA_CANCELADO").AsString() == "S") grade->Canvas().Font.Color = clRed;
    if (State & gdSelected) grade->Canvas().Brush.Color = clSilver;
    grade->DefaultDrawColumnCell(Rect, DataCol, Column, State);
  };
  // Every item, edit, discount and payment writes the sale again: the total follows it.
  dsSaiaTotal = std::make_unique<data::TDataSource>(&dmv->cdsSaia);
  dsSaiaTotal->OnDataChange = [&principal](data::TDataSource*, data::TField*) {
    if (foundation::fPrincipal == &principal) MostraTotalVenda(principal);
  };
  dsSaiaTotal->OnStateChange = [&principal](data::TDataSource*) {
    if (foundation::fPrincipal == &principal) MostraTotalVenda(principal);
  };
  MostraTotalVenda(principal);
}

}  // namespace sale
