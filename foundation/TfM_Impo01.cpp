/*
 * Brings data in from another database by running a stored procedure on sqlCon, for a chosen
 * period or for all dates. The base form supplies the dates and the other database's path and
 * password, and the radio group picks the mode. Context and procedure share one transaction, so a
 * failure in either undoes both.
 */
#include "foundation/TfM_Impo01.h"

#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/rtl/SysUtils.h"

namespace foundation {

using namespace platform::vcl;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;

TfM_Impo01::TfM_Impo01(TComponent* Owner) : TfPeriodoBanco(Owner, "DATA INICIAL", "DATA FINAL", 190) {
  SetName("fM_Impo01");
  SetCaption("[ IMPORTAÇÃO ]");
  rgModelo = new TRadioGroup(this, this);
  rgModelo->SetName("rgModelo");
  rgModelo->SetCaption("MODELO");
  rgModelo->SetBounds(12, 80, 250, 84);
  rgModelo->AddItem("PERÍODO SELECIONADO");
  rgModelo->AddItem("TODAS AS DATA");
  // The selected period is the default, so importing all dates takes a deliberate choice.
  rgModelo->SetItemIndex(0);
}

void TfM_Impo01::btnOkClick() {
  std::string banco, senha;
  OutraBaseDados(banco, senha);
  try {
    auto transacao = dmCon->sqlCon.StartTransaction();
    dmCon->ExecutaContexto();
    platform::data::TSQLQuery imp(dmCon->sqlCon);
    imp.SetSQL("execute procedure imp_paf(:loj_codigo, :endServer, :passserver, :modelo, :dtini, :dtfin)");
    imp.ParamByName("loj_codigo").SetAsInteger(dma->cdsLogin.FieldByName("LOJ_CODIGO").AsInteger());
    imp.ParamByName("endServer").SetAsString(TdmCon::CaminhoBanco(banco));
    imp.ParamByName("passserver").SetAsString(senha);
    // Only the second item sends "T"; the first, or no selection at all, sends "D". Both dates are
    // sent in either mode.
    imp.ParamByName("modelo").SetAsString(rgModelo->ItemIndex() == 1 ? "T" : "D");
    // The cast drops the time of day, which is the fraction of the value: 45000.75 becomes 45000.
    imp.ParamByName("dtini").SetAsDate(static_cast<rtl::TDateTime>(static_cast<int64_t>(edtDe->Date())));
    imp.ParamByName("dtfin").SetAsDate(static_cast<rtl::TDateTime>(static_cast<int64_t>(edtAte->Date())));
    imp.ExecSQL();
    transacao->Commit();
  } catch (const std::exception&) {
    // The transaction rolled back when it went out of scope uncommitted.
    uf::MostraMensagem("ATENÇÃO: Transações não efetivadas no banco de dados", 2);
    return;
  }
  uf::MostraMensagem("Importação efetuada com sucesso!!!", 2);
}

}  // namespace foundation
