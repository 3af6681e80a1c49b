// The sale blocks: operations that rewrite a sale document's rows as a whole (a total discount or
// surcharge spread over the items, the extra discount applied or undone, the rounding repair) run as
// one EXECUTE BLOCK in the database, in one transaction, so that the rows change all together or not
// at all. The caller fills a TGerarProcedimentosBD and hands it to TGerarProcedimentosBDDAO::ExecutarSql.
#pragma once

#include <string>

#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"

namespace platform::data {
class TTransaction;
}

namespace sale {

// The kinds of block (TGerarProcedimentosBD::IdProc).
enum tProcedimentoBD {
  pbGerarSaidaDav = 1,
  pbDescontoTotal = 2,
  pbAcrescimoTotal = 3,
  pbDescontoExtra = 4,
  pbDesfazerDescontoExtra = 5,
  pbAjustarValores = 6,
};

// The parameters of one block; every value starts at zero or empty. Money in 4 decimals.
class TGerarProcedimentosBD {
 public:
  // The document: VEN_NUMERO of a DAV (kind 1) or SDA_NUMERO of a sale (kinds 2 to 6).
  int IdNumero() const { return FIdNumero; }
  void SetIdNumero(int v) { FIdNumero = v; }
  // The logged user, user of the new sale (kind 1).
  int IdUsuario() const { return FIdUsuario; }
  void SetIdUsuario(int v) { FIdUsuario = v; }
  int IdTipo() const { return FIdTipo; }
  void SetIdTipo(int v) { FIdTipo = v; }
  // The kind of block, a tProcedimentoBD value.
  int IdProc() const { return FIdProc; }
  void SetIdProc(int v) { FIdProc = v; }
  // The store whose profile values, stock and rows are used (kinds 1 to 5).
  int IdLoja1() const { return FIdLoja1; }
  void SetIdLoja1(int v) { FIdLoja1 = v; }
  int IdLoja2() const { return FIdLoja2; }
  void SetIdLoja2(int v) { FIdLoja2 = v; }
  int IdDepartamento() const { return FIdDepartamento; }
  void SetIdDepartamento(int v) { FIdDepartamento = v; }
  int NumDias() const { return FNumDias; }
  void SetNumDias(int v) { FNumDias = v; }
  const std::string& Status() const { return FStatus; }
  void SetStatus(const std::string& v) { FStatus = v; }
  // Total amount and percentage of a discount or surcharge (kinds 2 to 5).
  platform::rtl::Currency Valor() const { return FValor; }
  void SetValor(platform::rtl::Currency v) { FValor = v; }
  platform::rtl::Currency Perc() const { return FPerc; }
  void SetPerc(platform::rtl::Currency v) { FPerc = v; }
  platform::rtl::TDateTime Data() const { return FData; }
  void SetData(platform::rtl::TDateTime v) { FData = v; }
  int IdSat() const { return FIdSat; }
  void SetIdSat(int v) { FIdSat = v; }
  // Terminal of the new sale (kind 1; 0 or less: none).
  int IdTerminal() const { return FIdTerminal; }
  void SetIdTerminal(int v) { FIdTerminal = v; }
  // Document kind of the new sale (kind 1).
  const std::string& EspecieDOCe() const { return FEspecieDOCe; }
  void SetEspecieDOCe(const std::string& v) { FEspecieDOCe = v; }
  // 2: a DAV still pending is settled while it is loaded (kind 1).
  int IdSituacao() const { return FIdSituacao; }
  void SetIdSituacao(int v) { FIdSituacao = v; }
  // Session number of the new sale (kind 1).
  int NumSessao() const { return FNumSessao; }
  void SetNumSessao(int v) { FNumSessao = v; }

 private:
  int FIdNumero = 0;
  int FIdUsuario = 0;
  int FIdTipo = 0;
  int FIdProc = 0;
  int FIdLoja1 = 0;
  int FIdLoja2 = 0;
  int FIdDepartamento = 0;
  int FNumDias = 0;
  std::string FStatus;
  std::string FEspecieDOCe;
  platform::rtl::Currency FValor;
  platform::rtl::Currency FPerc;
  platform::rtl::TDateTime FData = 0;
  int FIdSat = 0;
  int FIdTerminal = 0;
  int FIdSituacao = 0;
  int FNumSessao = 0;
};

class TGerarProcedimentosBDDAO {
 public:
  // Builds the block of IdProc (its values as input parameters of the block) and runs it in a
  // transaction of its own on dmCon->sqlCon; true once committed. A block that returns rows leaves the
  // column ID of its last row in uFuncoes::iRetorno (untouched when it returns none). On any error the
  // transaction is rolled back, the message box shows "Transação não efetivada no banco de dados. "
  // and the error, uFuncoes::sMensagemErro becomes "ERRO: " and the error, and the answer is false.
  // A kind this program does not build fails the same way.
  static bool ExecutarSql(const TGerarProcedimentosBD& GerarProcedimentosBD);
  // The same inside the caller's transaction (the newest open on dmCon->sqlCon): nothing is committed
  // here, and a failed block leaves no write of its own in it; the caller commits or rolls back.
  static bool ExecutarSql(const TGerarProcedimentosBD& GerarProcedimentosBD, platform::data::TTransaction& transacao);
};

}  // namespace sale
