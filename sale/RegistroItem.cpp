#include "sale/RegistroItem.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/TdmCon.h"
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
#include "till/core/Tdmr.h"

namespace sale {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using foundation::dmCon;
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
  return dmv->ProcuraProdutoLoja(codigo, dmv->cdsSaia.FieldByName("LOJ_CODIGO").AsInteger());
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

// The next item number of the sale in hand, kept from item to item: counted once per sale (after
// the highest; deleted numbers are not reused) and again only when the items changed by another way.
struct TContagemItens {
  int64_t venda = -1;
  int itens = -1;
  int proximo = 1;
} contagem;

// The key of the next item (GEN_NUMEROISA), taken by the item before in the statement that reads its
// totals: one request less per item. Used once, by the next item of the same sale on the attachment
// that took it, while nothing else changed the sale's items (its keys stay increasing).
struct TNumeroReservado {
  int64_t venda = 0;
  const data::TSQLConnection* conexao = nullptr;
  uint64_t abertura = 0;  // the connection's OpenNumber
  int64_t numero = 0;
};
std::optional<TNumeroReservado> numeroReservado;

int ProximoItem() {
  data::TClientDataSet& itsa = dmv->cdsItsa;
  int64_t venda = dmv->cdsSaia.FieldByName("SDA_NUMERO").AsLargeInt();
  if (contagem.venda == venda && contagem.itens == itsa.RecordCount()) return contagem.proximo;
  numeroReservado.reset();
  int maior = 0;
  for (itsa.First(); !itsa.Eof(); itsa.Next()) maior = std::max(maior, itsa.FieldByName("ISA_ITEM").AsInteger());
  contagem = {venda, itsa.RecordCount(), maior + 1};
  return contagem.proximo;
}

// The items' grid and other controls follow a step of several changes once it is done, instead of
// reading and fitting everything again after each of them.
class ControlesEmEspera {
 public:
  explicit ControlesEmEspera(data::TDataSet& ds) : ds_(ds) { ds_.DisableControls(); }
  ~ControlesEmEspera() { Libera(); }
  ControlesEmEspera(const ControlesEmEspera&) = delete;
  ControlesEmEspera& operator=(const ControlesEmEspera&) = delete;
  void Libera() {
    if (!ativo_) return;
    ativo_ = false;
    ds_.EnableControls();
  }

 private:
  data::TDataSet& ds_;
  bool ativo_ = true;
};

// The item just written: the count goes on from it.
void ItemContado(int item) {
  contagem.itens = dmv->cdsItsa.RecordCount();
  contagem.proximo = std::max(contagem.proximo, item + 1);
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

// What ServidorDisponivel says when the server does not answer.
void SemServidor() { Mensagem("Sem conexão com o servidor", "Aguardando o servidor..."); }

// The link checked now (a ping), for an entry whose first request may be no look-up.
bool ServidorConferido() {
  if (dmCon == nullptr || dmCon->ReconectaSeNecessario()) return true;
  SemServidor();
  return false;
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

    if ((primeiro == "=" || primeiro == "-" || primeiro == "+") && !ServidorConferido()) return;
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
    const auto* fb = dynamic_cast<const data::EFirebirdError*>(&e);
    const bool perdida = fb != nullptr && fb->ConnectionLost();
    // The item's first request found the link gone and the server did not answer again: said as the
    // link's check before the item says it.
    if (perdida && dmCon != nullptr && dmCon->VerificacaoRecusada()) SemServidor();
    else RecusaItem(perdida ? std::string("Sem conexão com o servidor: item não registrado")
                            : std::string("ERRO no item: ") + e.what());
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

namespace {

// The sale's totals that the database keeps from its items.
const char* const kTotaisVenda[] = {"SDA_QUANTIDADE", "SDA_TOTAL",      "SDA_DESCONTO", "SDA_ACRESCIMO",
                                    "SDA_LIQUIDO",    "SDA_PROMOCIONAL", "SDA_VRCANC",  "SDA_COMERCIO"};

// What the item's transaction read for the screen: the sale's totals, the product's columns.
struct TLeituraItem {
  std::vector<std::pair<std::string, data::Variant>> totais, produto;
};

// The new item's key: the one the item before took, for this sale on this same attachment, or the
// generator's next.
int64_t NumeroNovoItem(int64_t venda) {
  std::optional<TNumeroReservado> r = std::exchange(numeroReservado, std::nullopt);
  if (r && r->venda == venda && r->conexao == &dmCon->sqlCon && r->abertura == dmCon->sqlCon.OpenNumber())
    return r->numero;
  return dmCon->GetNewGenerator("GEN_NUMEROISA");
}

// What LeItem reads, in its order: the sale's totals, the product's code, the product's columns of
// the items' query (their fields in nomes, their columns in origens); reserva: the next item's key last.
struct TColunasItem {
  std::string lista;
  std::vector<std::string> nomes, origens;
  bool reserva = false;
};

TColunasItem ColunasItem(bool reserva) {
  data::TClientDataSet& itsa = dmv->cdsItsa;
  TColunasItem c;
  c.reserva = reserva;
  c.lista =
      "s.SDA_QUANTIDADE, s.SDA_TOTAL, s.SDA_DESCONTO, s.SDA_ACRESCIMO, s.SDA_LIQUIDO, s.SDA_PROMOCIONAL, s.SDA_VRCANC, "
      "s.SDA_TOTAL - COALESCE(s.SDA_PROMOCIONAL, 0), p.PRO_CODIGO";
  for (int i = 0; i < itsa.FieldCount(); ++i) {
    const data::TFieldDef& d = itsa.Fields(i).Def();
    if (d.calculated || rtl::UpperCase(d.originTable) != "PRODUTOS" || d.originField.empty() ||
        !data::IsValidIdentifier(d.originField))
      continue;
    c.lista += ", p." + d.originField;
    c.nomes.push_back(d.name);
    c.origens.push_back(d.originField);
  }
  if (reserva) c.lista += ", gen_id(GEN_NUMEROISA, 1)";
  return c;
}

const char* const kDeLeItem = " FROM SAIDAS_APOIO s LEFT JOIN PRODUTOS p ON p.PRO_CODIGO = ";

// LeItem's row as the values it gives the screen (and the next item's key kept).
TLeituraItem Lido(const std::vector<data::Variant>& linha, const TColunasItem& c, int64_t venda) {
  TLeituraItem lido;
  const size_t n = std::size(kTotaisVenda);
  for (size_t i = 0; i < n; ++i) lido.totais.emplace_back(kTotaisVenda[i], linha[i]);
  // A product that is not there (any more) leaves the row's columns as they are.
  if (!data::IsNull(linha[n]))
    for (size_t i = 0; i < c.nomes.size(); ++i) lido.produto.emplace_back(c.nomes[i], linha[n + 1 + i]);
  if (const int64_t* proximo = c.reserva ? std::get_if<int64_t>(&linha[n + 1 + c.nomes.size()]) : nullptr)
    numeroReservado = TNumeroReservado{venda, &dmCon->sqlCon, dmCon->sqlCon.OpenNumber(), *proximo};
  return lido;
}

// The sale's totals and the product's columns that the items' query reads with each item (as a
// reading of the sale would give them to the new row), in one statement of the item's transaction;
// reserva: the next item's key as well.
TLeituraItem LeItem(int64_t venda, const std::string& produto, bool reserva = false) {
  const TColunasItem c = ColunasItem(reserva);
  data::TStatementResult r = dmCon->sqlCon.Execute(
      "SELECT " + c.lista + kDeLeItem + "? WHERE s.SDA_NUMERO = ?",
      {{data::TFieldType::ftString, data::Variant(produto)}, {data::TFieldType::ftLargeint, data::Variant(venda)}}, true);
  if (r.rows.empty()) throw data::EDatabaseError("Venda " + std::to_string(venda) + " não encontrada");
  return Lido(r.rows[0], c, venda);
}

// The block that inserts the new item (the provider's insert of the row: its columns and values) and
// then reads what LeItem reads, the totals as the item's trigger left them: one request instead of two.
// Its text depends only on the columns, so it is prepared once; every value is a parameter.
std::string TextoDoBloco(const data::TInsertStatement& insert, const TColunasItem& c) {
  static struct {
    std::string insert, lista, texto;
  } feito;
  if (feito.insert == insert.sql && feito.lista == c.lista) return feito.texto;
  // The outputs in the types the reading's columns have (the commercial total: SDA_TOTAL's).
  std::vector<std::string> tipos;
  for (const char* t : kTotaisVenda) tipos.push_back(std::string("TYPE OF COLUMN SAIDAS_APOIO.") + t);
  tipos.back() = "TYPE OF COLUMN SAIDAS_APOIO.SDA_TOTAL";
  tipos.push_back("TYPE OF COLUMN PRODUTOS.PRO_CODIGO");
  for (const std::string& o : c.origens) tipos.push_back("TYPE OF COLUMN PRODUTOS." + o);
  if (c.reserva) tipos.push_back("BIGINT");
  feito.insert = insert.sql;
  feito.lista = c.lista;
  feito.texto = BlocoInsereELe(
      insert, "VENDA TYPE OF COLUMN SAIDAS_APOIO.SDA_NUMERO = ?, PRODUTO TYPE OF COLUMN PRODUTOS.PRO_CODIGO = ?", tipos,
      "SELECT " + c.lista + kDeLeItem + ":PRODUTO WHERE s.SDA_NUMERO = :VENDA");
  return feito.texto;
}

// The new item inserted as its provider would insert it and read as LeItem reads it, in one request. A
// refusal of the insert raises the server's error as the plain insert gives it (its codes, its text
// without the block's place); a failure of the reading raises no database error, so that the apply
// fails as when LeItem fails after the write, and a lost link stays a lost link.
TLeituraItem GravaELeItem(const data::TInsertStatement& insert, int64_t venda, const std::string& produto) {
  const TColunasItem c = ColunasItem(true);
  std::vector<data::TBoundParam> parametros = insert.params;
  parametros.push_back({data::TFieldType::ftLargeint, data::Variant(venda)});
  parametros.push_back({data::TFieldType::ftString, data::Variant(produto)});
  std::string falhaLeitura;
  data::TStatementResult r = ExecutaBloco(dmCon->sqlCon, TextoDoBloco(insert, c), parametros, falhaLeitura);
  if (!falhaLeitura.empty()) throw rtl::Exception(falhaLeitura);
  if (r.rows.empty()) throw rtl::Exception("Venda " + std::to_string(venda) + " não encontrada");
  return Lido(r.rows[0], c, venda);
}

// The item whose commit was sent when the server went away: whether it is written is known only
// once the server answers again. Meanwhile its row waits in the change log and no other item goes in.
struct TItemEmVerificacao {
  int64_t conexao = 0;  // the server's number of the attachment that sent the commit
  int64_t venda = 0;    // SDA_NUMERO
  int64_t numero = 0;  // ISA_NUMERO
  int item = 0;
  std::string linha;
};
std::optional<TItemEmVerificacao> emVerificacao;

// The item written and committed: shown as registered whatever fails after this point. The items'
// controls, waiting since the write (espera), follow the row, the totals and the product's columns
// once they are all in, before the item line is shown.
void ItemRegistrado(int item, int64_t numero, const std::string& linha, const TLeituraItem* lido,
                    ControlesEmEspera& espera) {
  data::TClientDataSet& itsa = dmv->cdsItsa;
  ItemContado(item);
  uf::lItemLancado = true;
  DescontoPendente = AcrescimoPendente = PrecoLivre = 0;
  try {
    TLeituraItem agora;
    if (lido == nullptr) {
      itsa.Last();
      agora = LeItem(dmv->cdsSaia.FieldByName("SDA_NUMERO").AsLargeInt(), itsa.FieldByName("PRO_CODIGO").AsString());
      lido = &agora;
    }
    dmv->cdsSaia.SetServerValues(lido->totais);
    if (!lido->produto.empty() && itsa.Locate("ISA_NUMERO", data::Variant(numero))) itsa.SetServerValues(lido->produto);
  } catch (const std::exception&) {
    // The totals come with the next item or the next reading of the sale.
  }
  itsa.Last();
  espera.Libera();
  Mensagem(linha);
}

// The item in verification after the server came back: registered when its row is there, else
// dropped and told (nothing was written).
void ConfereItemEmVerificacao() {
  if (!emVerificacao || dmv == nullptr || dmCon == nullptr) return;
  TItemEmVerificacao item = *emVerificacao;
  data::TClientDataSet& saia = dmv->cdsSaia;
  // A sale read again meanwhile already shows what the server holds.
  const bool naTela =
      saia.Active() && saia.FieldByName("SDA_NUMERO").AsLargeInt() == item.venda && saia.ChangeCount() > 0;
  bool gravado = false;
  if (saia.InVerification()) {
    // The sale's packet waits for the server: it tells, and merges the item as written if it took place.
    data::TApplyOutcome resultado = saia.VerifyApply();
    if (resultado == data::TApplyOutcome::aoUnknown)
      throw data::EDatabaseError("O servidor ainda conclui a gravação do item");
    gravado = resultado == data::TApplyOutcome::aoCommitted;
  } else {
    // Until the server lets go of the old attachment its commit may still be under way.
    if (!dmCon->sqlCon.WaitAttachmentGone(item.conexao, 10))
      throw data::EDatabaseError("O servidor ainda conclui a gravação do item");
    data::TStatementResult r = dmCon->sqlCon.Execute(
        "SELECT COUNT(*) FROM ITENS_SDA WHERE SDA_NUMERO = ? AND ISA_NUMERO = ?",
        {{data::TFieldType::ftLargeint, data::Variant(item.venda)}, {data::TFieldType::ftLargeint, data::Variant(item.numero)}},
        true);
    gravado = std::get<int64_t>(r.rows.at(0).at(0)) > 0;
  }
  emVerificacao.reset();
  if (!naTela) return;
  if (gravado) {
    ControlesEmEspera espera(dmv->cdsItsa);
    saia.MergeChangeLog();
    ItemRegistrado(item.item, item.numero, item.linha, nullptr, espera);
  } else {
    saia.CancelUpdates();
    dmv->cdsItsa.Last();
    Mensagem("Item não registrado: " + item.linha);
  }
}

}  // namespace

void ReservaPrimeiroItem(int64_t venda, int64_t numero) {
  // A sale just opened has no items: its next item number is 1.
  contagem = {venda, 0, 1};
  numeroReservado = TNumeroReservado{venda, &dmCon->sqlCon, dmCon->sqlCon.OpenNumber(), numero};
}

bool ServidorDisponivel() {
  if (dmCon == nullptr) return true;
  // With a sale in hand and nothing waiting for the server, the item's first request is its product
  // look-up, which checks the link by itself (no ping of its own); otherwise the link is pinged now.
  const bool aguarda = emVerificacao || (dmv != nullptr && dmv->cdsSaia.InVerification()) ||
                       (till::core::dmr != nullptr && till::core::dmr->cdsCaix.InVerification());
  if (!(aguarda || !VendaPendente() ? dmCon->ReconectaSeNecessario() : dmCon->ReconectaNaProxima())) {
    SemServidor();
    return false;
  }
  try {
    if (emVerificacao) {
      ConfereItemEmVerificacao();
    } else if (dmv != nullptr && dmv->cdsSaia.InVerification()) {
      // Another write of the sale (its payment lines, say) whose commit got no answer: settled before
      // anything else is written, so that it is never written twice.
      if (dmv->cdsSaia.VerifyApply() == data::TApplyOutcome::aoUnknown)
        throw data::EDatabaseError("O servidor ainda não respondeu");
    }
  } catch (const std::exception&) {
    SemServidor();
    return false;
  }
  // A till movement whose commit got no answer, the same way.
  if (till::core::dmr != nullptr) {
    try {
      till::core::dmr->AcertaMovimento();
    } catch (const std::exception& e) {
      if (!till::core::dmr->cdsCaix.InVerification()) Mensagem("Movimento de caixa não gravado", e.what());
    }
  }
  return true;
}

bool GravaItem() {
  foundation::TfPrincipal& tela = Tela();
  data::TClientDataSet& itsa = dmv->cdsItsa;
  if (itsa.State() != data::TDataSetState::dsInsert && itsa.State() != data::TDataSetState::dsEdit) {
    Mensagem("Problemas ao Adicionar o Item", kNovaOperacaoTecla);
    return false;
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
      return false;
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
  int item = campo("ISA_ITEM").AsInteger();
  int64_t venda = dmv->cdsSaia.FieldByName("SDA_NUMERO").AsLargeInt();
  // The key comes before the write, so that an item whose commit got no answer can be looked for.
  int64_t numero = 0;
  bool novo = itsa.State() == data::TDataSetState::dsInsert;
  TLeituraItem lido;
  std::string produto = campo("PRO_CODIGO").AsString();
  bool commitEnviado = false;
  int64_t conexao = dmCon->sqlCon.AttachmentId();
  bool lidoNoBloco = false;
  data::TDataSetProvider& dsp = dmv->dspSaia;
  data::TDataSetProvider& dspItens = dmv->dspItsa;
  dsp.BeforeCommit = [&] {
    if (!lidoNoBloco) lido = LeItem(venda, produto, true);
    commitEnviado = true;
  };
  struct Solta {
    data::TDataSetProvider& dsp;
    data::TDataSetProvider& itens;
    ~Solta() {
      dsp.BeforeCommit = nullptr;
      itens.BeforeUpdateRecord = nullptr;
    }
  } solta{dsp, dspItens};
  ControlesEmEspera espera(itsa);
  try {
    if (novo && campo("SDA_NUMERO").AsLargeInt() != venda) campo("SDA_NUMERO").SetAsLargeInt(venda);
    if (novo && campo("ISA_NUMERO").AsLargeInt() < 0) {
      numero = NumeroNovoItem(venda);
      campo("ISA_NUMERO").SetAsLargeInt(numero);
    } else {
      numero = campo("ISA_NUMERO").AsLargeInt();
    }
    itsa.Post();
    // A new item that is the sale's only change is inserted and read back in one request.
    if (novo && dmv->cdsSaia.ChangeCount() == 1)
      dspItens.BeforeUpdateRecord = [&](data::TUpdateKind tipo, data::TUpdateRow& linha) {
        if (tipo != data::TUpdateKind::ukInsert || lidoNoBloco ||
            data::ConvertVariant(linha.Value("ISA_NUMERO"), data::TFieldType::ftLargeint) != data::Variant(numero))
          return;
        lido = GravaELeItem(linha.Insert(), venda, produto);
        linha.SetApplied();
        lidoNoBloco = true;
      };
    if (itsa.ApplyUpdates(0) != 0) throw rtl::Exception("ERRO no item!");
  } catch (const data::EFirebirdError& e) {
    espera.Libera();
    if (e.ConnectionLost() && commitEnviado && novo) {
      // Written or not, only the server can tell: the row waits until it answers.
      emVerificacao = TItemEmVerificacao{conexao, venda, numero, item, linha};
      Mensagem("Sem conexão com o servidor", "Item em verificação...");
      tela.LimpaEntrada();
      if (dmCon->ReconectaSeNecessario()) ServidorDisponivel();
      return false;
    }
    RecusaItem(e.ConnectionLost() ? "Sem conexão com o servidor: item não registrado" : "ERRO no item!");
    tela.LimpaEntrada();
    return true;
  } catch (const std::exception&) {
    espera.Libera();
    RecusaItem("ERRO no item!");
    tela.LimpaEntrada();
    return true;
  }
  ItemRegistrado(item, numero, linha, &lido, espera);
  tela.LimpaEntrada();
  return true;
}

}  // namespace sale
