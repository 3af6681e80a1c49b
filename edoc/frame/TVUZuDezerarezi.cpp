// The Integrador client: command files, answer polling, session numbers, log and backups.
#include "edoc/frame/TVUZuDezerarezi.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "edoc/frame/IntegradorSeguranca.h"
#include "edoc/frame/TROReVIz.h"
#include "edoc/frame/dfAuxiliar.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Wait.h"

namespace edoc::frame {

namespace rtl = platform::rtl;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCDataInicio = "<![CDATA[";
constexpr std::string_view kCDataFim = "]]>";

// Deadlines and re-write times run on the monotonic clock: the program sets the PC clock from
// the server, and a jump of the wall clock must neither cut nor stretch a wait.
long long AgoraMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A folder setting: trimmed, a Windows path mapped below the root, with a trailing separator.
std::string NormalizarPasta(std::string_view valor) {
  const std::string t = rtl::Trim(valor);
  if (t.empty()) return {};
  return rtl::IncludeTrailingPathDelimiter(rtl::MapWindowsPath(t));
}

// The comparison ignores case, so ".XML" counts as well.
bool ExtensaoXml(const fs::path& p) { return rtl::SameText(p.extension().string(), ".xml"); }

bool Existe(const std::string& arquivo) {
  std::error_code ec;
  // Looks at the link itself rather than its target, so a dangling link still counts as present.
  return fs::exists(fs::symlink_status(arquivo, ec));
}

// Removes the file; true when it is gone afterwards.
bool Apagar(const std::string& arquivo) {
  std::error_code ec;
  fs::remove(arquivo, ec);
  // Judged by looking again rather than by what remove returned: a file that another program took
  // first is gone too, and that is a success.
  return !Existe(arquivo);
}

// Text for XML attribute values: markup escaped, nothing else changed.
std::string EscaparAtributo(std::string_view s) { return TratarTextoXML(false, s, false, false, ""); }

// One CDATA section, its inner "]]>" split; empty when the value is not exactly one section.
std::string CDataSeguro(const std::string& valor) {
  const std::string t = rtl::Trim(valor);
  // The two marks need 9 + 3 = 12 characters; with a shorter text the subtractions below would
  // wrap around.
  if (t.size() < kCDataInicio.size() + kCDataFim.size() || t.rfind(kCDataInicio, 0) != 0 ||
      t.compare(t.size() - kCDataFim.size(), kCDataFim.size(), kCDataFim) != 0)
    return {};
  const std::string dentro = t.substr(kCDataInicio.size(), t.size() - kCDataInicio.size() - kCDataFim.size());
  // A second opening mark means several sections or a nested one. The empty result makes the
  // caller escape the whole value instead.
  if (dentro.find(kCDataInicio) != std::string::npos) return {};
  // The inner text a]]>b is written as two sections, a]] and >b, which a parser joins back into
  // a]]>b.
  return std::string(kCDataInicio) + rtl::StringReplace(dentro, "]]>", "]]]]><![CDATA[>", rtl::rfReplaceAll) +
         std::string(kCDataFim);
}

// The client behind the e-document component's Integrador link.
class VinculoIntegrador final : public TROReVIzIntegrador {
 public:
  // Keeps just a reference, so the link must not be used after its client is gone.
  explicit VinculoIntegrador(TVUZuDezerarezi& cliente) : cliente_(cliente) {}
  void Clear() override { cliente_.Clear(); }
  void SetParametro(const std::string& nome, const std::string& valor) override {
    // GerarComando splits the entry again at the first "=", so the value may hold further ones but
    // the name may not.
    cliente_.Parametros.push_back(nome + "=" + valor);
  }
  void SetNomeComponente(const std::string& nome) override { cliente_.NomeComponente = nome; }
  void SetNomeMetodo(const std::string& nome, bool homologacao) override { cliente_.SetNomeMetodo(nome, homologacao); }
  // The returned text is dropped; callers of the link collect the split answer through Respostas.
  void Enviar(bool adicionarNumeroSessao) override { cliente_.Enviar(adicionarNumeroSessao); }
  std::vector<std::string> Respostas() const override { return cliente_.Respostas(); }

 private:
  TVUZuDezerarezi& cliente_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

void TIntegradorResposta::Clear() {
  Identificador = 0;
  Codigo.clear();
  Valor.clear();
}

// Fields missing from the text keep their old values, so Clear must run first, as EnviaComando
// does. Both inner groups have a field called Valor, which is why each group is extracted before
// its fields are read.
void TIntegradorResposta::LerResposta(const std::string& texto) {
  leitor_.Arquivo = texto;
  if (leitor_.rExtrai(1, "Integrador").empty()) return;
  if (!leitor_.rExtrai(2, "Identificador").empty())
    Identificador = InteiroEstrito(leitor_.rCampo(TdfTipoCampo::tcStr, "Valor").AsString());
  if (!leitor_.rExtrai(2, "IntegradorResposta").empty()) {
    Codigo = leitor_.rCampo(TdfTipoCampo::tcStr, "Codigo").AsString();
    Valor = leitor_.rCampo(TdfTipoCampo::tcStr, "Valor").AsString();
  }
}

void TConstrutor::GerarConstructor(std::string_view Nome, std::string_view Valor) {
  gerador_.wGrupo("Construtor");
  gerador_.wGrupo("Parametros");
  gerador_.wGrupo("Parametro");
  gerador_.wCampo(TdfTipoCampo::tcStr, "", "Nome", 1, 99, 1, std::string(Nome), "");
  gerador_.wCampo(TdfTipoCampo::tcStr, "", "Valor", 1, 99, 1, std::string(Valor), "");
  gerador_.wGrupo("/Parametro");
  gerador_.wGrupo("/Parametros");
  gerador_.wGrupo("/Construtor");
}

// Leaves its groups open for the parameters that follow. FinalizarMetodo must be called afterwards
// with AdicionarParametros unchanged, or the opening and closing tags no longer pair up.
void TMetodo::GerarMetodo(int Identificador, std::string_view Componente, std::string_view Metodo) {
  gerador_.wGrupo("Integrador");
  gerador_.wGrupo("Identificador");
  gerador_.wCampo(TdfTipoCampo::tcStr, "", "Valor", 1, 99, 1, rtl::IntToStr(Identificador), "");
  gerador_.wGrupo("/Identificador");
  gerador_.wGrupo("Componente Nome=\"" + EscaparAtributo(Componente) + "\"");
  gerador_.wGrupo("Metodo Nome=\"" + EscaparAtributo(Metodo) + "\"");
  if (AdicionarParametros) gerador_.wGrupo("Parametros");
}

void TMetodo::FinalizarMetodo() {
  if (AdicionarParametros) gerador_.wGrupo("/Parametros");
  gerador_.wGrupo("/Metodo");
  gerador_.wGrupo("/Componente");
  gerador_.wGrupo("/Integrador");
}

void TParametro::GerarParametro(std::string_view Nome, const Variant& Valor, TdfTipoCampo Tipo,
                                bool ParseTextoXML) {
  gerador_.wGrupo("Parametro");
  gerador_.wCampo(TdfTipoCampo::tcStr, "", "Nome", 1, 99, 1, std::string(Nome), "");
  // A value that is exactly one CDATA section is written unescaped, because escaping would turn
  // its marks into plain text. Anything else, even if it contains such a mark, is escaped.
  if (!ParseTextoXML && Tipo == TdfTipoCampo::tcStr) {
    const std::string cdata = CDataSeguro(Valor.AsString());
    if (!cdata.empty()) gerador_.wCampo(Tipo, "", "Valor", 1, 99, 1, cdata, "", false);
    else gerador_.wCampo(Tipo, "", "Valor", 1, 99, 1, Valor, "", true);
  } else {
    gerador_.wCampo(Tipo, "", "Valor", 1, 99, 1, Valor, "", true);
  }
  gerador_.wGrupo("/Parametro");
}

// ---------------------------------------------------------------------------------------------

TComandoIntegrador::TComandoIntegrador()
    : pastaInput_(NormalizarPasta("C:\\Integrador\\Input\\")),
      pastaOutput_(NormalizarPasta("C:\\Integrador\\Output\\")) {}

void TComandoIntegrador::SetPastaInput(std::string_view value) {
  const std::string v = NormalizarPasta(value);
  if (v != pastaInput_) pastaInput_ = v;
}

void TComandoIntegrador::SetPastaOutput(std::string_view value) {
  const std::string v = NormalizarPasta(value);
  if (v != pastaOutput_) pastaOutput_ = v;
}

// Drops the outcome of the previous command, including the answer files under watch, so that an
// old malformed file can't end the next wait. Folders and waiting times stay.
void TComandoIntegrador::Clear() {
  erro_.clear();
  resposta_.clear();
  erroTimeout_ = false;
  integradorResposta_.Clear();
  suspeitos_.clear();
  malformado_.clear();
}

void TComandoIntegrador::Log(const std::string& linha) {
  if (OnLog) OnLog(linha);
}

// The time spent in OnAguardar counts towards the pause: of 500 ms, a handler that takes 200
// leaves 300 to sleep, and one that takes 600 leaves 0.
void TComandoIntegrador::Aguardar(int ms) {
  const long long ate = AgoraMs() + (ms < 0 ? 0 : ms);
  if (OnAguardar) OnAguardar();
  const long long resta = ate - AgoraMs();
  // The screens stay alive meanwhile, and the operator may cancel (EWaitCancelled).
  platform::rtl::TWait espera("Integrador");
  espera.Sleep(static_cast<int>(std::max(resta, 0LL)));
}

// Doesn't return: callers rely on the throw to stop them.
void TComandoIntegrador::ErroComando(const std::string& texto) {
  Log("EComandoIntegradorException: " + texto);
  throw EComandoIntegradorException(texto);
}

void TComandoIntegrador::GravarCopiaBackup(const std::string& nome, const std::string& texto) {
  if (pastaBackup_.empty()) return;
  // One sub-folder per day. The name loses its own folder and gets ".xml", so a command's ".tmp"
  // file is kept as ".xml".
  const std::string pasta = rtl::IncludeTrailingPathDelimiter(rtl::MapWindowsPath(pastaBackup_)) +
                            rtl::FormatDateTime("yyyymmdd", rtl::Now()) + "/";
  const std::string arquivo = pasta + rtl::ChangeFileExt(rtl::ExtractFileName(nome), ".xml");
  // A copy that cannot be kept must not stop the exchange: the command is already on its way.
  try {
    if (!rtl::ForceDirectories(pasta)) throw rtl::EInOutError("Não foi possível criar a pasta " + pasta);
    // The copy has its secrets masked, unlike the command file itself, which needs the real
    // values.
    rtl::SaveFileAtomic(arquivo, rtl::Utf8ToWin1252(MascararSegredosIntegrador(texto)), true);
  } catch (const rtl::Exception& e) {
    Log("Erro ao gravar cópia de segurança: " + std::string(e.what()));
  }
}

// Writes under ".tmp" and then renames to ".xml", so a reader looking for ".xml" files does not
// meet a half-written command. The path returned is the renamed one, which EnviaComando watches
// and deletes.
std::string TComandoIntegrador::CriarArquivoComando(const std::string& base, const std::string& comando) {
  const std::string tmp = rtl::ExtractFileExt(base).empty() ? base + ".tmp" : rtl::ChangeFileExt(base, ".tmp");
  Log("Criando arquivo: " + tmp);
  // The command carries the validator key and activation codes: readable by the owner only, and
  // written under a unique name first, so that a link planted at tmp is replaced, never followed.
  try {
    rtl::SaveFileAtomic(tmp, rtl::Utf8ToWin1252(comando), true);
  } catch (const rtl::EInOutError&) {
    ErroComando("Erro ao criar o arquivo: " + tmp);
  }
  GravarCopiaBackup(tmp, comando);

  const std::string xml = rtl::ChangeFileExt(tmp, ".xml");
  Log("Renomeando arquivo: " + tmp + " para: " + xml);
  // The rename refuses to replace an existing file, so a command is never overwritten by itself.
  if (!rtl::RenameFile(tmp, xml)) {
    // The temporary file holds the unmasked command, so it is not left behind.
    Apagar(tmp);
    ErroComando("Erro ao renomear o arquivo: " + tmp + " para: " + xml);
  }
  return xml;
}

// Makes one pass over the output folder and returns the trimmed answer of this session, or an
// empty text if there is none yet. An empty text with malformado_ set means the answer was
// refused, and EnviaComando stops waiting.
std::string TComandoIntegrador::AguardaArqResposta(int numeroSessao) {
  Log(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", rtl::Now()) + " - AguardaArqResposta, sessao: " +
      rtl::IntToStr(numeroSessao));
  std::vector<std::string> arquivos;
  {
    std::error_code ec;
    // A folder that is missing or can't be read gives an empty or shorter list instead of an
    // exception; the next poll looks again.
    for (fs::directory_iterator it(pastaOutput_, ec), fim; !ec && it != fim; it.increment(ec)) {
      std::error_code ec2;
      if (it->is_regular_file(ec2) && ExtensaoXml(it->path())) arquivos.push_back(it->path().string());
    }
  }
  // Comes between listing and reading, which gives a writer time to finish the files just seen.
  Aguardar(Tempos.PausaListagemMs);

  for (const std::string& arquivo : arquivos) {
    bool lido = false;
    // At least one attempt is made even if the setting is zero or negative.
    const int tentativas = std::max(1, Tempos.TentativasLeitura);
    for (int tentativa = 0; tentativa < tentativas && !lido; ++tentativa) {
      if (tentativa > 0) Aguardar(Tempos.PausaLeituraMs);
      if (!rtl::FileExists(arquivo)) break;  // taken by another client meanwhile
      try {
        // A false result and an exception are treated alike: the file is tried again after a
        // pause, then left for a later poll.
        lido = leitor_.CarregarArquivo(arquivo);
      } catch (const EROReVIzException&) {
        lido = false;
      }
    }
    if (!lido) continue;
    const std::string texto = leitor_.Arquivo;
    leitor_.rExtrai(1, "Identificador");
    if (leitor_.Grupo.empty()) continue;
    // The answer of another session stays in the folder, untouched, for whoever is waiting for it.
    if (InteiroEstrito(leitor_.rCampo(TdfTipoCampo::tcStr, "Valor").AsString()) != numeroSessao) continue;

    // Ours. Only a complete document is taken: a file still being written is left for a later
    // poll; one that stays malformed is refused.
    if (!XmlBemFormado(texto)) {
      const long long agora = AgoraMs();
      auto it = std::find_if(suspeitos_.begin(), suspeitos_.end(),
                             [&](const Suspeito& s) { return s.arquivo == arquivo; });
      // The clock starts when a malformed content is first seen and starts again when it changes.
      // With EstabilidadeMs at 2000, a file seen at 0 and changed at 1500 is refused at 3500 at
      // the earliest.
      if (it == suspeitos_.end()) {
        suspeitos_.push_back({arquivo, texto, agora});
      } else if (it->conteudo != texto) {
        it->conteudo = texto;
        it->desdeMs = agora;
      } else if (agora - it->desdeMs >= Tempos.EstabilidadeMs) {
        malformado_ = arquivo;
        return {};
      }
      continue;
    }
    // A leftover answer could be read again by a later poll for the same number. Failure is just
    // logged, as the text is already in memory.
    if (!Apagar(arquivo)) Log("Erro ao apagar o arquivo de resposta: " + arquivo);
    return rtl::Trim(texto);
  }
  return {};
}

// Takes "retorno", or "Resposta" when that is empty, and notes any "Erro" group in erro_. With
// neither a result nor an error, the whole document is returned. An empty result therefore comes
// with erro_ set, which Enviar turns into its exception.
std::string TComandoIntegrador::ExtrairRetorno(const std::string& resposta) {
  leitor_.Arquivo = resposta;
  leitor_.Grupo = resposta;
  std::string resultado = leitor_.rCampo(TdfTipoCampo::tcStr, "retorno").AsString();
  if (resultado.empty()) resultado = leitor_.rCampo(TdfTipoCampo::tcStr, "Resposta").AsString();
  const std::string erro = leitor_.rExtrai(1, "Erro");
  if (!erro.empty()) erro_ = erro;
  if (resultado.empty() && erro_.empty()) resultado = resposta;
  return resultado;
}

// Runs one exchange: writes the command, polls until an answer, a refusal or the deadline, removes
// a command nobody took, and then reports. A refused answer and a timeout both end in
// EComandoIntegradorException.
std::string TComandoIntegrador::EnviaComando(int numeroSessao, const std::string& Nome, const std::string& Comando,
                                             int TimeOutComando) {
  Clear();
  const std::string base = rtl::LowerCase(Nome) + "-" + rtl::IntToStr(numeroSessao);
  std::string arquivoComando = CriarArquivoComando(pastaInput_ + base, Comando);

  const long long inicio = AgoraMs();
  long long proximoReenvio = inicio + Tempos.ReenvioMs;
  // A TimeOutComando below 1 means the configured timeout. Seconds are widened before the
  // multiplication: 3,000,000 s are 3,000,000,000 ms, more than a 32-bit int holds.
  long long espera = static_cast<long long>(TimeOutComando >= 1 ? TimeOutComando : timeout_) * 1000;
  if (espera <= Tempos.EsperaMinimaMs) espera = Tempos.EsperaMinimaMs;
  const long long prazo = inicio + espera;

  bool reenviar = true;
  std::string resposta = AguardaArqResposta(numeroSessao);
  long long agora = AgoraMs();
  // The deadline is checked after each poll, so an answer found by the last one counts even if it
  // came late.
  while (resposta.empty() && malformado_.empty() && prazo > agora) {
    Aguardar(Tempos.IntervaloMs);
    resposta = AguardaArqResposta(numeroSessao);
    agora = AgoraMs();
    if (resposta.empty() && reenviar && proximoReenvio < agora) {
      proximoReenvio = agora + Tempos.ReenvioMs;
      // The command is written again just when its file is still there, untaken. If it has gone,
      // the wait simply continues.
      if (Existe(arquivoComando)) {
        Log("Apagando arquivo não processado: " + arquivoComando);
        if (!Apagar(arquivoComando)) {
          // The Integrador may still take it: writing it again could run the command twice.
          Log("Erro ao apagar o arquivo não processado: " + arquivoComando + "; o comando não será reenviado");
          reenviar = false;
          continue;
        }
        // The new file gets the time in its name, while the session number inside stays the same,
        // so an answer still matches.
        arquivoComando = CriarArquivoComando(
            pastaInput_ + base + "-" + rtl::FormatDateTime("hhnnss", rtl::Now()), Comando);
      }
    }
  }

  // The deadline came while the answer of this session was still not a complete document.
  if (resposta.empty() && malformado_.empty() && !suspeitos_.empty()) malformado_ = suspeitos_.front().arquivo;

  bool comandoPreso = false;
  // A command left in the folder could be carried out after the caller has given up, so it is
  // removed before any outcome is reported.
  if (Existe(arquivoComando)) {
    Log("Apagando arquivo: " + arquivoComando);
    comandoPreso = !Apagar(arquivoComando);
    if (comandoPreso) Log("Erro ao apagar o arquivo: " + arquivoComando);
  }

  if (!malformado_.empty()) {
    // Kept beside the answers for inspection, out of the way of later polls.
    const std::string guardado = malformado_ + ".invalido";
    if (!rtl::RenameFile(malformado_, guardado)) Log("Erro ao renomear o arquivo: " + malformado_);
    ErroComando("Resposta do Integrador inválida (XML mal formado): " + malformado_);
  }
  if (resposta.empty()) {
    // Sets a timeout apart from the other failures, which throw the same exception type.
    erroTimeout_ = true;
    // Tells the operator that the command may still run, so sending it again could carry it out
    // twice.
    if (comandoPreso)
      ErroComando("Sem Resposta do Integrador. O arquivo de comando não pôde ser apagado e ainda pode ser "
                  "processado: " + arquivoComando);
    ErroComando("Sem Resposta do Integrador");
  }

  GravarCopiaBackup(Nome + "-resposta-" + rtl::IntToStr(numeroSessao) + ".xml", resposta);
  Log("RespostaIntegrador: " + resposta);
  resposta_ = resposta;
  integradorResposta_.LerResposta(resposta);
  // With this code the whole document is returned and erro_ is not filled from it.
  if (integradorResposta_.Codigo == "EE") return resposta;
  return ExtrairRetorno(resposta);
}

// ---------------------------------------------------------------------------------------------

TVUZuDezerarezi::TVUZuDezerarezi()
    : parametro_(gerador_), metodo_(gerador_), vinculo_(std::make_unique<VinculoIntegrador>(*this)) {
  // The handler captures this, so the client must stay at its address. It sends the lines of
  // comando_ through DoLog, where they are masked.
  comando_.OnLog = [this](const std::string& linha) { DoLog(linha); };
}

TROReVIzIntegrador* TVUZuDezerarezi::Vinculo() const { return vinculo_.get(); }

TVUZuDezerarezi::~TVUZuDezerarezi() = default;

// Resets the request alone; the split answers and the state of comando_ are cleared by Enviar.
void TVUZuDezerarezi::Clear() {
  numeroSessao_ = 0;
  NomeMetodo.clear();
  NomeComponente.clear();
  Parametros.clear();
}

int TVUZuDezerarezi::GerarNumeroSessao() {
  const int sorteado = SorteioNumeroSessao();
  numeroSessao_ = sorteado;
  if (OnGetNumeroSessao) OnGetNumeroSessao(numeroSessao_);
  // If the number is zero or negative after the handler ran, the drawn one is used.
  if (numeroSessao_ <= 0) numeroSessao_ = sorteado;
  return numeroSessao_;
}

void TVUZuDezerarezi::SetNomeMetodo(std::string_view nomeMetodo, bool Homologacao) {
  NomeMetodo = Homologacao ? "H" + std::string(nomeMetodo) : std::string(nomeMetodo);
}

// metodo_ and parametro_ write into the same gerador_, so the call order is the order of the XML,
// and the text of the previous command must be emptied first.
std::string TVUZuDezerarezi::GerarComando() {
  gerador_.ArquivoFormatoXML.clear();
  gerador_.ListaDeAlertas.clear();
  metodo_.AdicionarParametros = true;
  metodo_.GerarMetodo(numeroSessao_, NomeComponente, NomeMetodo);
  for (const std::string& linha : Parametros) {
    const std::size_t igual = linha.find('=');
    // "chave=a=b" gives the name "chave" and the value "a=b"; an entry without "=" becomes a name
    // with an empty value.
    const std::string nome = igual == std::string::npos ? linha : linha.substr(0, igual);
    const std::string valor = igual == std::string::npos ? std::string() : linha.substr(igual + 1);
    // A value with a CDATA mark asks GerarParametro to try it as a section; the others are
    // escaped.
    parametro_.GerarParametro(nome, valor, TdfTipoCampo::tcStr, valor.find("<![CDATA[") == std::string::npos);
  }
  metodo_.FinalizarMetodo();
  return gerador_.ArquivoFormatoXML;
}

void TVUZuDezerarezi::ErroIntegrador(const std::string& texto) {
  DoLog("EIntegradorException: " + texto);
  throw EIntegradorException(texto);
}

// The session number is drawn before the command is built, because it goes into the Identificador
// and, if asked for, the first parameter. The answer is returned whole and also kept split at "|"
// for Respostas.
std::string TVUZuDezerarezi::Enviar(bool AdicionarNumeroSessao) {
  respostas_.clear();
  comando_.Clear();
  GerarNumeroSessao();
  // The entry stays in Parametros after sending, so Clear has to come before the next request.
  if (AdicionarNumeroSessao) Parametros.insert(Parametros.begin(), "numeroSessao=" + rtl::IntToStr(numeroSessao_));
  const std::string comando = GerarComando();
  // Thrown before EnviaComando is reached, so no command file has been written yet.
  if (NomeMetodo.empty()) ErroIntegrador("NomeMetodo não definido");
  const std::string nome = NomeMetodo + "-" + rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now());
  DoLog("Sessão: " + rtl::IntToStr(numeroSessao_) + ", Dados: " + comando);
  // The 0 selects the timeout configured in comando_.
  std::string resultado = comando_.EnviaComando(numeroSessao_, nome, comando, 0);
  DoLog("Sessão: " + rtl::IntToStr(numeroSessao_) + ", Resposta: " + resultado);
  if (resultado.empty())
    ErroIntegrador(comando_.Erro().empty() ? std::string("Sem resposta do Integrador") : comando_.Erro());
  // Drops a leading backslash and quote, two characters, which would otherwise stick to the first
  // field.
  if (resultado.rfind("\\\"", 0) == 0) resultado.erase(0, 2);
  std::size_t de = 0;
  for (;;) {
    // Empty fields are kept so that positions stay fixed: "a|b||" gives "a", "b", "" and "".
    const std::size_t barra = resultado.find('|', de);
    respostas_.push_back(resultado.substr(de, barra == std::string::npos ? std::string::npos : barra - de));
    if (barra == std::string::npos) break;
    de = barra + 1;
  }
  return resultado;
}

// Asks about an earlier session in a session of its own: ANumeroSessao travels as a parameter,
// while Enviar draws a new number for the exchange. Passing false avoids a second numeroSessao
// parameter. Any request being prepared is discarded.
std::string TVUZuDezerarezi::ConsultarNumeroSessaoIntegrador(int ANumeroSessao) {
  DoLog("ConsultarNumeroSessaoIntegrador( " + rtl::IntToStr(ANumeroSessao) + " )");
  Clear();
  NomeComponente = "ConsultaNumeroSessao";
  NomeMetodo = "numeroSessao";
  Parametros.push_back("numeroSessao=" + rtl::IntToStr(ANumeroSessao));
  return Enviar(false);
}

void TVUZuDezerarezi::DoLog(const std::string& linha) {
  // Masked once, before both outlets, so neither the handler nor the file receives the raw line.
  const std::string mascarada = MascararSegredosIntegrador(linha);
  bool tratado = false;
  if (OnGravarLog) OnGravarLog(mascarada, tratado);
  // A handler that sets tratado takes the line over and the file is skipped; a blank ArqLOG turns
  // the file off.
  if (tratado || rtl::Trim(ArqLOG).empty()) return;
  // Opened in append mode for each line and closed on return, so the file is not held open between
  // lines.
  std::ofstream f(rtl::MapWindowsPath(rtl::Trim(ArqLOG)), std::ios::binary | std::ios::app);
  if (!f) return;  // a log that cannot be written never stops the exchange
  f << rtl::Utf8ToWin1252(rtl::FormatDateTime("dd/mm/yy hh:nn:ss:zzz", rtl::Now()) + " - " + mascarada) << "\n";
}

}  // namespace edoc::frame
