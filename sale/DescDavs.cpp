/*
 * Lets the operator put a discount or a surcharge on the total of a DAV, through two dialogs that
 * edit the header row of dmv->cdsDavs directly. Showing a dialog starts the edit through Inicia,
 * Enter leads from the percentage to the amount, and Enter there confirms. Confirming checks the
 * header, posts and applies it, and reopens the DAV by its number; leaving undoes the edit. The
 * discount also passes the operator's limit, with dma->lResposta carrying the answer of the
 * release, and its audit line shares the transaction of the header. The surcharge has neither
 * step.
 */
#include "sale/DescDavs.h"

#include <memory>

#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Connection.h"
#include "platform/rtl/SysUtils.h"
#include "sale/ApoioVenda.h"
#include "sale/Davs.h"
#include "sale/Tdmv.h"

namespace sale {

using namespace platform::vcl;
namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using rtl::Currency;

namespace {

// A value typed in a field: thousands points removed, 0 when it is not a number.
Currency Digitado(const TDBEdit* campo) {
  Currency v;
  return LeNumero(uf::RemovePonto(campo->Text()), v) ? v : Currency(0);
}

}  // namespace

TfDescDavs::TfDescDavs(TComponent* Owner) : TfAjusteTotalVenda(Owner, dmv->cdsDavs) {
  SetName("fDescDavs");
  SetCaption("Lumivendo-e - Descontos");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetBorderIcons(false);
  edtBruto = CampoCabecalho("edtBruto", "VEN_TOTALBRUTO", "VALOR BRUTO", "shpValorBruto", 0, false);
  edtPercDesconto =
      CampoCabecalho("edtPercDesconto", "VEN_PERCDESC", "(%) PERC. DE DESCONTO", "shpPercDesconto", 1, true);
  edtDesconto = CampoCabecalho("edtDesconto", "VEN_TOTALDESC", "VALOR DO DESCONTO", "shpValorDesconto", 2, true);
  edtTotalLiquido = CampoCabecalho("edtTotalLiquido", "VEN_TOTALLIQUIDO", "VALOR LÍQUIDO", "shpValorLiquido", 3, false);
  edtTotalPromocional =
      CampoCabecalho("edtTotalPromocional", "VEN_PROMOCIONAL", "VALOR PROMOCIONAL", "shpValorPromocional", 4, false);
  edtVlrComercial = CampoCabecalho("edtVlrComercial", "VEN_COMERCIO", "VALOR COMERCIAL", "shpValorComercial", 5, false);
  Rodape("< Enter p/ Desconto > < F6-Sair >");
  Par(edtPercDesconto, edtDesconto);
  // Enter on the amount confirms while the header is edited.
  edtDesconto->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
    if (Key == VK_RETURN && EmEdicao()) ConfirmaDesconto();
  };
  OnShow = [this](TComponent*) { FormShow(); };
  // Runs however the dialog is closed, so the fingerprint capture is let go after a confirmed
  // discount as well as a cancelled one.
  OnClose = [](TComponent*, TCloseAction&) { Tela().LiberaCapturaDigital(); };
}

std::string TfDescDavs::Perfil() const { return dma->loj_perfil61; }

void TfDescDavs::FormShow() {
  Inicia();
  // Enter on the percentage goes on to the amount, where a second Enter confirms.
  edtPercDesconto->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
    if (Key == VK_RETURN) Foca(edtDesconto);
  };
}

void TfDescDavs::CancelaDesconto() { DesfazEdicao(); }

// The edit is undone before the modal result is set, so the shared dataset is not left with the
// typed values once the dialog ends.
void TfDescDavs::Cancela() {
  CancelaDesconto();
  SetModalResult(mrCancel);
}

// A failed header check only shows a message and leaves the dialog open for correction. From the
// reading of the typed values on, each path ends the dialog.
void TfDescDavs::ConfirmaDesconto() {
  data::TClientDataSet& davs = dmv->cdsDavs;
  if (V("VEN_TOTALDESC") < Currency(0)) return uf::MostraMensagem("Desconto Inválido.", 2);
  // A discount of the whole commercial value or more would leave nothing to pay.
  if (V("VEN_PERCDESC") < Currency(0) || V("VEN_TOTALDESC") >= V("VEN_COMERCIO"))
    return uf::MostraMensagem("Percentual de Desconto Inválido.", 2);
  dma->lResposta = true;
  Currency p = Digitado(edtPercDesconto);
  if (p < Currency(0) || Digitado(edtDesconto) < Currency(0)) dma->lResposta = false;
  // The audit line names the supervisor who released the discount, else the operator.
  int liberador = dma->Usu_CodigoI;
  // A percentage equal to the limit needs no release: with a limit of 5, 5 passes and 5.01 asks.
  // The returned bool only picks the user named in the audit line; whether to go on is read from
  // dma->lResposta below.
  if (dma->lResposta && p > dma->cdsLogin.FieldByName("USU_PERCDESCPDV").AsCurrency()) {
    bool liberado = uf::sBiometria == "SIM" ? LiberaDescontoPorDigital(p) : LiberaDesconto(p, 202);
    if (liberado) liberador = dma->cdsUsua.FieldByName("USU_CODIGO").AsInteger();
  }
  // A percentage of 0, or text that is not a number, also ends here, and the edit is dropped
  // instead of written.
  if (!dma->lResposta || p <= Currency(0)) return Cancela();

  // Taken before the write, because both the success and the failure path need the number to
  // reopen the DAV after the row has been posted or undone.
  int numero = davs.FieldByName("VEN_NUMERO").AsInteger();
  std::unique_ptr<data::TTransaction> transacao;
  try {
    transacao = foundation::dmCon->sqlCon.StartTransaction();
    dma->GerarLogs(liberador, numero, "DAV-" + std::to_string(numero) + " LIB. % DESCONTO: " + uf::FormataValor(p.ToDouble()),
                   1, V("VEN_TOTALBRUTO").ToDouble(), std::to_string(numero), dma->Usu_CodigoI, 3);
    davs.Post();
    if (davs.ApplyUpdates(0) != 0) throw rtl::Exception("DAV não gravado");
    transacao->Commit();
  } catch (const std::exception&) {
    // The pointer is still null when StartTransaction itself failed. After the rollback the local
    // edit is undone and the DAV read again, so the screen shows what the database holds.
    if (transacao) transacao->Rollback();
    DesfazEdicao();
    TfDavs::ReabreDav(numero);
    uf::MostraMensagem("ATENÇÃO: Transações não efetivadas no banco de dados", 2);
    SetModalResult(mrCancel);
    return;
  }
  TfDavs::ReabreDav(numero);
  uf::MostraMensagem("Desconto efetuado com sucesso", 2);
  SetModalResult(mrOk);
}

TfAcrescDav::TfAcrescDav(TComponent* Owner) : TfAjusteTotalVenda(Owner, dmv->cdsDavs) {
  SetName("fAcrescDav");
  SetCaption("Lumivendo-e - Acréscimos");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetBorderIcons(false);
  edtBruto = CampoCabecalho("edtBruto", "VEN_TOTALBRUTO", "VALOR BRUTO", "shpValorBruto", 0, false);
  edtPercAcrescimo =
      CampoCabecalho("edtPercAcrescimo", "VEN_PERCACRESC", "(%) PERC. DE ACRÉSCIMO", "shpPercAcrescimo", 1, true);
  edtAcrescimo = CampoCabecalho("edtAcrescimo", "VEN_TOTALACRESC", "VALOR DO ACRÉSCIMO", "shpValorAcrescimo", 2, true);
  edtTotalLiquido = CampoCabecalho("edtTotalLiquido", "VEN_TOTALLIQUIDO", "VALOR LÍQUIDO", "shpValorLiquido", 3, false);
  Rodape("< Enter p/ Acréscimo > < F6-Sair >");
  Par(edtPercAcrescimo, edtAcrescimo);
  edtAcrescimo->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
    if (Key == VK_RETURN && EmEdicao()) ConfirmaAcrescimo();
  };
  OnShow = [this](TComponent*) {
    Inicia();
    // Set after Inicia, as in the discount dialog, so that Enter on the percentage goes to the
    // amount.
    edtPercAcrescimo->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
      if (Key == VK_RETURN) Foca(edtAcrescimo);
    };
  };
}

std::string TfAcrescDav::Perfil() const { return dma->loj_perfil61; }

void TfAcrescDav::CancelaAcrescimo() { DesfazEdicao(); }

void TfAcrescDav::Cancela() {
  CancelaAcrescimo();
  SetModalResult(mrCancel);
}

// Writes the surcharge without a release, an audit line or a transaction of its own. Unlike the
// discount, a surcharge of 0 passes the checks and is written, so an earlier one can be taken off
// this way.
void TfAcrescDav::ConfirmaAcrescimo() {
  data::TClientDataSet& davs = dmv->cdsDavs;
  if (V("VEN_TOTALACRESC") < Currency(0)) return uf::MostraMensagem("Acréscimo Inválido.", 2);
  if (V("VEN_PERCACRESC") < Currency(0)) return uf::MostraMensagem("Percentual de Acréscimo Inválido.", 2);
  // A negative number still standing in a field cancels the dialog. Text that is not a number
  // counts as 0 and does not.
  if (Digitado(edtPercAcrescimo) < Currency(0) || Digitado(edtAcrescimo) < Currency(0)) return Cancela();
  int numero = davs.FieldByName("VEN_NUMERO").AsInteger();
  try {
    davs.Post();
    // Tolerates no error: any nonzero count takes the same path as an exception from Post.
    if (davs.ApplyUpdates(0) != 0) throw rtl::Exception("DAV não gravado");
  } catch (const std::exception&) {
    DesfazEdicao();
    TfDavs::ReabreDav(numero);
    uf::MostraMensagem("Acréscimo não efetuado", 2);
    SetModalResult(mrCancel);
    return;
  }
  TfDavs::ReabreDav(numero);
  SetModalResult(mrOk);
}

}  // namespace sale
