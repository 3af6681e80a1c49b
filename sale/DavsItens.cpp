// Item entry of the DAV screen: the discount and surcharge prefixes of the next item, the product by
// code or scale label, the new ITENSVEN row priced by the data module, its checks and write; "13*".
#include <algorithm>

#include "foundation/Tdma.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/System.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "foundation/TfPrincipal.h"
#include "sale/ApoioVenda.h"
#include "sale/Davs.h"
#include "sale/Tdmv.h"
#include "sale/TfTelaMsn.h"

namespace sale {

using namespace platform::vcl;
namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using rtl::Currency;

namespace {

// Text that LeNumero rejects counts as 0. It therefore passes the tests for a negative and a too
// large quantity, and GravaItem refuses the row that would carry it.
Currency Quantidade(const std::string& texto) {
  Currency q;
  return LeNumero(texto, q) ? q : Currency(0);
}

// True only while a row is being typed in. A row already posted but not applied is not pending
// here, which is why CancelaItemPendente also looks at ChangeCount.
bool Pendente(data::TClientDataSet& cds) {
  return cds.State() == data::TDataSetState::dsInsert || cds.State() == data::TDataSetState::dsEdit;
}

// The share of parte in bruto as a percentage, 5 of 50 giving 10. A zero gross gives 0 instead of
// a division by zero.
Currency Percentual(Currency parte, Currency bruto) {
  return bruto == Currency(0) ? Currency(0) : parte / bruto * Currency(100);
}

// The item number after the DAV's highest (a deleted number is not given again).
int ProximoItem() {
  // Walks the whole dataset and leaves its cursor at the end, so the call has to come before a row
  // is appended. Items 1, 2 and 5 give 6, and an empty DAV gives 1.
  data::TClientDataSet& itdv = dmv->cdsItdv;
  int maior = 0;
  for (itdv.First(); !itdv.Eof(); itdv.Next()) maior = std::max(maior, itdv.FieldByName("IVD_ITEM").AsInteger());
  return maior + 1;
}

}  // namespace

// Undoes an item at either stage: Cancel drops a row still in insert or edit, CancelUpdates drops
// changes that were posted or deleted locally and then failed to apply. With the dataset closed it
// does nothing.
void TfDavs::CancelaItemPendente() {
  data::TClientDataSet& itdv = dmv->cdsItdv;
  if (!itdv.Active()) return;
  if (Pendente(itdv)) itdv.Cancel();
  if (itdv.ChangeCount() > 0) itdv.CancelUpdates();
}

// Enter goes on to the product code, with an empty quantity taken as 1 and one above 99999 put
// back to 1; 99999 itself passes. Zero and negative values are not stopped here but in
// CaminhoItem.
void TfDavs::edtQtdeKeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  std::string texto = rtl::Trim(edtQtde->Text());
  if (texto.empty()) {
    edtQtde->SetText("1");
  } else if (Quantidade(texto) > Currency(99999)) {
    Bipa();
    Mensagens("Quantidade Inválida!!!");
    edtQtde->SetText("1");
  }
  Foca(edtCodigoPro);
}

// Runs one entry from checks to write. With verificaEstado false, the checks on the DAV's state
// and on a blank or "0" code are skipped, while those on the quantity still apply.
void TfDavs::CaminhoItem(bool verificaEstado) {
  auto limpaCodigo = [this] {
    edtCodigoPro->Clear();
    Foca(edtCodigoPro);
  };
  if (verificaEstado) {
    if (!DavAberto()) {
      Mensagens("Nenhum DAV selecionado");
      return limpaCodigo();
    }
    int situacao = Situacao();
    if (situacao == 2 || situacao == 3) {
      Mensagens(situacao == 2 ? "DAV esta baixado" : "DAV está cancelado");
      return limpaCodigo();
    }
    // A situation other than 1, 2 or 3 ends the entry without a message and leaves the typed code
    // in its field.
    if (situacao != 1) return;
    if (Status() != "A") {
      Mensagens("DAV já impresso");
      return limpaCodigo();
    }
  }
  std::string qtde = rtl::Trim(edtQtde->Text());
  if (qtde == "0") {
    Mensagens("Quantidade zerada (nula) é inválida");
    return LimpaEntrada();
  }
  if (Quantidade(qtde) < Currency(0)) {
    Mensagens("Quantidade Negativa é Inválida");
    return LimpaEntrada();
  }
  std::string codigo = edtCodigoPro->Text();
  if (verificaEstado && codigo.empty()) return Mensagens("CÓDIGO nulo é inválido");
  if (verificaEstado && codigo == "0") {
    Bipa();
    Mensagens("PRODUTO inválido");
    limpaCodigo();
    edtQtde->SetText("1");
    return;
  }
  if (qtde.empty()) edtQtde->SetText("1");
  // RegistraItem leaves a row in insert state only when it accepts a product. After a prefix or a
  // refusal nothing is pending, so the state of the dataset, not a return value, decides whether
  // GravaItem runs.
  CancelaItemPendente();
  RegistraItem();
  if (Pendente(dmv->cdsItdv)) GravaItem();
  Foca(edtCodigoPro);
}

// Turns the code field into one of three results: a stored discount or surcharge prefix, a refusal
// with dma->lResposta false, or a filled row left in insert state for the caller to write with
// GravaItem.
void TfDavs::RegistraItem() {
  data::TClientDataSet& itdv = dmv->cdsItdv;
  if (DavAberto() && !itdv.Active()) itdv.Open();
  CancelaItemPendente();
  dma->lResposta = true;
  std::string texto = edtCodigoPro->Text();
  std::string primeiro = rtl::Copy(texto, 1, 1);
  // The common way out of a refusal. It may be called before or after Append, because
  // CancelaItemPendente drops a half-filled row and does nothing when there is none.
  auto recusa = [this](const std::string& mensagem) {
    Mensagens(mensagem);
    edtCodigoPro->Clear();
    Foca(edtCodigoPro);
    CancelaItemPendente();
    dma->lResposta = false;
  };

  if (primeiro == "-" || primeiro == "+") {
    // The sign of the stored value tells its kind: "-V5" stores 5, an amount per unit, and "-P10"
    // stores -10, a percentage. No row is made, and the value waits until GravaItem has written an
    // item.
    bool desconto = primeiro == "-";
    std::string tipo = rtl::UpperCase(rtl::Copy(texto, 2, 1));
    Currency valor;
    if ((tipo != "P" && tipo != "V") || !LeNumero(rtl::Copy(texto, 3, 10), valor))
      return recusa(desconto ? "Parâmetro p/ Desconto Inválido" : "Parâmetro p/ Acréscimo Inválido");
    (desconto ? nValorDesconto : nValorAcrescimo) = tipo == "V" ? valor : -valor;
    edtCodigoPro->Clear();
    Foca(edtCodigoPro);
    return;
  }

  // A reading of the serial reader goes in with the digits of its code.
  if (foundation::fSh != nullptr && foundation::fSh->VUDaLCB1.Ativo() && !texto.empty() &&
      texto == foundation::fSh->VUDaLCB1.UltimaLeitura()) {
    texto = uf::ApenasNumeros(uf::TextoParaCodigos(texto));
    edtCodigoPro->SetText(texto);
  }
  // A label is cut by position: characters 1 to 7 find the product, 8 to 12 carry the value, and
  // the 13th is not used. "2000123015005" searches "2000123" and carries 01500.
  bool etiqueta = dma->loj_perfil110 == "4" && rtl::Length(texto) == 13 && rtl::Copy(texto, 1, 2) == "20";
  std::string busca = etiqueta ? rtl::Copy(texto, 1, 7) : texto;

  // A consumer DAV takes the item when the DAV shown cannot (settled, cancelled, printed or none).
  bool aberto = DavAberto() && Situacao() == 1 && Status() == "A";
  int loja = DavAberto() ? dmv->cdsDavs.FieldByName("LOJ_CODIGO").AsInteger() : dma->Loj_CodigoI;
  uf::sProdutoLocalizado = "N";
  data::TSQLQuery& ppro = dmv->qrPPro;
  ppro.Close();
  ppro.ParamByName("PRO_CODIGO").SetAsString(busca);
  ppro.ParamByName("LOJ_CODIGO").SetAsInteger(loja);
  ppro.Open();
  if (!ppro.IsEmpty() && !ppro.FieldByName("PRO_CODIGO").IsNull()) uf::sProdutoLocalizado = "S";
  if (ppro.IsEmpty()) {
    Mensagens("PRODUTO não cadastrado");
    TfTelaMsn::Executar("PRODUTO Não Cadastrado", busca);
    return recusa("PRODUTO não cadastrado");
  }
  // Read before the query is closed, since the check below still needs it.
  std::string fracionado = ppro.FieldByName("PRO_FRACIONADO").AsString();
  ppro.Close();
  if (rtl::Trim(edtQtde->Text()).empty()) edtQtde->SetText("1");
  Currency q = Quantidade(edtQtde->Text());
  // A product marked "N" sells in whole units only: 1.5 truncates to 1, differs and is refused,
  // while 2 passes.
  if (fracionado == "N" && q.Truncate(0) != q) return recusa("Unidade de Venda inválida.Venda somente em unidades");

  CancelaItemPendente();
  // AbreDav's outcome is read from the DAV's state afterwards. The code is then put back in the
  // field, so it is kept whatever the opening did to the entry.
  if (!aberto) {
    AbreDav("A");
    if (!DavAberto() || Situacao() != 1) return recusa("DAV não Aberto");
    edtCodigoPro->SetText(texto);
  }
  if (!itdv.Active()) itdv.Open();
  // Taken before Append, because the search for the highest number moves the cursor.
  int item = ProximoItem();
  auto campo = [&itdv](const char* n) -> data::TField& { return itdv.FieldByName(n); };
  try {
    itdv.Append();
    campo("IVD_ITEM").SetAsInteger(item);
    // The loading of a DAV into a sale takes the sold goods of the DAV's store.
    campo("IVD_OPERACAO").SetAsString(cOperacao);
    campo("IVD_TIPO").SetAsString("F");
    // The code has to be set before the lines below: they read the price and the units per
    // package, which are not set here but come from the data module.
    campo("PRO_CODIGO").SetAsString(busca);
    if (etiqueta) {
      // With 01500 on the label, formula "2" reads 1500 / 1000 = 1.5 as the quantity. Otherwise it
      // is an amount of 15.00, and at a unit price of 10.00 the quantity is again 1.5. The typed
      // quantity is replaced in both cases.
      Currency n = rtl::StrToCurrDef(rtl::Copy(texto, 8, 5), Currency(0));
      Currency preco = campo("IVD_PRECO").AsCurrency();
      if (uf::sFormulaPrecoEtiqueta == "2") {
        q = n / Currency(1000);
      } else {
        // A price label is its amount over the unit price: a product without a price cannot take one.
        if (preco <= Currency(0)) return recusa("Preço Unit. deve ser maior que zero");
        q = n / Currency(100) / preco;
      }
      campo("IVD_QTDE").SetAsCurrency(q.RoundTo(3));
    } else {
      int unidades = campo("PRO_UNIDBAIXA").AsInteger();
      // A package is broken into its units with the gross kept: 2 packages of 12 at 24.00 become
      // 24 units at 2.00, still 48.00.
      if (unidades > 1) {
        campo("IVD_QTDE").SetAsCurrency(q * Currency(unidades));
        campo("IVD_PRECO").SetAsCurrency(campo("IVD_PRECO").AsCurrency() / Currency(unidades));
      } else {
        campo("IVD_QTDE").SetAsCurrency(q.RoundTo(3));
      }
    }
    for (const char* n : {"IVD_PERCDESCONTO", "IVD_ACRESCIMO", "IVD_PERCACRESC", "IVD_DESCONTO"})
      campo(n).SetAsCurrency(0);
    if (campo("IVD_PROMOCIONAL").IsNull()) campo("IVD_PROMOCIONAL").SetAsCurrency(0);
    campo("IVD_CANCELADO").SetAsString("N");

    // Read back after the conversion above, so a prefix amount applies to each converted unit. For
    // 24 units at 2.00, a discount of 0.50 gives 12.00, which is 25 % of 48.00.
    Currency qtde = campo("IVD_QTDE").AsCurrency();
    Currency bruto = qtde * campo("IVD_PRECO").AsCurrency();
    uf::nSaldoAnterior = bruto.ToDouble();
    // Only one branch runs, and a waiting surcharge goes before a waiting discount. Positive
    // values are amounts and yield the percentage; negative ones are percentages and yield the
    // amount, so -10 on 48.00 gives 4.80.
    if (nValorAcrescimo > Currency(0)) {
      campo("IVD_ACRESCIMO").SetAsCurrency(qtde * nValorAcrescimo);
      campo("IVD_PERCACRESC").SetAsCurrency(Percentual(campo("IVD_ACRESCIMO").AsCurrency(), bruto));
    } else if (nValorAcrescimo < Currency(0)) {
      campo("IVD_PERCACRESC").SetAsCurrency(-nValorAcrescimo);
      campo("IVD_ACRESCIMO").SetAsCurrency(-nValorAcrescimo * bruto / Currency(100));
    } else if (nValorDesconto > Currency(0)) {
      campo("IVD_DESCONTO").SetAsCurrency(qtde * nValorDesconto);
      campo("IVD_PERCDESCONTO").SetAsCurrency(Percentual(campo("IVD_DESCONTO").AsCurrency(), bruto));
    } else if (nValorDesconto < Currency(0)) {
      campo("IVD_PERCDESCONTO").SetAsCurrency(-nValorDesconto);
      campo("IVD_DESCONTO").SetAsCurrency(-nValorDesconto * bruto / Currency(100));
    }
  } catch (const std::exception& e) {
    // An error raised while the fields are filled ends like any other refusal, so the inserted row
    // does not stay behind.
    return recusa(e.what());
  }
  edtCodigoPro->Clear();
  Foca(edtCodigoPro);
}

// Checks the row RegistraItem left, posts and applies it, then reloads the DAV. Without a pending
// row it returns at once.
void TfDavs::GravaItem() {
  data::TClientDataSet& itdv = dmv->cdsItdv;
  if (!Pendente(itdv)) return;
  auto campo = [&itdv](const char* n) -> data::TField& { return itdv.FieldByName(n); };
  auto valor = [&campo](const char* n) { return campo(n).AsCurrency(); };
  const Currency zero = 0;
  struct Regra {
    bool recusa;
    const char* texto;
  } regras[] = {
      {valor("IVD_TOTAL") <= zero, "Vlr. bruto deve ser maior que zero"},
      {valor("IVD_LIQUIDO") <= zero, "Vlr. Líquido deve ser maior que zero"},
      {valor("IVD_PRECO") <= zero, "Preço Unit. deve ser maior que zero"},
      {valor("IVD_QTDE") <= zero, "Quantidade deve ser maior que zero"},
      {valor("IVD_DESCONTO") < zero, "Vlr Desc. deve ser maior ou igual a zero"},
      {valor("IVD_ACRESCIMO") < zero, "Vlr Acrésc. deve ser maior ou igual a zero"},
      {campo("PRO_CODIGO").IsNull(), "CÓDIGO do produto está nulo"},
      {campo("PRO_DESCRICAO").IsNull(), "DESCRIÇÃO do produto está nula"},
      {campo("PRO_UNIDADE").IsNull(), "UNIDADE está nula"},
      {campo("IVD_SIT_TRIB").IsNull(), "ALÍQUOTA inválida"},
      {valor("IVD_DESCONTO") > valor("IVD_TOTAL"), "Vlr Desconto deve ser menor que valor total"},
  };
  // The rules were all evaluated when the table was built, and the first broken one in table order
  // gives the message. A refused row is dropped, but the waiting discount or surcharge stays set
  // for the next try.
  for (const Regra& r : regras)
    if (r.recusa) {
      Mensagens(r.texto);
      CancelaItemPendente();
      return;
    }
  // Built while the new row is still current, because the text is shown again after the DAV has
  // been reopened and the entry reset.
  std::string linha = uf::FormataQuantidade(valor("IVD_QTDE").ToDouble()) + "  X  " +
                      rtl::Copy(campo("PRO_DESCRICAO").AsString(), 1, 20);
  edtPreco->SetText(uf::FormataValor(valor("IVD_PRECO").ToDouble()));
  edtTotalItem->SetText(uf::FormataValor(valor("IVD_TOTAL").ToDouble()));
  Mensagens(linha);
  try {
    // Post changes only the local dataset and ApplyUpdates sends it. A nonzero error count is
    // turned into an exception, so both kinds of failure drop the row in one place.
    itdv.Post();
    if (itdv.ApplyUpdates(0) != 0) throw rtl::Exception("Item não gravado");
  } catch (const std::exception&) {
    CancelaItemPendente();
    return;
  }
  ReabreDav(dmv->cdsDavs.FieldByName("VEN_NUMERO").AsInteger());
  LimpaEntrada();
  Mensagens(linha);
  nValorDesconto = nValorAcrescimo = 0;
  // The reload may leave the cursor elsewhere; this puts it on the last row.
  if (dmv->cdsItdv.Active()) dmv->cdsItdv.Last();
}

// Deletes one item of a DAV that is not printed yet. The prompt starts with the current item's
// number, so Enter alone picks that row.
void TfDavs::ExcluiItem() {
  if (!uf::ValidaRegistros(dmv->cdsDavs) || !uf::ValidaRegistros(dmv->cdsItdv)) return;
  if (Status() != "A") return Mensagens("DAV já Impresso.");
  data::TClientDataSet& itdv = dmv->cdsItdv;
  std::string resposta = itdv.FieldByName("IVD_ITEM").AsString();
  if (!InputQuery("Exclusão", "Informe o número do item:", resposta)) return;
  // Text that is not a number becomes 0 and is refused together with zero and negative numbers.
  int numero = rtl::StrToIntDef(rtl::Trim(resposta), 0);
  if (numero <= 0) return Mensagens("ITEM inválido ou Negativo!");
  // The row shown for the number: the current one when it carries it, else the first that does.
  if (itdv.FieldByName("IVD_ITEM").AsInteger() != numero && !itdv.Locate("IVD_ITEM", data::Variant(int64_t{numero})))
    return Mensagens("Item não localizado.");
  try {
    // Delete takes the row out locally. If ApplyUpdates then fails, CancelaItemPendente brings it
    // back through CancelUpdates.
    itdv.Delete();
    if (itdv.ApplyUpdates(0) != 0) throw rtl::Exception("Item não excluído");
  } catch (const std::exception&) {
    CancelaItemPendente();
    return;
  }
  Mensagens("ITEM excluído com sucesso");
  ReabreDav(dmv->cdsDavs.FieldByName("VEN_NUMERO").AsInteger());
}

}  // namespace sale
