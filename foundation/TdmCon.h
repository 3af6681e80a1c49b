// The terminal's database connections and the small services every data module uses: opening a
// connection, generator values, the server's date and time, one-value look-ups, display handlers.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"

namespace foundation {

class TdmCon {
 public:
  TdmCon();
  ~TdmCon();
  TdmCon(const TdmCon&) = delete;
  TdmCon& operator=(const TdmCon&) = delete;

  // The central database (or the local one while the terminal works off-line).
  platform::data::TSQLConnection sqlCon;
  // Only to test whether the server answers before data is sent to it.
  platform::data::TSQLConnection sqlConVer;
  // The terminal's local database during import and export.
  platform::data::TSQLConnection sqlConLocal;

  platform::data::TSQLQuery qrData;      // current_date as DATA, current_time to the millisecond as HORA
  platform::data::TSQLQuery qryAux;      // text set by GetNewGenerator
  platform::data::TSQLQuery qrContexto;  // EXECUTE PROCEDURE SET_CONTEXTO(:CHAVE)

  // Closes the connection, sets its parameters (user "sysdba", the UTF8 client character set, dialect
  // 3) and opens it. A Windows local path ("c:\Quenrivosa\...") is mapped to this machine; "host:path"
  // and "host/port:path" go to a server. Errors of the database client go to the caller.
  static void ConectaBanco(platform::data::TSQLConnection& conexao, const std::string& banco,
                           const std::string& senha);
  // The database as ConectaBanco opens it (a Windows local path mapped to this machine).
  static std::string CaminhoBanco(const std::string& banco);
  // What a person is told when banco did not open: the database and the engine's own reason.
  static std::string MotivoFalhaConexao(const std::string& banco, const std::exception& erro);
  // True when the error says the database server was not reached (refused, no answer, unknown host).
  static bool ServidorNaoEncontrado(const std::exception& erro);

  // The central server lost while the terminal works (a statement found the link gone) is a state,
  // not an error per operation: it is told once through AvisoConexao, then the same database is tried
  // again every second, each try bounded by the connect time-out, at most kTentativasReconexao times
  // in a row (then the next operation tries once more). When it answers, AoReconectar runs and the
  // footer says so. The terminal never moves to another database meanwhile.
  static constexpr int kTentativasReconexao = 300;
  static constexpr int kSegundosConexao = 2;
  bool ServidorPerdido() const { return perdido_ || sqlCon.Lost(); }
  // True when sqlCon can be used: it answers a ping (or was never opened), or it was reconnected by
  // this one try. Never raises.
  bool ReconectaSeNecessario();
  // The same without the ping's round trip while the link is taken as up: the next request of sqlCon
  // checks it (a look-up by itself, anything else after a ping) and, finding it gone, reconnects as a
  // failed ping does here; the request then goes on, or raises the lost link when the server did not
  // answer (VerificacaoRecusada tells that case). Never raises.
  bool ReconectaNaProxima();
  bool VerificacaoRecusada() const { return recusada_; }
  std::function<void(const std::string& Texto)> AvisoConexao;
  std::function<void()> AoReconectar;

  // The generator's next value. The name must be an identifier (letters, digits, '_', '$'); anything
  // else raises before SQL is built. Server errors (unknown generator) go to the caller; qryAux is
  // closed whatever happens.
  int64_t GetNewGenerator(const std::string& GenName);

  // The server's date and time (qrData).
  platform::rtl::TDateTime DataServidor();
  platform::rtl::TDateTime HoraServidor();

  // The integer SET_CONTEXTO expects: the installation setting LUMIVENDO_CHAVE_CONTEXTO unless set here.
  void SetChaveContexto(int chave) { chaveContexto_ = chave; }
  int ChaveContexto() const;
  // Runs qrContexto with the setting's value on sqlCon (in the caller's transaction, if any). Raises
  // when the setting is missing or the database refuses it.
  void ExecutaContexto();
  // The same on another connection (the local one of an export), in its transaction.
  void ExecutaContexto(platform::data::TSQLConnection& conexao);

  // One field of the row whose <first 3 letters of sCampo>_codigo equals iCodigo; "" when none. Never
  // raises: on an error the message box shows the error text and " na rotina getPesquisa !!! ".
  std::string getPesq1(const std::string& sTabela, const std::string& sCampo, int iCodigo);
  // The same with a condition field and a text value ("select first 1 ..."); suffix " na rotina getPesquisa!".
  std::string getPesqA(const std::string& sTabela, const std::string& sCampo, const std::string& sCampoCondicao,
                       const std::string& sCodigo);

  // Display handlers: a negative key shows as empty text; "S"/"N"/"A"/"I" as SIM/NÃO/ATIVO/INATIVO.
  static void MostraID(platform::data::TField& Sender, std::string& Text, bool DisplayText);
  static void MostraSN(platform::data::TField& Sender, std::string& Text, bool DisplayText);

 private:
  void Perdeu();
  bool TentaReconectar();
  bool Reconecta();
  void Avisa(const std::string& texto);
  platform::rtl::TDateTime LeServidor(const char* campo);
  bool perdido_ = false;
  bool recusada_ = false;
  int tentativas_ = 0;
  std::unique_ptr<platform::vcl::TTimer> reconexao_;
  int chaveContexto_ = 0;
  bool chaveDefinida_ = false;
};

extern TdmCon* dmCon;

// The data modules show no dialog themselves: what they must tell the operator (a look-up that failed,
// a row the server refused) goes to this handler, which the program points at the information box
// (MostraMensagem). Unset (a test, a tool), the text goes to the error output.
extern std::function<void(const std::string& Texto)> AvisoOperador;
void AvisaOperador(const std::string& texto);

// The reconcile report of the data modules' client datasets: "Um erro ocorreu ao tentar gravar o
// registro!!!", a carriage return, "Mensagem Original " and the server's message, told through
// AvisoOperador; the default action applies (the change stays unapplied).
void MostraErroGravacao(platform::data::TClientDataSet& DataSet, const platform::data::EReconcileError& E,
                        platform::data::TUpdateKind UpdateKind, platform::data::TReconcileAction& Action);

}  // namespace foundation
