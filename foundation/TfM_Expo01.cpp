/*
 * Sends a period of the local database to the other one by running a stored procedure on
 * sqlConLocal. The base form supplies the two dates and the other database's path and password;
 * the context and the procedure share one transaction.
 */
#include "foundation/TfM_Expo01.h"

#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"

namespace foundation {

using namespace platform::vcl;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;

TfM_Expo01::TfM_Expo01(TComponent* Owner) : TfPeriodoBanco(Owner, "Data Inicial", "Data Final", 130) {
  SetName("fM_Expo01");
  SetCaption("[ Atualiza o Servidor de Dados ]");
  // Enter in the last date field acts as the OK button; the key is cleared so that it is not
  // handled again.
  edtAte->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
    if (Key != VK_RETURN) return;
    Key = 0;
    btnOk->Click();
  };
}

void TfM_Expo01::btnOkClick() {
  std::string banco, senha;
  OutraBaseDados(banco, senha);
  try {
    auto transacao = dmCon->sqlConLocal.StartTransaction();
    // Must run on the same connection and inside the transaction that the procedure uses.
    dmCon->ExecutaContexto(dmCon->sqlConLocal);
    platform::data::TSQLQuery exp(dmCon->sqlConLocal);
    exp.SetSQL("execute procedure exp_all(:loj_codigo, :inicio, :fim, :endServer, :passserver)");
    exp.ParamByName("loj_codigo").SetAsInteger(dma->cdsLogin.FieldByName("LOJ_CODIGO").AsInteger());
    exp.ParamByName("inicio").SetAsDateTime(edtDe->Date());
    exp.ParamByName("fim").SetAsDateTime(edtAte->Date());
    exp.ParamByName("endServer").SetAsString(TdmCon::CaminhoBanco(banco));
    exp.ParamByName("passserver").SetAsString(senha);
    exp.ExecSQL();
    transacao->Commit();
  } catch (const std::exception& e) {
    ShowMessage("ERRO:" + TextoErroBase(e, senha));
    // Leaves before the success message; the uncommitted transaction has already been rolled back.
    return;
  }
  uf::MostraMensagem("Exportação efetuada com sucesso", 2);
}

}  // namespace foundation
