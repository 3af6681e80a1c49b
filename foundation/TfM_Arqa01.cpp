/*
 * Turns a set of ticked boxes into a list of tables and hands it to dmBin in one GeraArquivos
 * call, whose callbacks move the path label and the progress bar. Boxes and tables are matched by
 * position alone, so Caixas and dmBin->Auxiliares must keep the same order. An exception from the
 * writing leaves btnGerarClick before its closing lines, which keeps the screen open with the
 * choice intact.
 */
#include "foundation/TfM_Arqa01.h"

#include "foundation/TdmBin.h"
#include "foundation/Tdma.h"
#include "foundation/uFuncoes.h"

namespace foundation {

using namespace platform::vcl;

TfM_Arqa01::TfM_Arqa01(TComponent* Owner) : TForm(Owner) {
  SetName("fM_Arqa01");
  SetCaption("Lumivendo-e - Arquivos Auxiliares");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 460, 330);
  SetKeyPreview(true);

  // box is a reference to the form's own pointer, so the loop below fills the members through this
  // table.
  struct Caixa {
    TCheckBox*& box;
    const char* name;
    const char* caption;
    bool ticked;
  } caixas[] = {
      {ckbCstIcms, "ckbCstIcms", "CST ICMS", true},
      {ckbCstCofins, "ckbCstCofins", "CST COFINS", true},
      {ckbCstIpi, "ckbCstIpi", "CST IPI", true},
      {ckbCstPis, "ckbCstPis", "Cst PIS", true},
      {ckbMunicipio, "ckbMunicipio", "Município", false},
      {ckbNaturezas, "ckbNaturezas", "Naturezas Fiscais", true},
      {ckbSoftHouse, "ckbSoftHouse", "SoftHouse", true},
      {ckbIbptax, "ckbIbptax", "Tabela. IBPTAX", false},
      {ckbTermImp, "ckbTermImp", "Terminais de Impressões", false},
      {ckbMaquineta, "ckbMaquineta", "Maquineta P.O.S.", false},
  };
  int i = 0;
  for (Caixa& c : caixas) {
    c.box = new TCheckBox(this);
    c.box->SetName(c.name);
    c.box->SetCaption(c.caption);
    c.box->SetChecked(c.ticked);
    // Two columns, filled row by row: the fourth box has i = 3, so column 1 and row 1, which puts
    // it at left 236 and top 40.
    c.box->SetBounds(16 + (i % 2) * 220, 12 + (i / 2) * 28, 210, 24);
    ++i;
  }
  ckbTodos = new TCheckBox(this);
  ckbTodos->SetName("ckbTodos");
  ckbTodos->SetCaption("F11 - Selecionar Todos");
  ckbTodos->SetChecked(false);
  ckbTodos->SetBounds(16, 160, 300, 24);
  ckbTodos->OnClick = [this](TComponent*) { ckbTodosClick(); };
  lbCaminho = new TLabel(this);
  lbCaminho->SetName("lbCaminho");
  lbCaminho->SetBounds(16, 196, 428, 18);
  pbProgresso = new TProgressBar(this);
  pbProgresso->SetName("pbProgresso");
  pbProgresso->SetBounds(16, 222, 428, 20);
  pbProgresso->SetPosition(0);
  btnGerar = new TButton(this);
  btnGerar->SetName("btnGerar");
  btnGerar->SetCaption("F12 - &Gerar");
  btnGerar->SetBounds(170, 262, 120, 32);
  btnGerar->OnClick = [this](TComponent*) { btnGerarClick(); };

  OnShow = [this](TComponent*) { lbCaminho->SetCaption(uFuncoes::sPastaBase + "DADOS"); };
  OnKeyDown = [this](TComponent*, Word& key, TShiftState) {
    if (key == VK_F11) {
      key = 0;
      // The handler is called directly after the change. It copies the state of ckbTodos to the
      // boxes and flips nothing, so a second run would do no harm.
      ckbTodos->SetChecked(!ckbTodos->Checked());
      ckbTodosClick();
    } else if (key == VK_F12) {
      key = 0;
      btnGerar->Click();
    }
  };
  // Whatever happened, the next use of these tables reads their files again.
  OnClose = [](TComponent*, TCloseAction&) {
    // The data module may already be gone when the form closes.
    if (!dma) return;
    for (auto* cds : {&dma->cdsCicm, &dma->cdsCipi, &dma->cdsCPis, &dma->cdsCCof, &dma->cdsNatu, &dma->cdsMuni,
                      &dma->cdsSoft, &dma->cdsTimp, &dma->cdsMaqu, &dma->cdsTcim})
      cds->Close();
  };
}

std::vector<TCheckBox*> TfM_Arqa01::Caixas() const {
  // btnGerarClick uses the index in this list as the index of the table, so a box moved here would
  // select another file.
  return {ckbCstIcms, ckbCstCofins, ckbCstIpi, ckbCstPis, ckbMunicipio,
          ckbNaturezas, ckbSoftHouse, ckbIbptax, ckbTermImp, ckbMaquineta};
}

void TfM_Arqa01::ckbTodosClick() {
  for (TCheckBox* c : Caixas()) c->SetChecked(ckbTodos->Checked());
}

void TfM_Arqa01::btnGerarClick() {
  pbProgresso->SetMax(11);
  pbProgresso->SetPosition(0);
  std::vector<TdmBin::Tabela*> tabelas;
  std::vector<TCheckBox*> caixas = Caixas();
  std::vector<TdmBin::Tabela*> todas = dmBin->Auxiliares();
  // For example, with only ckbCstIpi ticked, i = 2 passes and tabelas holds just todas[2].
  for (size_t i = 0; i < caixas.size(); ++i)
    if (caixas[i]->Checked()) tabelas.push_back(todas[i]);
  if (!tabelas.empty())
    dmBin->GeraArquivos(
        tabelas, uFuncoes::sPastaBase,
        [this](const TdmBin::Tabela& t) { lbCaminho->SetCaption(uFuncoes::sPastaBase + "Dados\\" + t.arquivo); },
        [this] { pbProgresso->StepBy(1); });
  pbProgresso->SetPosition(0);
  uFuncoes::MostraMensagem("Arquivos gerados com sucesso!", 2);
  // A modal form is ended through its result; one shown in the ordinary way has to be closed
  // directly.
  if (Modal()) SetModalResult(mrOk);
  else Close();
}

}  // namespace foundation
