// TEF component: requests, pending responses, vouchers and confirmations.
#include "platform/devices/TVUDaTEFD.h"

#include <algorithm>
#include <filesystem>

#include "platform/devices/TVUDaTEFDGerenciadores.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/PassoTeste.h"
#include "platform/rtl/Paths.h"

namespace platform::devices {

namespace rtl = platform::rtl;
using rtl::Currency;

namespace {

// Local fields of a pending record, beside the manager's (which have 3 digits).
constexpr int kReferencia = 1000, kEstado = 1001, kGerenciador = 1002, kIndiceECF = 1003;

// Currency keeps four decimals in Raw, so dividing the rounded value by 100 gives cents: 12.34 has
// Raw 123400, becomes 1234 and prints as "12,34".
std::string ValorTexto(Currency v) {
  char buf[32];
  long long c = v.RoundTo(2).Raw() / 100;
  std::snprintf(buf, sizeof buf, "%lld,%02lld", c / 100, (c < 0 ? -c : c) % 100);
  return buf;
}

}  // namespace

// The table is indexed by the enum's ordinal, so its order must match TVUDaTEFDTipo entry for
// entry. TEFArquivos also derives default folder and program names from these texts, so changing
// one moves that manager's files.
std::string NomeTipoTEF(TVUDaTEFDTipo tipo) {
  static const char* const nomes[] = {"gpNenhum",  "gpTefDial",   "gpTefDisc",   "gpHiperTef", "gpCliSiTef",
                                      "gpTefGpu",  "gpVeSPague",  "gpBanese",    "gpTefAuttar", "gpGoodCard",
                                      "gpFoxWin",  "gpCliDTEF",   "gpPetrocard", "gpCrediShop", "gpTicketCar",
                                      "gpConvCard", "gpCappta",   "gpPayGo",     "gpPayGoWeb"};
  return nomes[static_cast<int>(tipo)];
}

// LePendentes turns ordinals stored on disk back into managers here, so reordering the enum would
// hand old pending records to the wrong manager. The upper bound names the last enumerator and
// must follow if one is appended.
TVUDaTEFDTipo TipoTEF(int ordinal) {
  if (ordinal < 0 || ordinal > static_cast<int>(TVUDaTEFDTipo::gpPayGoWeb)) return TVUDaTEFDTipo::gpNenhum;
  return static_cast<TVUDaTEFDTipo>(ordinal);
}

// Field 3 holds cents and Raw ten-thousandths, hence the factor 100: "1234" becomes Raw 123400,
// which is 12.34. A missing or non-numeric field counts as 0.
Currency TVUDaTEFDReq::ValorTotal() const {
  return Currency::FromRaw(rtl::StrToInt64Def(conteudo_.LeInformacao(3), 0) * 100);
}

Currency TVUDaTEFDResp::ValorTotal() const {
  return Currency::FromRaw(rtl::StrToInt64Def(conteudo_.LeInformacao(3), 0) * 100);
}

// Field 22 is the date as ddmmyyyy and field 23 the time as hhmmss, the same forms CNC writes.
// "05032024" is read as day 05, month 03, year 2024.
rtl::TDateTime TVUDaTEFDResp::DataHoraTransacaoHost() const {
  std::string d = conteudo_.LeInformacao(22), h = conteudo_.LeInformacao(23);
  rtl::TDateTime data = 0, hora = 0;
  if (d.size() != 8 || !rtl::TryEncodeDate(rtl::StrToIntDef(d.substr(4, 4), 0), rtl::StrToIntDef(d.substr(2, 2), 0),
                                           rtl::StrToIntDef(d.substr(0, 2), 0), data))
    return 0;
  // The default 99 is out of range for hours, minutes and seconds, so an unreadable part makes the
  // encoding fail instead of passing as zero. Without a six-character time, the result is midnight
  // of the date.
  if (h.size() == 6)
    rtl::TryEncodeTime(rtl::StrToIntDef(h.substr(0, 2), 99), rtl::StrToIntDef(h.substr(2, 2), 99),
                       rtl::StrToIntDef(h.substr(4, 2), 99), 0, hora);
  return data + hora;
}

// Fields 712 and 713 take precedence; 28 and 29 are read only when the first pair yields no lines.
std::vector<std::string> TVUDaTEFDResp::ImagemComprovante1aVia() const {
  auto via = conteudo_.LeLinhas(712, 713);
  return via.empty() ? conteudo_.LeLinhas(28, 29) : via;
}

// Transacao uses this to keep even a declined response that has something to print, and Finaliza
// uses it to skip printing when there is nothing.
bool TVUDaTEFDResp::TemComprovante() const {
  return !ImagemComprovante1aVia().empty() || !ImagemComprovante2aVia().empty() || !ImagemComprovanteReduzida().empty();
}

TVUDaTEFD::TVUDaTEFD() = default;
// Defaulted here because the class sees TVUDaTEFDGerenciador only as a forward declaration, and
// the unique_ptr map needs the complete type to delete the managers.
TVUDaTEFD::~TVUDaTEFD() = default;

// pasta comes without a trailing backslash, since each path adds its own.
TVUDaTEFDTEFDial::TVUDaTEFDTEFDial(const std::string& pasta, const std::string& programa)
    : ArqReq(pasta + "\\req\\intpos.001"),
      ArqResp(pasta + "\\resp\\intpos.001"),
      ArqSTS(pasta + "\\resp\\intpos.sts"),
      ArqTemp(pasta + "\\req\\intpos.tmp"),
      GPExeName(pasta + "\\" + programa) {}

// This choice drives TEFArquivos and the flag copying in Inicializar. A manager added to the enum
// but not listed here falls into Nenhum, and TEFArquivos then refuses it.
TVUDaTEFD::TMeio TVUDaTEFD::Meio(TVUDaTEFDTipo gp) {
  using enum TVUDaTEFDTipo;
  switch (gp) {
    case gpTefDial: case gpTefDisc: case gpHiperTef: case gpTefGpu: case gpBanese: case gpTefAuttar:
    case gpGoodCard: case gpFoxWin: case gpPetrocard: case gpCrediShop: case gpTicketCar: case gpConvCard:
    case gpPayGo:
      return TMeio::Arquivos;
    case gpVeSPague:
      return TMeio::TCP;
    case gpCliSiTef: case gpCliDTEF: case gpPayGoWeb:
      return TMeio::Biblioteca;
    default:
      return TMeio::Nenhum;
  }
}

// Settings other than TEFDial are created on first request and kept in a map, whose references
// stay valid as more managers are added, so a caller may hold the result.
TVUDaTEFDTEFDial& TVUDaTEFD::TEFArquivos(TVUDaTEFDTipo gp) {
  if (Meio(gp) != TMeio::Arquivos) throw EVUDaTEFDErro("Gerenciador TEF " + NomeTipoTEF(gp) + " não troca arquivos");
  if (gp == TVUDaTEFDTipo::gpTefDial) return TEFDial;
  auto it = arquivos_.find(gp);
  if (it == arquivos_.end()) {
    // gpTefDisc: C:\TEF_DISC\..., its program tef_disc.exe.
    std::string nome = rtl::UpperCase(NomeTipoTEF(gp).substr(2));
    // Only a leading TEF is dropped: gpBanese gives C:\TEF_BANESE and tef_banese.exe, while
    // gpHiperTef keeps its ending and gives C:\TEF_HIPERTEF.
    if (nome.rfind("TEF", 0) == 0) nome = nome.substr(3);
    it = arquivos_.emplace(gp, TVUDaTEFDTEFDial("C:\\TEF_" + nome, "tef_" + rtl::LowerCase(nome) + ".exe")).first;
  }
  return it->second;
}

// The managers accepted here must be those Meio reports as Biblioteca, because Inicializar picks
// this method by that answer and would otherwise raise.
TVUDaTEFDBibliotecaTEF& TVUDaTEFD::TEFBiblioteca(TVUDaTEFDTipo gp) {
  if (gp == TVUDaTEFDTipo::gpCliSiTef) return TEFCliSiTef;
  if (gp == TVUDaTEFDTipo::gpCliDTEF) return TEFCliDTEF;
  if (gp == TVUDaTEFDTipo::gpPayGoWeb) return TEFPayGoWeb;
  throw EVUDaTEFDErro("Gerenciador TEF " + NomeTipoTEF(gp) + " não é uma biblioteca");
}

// Back-ends are created on first use and then reused, since each carries its own started flag.
// Creating one does not start it, and when none is available nothing is stored before the
// exception.
TVUDaTEFDGerenciador& TVUDaTEFD::Gerenciador(TVUDaTEFDTipo gp) {
  auto it = gerenciadores_.find(gp);
  if (it != gerenciadores_.end()) return *it->second;
  auto g = NovoGerenciador(*this, gp);
  if (!g) throw EVUDaTEFDErro("Gerenciador TEF " + NomeTipoTEF(gp) + " não disponível neste sistema");
  return *gerenciadores_.emplace(gp, std::move(g)).first->second;
}

// Looks the manager up without creating it, so asking about one that was never used answers false
// instead of raising.
bool TVUDaTEFD::Inicializado(TVUDaTEFDTipo gp) const {
  auto it = gerenciadores_.find(gp);
  return it != gerenciadores_.end() && it->second->Inicializado();
}

bool TVUDaTEFD::Aguarda(const std::string& arquivoOuFase, int segundos) {
  bool interromper = false;
  if (OnAguardaResp) OnAguardaResp(arquivoOuFase, segundos, interromper);
  return interromper;
}

// Without a handler the result is 0, which equals none of the tefMr values. A yes/no question
// therefore counts as not answered yes, and in Finaliza that leads to undoing the transactions.
int TVUDaTEFD::ExibeMsg(TVUDaTEFDOperacaoMensagem operacao, const std::string& mensagem) {
  int resultado = 0;
  if (OnExibeMsg) OnExibeMsg(operacao, mensagem, resultado);
  return resultado;
}

void TVUDaTEFD::MudaEstadoResp(TVUDaTEFDRespEstado estado) {
  if (OnMudaEstadoResp) OnMudaEstadoResp(estado);
}

void TVUDaTEFD::MudaEstadoReq(TVUDaTEFDReqEstado estado) {
  if (OnMudaEstadoReq) OnMudaEstadoReq(estado);
}

void TVUDaTEFD::Passo(const std::string& passo) { rtl::PassoTeste("tef-" + passo); }

void TVUDaTEFD::BloquearMouseTeclado(bool bloqueia) {
  bool tratado = false;
  if (OnBloqueiaMouseTeclado) OnBloqueiaMouseTeclado(bloqueia, tratado);
  // The state follows the request whatever the handler puts in tratado, and the focus event is
  // raised on unlocking only.
  bloqueado_ = bloqueia;
  if (!bloqueia) {
    tratado = false;
    if (OnRestauraFocoAplicacao) OnRestauraFocoAplicacao(tratado);
  }
}

// ---- pending records

std::string TVUDaTEFD::ArquivoPendente(int id) const {
  return rtl::IncludeTrailingPathDelimiter(rtl::MapWindowsPath(PathBackup)) + std::to_string(id) + ".tef";
}

int TVUDaTEFD::ProximoId() {
  std::string pasta = rtl::IncludeTrailingPathDelimiter(rtl::MapWindowsPath(PathBackup));
  if (!rtl::ForceDirectories(pasta)) throw EVUDaTEFDErro("Não foi possível criar a pasta TEF " + pasta);
  std::string texto;
  // A missing or unreadable sequence file counts as 0. The pending IDs are therefore also
  // consulted, or a new response could overwrite an unresolved one: with 41 in the file and 57.tef
  // pending, the next ID is 58.
  int id = rtl::LoadFileBytes(pasta + "sequencia", texto) ? rtl::StrToIntDef(rtl::Trim(texto), 0) : 0;
  for (const auto& r : LePendentes()) id = std::max(id, r.ID());
  // IDs stay within six digits: 999999 is followed by 1.
  id = id >= 999999 ? 1 : id + 1;
  try {
    // The number is stored before anyone uses it, so a failure here stops the request before it is
    // sent. An ID that is then not used merely leaves a gap.
    rtl::SaveFileAtomic(pasta + "sequencia", std::to_string(id));
  } catch (const rtl::EInOutError& e) {
    throw EVUDaTEFDErro(e.Message());
  }
  return id;
}

void TVUDaTEFD::GravaPendente(const TVUDaTEFDResp& resp) {
  // The local fields go into a copy, so the response in memory keeps only what the manager sent.
  // Finaliza calls this again for the same ID to record state C in the same file.
  TVUDaTEFDArquivo a = resp.conteudo_;
  a.GravaInformacao(kReferencia, 0, resp.referencia_);
  a.GravaInformacao(kEstado, 0, std::string(1, resp.estado_));
  a.GravaInformacao(kGerenciador, 0, std::to_string(static_cast<int>(resp.gp_)));
  a.GravaInformacao(kIndiceECF, 0, resp.indiceECF_);
  try {
    GravaArquivoTEF(ArquivoPendente(resp.ID()), a);
  } catch (const rtl::EInOutError& e) {
    throw EVUDaTEFDErro(e.Message());
  }
}

// resp must not be an element of pendentes_, because remove_if moves elements while the predicate
// still reads resp.ID(). Finaliza and Desfaz pass elements of their own copied lists.
void TVUDaTEFD::RemovePendente(const TVUDaTEFDResp& resp) {
  rtl::DeleteFile(ArquivoPendente(resp.ID()));
  auto& v = pendentes_.Itens();
  v.erase(std::remove_if(v.begin(), v.end(), [&](const TVUDaTEFDResp& r) { return r.ID() == resp.ID(); }), v.end());
  Passo("removida");
}

std::vector<TVUDaTEFDResp> TVUDaTEFD::LePendentes() const {
  std::vector<TVUDaTEFDResp> r;
  std::error_code ec;
  std::string pasta = rtl::MapWindowsPath(PathBackup);
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& e : std::filesystem::directory_iterator(pasta, ec)) {
    if (e.path().extension() != ".tef") continue;
    TVUDaTEFDArquivo a;
    if (!LeArquivoTEF(e.path().string(), a)) continue;
    TVUDaTEFDResp resp;
    resp.referencia_ = a.LeInformacao(kReferencia);
    std::string estado = a.LeInformacao(kEstado);
    // A record without a state counts as pending, so the host gets to decide about it.
    resp.estado_ = estado.empty() ? 'P' : estado[0];
    resp.gp_ = TipoTEF(rtl::StrToIntDef(a.LeInformacao(kGerenciador), 0));
    resp.indiceECF_ = a.LeInformacao(kIndiceECF);
    // The local fields come out again, leaving the content as the manager gave it.
    for (int c : {kReferencia, kEstado, kGerenciador, kIndiceECF}) a.Apaga(c);
    resp.conteudo_ = std::move(a);
    // The file name must be exactly the ID, so that RemovePendente later deletes this very file. A
    // copy named 057.tef holding ID 57 is skipped.
    if (resp.ID() > 0 && std::to_string(resp.ID()) + ".tef" == e.path().filename().string()) r.push_back(std::move(resp));
  }
  // Directory order is unspecified; sorting by ID gives callers a stable sequence.
  std::sort(r.begin(), r.end(), [](const TVUDaTEFDResp& a, const TVUDaTEFDResp& b) { return a.ID() < b.ID(); });
  return r;
}

// ---- start

void TVUDaTEFD::Inicializar(TVUDaTEFDTipo gp) {
  if (gp == TVUDaTEFDTipo::gpNenhum) gp = gpAtual_;
  // Looked up before gpAtual_ changes, so an unavailable manager raises and leaves the current one
  // in place.
  TVUDaTEFDGerenciador& g = Gerenciador(gp);
  gpAtual_ = gp;
  // The started flag lives in the back-end; this copies it to the public settings of whichever
  // kind of manager it is.
  auto mostra = [&] {
    bool inicializado = g.Inicializado();
    switch (Meio(gp)) {
      case TMeio::Arquivos: TEFArquivos(gp).Inicializado = inicializado; break;
      case TMeio::Biblioteca: TEFBiblioteca(gp).Inicializado = inicializado; break;
      case TMeio::TCP: TEFVeSPague.Inicializado = inicializado; break;
      case TMeio::Nenhum: break;
    }
  };
  // Cleared first, so that a restart that fails is not still shown as started.
  g.SetInicializado(false);
  mostra();
  g.Inicializar();
  TVUDaTEFDArquivo atv;
  atv.GravaInformacao(0, 0, "ATV");
  atv.GravaInformacao(1, 0, std::to_string(ProximoId()));
  std::string motivo;
  auto resp = g.Troca(atv, motivo);
  // An ATV answer needs no keeping, so it is released at once, unlike in Transacao, where the
  // response is written to disk first.
  if (resp) g.Recebida();
  MudaEstadoResp(TVUDaTEFDRespEstado::respConcluida);
  if (!resp) throw EVUDaTEFDErro(motivo);
  if (resp->LeInformacao(9) != "0") {
    std::string m = resp->LeInformacao(30);
    throw EVUDaTEFDErro(m.empty() ? "Gerenciador Padrão não inicializado" : m);
  }
  g.SetInicializado(true);
  mostra();
  // Runs after the flag is set because resolving old responses sends confirmations and undos to
  // this manager.
  RecuperaPendentes(gp);
}

void TVUDaTEFD::RecuperaPendentes(TVUDaTEFDTipo gp) {
  TVUDaTEFDGerenciador& g = Gerenciador(gp);
  // insert reports true only the first time, so the host is asked once per manager even if it is
  // started again.
  if (recuperados_.insert(gp).second) {
    TVUDaTEFDRespostasPendentes perguntar;
    std::vector<TVUDaTEFDResp> confirmar, desfazer;
    for (auto& r : LePendentes()) {
      if (r.gp_ != gp) continue;
      bool conhecida = std::any_of(pendentes_.begin(), pendentes_.end(), [&](const TVUDaTEFDResp& p) { return p.ID() == r.ID(); });
      // Responses of this run have files in the same folder; those already in pendentes_ are not
      // leftovers of a crash.
      if (conhecida) continue;
      // State C means the manager has acknowledged the confirmation. Finaliza will not send it
      // again, only report it to the host and remove it.
      if (r.estado_ == 'C') confirmar.push_back(r);
      else if (r.estado_ == 'D') desfazer.push_back(r);
      else perguntar.Itens().push_back(r);
    }
    if (perguntar.Count() && OnTransacoesPendentesAoIniciar) OnTransacoesPendentesAoIniciar(perguntar);
    // Confirmar starts as false, so without a handler, or for an item the handler leaves alone,
    // the transaction is undone.
    for (auto& r : perguntar) (r.Confirmar ? confirmar : desfazer).push_back(r);
    // Both lists enter pendentes_ before the manager is contacted, so a response whose
    // confirmation or undoing raises remains there for a later attempt.
    for (auto& r : confirmar) pendentes_.Itens().push_back(r);
    for (auto& r : desfazer) pendentes_.Itens().push_back(r);
    Desfaz(desfazer, false);
    Finaliza(confirmar, false);
  }
  DesfazAvulsas(g);
}

void TVUDaTEFD::DesfazAvulsas(TVUDaTEFDGerenciador& g) {
  // Ownership is decided by the files in PathBackup, so Transacao must write a response there
  // before calling this, or its own approved sale could be taken for a stray and undone.
  std::vector<TVUDaTEFDResp> conhecidas = LePendentes();
  for (auto& a : g.RespostasAvulsas()) {
    TVUDaTEFDResp r(a);
    bool conhecida = std::any_of(conhecidas.begin(), conhecidas.end(), [&](const TVUDaTEFDResp& p) { return p.ID() == r.ID(); });
    // Taken by nobody: the sale or receipt it was for never heard of it.
    if (!conhecida && r.TransacaoAprovada() && (r.Header() == "CRT" || r.Header() == "CNC" || r.Header() == "ADM"))
      g.Finaliza(r, false);
  }
}

// ---- transactions

bool TVUDaTEFD::Transacao(const std::string& header, TVUDaTEFDTipo gp,
                          const std::function<void(TVUDaTEFDReq&)>& preenche) {
  if (gp == TVUDaTEFDTipo::gpNenhum) gp = gpAtual_;
  TVUDaTEFDGerenciador& g = Gerenciador(gp);
  // Starting on demand may raise, which happens before the previous request is overwritten.
  if (!g.Inicializado()) Inicializar(gp);
  gpAtual_ = gp;

  req_ = TVUDaTEFDReq();
  // Only CRT sets this index, through preenche. Without clearing it, an ADM or CNC response would
  // carry the index of the previous sale.
  indiceAtual_.clear();
  req_.GravaInformacao(0, 0, header);
  req_.GravaInformacao(1, 0, std::to_string(ProximoId()));
  preenche(req_);
  req_.GravaInformacao(735, 0, Identificacao.NomeAplicacao);
  req_.GravaInformacao(736, 0, Identificacao.VersaoAplicacao);
  req_.GravaInformacao(738, 0, Identificacao.SoftwareHouse);
  req_.GravaInformacao(739, 0, Identificacao.RazaoSocial);
  MudaEstadoReq(TVUDaTEFDReqEstado::reqIniciando);
  // Raised last, so the host sees the request with its amounts and identification filled in and
  // may still change it before it is sent.
  if (OnAntesFinalizarRequisicao) OnAntesFinalizarRequisicao(req_);

  std::string motivo;
  MudaEstadoReq(TVUDaTEFDReqEstado::reqAguardandoStatus);
  auto conteudo = g.Troca(req_.Conteudo(), motivo);
  MudaEstadoReq(TVUDaTEFDReqEstado::reqConcluida);
  // No answer is reported as a message and false, not as an exception. Stray responses are checked
  // first, as one may have arrived after the wait ended.
  if (!conteudo) {
    MudaEstadoResp(TVUDaTEFDRespEstado::respConcluida);
    DesfazAvulsas(g);
    ExibeMsg(TVUDaTEFDOperacaoMensagem::opmOK, motivo);
    return false;
  }
  Passo("resposta-gerenciador");
  TVUDaTEFDResp resp(*conteudo);
  resp.referencia_ = Referencia;
  resp.gp_ = gp;
  resp.indiceECF_ = indiceAtual_;
  bool aprovada = resp.TransacaoAprovada();
  // A declined response with a voucher is kept as well, since there is still something to print.
  bool guarda = aprovada || resp.TemComprovante();
  if (guarda) {
    // The file must exist before Recebida lets the manager's copy go: a crash in between then
    // leaves at least one record. If writing raises, Recebida is never reached.
    GravaPendente(resp);
    pendentes_.Itens().push_back(resp);
    Passo("resposta");
  }
  g.Recebida();
  DesfazAvulsas(g);
  MudaEstadoResp(TVUDaTEFDRespEstado::respConcluida);
  if (aprovada) {
    // The host can read the network and NSU of the approved transaction from Req().
    req_.GravaInformacao(10, 0, resp.Rede());
    req_.GravaInformacao(12, 0, resp.NSU());
  } else {
    std::string m = resp.TextoEspecialOperador();
    ExibeMsg(TVUDaTEFDOperacaoMensagem::opmOK, m.empty() ? "Transação não aprovada" : m);
  }
  // With MultiplosCartoes, sales wait in pendentes_ until the host prints, confirms or cancels
  // them together; ADM and CNC are finished here either way.
  if (guarda && (header != "CRT" || !MultiplosCartoes)) Finaliza({resp}, true);
  return aprovada;
}

bool TVUDaTEFD::CRT(Currency valor, const std::string& indiceFPG_ECF, const std::string& documentoVinculado,
                    int moeda) {
  return Transacao("CRT", gpAtual_, [&](TVUDaTEFDReq& r) {
    r.GravaInformacao(2, 0, documentoVinculado);
    // The amount travels in cents without a separator: 12.34 is sent as "1234".
    r.GravaInformacao(3, 0, std::to_string(valor.RoundTo(2).Raw() / 100));
    r.GravaInformacao(4, 0, std::to_string(moeda));
    // Set inside the callback because Transacao clears the index before calling it.
    indiceAtual_ = indiceFPG_ECF;
  });
}

bool TVUDaTEFD::ADM(TVUDaTEFDTipo gp) {
  return Transacao("ADM", gp, [](TVUDaTEFDReq&) {});
}

bool TVUDaTEFD::CNC(const std::string& rede, const std::string& nsu, rtl::TDateTime dataHoraTransacao, Currency valor,
                    const std::string& codigoAutorizacaoTransacao) {
  return Transacao("CNC", gpAtual_, [&](TVUDaTEFDReq& r) {
    r.GravaInformacao(3, 0, std::to_string(valor.RoundTo(2).Raw() / 100));
    r.GravaInformacao(10, 0, rede);
    r.GravaInformacao(12, 0, nsu);
    r.GravaInformacao(13, 0, codigoAutorizacaoTransacao);
    // Date and time are written in the form DataHoraTransacaoHost reads, so a value taken from the
    // original response is sent back unchanged. In this format nn stands for minutes, as mm means
    // the month.
    r.GravaInformacao(22, 0, rtl::FormatDateTime("ddmmyyyy", dataHoraTransacao));
    r.GravaInformacao(23, 0, rtl::FormatDateTime("hhnnss", dataHoraTransacao));
  });
}

void TVUDaTEFD::AtivarGP(TVUDaTEFDTipo gp) {
  if (gp == TVUDaTEFDTipo::gpNenhum) gp = gpAtual_;
  Gerenciador(gp).AtivarGP();
}

// ---- vouchers, confirmation and undoing

bool TVUDaTEFD::ImprimeComprovantes(TVUDaTEFDResp& resp, bool gerencial) {
  // The copies are gathered before any report is opened, so a response without vouchers counts as
  // printed and leaves the printer untouched.
  std::vector<std::pair<int, std::vector<std::string>>> vias;
  auto reduzida = resp.ImagemComprovanteReduzida();
  // The reduced copy replaces the customer copy only when the option is on and the manager sent
  // one.
  auto via1 = ImprimirViaClienteReduzida && !reduzida.empty() ? reduzida : resp.ImagemComprovante1aVia();
  if (!via1.empty()) vias.emplace_back(1, via1);
  auto via2 = resp.ImagemComprovante2aVia();
  if (!via2.empty()) vias.emplace_back(2, via2);
  if (vias.empty()) return true;

  // Starting from 1 makes a step without a handler count as done; a handler reports failure by
  // changing it.
  int ret = 1;
  if (gerencial) {
    if (OnComandaECF) OnComandaECF(TVUDaTEFDOperacaoECF::opeAbreGerencial, &resp, ret);
  } else if (OnComandaECFAbreVinculado) {
    OnComandaECFAbreVinculado(resp.DocumentoVinculado(), resp.indiceECF_, resp.ValorTotal(), ret);
  }
  if (ret != 1) return false;
  auto tipo = gerencial ? TVUDaTEFDTipoRelatorio::trGerencial : TVUDaTEFDTipoRelatorio::trVinculado;
  for (std::size_t i = 0; i < vias.size(); ++i) {
    if (i > 0) {
      ret = 1;
      if (OnComandaECF) OnComandaECF(TVUDaTEFDOperacaoECF::opePulaLinhas, &resp, ret);
      // The message names the copy just printed: before copy 2 it asks for copy 1 to be torn off.
      ExibeMsg(TVUDaTEFDOperacaoMensagem::opmDestaqueVia, "Destaque a " + std::to_string(vias[i - 1].first) + "ª Via");
    }
    ret = 1;
    if (OnComandaECFImprimeVia) OnComandaECFImprimeVia(tipo, vias[i].first, vias[i].second, ret);
    // A failed copy ends the attempt. If the operator chooses to retry, Finaliza calls this method
    // again and printing restarts from the first copy.
    if (ret != 1) return false;
  }
  ret = 1;
  if (OnComandaECF)
    OnComandaECF(gerencial ? TVUDaTEFDOperacaoECF::opeFechaGerencial : TVUDaTEFDOperacaoECF::opeFechaVinculado, &resp,
                 ret);
  return ret == 1;
}

void TVUDaTEFD::Finaliza(std::vector<TVUDaTEFDResp> lista, bool imprime) {
  // lista is passed by value because RemovePendente erases from pendentes_ while these loops run.
  if (lista.empty()) return;
  BloquearMouseTeclado(true);
  try {
    if (imprime) {
      std::string estado;
      if (OnInfoECF) OnInfoECF(TVUDaTEFDInfoECF::ineEstadoECF, estado);
      // Only the state "P" selects the trVinculado report. Without OnInfoECF the text stays empty
      // and the gerencial report is used.
      bool gerencial = estado != "P";
      for (auto& r : lista) {
        if (!r.TemComprovante()) continue;
        while (!ImprimeComprovantes(r, gerencial)) {
          if (ExibeMsg(TVUDaTEFDOperacaoMensagem::opmYesNo, "Impressora não responde. Tentar imprimir novamente ?") !=
              tefMrYes) {
            // All vouchers are printed before the first confirmation is sent, so giving up here
            // can still undo the whole list. With two cards and a failure on the second voucher,
            // both are undone, even though the first one printed.
            Desfaz(lista, true);
            BloquearMouseTeclado(false);
            return;
          }
        }
      }
    }
    for (auto& r : lista) {
      // State C was acknowledged earlier, so the manager is not told twice.
      if (r.estado_ != 'C') {
        Gerenciador(r.gp_).Finaliza(r, true);
        r.estado_ = 'C';
        // C is written only after the manager acknowledged the confirmation. A crash before this
        // line leaves the response pending, and the next start asks the host; after it, the next
        // start confirms without asking.
        GravaPendente(r);
        // lista holds copies, so the state is mirrored in pendentes_; otherwise a later
        // cancellation could try to undo a confirmed transaction.
        for (auto& p : pendentes_)
          if (p.ID() == r.ID()) p.estado_ = 'C';
      }
      Passo("confirmada");
    }
    TVUDaTEFDRespostasPendentes confirmadas;
    confirmadas.Itens() = lista;
    if (OnDepoisConfirmarTransacoes) OnDepoisConfirmarTransacoes(confirmadas);
    Passo("evento");
    // Files go only after the host's event returns. If the handler raises, they stay in state C
    // and the host is told again later, so it must recognise repeats.
    for (auto& r : lista) RemovePendente(r);
  } catch (...) {
    // Every way out releases the input lock, or the operator would be left without mouse and
    // keyboard.
    BloquearMouseTeclado(false);
    throw;
  }
  BloquearMouseTeclado(false);
}

void TVUDaTEFD::Desfaz(std::vector<TVUDaTEFDResp> lista, bool avisa) {
  // One failure does not stop the others: the first exception is kept and raised after the whole
  // list was tried.
  std::exception_ptr erro;
  for (auto& r : lista) {
    if (r.estado_ == 'C') continue;  // confirmed already: it can no longer be undone
    try {
      // Only approved transactions need an undo at the manager; a declined one kept for its
      // voucher is simply removed.
      if (r.TransacaoAprovada()) Gerenciador(r.gp_).Finaliza(r, false);
      r.estado_ = 'D';
      RemovePendente(r);
      if (avisa && r.TransacaoAprovada())
        ExibeMsg(TVUDaTEFDOperacaoMensagem::opmOK, "Transação TEF cancelada. Rede: " + r.Rede() + " NSU: " + r.NSU() +
                                                       " Valor: " + ValorTexto(r.ValorTotal()));
    } catch (...) {
      // The response that failed keeps its file and its place in pendentes_, so it can be tried
      // again.
      if (!erro) erro = std::current_exception();
    }
  }
  if (erro) std::rethrow_exception(erro);
}

void TVUDaTEFD::CancelarTransacoesPendentes() {
  // Responses already confirmed stay in pendentes_, as Desfaz passes over them.
  std::vector<TVUDaTEFDResp> lista(pendentes_.begin(), pendentes_.end());
  Desfaz(lista, true);
}

void TVUDaTEFD::ConfirmarTransacoesPendentes(bool avisa) {
  std::vector<TVUDaTEFDResp> lista(pendentes_.begin(), pendentes_.end());
  auto conhecida = [&](const TVUDaTEFDResp& r) {
    return std::any_of(lista.begin(), lista.end(), [&](const TVUDaTEFDResp& p) { return p.ID() == r.ID(); });
  };
  for (auto& r : LePendentes()) {
    // Left out are responses whose manager already went through recovery in this run, those marked
    // as undone and those already in the list.
    if (recuperados_.count(r.gp_) != 0 || r.estado_ == 'D' || conhecida(r)) continue;
    lista.push_back(r);
    pendentes_.Itens().push_back(r);
  }
  if (lista.empty()) return;
  // The operator's confirmation answers for them: the start below asks the host nothing.
  const TVUDaTEFDTipo atual = gpAtual_;
  // Marked before any start, because Inicializar calls RecuperaPendentes, which would otherwise
  // ask the host about these responses and might undo them.
  for (const auto& r : lista) recuperados_.insert(r.gp_);
  for (const auto& r : lista)
    if (!Gerenciador(r.gp_).Inicializado()) Inicializar(r.gp_);
  // Inicializar makes each manager it starts the current one, so the earlier choice is put back.
  gpAtual_ = atual;
  Finaliza(lista, false);
  if (!avisa) return;
  // Finaliza worked on its own copy, so lista is still complete here although pendentes_ has been
  // emptied of these responses.
  for (const auto& r : lista)
    if (r.TransacaoAprovada())
      ExibeMsg(TVUDaTEFDOperacaoMensagem::opmOK, "Transação TEF confirmada. Rede: " + r.Rede() + " NSU: " + r.NSU() +
                                                     " Valor: " + ValorTexto(r.ValorTotal()));
}

void TVUDaTEFD::ImprimirTransacoesPendentes() {
  std::vector<TVUDaTEFDResp> lista(pendentes_.begin(), pendentes_.end());
  // With nothing pending, Finaliza returns at once, without locking the input or raising the
  // confirmation event.
  Finaliza(lista, true);
}

}  // namespace platform::devices
