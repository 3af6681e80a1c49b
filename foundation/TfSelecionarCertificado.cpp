/*
 * Shows a list of certificates in a dialog and hands back the serial number of the one picked. The
 * constructor copies the given list into an in-memory dataset, and the grid displays that dataset
 * through a data source. Moving in the grid moves the dataset's current row, which NumeroSerie
 * reads, so no separate selection is kept. The row is still readable after Cancel, so callers go
 * by the modal result first.
 */
#include "foundation/TfSelecionarCertificado.h"

namespace foundation {

using namespace platform::vcl;
namespace data = platform::data;

TfSelecionarCertificado::TfSelecionarCertificado(TComponent* Owner,
                                                 const std::vector<platform::dfe::TDFeCertificadoInfo>& certificados)
    : TForm(Owner), dsCertificados(&cdsCertificados) {
  SetName("fSelecionarCertificado");
  SetCaption("[ Certificados ]");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 860, 360);

  // The fields have to be defined before CreateDataSet, which builds and opens the dataset from
  // them. Size 14 fits a CNPJ without its punctuation.
  cdsCertificados.AddFieldDef({.name = "NumSerie", .type = data::TFieldType::ftString, .size = 64});
  cdsCertificados.AddFieldDef({.name = "RazaoSocial", .type = data::TFieldType::ftString, .size = 200});
  cdsCertificados.AddFieldDef({.name = "CNPJ", .type = data::TFieldType::ftString, .size = 14});
  cdsCertificados.AddFieldDef(
      {.name = "Validade", .type = data::TFieldType::ftDateTime, .displayFormat = "dd/mm/yyyy"});
  cdsCertificados.AddFieldDef({.name = "Certificadora", .type = data::TFieldType::ftString, .size = 200});
  cdsCertificados.CreateDataSet();
  for (const auto& c : certificados) {
    cdsCertificados.Append();
    cdsCertificados.FieldByName("NumSerie").SetAsString(c.NumeroSerie);
    cdsCertificados.FieldByName("RazaoSocial").SetAsString(c.RazaoSocial);
    cdsCertificados.FieldByName("CNPJ").SetAsString(c.CNPJ);
    cdsCertificados.FieldByName("Validade").SetAsDateTime(c.DataVenc);
    cdsCertificados.FieldByName("Certificadora").SetAsString(c.Certificadora);
    cdsCertificados.Post();
  }
  // Appending leaves the cursor on the last row; going back to the first makes OK without any move
  // return the first certificate.
  cdsCertificados.First();

  dbgCertificados = new TDBGrid(this);
  dbgCertificados->SetName("dbgCertificados");
  dbgCertificados->SetBounds(8, 8, 844, 300);
  dbgCertificados->AddColumn("NumSerie", "Num.Série", 220);
  dbgCertificados->AddColumn("RazaoSocial", "Razão Social", 250);
  dbgCertificados->AddColumn("CNPJ", "CNPJ", 120);
  dbgCertificados->AddColumn("Validade", "Validade", 80);
  dbgCertificados->AddColumn("Certificadora", "Certificadora", 150);
  dbgCertificados->SetDataSource(&dsCertificados);

  btnOK = new TButton(this);
  btnOK->SetName("btnOK");
  btnOK->SetCaption("&OK");
  btnOK->SetModalResult(mrOk);
  btnOK->SetDefault(true);
  btnOK->SetBounds(680, 318, 80, 30);
  btnCancelar = new TButton(this);
  btnCancelar->SetName("btnCancelar");
  btnCancelar->SetCaption("Cancelar");
  btnCancelar->SetModalResult(mrCancel);
  btnCancelar->SetCancel(true);
  btnCancelar->SetBounds(770, 318, 80, 30);
}

// The grid belongs to the form base and is freed after the members, so it must let go of
// dsCertificados before that member is destroyed.
TfSelecionarCertificado::~TfSelecionarCertificado() { dbgCertificados->SetDataSource(nullptr); }

std::string TfSelecionarCertificado::NumeroSerie() {
  if (!cdsCertificados.Active() || cdsCertificados.IsEmpty()) return {};
  return cdsCertificados.FieldByName("NumSerie").AsString();
}

}  // namespace foundation
