// A stand-in for a TEF manager library, for tests and the demo: it answers each transaction as its
// script says (see platform/devices/TVUDaTEFDRoteiro.h), asking its host for the menus, fields,
// waits, messages and QR codes of the script, and keeps the script's journal. The script and the
// journal are the settings ArqRoteiro and ArqDiario given to TEFIniciar.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/TVUDaTEFDBiblioteca.h"
#include "platform/devices/TVUDaTEFDRoteiro.h"

namespace {

namespace dev = platform::devices;

// The host's screens, through its functions.
class InteracaoHost : public dev::TTEFInteracao {
 public:
  explicit InteracaoHost(const TTEFHost& host) : host_(host) {}

  bool Aguarda(const std::string& fase, int segundosRestantes) override {
    // Without the function the answer is false, and from the host only exactly 1 counts as true.
    return host_.Aguarda != nullptr && host_.Aguarda(host_.contexto, fase.c_str(), segundosRestantes) == 1;
  }
  void Mensagem(const std::string& texto) override {
    if (host_.Mensagem != nullptr) host_.Mensagem(host_.contexto, texto.c_str());
  }
  int Menu(const dev::TTEFPasso& passo, bool& voltar) override {
    // A host with no menu function gets the script's own choice, and voltar keeps the caller's
    // value.
    if (host_.Menu == nullptr) return passo.escolha;
    std::vector<const char*> opcoes;
    // The array only borrows the text of passo.opcoes, so its pointers serve for this call and no
    // longer.
    for (const auto& o : passo.opcoes) opcoes.push_back(o.c_str());
    int v = 0;
    int r = host_.Menu(host_.contexto, passo.texto.c_str(), opcoes.data(), static_cast<int>(opcoes.size()), passo.escolha, &v);
    voltar = v == 1;
    return r;
  }
  bool Campo(const dev::TTEFPasso& passo, std::string& valor, bool& voltar) override {
    if (host_.Campo == nullptr) return true;
    std::vector<char> buf(4096, '\0');
    // At most 4095 bytes are copied, so the zero fill always leaves a terminator: a value of 5000
    // bytes reaches the host cut to 4095.
    valor.copy(buf.data(), std::min(valor.size(), buf.size() - 1));
    int v = 0;
    int r = host_.Campo(host_.contexto, passo.texto.c_str(), passo.minimo, passo.maximo, passo.tipoCampo.c_str(),
                        buf.data(), static_cast<int>(buf.size()), &v);
    voltar = v == 1;
    // voltar is already set here, so the caller learns of a step back even when the field is
    // refused; valor changes only on 1.
    if (r != 1) return false;
    valor = buf.data();
    return true;
  }
  void QRCode(const std::string& dados) override {
    if (host_.QRCode != nullptr) host_.QRCode(host_.contexto, dados.c_str());
  }

 private:
  // A reference to the caller's struct, not a copy: the object must not outlive the TEFTransacao
  // call that builds it.
  const TTEFHost& host_;
};

// What the opaque handle points to. gerenciador is null until TEFIniciar succeeds, and the two
// strings own the text whose pointers are handed to the host.
struct Sessao {
  std::unique_ptr<dev::TTEFGerenciadorRoteiro> gerenciador;
  std::string resposta, erro;
};

// Looks for a line starting with nome and "="; the first match wins and a missing name gives "".
// In "ArqRoteiro=a.txt\nArqDiario=b.txt", asking for ArqDiario skips the first line, which ends at
// 16, and returns the second from its position 10, "b.txt".
std::string Valor(const std::string& configuracao, const std::string& nome) {
  std::size_t inicio = 0;
  while (inicio < configuracao.size()) {
    std::size_t fim = configuracao.find('\n', inicio);
    if (fim == std::string::npos) fim = configuracao.size();
    std::string linha = configuracao.substr(inicio, fim - inicio);
    if (linha.rfind(nome + "=", 0) == 0) return linha.substr(nome.size() + 1);
    inicio = fim + 1;
  }
  return "";
}

Sessao& De(void* h) { return *static_cast<Sessao*>(h); }

}  // namespace

extern "C" {

// The caller owns the session and gives it back through TEFDestruir.
__attribute__((visibility("default"))) void* TEFCriar() { return new Sessao(); }

__attribute__((visibility("default"))) void TEFDestruir(void* h) { delete static_cast<Sessao*>(h); }

__attribute__((visibility("default"))) int TEFIniciar(void* h, const char* configuracao) {
  Sessao& s = De(h);
  const std::string c = configuracao != nullptr ? configuracao : "";
  // An exception must not cross the C interface, so it becomes a return of 0 with its message kept
  // for TEFUltimoErro.
  try {
    s.gerenciador = std::make_unique<dev::TTEFGerenciadorRoteiro>(dev::TTEFRoteiro::LeArquivo(Valor(c, "ArqRoteiro")),
                                                                  Valor(c, "ArqDiario"));
    return 1;
  } catch (const std::exception& e) {
    // A failed start also drops the manager of an earlier one, so later calls report that it is
    // not initialised instead of playing the old script.
    s.gerenciador.reset();
    s.erro = e.what();
    return 0;
  }
}

__attribute__((visibility("default"))) int TEFTransacao(void* h, const char* requisicao, const TTEFHost* host) {
  Sessao& s = De(h);
  // Cleared first so that a failed transaction can't leave the previous response to be read as its
  // own.
  s.resposta.clear();
  if (!s.gerenciador || host == nullptr) {
    s.erro = "Gerenciador Padrão não inicializado";
    return 0;
  }
  try {
    dev::TVUDaTEFDArquivo req;
    if (!req.Carrega(requisicao != nullptr ? requisicao : "")) {
      s.erro = "Requisição TEF incompleta";
      return 0;
    }
    InteracaoHost interacao(*host);
    const dev::TTEFBloco* bloco = nullptr;
    auto resp = s.gerenciador->Responde(req, interacao, &bloco);
    if (!resp) {
      // With no response, the block that was played picks the message: SemStatus means the manager
      // is not active, and any other outcome, or no block, counts as a timeout.
      s.erro = bloco != nullptr && bloco->desfecho == dev::TTEFBloco::Desfecho::SemStatus
                   ? "Gerenciador Padrão não está ativo"
                   : "Tempo esgotado aguardando a resposta do Gerenciador Padrão";
      return 0;
    }
    // Kept in the session because resp ends with this call, while the host reads the text
    // afterwards.
    s.resposta = resp->Texto();
    return 1;
  } catch (const std::exception& e) {
    s.erro = e.what();
    return 0;
  }
}

__attribute__((visibility("default"))) int TEFFinalizar(void* h, const char* finalizacao, const char* nsu,
                                                        const char* rede, int confirma) {
  Sessao& s = De(h);
  if (!s.gerenciador) {
    s.erro = "Gerenciador Padrão não inicializado";
    return 0;
  }
  try {
    // Null arguments become empty text, and any confirma other than 1 undoes rather than confirms.
    s.gerenciador->Finaliza(finalizacao != nullptr ? finalizacao : "", nsu != nullptr ? nsu : "",
                            rede != nullptr ? rede : "", confirma == 1);
    return 1;
  } catch (const std::exception& e) {
    s.erro = e.what();
    return 0;
  }
}

// The pointer belongs to the session: copy the text before the next TEFTransacao or TEFDestruir.
__attribute__((visibility("default"))) const char* TEFUltimaResposta(void* h) { return De(h).resposta.c_str(); }

// Meaningful only after a call returned 0, since success does not clear the earlier message.
__attribute__((visibility("default"))) const char* TEFUltimoErro(void* h) { return De(h).erro.c_str(); }
}
