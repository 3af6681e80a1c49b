#include "sale/RegistroItem.h"

#include <string>

#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/System.h"
#include "platform/rtl/SysUtils.h"
#include "sale/ApoioVenda.h"
#include "sale/EstadoVenda.h"
#include "sale/Tdmv.h"
#include "sale/TfTelaMsn.h"

namespace sale {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using rtl::Currency;

namespace {

// The quantity field as a number with the decimal comma; def when it is not one.
Currency LeQuantidade(const std::string& texto, Currency def) {
  Currency q;
  return LeNumero(texto, q) ? q : def;
}

Currency LimiteDesconto() { return dma->cdsLogin.FieldByName("USU_PERCDESCPDV").AsCurrency(); }

// The discount percentage against the operator's limit; above it a supervisor releases it.
bool ConfereDesconto(Currency percentual) {
  if (percentual <= LimiteDesconto()) return true;
  Mensagem("Informe a Senha de Desconto");
  if (!LiberaDesconto(percentual)) return false;
  Mensagem("Caixa Ocupado");
  return true;
}

// The percentage part of an amount of the gross value; 0 for a gross value of 0.
Currency Percentual(Currency parte, Currency bruto) { return bruto == Currency(0) ? Currency(0) : parte / bruto * Currency(100); }

// qrPPro on a code of the sale's store; true when a product was found.
bool ProcuraProduto(const std::string& codigo) {
  data::TSQLQuery& q = dmv->qrPPro;
  q.Close();
  q.ParamByName("PRO_CODIGO").SetAsString(codigo);
  q.ParamByName("LOJ_CODIGO").SetAsInteger(dmv->cdsSaia.FieldByName("LOJ_CODIGO").AsInteger());
  q.Open();
  return !q.IsEmpty();
}

// The code of the product that carries the bar code, or "".
std::string CodigoDoCodigoBarra(const std::string& barra) {
  data::TSQLQuery& q = dmv->qrProdutoCodigoBarra;
  q.Close();
  q.ParamByName("PRO_CODIGOBAR").SetAsString(barra);
  q.Open();
  std::string codigo = q.IsEmpty() ? "" : q.FieldByName("PRO_CODIGO").AsString();
  q.Close();
  return codigo;
}

bool Pesavel() {
  std::string b = dmv->qrPPro.FieldByName("PRO_BALANCA").AsString();
  return b == "S" || b == "I";
}

// The item number after the sale's highest (deleted numbers are not reused).
int ProximoItem() {
  data::TClientDataSet& itsa = dmv->cdsItsa;
  int maior = 0;
  for (itsa.First(); !itsa.Eof(); itsa.Next()) maior = std::max(maior, itsa.FieldByName("ISA_ITEM").AsInteger());
  return maior + 1;
}

// "-" or "+" followed by "n%", "Vn" or "Pn": the adjustment recorded for the next item.
void RegistraAjuste(const std::string& texto, bool desconto) {
  Currency& pendente = desconto ? DescontoPendente : AcrescimoPendente;
  const char* invalido = desconto ? "Desconto Inválido" : "Acréscimo Inválido";
  pendente = 0;
  Currency valor;
  int pct = rtl::Pos("%", texto);
  if (pct > 0) {
    if (!LeNumero(rtl::Copy(texto, 2, pct - 2), valor)) dma->lResposta = false;
    if (!dma->lResposta) {
      pendente = 0;
      Mensagem(invalido, kNovaOperacaoTecla);
      return;
    }
    pendente = -valor;
    if (desconto && !ConfereDesconto(valor)) {
      pendente = 0;
      Mensagem("Desconto bloqueado", kNovaOperacaoTecla);
    }
    return;
  }
  std::string tipo = rtl::UpperCase(rtl::Copy(texto, 2, 1));
  if ((tipo != "V" && tipo != "P") || !LeNumero(rtl::Copy(texto, 3, 10), valor)) {
    Mensagem(invalido, kNovaOperacaoTecla);
    return;
  }
  if (tipo == "V") {
    pendente = valor;
    return;
  }
  pendente = -valor;
  if (desconto && !ConfereDesconto(valor)) {
    pendente = 0;
    Mensagem("Desconto bloqueado", kNovaOperacaoTecla);
  }
}

// Amounts before "-" (discount) or "+" (surcharge) in the text: true when a sign was found.
bool RegistraAjusteSufixo(const std::string& texto) {
  std::string antes;
  char ultimo = 0;
  for (char c : texto) {
    if (c != '-' && c != '+') {
      antes += c;
      continue;
    }
    ultimo = c;
    Currency valor;
    if (!LeNumero(antes, valor)) dma->lResposta = false;
    (c == '-' ? DescontoPendente : AcrescimoPendente) = valor;
    antes.clear();
  }
  if (ultimo == 0) return false;
  if (!dma->lResposta) {
    DescontoPendente = AcrescimoPendente = 0;
    Mensagem(ultimo == '+' ? "Acréscimo Inválido" : "Desconto Inválido", kNovaOperacaoTecla);
  }
  return true;
}

}  // namespace

void RegistraItem() {
  foundation::TfPrincipal& tela = Tela();
  data::TClientDataSet& itsa = dmv->cdsItsa;
  try {
    estadoSimuladoEcf = tpsVenda;
    if (!itsa.Active()) itsa.Open();
    if (itsa.State() == data::TDataSetState::dsInsert || itsa.State() == data::TDataSetState::dsEdit) itsa.Cancel();
    dma->lResposta = true;
    std::string texto = tela.edtCodigoPro->Text();
    std::string primeiro = rtl::Copy(texto, 1, 1);

    if (primeiro == "=") {
      PrecoLivre = 0;
      Currency preco;
      if (LeNumero(rtl::Copy(texto, 2, 10), preco)) PrecoLivre = preco;
      tela.edtCodigoPro->Clear();
      Foca(tela.edtCodigoPro);
      if (!TemDireitoUsuario(358)) {
        Mensagem("Usuário sem acesso a Preço Livre!", kNovaOperacaoTecla);
        Tela().SolicitaSenhaSupervisor("USU_PERFIS", 358);
        if (!dma->lResposta) PrecoLivre = 0;
      }
      return;
    }
    if (primeiro == "-" || primeiro == "+") {
      RegistraAjuste(texto, primeiro == "-");
      tela.LimpaEntrada();
      return;
    }
    if (RegistraAjusteSufixo(texto)) {
      tela.LimpaEntrada();
      return;
    }

    // A reading of the serial reader goes in with the digits of its code.
    if (foundation::fSh != nullptr && foundation::fSh->VUDaLCB1.Ativo() && !texto.empty() &&
        texto == foundation::fSh->VUDaLCB1.UltimaLeitura()) {
      texto = uf::ApenasNumeros(uf::TextoParaCodigos(texto));
      tela.edtCodigoPro->SetText(texto);
      primeiro = rtl::Copy(texto, 1, 1);
    }
    std::string codigo = texto;
    bool pesado = false;
    int tamanho = rtl::Length(texto);
    bool etiqueta20 = tamanho == 13 && rtl::Copy(texto, 1, 2) == "20";
    bool etiqueta2 = tamanho == 13 && primeiro == "2" && !etiqueta20;
    if (dma->loj_perfil110 == "4") {
      if (etiqueta20) {
        codigo = rtl::Copy(texto, 1, 7);
        if (ProcuraProduto(codigo)) {
          if (Pesavel()) pesado = true;
          else codigo = texto;
        }
      } else if (etiqueta2 && !ProcuraProduto(texto)) {
        std::string curto = rtl::Trim("20" + rtl::Copy(texto, 2, 5));
        if (ProcuraProduto(curto)) {
          if (Pesavel()) {
            pesado = true;
            codigo = curto;
          }
        }
      }
    }
    EstoqueProduto = 0;
    if (!pesado && !ProcuraProduto(codigo)) {
      codigo = texto;
      if (!ProcuraProduto(codigo)) {
        std::string porBarra = CodigoDoCodigoBarra(texto);
        if (!porBarra.empty() && ProcuraProduto(porBarra)) codigo = porBarra;
      }
    }
    data::TSQLQuery& ppro = dmv->qrPPro;
    uf::sProdutoLocalizado = ppro.IsEmpty() || ppro.FieldByName("PRO_CODIGO").IsNull() ? "N" : "S";
    uf::sControlaEstoque = !ppro.IsEmpty() && ppro.FieldByName("PRO_ESTOQUE").AsString() == "P" ? "P" : "N";
    std::string kit = ppro.IsEmpty() ? "" : ppro.FieldByName("PRO_KIT").AsString();

    auto recusa = [&tela, &codigo](const char* linha, const char* aviso) {
      Mensagem(linha);
      TfTelaMsn::Executar(aviso, codigo);
      tela.LimpaEntrada();
    };
    if (ppro.IsEmpty()) return recusa("PRODUTO Não Cadastrado", "PRODUTO Não Cadastrado");
    if (ppro.FieldByName("PRO_SITUACAO").AsString() != "A") return recusa("PRODUTO Inativo", "PRODUTO INATIVO");
    if (ppro.FieldByName("PRO_EMITEFISCO").AsString() == "N")
      return recusa("PRODUTO inativo fiscalmente", "PRODUTO Inativo fiscalmente");

    EstoqueProduto = ppro.FieldByName("EST_APOIO").AsCurrency();
    if (rtl::Trim(tela.edtQtde->Text()).empty()) tela.edtQtde->SetText("1");
    Currency q = LeQuantidade(tela.edtQtde->Text(), Currency(1));
    if (ppro.FieldByName("PRO_FRACIONADO").AsString() == "N" && q.Truncate(0) != q) {
      dma->lResposta = false;
      Mensagem("UNIDADE DE VENDA inválida");
      tela.edtCodigoPro->Clear();
      Foca(tela.edtCodigoPro);
      return;
    }

    int item = ProximoItem();
    itsa.Append();
    auto campo = [&itsa](const char* n) -> data::TField& { return itsa.FieldByName(n); };
    campo("ISA_ITEM").SetAsInteger(item);
    campo("ISA_PROMOCIONAL").SetAsCurrency(0);
    if (pesado) {
      campo("PRO_CODIGO").SetAsString(codigo);
      Currency preco = campo("ISA_PRECO").AsCurrency();
      Currency valor = rtl::StrToCurrDef(rtl::Copy(texto, 8, 5), Currency(0));
      Currency quantidade;
      if (uf::sFormulaPrecoEtiqueta == "2") {
        quantidade = valor / Currency(1000);
      } else {
        // A price label is the amount divided by the unit price: a product without a price cannot take one.
        if (preco <= Currency(0)) {
          RecusaItem("Preco Unit. deve ser maior que zero");
          dma->lResposta = false;
          return;
        }
        quantidade = valor / Currency(100) / preco;
      }
      campo("ISA_QTDE").SetAsCurrency(quantidade.RoundTo(dma->Loj_Qtdecimalquant));
    } else {
      campo("PRO_CODIGO").SetAsString(codigo);
      int unidades = campo("PRO_UNIDBAIXA").AsInteger();
      if (unidades > 1) {
        campo("ISA_QTDE").SetAsCurrency((Currency(unidades) * q).RoundTo(4));
        Currency unitario = PrecoLivre > Currency(0) ? PrecoLivre : campo("ISA_PRECO").AsCurrency() / Currency(unidades);
        campo("ISA_PRECO").SetAsCurrency(unitario.RoundTo(2));
      } else {
        campo("ISA_QTDE").SetAsCurrency(q.RoundTo(4));
      }
      if (PrecoLivre > Currency(0)) campo("ISA_PRECO").SetAsCurrency(PrecoLivre.RoundTo(4));
    }
    if (kit == "S" || kit == "1") campo("PRK_CODIGO").SetAsString(campo("PRO_CODIGO").AsString());
    campo("ISA_PERCDESC").SetAsCurrency(0);
    campo("ISA_ACRESCIMO").SetAsCurrency(0);
    campo("ISA_PERCACRESC").SetAsCurrency(0);
    if (campo("ISA_DESCONTO").AsCurrency() == Currency(0)) campo("ISA_DESCONTO").SetAsCurrency(0);
    campo("ISA_CANCELADO").SetAsString("N");

    Currency qtde = campo("ISA_QTDE").AsCurrency();
    Currency bruto = (qtde * campo("ISA_PRECO").AsCurrency()).RoundTo(2);
    if (AcrescimoPendente > Currency(0)) {
      campo("ISA_ACRESCIMO").SetAsCurrency(qtde * AcrescimoPendente);
      campo("ISA_PERCACRESC").SetAsCurrency(Percentual(campo("ISA_ACRESCIMO").AsCurrency(), bruto));
    } else if (AcrescimoPendente < Currency(0)) {
      campo("ISA_PERCACRESC").SetAsCurrency(-AcrescimoPendente);
      campo("ISA_ACRESCIMO").SetAsCurrency(bruto * -AcrescimoPendente / Currency(100));
    } else if (DescontoPendente > Currency(0)) {
      campo("ISA_DESCONTO").SetAsCurrency(qtde * DescontoPendente);
      campo("ISA_PERCDESC").SetAsCurrency(Percentual(campo("ISA_DESCONTO").AsCurrency(), bruto));
      if (campo("ISA_PERCDESC").AsCurrency() > LimiteDesconto()) {
        Mensagem("Informe a Senha de Desconto");
        if (!LiberaDesconto(campo("ISA_PERCDESC").AsCurrency())) {
          DescontoPendente = 0;
          itsa.Cancel();
          if (itsa.ChangeCount() > 0) itsa.CancelUpdates();
          dma->lResposta = false;
          Mensagem("Desconto bloqueado");
          tela.LimpaEntrada();
          return;
        }
      }
    } else if (DescontoPendente < Currency(0)) {
      campo("ISA_PERCDESC").SetAsCurrency(-DescontoPendente);
      campo("ISA_DESCONTO").SetAsCurrency(bruto * -DescontoPendente / Currency(100));
    } else if (campo("ISA_DESCONTO").AsCurrency() > Currency(0)) {
      Currency total = qtde * campo("ISA_PRECO").AsCurrency();
      campo("ISA_TOTAL").SetAsCurrency(total);
      campo("ISA_LIQUIDO").SetAsCurrency((total - qtde * campo("ISA_DESCONTO").AsCurrency()).RoundTo(2));
    }
    tela.edtCodigoPro->Clear();
    Foca(tela.edtCodigoPro);
  } catch (const std::exception& e) {
    dma->lResposta = false;
    RecusaItem(std::string("ERRO no item: ") + e.what());
    tela.edtCodigoPro->Clear();
    Foca(tela.edtCodigoPro);
  }
}

void RecusaItem(const std::string& mensagem) {
  Mensagem(mensagem);
  data::TClientDataSet& itsa = dmv->cdsItsa;
  if (!itsa.Active()) return;
  itsa.Cancel();
  if (itsa.ChangeCount() > 0) itsa.CancelUpdates();
}

void GravaItem() {
  foundation::TfPrincipal& tela = Tela();
  data::TClientDataSet& itsa = dmv->cdsItsa;
  if (itsa.State() != data::TDataSetState::dsInsert && itsa.State() != data::TDataSetState::dsEdit) {
    Mensagem("Problemas ao Adicionar o Item", kNovaOperacaoTecla);
    return;
  }
  auto campo = [&itsa](const char* n) -> data::TField& { return itsa.FieldByName(n); };
  auto valor = [&campo](const char* n) { return campo(n).AsCurrency(); };
  const Currency zero = 0;
  struct Regra {
    bool recusa;
    const char* texto;
  } regras[] = {
      {valor("ISA_TOTAL") <= zero, "Vlr. bruto deve ser maior que zero"},
      {valor("ISA_LIQUIDO") <= zero, "Vlr. Liquido deve ser maior que zero"},
      {valor("ISA_PRECO") <= zero, "Preco Unit. deve ser maior que zero"},
      {valor("ISA_QTDE") <= zero, "Quantidade deve ser maior que zero"},
      {valor("ISA_DESCONTO") < zero, "Vlr Desc. deve ser maior ou igual a zero"},
      {valor("ISA_ACRESCIMO") < zero, "Vlr Acrésc. deve ser maior ou igual a zero"},
      {valor("ISA_DESCONTO") > valor("ISA_TOTAL"), "Vlr Desconto deve ser menor que valor total"},
      {valor("ISA_ACRESCIMO") > valor("ISA_TOTAL"), "Vlr Acréscimo deve ser menor que valor total"},
      {campo("PRO_CODIGO").IsNull(), "CÓDIGO do produto está nulo"},
      {campo("PRO_DESCFISCAL").IsNull(), "DESCRIÇÃO do produto está nula"},
      {campo("PRO_UNIDADE").IsNull(), "UNIDADE está nula"},
      {campo("ISA_SIT_TRIB").IsNull(), "ALÍQUOTA inválida"},
  };
  for (const Regra& r : regras)
    if (r.recusa) {
      RecusaItem(r.texto);
      return;
    }
  // The item line shows once the row is written: a refused write must not look registered.
  std::string linha = rtl::FormatFloat("###,##0.000", valor("ISA_QTDE").ToDouble()) + "  X  " +
                      rtl::Copy(campo("PRO_DESCFISCAL").AsString(), 1, 20);
  if (valor("ISA_ACRESCIMO") > zero) {
    campo("ISA_LIQUIDO").SetAsCurrency(valor("ISA_LIQUIDO") + valor("ISA_ACRESCIMO"));
    campo("ISA_TOTAL").SetAsCurrency(valor("ISA_TOTAL") + valor("ISA_ACRESCIMO"));
    campo("ISA_PRECO").SetAsCurrency(valor("ISA_TOTAL") / valor("ISA_QTDE"));
    campo("ISA_ACRESCIMO").SetAsCurrency(0);
    campo("ISA_PERCACRESC").SetAsCurrency(0);
  }
  try {
    itsa.Post();
    if (itsa.ApplyUpdates(0) != 0) throw rtl::Exception("ERRO no item!");
  } catch (const std::exception&) {
    RecusaItem("ERRO no item!");
    tela.LimpaEntrada();
    return;
  }
  data::TClientDataSet& saia = dmv->cdsSaia;
  uf::AbreCdsParametro(saia, saia.FieldByName("SDA_NUMERO").AsString(), "SDA_NUMERO", "I");
  itsa.Last();
  uf::lItemLancado = true;
  Mensagem(linha);
  tela.LimpaEntrada();
  DescontoPendente = AcrescimoPendente = PrecoLivre = 0;
}

}  // namespace sale
