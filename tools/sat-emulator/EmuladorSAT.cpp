// The emulated SAT device: commands, state folder, control file and device log.
#include "tools/sat-emulator/EmuladorSAT.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextLines.h"
#include "tools/sat-emulator/AssinadorSAT.h"
#include "tools/sat-emulator/CFeEmulado.h"
#include "tools/sat-emulator/RespostasSAT.h"
#include "tools/sat-emulator/XmlEmulador.h"

#ifndef LV_SAT_EMULADOR_SCHEMAS
#define LV_SAT_EMULADOR_SCHEMAS ""
#endif

namespace satemulador {

namespace rtl = platform::rtl;

// An unset variable and an empty one read the same, so either falls back to the default. The
// certificate has no default: left empty, it makes Assinador use the key in the state folder.
Configuracao Configuracao::DoAmbiente() {
  auto env = [](const char* nome) {
    const char* v = std::getenv(nome);
    return std::string(v != nullptr ? v : "");
  };
  Configuracao c;
  c.pastaEstado = env("LUMIVENDO_SAT_EMULADOR");
  // No separator is added here, so the root must already end with one.
  if (c.pastaEstado.empty()) c.pastaEstado = rtl::QuenrivosaRoot() + "SATEmulador";
  c.pastaSchemas = env("LUMIVENDO_SAT_EMULADOR_SCHEMAS");
  if (c.pastaSchemas.empty()) c.pastaSchemas = LV_SAT_EMULADOR_SCHEMAS;
  c.arquivoCertificado = env("LUMIVENDO_SAT_EMULADOR_CERTIFICADO");
  return c;
}

EmuladorSAT::EmuladorSAT(Configuracao configuracao) : config_(std::move(configuracao)) {}

namespace {

// Final parts of a return code. CodigoDe joins them to the command, so a sale that succeeds
// answers 06000, the value AplicarDocumento looks for.
constexpr int kSucesso = 0;
constexpr int kCodigoInvalido = 1;
constexpr int kSessaoExiste = 97;
constexpr int kOcupado = 98;
constexpr int kErroDesconhecido = 99;

// The loop variable must be unsigned: a signed byte above 127 would shift to a negative index.
// Byte 0xAF gives "af".
std::string Hex(std::string_view bytes) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (unsigned char c : bytes) {
    h += d[c >> 4];
    h += d[c & 15];
  }
  return h;
}

// Session 42 becomes "000042", the name of its file in sessoes. Six is a minimum width, so a
// longer number is not cut.
std::string Sessao6(int sessao) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06d", sessao);
  return buf;
}

// The device's state file: one "name=value" a line.
struct Estado {
  // Each entry takes one line of the file, so neither a name nor a value may hold a line break,
  // and a name may not hold '='.
  std::map<std::string, std::string> v;

  // A missing name reads as empty, so callers cannot tell absent from empty.
  std::string Texto(const std::string& k) const {
    const auto it = v.find(k);
    return it == v.end() ? std::string() : it->second;
  }
  // Missing or unreadable numbers count as 0, which is why nCFe, bloqueio and emCurso need no
  // initial value: 0 means nothing issued, not blocked and nothing pending.
  int Inteiro(const std::string& k) const { return rtl::StrToIntDef(Texto(k), 0); }
  void Definir(const std::string& k, const std::string& valor) { v[k] = valor; }
  void Definir(const std::string& k, int valor) { v[k] = std::to_string(valor); }
  bool Ativado() const { return Texto("ativado") == "1"; }
};

// One command under the state folder's lock.
class Execucao {
 public:
  // The order matters: the folder must exist before the lock file can be opened, the state is read
  // only under the lock, and an interrupted document is settled before the command sees the state.
  // flock waits while another command holds the folder.
  Execucao(const Configuracao& c, Comando comando, int sessao) : c_(c), comando_(comando), sessao_(sessao) {
    std::filesystem::create_directories(c_.pastaEstado + "/sessoes");
    // O_CLOEXEC keeps the descriptor out of programs started by this process; an inherited copy
    // would hold the lock after the command ended.
    trava_ = ::open((c_.pastaEstado + "/.trava").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (trava_ < 0 || ::flock(trava_, LOCK_EX) != 0) throw std::runtime_error("pasta do SAT não pôde ser travada");
    LerEstado();
    Recuperar();
  }
  ~Execucao() {
    if (trava_ >= 0) ::close(trava_);  // releases the lock
  }
  Execucao(const Execucao&) = delete;
  Execucao& operator=(const Execucao&) = delete;

  // Commands change this copy in memory; nothing reaches the disk until GravarEstado.
  Estado estado;

  std::string Caminho(const std::string& nome) const { return c_.pastaEstado + "/" + nome; }
  std::string CaminhoSessao(int sessao) const { return Caminho("sessoes/" + Sessao6(sessao)); }
  // Answers nullopt when no kept answer can be read, which callers take as a session not yet used.
  std::optional<std::string> Sessao(int sessao) const {
    std::string texto;
    if (!rtl::LoadFileBytes(CaminhoSessao(sessao), texto)) return std::nullopt;
    return texto;
  }
  // The whole state is rewritten each time, so a name erased from the map also leaves the file.
  void GravarEstado() {
    std::string texto;
    for (const auto& [k, valor] : estado.v) texto += k + "=" + valor + "\n";
    rtl::SaveFileAtomic(Caminho("estado"), texto, true);
  }
  // The answer kept for the session, unless one is kept already.
  void Registrar(int sessao, const std::string& resposta) {
    // The first answer wins: a repeated session neither replaces it nor moves ultimaSessao.
    if (Sessao(sessao)) return;
    rtl::SaveFileAtomic(CaminhoSessao(sessao), resposta, true);
    estado.Definir("ultimaSessao", sessao);
  }
  // One line appended to the device's log (owner-only); a line that cannot be written is lost.
  void Log(const std::string& linha) {
    const std::string texto = rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now()) + " " + linha + "\n";
    const int fd = ::open(Caminho("log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const ssize_t escrito = ::write(fd, texto.data(), texto.size());
    static_cast<void>(escrito);
    ::close(fd);
  }
  // The next line of the control file, taken out of it.
  std::string Controle() {
    // The control file works as a queue, one line per command. With "ocupada" and "perdida" in it,
    // this command gets "ocupada" and the next one "perdida". Blank lines at the front are
    // dropped, and an empty result means normal behaviour.
    std::string texto;
    if (!rtl::LoadFileBytes(Caminho("controle"), texto)) return {};
    std::vector<std::string> linhas = rtl::SplitLines(texto);
    while (!linhas.empty() && rtl::Trim(linhas.front()).empty()) linhas.erase(linhas.begin());
    if (linhas.empty()) return {};
    const std::string primeira = rtl::Trim(linhas.front());
    std::string resto;
    for (std::size_t i = 1; i < linhas.size(); ++i) resto += linhas[i] + "\n";
    // The line is taken out before it acts; otherwise a line that kills the process would kill the
    // next command too.
    rtl::SaveFileAtomic(Caminho("controle"), resto, true);
    return primeira;
  }
  AssinadorSAT Assinador() const {
    // Without a configured certificate the device uses certificado.pem in its state folder, and
    // the last argument tells Carregar that the file is the device's own.
    const bool proprio = c_.arquivoCertificado.empty();
    return AssinadorSAT::Carregar(proprio ? Caminho("certificado.pem") : c_.arquivoCertificado,
                                  "SAT " + estado.Texto("serie"), proprio);
  }
  // Carries the stored activation and association over for issuing; the emitter's name and address
  // and tpAmb keep the defaults of DadosSAT.
  DadosSAT Dados() const {
    DadosSAT d;
    d.cUF = estado.Inteiro("cUF");
    d.cnpjContribuinte = estado.Texto("cnpj");
    d.cnpjValue = estado.Texto("cnpjValue");
    d.signAC = estado.Texto("signAC");
    d.nserieSAT = estado.Inteiro("serie");
    d.pastaSchemas = c_.pastaSchemas;
    return d;
  }

  // "sessão|código|..." of this command.
  std::string Responder(int final, const std::vector<std::string>& campos = {}) const {
    // For a sale the text runs session, code, "0000", message and two empty fields, so the first
    // of campos lands at index 6. For commands without the error field it lands at index 5.
    // AplicarDocumento and CancelarUltimaVenda count on these positions.
    const int codigo = CodigoDe(comando_, final);
    std::string r = std::to_string(sessao_) + "|" + Codigo5(codigo);
    if (ComErro()) r += "|0000";
    r += "|" + MensagemRetorno(codigo) + "||";
    for (const std::string& c : campos) r += "|" + c;
    return r;
  }
  // A refusal of the content with a code of the official table.
  std::string Recusar(int codigoTabela, int versao) const {
    // The message comes from the table of the given layout version; a code missing there is quoted
    // by its number, such as "Código 1218".
    const auto& tabela = TabelaErros(c_.pastaSchemas, versao);
    const auto it = tabela.find(codigoTabela);
    const std::string mensagem = it != tabela.end() ? it->second : "Código " + std::to_string(codigoTabela);
    // A refused sale answers 06010 and a refused cancellation 07007; other commands get their
    // unknown error. Unlike Responder, this answer carries the 4-digit field whatever the command.
    const int final = comando_ == Comando::EnviarDadosVenda      ? 10
                      : comando_ == Comando::CancelarUltimaVenda ? 7
                                                                 : kErroDesconhecido;
    char erro[8];
    std::snprintf(erro, sizeof erro, "%04d", codigoTabela);
    return std::to_string(sessao_) + "|" + Codigo5(CodigoDe(comando_, final)) + "|" + erro + "|" + mensagem + "|||";
  }

 private:
  // The sale and cancellation answers carry the 4-digit error field.
  bool ComErro() const { return comando_ == Comando::EnviarDadosVenda || comando_ == Comando::CancelarUltimaVenda; }

  void LerEstado() {
    std::string texto;
    if (rtl::LoadFileBytes(Caminho("estado"), texto)) {
      for (const std::string& linha : rtl::SplitLines(texto)) {
        // Only the first '=' separates, so a value may contain more of them, as the padding of a
        // Base64 signature does. Lines without one are ignored.
        const std::size_t igual = linha.find('=');
        if (igual != std::string::npos) estado.v[linha.substr(0, igual)] = linha.substr(igual + 1);
      }
    }
    // A new folder gets a serial number here, and it is stored with the next GravarEstado.
    if (estado.Texto("serie").empty()) estado.Definir("serie", 900000001);
  }

  // A document command stopped between its numbering and its last write: the kept answer, when
  // there is one, is the command done; without it nothing happened.
  void Recuperar() {
    // emCurso is on disk only while a document is under way. If session 123 died before its answer
    // was kept, only the mark is cleared and the number stays free; if the answer exists, its
    // effects are applied again from its text. Since 0 means none, session 0 cannot be recovered.
    const int pendente = estado.Inteiro("emCurso");
    if (pendente == 0) return;
    if (std::optional<std::string> resposta = Sessao(pendente)) AplicarDocumento(pendente, *resposta);
    estado.v.erase("emCurso");
    GravarEstado();
  }

 public:
  // What a document answer changes: the numbering, the last sale, its cancellation.
  void AplicarDocumento(int sessao, const std::string& resposta) {
    std::vector<std::string> campos;
    std::stringstream ss(resposta);
    for (std::string campo; std::getline(ss, campo, '|');) campos.push_back(campo);
    // A refusal has fewer fields than an issued document, so it changes nothing here.
    if (campos.size() < 9) return;
    // The field is "CFe" followed by the 44-digit key, 47 characters in all.
    const std::string chave = campos[8].size() == 47 ? campos[8].substr(3) : "";
    if (chave.size() != 44) return;
    // Characters 32 to 37 of the key hold the document number: "000123" gives 123. Reading it from
    // the key instead of adding one makes it harmless to apply the same answer twice, as recovery
    // may do.
    estado.Definir("nCFe", rtl::StrToIntDef(chave.substr(31, 6), estado.Inteiro("nCFe")));
    estado.Definir("ultimoDocumento", chave);
    estado.Definir("dhUltimoCFe", campos[7]);
    // Set once, by the first document, and kept from then on.
    if (estado.Texto("primeiroDocumento").empty()) estado.Definir("primeiroDocumento", chave);
    // Only a sale moves ultimaVenda, which points to the kept answer that CancelarUltimaVenda will
    // read, and it clears the cancelled mark of the sale before it.
    if (campos[1] == "06000") {
      estado.Definir("ultimaVenda", sessao);
      estado.Definir("cancelada", 0);
    } else if (campos[1] == "07000") {
      // ultimaVenda stays as it is, so a second attempt still finds the sale and is refused as
      // already cancelled.
      estado.Definir("cancelada", 1);
    }
  }

 private:
  // Held by reference, so the configuration must outlive the command.
  const Configuracao& c_;
  Comando comando_;
  int sessao_;
  int trava_ = -1;
};

// The defaults suit an ordinary command, which passes {}: its code is checked, a used session is
// accepted and its answer is kept.
struct Opcoes {
  bool verificarCodigo = true;  // the activation code must be the device's
  bool documento = false;       // a sale or cancellation: a used session is refused
  bool registrar = true;        // the answer is kept for ConsultarNumeroSessao
  int versao = 8;               // layout whose table of errors a refusal quotes
};

// The layout version an application document declares (0.07 or else 0.08).
int VersaoDeclarada(std::string_view dados) {
  // This is a plain text search, so the attribute must be written exactly so, with double quotes;
  // anything else counts as 8.
  return dados.find("versaoDadosEnt=\"0.07\"") != std::string_view::npos ? 7 : 8;
}

// The salt must already be in the state, so activation defines "sal" before calling this.
std::string HashCodigo(const Estado& e, std::string_view codigo) {
  return Hex(Sha256(e.Texto("sal") + std::string(codigo)));
}

// Every field from the sixth on replaced by text that is no Base64.
std::string Corromper(const std::string& resposta) {
  // getline yields no last field when the text ends in '|', hence the padding to seven.
  // "1|08000|msg|||" splits into five fields, grows to seven and has its last two replaced, so
  // even a short answer comes out damaged.
  std::vector<std::string> campos;
  std::stringstream ss(resposta);
  for (std::string campo; std::getline(ss, campo, '|');) campos.push_back(campo);
  while (campos.size() < 7) campos.emplace_back();
  std::string r;
  for (std::size_t i = 0; i < campos.size(); ++i) {
    if (i > 0) r += "|";
    r += i >= 5 ? std::string("%%resposta corrompida%%") : campos[i];
  }
  return r;
}

using Corpo = std::function<std::string(Execucao&, const std::string& controle)>;

// Every command passes through here. The lock is held from the first line to the return, and the
// simulated failures and checks come before corpo. An answer given by one of them is logged but
// neither kept nor followed by a state write, so the session stays free for another try.
Resposta Executar(const Configuracao& c, Comando comando, int sessao, std::string_view codigo, Opcoes o,
                  const Corpo& corpo) {
  Execucao x(c, comando, sessao);
  const std::string controle = x.Controle();
  const std::string nome = "sessão " + std::to_string(sessao) + " comando " + Codigo5(CodigoDe(comando, 0)).substr(0, 2);
  auto concluir = [&](const std::string& texto) {
    // Logs only the text before the second '|', the session and code, as in "123|06000"; documents
    // and messages stay out.
    x.Log(nome + ": " + texto.substr(0, texto.find('|', texto.find('|') + 1)));
    return Resposta{texto, false};
  };

  if (controle == "ocupada") return concluir(x.Responder(kOcupado));
  // "codigo 6001" answers 06001 without running the command; an unreadable number becomes the
  // command's unknown error.
  if (controle.rfind("codigo ", 0) == 0) {
    const int pedido = rtl::StrToIntDef(rtl::Trim(controle.substr(7)), CodigoDe(comando, kErroDesconhecido));
    std::string r = std::to_string(sessao) + "|" + Codigo5(pedido);
    if (comando == Comando::EnviarDadosVenda || comando == Comando::CancelarUltimaVenda) r += "|0000";
    return concluir(r + "|" + MensagemRetorno(pedido) + "|||");
  }
  // "erro 1218" refuses with that code of the table, and an unreadable number counts as 1999.
  if (controle.rfind("erro ", 0) == 0) {
    return concluir(x.Recusar(rtl::StrToIntDef(rtl::Trim(controle.substr(5)), 1999), o.versao));
  }
  // Before activation there is no stored hash to compare with, so any code gets through and the
  // bodies that need an activated device check that themselves.
  if (o.verificarCodigo && x.estado.Ativado() && HashCodigo(x.estado, codigo) != x.estado.Texto("codigo"))
    return concluir(x.Responder(kCodigoInvalido));
  // Any kept answer blocks the number, even one of another command, since all sessions share one
  // folder. This stops a repeated call from issuing a second document; ConsultarNumeroSessao gives
  // the first answer.
  if (o.documento && x.Sessao(sessao)) return concluir(x.Responder(kSessaoExiste));

  // Read before the body runs, because Registrar overwrites it with this session.
  const int anterior = x.estado.Inteiro("ultimaSessao");
  std::string texto = corpo(x, controle);
  // Documents are kept by ConcluirDocumento instead. A document body that returns earlier, for
  // example because the device is blocked, therefore leaves its session unused.
  if (o.registrar && !o.documento) x.Registrar(sessao, texto);
  x.estado.Definir("dhUltima", rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now()));
  // For a document this single write stores the new numbering and removes the pending mark, both
  // changed only in memory until now.
  x.GravarEstado();
  // SIGKILL cannot be caught, so no destructor runs; the system closes the descriptor and frees
  // the lock. The work is already on disk and only the answer is lost.
  if (controle == "morrer apos-registro") std::raise(SIGKILL);
  concluir(texto);
  // The command has taken effect and its state is saved; the caller just gets no text.
  if (controle == "perdida") return Resposta{{}, true};
  if (controle == "malformada") return Resposta{Corromper(texto), false};
  // Hands back the answer of the session before this one. Without one, an answer is made up for
  // another number: 123456 gives 123457, and 999999 wraps round to 1.
  if (controle == "atrasada") {
    const std::optional<std::string> velha = anterior != 0 ? x.Sessao(anterior) : std::nullopt;
    return Resposta{velha ? *velha : std::to_string(sessao % 999999 + 1) + "|08000|SAT em operação.|||", false};
  }
  return Resposta{texto, false};
}

bool DocumentoRecusado(const DocumentoEmitido& d) { return d.erro != 0; }

}  // namespace

// Needs neither lock nor state, so it can answer when a command could not run. Session 123,
// command 6 and no detail give "123|06099|Erro desconhecido.|||".
std::string RespostaErroDesconhecido(int sessao, int comando, std::string_view detalhe) {
  return std::to_string(sessao) + "|" + Codigo5(comando * 1000 + kErroDesconhecido) + "|Erro desconhecido" +
         (detalhe.empty() ? std::string(".") : ": " + std::string(detalhe)) + "|||";
}

Resposta EmuladorSAT::AtivarSAT(int sessao, int subComando, std::string_view codigo, std::string_view CNPJ, int cUF) {
  Opcoes o;
  // The code given here is the one being set, so there is nothing to compare it with.
  o.verificarCodigo = false;
  return Executar(config_, Comando::AtivarSAT, sessao, codigo, o, [&](Execucao& x, const std::string&) {
    if (x.estado.Ativado()) return x.Responder(3);
    if (!CNPJValido(CNPJ) || cUF < 11 || cUF > 53 || rtl::Trim(codigo).empty()) return x.Responder(2);
    // The salt comes first because HashCodigo reads it from the state; in the other order the
    // stored hash would never match again.
    x.estado.Definir("sal", Hex(BytesAleatorios(16)));
    x.estado.Definir("codigo", HashCodigo(x.estado, codigo));
    x.estado.Definir("ativado", "1");
    x.estado.Definir("cnpj", std::string(CNPJ));
    x.estado.Definir("cUF", cUF);
    // If this throws, the activation is not saved, since Executar writes the state only after the
    // body returns.
    x.Assinador();  // the device's own key, made now when none is configured
    x.Log("ativado para o CNPJ " + std::string(CNPJ));
    // Subcommand 2 activates in the same way and differs only in its final code, 6 instead of 0.
    return x.Responder(subComando == 2 ? 6 : kSucesso);
  });
}

Resposta EmuladorSAT::AssociarAssinatura(int sessao, std::string_view codigo, std::string_view CNPJvalue,
                                         std::string_view assinaturaCNPJs) {
  return Executar(config_, Comando::AssociarAssinatura, sessao, codigo, {}, [&](Execucao& x, const std::string&) {
    if (!x.estado.Ativado()) return x.Responder(kErroDesconhecido);
    const std::string cnpjs(CNPJvalue);
    // The 28 digits are two CNPJs of 14, and the second must be the one the device was activated
    // for.
    if (cnpjs.size() != 28 || cnpjs.substr(14) != x.estado.Texto("cnpj")) return x.Responder(3);
    const std::string assinatura = rtl::Trim(assinaturaCNPJs);
    // A line break inside would split the value over two lines of the state file and lose its end
    // on reading.
    if (assinatura.empty() || assinatura.size() > 344 || assinatura.find('\n') != std::string::npos)
      return x.Responder(4);
    x.estado.Definir("cnpjValue", cnpjs);
    x.estado.Definir("signAC", assinatura);
    return x.Responder(kSucesso);
  });
}

Resposta EmuladorSAT::AtualizarSoftwareSAT(int sessao, std::string_view codigo) {
  return Executar(config_, Comando::AtualizarSoftwareSAT, sessao, codigo, {},
                  [&](Execucao& x, const std::string&) { return x.Responder(kSucesso); });
}

Resposta EmuladorSAT::BloquearSAT(int sessao, std::string_view codigo) {
  return Executar(config_, Comando::BloquearSAT, sessao, codigo, {}, [&](Execucao& x, const std::string&) {
    // Any value but 0 counts as blocked, and EstadoImpede then stops sales and cancellations with
    // 6.
    if (x.estado.Inteiro("bloqueio") != 0) return x.Responder(2);
    x.estado.Definir("bloqueio", 2);
    return x.Responder(kSucesso);
  });
}

Resposta EmuladorSAT::DesbloquearSAT(int sessao, std::string_view codigo) {
  return Executar(config_, Comando::DesbloquearSAT, sessao, codigo, {}, [&](Execucao& x, const std::string&) {
    const int bloqueio = x.estado.Inteiro("bloqueio");
    if (bloqueio == 0) return x.Responder(3);
    // Only the block of value 2, which BloquearSAT sets, can be lifted here; another value stays
    // and answers 2.
    if (bloqueio != 2) return x.Responder(2);
    x.estado.Definir("bloqueio", 0);
    return x.Responder(kSucesso);
  });
}

Resposta EmuladorSAT::ComunicarCertificadoICPBRASIL(int sessao, std::string_view codigo, std::string_view certificado) {
  return Executar(config_, Comando::ComunicarCertificadoICPBRASIL, sessao, codigo, {},
                  [&](Execucao& x, const std::string&) {
                    return x.Responder(rtl::Trim(certificado).empty() ? 2 : kSucesso);
                  });
}

Resposta EmuladorSAT::ConfigurarInterfaceDeRede(int sessao, std::string_view codigo,
                                                std::string_view dadosConfiguracao) {
  return Executar(config_, Comando::ConfigurarInterfaceDeRede, sessao, codigo, {}, [&](Execucao& x, const std::string&) {
    std::string erro;
    xml::Documento doc = xml::Ler(dadosConfiguracao, erro);
    // The node belongs to doc, which must stay alive while raiz is in use. Text that cannot be
    // parsed leaves raiz null and is refused like a wrong root.
    xmlNode* raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (raiz == nullptr || std::string(reinterpret_cast<const char*>(raiz->name)) != "config" ||
        xml::TextoFilho(raiz, "tipoInter").empty()) {
      x.Log("configuração de rede recusada");
      return x.Responder(2);
    }
    // The network's secrets stay in this file, readable by its owner only, and out of the log.
    rtl::SaveFileAtomic(x.Caminho("rede.xml"), std::string(dadosConfiguracao), true);
    x.estado.Definir("tipoLan", xml::TextoFilho(raiz, "tipoLan"));
    // Every field is written each time, so no address of an earlier configuration lingers in the
    // status answer.
    for (const char* campo : {"lanIP", "lanMask", "lanGW", "lanDNS1", "lanDNS2"})
      x.estado.Definir(campo, xml::TextoFilho(raiz, campo));
    x.Log("rede configurada: " + xml::TextoFilho(raiz, "tipoInter") + " " + xml::TextoFilho(raiz, "tipoLan"));
    return x.Responder(kSucesso);
  });
}

Resposta EmuladorSAT::ConsultarNumeroSessao(int sessao, std::string_view codigo, int cNumeroDeSessao) {
  Opcoes o;
  // Keeping this answer would use up the query's own session number and move ultimaSessao.
  o.registrar = false;
  return Executar(config_, Comando::ConsultarNumeroSessao, sessao, codigo, o, [&](Execucao& x, const std::string&) {
    // The text goes back exactly as kept, with the session and code of the original command; only
    // a session not found gets a code of this query.
    if (std::optional<std::string> r = x.Sessao(cNumeroDeSessao)) return *r;
    return x.Responder(3);
  });
}

Resposta EmuladorSAT::ConsultarSAT(int sessao) {
  Opcoes o;
  o.verificarCodigo = false;
  o.registrar = false;
  return Executar(config_, Comando::ConsultarSAT, sessao, "", o,
                  [&](Execucao& x, const std::string&) { return x.Responder(kSucesso); });
}

Resposta EmuladorSAT::ConsultarStatusOperacional(int sessao, std::string_view codigo) {
  Opcoes o;
  o.registrar = false;
  return Executar(config_, Comando::ConsultarStatusOperacional, sessao, codigo, o,
                  [&](Execucao& x, const std::string& controle) {
                    const Estado& e = x.estado;
                    std::string inicio, fim;
                    // Before activation the dates stay empty, and the signer is not loaded, which
                    // could otherwise create the key too early.
                    if (e.Ativado()) {
                      // The certificate's dates as the devices write them: AAAAMMDD.
                      const AssinadorSAT a = x.Assinador();
                      inicio = a.InicioValidade().substr(0, 8);
                      fim = a.FimValidade().substr(0, 8);
                    }
                    std::string lan = e.Texto("tipoLan").empty() ? "DHCP" : e.Texto("tipoLan");
                    // "tipoLan X" changes this one answer and leaves the stored configuration
                    // alone.
                    if (controle.rfind("tipoLan ", 0) == 0) lan = controle.substr(8);
                    char serie[16];
                    std::snprintf(serie, sizeof serie, "%09d", e.Inteiro("serie"));
                    // Callers read these values by position, so an empty one must keep its place
                    // and none may be reordered. The memory used is made up from the numbering: 25
                    // documents show as "100 KB".
                    return x.Responder(kSucesso, {serie, lan,
                                                  e.Texto("lanIP").empty() ? "192.168.0.50" : e.Texto("lanIP"),
                                                  "02:53:41:54:00:01", e.Texto("lanMask"), e.Texto("lanGW"),
                                                  e.Texto("lanDNS1"), e.Texto("lanDNS2"), "CONECTADO", "ALTO", "4 GB",
                                                  std::to_string(e.Inteiro("nCFe") * 4) + " KB",
                                                  rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now()), "01.00.00",
                                                  "00.08", e.Texto("ultimoDocumento"), e.Texto("primeiroDocumento"),
                                                  e.Texto("ultimoDocumento"), e.Texto("dhUltimoCFe"),
                                                  e.Texto("dhUltima"), inicio, fim,
                                                  std::to_string(e.Inteiro("bloqueio"))});
                  });
}

Resposta EmuladorSAT::ExtrairLogs(int sessao, std::string_view codigo) {
  Opcoes o;
  o.registrar = false;
  return Executar(config_, Comando::ExtrairLogs, sessao, codigo, o, [&](Execucao& x, const std::string&) {
    std::string log;
    // The line for this command is written after the body, so the extract ends before it. Base64
    // is needed because log lines contain '|' and line breaks, which would break the answer into
    // wrong fields.
    rtl::LoadFileBytes(x.Caminho("log"), log);
    return x.Responder(kSucesso, {Base64(log)});
  });
}

namespace {

// The checks every document command makes before its content.
std::optional<std::string> EstadoImpede(Execucao& x) {
  // The first condition that fails decides, so a blocked device without an association answers 3,
  // not 6. No number is taken and no mark is set yet.
  if (!x.estado.Ativado()) return x.Responder(2);
  if (x.estado.Texto("signAC").empty()) return x.Responder(3);
  if (x.estado.Inteiro("bloqueio") != 0) return x.Responder(6);
  return std::nullopt;
}

// The answer of a sale or cancellation, kept under its session: that is the moment the document
// happened; the numbering follows it, and the command is no longer pending.
std::string ConcluirDocumento(Execucao& x, int sessao, const DocumentoEmitido& d, const char* rotulo, int versao) {
  std::string resposta;
  if (DocumentoRecusado(d)) {
    // The detailed reason goes only to the log; the caller gets the text of the table.
    x.Log(std::string(rotulo) + " (" + std::to_string(d.erro) + "): " + d.detalhe);
    resposta = x.Recusar(d.erro, versao);
  } else {
    resposta =
        x.Responder(kSucesso, {Base64(d.xml), d.timestamp, "CFe" + d.chave, d.vCFe, d.cpfCnpj, d.assinaturaQRCODE});
  }
  // The answer must reach the disk before the numbering changes. If the process dies after this
  // line, the stored state still has emCurso and Recuperar completes the rest from the kept
  // answer. Refusals are kept as well, so their session is used up, but they take no number.
  x.Registrar(sessao, resposta);
  if (!DocumentoRecusado(d)) x.AplicarDocumento(sessao, resposta);
  x.estado.v.erase("emCurso");
  return resposta;
}

}  // namespace

Resposta EmuladorSAT::EnviarDadosVenda(int sessao, std::string_view codigo, std::string_view dadosVenda) {
  Opcoes o;
  o.documento = true;
  o.versao = VersaoDeclarada(dadosVenda);
  return Executar(config_, Comando::EnviarDadosVenda, sessao, codigo, o, [&](Execucao& x, const std::string& controle) {
    if (std::optional<std::string> r = EstadoImpede(x)) return *r;
    // The number is only proposed here; it is stored when the answer is applied. With nCFe at 41,
    // a sale that is refused or interrupted before its answer is kept leaves 41, and the next one
    // tries 42 again.
    const int nCFe = x.estado.Inteiro("nCFe") + 1;
    x.estado.Definir("emCurso", sessao);
    // The mark must be on disk before issuing starts, or a crash would leave recovery nothing to
    // go by.
    x.GravarEstado();
    if (controle == "morrer apos-numeracao") std::raise(SIGKILL);
    const DocumentoEmitido d = EmitirVenda(dadosVenda, x.Dados(), nCFe, rtl::Now(), x.Assinador());
    return ConcluirDocumento(x, sessao, d, "venda recusada", o.versao);
  });
}

Resposta EmuladorSAT::CancelarUltimaVenda(int sessao, std::string_view codigo, std::string_view chave,
                                          std::string_view dadosCancelamento) {
  Opcoes o;
  o.documento = true;
  return Executar(config_, Comando::CancelarUltimaVenda, sessao, codigo, o, [&](Execucao& x, const std::string&) {
    if (std::optional<std::string> r = EstadoImpede(x)) return *r;
    const std::optional<std::string> venda = x.Sessao(x.estado.Inteiro("ultimaVenda"));
    std::vector<std::string> campos;
    if (venda) {
      std::stringstream ss(*venda);
      for (std::string campo; std::getline(ss, campo, '|');) campos.push_back(campo);
    }
    // A missing sale leaves campos too short. The key must come with its "CFe" prefix, as the
    // sale's answer gave it.
    if (campos.size() < 9 || std::string(chave) != campos[8]) return x.Responder(2);
    // This return comes before ConcluirDocumento, so the refusal is not kept and the session stays
    // free.
    if (x.estado.Texto("cancelada") == "1") return x.Recusar(1218, 8);
    // The kept answer holds the sale as the device returned it.
    std::string xmlVenda;
    if (!DecodificarBase64(campos[6], xmlVenda)) return x.Responder(kErroDesconhecido);
    // A cancellation is a document of its own and takes the next number of the same sequence as
    // the sales.
    const int nCFe = x.estado.Inteiro("nCFe") + 1;
    x.estado.Definir("emCurso", sessao);
    x.GravarEstado();
    const DocumentoEmitido d =
        CancelarVenda(dadosCancelamento, xmlVenda, campos[8].substr(3), x.Dados(), nCFe, rtl::Now(), x.Assinador());
    return ConcluirDocumento(x, sessao, d, "cancelamento recusado", 8);
  });
}

Resposta EmuladorSAT::TesteFimAFim(int sessao, std::string_view codigo, std::string_view dadosVenda) {
  Opcoes o;
  o.versao = VersaoDeclarada(dadosVenda);
  return Executar(config_, Comando::TesteFimAFim, sessao, codigo, o, [&](Execucao& x, const std::string&) {
    if (!x.estado.Ativado()) return x.Responder(2);
    // The number is used for the test document but not stored, so the next sale receives the same
    // one. Neither the association nor a block is checked here.
    const int nCFe = x.estado.Inteiro("nCFe") + 1;
    const DocumentoEmitido d = EmitirVenda(dadosVenda, x.Dados(), nCFe, rtl::Now(), x.Assinador());
    if (DocumentoRecusado(d)) {
      x.Log("teste recusado (" + std::to_string(d.erro) + "): " + d.detalhe);
      return x.Recusar(d.erro, o.versao);
    }
    // Put together by hand because the test document follows the message without the 4-digit
    // field, and the number used takes the place of the total.
    return std::to_string(sessao) + "|09000|" + MensagemRetorno(9000) + "|||" + Base64(d.xml) + "|" + d.timestamp +
           "|" + std::to_string(nCFe) + "|CFe" + d.chave;
  });
}

Resposta EmuladorSAT::TrocarCodigoDeAtivacao(int sessao, std::string_view codigoDeAtivacaoOuEmergencia, int opcao,
                                             std::string_view novoCodigo, std::string_view confNovoCodigo) {
  return Executar(config_, Comando::TrocarCodigoDeAtivacao, sessao, codigoDeAtivacaoOuEmergencia, {},
                  [&](Execucao& x, const std::string&) {
                    if (!x.estado.Ativado()) return x.Responder(kErroDesconhecido);
                    if (opcao != 1 && opcao != 2) return x.Responder(kErroDesconhecido);
                    if (novoCodigo != confNovoCodigo || rtl::Trim(novoCodigo).empty()) return x.Responder(2);
                    // Executar has already checked the current code. The salt from activation is
                    // reused, and from the next command on only the new code matches.
                    x.estado.Definir("codigo", HashCodigo(x.estado, novoCodigo));
                    x.Log("código de ativação trocado");
                    return x.Responder(kSucesso);
                  });
}

}  // namespace satemulador
