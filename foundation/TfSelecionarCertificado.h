// The certificate choice: the certificates of the machine's store that carry a CNPJ, one row each;
// OK takes the current row's serial number.
#pragma once

#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/dfe/TDFeSSL.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {

class TfSelecionarCertificado : public platform::vcl::TForm {
 public:
  // One row per certificate, in the order given.
  TfSelecionarCertificado(platform::vcl::TComponent* Owner,
                          const std::vector<platform::dfe::TDFeCertificadoInfo>& certificados);
  ~TfSelecionarCertificado() override;

  platform::vcl::TDBGrid* dbgCertificados;
  platform::vcl::TButton *btnOK, *btnCancelar;
  // NumSerie, RazaoSocial, CNPJ, Validade, Certificadora.
  platform::data::TClientDataSet cdsCertificados;
  platform::data::TDataSource dsCertificados;

  // The serial number of the current row; empty when there is none.
  std::string NumeroSerie();
};

}  // namespace foundation
