// The SAT component: command frame, session checks, kept files and printing.
#include "edoc/sat/TVUDaSAT.h"

#include <chrono>
#include <fstream>
#include <ostream>
#include <sstream>

#include "edoc/frame/IntegradorSeguranca.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/sat/TVUDaSATExtratoClass.h"
#include "edoc/sat/VUDaSATDinamico.h"
#include "edoc/sat/VUDaSATMFe.h"
#include "platform/dfe/DFeMascara.h"
#include "platform/dfe/DFeSSLErros.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/TDFeSSL.h"
#include "platform/rtl/CodePagesDos.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/TextLines.h"

namespace edoc::sat {

namespace rtl = platform::rtl;

namespace {

// Runs device commands through one frame and turns the answers into models, files and log lines.
// IniciaComando draws a session number and raises the busy flag, ChamarBackEnd makes the call, and
// FinalizaComando decodes the answer, lowers the flag and compares sessions. Sales and
// cancellations then load the returned document, and RecuperarDocumento queries the session when
// the answer was lost or belongs to another. These steps share the last answer, the session
// numbers and the two document models, so one command runs at a time, and only after Inicializar.
constexpr std::string_view kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Answer codes the frame reads.
constexpr int kVendaEmitida = 6000;
constexpr int kVendaCancelada = 7000;
constexpr int kTesteEmitido = 9000;
constexpr int kStatusOperacional = 10000;
constexpr int kSessaoInexistente = 11003;
constexpr int kLogsExtraidos = 15000;
// "Sessão já existe": the device took a command under this session before.
constexpr int kVendaSessaoExistente = 6097;
constexpr int kCancelamentoSessaoExistente = 7097;

// Element names whose content never reaches a log line.
bool NomeSecreto(std::string_view nome) {
  // Compared without outer blanks or letter case, so " Senha " counts too. A name not listed here
  // is still put to the Integrador's own list.
  for (std::string_view s : {"codigo", "senha", "proxy_user", "proxy_senha", "signAC"})
    if (rtl::SameText(rtl::Trim(nome), s)) return true;
  return frame::NomeSensivelIntegrador(nome);
}

// Length of the XML declaration, or 0 when the text does not start with one or it is not closed.
// For kDeclaracaoUTF8 "?>" is found at 36, which gives 38. A blank in front also gives 0, so the
// text has to be trimmed beforehand.
std::size_t TamanhoDeclaracao(std::string_view xml) {
  if (xml.rfind("<?xml", 0) != 0) return 0;
  const std::size_t fim = xml.find("?>");
  return fim == std::string_view::npos ? 0 : fim + 2;
}

bool DeclaraUTF8(std::string_view xml) {
  // Only the declaration is searched, so an encoding named in the content does not count. Upper
  // case makes utf-8 match as well; without a declaration the piece is empty and the answer is
  // false.
  const std::string declaracao = rtl::UpperCase(xml.substr(0, TamanhoDeclaracao(xml)));
  return declaracao.find("ENCODING=\"UTF-8\"") != std::string::npos ||
         declaracao.find("ENCODING='UTF-8'") != std::string::npos;
}

// The XML as UTF-8 bytes that declare it: one that declares UTF-8 stays as it is; any other loses
// its own declaration (a second one would make it no XML) and gets the UTF-8 one.
std::string GarantirUTF8(const std::string& xml) {
  if (DeclaraUTF8(xml)) return xml;
  // The bytes decide, not the declared encoding: a document that declares ISO-8859-1 but holds
  // plain ASCII only has its declaration swapped. The declaration itself is ASCII, so its length
  // is the same after the conversion.
  std::string texto = rtl::IsValidUtf8(xml) ? xml : rtl::Win1252ToUtf8(xml);
  texto.erase(0, TamanhoDeclaracao(texto));
  return std::string(kDeclaracaoUTF8) + texto;
}

std::string DecodificarResposta(const std::string& bytes, uint16_t pagina) {
  // The DOS pages and 1252 are taken at the setting's word, because the bytes do not tell them
  // apart: 87 hex is "ç" in page 850 and "‡" in Windows-1252.
  switch (pagina) {
    case 437:
    case 850:
    case 852:
    case 860:
      return rtl::DosCodePageToUtf8(bytes, pagina);
    case 1252:
      return rtl::Win1252ToUtf8(bytes);
    default:
      // UTF-8 (65001) and this system's own page; bytes that are not UTF-8 are Windows-1252.
      return rtl::IsValidUtf8(bytes) ? bytes : rtl::Win1252ToUtf8(bytes);
  }
}

bool Chave44(std::string_view chave) {
  // Both tests are needed: the first fixes the length, the second proves that all 44 characters
  // are digits. A key with its "CFe" prefix has 47 characters and fails.
  return chave.size() == 44 && frame::ApenasDigitos(chave).size() == 44;
}

std::string Sessao6(int sessao) { return frame::NumeroComZeros(sessao, 6); }

std::string Ocupado(int sessao) { return "SAT ocupado!\r\nAguardando resposta da sessão " + rtl::IntToStr(sessao); }

}  // namespace

// ---- life cycle ----

TVUDaSAT::TVUDaSAT()
    : ssl_(std::make_unique<platform::dfe::TDFeSSL>()),
      cfe_(std::make_unique<TCFe>()),
      cfeCanc_(std::make_unique<TCFeCanc>()) {
  config_ = std::make_unique<TVUDaSATConfig>(this);
  configArquivos_ = std::make_unique<TVUDaSATConfigArquivos>(this);
  // The base back-end is put in place at once, so sat_ is not null before SetModelo picks another.
  sat_ = std::make_unique<TVUDaSATClass>(this);
}

TVUDaSAT::~TVUDaSAT() {
  // Unlinks the report, which would otherwise keep a pointer to a destroyed component.
  SetExtrato(nullptr);
  // The back-end was given this component, so it goes while the other members still exist,
  // whatever order they are declared in.
  sat_.reset();
}

// The report unlinks itself as well, so either side may be destroyed first.
TVUDaSATExtratoClass::~TVUDaSATExtratoClass() { SetVUDaSAT(nullptr); }

void TVUDaSATExtratoClass::SetVUDaSAT(TVUDaSAT* v) {
  if (v == sat_) return;
  TVUDaSAT* antigo = sat_;
  // The own pointer changes before the other side is called, and that is what ends the mutual
  // calls. Linking report E to component S sets E.sat_ to S, then S.SetExtrato(E) sets S.extrato_
  // and finds E already pointing at S, so it does not call back.
  sat_ = v;
  if (antigo != nullptr && antigo->extrato_ == this) antigo->SetExtrato(nullptr);
  if (v != nullptr && v->extrato_ != this) v->SetExtrato(this);
}

void TVUDaSAT::SetExtrato(TVUDaSATExtratoClass* v) {
  if (v == extrato_) return;
  TVUDaSATExtratoClass* antigo = extrato_;
  extrato_ = v;
  if (antigo != nullptr && antigo->sat_ == this) antigo->SetVUDaSAT(nullptr);
  // A report taken from another component is released there too: its SetVUDaSAT sees the old
  // component still holding it and clears that link.
  if (v != nullptr && v->sat_ != this) v->SetVUDaSAT(this);
}

void TVUDaSAT::SetModelo(TVUDaSATModelo v) {
  // Comes before the check below, so setting the model already in use is accepted even while
  // initialised.
  if (v == modelo_) return;
  if (inicializado_) throw EVUDaSATErro("Não é possível mudar o Modelo com o SAT Inicializado");
  if (v == TVUDaSATModelo::mfe_Integrador_XML && integrador_ == nullptr)
    throw EVUDaSATErro("Componente VUZuDezerarezi não atribuido a VUDaSAT");
  // The new back-end is made before the old one goes, so that a failure leaves the old in place.
  std::unique_ptr<TVUDaSATClass> novo;
  switch (v) {
    case TVUDaSATModelo::satDinamico_cdecl:
      novo = std::make_unique<TVUDaSATDinamico_cdecl>(this);
      break;
    case TVUDaSATModelo::satDinamico_stdcall:
      novo = std::make_unique<TVUDaSATDinamico_stdcall>(this);
      break;
    case TVUDaSATModelo::mfe_Integrador_XML:
      novo = std::make_unique<TVUDaSATMFe_integrador_XML>(this);
      break;
    default:
      novo = std::make_unique<TVUDaSATClass>(this);
      break;
  }
  sat_ = std::move(novo);
  // Changed last, so that modelo_ and the back-end in sat_ agree even when a constructor above
  // raises.
  modelo_ = v;
}

void TVUDaSAT::SetIntegrador(frame::TVUZuDezerarezi* v) {
  if (v == integrador_) return;
  // The other models do not depend on the link, so it is just stored, and null is accepted.
  if (modelo_ != TVUDaSATModelo::mfe_Integrador_XML) {
    integrador_ = v;
    return;
  }
  // The MF-e back-end works through the link: it gives the old Integrador its handlers back and
  // a new one takes over the new Integrador.
  if (v == nullptr) throw EVUDaSATErro("Componente VUZuDezerarezi não atribuido a VUDaSAT");
  if (aguardandoResposta_) throw EVUDaSATErro(Ocupado(numeroSessao_));
  // Unlike in SetModelo, the old back-end goes first, while integrador_ still names the Integrador
  // whose handlers it gives back.
  sat_.reset();
  integrador_ = v;
  sat_ = std::make_unique<TVUDaSATMFe_integrador_XML>(this);
}

void TVUDaSAT::SetNomeDLL(const std::string& v) {
  if (v == nomeDLL_) return;
  std::string nome = rtl::Trim(v);
  // A value that ends in a separator is taken as a folder: "C:\SAT\" becomes "C:\SAT\SAT.DLL". Any
  // other value is kept as a full name, without its outer blanks.
  if (!nome.empty() && (nome.back() == '\\' || nome.back() == '/')) nome += "SAT.DLL";
  nomeDLL_ = nome;
}

// Asked of the handler at each call and not kept in this component; without a handler the result
// is empty. signAC works the same way.
std::string TVUDaSAT::codigoDeAtivacao() const {
  std::string chave;
  if (OnGetcodigoDeAtivacao) OnGetcodigoDeAtivacao(chave);
  return chave;
}

std::string TVUDaSAT::signAC() const {
  std::string chave;
  if (OnGetsignAC) OnGetsignAC(chave);
  return chave;
}

void TVUDaSAT::Inicializar() {
  if (inicializado_) return;
  if (modelo_ == TVUDaSATModelo::satNenhum) throw EVUDaSATErro("Modelo de SAT não definido");
  // The back-end goes first: if it raises, inicializado_ stays false and Inicializar can be called
  // again.
  sat_->Inicializar();
  DoLog("VUDaSAT.Inicializado");
  inicializado_ = true;
  aguardandoResposta_ = false;
  prefixoCFe_ = "CFe";
  // Needs inicializado_ already set, because the version is read with a status command and
  // IniciaComando refuses commands before that. The 0 asks for no minimum version. A configured
  // version above 0 skips the query.
  if (config_->infCFe_versaoDadosEnt <= 0) config_->infCFe_versaoDadosEnt = VerificarVersaoSAT(0);
}

void TVUDaSAT::DesInicializar() {
  if (!inicializado_) return;
  sat_->DesInicializar();
  DoLog("VUDaSAT.DesInicializado");
  inicializado_ = false;
  // Status, answer and network settings belong to the session with the device and are dropped; the
  // two document models are not touched here.
  status_.Clear();
  resposta_.Clear();
  rede_.Clear();
}

// ---- frame ----

void TVUDaSAT::SetAguardandoResposta(bool v) {
  // The event fires on changes only, so lowering a flag that is already down calls no handler.
  if (v == aguardandoResposta_) return;
  aguardandoResposta_ = v;
  if (OnAguardandoRespostaChange) OnAguardandoRespostaChange(*this);
}

int TVUDaSAT::GerarnumeroSessao() {
  // The 1 added turns a draw of 0 into session 1; 0 means "no session" in fsSessaoAVerificar. A
  // handler that changes the number sets the one that is sent, because the member is returned
  // after the call.
  numeroSessao_ = frame::SorteioNumeroSessao() + 1;
  if (OnGetNumeroSessao) OnGetNumeroSessao(numeroSessao_);
  return numeroSessao_;
}

void TVUDaSAT::IniciaComando() {
  if (!inicializado_) throw EVUDaSATErro("VUDaSAT não foi inicializado corretamente");
  // Also stops a handler from starting a second command while the first still waits, which would
  // overwrite its session number and answer.
  if (aguardandoResposta_) throw EVUDaSATErro(Ocupado(numeroSessao_));
  // A new command starts with no session to recover. ConsultarNumeroSessao therefore sets this
  // field after calling IniciaComando, not before.
  fsSessaoAVerificar = 0;
  GerarnumeroSessao();
  respostaComando_.clear();
  std::string linha = "NumeroSessao: " + rtl::IntToStr(numeroSessao_);
  if (!fsComandoLog.empty()) linha += " - Comando: " + fsComandoLog;
  DoLog(linha);
  try {
    SetAguardandoResposta(true);
  } catch (...) {
    // A handler that raises leaves no command waiting.
    aguardandoResposta_ = false;
    fsComandoLog.clear();
    throw;
  }
}

std::string TVUDaSAT::FinalizaComando(const std::string& AResult) {
  respostaComando_ = DecodificarResposta(AResult, config_->PaginaDeCodigo);
  // A copy, because the recovery query further down runs this method again and overwrites
  // respostaComando_; the caller still gets the answer to its own command.
  const std::string resposta = respostaComando_;
  // Lowered before the sessions are compared: with the flag up, the recovery query below would be
  // refused as busy.
  SetAguardandoResposta(false);
  fsComandoLog.clear();
  // The answer is read before it is logged, so that a log handler sees the answer it logs.
  resposta_.SetRetornoStr(resposta);
  // A new answer has arrived, so Carga may take a document from it.
  respostaDecodificada_ = false;
  std::string linha = "NumeroSessao: " + rtl::IntToStr(numeroSessao_);
  if (!resposta.empty()) linha += " - Resposta:" + resposta;
  DoLog(linha);

  const int r = resposta_.numeroSessao();
  const int s = numeroSessao_;
  const int v = fsSessaoAVerificar;
  if (r == s) {
    // Raises only in a query that a session mismatch started, which is when the error count is
    // above 0. After a direct ConsultarNumeroSessao with no errors counted, the same code is
    // simply returned.
    if (resposta_.codigoDeRetorno() == kSessaoInexistente && v > 0 && fsErrosSessaoCount > 0)
      throw EVUDaSATErro("ERRO: SAT nao respondeu a sessao [" + rtl::IntToStr(v) + "]");
  } else if (r == v) {
    // Outside a recovery v is 0, so an answer with session 0 also lands here and passes without a
    // log line; for sales and cancellations RecuperarDocumento then deals with it.
    if (v > 0) DoLog("   Sessao [" + rtl::IntToStr(v) + "] recuperada com sucesso");
  } else {
    const std::string erro = "ERRO: Sessao retornada pelo SAT [" + rtl::IntToStr(r) + "], diferente da enviada [" +
                             rtl::IntToStr(s) + "].";
    DoLog("   " + erro);
    // With the check off, the mismatch is logged and the answer goes on as usual. Carga still
    // refuses to take a document from it.
    if (ValidarNumeroSessaoResposta) {
      ++fsErrosSessaoCount;
      // With a limit of 2, the first and second mismatch each start a query and the third raises.
      if (fsErrosSessaoCount > NumeroTentativasValidarSessao) throw EVUDaSATErro(erro);
      // Retries keep aiming at the session first sent. If 100 was sent and 200 came back, 100 is
      // queried, say under session 101; a wrong answer to that query finds v at 100 and asks for
      // 100 again, not for 101.
      const int recuperar = v != 0 ? v : s;
      DoLog("   Consultando Sessao [" + rtl::IntToStr(recuperar) + "], tentativa: " +
            rtl::IntToStr(fsErrosSessaoCount));
      // The query loads the recovered document into the models and leaves its own answer in
      // resposta_. It also does the final steps below, hence the direct return, which hands back
      // the text of the mismatched answer.
      ConsultarNumeroSessao(recuperar);
      return resposta;
    }
  }
  fsErrosSessaoCount = 0;
  if (OnMensagemSEFAZ && (resposta_.codigoSEFAZ() > 0 || !resposta_.mensagemSEFAZ().empty()))
    OnMensagemSEFAZ(resposta_.codigoSEFAZ(), resposta_.mensagemSEFAZ());
  return resposta;
}

std::string TVUDaSAT::ChamarBackEnd(const std::function<std::string()>& chamada) {
  try {
    // The commands run their event handlers inside chamada, so an exception from a handler is
    // cleaned up here just like one from the back-end.
    return chamada();
  } catch (...) {
    // The busy flag never outlives a failed call; the back-end's error is what the caller sees.
    respostaComando_.clear();
    SetAguardandoResposta(false);
    fsComandoLog.clear();
    // Without this, the answer of an earlier command could be read as the result of the failed
    // one.
    resposta_.Clear();
    respostaDecodificada_ = false;
    DoLog("NumeroSessao: " + rtl::IntToStr(numeroSessao_));
    throw;
  }
}

std::string TVUDaSAT::Comando(const std::string& comandoLog, const std::function<std::string()>& chamada) {
  // Set first, because IniciaComando writes it to the log together with the session number.
  fsComandoLog = comandoLog;
  IniciaComando();
  return FinalizaComando(ChamarBackEnd(chamada));
}

std::string TVUDaSAT::ComandoComEvento(const std::string& comandoLog, const TVUDaSATEvento& evento,
                                       const std::function<std::string()>& chamada) {
  return Comando(comandoLog, [&] {
    std::string retorno;
    if (evento) evento(retorno);
    // A handler that fills retorno answers in place of the device; an empty one leaves the command
    // to the back-end.
    return retorno.empty() ? chamada() : retorno;
  });
}

std::string TVUDaSAT::ComandoComDados(const std::string& comandoLog, const TVUDaSATEventoDados& evento,
                                      const std::string& dados, const std::function<std::string()>& chamada) {
  // An unset event must stay an unset TVUDaSATEvento. Wrapped in the lambda it would look set to
  // ComandoComEvento, which would then call an empty function.
  return ComandoComEvento(
      comandoLog, evento ? TVUDaSATEvento([&](std::string& retorno) { evento(dados, retorno); }) : TVUDaSATEvento(),
      chamada);
}

void TVUDaSAT::DoLog(const std::string& AString) {
  // Masked before the handler runs, so OnGravarLog and the log file get the same text. The command
  // lines carry whole XML documents, passwords included.
  const std::string linha = platform::dfe::MascararSegredosXml(AString, NomeSecreto, "Nome", "Valor");
  bool tratado = false;
  if (OnGravarLog) OnGravarLog(linha, tratado);
  // A handler that sets tratado has taken the line over, and nothing goes to the file; the same
  // holds when no file is named.
  if (tratado || rtl::Trim(ArqLOG).empty()) return;
  std::ofstream f(CaminhoArquivoLog(), std::ios::binary | std::ios::app);
  if (!f) return;  // a log that cannot be written never stops a command
  // In this format nn stands for the minutes, because mm is the month.
  f << rtl::Utf8ToWin1252(rtl::FormatDateTime("dd/mm/yy hh:nn:ss:zzz", rtl::Now()) + " - " + linha) << "\r\n";
}

std::string TVUDaSAT::CaminhoArquivoLog() const {
  const std::string caminho = rtl::MapWindowsPath(rtl::Trim(ArqLOG));
  if (!caminho.empty() && caminho[0] == '/') return caminho;
  // A relative name is placed in the program's folder, not in the current directory, so the log
  // does not move with the way the program was started.
  return rtl::ExecFolder(rtl::ParamStr0()) + caminho;
}

// ---- documents ----

void TVUDaSAT::InicializaCFe(TCFe* ACFe) {
  // A null argument means the component's own sale model.
  TCFe& cfe = ACFe != nullptr ? *ACFe : *cfe_;
  cfe.Clear();
  cfe.ide.CNPJ = config_->ide_CNPJ;
  cfe.ide.tpAmb = config_->ide_tpAmb;
  cfe.ide.numeroCaixa = config_->ide_numeroCaixa;
  cfe.ide.signAC = signAC();
  cfe.ide.modelo = 59;
  cfe.Emit.CNPJ = config_->emit_CNPJ;
  cfe.Emit.IE = config_->emit_IE;
  cfe.Emit.IM = config_->emit_IM;
  cfe.Emit.cRegTrib = config_->emit_cRegTrib;
  cfe.Emit.cRegTribISSQN = config_->emit_cRegTribISSQN;
  cfe.Emit.indRatISSQN = config_->emit_indRatISSQN;
  // Inicializar fills this setting from the device when it is not positive, so a document prepared
  // before that may carry an unset version.
  cfe.infCFe.versaoDadosEnt = rtl::Currency::FromDouble(config_->infCFe_versaoDadosEnt);
}

void TVUDaSAT::CFe2CFeCanc() {
  TCFeCanc& canc = *cfeCanc_;
  // Cleared and not given an ID, so until the answer is loaded the file name is built from chCanc.
  canc.Clear();
  canc.infCFe.versao = cfe_->infCFe.versao.ToDouble();
  // The key is held without its prefix in the sale, so the prefix is put back here: "CFe" and 44
  // digits give 47 characters. Inicializar sets the prefix.
  canc.infCFe.chCanc = prefixoCFe_ + cfe_->infCFe.ID;
  canc.infCFe.SetDataHoraEmissao(cfe_->ide.DataHoraEmissao());
  canc.ide.CNPJ = cfe_->ide.CNPJ;
  canc.ide.signAC = cfe_->ide.signAC;
  canc.ide.numeroCaixa = cfe_->ide.numeroCaixa;
  canc.Dest.CNPJCPF = cfe_->Dest.CNPJCPF;
}

double TVUDaSAT::VerificarVersaoSAT(double VersaoLayout) {
  ConsultarStatusOperacional();
  if (resposta_.codigoDeRetorno() != kStatusOperacional)
    throw EVUDaSATErro("VerificarVersaoSAT: Erro ao ConsultarStatusOperacional");
  double versao = -1;
  std::string texto = rtl::Trim(status_.VER_LAYOUT);
  // The version may come with a decimal comma, while the conversion below expects a point: "0,08"
  // is read as 0.08.
  for (char& c : texto)
    if (c == ',') c = '.';
  if (!rtl::TryStrToFloat(texto, versao, rtl::TFormatSettings::Invariant())) versao = -1;
  if (versao <= 0) throw EVUDaSATErro("VerificarVersaoSAT: Falha ao ler versão do SAT");
  // A VersaoLayout of 0 skips the comparison. With 0.08 asked for, a device that reports 0.07
  // raises.
  if (VersaoLayout > 0 && versao < VersaoLayout)
    throw EVUDaSATErro("VerificarVersaoSAT: SAT não suporta a versão [" +
                       rtl::FormatFloat("0.00", VersaoLayout) + "]");
  return versao;
}

bool TVUDaSAT::ValidarDadosVenda(const std::string& dadosVenda, std::string& msgErro) {
  // A missing schema setting or an empty text raises; the verdict on the XML itself comes back as
  // the result, with msgErro.
  if (config_->ArqSchema.empty()) throw EVUDaSATErro("Config.ArqSchema não informado");
  const std::string xml = rtl::Trim(dadosVenda);
  if (xml.empty()) throw EVUDaSATErro("Parâmetro: \"dadosVenda\" não informado");
  return ssl_->Validar(xml, rtl::MapWindowsPath(config_->ArqSchema), msgErro);
}

std::string TVUDaSAT::NomeArquivoKept(const std::string& pasta, const std::string& nome, const std::string& cnpj,
                                      rtl::TDateTime data, const std::string& sufixo, const std::string& extensao) {
  const std::string folder = rtl::MapWindowsPath(configArquivos_->CalcPath(pasta, cnpj, data));
  // Working out a name also creates the folder, so a path that is returned can be written to at
  // once. An empty folder skips this step.
  if (!folder.empty() && !rtl::DirectoryExists(folder) && !rtl::ForceDirectories(folder))
    throw EVUDaSATErro("Não foi possível criar a pasta " + folder);
  // No separator is added, so a folder from CalcPath has to end in one.
  return folder + nome + sufixo + extensao;
}

std::string TVUDaSAT::CalcCFeNomeArq(const std::string& Pasta, const std::string& NomeArquivo,
                                     const std::string& Sufixo, const std::string& Extensao) {
  std::string nome = NomeArquivo;
  if (nome.empty()) {
    // A name made from the document's key only: a key from outside is never a path.
    if (!Chave44(cfe_->infCFe.ID)) throw EVUDaSATErro("Chave do CF-e inválida para o nome do arquivo: " + cfe_->infCFe.ID);
    nome = configArquivos_->PrefixoArqCFe + cfe_->infCFe.ID;
  }
  // The issuer's CNPJ and the emission date that choose the folder come from cfe_, even when the
  // caller gives the name, so a received document has to be loaded before its path is asked for.
  return NomeArquivoKept(Pasta, nome, cfe_->Emit.CNPJ, cfe_->ide.dEmi(), Sufixo, Extensao);
}

std::string TVUDaSAT::CalcCFeCancNomeArq(const std::string& Pasta, const std::string& NomeArquivo,
                                         const std::string& Sufixo, const std::string& Extensao) {
  std::string nome = NomeArquivo;
  if (nome.empty()) {
    const std::string& id = cfeCanc_->infCFe.ID;
    // A received cancellation has its own key in ID. One about to be sent has none yet and takes
    // the key being cancelled, whose "CFe" prefix falls away because only digits are kept.
    const std::string chave = id.empty() ? frame::ApenasDigitos(cfeCanc_->infCFe.chCanc) : id;
    if (!Chave44(chave)) throw EVUDaSATErro("Chave do CF-e de cancelamento inválida para o nome do arquivo: " + chave);
    nome = configArquivos_->PrefixoArqCFeCanc + chave;
  }
  return NomeArquivoKept(Pasta, nome, cfeCanc_->Emit.CNPJ, cfeCanc_->ide.dEmi(), Sufixo, Extensao);
}

void TVUDaSAT::GravarArquivo(const std::string& caminho, const std::string& dados, const std::string& rotulo) {
  rtl::SaveFileAtomic(caminho, dados, true);
  // Logged after the save, so a write that raises leaves no line saying the file was stored.
  DoLog("  Gravando XML " + rotulo + ": " + caminho);
}

bool TVUDaSAT::Carga(std::size_t campo, std::string& dados) {
  // One answer gives its document once. When FinalizaComando has already recovered a sale through
  // a nested query, EnviarDadosVenda's own decoding stops here and does not load or save it again.
  if (respostaDecodificada_) return false;
  // Only the answer to the session that was sent (or is being recovered) carries this command's
  // document, whatever the session check is set to.
  const int esperada = fsSessaoAVerificar > 0 ? fsSessaoAVerificar : numeroSessao_;
  if (resposta_.numeroSessao() != esperada || resposta_.RetornoLst().size() <= campo) return false;
  try {
    dados = platform::dfe::DecodeBase64(resposta_.RetornoLst()[campo]);
  } catch (const platform::dfe::EDFeSSLException&) {
    throw EVUDaSATErro("Resposta do SAT com conteúdo Base64 inválido (sessão " + rtl::IntToStr(esperada) + ")");
  }
  // Marked only after the decoding worked; RecuperarDocumento reads this as "the document is
  // here".
  respostaDecodificada_ = true;
  return true;
}

void TVUDaSAT::DecodificaRetorno6000() {
  if (resposta_.codigoDeRetorno() != kVendaEmitida) return;
  std::string xml;
  if (!Carga(6, xml)) return;
  if (TamanhoDeclaracao(xml) == 0) xml = std::string(kDeclaracaoUTF8) + xml;
  // Loaded before the file is saved, because the name and folder below are taken from the key,
  // CNPJ and date now in cfe_. The sale held until then is replaced.
  cfe_->SetXMLString(xml);
  if (configArquivos_->SalvarCFe)
    GravarArquivo(CalcCFeNomeArq(configArquivos_->PastaCFeVenda(), "", "", ".xml"), cfe_->AsXMLString(),
                  "Venda recebido");
}

void TVUDaSAT::DecodificaRetorno7000() {
  if (resposta_.codigoDeRetorno() != kVendaCancelada) return;
  std::string xml;
  if (!Carga(6, xml)) return;
  // Same order as for a sale: the received ID must be in cfeCanc_ before the file name is built
  // from it.
  cfeCanc_->SetXMLString(xml);
  if (configArquivos_->SalvarCFeCanc)
    GravarArquivo(CalcCFeCancNomeArq(configArquivos_->PastaCFeCancelamento(), "", "", ".xml"),
                  cfeCanc_->AsXMLString(), "Cancelamento recebido");
}

void TVUDaSAT::RecuperarDocumento(int sessao, int codigoSessaoExistente) {
  if (respostaDecodificada_) return;
  const bool perdida = respostaComando_.empty();
  // When fsSessaoAVerificar already equals this session, a query for it has just run, and a
  // differing number is no reason to repeat it.
  const bool outraSessao = resposta_.numeroSessao() != sessao && fsSessaoAVerificar != sessao;
  const bool sessaoExistente = resposta_.numeroSessao() == sessao && resposta_.codigoDeRetorno() == codigoSessaoExistente;
  // Goes on for an empty answer, an answer to another session, or the code saying the device
  // already knows this session. For a sale under session 123 the last case is 6097 with number
  // 123. An ordinary refusal returns here.
  if (!perdida && !outraSessao && !sessaoExistente) return;
  DoLog("   Consultando Sessao [" + rtl::IntToStr(sessao) + "] antes de qualquer reenvio");
  ConsultarNumeroSessao(sessao);
}

// ---- commands ----

std::string TVUDaSAT::AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs) {
  // Punctuation is dropped, so a CNPJ typed with points, slash and dash is logged and sent as
  // digits alone.
  const std::string cnpj = frame::ApenasDigitos(CNPJvalue);
  // The signature is a credential of the software house: never in a log line.
  return Comando("AssociarAssinatura( " + cnpj + ", *** )",
                 [&] { return sat_->AssociarAssinatura(cnpj, assinaturaCNPJs); });
}

std::string TVUDaSAT::AtivarSAT(int subComando, const std::string& CNPJ, int cUF) {
  const std::string cnpj = frame::ApenasDigitos(CNPJ);
  return Comando("AtivarSAT( " + rtl::IntToStr(subComando) + ", " + cnpj + ", " + rtl::IntToStr(cUF) + " )",
                 [&] { return sat_->AtivarSAT(subComando, cnpj, cUF); });
}

std::string TVUDaSAT::AtualizarSoftwareSAT() {
  return Comando("AtualizarSoftwareSAT", [&] { return sat_->AtualizarSoftwareSAT(); });
}

std::string TVUDaSAT::BloquearSAT() { return Comando("BloquearSAT", [&] { return sat_->BloquearSAT(); }); }

std::string TVUDaSAT::CancelarUltimaVenda() {
  // Works from the sale still held in cfe_, so that one must be the sale to cancel.
  CFe2CFeCanc();
  const std::string xml = cfeCanc_->GerarXML(true);
  return CancelarUltimaVenda(cfeCanc_->infCFe.chCanc, xml);
}

std::string TVUDaSAT::CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento) {
  const std::string ch = rtl::Trim(chave);
  std::string dados = rtl::Trim(dadosCancelamento);
  const std::string comandoLog = "CancelarUltimaVenda( " + ch + ", " + dados + " )";
  // Both checks come before IniciaComando, so a missing argument raises without using up a session
  // number or raising the busy flag.
  if (ch.empty()) throw EVUDaSATErro("Parâmetro: \"chave\" não informado");
  if (dados.empty()) throw EVUDaSATErro("Parâmetro: \"dadosCancelamento\" não informado");
  dados = GarantirUTF8(dados);
  if (configArquivos_->SalvarEnvio) {
    // Named after the model's key; a model that holds none takes the key being cancelled.
    const bool modeloSemChave = cfeCanc_->infCFe.ID.empty() && frame::ApenasDigitos(cfeCanc_->infCFe.chCanc).empty();
    const std::string chaveCancelada = frame::ApenasDigitos(ch);
    // An empty name lets CalcCFeCancNomeArq build one from the model. If the model has no key and
    // ch has no 44 digits, that call raises, and nothing is sent.
    const std::string nome = modeloSemChave && Chave44(chaveCancelada)
                                 ? configArquivos_->PrefixoArqCFeCanc + chaveCancelada
                                 : std::string();
    GravarArquivo(CalcCFeCancNomeArq(configArquivos_->PastaEnvio(), nome, "-env", ".xml"), dados,
                  "Cancelamento enviado");
  }
  const std::string resposta = ComandoComDados(comandoLog, OnCancelarUltimaVenda, dados,
                                               [&] { return sat_->CancelarUltimaVenda(ch, dados); });
  // A recovery inside the command changes numeroSessao_ to the query's own number. If 100 was sent
  // and 101 asked for it, fsSessaoAVerificar holds 100, so the number first sent is still found.
  const int sessao = fsSessaoAVerificar > 0 ? fsSessaoAVerificar : numeroSessao_;
  DecodificaRetorno7000();
  RecuperarDocumento(sessao, kCancelamentoSessaoExistente);
  return resposta;
}

std::string TVUDaSAT::ComunicarCertificadoICPBRASIL(const std::string& certificado) {
  return Comando("ComunicarCertificadoICPBRASIL( " + certificado + " )",
                 [&] { return sat_->ComunicarCertificadoICPBRASIL(certificado); });
}

std::string TVUDaSAT::ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao) {
  std::string xml = dadosConfiguracao;
  // A text that is given becomes the component's settings and is sent as it came; a blank one
  // sends the current settings. The settings change before the command runs, so they stay changed
  // if the device refuses it.
  if (!rtl::Trim(xml).empty()) rede_.SetXMLString(xml);
  else xml = rede_.GetXMLString();
  return Comando("ConfigurarInterfaceDeRede( " + xml + " )", [&] { return sat_->ConfigurarInterfaceDeRede(xml); });
}

std::string TVUDaSAT::ConsultarNumeroSessao(int cNumeroDeSessao) {
  fsComandoLog = "ConsultarNumeroSessao( " + rtl::IntToStr(cNumeroDeSessao) + " )";
  IniciaComando();
  // Must follow IniciaComando, which resets it to 0. FinalizaComando and Carga then accept an
  // answer that carries the queried session.
  fsSessaoAVerificar = cNumeroDeSessao;
  const std::string resposta = FinalizaComando(ChamarBackEnd([&] {
    std::string retorno;
    if (OnConsultarNumeroSessao) OnConsultarNumeroSessao(rtl::IntToStr(cNumeroDeSessao), retorno);
    return retorno.empty() ? sat_->ConsultarNumeroSessao(cNumeroDeSessao) : retorno;
  }));
  // The queried session may have been a sale or a cancellation; the answer code lets at most one
  // of the two calls load a document.
  DecodificaRetorno6000();
  DecodificaRetorno7000();
  return resposta;
}

std::string TVUDaSAT::ConsultarSAT() {
  return ComandoComEvento("ConsultarSAT", OnConsultarSAT, [&] { return sat_->ConsultarSAT(); });
}

std::string TVUDaSAT::ConsultarStatusOperacional() {
  const std::string resposta = ComandoComEvento("ConsultarStatusOperacional", OnConsultaStatusOperacional,
                                                [&] { return sat_->ConsultarStatusOperacional(); });
  // Any other code leaves status_ as the last successful query filled it.
  if (resposta_.codigoDeRetorno() == kStatusOperacional) LerStatusOperacional();
  return resposta;
}

namespace {

// AAAAMMDDhhmmss, or AAAAMMDD alone as the device writes its certificate's dates; 0 otherwise.
rtl::TDateTime DataHora14(const std::string& texto) {
  std::string t = rtl::Trim(texto);
  if (t.size() == 8) t += "000000";
  // Proves that there are 14 digits, so the conversions to integers below cannot fail on a letter
  // or a short text.
  if (t.size() != 14 || frame::ApenasDigitos(t).size() != 14) return 0;
  auto n = [&t](int de, int tamanho) { return rtl::StrToInt(t.substr(de, tamanho)); };
  rtl::TDateTime data = 0;
  rtl::TDateTime hora = 0;
  if (!rtl::TryEncodeDate(n(0, 4), n(4, 2), n(6, 2), data) || !rtl::TryEncodeTime(n(8, 2), n(10, 2), n(12, 2), 0, hora))
    return 0;
  // A TDateTime counts days, with the time as the fraction, so adding the two gives the moment:
  // noon adds 0.5.
  return data + hora;
}

}  // namespace

void TVUDaSAT::LerStatusOperacional() {
  const std::vector<std::string>& f = resposta_.RetornoLst();
  // Fields the answer does not have read as empty, so a short answer gives empty values and no
  // access past the end.
  auto campo = [&f](std::size_t i) { return i < f.size() ? rtl::Trim(f[i]) : std::string(); };
  bool ok = false;
  // The status is rebuilt from nothing, but rede_ is not cleared: this answer has no SSID,
  // passwords or proxy, and clearing would lose them. Its fields are replaced one by one when
  // present.
  status_.Clear();
  status_.NSERIE = campo(5);
  if (f.size() > 6) {
    // A network type the layout does not list leaves the settings as they were.
    const TTipoLan tipo = StrToTipoLan(ok, campo(6));
    if (ok)
      rede_.tipoLan = tipo;
    else
      DoLog("   Alerta: TIPO_LAN desconhecido [" + campo(6) + "]");
  }
  if (f.size() > 7) rede_.lanIP = campo(7);
  status_.LAN_MAC = campo(8);
  if (f.size() > 9) rede_.lanMask = campo(9);
  if (f.size() > 10) rede_.lanGW = campo(10);
  if (f.size() > 11) rede_.lanDNS1 = campo(11);
  if (f.size() > 12) rede_.lanDNS2 = campo(12);
  status_.STATUS_LAN = TVUDaSATStatus::StrToStatusLan(ok, campo(13));
  const TVUDaSATNivelBateria bateria = TVUDaSATStatus::StrToNivelBateria(ok, campo(14));
  // An unknown level keeps the value that Clear gave.
  if (ok) status_.NIVEL_BATERIA = bateria;
  status_.MT_TOTAL = campo(15);
  status_.MT_USADA = campo(16);
  status_.DH_ATUAL = DataHora14(campo(17));
  status_.VER_SB = campo(18);
  status_.VER_LAYOUT = campo(19);
  status_.ULTIMO_CFe = campo(20);
  status_.LISTA_INICIAL = campo(21);
  std::size_t i = 22;
  // Answers of 28 or more fields have LISTA_FINAL at 22, and what follows moves up by one. With 28
  // fields DH_CFe is 23 and the state 27; with 27 fields they are 22 and 26. The running index
  // serves both forms.
  if (f.size() >= 28) status_.LISTA_FINAL = campo(i++);
  status_.DH_CFe = DataHora14(campo(i++));
  status_.DH_ULTIMA = DataHora14(campo(i++));
  status_.CERT_EMISSAO = DataHora14(campo(i++));
  status_.CERT_VENCIMENTO = DataHora14(campo(i++));
  const std::string estado = campo(i);
  // The state may come as a number or as a name. A number is checked against the last enumerator
  // before the cast; one out of range, like an unknown name, leaves the cleared value.
  if (!estado.empty() && frame::ApenasDigitos(estado) == estado) {
    const int ordinal = frame::InteiroEstrito(estado);
    if (ordinal >= 0 && ordinal <= static_cast<int>(TVUDaSATEstadoOperacao::opBLOQUEIO_DESATIVACAO))
      status_.ESTADO_OPERACAO = static_cast<TVUDaSATEstadoOperacao>(ordinal);
  } else {
    const TVUDaSATEstadoOperacao e = TVUDaSATStatus::StrToEstadoOperacao(ok, estado);
    if (ok) status_.ESTADO_OPERACAO = e;
  }
}

std::string TVUDaSAT::DesbloquearSAT() { return Comando("DesbloquearSAT", [&] { return sat_->DesbloquearSAT(); }); }

std::string TVUDaSAT::EnviarDadosVenda() { return EnviarDadosVenda(cfe_->GerarXML(true)); }

std::string TVUDaSAT::EnviarDadosVenda(const std::string& dadosVenda) {
  std::string xml = rtl::Trim(dadosVenda);
  const std::string comandoLog = "EnviarDadosVenda( " + xml + " )";
  if (xml.empty()) throw EVUDaSATErro("Parâmetro: \"dadosVenda\" não informado");
  xml = GarantirUTF8(xml);
  fsComandoLog = comandoLog;
  IniciaComando();
  // Kept right away, because a recovery query inside FinalizaComando draws a new number.
  const int sessao = numeroSessao_;
  const std::string resposta = FinalizaComando(ChamarBackEnd([&] {
    // Saved inside the guarded call: if the copy cannot be written, the sale is not sent and the
    // busy flag is lowered. The name uses the time and the session, so the model needs no key yet.
    if (configArquivos_->SalvarEnvio) {
      const std::string nome =
          configArquivos_->PrefixoArqCFe + rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now()) + "-" + Sessao6(sessao);
      GravarArquivo(CalcCFeNomeArq(configArquivos_->PastaEnvio(), nome, "-env", ".xml"), xml, "Venda enviado");
    }
    DoLog("  Inicio do Envio");
    // A steady clock, so a change of the system time during the command does not distort the
    // figure. The time includes the event handler.
    const auto inicio = std::chrono::steady_clock::now();
    std::string retorno;
    if (OnEnviarDadosVenda) OnEnviarDadosVenda(xml, retorno);
    if (retorno.empty()) retorno = sat_->EnviarDadosVenda(xml);
    const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    DoLog("  Tempo de Processamento: " + rtl::FormatFloat("##0.000", segundos) + " segundos");
    return retorno;
  }));
  DecodificaRetorno6000();
  RecuperarDocumento(sessao, kVendaSessaoExistente);
  return resposta;
}

std::string TVUDaSAT::ExtrairLogs(std::ostream& AStream) {
  const std::string resposta = ComandoComEvento("ExtrairLogs", OnExtrairLogs, [&] { return sat_->ExtrairLogs(); });
  // With any other code, or too few fields, the stream gets nothing and the answer is still
  // returned.
  if (resposta_.RetornoLst().size() > 5 && resposta_.codigoDeRetorno() == kLogsExtraidos) {
    try {
      AStream << platform::dfe::DecodeBase64(resposta_.RetornoLst()[5]);
    } catch (const platform::dfe::EDFeSSLException&) {
      throw EVUDaSATErro("Resposta do SAT com conteúdo Base64 inválido (sessão " + rtl::IntToStr(numeroSessao_) + ")");
    }
  }
  return resposta;
}

std::string TVUDaSAT::ExtrairLogs(std::vector<std::string>& AStringList) {
  std::ostringstream dados;
  const std::string resposta = ExtrairLogs(static_cast<std::ostream&>(dados));
  AStringList = rtl::SplitLines(dados.str());
  return resposta;
}

std::string TVUDaSAT::ExtrairLogs(const std::string& NomeArquivo) {
  // Checked before the command, so the logs are not fetched when there is nowhere to put them.
  if (rtl::Trim(NomeArquivo).empty()) throw EVUDaSATErro("Nome para Arquivo de Log não especificado");
  std::vector<std::string> linhas;
  const std::string resposta = ExtrairLogs(linhas);
  std::string texto;
  for (const std::string& l : linhas) texto += l + "\r\n";
  // Runs whatever the answer code was, so a refused command also replaces an existing file,
  // without any log text.
  rtl::SaveFileAtomic(rtl::MapWindowsPath(NomeArquivo), texto, true);
  return resposta;
}

std::string TVUDaSAT::TesteFimAFim(const std::string& dadosVenda) {
  fsComandoLog = "TesteFimAFim(" + dadosVenda + " )";
  IniciaComando();
  const std::string resposta = FinalizaComando(ChamarBackEnd([&] {
    if (configArquivos_->SalvarEnvio) {
      const std::string nome = configArquivos_->PrefixoArqCFe + rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now()) +
                               "-" + Sessao6(numeroSessao_);
      GravarArquivo(CalcCFeNomeArq(configArquivos_->PastaEnvio(), nome, "-teste-env", ".xml"), dadosVenda,
                    "TesteFimAFim enviado");
    }
    // The text goes out as the caller gave it, neither trimmed nor converted as EnviarDadosVenda
    // does.
    return sat_->TesteFimAFim(dadosVenda);
  }));
  std::string xml;
  // The test's document is in field 5, where a sale has it in field 6. It replaces the sale held
  // in cfe_, and a lost test is not queried again.
  if (resposta_.codigoDeRetorno() == kTesteEmitido && Carga(5, xml)) {
    cfe_->SetXMLString(xml);
    if (configArquivos_->SalvarCFe)
      GravarArquivo(CalcCFeNomeArq(configArquivos_->PastaCFeVenda(), "", "-teste", ".xml"), cfe_->AsXMLString(),
                    "TesteFimAFim recebido");
  }
  return resposta;
}

std::string TVUDaSAT::TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                             const std::string& novoCodigo) {
  // Of the three arguments only the option is logged, as the other two are activation codes.
  return Comando("TrocarCodigoDeAtivacao(" + rtl::IntToStr(opcao) + " )", [&] {
    return sat_->TrocarCodigoDeAtivacao(codigoDeAtivacaoOuEmergencia, opcao, novoCodigo);
  });
}

// ---- printing ----

void TVUDaSAT::VerificarExtrato(bool cancelamento) {
  if (extrato_ == nullptr) throw EVUDaSATErro("Nenhum componente \"VUDaSATExtrato\" associado");
  if (cancelamento) {
    // Either key is enough for a cancellation receipt, so it raises only when both models are
    // without one.
    if (cfeCanc_->infCFe.ID.empty() && cfe_->infCFe.ID.empty())
      throw EVUDaSATErro("Nenhum CFeCanc ou CFe carregado na memória");
  } else if (cfe_->infCFe.ID.empty()) {
    throw EVUDaSATErro("Nenhum CFe carregado na memória");
  }
}

void TVUDaSAT::ImprimirExtrato() {
  VerificarExtrato(false);
  extrato_->ImprimirExtrato();
}

void TVUDaSAT::ImprimirExtratoResumido() {
  VerificarExtrato(false);
  extrato_->ImprimirExtratoResumido();
}

void TVUDaSAT::ImprimirExtratoCancelamento() {
  VerificarExtrato(true);
  extrato_->ImprimirExtratoCancelamento();
}

}  // namespace edoc::sat
