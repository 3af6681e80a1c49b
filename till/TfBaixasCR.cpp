/*
 * Lists a customer's receivable titles, works out the interest on overdue ones, lets the operator
 * mark some and hands the marked sum on to the settlement form. A customer code leads to
 * CarregaTitulos, which runs the query into cdsPesqBaix, and then to MontaListaTitulos, which
 * copies the rows into the editable list cdsBaix behind the grid. Each change of marks goes
 * through TotalizaSelecionados, which refreshes the selected totals. PagaSelecionados relies on
 * those totals and on the marks, and PreparaRecebimento turns them into one record of
 * sale::dmv->cdsFina. Both lists live in foundation::dmp, outside the form.
 */
#include "till/TfBaixasCR.h"

#include <cstdint>
#include <string>

#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmp.h"
#include "foundation/TfSenha10.h"
#include "foundation/uFuncoes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/Dialogs.h"
#include "sale/ApoioPesquisas.h"
#include "sale/ApoioVenda.h"
#include "sale/TfPesquisas2.h"
#include "sale/Tdmv.h"
#include "till/ApoioCaixa.h"
#include "till/TfFinanceCR.h"

namespace till {

using namespace platform::vcl;
namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using rtl::Currency;

namespace {

constexpr const char* kContinuar = "Tecle <Enter> p/ Continuar. ";
constexpr const char* kNovaOperacao = "Digite uma Nova Operacao: ";
constexpr const char* kInformeOperacao = "Informe uma nova operacao: ";

// The columns both queries read, and the two kinds of list; the customer is a parameter.
constexpr const char* kColunas =
    "SELECT REC.REC_NUMERO, REC.VEN_NUMERO, REC.REC_SITUACAO, FPG.FPG_DESCRICAO, REC.REC_DATALANC, REC.REC_JUROS, "
    "REC.REC_DATAVENC, REC.REC_VALOR, REC.REC_VALORPAGO, REC.REC_DATAPAG, REC.REC_OBSERVACOES, REC.REC_LOTE "
    "FROM CONTASRECEBER REC ";
// The inner join is needed for the class test: an open title whose payment form is missing, or of
// another class, is not listed.
constexpr const char* kAbertos =
    "INNER JOIN FORMASPAG FPG ON FPG.FPG_CODIGO = REC.FPG_CODIGO WHERE REC.REC_SITUACAO = 'A' "
    "AND REC.CLI_CODIGO = :CLI_CODIGO AND FPG.FPG_CODIGORES IN ('1', '2', '3', '5', '7') "
    "ORDER BY REC.REC_DATALANC, REC.REC_NUMERO";
// With the left join a settled title still shows when its payment form no longer has a row;
// FPG_DESCRICAO is then null.
constexpr const char* kBaixados =
    "LEFT JOIN FORMASPAG FPG ON FPG.FPG_CODIGO = REC.FPG_CODIGO WHERE REC.REC_SITUACAO = 'L' "
    "AND REC.CLI_CODIGO = :CLI_CODIGO ORDER BY REC.REC_DATALANC, REC.REC_NUMERO";

// The query result stays as read; marks and the interest rate are written to the second dataset,
// the working list.
data::TClientDataSet& Pesquisa() { return foundation::dmp->cdsPesqBaix; }
data::TClientDataSet& Lista() { return foundation::dmp->cdsBaix; }

std::string Valor(double v) { return uf::FormataValor(v); }

// The working list, its fields made on first use.
void CriaLista() {
  using data::TFieldType;
  data::TClientDataSet& l = Lista();
  // Field definitions stay on the shared dataset after the form closes, so a later form goes
  // straight to CreateDataSet and does not define them twice.
  if (l.FieldCount() > 0) return l.CreateDataSet();
  for (const char* n : {"REC_NUMERO", "VEN_NUMERO", "REC_LOTE"}) l.AddFieldDef({.name = n, .type = TFieldType::ftInteger});
  l.AddFieldDef({.name = "REC_SITUACAO", .type = TFieldType::ftString, .size = 1});
  l.AddFieldDef({.name = "FPG_DESCRICAO", .type = TFieldType::ftString, .size = 40});
  for (const char* n : {"REC_DATALANC", "REC_DATAVENC", "REC_DATAPAG"})
    l.AddFieldDef({.name = n, .type = TFieldType::ftDate, .displayFormat = "dd/mm/yyyy"});
  for (const char* n : {"REC_VALOR", "REC_VALORPAGO", "REC_JUROS"})
    l.AddFieldDef({.name = n, .type = TFieldType::ftBCD, .scale = 4, .displayFormat = "###,##0.00"});
  l.AddFieldDef({.name = "REC_OBSERVACOES", .type = TFieldType::ftString, .size = 100});
  // REC_SEL exists in the working list alone: "S" marks a title for settlement, "N" leaves it out.
  l.AddFieldDef({.name = "REC_SEL", .type = TFieldType::ftString, .size = 1});
  l.CreateDataSet();
}

// Runs visita on every row of the working list, the current row kept.
template <class F>
void PercorreLista(F visita) {
  data::TClientDataSet& l = Lista();
  // The position is kept as a row number, so visita may edit and post rows but must not add,
  // delete or reorder them.
  int atual = l.RecNo();
  // Controls are detached during the walk so that the grid does not scroll and repaint for every
  // row.
  l.DisableControls();
  for (l.First(); !l.Eof(); l.Next()) visita(l);
  // The range test skips the restore on an empty list, which has no row to go back to.
  if (atual > 0 && atual <= l.RecordCount()) l.SetRecNo(atual);
  l.EnableControls();
}

}  // namespace

// Simple interest by the day, with a month taken as 30 days and nothing compounded. A value of
// 300,00 at 3% a month gives 3 * 300 / 100 / 30 = 0,30 a day, so ten days overdue make 3,00. The
// result is not rounded here; rounding is left to the display and to the conversion to Currency.
double JurosTitulo(const std::string& situacao, Currency valor, Currency taxaMensal, rtl::TDateTime vencimento,
                   rtl::TDateTime hoje) {
  // DateOf drops the time of day on both sides, so a title due today counts 0 days at whatever
  // hour it is looked at.
  int64_t dias = static_cast<int64_t>(rtl::DateOf(hoje)) - static_cast<int64_t>(rtl::DateOf(vencimento));
  // Settled titles, titles not yet due and a rate of zero or less bear no interest. A title due
  // today passes this test and still gets 0, from the multiplication by 0 days.
  if (situacao != "A" || dias < 0 || taxaMensal <= Currency(0)) return 0;
  const double diario = taxaMensal.ToDouble() * valor.ToDouble() / 100 / 30;
  return static_cast<double>(dias) * diario;
}

// Builds the whole form in code: controls, grid columns, total labels and then the handlers. The
// data source is bound to the shared working list, so foundation::dmp must exist before the form
// is created. The controls are created with the form as owner, which frees them with it.
TfBaixasCR::TfBaixasCR(TComponent* Owner) : TForm(Owner), dsBaix(&foundation::dmp->cdsBaix) {
  SetName("fBaixasCR");
  SetCaption("[ Consulta Financeira ]");
  SetPosition(TPosition::poScreenCenter);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetBorderIcons(false);
  SetBounds(0, 0, 900, 600);
  // The form sees keys before the focused control does, which lets the function keys of
  // FormKeyDown work from any field.
  SetKeyPreview(true);

  auto rotulo = [this](const char* texto, int left, int top, int largura) {
    auto* l = new TLabel(this);
    l->SetCaption(texto);
    l->SetBounds(left, top, largura, 18);
    return l;
  };
  auto edit = [this](const char* nome, int left, int top, int largura) {
    auto* e = new TEdit(this);
    e->SetName(nome);
    e->SetBounds(left, top, largura, 26);
    return e;
  };
  rotulo("Código *", 12, 8, 90);
  edtCodigoCli = edit("edtCodigoCli", 12, 26, 90);
  edtCodigoCli->SetHint("Informe ( o código do cliente )");
  btnPesqClie = new TButton(this);
  btnPesqClie->SetName("btnPesqClie");
  btnPesqClie->SetCaption("...");
  btnPesqClie->SetHint("Pesquisa ( cliente )");
  btnPesqClie->SetBounds(106, 26, 30, 26);
  btnPesqClie->SetTabStop(false);
  rotulo("Nome do Cliente", 142, 8, 380);
  edtNomeCliente = edit("edtNomeCliente", 142, 26, 380);
  edtNomeCliente->SetReadOnly(true);
  edtNomeCliente->SetTabStop(false);
  rotulo("% Juros Mensal", 530, 8, 110);
  edtJurosMensal = edit("edtJurosMensal", 530, 26, 110);
  edtJurosMensal->SetHint("Taxa de Juros Mensal");
  // The rate cannot be typed here; AlteraJuros writes it after a password release.
  edtJurosMensal->SetEnabled(false);
  rotulo("Títulos", 648, 8, 110);
  edtSituacao = new TComboBox(this);
  edtSituacao->SetName("edtSituacao");
  edtSituacao->SetStyle(TComboBoxStyle::csDropDownList);
  edtSituacao->AddItem("BAIXADOS");
  edtSituacao->AddItem("ABERTOS");
  // Index 1 is "ABERTOS". CarregaTitulos compares the text with "BAIXADOS" and treats anything
  // else as open, so the item texts are part of the logic.
  edtSituacao->SetItemIndex(1);
  edtSituacao->SetBounds(648, 26, 110, 26);
  cbSelecao = new TCheckBox(this);
  cbSelecao->SetName("cbSelecao");
  cbSelecao->SetCaption("Selecionar Todos");
  cbSelecao->SetChecked(true);
  cbSelecao->SetBounds(766, 26, 130, 26);

  dbgReceber = new TDBGrid(this);
  dbgReceber->SetName("dbgReceber");
  dbgReceber->SetDataSource(&dsBaix);
  dbgReceber->AddColumn("VEN_NUMERO", "No. Venda", 70);
  dbgReceber->AddColumn("REC_LOTE", "Lote", 50);
  dbgReceber->AddColumn("REC_SITUACAO", "ST", 30);
  dbgReceber->AddColumn("REC_DATALANC", "Data Lançamento", 95);
  dbgReceber->AddColumn("REC_DATAVENC", "Data Vencimento", 95);
  dbgReceber->AddColumn("REC_VALOR", "Vlr. Original", 85);
  dbgReceber->AddColumn("REC_VALORPAGO", "Valor", 85);
  dbgReceber->AddColumn("REC_JUROS", "% Juros", 60);
  dbgReceber->AddColumn("REC_DATAPAG", "Data Pagamento", 95);
  dbgReceber->AddColumn("REC_OBSERVACOES", "Observações", 160);
  dbgReceber->AddColumn("REC_SEL", "Sel", 30);
  dbgReceber->SetBounds(12, 60, 876, 330);
  dbnReceber = new TDBNavigator(this);
  dbnReceber->SetName("dbnReceber");
  dbnReceber->SetDataSource(&dsBaix);
  dbnReceber->SetBounds(12, 396, 160, 26);

  rotulo("[ Totalização ]", 12, 430, 200);
  rotulo("Valor sem Juros", 150, 450, 150);
  rotulo("Valor do Juros", 310, 450, 150);
  rotulo("Total a Pagar", 470, 450, 150);
  rotulo("TODOS:", 12, 472, 130);
  rotulo("SELECIONADOS:", 12, 498, 130);
  auto total = [this](const char* nome, int left, int top) {
    auto* l = new TLabel(this);
    l->SetName(nome);
    l->SetCaption("0,00");
    l->SetAlignment(TAlignment::taRightJustify);
    l->SetBounds(left, top, 150, 20);
    return l;
  };
  lblVlrDoc = total("lblVlrDoc", 150, 472);
  lblVlrJuros = total("lblVlrJuros", 310, 472);
  lblVlrTotal = total("lblVlrTotal", 470, 472);
  lblVlrDocS = total("lblVlrDocS", 150, 498);
  lblVlrJurosS = total("lblVlrJurosS", 310, 498);
  lblVlrTotalS = total("lblVlrTotalS", 470, 498);
  auto* ajuda = rotulo("F2-Código | F3-Grid | F5-Fechar | F6-Baixas | F7-Sel Um | F9-Cliente |  F10-Extrato | "
                       "F11-Sel. Todos| F12-Alterar Juros",
                       12, 540, 876);
  ajuda->SetName("lblAjuda");

  btnPesqClie->OnClick = [this](TComponent*) { btnPesqClieClick(); };
  edtCodigoCli->OnEnter = [this](TComponent*) { MostraDisplay("CLIENTE", "Informe o Codigo do Cliente: "); };
  edtCodigoCli->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigoCliKeyDown(Key); };
  // Lets digits, backspace and Enter through; clearing the key text discards the rest.
  edtCodigoCli->OnKeyPress = [](TComponent*, std::string& Key) {
    if (Key.size() == 1 && !(Key[0] >= '0' && Key[0] <= '9') && Key[0] != '\b' && Key[0] != '\r') Key.clear();
  };
  edtJurosMensal->OnEnter = [this](TComponent*) { MostraDisplay("JUROS MENSAL", "Informe o % de juros: "); };
  edtJurosMensal->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtJurosMensalKeyDown(Key); };
  // A typed point becomes a comma, because Taxa reads the comma as decimal separator and the point
  // as thousands separator.
  edtJurosMensal->OnKeyPress = [](TComponent*, std::string& Key) {
    if (Key == ".") Key = ",";
  };
  cbSelecao->OnClick = [this](TComponent*) { cbSelecaoClick(); };
  cbSelecao->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
    if (Key == VK_RETURN) edtJurosMensalKeyDown(Key);
  };
  dbgReceber->OnEnter = [this](TComponent*) {
    MostraDisplay("SELEÇÃO", "Pressione <Enter> p/ marcar/desmarcar registros: ");
  };
  dbgReceber->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { dbgReceberKeyDown(Key); };
  dbgReceber->OnDblClick = [this](TComponent*) { dbgReceberDblClick(); };
  dbgReceber->OnTitleClick = [this](TComponent*, int coluna) { dbgReceberTitleClick(coluna); };
  // Even rows: light blue when not selected; open rows in blue while not due, red once overdue.
  dbgReceber->OnDrawColumnCell = [this](TComponent*, const TRect& Rect, int DataCol, TColumn& Column,
                                        TGridDrawState State) {
    data::TClientDataSet& l = Lista();
    if (l.RecNo() % 2 != 0) return;
    TCanvas& c = dbgReceber->Canvas();
    if (!(State & gdSelected)) c.Brush.Color = sale::kCorLinhaParAzul;
    if (l.FieldByName("REC_SITUACAO").AsString() == "A")
      c.Font.Color = rtl::DateOf(l.FieldByName("REC_DATAVENC").AsDateTime()) >= Hoje() ? clBlue : clRed;
    dbgReceber->DefaultDrawColumnCell(Rect, DataCol, Column, State);
  };
  OnShow = [this](TComponent*) { FormShow(); };
  OnKeyDown = [this](TComponent*, Word& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
}

TfBaixasCR::~TfBaixasCR() {
  // The grid and the navigator let go of the data source before the lists close, so neither reacts
  // to the closing. The datasets outlive the form; closing them makes ListaCriada false for the
  // next one.
  dbgReceber->SetDataSource(nullptr);
  dbnReceber->SetDataSource(nullptr);
  Pesquisa().Close();
  Lista().Close();
}

void TfBaixasCR::MostraDisplay(const std::string& linha1, const std::string& linha2) { sale::Display(linha1, linha2); }

void TfBaixasCR::FormShow() {
  edtJurosMensal->SetText(uf::FormataValor(dma->Jme_Juros.ToDouble()));
  // Any setting other than "N" leaves the box ticked, in line with the marks MontaListaTitulos
  // gives new rows. Should this change raise the click event, MarcaTodos returns at once, as no
  // list is open yet.
  if (dma->loj_autoselecionarbaixasreceber == "N") cbSelecao->SetChecked(false);
  sale::Foca(edtCodigoCli);
}

// Reads the rate with Brazilian separators whatever the global format settings are: "2,50" gives
// 2.50. Text that is not a number, and a negative rate, count as 0, which means no interest.
Currency TfBaixasCR::Taxa() const {
  rtl::TFormatSettings fs = rtl::FormatSettings;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  Currency taxa = rtl::StrToCurrDef(rtl::Trim(edtJurosMensal->Text()), Currency(0), fs);
  return taxa > Currency(0) ? taxa : Currency(0);
}

// Works on the current row of the list and charges REC_VALORPAGO, the column the totals add up,
// rather than the original REC_VALOR. The rate is the one stored in the row, not the one now in
// the box.
double TfBaixasCR::JurosDaLinha() const {
  data::TClientDataSet& l = Lista();
  return JurosTitulo(l.FieldByName("REC_SITUACAO").AsString(), l.FieldByName("REC_VALORPAGO").AsCurrency(),
                     l.FieldByName("REC_JUROS").AsCurrency(), l.FieldByName("REC_DATAVENC").AsDateTime(), Hoje());
}

// An open list stands for "a customer was loaded": MontaListaTitulos opens it and the destructor
// closes it. It may be open and still have no rows.
bool TfBaixasCR::ListaCriada() const { return Lista().Active(); }

void TfBaixasCR::btnPesqClieClick() {
  // The table to search is passed through the shared sTabela, so it is set before the search
  // opens.
  foundation::dmp->sTabela = "Clientes";
  int codigo = 0;
  std::string nome;
  // A cancelled search, or a code that is not positive, leaves the customer and the list as they
  // were.
  if (!sale::TfPesquisas2::Pesquisa(codigo, nome) || codigo <= 0) return;
  edtCodigoCli->SetText(std::to_string(codigo));
  edtNomeCliente->SetText(nome);
  sale::Foca(edtCodigoCli);
  CarregaTitulos();
}

void TfBaixasCR::edtCodigoCliKeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  // An empty code clears the name and stops before any query.
  if (rtl::Trim(edtCodigoCli->Text()).empty()) {
    edtNomeCliente->Clear();
    MostraDisplay("Nenhum cliente informado", "Digite uma nova Operacao: ");
    return;
  }
  // The name doubles as the existence test: an empty answer is handled as a customer that is not
  // registered.
  std::string nome = foundation::dmCon->getPesq1("CLIENTES", "CLI_NOME", CodigoDigitado(edtCodigoCli->Text()));
  if (!nome.empty()) {
    edtNomeCliente->SetText(nome);
    MostraDisplay("CLIENTE:" + nome, kNovaOperacao);
    CarregaTitulos();
    return;
  }
  MostraDisplay("CLIENTE não cadastrado!", "Tecle <Enter> p/ continuar: ");
  uf::MostraMensagem("CLIENTE não cadastrado!!!", 2);
  MostraDisplay("CLIENTE.", "Informe o Código: ");
  edtCodigoCli->Clear();
  edtNomeCliente->Clear();
  sale::Foca(edtCodigoCli);
}

void TfBaixasCR::edtJurosMensalKeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  if (ListaCriada()) Lista().First();
  sale::Foca(dbgReceber);
}

// Runs the query that the situation box asks for and rebuilds the list from it. The situation and
// the code are read at this moment, so changing the box alone does not alter a list already shown.
void TfBaixasCR::CarregaTitulos() {
  data::TClientDataSet& p = Pesquisa();
  // The dataset is closed before its query gets another text, since the two situations use
  // different joins and conditions.
  p.Close();
  foundation::dmp->qrPesqBaix.SetSQLConnection(&foundation::dmCon->sqlCon);
  foundation::dmp->qrPesqBaix.SetSQL(std::string(kColunas) +
                                     (edtSituacao->Text() == "BAIXADOS" ? kBaixados : kAbertos));
  // The code travels as the parameter CLI_CODIGO and not as part of the SQL text.
  uf::AbreCdsParametro(p, std::to_string(CodigoDigitado(edtCodigoCli->Text())), "CLI_CODIGO", "I");
  MontaListaTitulos();
}

// Replaces the working list with the query's rows and adds up both sets of totals on the way. The
// marks start from the store setting, so marks made by hand before a reload are lost.
void TfBaixasCR::MontaListaTitulos() {
  nVlrDoc = nVlrJuros = nVlrTotal = nVlrDocS = nVlrJurosS = nVlrTotalS = 0;
  data::TClientDataSet& l = Lista();
  // The list must be open before EmptyDataSet below can clear it, hence the creation first; later
  // loads reuse the open list.
  if (!l.Active()) CriaLista();
  l.DisableControls();
  l.EmptyDataSet();
  data::TClientDataSet& p = Pesquisa();
  int atual = p.RecNo();
  const std::string sel = dma->loj_autoselecionarbaixasreceber == "N" ? "N" : "S";
  // Read once, so every row of a load carries the same rate. A rate changed later reaches the rows
  // at the next load.
  const Currency taxa = Taxa();
  for (p.First(); !p.Eof(); p.Next()) {
    l.Append();
    l.FieldByName("REC_SEL").SetAsString(sel);
    for (const char* c : {"REC_NUMERO", "VEN_NUMERO", "REC_LOTE", "REC_SITUACAO", "FPG_DESCRICAO", "REC_DATALANC",
                          "REC_DATAVENC", "REC_DATAPAG", "REC_VALOR", "REC_VALORPAGO", "REC_OBSERVACOES"}) {
      data::TField& origem = p.FieldByName(c);
      // Null values are skipped and stay null in the list, so a title without a payment date shows
      // a blank cell instead of a zero date.
      if (!origem.IsNull()) l.FieldByName(c).SetValue(origem.Value());
    }
    // The rate has to be in the row before JurosDaLinha is called, as that method reads it from
    // there.
    l.FieldByName("REC_JUROS").SetAsCurrency(taxa);
    l.Post();
    double doc = l.FieldByName("REC_VALORPAGO").AsCurrency().ToDouble();
    double juros = JurosDaLinha();
    // Titles of 100 and 50 with interest of 2 and 0 give 150, 2 and a total of 152.
    nVlrDoc += doc;
    nVlrJuros += juros;
    if (sel == "S") {
      nVlrDocS += doc;
      nVlrJurosS += juros;
    }
  }
  nVlrTotal = nVlrDoc + nVlrJuros;
  nVlrTotalS = nVlrDocS + nVlrJurosS;
  if (atual > 0 && atual <= p.RecordCount()) p.SetRecNo(atual);
  l.First();
  l.EnableControls();
  // The number of titles listed goes out through the global iRetorno; TotalizaSelecionados later
  // puts the number of marked titles in the same variable.
  uf::iRetorno = l.RecordCount();
  EscreveTotais();
  // The operator display shows the marked titles when they amount to something, and otherwise the
  // whole list.
  if (nVlrDocS > 0)
    MostraTotais(nVlrDocS, nVlrJurosS, nVlrTotalS, " Juros: ");
  else
    MostraTotais(nVlrDoc, nVlrJuros, nVlrTotal, " Juros: ");
}

void TfBaixasCR::MostraTotais(double doc, double juros, double total, const char* separador) {
  MostraDisplay("Doc:" + Valor(doc) + separador + Valor(juros) + " Total:" + Valor(total), kInformeOperacao);
}

void TfBaixasCR::EscreveTotais() {
  lblVlrDoc->SetCaption(Valor(nVlrDoc));
  lblVlrJuros->SetCaption(Valor(nVlrJuros));
  lblVlrTotal->SetCaption(Valor(nVlrTotal));
  lblVlrDocS->SetCaption(Valor(nVlrDocS));
  lblVlrJurosS->SetCaption(Valor(nVlrJurosS));
  lblVlrTotalS->SetCaption(Valor(nVlrTotalS));
}

// Adds the marked titles up again from zero instead of adjusting the old sum by the row just
// changed, so repeated marking builds up no rounding drift. The totals of all titles are left
// alone, since marks do not affect them.
void TfBaixasCR::TotalizaSelecionados() {
  nVlrDocS = nVlrJurosS = 0;
  int quantos = 0;
  PercorreLista([&](data::TClientDataSet& l) {
    // A title counts when it is both marked and open; a settled row adds nothing even if it
    // carries "S".
    if (l.FieldByName("REC_SEL").AsString() != "S" || l.FieldByName("REC_SITUACAO").AsString() != "A") return;
    nVlrDocS += l.FieldByName("REC_VALORPAGO").AsCurrency().ToDouble();
    // PercorreLista has moved the list to this row, which is the row JurosDaLinha reads.
    nVlrJurosS += JurosDaLinha();
    ++quantos;
  });
  nVlrTotalS = nVlrDocS + nVlrJurosS;
  uf::iRetorno = quantos;
  EscreveTotais();
  MostraTotais(nVlrDocS, nVlrJurosS, nVlrTotalS, " Juros:");
}

// Flips the mark of the current row; F7, a double click and Enter in the grid all come here.
// Without a list or without rows nothing happens, and a settled title is refused with a message.
void TfBaixasCR::MarcaTitulo() {
  if (!ListaCriada() || Lista().IsEmpty()) return;
  data::TClientDataSet& l = Lista();
  if (l.FieldByName("REC_SITUACAO").AsString() != "A") {
    MostraDisplay("Impossível selecionar titulos baixados", kContinuar);
    uf::MostraMensagem("Impossível selecionar título baixado", 2);
    MostraDisplay("BAIXAS", kNovaOperacao);
    return;
  }
  // The row has to be in edit state before its mark can change, and posted before
  // TotalizaSelecionados moves through the list.
  l.Edit();
  l.FieldByName("REC_SEL").SetAsString(l.FieldByName("REC_SEL").AsString() == "N" ? "S" : "N");
  l.Post();
  TotalizaSelecionados();
}

// Sets the same mark on every row, or on none: the first walk looks for a settled title and, if
// there is one, the method refuses before anything is changed. With two open titles and one
// settled, no mark moves.
void TfBaixasCR::MarcaTodos(bool selecionar) {
  if (!ListaCriada()) return;
  bool baixado = false;
  PercorreLista([&](data::TClientDataSet& l) { baixado = baixado || l.FieldByName("REC_SITUACAO").AsString() == "L"; });
  if (baixado) {
    MostraDisplay("Impossível selecionar titulos baixados", kContinuar);
    uf::MostraMensagem("Impossível selecionar títulos baixados", 2);
    MostraDisplay("BAIXAS", kNovaOperacao);
    return;
  }
  dma->lResposta = true;
  PercorreLista([&](data::TClientDataSet& l) {
    l.Edit();
    l.FieldByName("REC_SEL").SetAsString(selecionar ? "S" : "N");
    l.Post();
  });
  // One recount after the walk is enough, as no total is read while the marks are changing.
  TotalizaSelecionados();
}

void TfBaixasCR::cbSelecaoClick() { MarcaTodos(cbSelecao->Checked()); }

void TfBaixasCR::dbgReceberDblClick() { MarcaTitulo(); }

void TfBaixasCR::dbgReceberKeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  // The key is consumed so that Enter does its work once and the grid does not act on it as well.
  Key = 0;
  MarcaTitulo();
}

void TfBaixasCR::dbgReceberTitleClick(int coluna) {
  if (ListaCriada()) uf::OrdenaGrid(Lista(), *dbgReceber, coluna);
}

// Checks that there is something to settle and writes it as a single record to sale::dmv->cdsFina,
// with the title numbers in the global sTitulosSelecionados. It returns false after telling the
// operator why, and in that case cdsFina is untouched.
bool TfBaixasCR::PreparaRecebimento() {
  if (!ListaCriada()) {
    MostraDisplay("Nenhum Cliente Selecionado", kContinuar);
    uf::MostraMensagem("Nenhum Cliente Selecionado", 2);
    MostraDisplay("Nenhum Cliente Selecionado", kNovaOperacao);
    return false;
  }
  std::string titulos;
  PercorreLista([&](data::TClientDataSet& l) {
    if (l.FieldByName("REC_SITUACAO").AsString() != "A" || l.FieldByName("REC_SEL").AsString() != "S") return;
    // Marked open titles 12, 15 and 20 give "12,15,20", in the current order of the list.
    titulos += (titulos.empty() ? "" : ",") + l.FieldByName("REC_NUMERO").AsString();
  });
  // Stored before the checks below, so an attempt with no marked title leaves an empty list here
  // and not the numbers of an earlier one.
  uf::sTitulosSelecionados = titulos;
  int cliente = CodigoDigitado(edtCodigoCli->Text());
  // The titles, the customer code and the marked value must all be there. The value comes from the
  // last totals, so it is as current as the last call that computed them.
  if (titulos.empty() || cliente <= 0 || nVlrDocS <= 0) {
    MostraDisplay("Nenhum documento Selecionado", kContinuar);
    uf::MostraMensagem("Nenhum documento Selecionado", 2);
    MostraDisplay("BAIXAS", kNovaOperacao);
    return false;
  }
  data::TClientDataSet& fina = sale::dmv->cdsFina;
  // The dataset is created once and emptied each time, so exactly one record remains after the
  // Append.
  if (!fina.Active()) fina.CreateDataSet();
  fina.EmptyDataSet();
  fina.Append();
  fina.FieldByName("FIN_VLRDOC").SetAsCurrency(Currency::FromDouble(nVlrDocS));
  fina.FieldByName("FIN_VLRJUROS").SetAsCurrency(Currency::FromDouble(nVlrJurosS));
  // The discount first, while the total is still 0: the record's rules then leave the four lines at
  // 0 with no form (a line set to 0 afterwards would send the rest to the next line in form 5).
  fina.FieldByName("FIN_VLRDESC").SetAsCurrency(Currency(0));
  fina.FieldByName("FIN_VLRTOTAL").SetAsCurrency(Currency::FromDouble(nVlrTotalS));
  fina.FieldByName("FIN_VLRLIQUIDO").SetAsCurrency(Currency::FromDouble(nVlrTotalS));
  fina.FieldByName("FIN_SITUACAO").SetAsString("A");
  // The debit is the total of all titles listed, while the other amounts of this record cover the
  // marked ones. With 152 listed and 102 marked, FIN_VLRDEBITO gets 152 and FIN_VLRTOTAL 102.
  fina.FieldByName("FIN_VLRDEBITO").SetAsCurrency(Currency::FromDouble(nVlrTotal));
  fina.FieldByName("CLI_CODIGO").SetAsInteger(cliente);
  fina.FieldByName("CLI_NOME").SetAsString(edtNomeCliente->Text());
  // The record must be posted before the settlement form is opened on it.
  fina.Post();
  return true;
}

// F6 ends here: the value is checked first, then the record is prepared, and the settlement form
// opens only if that succeeded. A refusal at either step keeps this form open with its marks.
void TfBaixasCR::PagaSelecionados() {
  if (nVlrDocS <= 0) {
    uf::MostraMensagem("Nenhum Título selecionado!!!", 2);
    return;
  }
  if (!PreparaRecebimento()) return;
  TfFinanceCR* financeiro = nullptr;
  uf::AbreFormulario(financeiro, "USU_PERFIS", 199);
  // Setting the modal result closes this form, so the list is not shown again with titles that may
  // have just been settled.
  SetModalResult(mrOk);
}

void TfBaixasCR::AlteraJuros() {
  dma->iPerfil = 203;
  dma->sCampo = "USU_PERFIS";
  // Cleared before the password form opens, because MarcaTodos leaves this shared flag true and an
  // old true would pass for a release.
  dma->lResposta = false;
  foundation::TfSenha10* senha = nullptr;
  uf::AbreFormulario(senha, "USU_PERFIS", 199);
  if (!dma->lResposta) return;
  std::string taxa = edtJurosMensal->Text();
  // The box starts with the present rate, and cancelling keeps it.
  if (!InputQuery("JUROS", "Informe o percentual(%):", taxa)) return;
  edtJurosMensal->SetText(taxa);
  // The new rate is only text at this point. Focus goes to the customer code because Enter there
  // reloads the titles, and that reload writes the rate into the rows and recomputes the interest.
  sale::Foca(edtCodigoCli);
}

// Handles the shortcuts named in the help line at the bottom of the form. A key set to 0 goes no
// further to the focused control.
void TfBaixasCR::FormKeyDown(Word& Key, TShiftState Shift) {
  switch (Key) {
    case VK_ESCAPE:
      Key = 0;
      SetModalResult(mrCancel);
      break;
    case VK_F2:
      edtCodigoCli->Clear();
      sale::Foca(edtCodigoCli);
      break;
    case VK_F3:
      sale::Foca(dbgReceber);
      break;
    case VK_F4:
      // Alt+F4 is swallowed, so it does not close the form; F4 without Alt passes on.
      if (Shift & ssAlt) Key = 0;
      break;
    case VK_F5:
      Key = 0;
      // F5 also clears the shared answer flag, whereas Esc closes the form and leaves the flag as
      // it is.
      dma->lResposta = false;
      SetModalResult(mrCancel);
      break;
    case VK_F6:
      Key = 0;
      PagaSelecionados();
      break;
    case VK_F7:
      MarcaTitulo();
      break;
    case VK_F9:
      btnPesqClieClick();
      break;
    case VK_F11:
      // Without a list there is nothing to mark, so the box keeps its tick and the operator gets a
      // message.
      if (!ListaCriada()) {
        uf::MostraMensagem("Nenhum cliente selecionado!!!", 2);
        break;
      }
      cbSelecao->SetChecked(!cbSelecao->Checked());
      cbSelecaoClick();
      break;
    case VK_F12:
      AlteraJuros();
      break;
    default:
      break;
  }
}

}  // namespace till
