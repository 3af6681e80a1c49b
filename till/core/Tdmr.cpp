/*
 * Wires the till's datasets to the central connection and applies the rules a CAIXAS row meets on
 * its way to the server. Each editable set is a chain of query, provider and client dataset built
 * in the constructor. Field checks run while a row is filled in, and the provider's hook completes
 * an inserted row when it is applied. The checks look up dma's lists through ProcuraLista, which
 * puts the list back on its row. A write whose outcome is unknown stays in cdsCaix until
 * AcertaMovimento settles it.
 */
#include "till/core/Tdmr.h"

#include <exception>
#include <string>

#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/uFuncoes.h"
#include "platform/data/DbError.h"
#include "platform/rtl/SysUtils.h"

namespace till::core {

namespace data = platform::data;
using data::TFieldType;
using foundation::dma;

namespace {

// Money of a movement is shown as "###,##0.00".
void MostraValor(data::TField& Sender, std::string& Text, bool DisplayText) {
  // Null is tested first so that an unset amount is blank in both modes; the plain value, without
  // grouping, is what an edit gets.
  Text = Sender.IsNull() ? std::string()
         : DisplayText   ? platform::rtl::FormatCurr("###,##0.00", Sender.AsCurrency())
                         : Sender.AsString();
}

}  // namespace

Tdmr::Tdmr() {
  // Only the first live instance becomes dmr. A later one leaves the pointer alone, and the
  // destructor clears it only when it is its own.
  if (!dmr) dmr = this;
  // The connection is read once, here: dmCon has to exist before this module is built, or the
  // queries are left with a null connection.
  data::TSQLConnection* con = foundation::dmCon ? &foundation::dmCon->sqlCon : nullptr;

  qrCaix.SetSQLConnection(con);
  qrCaix.SetSQL(
      "select CXA_NUMERO, VEN_NUMERO, USU_CODIGO, FPG_CODIGO, LOJ_CODIGO, CXA_DOC, CXA_DOC_ANT, CXA_DATA, "
      "CXA_DATAVENC, CXA_TIPO, CXA_TIPODOC, CXA_VALORDOC, CXA_DESCONTO, CXA_JUROS, CXA_VALORPAGO, CXA_HORA, "
      "CXA_HISTORICO, CXA_DESTINO, CXA_VLRTROCO, CXA_VLRRECEBIDO, CXA_NOGNF, CXA_NOCOO, CXA_NOECF, BAN_CONTA "
      "from CAIXAS where CXA_NUMERO = :CXA_NUMERO");
  dspCaix.SetUpdateTableName("CAIXAS");
  dspCaix.SetKeyFields("CXA_NUMERO");
  dspCaix.SetKeyGenerator("CXA_NUMERO", "GEN_NUMEROCXA");
  dspCaix.BeforeUpdateRecord = [this](data::TUpdateKind k, data::TUpdateRow& r) { dspCaixBeforeUpdateRecord(k, r); };
  cdsCaix.SetProvider(&dspCaix);
  cdsCaix.OnReconcileError = foundation::MostraErroGravacao;
  cdsCaix.AddFieldDef({.name = "CXA_NUMERO", .type = TFieldType::ftInteger, .required = true}).OnGetText =
      foundation::TdmCon::MostraID;
  cdsCaix.AddFieldDef({.name = "USU_CODIGO", .type = TFieldType::ftInteger, .required = true, .displayLabel = "Usuário"});
  cdsCaix.AddFieldDef({.name = "FPG_CODIGO", .type = TFieldType::ftInteger, .required = true,
                       .displayLabel = "Forma de Pagamento"})
      .OnValidate = [this](data::TField& f) { cdsCaixFPG_CODIGOValidate(f); };
  cdsCaix.AddFieldDef({.name = "LOJ_CODIGO", .type = TFieldType::ftInteger, .required = true, .displayLabel = "Loja"})
      .OnValidate = [this](data::TField& f) { cdsCaixLOJ_CODIGOValidate(f); };
  cdsCaix.AddFieldDef({.name = "CXA_DATA", .type = TFieldType::ftDate, .required = true, .displayLabel = "Data"});
  cdsCaix.AddFieldDef({.name = "CXA_TIPO", .type = TFieldType::ftString, .size = 1, .required = true,
                       .displayLabel = "Tipo"})
      .OnValidate = [this](data::TField& f) { cdsCaixCXA_TIPOValidate(f); };
  cdsCaix.AddFieldDef({.name = "CXA_HISTORICO", .type = TFieldType::ftString, .size = 70, .required = true,
                       .displayLabel = "Histórico"});
  cdsCaix.AddFieldDef({.name = "CXA_DESTINO", .type = TFieldType::ftString, .size = 1, .required = true,
                       .displayLabel = "Destino"});
  cdsCaix.AddFieldDef({.name = "BAN_CONTA", .type = TFieldType::ftString, .size = 12}).OnValidate =
      [this](data::TField& f) { cdsCaixBAN_CONTAValidate(f); };
  // The four amounts share one definition; only CXA_VALORPAGO gets a label, "Valor".
  for (const char* valor : {"CXA_VALORDOC", "CXA_DESCONTO", "CXA_JUROS", "CXA_VALORPAGO"})
    cdsCaix.AddFieldDef({.name = valor, .type = TFieldType::ftBCD, .scale = 2,
                         .displayLabel = std::string(valor) == "CXA_VALORPAGO" ? "Valor" : ""})
        .OnGetText = MostraValor;
  // The key is required, but its number exists only once the row is applied, so -1 holds its place
  // during entry.
  cdsCaix.OnNewRecord = [](data::TDataSet& d) { d.FieldByName("CXA_NUMERO").SetAsInteger(-1); };

  qrTefc.SetSQLConnection(con);
  qrTefc.SetSQL("select * from TEFCXA where TEF_NUMERO = :TEF_NUMERO order by TEF_NUMERO");
  dspTefc.SetUpdateTableName("TEFCXA");
  dspTefc.SetKeyFields("TEF_NUMERO");
  dspTefc.SetKeyGenerator("TEF_NUMERO", "GEN_NUMEROTEFC");
  cdsTefc.SetProvider(&dspTefc);
  cdsTefc.OnReconcileError = foundation::MostraErroGravacao;
  cdsTefc.AddFieldDef({.name = "TEF_NUMERO", .type = TFieldType::ftInteger, .required = true}).OnGetText =
      foundation::TdmCon::MostraID;
  cdsTefc.OnNewRecord = [](data::TDataSet& d) { d.FieldByName("TEF_NUMERO").SetAsInteger(-1); };

  qrInfoTefc.SetSQLConnection(con);
  qrInfoTefc.SetSQL(
      "select TEF_NUMERO, TEF_LOTE, CLI_CODIGO, USU_CODIGO, TEF_NSU, TEF_REDE, TEF_VALOR, TEF_DATA, TEF_HORA, "
      "TEF_SITUACAO, FPG_CODIGO, LOJ_CODIGO from TEFCXA where TEF_NSU = :TEF_NSU and TEF_REDE = :TEF_REDE "
      "order by TEF_NUMERO");

  qrAEC_Receber.SetSQLConnection(con);
  qrAEC_Receber.SetSQL("execute procedure ALT_EXC_CAN_RECEBER(:REC_DOC, :USU_CODIGO, :TIPO)");

  qrLiquTotal.SetSQLConnection(con);
  qrLiquTotal.SetSQL(
      "execute procedure G_CAIXA(:CLI_CODIGO, :FP1_CODIGO, :FP2_CODIGO, :FP3_CODIGO, :FP4_CODIGO, :LOJ_CODIGO, "
      ":USU_CODIGO, :REC_VALOR1, :REC_VALOR2, :REC_VALOR3, :REC_VALOR4, :CLI_NOME, :REC_TOTAL, :REC_JUROS, "
      ":REC_LOTE, :REC_OBSERVACOES, :REC_NUMEROSEL, :REC_VLRRECEBIDO, :REC_VLRTROCO, :TER_CODIGO, :TIPO)");
}

bool ProcuraLista(data::TClientDataSet& lista, const std::string& chave, const data::Variant& valor,
                  const std::string& campo, std::string* texto) {
  // Locate moves the list's cursor, so the position is noted after the list is open and before the
  // search.
  if (!lista.Active()) lista.Open();
  int atual = lista.RecNo();
  bool achou = lista.Locate(chave, valor);
  // The text has to be read here, while the list is still on the found row; when nothing is found,
  // texto keeps what it had.
  if (achou && texto != nullptr) *texto = lista.FieldByName(campo).AsString();
  // A record number of 0 or less means there was no current row to go back to.
  if (atual > 0) lista.SetRecNo(atual);
  return achou;
}

Tdmr::~Tdmr() {
  if (dmr == this) dmr = nullptr;
}

void Tdmr::dspCaixBeforeUpdateRecord(data::TUpdateKind UpdateKind, data::TUpdateRow& Row) {
  // Updates and deletes pass unchanged; only a new row has a number, a document and a value to
  // receive.
  if (UpdateKind != data::TUpdateKind::ukInsert) return;
  // The key was just taken from GEN_NUMEROCXA by the provider.
  int64_t numero = std::get<int64_t>(data::ConvertVariant(Row.Value("CXA_NUMERO"), TFieldType::ftLargeint));
  // With key 57, iRetorno becomes 57 and CXA_DOC "C57". This happens before the row is written, so
  // iRetorno alone does not prove that it was stored.
  foundation::uFuncoes::iRetorno = static_cast<int>(numero);
  Row.SetValue("CXA_DOC", data::Variant("C" + std::to_string(numero)));
  Row.SetValue("CXA_VALORDOC", Row.Value("CXA_VALORPAGO"));
}

void Tdmr::cdsCaixFPG_CODIGOValidate(data::TField& Sender) {
  if (Sender.IsNull()) return;
  std::string forma;
  if (!ProcuraLista(dma->cdsForm, "FPG_CODIGO", Sender.Value(), "FPG_DESCRICAO", &forma))
    throw platform::rtl::Exception("FORMA DE PAGAMENTO Não Cadastrada");
  // USU_CODIGO has to be assigned before FPG_CODIGO for the history to be composed. A missing or
  // unknown user raises nothing and leaves the history as it was.
  data::TField& usuario = Sender.DataSet().FieldByName("USU_CODIGO");
  std::string apelido;
  if (!usuario.IsNull() && ProcuraLista(dma->cdsUsua, "USU_CODIGO", usuario.Value(), "USU_APELIDO", &apelido))
    Sender.DataSet().FieldByName("CXA_HISTORICO").SetAsString("SANGRIA EM " + forma + " - CX: " + apelido);
}

void Tdmr::cdsCaixLOJ_CODIGOValidate(data::TField& Sender) {
  if (Sender.IsNull()) return;
  if (!ProcuraLista(dma->cdsLoja, "LOJ_CODIGO", Sender.Value()))
    throw platform::rtl::Exception("LOJA não cadastrada");
}

void Tdmr::cdsCaixCXA_TIPOValidate(data::TField& Sender) {
  // This check and the one of FPG_CODIGO both write CXA_HISTORICO, so the field assigned last
  // decides the text.
  Sender.DataSet().FieldByName("CXA_HISTORICO").SetAsString(Sender.AsString() == "D" ? "SANGRIA" : "SUPRIMENTO");
}

void Tdmr::cdsCaixBAN_CONTAValidate(data::TField& Sender) {
  // The account is optional: null or blanks only are accepted without a lookup.
  if (Sender.IsNull() || platform::rtl::Trim(Sender.AsString()).empty()) return;
  if (!ProcuraLista(dma->cdsBanc, "BAN_CONTA", Sender.Value()))
    throw platform::rtl::Exception("CONTA BANCÁRIA não cadastrada");
}

// True means that nothing is waiting any more, not that the row was written: a row the server
// refused and that was dropped also gives true.
bool Tdmr::AcertaMovimento() {
  if (!cdsCaix.InVerification()) return true;
  // A row in entry or edit must not be disturbed, so settling waits for a later call.
  if (cdsCaix.State() != platform::data::TDataSetState::dsBrowse) return false;
  platform::data::TApplyOutcome conferido = cdsCaix.VerifyApply();
  // With no answer from the server the row stays pending; writing it now could store it twice.
  if (conferido == platform::data::TApplyOutcome::aoUnknown) return false;
  bool gravado = conferido == platform::data::TApplyOutcome::aoCommitted;
  try {
    // Changes still pending after the verification did not reach the server, so they are applied
    // now. ApplyUpdates(0) tolerates no error and gives the number of errors, hence 0 for written.
    if (cdsCaix.ChangeCount() > 0) {
      gravado = cdsCaix.ApplyUpdates(0) == 0;
      if (!gravado) cdsCaix.CancelUpdates();
    }
  } catch (const std::exception&) {
    // Its commit lost again: in verification once more; anything else: nothing was written.
    if (!cdsCaix.InVerification()) cdsCaix.CancelUpdates();
    throw;
  }
  // Runs for a movement found committed as well as for one written just now, and is skipped when
  // the row was refused or an exception left this method.
  if (gravado && AoGravarMovimentoPendente) AoGravarMovimentoPendente();
  return !cdsCaix.InVerification();
}

}  // namespace till::core
