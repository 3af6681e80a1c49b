#include "till/core/Caixa.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>

#include "foundation/TdmBin.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/vcl/Controls.h"
#include "till/core/Tdmr.h"

namespace till::core {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using rtl::TDateTime;

namespace {

constexpr const char* kNovaOperacao = "Digite uma nova operação: ";

// A date's day number; 0 is the empty date, earlier than every real one.
int64_t Dia(TDateTime d) { return static_cast<int64_t>(std::floor(d)); }
std::string Texto(int64_t dia) { return rtl::DateToStr(static_cast<TDateTime>(dia)); }

// The till dates of the logged user's row.
struct DatasLogin {
  int usuario = 0;
  TDateTime abertura = 0, fechamento = 0;
};

DatasLogin LeLogin() {
  DatasLogin d;
  if (!dma->UsuarioLogado()) return d;
  d.usuario = dma->cdsLogin.FieldByName("USU_CODIGO").AsInteger();
  d.abertura = dma->cdsLogin.FieldByName("USU_DTABERT").AsDateTime();
  d.fechamento = dma->cdsLogin.FieldByName("USU_DTFECH").AsDateTime();
  return d;
}

void Mensagem(const std::string& texto, const std::string& prompt = kNovaOperacao) {
  if (foundation::fPrincipal != nullptr) foundation::fPrincipal->Mensagens(texto, prompt);
}

// Makes the login datasets read the till dates the server now holds: "Usuarios.cds" written again
// from the server (to a temporary file renamed over the old one) and both datasets reopened on it,
// the login back on the user. A user the new file no longer holds (made inactive meanwhile) is logged
// out rather than left on another user's row. When the file cannot be written the old one stays and
// the login row gets the new dates in memory; the reason goes to the status bar.
void AtualizaLogin(int usuario, const data::TClientDataSet& linhaServidor) {
  dma->cdsUsua.Close();
  dma->cdsLogin.Close();
  std::string erro;
  try {
    uf::SalvaCdsDados(foundation::dmBin->cdsUsua, "Usuarios.cds");
  } catch (const std::exception& e) {
    erro = e.what();
  }
  dma->cdsUsua.Open();
  dma->cdsLogin.Open();
  if (!dma->cdsLogin.Locate("USU_CODIGO", data::Variant(int64_t{usuario}))) {
    dma->cdsLogin.Close();
    return;
  }
  if (erro.empty()) return;
  dma->cdsLogin.Edit();
  for (const char* campo : {"USU_DTABERT", "USU_HRABERT", "USU_DTFECH"})
    if (data::TField* f = dma->cdsLogin.FindField(campo)) f->SetValue(linhaServidor.FieldByName(campo).Value());
  dma->cdsLogin.Post();
  dma->cdsLogin.MergeChangeLog();
  if (foundation::fPrincipal != nullptr) foundation::fPrincipal->EscreveRodape(erro);
}

// The common end of an opening and a closing: the user's row on the server, the confirmation, the
// change written, the login refreshed, the success shown. False when anything stopped it.
bool AlteraCaixa(int usuario, const std::string& confirmacao,
                 const std::function<void(data::TClientDataSet& linha)>& altera) {
  data::TClientDataSet& linha = foundation::dmb->cdsUsua;
  uf::AbreCdsParametro(linha, std::to_string(usuario), "USU_CODIGO", "I");
  if (linha.IsEmpty()) {
    Mensagem("USUÁRIO não cadastrado");
    return false;
  }
  Mensagem(confirmacao, "");
  if (uf::MostraDialogo(confirmacao, 3, 3, 1) != platform::vcl::mrYes) return false;
  linha.Edit();
  altera(linha);
  linha.Post();
  if (linha.ApplyUpdates(0) != 0) {
    linha.CancelUpdates();
    return false;
  }
  try {
    AtualizaLogin(usuario, linha);
  } catch (const std::exception& e) {
    // The server already holds the new state; the operator still hears of the success.
    if (foundation::fPrincipal != nullptr) foundation::fPrincipal->EscreveRodape(e.what());
  }
  return true;
}

}  // namespace

TChecagemCaixa ChecaCaixa(const std::string& tipo, TDateTime abertura, TDateTime fechamento, TDateTime hoje) {
  const int64_t A = Dia(abertura), F = Dia(fechamento), T = Dia(hoje);
  const bool semA = A == 0, semF = F == 0;
  const TChecagemCaixa permitido{true, {}};
  auto recusa = [](std::string mensagem) { return TChecagemCaixa{false, std::move(mensagem)}; };
  if (tipo == "A") {
    if ((A != T && !semA && semF) || A > F) return recusa("CAIXA do dia: " + Texto(A) + " está aberto");
    if (A == F && F == T && !semA) return recusa("CAIXA de " + Texto(T) + " já foi fechado");
    return permitido;
  }
  if (tipo == "F") {
    if (A != F || semF) return permitido;
    if (F != T) return recusa("CAIXA de " + Texto(T) + " ainda não foi aberto");
    return recusa("CAIXA de " + Texto(A) + " está fechado");
  }
  if (tipo == "V") {
    if (A == F && A == T && !semA) return recusa("CAIXA de " + Texto(A) + " já foi fechado");
    if (A == F && !semA && A < T) return recusa("CAIXA " + Texto(T) + " ainda não foi aberto");
    if (semA) return recusa("CAIXA ainda não foi aberto");
    if (A == T || !semF) return permitido;
    return recusa("CAIXA do dia: " + Texto(A) + " está aberto");
  }
  return {};
}

bool VerificaCaixa(const std::string& tipo) {
  DatasLogin login = LeLogin();
  TChecagemCaixa r = ChecaCaixa(tipo, login.abertura, login.fechamento, uf::dDataServidor);
  if (!r.permitido && !r.mensagem.empty()) Mensagem(r.mensagem);
  return r.permitido;
}

namespace {

// The first steps of an opening or a closing: someone is logged in and the check of that kind allows;
// the user's code is kept in iRetorno.
bool Prepara(const std::string& tipo, DatasLogin& login) {
  if (!dma->UsuarioLogado()) {
    Mensagem("Nenhum Usuário Logado");
    return false;
  }
  if (!VerificaCaixa(tipo)) return false;
  login = LeLogin();
  uf::iRetorno = login.usuario;
  return true;
}

}  // namespace

void AbreCaixa() {
  DatasLogin login;
  if (!Prepara("A", login)) return;
  const int64_t A = Dia(login.abertura), F = Dia(login.fechamento), T = Dia(uf::dDataServidor);
  bool fechadoAntes = A == F && A != 0 && A < T;
  bool nuncaAberto = A == 0 && F == 0;
  if (!(fechadoAntes || nuncaAberto || A < F)) return;
  TDateTime hoje = static_cast<TDateTime>(T);
  bool aberto = AlteraCaixa(login.usuario, "Confirma Abertura do Caixa " + uf::InteiroComZeros(login.usuario, 3),
                            [hoje](data::TClientDataSet& linha) {
                              linha.FieldByName("USU_DTABERT").SetAsDateTime(hoje);
                              linha.FieldByName("USU_HRABERT").SetAsDateTime(rtl::Time());
                              linha.FieldByName("USU_DTFECH").Clear();
                            });
  if (!aberto) return;
  Mensagem("CAIXA aberto com sucesso");
  foundation::fPrincipal->Avisos("Caixa Livre");
}

void FechaCaixa() {
  DatasLogin login;
  if (!Prepara("F", login)) return;
  if (Dia(login.abertura) == 0 || Dia(login.fechamento) != 0) {
    Mensagem("Nenhum CAIXA aberto!");
    return;
  }
  TDateTime hoje = static_cast<TDateTime>(Dia(uf::dDataServidor));
  bool fechado = AlteraCaixa(login.usuario, "Confirma Fechamento do Caixa " + uf::InteiroComZeros(login.usuario, 3),
                             [hoje](data::TClientDataSet& linha) {
                               // Closed under the day it was opened, not the day of the closing.
                               data::TField& abertura = linha.FieldByName("USU_DTABERT");
                               linha.FieldByName("USU_DTFECH").SetAsDateTime(abertura.IsNull() ? hoje : abertura.AsDateTime());
                             });
  if (!fechado) return;
  Mensagem("CAIXA fechado com sucesso");
  foundation::fPrincipal->Avisos("Caixa Fechado");
}

void InstalaCaixa(foundation::TfPrincipal& principal) {
  foundation::TGanchosPrincipal& g = principal.Ganchos;
  g.VerificaCaixa = VerificaCaixa;
  g.AbreCaixa = [&principal] {
    AbreCaixa();
    principal.LimpaEntrada();
  };
  g.FechaCaixa = [&principal] {
    FechaCaixa();
    principal.LimpaEntrada();
  };
  g.DataSetDesfeito = [outro = g.DataSetDesfeito](const std::string& tipo) -> data::TClientDataSet* {
    if (tipo == "CAIXA") return dmr != nullptr ? &dmr->cdsCaix : nullptr;
    return outro ? outro(tipo) : nullptr;
  };
}

}  // namespace till::core
