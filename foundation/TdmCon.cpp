/*
 * Opens database connections and keeps the central one, sqlCon, usable when its server goes away.
 * A lost link arrives through sqlCon's two handlers or is found by ReconectaSeNecessario, and in
 * both cases TentaReconectar does the work, repeated by a one-second timer while perdido_ stays
 * set. The other methods run small queries: server date and time, context key, generator values
 * and single-field look-ups. The look-ups report errors to the operator and return empty text,
 * while the generator, date and context methods let them reach the caller.
 */
#include "foundation/TdmCon.h"

#include <cctype>
#include <cstdlib>
#include <iostream>

#include "platform/data/DbError.h"
#include "platform/rtl/Paths.h"

namespace foundation {

namespace data = platform::data;
namespace rtl = platform::rtl;

TdmCon* dmCon = nullptr;

namespace {

constexpr const char* kConnectionName = "LumivendoCon";

// "c:\..." (a drive letter) is a local file; "host:path" names a server.
bool IsWindowsLocalPath(const std::string& s) {
  // The cast is needed because isalpha is undefined for negative char values, such as accented
  // bytes. "c:\dados" counts as local; "srv:/dados" does not, its second character being "r".
  return s.size() >= 3 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':' && (s[2] == '\\' || s[2] == '/');
}

}  // namespace

TdmCon::TdmCon() {
  // The first instance alone becomes dmCon, and the destructor clears the pointer only for that
  // same instance.
  if (!dmCon) dmCon = this;
  for (data::TSQLConnection* c : {&sqlCon, &sqlConVer, &sqlConLocal}) c->SetConnectionName(kConnectionName);
  qrData.SetSQLConnection(&sqlCon);
  qrData.SetSQL("select current_date as DATA, current_time(3) as HORA from RDB$DATABASE");
  qryAux.SetSQLConnection(&sqlCon);
  qrContexto.SetSQLConnection(&sqlCon);
  qrContexto.SetSQL("EXECUTE PROCEDURE SET_CONTEXTO(:CHAVE)");
  sqlCon.OnConnectionLost = [this] { Perdeu(); };
  sqlCon.OnLinkCheckFailed = [this] {
    // The answer tells sqlCon whether the link is back. recusada_ keeps a refusal, so that whoever
    // catches the error can ask VerificacaoRecusada.
    recusada_ = !Reconecta();
    return !recusada_;
  };
}

TdmCon::~TdmCon() {
  // Both handlers hold this, and the timer they use is destroyed before sqlCon, so they are
  // detached first.
  sqlCon.OnConnectionLost = nullptr;
  sqlCon.OnLinkCheckFailed = nullptr;
  if (dmCon == this) dmCon = nullptr;
}

void TdmCon::Avisa(const std::string& texto) {
  // A notice that fails is dropped here; otherwise it would escape from the reconnecting methods,
  // which promise not to raise.
  try {
    if (AvisoConexao) AvisoConexao(texto);
    else std::cerr << texto << '\n';
  } catch (const std::exception&) {
  }
}

void TdmCon::Perdeu() {
  // A further loss restarts the count of tries, but the operator is told only at the change from
  // connected to lost.
  tentativas_ = 0;
  if (!perdido_) {
    perdido_ = true;
    Avisa("Conexão com o servidor perdida. Reconectando...");
  }
  if (!reconexao_) {
    reconexao_ = std::make_unique<platform::vcl::TTimer>(nullptr);
    reconexao_->SetInterval(1000);
    reconexao_->OnTimer = [this](platform::vcl::TComponent*) {
      // The order matters: a link already recovered elsewhere ends the timer without a try, a
      // successful try ends it uncounted, and only a failed one raises tentativas_. The 300th
      // failure in a row switches the timer off.
      if (!perdido_ || TentaReconectar() || ++tentativas_ >= kTentativasReconexao) reconexao_->SetEnabled(false);
    };
  }
  reconexao_->SetEnabled(true);
}

bool TdmCon::TentaReconectar() {
  if (!perdido_ && !sqlCon.Lost()) return true;
  // An apply settling its commit may have opened the connection again already.
  if (sqlCon.Lost() || !sqlCon.Connected() || !sqlCon.Ping()) {
    try {
      sqlCon.SetConnectTimeout(kSegundosConexao);
      sqlCon.Reconnect();
    } catch (const std::exception&) {
      perdido_ = true;  // Reconnect left the connection closed
      return false;
    }
  }
  // Cleared before AoReconectar runs, so that code called from it no longer finds perdido_ set.
  perdido_ = recusada_ = false;
  if (reconexao_) reconexao_->SetEnabled(false);
  Avisa("Conexão com o servidor restabelecida");
  if (AoReconectar) {
    // An error in the callback is told but does not count as a failed reconnection. The callback
    // may itself lose the link, which is why the result asks sqlCon again.
    try {
      AoReconectar();
    } catch (const std::exception& e) {
      Avisa(e.what());
    }
  }
  return !sqlCon.Lost();
}

bool TdmCon::ReconectaSeNecessario() {
  recusada_ = false;
  // A link that died while nothing was asked of it is found here, not by the operation that follows.
  if (!ServidorPerdido() && (!sqlCon.Connected() || sqlCon.Ping())) return true;
  if (!ServidorPerdido()) return true;
  return Reconecta();
}

bool TdmCon::ReconectaNaProxima() {
  // A closed or lost connection is dealt with at once; on an open one, true only means that the
  // check was left to the next request.
  if (ServidorPerdido() || !sqlCon.Connected()) return ReconectaSeNecessario();
  recusada_ = false;
  sqlCon.CheckLinkAtNextRequest();
  return true;
}

// The server found lost: told, tried again at once, then by the timer.
bool TdmCon::Reconecta() {
  // Perdeu starts the timer before the immediate try, so the retries go on if that try fails.
  if (!perdido_) Perdeu();
  if (TentaReconectar()) return true;
  // The next operation tries again; the timer goes on until its tries are spent.
  if (reconexao_ && !reconexao_->Enabled()) {
    tentativas_ = 0;
    reconexao_->SetEnabled(true);
  }
  return false;
}

void TdmCon::ConectaBanco(data::TSQLConnection& conexao, const std::string& banco, const std::string& senha) {
  conexao.Close();
  conexao.SetConnectionName(kConnectionName);
  conexao.SetDatabase(CaminhoBanco(banco));
  conexao.SetUserName("sysdba");
  conexao.SetPassword(senha);
  conexao.Open();
}

std::string TdmCon::CaminhoBanco(const std::string& banco) {
  return IsWindowsLocalPath(banco) ? rtl::MapWindowsPath(banco) : banco;
}

std::string TdmCon::MotivoFalhaConexao(const std::string& banco, const std::exception& erro) {
  return "Banco de dados: " + CaminhoBanco(banco) + "\n" + erro.what();
}

bool TdmCon::ServidorNaoEncontrado(const std::exception& erro) {
  // The pointer cast gives null for any other exception type, which then counts as not a network
  // error.
  const auto* fb = dynamic_cast<const data::EFirebirdError*>(&erro);
  return fb != nullptr && fb->NetworkError();
}

int64_t TdmCon::GetNewGenerator(const std::string& GenName) {
  qryAux.Close();
  qryAux.SetSQL("");
  if (!data::IsValidIdentifier(GenName)) throw data::EDatabaseError("Nome de gerador inválido: '" + GenName + "'");
  return sqlCon.GenId(GenName);
}

rtl::TDateTime TdmCon::LeServidor(const char* campo) {
  // Closing first makes Open run the query anew, even when an earlier error left it open.
  qrData.Close();
  qrData.Open();
  rtl::TDateTime valor = qrData.FieldByName(campo).AsDateTime();
  qrData.Close();
  return valor;
}

rtl::TDateTime TdmCon::DataServidor() { return LeServidor("DATA"); }
rtl::TDateTime TdmCon::HoraServidor() { return LeServidor("HORA"); }

int TdmCon::ChaveContexto() const {
  if (chaveDefinida_ || chaveContexto_ != 0) return chaveContexto_;
  const char* env = std::getenv("LUMIVENDO_CHAVE_CONTEXTO");
  int chave = 0;
  // The environment is read at each call and not stored; text that is no integer is treated like a
  // missing setting.
  if (!env || !rtl::TryStrToInt(env, chave)) throw rtl::Exception("Chave de contexto não configurada");
  return chave;
}

void TdmCon::ExecutaContexto() {
  qrContexto.ParamByName("CHAVE").SetAsInteger(ChaveContexto());
  qrContexto.ExecSQL();
}

void TdmCon::ExecutaContexto(data::TSQLConnection& conexao) {
  if (&conexao == &sqlCon) return ExecutaContexto();
  // A query of its own leaves qrContexto bound to sqlCon.
  data::TSQLQuery q(conexao);
  q.SetSQL(qrContexto.SQL());
  q.ParamByName("CHAVE").SetAsInteger(ChaveContexto());
  q.ExecSQL();
}

std::string TdmCon::getPesq1(const std::string& sTabela, const std::string& sCampo, int iCodigo) {
  try {
    // Names cannot be bound as parameters, so they are checked before joining the SQL text. Three
    // characters are the least that yields the key's prefix.
    if (!data::IsValidIdentifier(sTabela) || !data::IsValidIdentifier(sCampo) || sCampo.size() < 3)
      throw data::EDatabaseError("Tabela ou campo inválido: " + sTabela + "." + sCampo);
    data::TSQLQuery q(sqlCon);
    // For "LOJAS" and "LOJ_NOME" this gives "select LOJ_NOME from LOJAS where LOJ_codigo=:codigo";
    // the mixed case is harmless, as unquoted SQL names ignore case.
    q.SetSQL("select " + sCampo + " from " + sTabela + " where " + sCampo.substr(0, 3) + "_codigo=:codigo");
    q.ParamByName("codigo").SetAsInteger(iCodigo);
    q.Open();
    return q.IsEmpty() ? std::string() : q.Fields(0).AsString();
  } catch (const std::exception& e) {
    AvisaOperador(std::string(e.what()) + " na rotina getPesquisa !!! ");
    return {};
  }
}

std::string TdmCon::getPesqA(const std::string& sTabela, const std::string& sCampo, const std::string& sCampoCondicao,
                             const std::string& sCodigo) {
  try {
    if (!data::IsValidIdentifier(sTabela) || !data::IsValidIdentifier(sCampo) || !data::IsValidIdentifier(sCampoCondicao))
      throw data::EDatabaseError("Tabela ou campo inválido: " + sTabela + "." + sCampo);
    data::TSQLQuery q(sqlCon);
    // The condition field need not be unique, so only one matching row is asked for.
    q.SetSQL("select first 1 " + sCampo + " from " + sTabela + " where " + sCampoCondicao + "=:codigo");
    q.ParamByName("codigo").SetAsString(sCodigo);
    q.Open();
    return q.IsEmpty() ? std::string() : q.Fields(0).AsString();
  } catch (const std::exception& e) {
    AvisaOperador(std::string(e.what()) + " na rotina getPesquisa!");
    return {};
  }
}

void TdmCon::MostraID(data::TField& Sender, std::string& Text, bool) {
  // -5 shows as empty text, while 0 shows as "0".
  Text = !Sender.IsNull() && Sender.AsLargeInt() < 0 ? std::string() : Sender.AsString();
}

void TdmCon::MostraSN(data::TField& Sender, std::string& Text, bool) {
  std::string v = Sender.AsString();
  if (v == "S") Text = "SIM";
  else if (v == "N") Text = "NÃO";
  else if (v == "A") Text = "ATIVO";
  else if (v == "I") Text = "INATIVO";
  else Text.clear();
}

std::function<void(const std::string& Texto)> AvisoOperador;

void AvisaOperador(const std::string& texto) {
  if (AvisoOperador) {
    AvisoOperador(texto);
  } else {
    std::cerr << texto << '\n';
  }
}

void MostraErroGravacao(data::TClientDataSet&, const data::EReconcileError& E, data::TUpdateKind,
                        data::TReconcileAction&) {
  AvisaOperador("Um erro ocorreu ao tentar gravar o registro!!!\rMensagem Original " + E.Message());
}

}  // namespace foundation
