/*
 * Builds the till tab of the main screen and runs its search for till movements. The button
 * gathers period, user and kind into a filter for PesquisaCaixas, and the result is the shared
 * dataset cdsPesqCaix, which the grid, the row count and the reprint all read. Because others can
 * reopen that dataset, the count follows its events and not the button. Searching and reprinting
 * both need a free sale screen.
 */
#include "till/AbaCaixas.h"

#include <string>

#include "foundation/Tdma.h"
#include "foundation/Tdmp.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/ClientDataSet.h"
#include "sale/AberturaVenda.h"
#include "sale/ApoioPesquisas.h"
#include "sale/ApoioVenda.h"
#include "till/ApoioCaixa.h"
#include "till/Comprovantes.h"
#include "till/PesquisaCaixas.h"
#include "till/core/Tdmr.h"

namespace till {

using namespace platform::vcl;
namespace data = platform::data;
namespace uf = foundation::uFuncoes;
using foundation::dma;

namespace {

// The tab now in use, set by the constructor and null while there is none.
TAbaCaixas* aba = nullptr;

// The kinds of the list, in its order, and their CXA_TIPODOC ("TODOS": none).
const std::pair<const char*, const char*> kTipos[] = {{"RECEBIMENTOS", "R"}, {"VENDAS", "V"},   {"SANGRIAS", "S"},
                                                      {"SUPRIMENTOS", "E"},  {"RECARGAS", "F"}, {"TODOS", ""}};

// The sale screen is free (no sale open), its state refreshed first.
bool TelaLivre() {
  // uf::sEstadoCaixa is brought up to date by this call; without it the comparison could use an
  // old state.
  sale::AtualizaSituacaoVenda();
  return uf::sEstadoCaixa == "Livre";
}

}  // namespace

TAbaCaixas* AbaCaixas() { return aba; }

TAbaCaixas::TAbaCaixas(foundation::TfPrincipal& tela) : TComponent(&tela), tela_(tela), dsPesqCaix_(&foundation::dmp->cdsPesqCaix) {
  SetName("AbaCaixas");
  aba = this;
  TTabSheet* pagina = tela.TabCaixas;
  auto rotulo = [&](const char* texto, int left, int top, int largura) {
    auto* l = new TLabel(&tela, pagina);
    l->SetCaption(texto);
    l->SetBounds(left, top, largura, 18);
    return l;
  };
  rotulo("Código", 272, 4, 70);
  edtCodigo4 = new TEdit(&tela, pagina);
  edtCodigo4->SetName("edtCodigo4");
  edtCodigo4->SetHint("Informe ( o código do usuário )");
  edtCodigo4->SetBounds(272, 22, 70, 26);
  sale::MaiusculasAoDigitar(*edtCodigo4);
  rotulo("Usuário", 346, 4, 200);
  edtNome4 = new TEdit(&tela, pagina);
  edtNome4->SetName("edtNome4");
  edtNome4->SetReadOnly(true);
  edtNome4->SetTabStop(false);
  edtNome4->SetBounds(346, 22, 200, 26);
  btnPesqDataCx = new TButton(&tela, pagina);
  btnPesqDataCx->SetName("btnPesqDataCx");
  btnPesqDataCx->SetCaption("Pesquisar");
  btnPesqDataCx->SetHint("Pesquisar ( caixa por período )");
  btnPesqDataCx->SetBounds(740, 20, 100, 30);
  rotulo("Tipo de Movimento", 554, 4, 180);
  edtTipoMovimento = new TComboBox(&tela, pagina);
  edtTipoMovimento->SetName("edtTipoMovimento");
  edtTipoMovimento->SetStyle(TComboBoxStyle::csDropDownList);
  // Filled in the order of kTipos, because the search uses the index of the chosen item to find
  // its code there. Reordering one without the other would search for the wrong kind.
  for (const auto& [texto, tipo] : kTipos) edtTipoMovimento->AddItem(texto);
  edtTipoMovimento->SetItemIndex(0);
  edtTipoMovimento->SetBounds(554, 22, 180, 26);

  dbgCaixas = new TDBGrid(&tela, pagina);
  dbgCaixas->SetName("dbgCaixas");
  dbgCaixas->SetDataSource(&dsPesqCaix_);
  for (auto [campo, titulo, largura] : {std::tuple{"CXA_NOECF", "Ecf", 40}, {"CXA_NOCOO", "Coo", 60}, {"CXA_DATA", "Data", 90},
                                        {"CXA_LOTE", "Lote", 60}, {"CXA_DOC", "No. Título", 100},
                                        {"USU_APELIDO", "Usuário", 120}, {"FPG_DESCRICAO", "F. Pagamento", 150},
                                        {"CXA_HISTORICO", "Histórico", 260}, {"CXA_TIPO", "Tp", 30},
                                        {"CXA_VALORPAGO", "Valor", 90}})
    dbgCaixas->AddColumn(campo, titulo, largura);
  dbgCaixas->SetBounds(12, 56, 1000, 420);
  rotulo("Quant. de Registros:", 12, 484, 140);
  dbtQtdeRegCxa = new TLabel(&tela, pagina);
  dbtQtdeRegCxa->SetName("dbtQtdeRegCxa");
  dbtQtdeRegCxa->SetBounds(156, 484, 80, 18);
  dbtQtdeRegCxa->SetCaption("0");

  btnPesqDataCx->OnClick = [this](TComponent*) { btnPesqDataCxClick(); };
  edtCodigo4->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigo4KeyDown(Key); };
  // dbgCaixasDrawColumnCell: even rows on light blue unless selected; the value green for a credit,
  // red for a debit.
  dbgCaixas->OnDrawColumnCell = [this](TComponent*, const TRect& Rect, int DataCol, TColumn& Column, TGridDrawState State) {
    data::TClientDataSet& cds = foundation::dmp->cdsPesqCaix;
    TCanvas& canvas = dbgCaixas->Canvas();
    // The current record's number decides the colour, so the stripes stay alternate after the grid
    // has been sorted by another column.
    if (!(State & gdSelected) && cds.RecNo() % 2 == 0) canvas.Brush.Color = sale::kCorLinhaParAzul;
    if (Column.FieldName == "CXA_VALORPAGO") {
      // A row whose direction is neither "C" nor "D" keeps the normal text colour.
      std::string tipo = cds.FieldByName("CXA_TIPO").AsString();
      if (tipo == "C") canvas.Font.Color = clGreen;
      if (tipo == "D") canvas.Font.Color = clRed;
    }
    dbgCaixas->DefaultDrawColumnCell(Rect, DataCol, Column, State);
  };
  // dbgCaixasTitleClick.
  dbgCaixas->OnTitleClick = [this](TComponent*, int coluna) { uf::OrdenaGrid(foundation::dmp->cdsPesqCaix, *dbgCaixas, coluna); };
  // The count follows the result, whoever reopened it (the reversal does too).
  auto conta = [this] {
    data::TClientDataSet& cds = foundation::dmp->cdsPesqCaix;
    // A closed dataset counts as 0 and is not asked for its records.
    dbtQtdeRegCxa->SetCaption(std::to_string(cds.Active() ? cds.RecordCount() : 0));
  };
  dsPesqCaix_.OnDataChange = [conta](data::TDataSource*, data::TField*) { conta(); };
  dsPesqCaix_.OnStateChange = [conta](data::TDataSource*) { conta(); };
}

// The screen frees its controls (the grid and the count included) before this component: the source
// tells them nothing more.
TAbaCaixas::~TAbaCaixas() {
  dsPesqCaix_.OnDataChange = nullptr;
  dsPesqCaix_.OnStateChange = nullptr;
  // If a newer tab has already taken the pointer, it must be left alone.
  if (aba == this) aba = nullptr;
}

// The user is chosen in three steps. A restricted user is held to the own code, whatever was
// typed; otherwise a typed code is used; with the field blank, the operator is asked whether to
// see only the own movements.
void TAbaCaixas::btnPesqDataCxClick() {
  if (!TelaLivre()) return;
  TFiltroCaixas filtro;
  filtro.De = tela_.edtDeC->Date();
  filtro.Ate = tela_.edtAtec->Date();
  if (UsuarioRestritoNaPesquisa()) {
    filtro.Usuario = dma->Usu_CodigoI;
  } else if (!platform::rtl::Trim(edtCodigo4->Text()).empty()) {
    filtro.Usuario = CodigoDigitado(edtCodigo4->Text());
  } else {
    // The text is shown before the dialog, which waits for the answer. Any answer but 6 leaves the
    // filter's user as it was created, so the search is not narrowed to the own code.
    sale::Mensagem("Individualiza ?", "Confirma ? <enter>sim <esc>não ? ");
    if (uf::MostraDialogo("Individualiza ?", 3, 3, 0) == 6) filtro.Usuario = dma->Usu_CodigoI;
  }
  int indice = edtTipoMovimento->ItemIndex();
  std::string tipo = indice >= 0 && indice < static_cast<int>(std::size(kTipos)) ? kTipos[indice].second : "";
  if (!tipo.empty()) filtro.TiposDoc = {tipo};
  PesquisaCaixas(filtro);
}

void TAbaCaixas::edtCodigo4KeyDown(Word& Key) {
  // Keys other than Enter are ignored. On Enter, MostraApelido tries to show the name for the
  // code, and only when it reports failure does the message appear and the focus return to the
  // code.
  if (Key != VK_RETURN || MostraApelido(*edtCodigo4, *edtNome4)) return;
  sale::Mensagem("USUÁRIO não cadastrado.", sale::kNovaOperacao);
  sale::Foca(edtCodigo4);
}

void ReimprimeComprovanteCaixa() {
  if (!TelaLivre()) return;
  data::TClientDataSet& cds = foundation::dmp->cdsPesqCaix;
  // The receipt is printed from the current row of the search, so without a valid row there is
  // nothing to print.
  if (!uf::ValidaRegistros(cds)) return;
  std::string tipoDoc = cds.FieldByName("CXA_TIPODOC").AsString();
  // Withdrawals and supplies share one receipt, and the direction picks its form: "D" gives "SA",
  // anything else "SU". Receipts of kind "R" have their own, and the other kinds, such as sales
  // "V" and "F", print nothing.
  if (tipoDoc == "S" || tipoDoc == "E")
    ImprimeComprovanteSangria(cds.FieldByName("CXA_TIPO").AsString() == "D" ? "SA" : "SU", "R");
  else if (tipoDoc == "R")
    ImprimeComprovanteRecebimento("R");
}

}  // namespace till
