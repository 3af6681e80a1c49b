/*
 * Builds the DAV screen in code and runs it from one entry field and a set of function keys, which
 * work on the DAV open in dmv->cdsDavs or replace it. Enter in the code field reaches
 * ActGravaVendaExecute, which picks an operation by its code or passes the text on as an item. The
 * current DAV, its items and the search list live in shared datasets, so the grids follow whatever
 * ReabreDav or ListaDavs loads. The identification screen answers through uf globals and
 * supervisor releases through dma->lResposta; both are reset before the screen that fills them
 * opens. A write is posted, applied and, on failure, rolled back in the same method.
 */
#include "sale/Davs.h"

#include <filesystem>

#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/Tdmp.h"
#include "foundation/TfCapturaDigital.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSenha10.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/System.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "sale/AberturaVenda.h"
#include "sale/ApoioVenda.h"
#include "sale/BalancaVenda.h"
#include "sale/DescDavs.h"
#include "sale/PesquisaVendas.h"
#include "sale/Tdmv.h"
#include "sale/TfAbreCab.h"
#include "sale/TfAtalhosGer.h"
#include "sale/TfPesquisas2.h"
#include "sale/TfPesquisas3.h"

namespace sale {

using namespace platform::vcl;
namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using rtl::Currency;

namespace {

// TColor keeps blue in the high byte and red in the low one, so 0x80FFFF is full red and green
// with half blue: light yellow. By the same order 0x0000FF is red.
constexpr TColor kCorFoco = 0x80FFFF;
constexpr TColor kVerde = 0x00FF00;
constexpr TColor kVermelho = 0x0000FF;

data::Variant Inteiro(int64_t v) { return data::Variant(v); }


// Blank or non-numeric text becomes 0 instead of raising: " 12 " gives 12, "abc" gives 0. Callers
// that must tell blank from 0 test the trimmed text first.
int CodigoDigitado(const std::string& texto) { return rtl::StrToIntDef(rtl::Trim(texto), 0); }

}  // namespace

// The addresses of the shared datasets are taken in the initialiser list, so dmv and
// foundation::dmp must exist before this form is created.
TfDavs::TfDavs(TComponent* Owner)
    : TForm(Owner), dsDavs(&dmv->cdsDavs), dsItdv(&dmv->cdsItdv), dsPesqDavs(&foundation::dmp->cdsPesqDavs) {
  SetName("fDavs");
  SetCaption("DOCUMENTO AUXILIAR DE VENDA ( DAVS )");
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 1000, 700);
  // Lets the form's OnKeyDown see each key before the focused control does; the function keys of
  // FormKeyDown depend on it, since an edit or a grid normally has the focus.
  SetKeyPreview(true);

  auto* titulo = new TPanel(this, this);
  titulo->SetName("pnlTitulo");
  titulo->SetCaption("DOCUMENTO AUXILIAR DE VENDA ( DAVS )");
  titulo->SetBounds(0, 0, 1000, 40);

  Rotulo(this, "Código", 8, 48, 200);
  edtCodigoPro = Campo(this, "edtCodigoPro", 8, 68, 260);
  Rotulo(this, "Quantidade", 276, 48, 120);
  edtQtde = Campo(this, "edtQtde", 276, 68, 120);
  edtQtde->SetText("1");
  Rotulo(this, "Preço Unitário", 404, 48, 140);
  edtPreco = Campo(this, "edtPreco", 404, 68, 140);
  edtPreco->SetText("0,00");
  Rotulo(this, "Total do Item", 552, 48, 140);
  edtTotalItem = Campo(this, "edtTotalItem", 552, 68, 140);
  edtTotalItem->SetText("0,00");
  // Price and total are display only, yet they can take the focus; that is why they also get the
  // code field's Enter handler further down.
  for (TEdit* e : {edtPreco, edtTotalItem}) e->SetReadOnly(true);

  LbMensagens = new TLabel(this, this);
  LbMensagens->SetName("LbMensagens");
  LbMensagens->SetCaption("TERMINAL");
  LbMensagens->SetBounds(8, 102, 690, 24);
  Rotulo(this, "Você está sendo atendido por:", 8, 130, 220);
  lblCaixa = Rotulo(this, "", 232, 130, 200);
  lblCaixa->SetName("lblCaixa");
  Rotulo(this, "TOTAL A PAGAR", 704, 48, 140);
  lblTotalPagar = new TDBText(this, this);
  lblTotalPagar->SetName("lblTotalPagar");
  // Bound to the current row of cdsDavs, so reopening the DAV refreshes the amount with no code of
  // its own.
  lblTotalPagar->SetDataSource(&dsDavs);
  lblTotalPagar->SetDataField("VEN_TOTALLIQUIDO");
  lblTotalPagar->SetBounds(704, 68, 280, 30);

  // Each device light starts red and is turned green only when its device is found configured or
  // connected.
  auto luz = [this](const char* nome, const char* texto, int x) {
    auto* p = new TPanel(this, this);
    p->SetName(nome);
    p->SetCaption(texto);
    p->SetBounds(x, 130, 90, 22);
    p->SetColor(kVermelho);
    return p;
  };
  shpBalanca = luz("shpBalanca", "Balança", 704);
  shpLeitor = luz("shpLeitor", "Leitor Barras", 798);
  shpGaveta = luz("shpGaveta", "Gaveta", 892);
  imgLogo = new TImage(this, this);
  imgLogo->SetName("imgLogo");
  imgLogo->SetBounds(860, 560, 130, 130);

  pgDavs = new TPageControl(this, this);
  pgDavs->SetName("pgDavs");
  pgDavs->SetBounds(8, 160, 984, 400);
  tsDav = new TTabSheet(this, pgDavs);
  tsDav->SetName("tsDav");
  tsDav->SetCaption("DAV");
  dbgDavs = new TDBGrid(this, tsDav);
  dbgDavs->SetName("dbgDavs");
  dbgDavs->SetDataSource(&dsDavs);
  dbgDavs->SetBounds(0, 0, 976, 60);
  dbgDavs->AddColumn("VEN_NUMERO", "Nosso No.", 90);
  dbgDavs->AddColumn("VEN_DATA", "Data", 90);
  dbgDavs->AddColumn("SIT_DESCRICAO", "Situação", 110);
  dbgDavs->AddColumn("CLI_NOME", "Cliente", 360);
  dbgDavs->AddColumn("VEN_STATUS", "Status", 60);
  pgItens = new TPageControl(this, tsDav);
  pgItens->SetName("pgItens");
  pgItens->SetBounds(0, 64, 976, 300);
  tsItens = new TTabSheet(this, pgItens);
  tsItens->SetName("tsItens");
  tsItens->SetCaption("Itens");
  dbgItens = new TDBGrid(this, tsItens);
  dbgItens->SetName("dbgItens");
  dbgItens->SetDataSource(&dsItdv);
  dbgItens->SetBounds(0, 0, 968, 270);
  dbgItens->AddColumn("IVD_ITEM", "Item", 50);
  dbgItens->AddColumn("PRO_CODIGO", "Código", 120);
  dbgItens->AddColumn("PRO_DESCRICAO", "Descrição", 360);
  dbgItens->AddColumn("IVD_QTDE", "Quant", 90);
  dbgItens->AddColumn("IVD_PRECO", "Unitário", 90);
  dbgItens->AddColumn("IVD_LIQUIDO", "Total", 100);
  // The current item row on silver.
  dbgItens->OnDrawColumnCell = [this](TComponent*, const TRect& Rect, int DataCol, TColumn& Column, TGridDrawState State) {
    if (State & gdSelected) {
      dbgItens->Canvas().Brush.Color = clSilver;
      dbgItens->DefaultDrawColumnCell(Rect, DataCol, Column, State);
    }
  };

  tsPesquisas = new TTabSheet(this, pgItens);
  tsPesquisas->SetName("tsPesquisas");
  tsPesquisas->SetCaption("Pesquisas");
  Rotulo(tsPesquisas, "Loja", 8, 4, 60);
  edtCodigo1 = Campo(tsPesquisas, "edtCodigo1", 8, 22, 60);
  edtNome1 = Campo(tsPesquisas, "edtNome1", 72, 22, 180);
  Rotulo(tsPesquisas, "Usuário", 260, 4, 60);
  edtCodigo2 = Campo(tsPesquisas, "edtCodigo2", 260, 22, 60);
  edtNome2 = Campo(tsPesquisas, "edtNome2", 324, 22, 160);
  Rotulo(tsPesquisas, "Cliente", 492, 4, 60);
  edtCodigo3 = Campo(tsPesquisas, "edtCodigo3", 492, 22, 60);
  edtNome3 = Campo(tsPesquisas, "edtNome3", 556, 22, 220);
  for (TEdit* e : {edtNome1, edtNome2, edtNome3}) e->SetReadOnly(true);
  btnPesqClie = new TButton(this, tsPesquisas);
  btnPesqClie->SetName("btnPesqClie");
  btnPesqClie->SetCaption("Pesquisa ( cliente )");
  btnPesqClie->SetBounds(780, 20, 170, 28);
  Rotulo(tsPesquisas, "Data Inicial", 8, 52, 100);
  edtDe = new TDateTimePicker(this, tsPesquisas);
  edtDe->SetName("edtDe");
  edtDe->SetBounds(8, 70, 120, 26);
  Rotulo(tsPesquisas, "Data Final", 136, 52, 100);
  edtAte = new TDateTimePicker(this, tsPesquisas);
  edtAte->SetName("edtAte");
  edtAte->SetBounds(136, 70, 120, 26);
  btnPesqData = new TButton(this, tsPesquisas);
  btnPesqData->SetName("btnPesqData");
  btnPesqData->SetCaption("Pesquisar ( por período )");
  btnPesqData->SetBounds(264, 68, 200, 28);
  lblQtdeDavs = Rotulo(tsPesquisas, "", 472, 72, 300);
  lblQtdeDavs->SetName("lblQtdeDavs");
  dbgPesqDavs = new TDBGrid(this, tsPesquisas);
  dbgPesqDavs->SetName("dbgPesqDavs");
  dbgPesqDavs->SetDataSource(&dsPesqDavs);
  dbgPesqDavs->SetBounds(0, 100, 968, 170);
  dbgPesqDavs->SetHint("Click no cabeçalho da coluna para ordenação");
  dbgPesqDavs->AddColumn("VEN_STATUS", "", 30);
  dbgPesqDavs->AddColumn("VEN_NUMERO", "Nosso No.", 80);
  dbgPesqDavs->AddColumn("VEN_DATA", "Data", 90);
  dbgPesqDavs->AddColumn("SIT_DESCRICAO", "Situação", 100);
  dbgPesqDavs->AddColumn("USU_CODIGO", "Usu", 40);
  dbgPesqDavs->AddColumn("CLI_NOME", "Cliente", 260);
  dbgPesqDavs->AddColumn("VEN_NUMDAV", "No. DAV", 120);
  dbgPesqDavs->AddColumn("SDA_NUMERO", "No. Venda", 90);
  dbgPesqDavs->AddColumn("VEN_TOTALLIQUIDO", "Total", 100);
  // Even rows on a light blue; the row's colour tells its state.
  dbgPesqDavs->OnDrawColumnCell = [this](TComponent*, const TRect& Rect, int DataCol, TColumn& Column,
                                         TGridDrawState State) {
    data::TClientDataSet& l = foundation::dmp->cdsPesqDavs;
    // Selected rows keep the grid's own background. The colour is again blue first: FF blue, EF
    // green, DF red.
    if (!(State & gdSelected) && l.RecNo() % 2 == 0) dbgPesqDavs->Canvas().Brush.Color = 0xFFEFDF;
    std::string s = l.FieldByName("SIT_DESCRICAO").AsString();
    // In blue-green-red order these are green for pending, blue for settled and red for cancelled.
    // The test is on the description text, so a reworded description would lose its colour.
    if (s == "PENDENTE") dbgPesqDavs->Canvas().Font.Color = 0x008000;
    if (s == "BAIXADA") dbgPesqDavs->Canvas().Font.Color = 0xFF0000;
    if (s == "CANCELADA") dbgPesqDavs->Canvas().Font.Color = 0x0000FF;
    dbgPesqDavs->DefaultDrawColumnCell(Rect, DataCol, Column, State);
  };
  dbgPesqDavs->OnTitleClick = [this](TComponent*, int coluna) {
    uf::OrdenaGrid(foundation::dmp->cdsPesqDavs, *dbgPesqDavs, coluna);
  };
  dbgPesqDavs->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
    if (Key == VK_RETURN) AbreDavDaLista();
  };
  dbgPesqDavs->OnDblClick = [this](TComponent*) { AbreDavDaLista(); };

  // Enter in any of these three fields processes the text of edtCodigoPro, whichever of them holds
  // the focus.
  edtCodigoPro->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigoProKeyDown(Key); };
  edtPreco->OnKeyDown = edtCodigoPro->OnKeyDown;
  edtTotalItem->OnKeyDown = edtCodigoPro->OnKeyDown;
  edtQtde->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtQtdeKeyDown(Key); };
  // The quantity takes a decimal comma, so the point of a numeric keypad is turned into one before
  // it enters the field.
  edtQtde->OnKeyPress = [](TComponent*, std::string& Key) {
    if (Key == ".") Key = ",";
  };
  btnPesqData->OnClick = [this](TComponent*) { btnPesqDataClick(); };
  edtAte->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
    if (Key == VK_RETURN) btnPesqDataClick();
  };
  btnPesqClie->OnClick = [this](TComponent*) {
    foundation::dmp->sTabela = "Clientes";
    int codigo = 0;
    std::string nome;
    if (!TfPesquisas2::Pesquisa(codigo, nome) || codigo <= 0) return;
    edtCodigo3->SetText(std::to_string(codigo));
    edtNome3->SetText(nome);
    Foca(edtDe);
  };
  // Store and user codes of the search: their names, or the refusal.
  auto nomeLocal = [this](TEdit* codigo, TEdit* nome, data::TClientDataSet& cds, const char* chave,
                          const char* campo, const char* refusa) {
    // The handler runs long after the constructor has returned, so the pointers are captured by
    // value. Only the dataset is captured by reference, which holds because it belongs to the data
    // module and not to this call.
    codigo->OnKeyDown = [this, codigo, nome, &cds, chave, campo, refusa](TComponent*, Word& Key, TShiftState) {
      if (Key != VK_RETURN) return;
      if (rtl::Trim(codigo->Text()).empty()) {
        // An emptied code must take its name with it; otherwise the form would show a name that
        // the search no longer filters by.
        nome->Clear();
        return;
      }
      // The lookup table is opened on first use and then stays open for later lookups.
      if (!cds.Active()) cds.Open();
      if (cds.Locate(chave, Inteiro(CodigoDigitado(codigo->Text())))) {
        nome->SetText(cds.FieldByName(campo).AsString());
        return;
      }
      uf::MostraMensagem(refusa, 2);
      codigo->Clear();
      nome->Clear();
      Foca(codigo);
    };
  };
  nomeLocal(edtCodigo1, edtNome1, dma->cdsLoja, "LOJ_CODIGO", "LOJ_NOMEABR", "LOJA não cadastrada!!!");
  nomeLocal(edtCodigo2, edtNome2, dma->cdsUsua, "USU_CODIGO", "USU_APELIDO", "USUÁRIO não cadastrado");
  // Customers are looked up by a query for the one code instead of a Locate in a loaded table. An
  // empty name counts as not registered.
  edtCodigo3->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
    if (Key != VK_RETURN) return;
    if (rtl::Trim(edtCodigo3->Text()).empty()) {
      edtNome3->Clear();
      return;
    }
    std::string nome = foundation::dmCon->getPesq1("CLIENTES", "CLI_NOME", CodigoDigitado(edtCodigo3->Text()));
    if (nome.empty()) {
      uf::MostraMensagem("CLIENTE não cadastrado", 2);
      edtCodigo3->Clear();
      Foca(edtCodigo3);
      return;
    }
    edtNome3->SetText(nome);
    Foca(edtDe);
  };

  OnKeyDown = [this](TComponent*, Word& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  OnShow = [this](TComponent*) { FormShow(); };
  // The item grid's columns: their titles' widths, the rest shared by field size.
  OnResize = [this](TComponent*) {
    if (foundation::fPrincipal != nullptr) foundation::fPrincipal->AjustaColunasGrade(*dbgItens);
  };
}

// The datasets outlive the form, so they are closed here and the next show does not start on the
// previous DAV or search. The fingerprint capture is let go as well, in case it is still held.
TfDavs::~TfDavs() {
  dmv->cdsDavs.Close();
  foundation::dmp->cdsPesqDavs.Close();
  LiberaCapturaDigital();
}

// The form owns the label, while pai only decides where it is drawn; the coordinates are therefore
// relative to pai, as on the search tab.
TLabel* TfDavs::Rotulo(TWinControl* pai, const char* texto, int x, int y, int w) {
  auto* l = new TLabel(this, pai);
  l->SetCaption(texto);
  l->SetBounds(x, y, w, 20);
  return l;
}

// Same split of owner and parent as in Rotulo. The focus handlers capture the pointer by value, so
// they stay valid as long as the edit itself.
TEdit* TfDavs::Campo(TWinControl* pai, const char* nome, int x, int y, int w) {
  auto* e = new TEdit(this, pai);
  e->SetName(nome);
  e->SetBounds(x, y, w, 26);
  e->SetColor(clWhite);
  // The field with the focus is light yellow.
  e->OnEnter = [e](TComponent*) { e->SetColor(kCorFoco); };
  e->OnExit = [e](TComponent*) { e->SetColor(clWhite); };
  return e;
}

// Active is tested first because a closed dataset cannot be asked for its rows. A dataset opened
// on a number that matches nothing is active but empty, and counts as no DAV.
bool TfDavs::DavAberto() { return dmv->cdsDavs.Active() && !dmv->cdsDavs.IsEmpty(); }

// With no DAV open the result is 0, so a comparison with 1 (pending) also refuses a missing DAV
// and needs no separate test.
int TfDavs::Situacao() { return DavAberto() ? dmv->cdsDavs.FieldByName("SIT_CODIGO").AsInteger() : 0; }

std::string TfDavs::Status() { return DavAberto() ? dmv->cdsDavs.FieldByName("VEN_STATUS").AsString() : ""; }

// Replaces the content of cdsDavs. Callers that pass a field of that same dataset are fine,
// because the number is read into the argument before the reopen.
void TfDavs::ReabreDav(int numero) { uf::AbreCdsParametro(dmv->cdsDavs, std::to_string(numero), "VEN_NUMERO", "I"); }

// Resets what one session could leave to the next: the search list, the discount or surcharge
// waiting for an item, the operation and the search period, which starts as today to today.
void TfDavs::FormShow() {
  foundation::dmp->cdsPesqDavs.Close();
  nValorDesconto = nValorAcrescimo = 0;
  uf::lTelaIniciada = true;
  if (dma->UsuarioLogado()) lblCaixa->SetCaption(dma->cdsLogin.FieldByName("USU_APELIDO").AsString());
  // This light reflects the configured reader model, not a test of the device. The comparison is
  // exact, so only "SERIAL" and "USB" in capitals turn it green.
  shpLeitor->SetColor(uf::sModeloLeitor == "SERIAL" || uf::sModeloLeitor == "USB" ? kVerde : kVermelho);
  std::string balanca = rtl::UpperCase(uf::sModeloBalanca);
  // An empty model, "NENHUMA" and "NAO" all mean no scale. For any other model AtivaBalanca sets
  // the light itself, by whether the connection succeeded.
  if (!uf::sModeloBalanca.empty() && balanca != "NENHUMA" && balanca != "NAO")
    AtivaBalanca("A");
  else
    shpBalanca->SetColor(kVermelho);
  cOperacao = "V";
  edtDe->SetDate(rtl::Date());
  edtAte->SetDate(rtl::Date());
  std::string logo = rtl::MapWindowsPath(uf::sPastaBase + "Imagens\\Logo.BMP");
  // The error_code form of exists reports an unreachable path as absent instead of throwing.
  // Together with the catch below, a missing or damaged logo never keeps the screen from opening.
  std::error_code erro;
  if (std::filesystem::exists(logo, erro)) {
    try {
      imgLogo->LoadFromFile(logo);
    } catch (const std::exception&) {
      // Clears whatever a failed load may have left in the image.
      imgLogo->Clear();
    }
  }
  Foca(edtCodigoPro);
}

void TfDavs::FormKeyDown(Word& Key, TShiftState Shift) {
  switch (Key) {
    case VK_F1:
    {
      dma->sTipo = "DAV";
      TfAtalhosGer* atalhos = nullptr;
      uf::AbreFormulario(atalhos, "USU_PERFIS", 202);
      break;
    }
    case VK_END:
      LePesoBalanca();
      break;
    // The Insert key offers the logged user's own salesperson code, unlike "77*", which passes
    // false and starts with an empty one.
    case VK_INSERT:
      TeclaInsert(true);
      break;
    case VK_F2:
      edtCodigoPro->Clear();
      Foca(edtCodigoPro);
      break;
    case VK_F3:
      edtQtde->SetText("1");
      Foca(edtQtde);
      break;
    case VK_F4:
      // Zeroing the key swallows Alt+F4, so the window is not closed by it. F4 alone passes
      // through unchanged.
      if (Shift & ssAlt) Key = 0;
      break;
    case VK_F8:
      // The key is passed by reference because the product search may turn it into Enter for the
      // code field.
      TeclaF8(Key);
      break;
    case VK_F9:
      TeclaF9();
      break;
    // The search reopens cdsDavs on another DAV, so it is refused while the current row is being
    // edited or inserted and would lose its changes.
    case VK_F12: {
      data::TDataSetState s = dmv->cdsDavs.State();
      if (s != data::TDataSetState::dsEdit && s != data::TDataSetState::dsInsert) TeclaF12();
      break;
    }
    default:
      break;
  }
}

void TfDavs::edtCodigoProKeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  std::string texto = edtCodigoPro->Text();
  // Enter on an empty code moves to the quantity, so the quantity can be typed before the product.
  if (texto.empty()) {
    Foca(edtQtde);
    return;
  }
  // Only a serial reader's text is reduced to digits. The result goes to the global alone; the
  // field keeps its text, and that is what the dispatcher compares with the operation codes.
  uf::sCodigoProduto = uf::sModeloLeitor == "SERIAL" ? uf::ApenasNumeros(uf::TextoParaCodigos(texto)) : texto;
  // Cleared before the dispatch, so that a message set by the operation stays visible.
  Mensagens("");
  ActGravaVendaExecute();
}

// Codes are matched against the whole text, without trimming: "13*" removes an item, while "13*5"
// falls through to the item path. Only "77*" is matched as a prefix, because a product code may
// follow it.
void TfDavs::ActGravaVendaExecute() {
  std::string texto = edtCodigoPro->Text();
  // Runs the operation and then resets the entry, even when the operation returned early with a
  // refusal. Its message survives, because LimpaEntrada does not touch the message line.
  auto apos = [this](void (TfDavs::*op)()) {
    (this->*op)();
    LimpaEntrada();
  };
  if (texto == "13*") return apos(&TfDavs::ExcluiItem);
  if (texto == "15*") return apos(&TfDavs::EfetuaDesconto);
  if (texto == "17*") return apos(&TfDavs::InformaCliente);
  if (texto == "26*") return apos(&TfDavs::ImprimeDav);
  if (texto == "40*") return apos(&TfDavs::EfetuaAcrescimo);
  if (texto == "88*") {
    if (foundation::fSh != nullptr) foundation::fSh->VUDaCalculadora1.Execute();
    return LimpaEntrada();
  }
  if (texto == "98*") {
    LimpaEntrada();
    // Setting a modal result ends the modal show, which returns control to ModoDav.
    SetModalResult(mrOk);
    return;
  }
  if (rtl::Copy(texto, 1, 3) == "77*") {
    // Copy counts from 1, so position 4 is the first character after "77*", and at most 14 are
    // taken: "77*7891" gives "7891". It is saved first because opening the DAV clears the field;
    // the code is then put back and entered as the first item.
    std::string codigo = rtl::Copy(texto, 4, 14);
    uf::sCodigoVendedor.clear();
    TeclaInsert(false);
    edtCodigoPro->SetText(codigo);
    if (!codigo.empty()) CaminhoItem(false);
    return;
  }
  CaminhoItem(true);
}

// Needs an open document, which ValidaDocumentoAberto checks. Cancelling and leaving the answer
// blank both keep the present customer; non-numeric text becomes code 0 and is looked up as such.
void TfDavs::InformaCliente() {
  if (!uf::ValidaDocumentoAberto(dmv->cdsDavs)) return;
  Mensagens("PESQUISA");
  std::string resposta;
  if (!InputQuery("PESQUISA", "Informe o Código do cliente: ", resposta)) return;
  if (rtl::Trim(resposta).empty()) {
    Mensagens("Nenhum cliente informado");
    return;
  }
  AtribuiCliente(CodigoDigitado(resposta));
}

bool TfDavs::TeclaInsert(bool presetVendedor) {
  // Only a salesperson typed now goes on the DAV.
  uf::sCodigoVendedor.clear();
  // -1 means nobody was identified. If the screen is closed without a choice, the value stays at
  // or below 0 and no DAV is opened. The consumer flag is reset too, so an earlier consumer's
  // document and name cannot end up on this DAV.
  uf::iRetorno = -1;
  uf::lConsumidorIdentificado = false;
  // A factory is passed instead of a plain pointer because fAbreCab must point to the form while
  // it is on screen.
  uf::AbreFormulario(
      []() -> std::unique_ptr<TForm> {
        auto form = std::make_unique<TfAbreCab>(nullptr);
        fAbreCab = form.get();
        return form;
      },
      "USU_PERFIS", 202);
  // The form is gone once the opener returns, so the global must not keep its address.
  fAbreCab = nullptr;
  if (dma->loj_vendedor == "S") {
    // The logged user's employee code is offered only with presetVendedor and when it is above 0;
    // user 12 sees "12" in the prompt. The result of InputQuery is not tested: the text left in
    // codigo decides.
    int proprio = dma->cdsLogin.FieldByName("FUN_CODIGO").AsInteger();
    std::string codigo = presetVendedor && proprio > 0 ? std::to_string(proprio) : "";
    if (presetVendedor) uf::sCodigoVendedor = codigo;
    InputQuery("VENDEDOR", "Informe o Código:", codigo);
    codigo = rtl::Trim(codigo);
    if (!codigo.empty()) {
      uf::sCodigoVendedor = codigo;
      data::TClientDataSet& func = dma->cdsFunc;
      if (!func.Active()) func.Open();
      int64_t vendedor = 0;
      // The code must be a whole number and belong to a registered employee. The refusal comes
      // before AbreDav, so no empty DAV is left behind.
      if (!rtl::TryStrToInt64(codigo, vendedor) || !func.Locate("FUN_CODIGO", Inteiro(vendedor))) {
        uf::MostraMensagem("VENDEDOR não cadastrado", 2);
        return false;
      }
    } else if (!presetVendedor) {
      uf::sCodigoVendedor.clear();
    }
  }
  if (uf::iRetorno <= 0) return false;
  AbreDav("C");
  // AbreDav reports no failure to its caller, so success is read from the dataset: a DAV must be
  // open and pending.
  return DavAberto() && Situacao() == 1;
}

void TfDavs::AbreDav(const std::string& modo) {
  Mensagens("Abrindo DAV");
  data::TClientDataSet& davs = dmv->cdsDavs;
  // An open dataset is reused and only the previous DAV's items are closed; a closed one is opened
  // with an empty number, just to have a place to append.
  if (davs.Active())
    dmv->cdsItdv.Close();
  else
    uf::AbreCdsParametro(davs, "", "VEN_NUMERO", "I");
  try {
    davs.Append();
    auto campo = [&davs](const char* n) -> data::TField& { return davs.FieldByName(n); };
    campo("SIT_CODIGO").SetAsInteger(1);
    // The logged user's employee code is the default, and in mode "C" a typed code above 0
    // replaces it. With login 7 and 12 typed, 12 is stored; with nothing typed, 7. If neither is
    // above 0 the field is left unset.
    int vendedor = dma->cdsLogin.FieldByName("FUN_CODIGO").AsInteger();
    if (modo == "C") {
      int digitado = rtl::StrToIntDef(uf::sCodigoVendedor, 0);
      if (digitado > 0) vendedor = digitado;
    }
    if (vendedor > 0) campo("FUN_CODIGO").SetAsInteger(vendedor);
    campo("CLI_CODIGO").SetAsInteger(modo == "C" ? uf::iRetorno : 1);
    if (modo == "C" && uf::lConsumidorIdentificado) {
      // Cut to 14 and 60 characters before storing; 14 is the length of a CNPJ in digits, and a
      // CPF has 11.
      campo("VEN_CPFCNPJ").SetAsString(rtl::Copy(uf::sCpfCnpjConsumidor, 1, 14));
      campo("VEN_NOMECLI").SetAsString(rtl::Copy(uf::sNomeConsumidor, 1, 60));
    }
    campo("USU_CODIGO").SetAsInteger(dma->Usu_CodigoI);
    campo("LOJ_CODIGO").SetAsInteger(dma->Loj_CodigoI);
    campo("VEN_DATA").SetAsDateTime(uf::dDataServidor);
    campo("VEN_DATABAIXA").SetAsDateTime(uf::dDataServidor);
    // The dates come from the server date held in uf, the time from this machine's clock. One
    // reading serves both time fields, so they are equal at opening.
    rtl::TDateTime agora = rtl::Time();
    campo("VEN_HORA").SetAsDateTime(agora);
    campo("VEN_HORABAIXA").SetAsDateTime(agora);
    // Amounts start as 0 instead of null, so the first totals are worked out from real numbers.
    for (const char* n : {"VEN_TOTALBRUTO", "VEN_QUANT", "VEN_TOTALDESC", "VEN_PERCDESC", "VEN_PERCACRESC",
                          "VEN_TOTALACRESC", "VEN_TOTALLIQUIDO", "VEN_PROMOCIONAL", "VEN_TOTALCANC", "FUN_COMISSAO"})
      campo(n).SetAsCurrency(0);
    campo("VEN_ENTREGA").SetAsString("N");
    campo("VEN_STATUS").SetAsString("A");
    davs.Post();
    // ApplyUpdates(0) tolerates no error and returns the number of failed rows; anything but 0 is
    // raised so that it shares the rollback below.
    if (davs.ApplyUpdates(0) != 0) throw rtl::Exception("DAV não gravado");
    // Loads the DAV again by its number, so the screen continues on the stored row and its items.
    ReabreDav(davs.FieldByName("VEN_NUMERO").AsInteger());
    LimpaEntrada();
    Mensagens("DAV Aberto");
  } catch (const std::exception&) {
    // Cancel drops a row still being edited, CancelUpdates one that was posted but not applied.
    // Without the second, the failed row would stay in the change log and be sent again with the
    // next ApplyUpdates.
    davs.Cancel();
    if (davs.ChangeCount() > 0) davs.CancelUpdates();
  }
  edtPreco->Clear();
  edtTotalItem->Clear();
}

// The checks run in order: registered, active, customer flags, overdue receivables, credit limit.
// The first one refused returns before anything is written, so the DAV keeps its customer. The
// callers have already checked that a pending or open DAV is there.
void TfDavs::AtribuiCliente(int codigo) {
  dma->lResposta = true;
  data::TClientDataSet& clie = foundation::dmc->cdsClie;
  uf::AbreCdsParametro(clie, std::to_string(codigo), "CLI_CODIGO", "I");
  if (clie.IsEmpty()) return Mensagens("CLIENTE não cadastrado");
  if (clie.FieldByName("CLI_SITUACAO").AsString() == "I") return Mensagens("CLIENTE Inativo");
  // The customer checks run only when store profile 103 is "N".
  if (dma->loj_perfil103 == "N") {
    // One release for right 36, by fingerprint or by password as the terminal is set; either way
    // the answer is in dma->lResposta. The fingerprint path shows its own message, so only the
    // password path sets one here.
    auto libera = [this](const std::string& digital, const std::string& senha) {
      if (uf::sBiometria == "SIM") {
        AutorizaPorDigital(digital, "USU_PERFIS", 36);
      } else {
        Mensagens(senha);
        SolicitaSenhaSupervisor("USU_PERFIS", 36);
      }
      if (!dma->lResposta) Mensagens("Operação não autorizada");
      return dma->lResposta;
    };
    // Only the first flag found asks for a release, blocking before the other two: a customer with
    // all three set needs one supervisor answer, not three.
    std::string evento;
    if (clie.FieldByName("CLI_BLOQUEIO").AsString() == "S")
      evento = "BQ";
    else if (clie.FieldByName("CLI_LN").AsString() == "S")
      evento = "LN";
    else if (clie.FieldByName("CLI_SPC").AsString() == "S")
      evento = "SP";
    if (!evento.empty() && !libera("EVENTO " + evento, "EVENTO " + evento + (evento == "BQ" ? " " : ""))) return;
    int dias = 0;
    // The call fills dias, so the text in d must be built after it.
    std::string financeiro = EventoFinanceiro(codigo, dias);
    std::string d = std::to_string(dias);
    if (financeiro == "PDV" && !libera("EVENTO PDV - " + d + " dias ", "EVENTO PDV  - " + d + " dias.")) return;
    if (financeiro == "PPDA" && !libera("EVENTO PPDA - " + d + " dias ", "EVENTO PPDA - " + d + " dias ")) return;
    Currency limite = clie.FieldByName("CLI_LIMITE").AsCurrency();
    // A limit of 0 means no limit is checked.
    if (limite > Currency(0)) {
      data::TSQLQuery& debito = dmv->qrVlrDebi;
      debito.Close();
      debito.ParamByName("CLI_CODIGO").SetAsInteger(codigo);
      debito.Open();
      Currency total =
          debito.FieldByName("REC_VALORTOTAL").AsCurrency() + dmv->cdsDavs.FieldByName("VEN_TOTALLIQUIDO").AsCurrency();
      debito.Close();
      // The open debt plus this DAV's total is compared with the limit. With limit 1000, debt 900
      // and a DAV of 150, the total is 1050 and a release is asked for the 50 in excess; exactly
      // 1000 passes.
      if (total > limite) {
        uf::nSaldoAnterior = (total - limite).ToDouble();
        std::string texto = "VL.LIMITE: " + uf::FormataValor(limite.ToDouble()) +
                            " VL.ULTRAPASSADO: " + uf::FormataValor((total - limite).ToDouble());
        if (!libera(texto, texto)) return;
      }
    }
  }
  data::TClientDataSet& davs = dmv->cdsDavs;
  try {
    davs.Edit();
    davs.FieldByName("CLI_CODIGO").SetAsInteger(codigo);
    davs.Post();
    if (davs.ApplyUpdates(0) != 0) throw rtl::Exception("DAV não gravado");
    Mensagens("Operação realizada com sucesso");
  } catch (const std::exception&) {
    // The same two-step rollback as in AbreDav: first the edit, then the posted change that was
    // not applied.
    davs.Cancel();
    if (davs.ChangeCount() > 0) davs.CancelUpdates();
  }
}

// The right asked for goes to the password screen through dma. The answer starts as false, so
// leaving the screen without one counts as a refusal. Right 202 at the end is the one needed to
// open the screen, not the one being released.
void TfDavs::SolicitaSenhaSupervisor(const std::string& campo, int posicao) {
  dma->iPerfil = posicao;
  dma->sCampo = campo;
  dma->lResposta = false;
  foundation::TfSenha10* tela = nullptr;
  uf::AbreFormulario(tela, "USU_PERFIS", 202);
}

void TfDavs::AutorizaPorDigital(const std::string& mensagem, const std::string& campo, int posicao) {
  dma->lResposta = false;
  Mensagens(mensagem);
  // The destructor releases the capture on each way out: cancelled, finger not recognised,
  // authorised or an exception.
  struct Libera {
    TfDavs* tela;
    ~Libera() { tela->LiberaCapturaDigital(); }
  } libera{this};
  if (!foundation::TfCapturaDigital::ExibeForm()) return;
  int codigo = 0;
  if (!foundation::IdentificaDigital(codigo)) {
    uf::MostraMensagem("Digital não confere", 2);
    return;
  }
  if (!dma->cdsUsua.Active()) dma->cdsUsua.Open();
  // Recognising the finger only identifies the user; that user must also hold the right at posicao
  // in the given field.
  dma->lResposta = uf::AutorizaTransacao(dma->cdsUsua, campo, codigo, posicao);
  if (!dma->lResposta) uf::MostraMensagem("Transação não autorizada!!!", 2);
}

void TfDavs::LiberaCapturaDigital() {
  if (foundation::fPrincipal != nullptr) foundation::fPrincipal->LiberaCapturaDigital();
}

void TfDavs::Mensagens(const std::string& texto) { LbMensagens->SetCaption(texto); }

void TfDavs::LimpaEntrada() {
  edtCodigoPro->Clear();
  cOperacao = "V";
  edtQtde->SetText("1");
  Foca(edtCodigoPro);
}

void TfDavs::AtivaBalanca(const std::string& modo) {
  if (modo == "D") {
    // The namespace is required: without it the call would find this method and recurse without
    // end.
    sale::AtivaBalanca("D");
    shpBalanca->SetColor(kVermelho);
    return;
  }
  // The handler captures this form, so the scale must be disconnected before the form's address
  // stops being valid; ModoDav does so as soon as the form closes.
  if (LigaBalanca([this](double peso, const std::string&) { VUDaBAL1LePeso(peso); })) {
    shpBalanca->SetColor(kVerde);
    return;
  }
  Mensagens("BALANÇA não Inicializada");
  shpBalanca->SetColor(kVermelho);
  Foca(edtCodigoPro);
}

void TfDavs::LePesoBalanca() {
  if (uf::sModeloBalanca == "NAO") return;
  // The weight does not come back from this call; it arrives in VUDaBAL1LePeso through the handler
  // given to LigaBalanca.
  VUDaBAL1().LePeso(2000);
}

void TfDavs::VUDaBAL1LePeso(double Peso) {
  // A weight above 0 becomes the quantity with three decimals. Zero or less is treated as no
  // reading and puts the quantity back to 1, so an earlier weight is not applied to the next
  // product.
  if (Peso > 0) {
    std::string texto = rtl::FormatFloat("##0.000", Peso);
    edtQtde->SetText(texto);
    Mensagens("PESO: " + texto);
  } else {
    uf::MostraMensagem("NENHUM PESO encontrado na balança!!!", 2);
    edtQtde->SetText("1");
  }
  Foca(edtCodigoPro);
}

void TfDavs::TeclaF8(Word& Key) {
  // The focus moves before the search because the key changed at the end has to be handled by the
  // code field.
  Foca(edtCodigoPro);
  foundation::dmp->sTabela = "Produtos";
  std::string codigo;
  // The search opens even without a DAV, so it also serves to look a product up; the document is
  // validated only after a choice. On refusal the key stays F8 and nothing is entered.
  if (!TfPesquisas3::Pesquisa(codigo) || !uf::ValidaDocumentoAberto(dmv->cdsDavs) || codigo.empty()) return;
  // The code field registers the chosen product as an item.
  edtCodigoPro->SetText(codigo);
  Mensagens("");
  // Turns the F8 being processed into Enter, so the product follows the same path as a typed code.
  Key = VK_RETURN;
}

void TfDavs::TeclaF9() {
  std::string modelo = "1";
  if (!InputQuery("Pesquisa", "=================\r1 - por Nome     \r2 - por Código   \r=================\rInforme o Modelo:",
                  modelo))
    return;
  if (modelo == "1") {
    foundation::dmp->sTabela = "Clientes";
    int cliente = 0;
    std::string nome;
    // Code 1 is the one AbreDav stores when no customer is identified, so choosing it here changes
    // nothing.
    if (!TfPesquisas2::Pesquisa(cliente, nome) || cliente <= 1) return;
    // Tested after the search, so customers can be looked up with no pending DAV on screen.
    if (Situacao() != 1) return uf::MostraMensagem("DAV deve está pendente", 2);
    if (uf::MostraDialogo("Insere cliente no DAV ?", 3, 3, 0) == mrYes) AtribuiCliente(cliente);
  } else if (modelo == "2") {
    std::string codigo;
    if (!InputQuery("Pesquisa", "Informe o Código", codigo)) return;
    if (Situacao() == 1)
      AtribuiCliente(CodigoDigitado(codigo));
    else
      uf::MostraMensagem("DAV deve está pendente!!!", 2);
  }
}

void TfDavs::TeclaF12() {
  std::string modelo;
  if (!InputQuery("Pesquisa",
                  "===================\r1 - Nosso Número   \r2 - Número do DAV  \r3 - Número da Venda\r"
                  "===================\rInforme o Modelo...:",
                  modelo))
    return;
  std::string numero;
  if (!InputQuery("Localizar", "Informe o Número:", numero)) return;
  numero = rtl::Trim(numero);
  if (modelo == "2" || modelo == "3") {
    TFiltroDavs f;
    int64_t n = 0;
    // Text that is not a number is searched as -1, so it goes through the normal empty result
    // instead of needing its own refusal.
    if (!rtl::TryStrToInt64(numero, n)) n = -1;
    // The DAV number is compared as a 64-bit integer, the sale number as a 32-bit one.
    f.Condicoes.push_back({modelo == "2" ? "VEN.VEN_NUMDAV" : "VEN.SDA_NUMERO", "=", {Inteiro(n)},
                           modelo == "2" ? data::TFieldType::ftLargeint : data::TFieldType::ftInteger});
    ListaDavs(f);
    // Models 2 and 3 are translated into the internal number of the first row found. An empty list
    // gives 0, which the test after the reopen reports as no result.
    numero = std::to_string(foundation::dmp->cdsPesqDavs.IsEmpty()
                                ? 0
                                : foundation::dmp->cdsPesqDavs.FieldByName("VEN_NUMERO").AsInteger());
  } else if (modelo != "1") {
    return;
  }
  uf::AbreCdsParametro(dmv->cdsDavs, numero, "VEN_NUMERO", "I");
  if (!DavAberto()) return Mensagens("Busca sem resultado!");
  if (LivreNOuVazio() && dmv->cdsDavs.FieldByName("LOJ_CODIGO").AsInteger() != dma->Loj_CodigoI) {
    // The DAV was already loaded in order to read its store. Reopening on 0 takes it off the
    // screen, so a user limited to the own store cannot go on working with it.
    ReabreDav(0);
    Mensagens("DAV não pertence a sua loja!");
  }
}

void TfDavs::ListaDavs(const TFiltroDavs& filtro) {
  PesquisaDavs(filtro);
  data::TClientDataSet& l = foundation::dmp->cdsPesqDavs;
  // One text serves both the search tab and the message line, so the result is also seen when a
  // search by number starts from another tab.
  std::string texto = l.IsEmpty() ? "Busca sem resultado" : "Qtde. de DAVs: " + std::to_string(l.RecordCount());
  lblQtdeDavs->SetCaption(texto);
  Mensagens(texto);
}

void TfDavs::btnPesqDataClick() {
  using data::TFieldType;
  TFiltroDavs f;
  // BETWEEN includes both ends, so equal dates search that single day.
  f.Condicoes.push_back({"VEN.VEN_DATA", "BETWEEN", {data::Variant(edtDe->Date()), data::Variant(edtAte->Date())},
                         TFieldType::ftDate});
  auto inteiro = [&f](const char* coluna, int64_t v) {
    f.Condicoes.push_back({coluna, "=", {Inteiro(v)}, TFieldType::ftInteger});
  };
  if (!LivreSOuVazio()) {
    // A restricted user sees only the own DAVs, of the store typed when one is typed.
    if (!rtl::Trim(edtCodigo1->Text()).empty()) inteiro("VEN.LOJ_CODIGO", CodigoDigitado(edtCodigo1->Text()));
    inteiro("VEN.USU_CODIGO", dma->Usu_CodigoI);
  } else {
    // A typed user code decides alone; only without one is the question asked. Yes narrows the
    // list to the logged user, any other answer leaves all users in.
    if (!rtl::Trim(edtCodigo2->Text()).empty())
      inteiro("VEN.USU_CODIGO", CodigoDigitado(edtCodigo2->Text()));
    else if (uf::MostraDialogo("Individualiza ?", 3, 3, 0) == mrYes)
      inteiro("VEN.USU_CODIGO", dma->Usu_CodigoI);
  }
  // The condition depends on the field being filled, not on a valid number: non-numeric text
  // filters by customer 0 instead of being ignored.
  if (!rtl::Trim(edtCodigo3->Text()).empty()) inteiro("VEN.CLI_CODIGO", CodigoDigitado(edtCodigo3->Text()));
  if (uf::MostraDialogo("       SIM - DAVs Pendentes       NÃO - todos as DAVs  ", 3, 3, 0) == mrYes)
    inteiro("VEN.SIT_CODIGO", 1);
  f.Ordem = "VEN.LOJ_CODIGO, VEN.VEN_DATA, VEN.VEN_NUMERO";
  ListaDavs(f);
  Foca(dbgPesqDavs);
}

void TfDavs::AbreDavDaLista() {
  data::TClientDataSet& l = foundation::dmp->cdsPesqDavs;
  // Enter or a double click on an empty or unopened list does nothing.
  if (!l.Active() || l.IsEmpty()) return;
  ReabreDav(l.FieldByName("VEN_NUMERO").AsInteger());
  // The search grid sits on its own tab, so the items tab is brought forward and the focus returns
  // to the code field, ready for items of the chosen DAV.
  pgItens->SetActivePage(tsItens);
  edtCodigoPro->Clear();
  Foca(edtCodigoPro);
}

bool TfDavs::ItemComAjuste() {
  data::TClientDataSet& itdv = dmv->cdsItdv;
  if (!itdv.Active()) return false;
  bool achou = false;
  // The walk moves the current item, which other operations work on, so the row is remembered and
  // restored.
  int linha = itdv.RecNo();
  // Keeps the grid from scrolling through the rows during the walk; the matching EnableControls
  // must be reached for it to paint again.
  itdv.DisableControls();
  // Stops at the first item with a discount or surcharge. The loop still steps once more after the
  // hit, which does no harm because the position is restored below.
  for (itdv.First(); !itdv.Eof() && !achou; itdv.Next())
    achou = itdv.FieldByName("IVD_DESCONTO").AsCurrency() > Currency(0) ||
            itdv.FieldByName("IVD_ACRESCIMO").AsCurrency() > Currency(0);
  // The range test skips an empty item list, which has no row to return to.
  if (linha > 0 && linha <= itdv.RecordCount()) itdv.SetRecNo(linha);
  itdv.EnableControls();
  return achou;
}

// A discount on the total is refused once an item has its own adjustment, so the two kinds are not
// combined. VEN_COMERCIO must also be above 0, or there is nothing to take the discount from.
void TfDavs::EfetuaDesconto() {
  if (!uf::ValidaDocumentoAberto(dmv->cdsDavs)) return;
  if (ItemComAjuste()) return Mensagens("DAV já possui descontos nos itens!");
  if (dmv->cdsDavs.FieldByName("VEN_COMERCIO").AsCurrency() <= Currency(0))
    return Mensagens("Nenhum valor disponível p/ desconto");
  TfDescDavs* tela = nullptr;
  uf::AbreFormulario(tela, "USU_PERFIS", 202);
}

// Follows the same rule on item adjustments as EfetuaDesconto, but needs no available amount.
void TfDavs::EfetuaAcrescimo() {
  if (!uf::ValidaDocumentoAberto(dmv->cdsDavs)) return;
  if (ItemComAjuste()) return Mensagens("Venda já possui descontos nos itens!");
  TfAcrescDav* tela = nullptr;
  uf::AbreFormulario(tela, "USU_PERFIS", 202);
}

void ModoDav() {
  foundation::TfPrincipal& tela = Tela();
  tela.LimpaEntrada();
  // The checks run in this order and stop at the first that fails. The entry was cleared before
  // them, so a refused "202*" does not stay in the field.
  if (!tela.VerificaUsuarioLogado() || !tela.ValidaPerfil103() || !tela.VerificaCaixa("V")) return;
  Mensagem("MODO DAV");
  // Disconnects the sale screen from the scale first, so the DAV screen can connect it to its own
  // weight handler.
  sale::AtivaBalanca("D");
  uf::AbreFormulario(fDavs, "USU_PERFIS", 202);
  // The DAV screen has closed, so the connection it made is dropped before the scale is switched
  // on for the sale screen. In the reverse order the scale would end up off.
  sale::AtivaBalanca("D");
  sale::AtivaBalanca("A");
}

}  // namespace sale
