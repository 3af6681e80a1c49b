// TEF operations of the product field, the cancellation screens and the TEF part of the main screen.
#include "checkout/AdmTEF.h"

#include "checkout/EventosTEF.h"
#include "checkout/TEFVenda.h"
#include "checkout/TfCNC.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmp.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/devices/TVUDaTEFD.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/Dialogs.h"
#include "sale/Tdmv.h"

namespace checkout {

namespace dev = platform::devices;
namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using foundation::fPrincipal;
using sale::dmv;

namespace {

constexpr const char* kNovaOperacao = "Digite uma nova operação: ";

// Dereferences the main form's pointer without a test, so nothing here may run before that form
// exists.
foundation::TfPrincipal& Tela() { return *fPrincipal; }

// The manager's number is asked for again on each call, so a change made between two operations
// counts from the next one.
dev::TVUDaTEFDTipo Gerenciador() { return dev::TipoTEF(NumeroGerenciadorTEF()); }

// A number of the date or time field, characters inicio..inicio+n-1; raises when not one.
int Numero(const std::string& texto, int inicio, int n) { return rtl::StrToInt(rtl::Copy(texto, inicio, n)); }

// A closed or empty dataset gives an empty text instead of an access to a missing row; the callers
// turn that into a blank field or, through StrToIntDef, into 0.
std::string Texto(data::TDataSet& ds, const char* campo) {
  return ds.Active() && !ds.IsEmpty() ? ds.FieldByName(campo).AsString() : std::string();
}

}  // namespace

// The form only collects the data of a cancellation: CancelaCartaoTEF fills the fields from the
// chosen row, shows the form and reads them back. Without a row they start with today's date, no
// time and a value of 0,00.
TfCNC::TfCNC(TComponent* Owner) : TForm(Owner) {
  SetName("fCNC");
  SetCaption("Cancelamento");
  SetPosition(TPosition::poScreenCenter);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetBounds(0, 0, 360, 250);
  // A label sits 4 pixels below the top of its row to line up with the text of the field beside
  // it: row 46 puts it at 50.
  auto rotulo = [this](const char* nome, const char* texto, int top) {
    auto* l = new TLabel(this);
    l->SetName(nome);
    l->SetCaption(texto);
    l->SetBounds(12, top + 4, 110, 20);
  };
  rotulo("lbRede", "REDE", 12);
  cbxRede = new TComboBox(this);
  cbxRede->SetName("cbxRede");
  for (const char* r : {"REDECARD", "VISANET", "AMEX"}) cbxRede->AddItem(r);
  cbxRede->SetBounds(130, 12, 210, 26);
  rotulo("lbNSU", "NSU", 46);
  edNSU = new TEdit(this);
  edNSU->SetName("edNSU");
  edNSU->SetBounds(130, 46, 210, 26);
  rotulo("lbData", "Data Transação", 80);
  edData = new TMaskEdit(this);
  edData->SetName("edData");
  // CancelaCartaoTEF cuts the date by position, day at 1, month at 4 and year at 7, so this mask
  // and those positions must change together.
  edData->SetEditMask("99/99/9999;_");
  edData->SetText(rtl::FormatDateTime("dd/mm/yyyy", rtl::Date()));
  edData->SetBounds(130, 80, 110, 26);
  rotulo("lbHora", "Hora", 114);
  meHora = new TMaskEdit(this);
  meHora->SetName("meHora");
  // Same bond as the date: hour at 1, minute at 4, second at 7.
  meHora->SetEditMask("99:99:99;_");
  meHora->SetBounds(130, 114, 110, 26);
  rotulo("lbValor", "Valor", 148);
  edValor = new TEdit(this);
  edValor->SetName("edValor");
  edValor->SetText("0,00");
  edValor->SetBounds(130, 148, 110, 26);
  btCNC = new TButton(this);
  btCNC->SetName("btCNC");
  btCNC->SetCaption("CNC");
  btCNC->SetModalResult(mrOk);
  btCNC->SetBounds(130, 196, 100, 30);
}

// The grid works directly on the shared cdsPesqTefc, so the row picked is simply the dataset's
// current row, which the caller reads after the form closes. AbrePesquisaTefc has to fill the
// dataset beforehand.
TfPesqTefc::TfPesqTefc(TComponent* Owner) : TForm(Owner) {
  SetName("fPesqTefc");
  SetCaption("Cancelamento de TEF - Recebimento");
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 620, 360);
  auto* grade = new TDBGrid(this);
  grade->SetName("dbgTefc");
  grade->SetBounds(6, 6, 608, 300);
  grade->SetDataSet(&foundation::dmp->cdsPesqTefc);
  // Enter on a row selects it just as btSelecionar does; the key is zeroed so that it is not
  // processed any further.
  grade->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
    if (Key == VK_RETURN) {
      Key = 0;
      SetModalResult(mrOk);
    }
  };
  btSelecionar = new TButton(this);
  btSelecionar->SetName("btSelecionar");
  btSelecionar->SetCaption("Selecionar");
  btSelecionar->SetModalResult(mrOk);
  btSelecionar->SetBounds(400, 316, 100, 30);
  btFechar = new TButton(this);
  btFechar->SetName("btFechar");
  btFechar->SetCaption("Fechar");
  btFechar->SetModalResult(mrCancel);
  // Esc acts as this button, and a result other than mrOk makes the caller give up.
  btFechar->SetCancel(true);
  btFechar->SetBounds(510, 316, 100, 30);
}

// The dataset is closed before its query and parameters change, and is left open on the new rows
// for the caller. An earlier list is lost.
void AbrePesquisaTefc(double data, int loja) {
  foundation::Tdmp& p = *foundation::dmp;
  p.cdsPesqTefc.Close();
  p.qrPesqTefc.SetSQLConnection(&foundation::dmCon->sqlCon);
  p.qrPesqTefc.SetSQL(
      "select TEF_NUMERO, TEF_NSU, TEF_REDE, TEF_VALOR, TEF_DATA, TEF_HORA, TEF_SITUACAO, CLI_CODIGO, FPG_CODIGO "
      "from TEFCXA where TEF_DATA = :TEF_DATA and LOJ_CODIGO = :LOJ_CODIGO order by TEF_NUMERO");
  // A parameter is added the first time and found again afterwards, so repeated searches do not
  // pile up duplicates.
  auto param = [&](const char* nome) -> data::TParam& {
    data::TParam* x = p.cdsPesqTefc.Params().FindParam(nome);
    return x != nullptr ? *x : p.cdsPesqTefc.Params().Add(nome);
  };
  param("TEF_DATA").SetAsDate(data);
  param("LOJ_CODIGO").SetAsInteger(loja);
  p.cdsPesqTefc.Open();
}

// The steps depend on their order: the cancel flag is cleared so that one left from before does
// not carry over, the manager is started, the reference is set, and then the menu is called. If a
// step raises, the success message and the return of the focus are skipped.
void ExecutaAdmTEF() {
  foundation::TfPrincipal& tela = Tela();
  dev::TVUDaTEFD& tef = VUDaTEFD1();
  CancelarRespostaTEF = false;
  tela.Mensagens("Ativando...", "");
  tef.Inicializar(Gerenciador());
  tela.Mensagens("Inicializando ADM", "");
  tef.Referencia = ReferenciaTEF();
  tef.ADM(Gerenciador());
  tela.Mensagens("ADM executado com sucesso", "");
  // Focusing a hidden or disabled field raises in the VCL, hence the test.
  if (tela.edtCodigoPro->CanFocus()) tela.edtCodigoPro->SetFocus();
}

void AtivaGPTEF() {
  foundation::TfPrincipal& tela = Tela();
  dev::TVUDaTEFD& tef = VUDaTEFD1();
  tela.Mensagens("Inicializando", "");
  tef.Inicializar(Gerenciador());
  tela.Mensagens("Ativando GP ", "");
  tef.AtivarGP(Gerenciador());
  tela.Mensagens("AtivarGP Executado", "");
}

void CancelaTEFPendente() {
  foundation::TfPrincipal& tela = Tela();
  tela.Mensagens("Aguarde. Cancelando...", kNovaOperacao);
  if (DesfazCartoesPendentes()) tela.Mensagens("Cancelamento Concluído", kNovaOperacao);
}

// The flags set here are what the guard in InstalaTEF reads, so 66* opens the guarded codes and
// 67* closes them. The comparison is exact: a lowercase "t" counts as not TEF.
void DefineModoCartao(const std::string& modo) {
  foundation::TfPrincipal& tela = Tela();
  if (modo == "T") {
    // Started before the flags change: if it raises, the previous mode and light stay.
    InicializaTEF();
    uf::sUsaTef = "S";
    uf::sTefRecebimento = "S";
    tela.AcendeIndicador("TEF", true);
  } else {
    uf::sUsaTef = "N";
    uf::sTefRecebimento = "N";
    tela.AcendeIndicador("TEF", false);
  }
}

// The sale's row and the receipt's row lead to the same form and the same CNC call; only the
// source dataset and the globals set along the way differ. Giving up at a question or form returns
// before the component is called. The manager must already be started, which 61* does first.
void CancelaCartaoTEF() {
  foundation::TfPrincipal& tela = Tela();
  tela.Mensagens("Cancelamento de TEF", "Infome o Modelo <V>Venda <R>Recebimento");
  std::string modelo = "V";
  if (!InputQuery("Cancelamento de TEF",
                  "===================\rV - Venda TEF      \rR - Recebimento TEF\r===================\r"
                  "Informe o Modelo   ",
                  modelo)) {
    tela.Mensagens("Nenhuma modelo informado", kNovaOperacao);
    return;
  }
  modelo = rtl::UpperCase(modelo);
  data::TClientDataSet& tefs = dmv->cdsTefs;
  data::TClientDataSet& tefc = foundation::dmp->cdsPesqTefc;
  if (modelo == "V") {
    if (!uf::ValidaRegistros(dmv->cdsSaia) || !uf::ValidaRegistros(tefs)) return;
    if (tefs.FieldByName("TEF_SITUACAO").AsString() == "C") tela.Mensagens("TEF já foi cancelado ?", kNovaOperacao);
  } else if (modelo == "R") {
    // No screen lists the receipts' transactions: the day's are offered to pick from.
    AbrePesquisaTefc(uf::dDataServidor != 0 ? uf::dDataServidor : rtl::Date(),
                     foundation::dma != nullptr ? foundation::dma->Loj_CodigoI : 0);
    if (!uf::ValidaRegistros(tefc)) return;
    TfPesqTefc pesquisa(&tela);
    if (pesquisa.ShowModal() != mrOk) return;
    if (tefc.FieldByName("TEF_SITUACAO").AsString() == "C") {
      tela.Mensagens("TEF já foi cancelado ?", kNovaOperacao);
      return;
    }
  }
  tela.Mensagens("Confirma ?", kNovaOperacao);
  if (uf::MostraDialogo("Confirma ?", 3, 3, 1) != mrYes) return;

  TfCNC cnc(&tela);
  data::TDataSet& origem = modelo == "V" ? static_cast<data::TDataSet&>(tefs) : tefc;
  // Shared state telling where the transaction comes from; it is set before CNC runs and decides
  // below whether the receipt's globals are filled.
  OrigemTEF = modelo == "V" ? "V" : "R";
  cnc.edNSU->SetText(Texto(origem, "TEF_NSU"));
  cnc.cbxRede->SetText(Texto(origem, "TEF_REDE"));
  // With no row to copy, the form keeps its own starting values.
  if (origem.Active() && !origem.IsEmpty()) {
    cnc.edValor->SetText(rtl::FormatCurr("0.00", origem.FieldByName("TEF_VALOR").AsCurrency()));
    cnc.edData->SetText(rtl::FormatDateTime("dd/mm/yyyy", origem.FieldByName("TEF_DATA").AsDateTime()));
    cnc.meHora->SetText(rtl::FormatDateTime("hh:nn:ss", origem.FieldByName("TEF_HORA").AsDateTime()));
  }
  if (cnc.ShowModal() != mrOk) return;
  std::string d = cnc.edData->Text(), h = cnc.meHora->Text();
  // Copy counts from 1: "05/03/2024" gives 2024 from position 7, 03 from 4 and 05 from 1. The date
  // is the whole part of the sum and the time its fraction, so 06:00:00 adds 0.25. A part left
  // blank raises here, before anything is sent.
  rtl::TDateTime quando = rtl::EncodeDate(Numero(d, 7, 4), Numero(d, 4, 2), Numero(d, 1, 2)) +
                          rtl::EncodeTime(Numero(h, 1, 2), Numero(h, 4, 2), Numero(h, 7, 2), 0);
  rtl::Currency valor = rtl::StrToCurr(rtl::Trim(cnc.edValor->Text()));
  if (OrigemTEF == "R") {
    // The receipt's customer and payment form are passed on through globals, so they must be set
    // before CNC; an empty or non-numeric code becomes 0.
    uf::iClienteRecebimento = rtl::StrToIntDef(Texto(tefc, "CLI_CODIGO"), 0);
    uf::iFormaPagTef = rtl::StrToIntDef(Texto(tefc, "FPG_CODIGO"), 0);
  }
  dev::TVUDaTEFD& tef = VUDaTEFD1();
  tef.Referencia = ReferenciaTEF();
  tef.CNC(cnc.cbxRede->Text(), cnc.edNSU->Text(), quando, valor, "");
  tela.Mensagens("CNC executado com sucesso", "");
}

// The controls are created before the component's pointer is used, and settings and events are in
// place before any code can be typed. The handlers registered here run later and look up the main
// form at that moment.
void InstalaTEF(foundation::TfPrincipal& principal) {
  CriaControlesTEF(principal);
  dev::TVUDaTEFD& tef = *principal.VUDaTEFD1;
  tef.Identificacao.NomeAplicacao = "Lumivendo-e";
  tef.Identificacao.VersaoAplicacao = "7.1";
  tef.Identificacao.SoftwareHouse = "Quenrivosa";
  tef.MultiplosCartoes = true;
  tef.EsperaSTS = 7;
  tef.CHQEmGerencial = true;
  tef.TEFCliSiTef.EnderecoIP = "localhost";
  tef.TEFCliSiTef.CodigoLoja = "00000000";
  tef.TEFCliSiTef.NumeroTerminal = "SE000001";
  tef.TEFCliSiTef.Operador = "1";
  tef.TEFCliSiTef.ArqLog = "LogsTef.log";
  LigaEventosTEF(tef);
  // Kept on the class, so foundation code can start TEF without depending on checkout.
  foundation::TfPrincipal::IniciadorTEF = [] { InicializaTEF(); };

  auto& op = principal.Operacoes;
  auto reinicia = [] { Tela().LimpaEntrada(); };
  // The TEF guard: a terminal without TEF is told and the input is kept.
  auto comTef = [reinicia](std::function<void()> acao) {
    // The mode is tested when the code is typed, not when it is registered, so a switch by 66* or
    // 67* counts at once. The input is cleared after the action even if the operator gave up
    // inside it, but not if the action raises.
    return [acao = std::move(acao), reinicia] {
      if (uf::sUsaTef != "S") {
        Tela().Mensagens("Terminal sem função de TEF", "");
        return;
      }
      acao();
      reinicia();
    };
  };
  op.RegistraCodigo("59*", comTef(InicializaTEF));
  op.RegistraCodigo("60*", comTef(ExecutaAdmTEF));
  // The manager is started here because CancelaCartaoTEF does not do it.
  op.RegistraCodigo("61*", comTef([] {
                      VUDaTEFD1().Inicializar(Gerenciador());
                      CancelaCartaoTEF();
                    }));
  op.RegistraCodigo("62*", comTef(AtivaGPTEF));
  // Unlike 08*, this asks for confirmation and needs TEF mode; a refusal only clears the input.
  op.RegistraCodigo("63*", comTef([] {
                      Tela().Mensagens("Confirma Canc. Transação Pendente ", kNovaOperacao);
                      if (uf::MostraDialogo("Confirma Canc. Transação Pendente ?", 3, 3, 1) == mrYes)
                        DesfazCartoesPendentes();
                    }));
  op.RegistraCodigo("64*", comTef([] {
                      Tela().Mensagens("Confirma Transação Pendente.", kNovaOperacao);
                      if (uf::MostraDialogo("Confirma Transação Pendente? ", 3, 3, 1) == mrYes)
                        VUDaTEFD1().ConfirmarTransacoesPendentes(true);
                    }));
  op.RegistraCodigo("65*", comTef([] {
                      Tela().Mensagens("Confirma Impressão Transação Pendente: ", kNovaOperacao);
                      if (uf::MostraDialogo("Confirma Impressão Transação Pendente ?", 3, 3, 1) == mrYes)
                        VUDaTEFD1().ImprimirTransacoesPendentes();
                    }));
  // Left outside the TEF guard, so pending transactions can be cancelled in either card mode; the
  // till check takes its place, and when it fails the input is kept.
  op.RegistraCodigo("08*", [reinicia] {
    if (!Tela().VerificaCaixa("V")) return;
    CancelaTEFPendente();
    reinicia();
  });
  // Must stay unguarded: with the mode off, the guard would refuse the very code that turns it on.
  op.RegistraCodigo("66*", [reinicia] {
    DefineModoCartao("T");
    Tela().Mensagens("Modo TEF", "");
    reinicia();
  });
  op.RegistraCodigo("67*", [reinicia] {
    DefineModoCartao("P");
    Tela().Mensagens("Modo P.O.S.", "");
    reinicia();
  });
}

}  // namespace checkout
