// A stand-in for the state's Integrador, for tests and the demo: it watches its input folder for
// XML command files, takes each one and writes the answer into its output folder, atomically
// (temporary file + rename) unless told to misbehave.
//
//   integrador --entrada DIR --saida DIR [--estado DIR] [--atraso MS] [--espera-tomar MS]
//              [--sem-resposta] [--perder METODO] [--outra-sessao METODO] [--malformada]
//              [--escrita-lenta MS] [--guardar DIR] [--intervalo MS] [--recusar METODO[:IDFILA]]
//              [--livro ARQUIVO]
//
// --estado: the state folder of the emulated SAT device, whose core answers the "MF-e" component
// (the emulator's library may work on the same folder; certificate and schemas come from the
// emulator's environment variables); --atraso: wait before answering; --espera-tomar: leave each
// command in the input folder that long before taking it; --sem-resposta: take commands, never
// answer; --perder: the next command of that method is done but never answered; --outra-sessao:
// the MF-e answer to the next command of that method carries another session number;
// --malformada: answers are cut short (not well-formed); --escrita-lenta: the answer is written in
// place in two halves with this pause between them; --guardar: keep a copy of every command taken;
// --recusar: the validator refuses that method (EnviarPagamento, VerificarStatusValidador,
// EnviarStatusPagamento, RespostaFiscal), for every payment or only for that queue id, with its
// "not complete" answer; --livro: the validator's book of payments, one line appended per event
// ("pagamento ID VALOR" when a payment is registered and charged on the POS, "status ID NSU VALOR"
// when its card data is reported, "fiscal ID NSU CHAVE" when it is tied to a document), so that a
// test can count the charges of a sale. The per-method options may be repeated. Ends on SIGTERM/SIGINT.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "tools/integrador/MFe.h"

namespace fs = std::filesystem;

namespace {

std::atomic<bool> parar{false};

void AoSinal(int) { parar = true; }

struct Opcoes {
  fs::path entrada;
  fs::path saida;
  fs::path guardar;
  fs::path estado;
  fs::path livro;
  std::multiset<std::string> perder;
  std::multiset<std::string> outraSessao;
  int atrasoMs = 0;
  int esperaTomarMs = 0;
  int escritaLentaMs = 0;
  int intervaloMs = 20;
  bool semResposta = false;
  bool malformada = false;
  std::vector<std::pair<std::string, std::string>> recusas;  // method, queue id ("" for every one)
};

struct Comando {
  std::string arquivo;
  long long identificador = 0;
  std::string componente;
  std::string metodo;
  std::vector<std::pair<std::string, std::string>> construtor;
  std::vector<std::pair<std::string, std::string>> parametros;

  std::string Parametro(const std::string& nome) const {
    for (const auto& [n, v] : parametros)
      if (n == nome) return v;
    return {};
  }
};

struct Resposta {
  std::string codigo = "AP";
  std::string valor = "Arquivo processado";
  std::string corpo;  // content of Resposta
  std::string erro;   // text of the Erro group, for code "EE"
  bool nula = false;  // done, never answered
};

long long AgoraMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}


std::string Elemento(const std::string& nome, const std::string& valor) {
  return "<" + nome + ">" + platform::rtl::EscaparXml(valor) + "</" + nome + ">";
}

std::string TextoDe(xmlNodePtr n) {
  xmlChar* c = xmlNodeGetContent(n);
  std::string r = c ? reinterpret_cast<const char*>(c) : "";
  xmlFree(c);
  return r;
}

std::string AtributoDe(xmlNodePtr n, const char* nome) {
  xmlChar* c = xmlGetProp(n, reinterpret_cast<const xmlChar*>(nome));
  std::string r = c ? reinterpret_cast<const char*>(c) : "";
  xmlFree(c);
  return r;
}

xmlNodePtr Filho(xmlNodePtr n, const char* nome) {
  for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, reinterpret_cast<const xmlChar*>(nome)) == 0) return c;
  return nullptr;
}

std::vector<std::pair<std::string, std::string>> LerParametros(xmlNodePtr parametros) {
  std::vector<std::pair<std::string, std::string>> r;
  for (xmlNodePtr p = parametros ? parametros->children : nullptr; p; p = p->next) {
    if (p->type != XML_ELEMENT_NODE || xmlStrcmp(p->name, reinterpret_cast<const xmlChar*>("Parametro")) != 0)
      continue;
    xmlNodePtr nome = Filho(p, "Nome");
    xmlNodePtr valor = Filho(p, "Valor");
    r.emplace_back(nome ? TextoDe(nome) : "", valor ? TextoDe(valor) : "");
  }
  return r;
}

// False when the file is not a command document.
bool LerComando(const std::string& bytes, Comando& cmd) {
  const char* codificacao = platform::rtl::IsValidUtf8(bytes) ? "UTF-8" : "WINDOWS-1252";
  xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, codificacao,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return false;
  bool ok = false;
  xmlNodePtr raiz = xmlDocGetRootElement(doc);
  if (raiz && xmlStrcmp(raiz->name, reinterpret_cast<const xmlChar*>("Integrador")) == 0) {
    xmlNodePtr valor = Filho(Filho(raiz, "Identificador"), "Valor");
    xmlNodePtr componente = Filho(raiz, "Componente");
    xmlNodePtr metodo = Filho(componente, "Metodo");
    if (valor && componente && metodo) {
      try {
        cmd.identificador = std::stoll(TextoDe(valor));
        cmd.componente = AtributoDe(componente, "Nome");
        cmd.metodo = AtributoDe(metodo, "Nome");
        cmd.construtor = LerParametros(Filho(Filho(metodo, "Construtor"), "Parametros"));
        cmd.parametros = LerParametros(Filho(metodo, "Parametros"));
        ok = true;
      } catch (const std::exception&) {
        ok = false;
      }
    }
  }
  xmlFreeDoc(doc);
  return ok;
}

// Takes one occurrence of the name out of the set; true when there was one.
bool Tirar(std::multiset<std::string>& nomes, const std::string& nome) {
  const auto it = nomes.find(nome);
  if (it == nomes.end()) return false;
  nomes.erase(it);
  return true;
}

// The payment validator, the session query and, with a state folder, the MF-e; other components
// (the NFC-e services) get their own entries in the same table.
class Integrador {
 public:
  explicit Integrador(Opcoes& o) : opcoes_(o) {
    if (!o.estado.empty()) {
      satemulador::Configuracao dispositivo = satemulador::Configuracao::DoAmbiente();
      dispositivo.pastaEstado = o.estado.string();
      mfe_ = std::make_unique<integrador::MFe>(dispositivo);
      for (const std::string& m : integrador::MFe::Metodos())
        tratadores_["MF-e/" + m] = [this, m](const Comando& c) { return MFe(m, c); };
    }
    tratadores_["VFP-e/EnviarPagamento"] = [this](const Comando& c) { return EnviarPagamento(c); };
    tratadores_["VFP-e/EnviarStatusPagamento"] = [this](const Comando& c) { return EnviarStatusPagamento(c); };
    tratadores_["VFP-e/VerificarStatusValidador"] = [this](const Comando& c) { return VerificarStatus(c); };
    tratadores_["VFP-e/RespostaFiscal"] = [this](const Comando& c) { return RespostaFiscal(c); };
    tratadores_["ConsultaNumeroSessao/numeroSessao"] = [this](const Comando& c) { return ConsultaSessao(c); };
  }

  // The answer document; nothing for a command done but not to be answered.
  std::optional<std::string> Responder(const Comando& c) {
    Resposta r;
    auto it = tratadores_.find(c.componente + "/" + c.metodo);
    if (it == tratadores_.end()) r = Erro("Metodo nao suportado: " + c.componente + "/" + c.metodo);
    else r = it->second(c);
    sessoes_[c.identificador] = c.componente + "/" + c.metodo;
    if (Tirar(opcoes_.perder, c.metodo) || r.nula) return std::nullopt;

    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Integrador><Identificador>" +
                      Elemento("Valor", std::to_string(c.identificador)) + "</Identificador><Componente Nome=\"" +
                      platform::rtl::EscaparXml(c.componente) + "\"><Metodo Nome=\"" + platform::rtl::EscaparXml(c.metodo) + "\"><IntegradorResposta>" +
                      Elemento("Codigo", r.codigo) + Elemento("Valor", r.valor) + "</IntegradorResposta>";
    if (!r.erro.empty()) xml += "<Erro>" + Elemento("Valor", r.erro) + "</Erro>";
    else xml += "<Resposta>" + r.corpo + "</Resposta>";
    xml += "</Metodo></Componente></Integrador>";
    return xml;
  }

 private:
  static Resposta Erro(const std::string& texto) {
    Resposta r;
    r.codigo = "EE";
    r.valor = "Erro";
    r.erro = texto;
    return r;
  }

  static std::string Chave(const Comando& c) {
    for (const auto& [n, v] : c.construtor)
      if (n == "chaveAcessoValidador") return v;
    return {};
  }

  bool Recusa(const Comando& c) const {
    for (const auto& [metodo, fila] : opcoes_.recusas)
      if (metodo == c.metodo && (fila.empty() || fila == c.Parametro("idFila"))) return true;
    return false;
  }

  Resposta EnviarPagamento(const Comando& c) {
    if (Chave(c).empty()) return Erro("Chave de acesso do validador nao informada");
    if (Recusa(c)) {
      Resposta r;
      r.corpo = Elemento("IDPagamento", "0") + Elemento("Mensagem", "Payment not complete");
      return r;
    }
    const int id = ++ultimoPagamento_;
    valores_[id] = c.Parametro("ValorTotalVenda");
    Anota("pagamento " + std::to_string(id) + " " + valores_[id]);
    Resposta r;
    r.corpo = Elemento("IDPagamento", std::to_string(id)) + Elemento("Mensagem", "Pagamento registrado") +
              Elemento("StatusPagamento", "Aguardando POS");
    return r;
  }

  Resposta EnviarStatusPagamento(const Comando& c) {
    if (Chave(c).empty()) return Erro("Chave de acesso do validador nao informada");
    Resposta r;
    const std::string fila = c.Parametro("idFila");
    if (Recusa(c)) {
      r.corpo = Elemento("retorno", "Payment not complete");
      return r;
    }
    // A card paid through TEF is announced by its status, under the terminal's own number.
    if (!valores_.count(Numero(fila))) valores_[Numero(fila)] = c.Parametro("ValorPagamento");
    Anota("status " + fila + " " + c.Parametro("CodigoPagamento") + " " + c.Parametro("ValorPagamento"));
    r.corpo = Elemento("retorno", "Status registrado para o pagamento " + fila);
    return r;
  }

  Resposta VerificarStatus(const Comando& c) {
    if (Chave(c).empty()) return Erro("Chave de acesso do validador nao informada");
    const std::string fila = c.Parametro("idFila");
    auto it = valores_.find(Numero(fila));
    Resposta r;
    if (it == valores_.end() || Recusa(c)) {
      r.corpo = Elemento("CodigoAutorizacao", "Transaction not complete") + Elemento("idFila", fila);
      return r;
    }
    r.corpo = Elemento("CodigoAutorizacao", "A" + std::to_string(100000 + it->first)) + Elemento("Bin", "411111") +
              Elemento("DonoCartao", "CLIENTE TESTE") + Elemento("DataExpiracao", "12/30") +
              Elemento("InstituicaoFinanceira", "REDE TESTE") + Elemento("Parcelas", "1") +
              Elemento("UltimosQuatroDigitos", "1234") + Elemento("CodigoPagamento", "NSU" + fila) +
              Elemento("ValorPagamento", it->second.empty() ? "0.00" : it->second) + Elemento("idFila", fila) +
              Elemento("Tipo", "CREDITO");
    return r;
  }

  Resposta RespostaFiscal(const Comando& c) {
    if (Chave(c).empty()) return Erro("Chave de acesso do validador nao informada");
    Resposta r;
    if (Recusa(c)) {
      r.corpo = Elemento("retorno", "Fiscal answer not complete");
      return r;
    }
    r.corpo = Elemento("retorno", std::to_string(++ultimaRespostaFiscal_));
    Anota("fiscal " + c.Parametro("idFila") + " " + c.Parametro("Nsu") + " " + c.Parametro("ChaveAcesso"));
    return r;
  }

  // The device's "|" text as the result; under another session number when asked.
  Resposta MFe(const std::string& metodo, const Comando& c) {
    satemulador::Resposta dispositivo = mfe_->Executar(metodo, c.parametros);
    Resposta r;
    r.nula = dispositivo.nula;
    std::string texto = dispositivo.texto;
    if (Tirar(opcoes_.outraSessao, metodo)) {
      const std::size_t barra = texto.find('|');
      const long long sessao = std::atoll(texto.substr(0, barra).c_str());
      texto = std::to_string(sessao % 999999 + 1) + (barra == std::string::npos ? "" : texto.substr(barra));
    }
    r.corpo = Elemento("retorno", texto);
    return r;
  }

  Resposta ConsultaSessao(const Comando& c) {
    const std::string n = c.Parametro("numeroSessao");
    auto it = sessoes_.find(Numero(n));
    Resposta r;
    r.corpo = Elemento("retorno", it == sessoes_.end() ? "Sessao " + n + " nao encontrada"
                                                       : "Sessao " + n + " processada: " + it->second);
    return r;
  }

  void Anota(const std::string& linha) const {
    if (opcoes_.livro.empty()) return;
    std::ofstream(opcoes_.livro, std::ios::binary | std::ios::app) << linha << "\n";
  }

  static int Numero(const std::string& s) {
    try {
      return std::stoi(s);
    } catch (const std::exception&) {
      return -1;
    }
  }

  Opcoes& opcoes_;
  std::unique_ptr<integrador::MFe> mfe_;
  std::map<std::string, std::function<Resposta(const Comando&)>> tratadores_;
  std::map<long long, std::string> sessoes_;
  std::map<int, std::string> valores_;
  int ultimoPagamento_ = 0;
  int ultimaRespostaFiscal_ = 0;
};

struct Pendente {
  long long quando = 0;
  std::string nome;
  std::string texto;
};

void Escrever(const Opcoes& o, const Pendente& p) {
  const fs::path destino = o.saida / p.nome;
  std::string texto = p.texto;
  if (o.malformada) texto = texto.substr(0, texto.rfind("</Metodo>"));
  if (o.escritaLentaMs > 0) {
    const std::size_t meio = texto.size() / 2;
    {
      std::ofstream f(destino, std::ios::binary | std::ios::trunc);
      f << texto.substr(0, meio);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(o.escritaLentaMs));
    std::ofstream f(destino, std::ios::binary | std::ios::app);
    f << texto.substr(meio);
    return;
  }
  try {
    platform::rtl::SaveFileAtomic(destino.string(), texto);
  } catch (const std::exception& e) {
    std::cerr << "integrador: " << e.what() << "\n";
  }
}

bool LerArgumentos(int argc, char** argv, Opcoes& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto valor = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    auto numero = [&]() { return std::stoi(valor()); };
    try {
      if (a == "--entrada") o.entrada = valor();
      else if (a == "--saida") o.saida = valor();
      else if (a == "--guardar") o.guardar = valor();
      else if (a == "--estado") o.estado = valor();
      else if (a == "--livro") o.livro = valor();
      else if (a == "--perder") o.perder.insert(valor());
      else if (a == "--outra-sessao") o.outraSessao.insert(valor());
      else if (a == "--atraso") o.atrasoMs = numero();
      else if (a == "--espera-tomar") o.esperaTomarMs = numero();
      else if (a == "--escrita-lenta") o.escritaLentaMs = numero();
      else if (a == "--intervalo") o.intervaloMs = numero();
      else if (a == "--sem-resposta") o.semResposta = true;
      else if (a == "--malformada") o.malformada = true;
      else if (a == "--recusar") {
        const std::string r = valor();
        const std::size_t p = r.find(':');
        o.recusas.emplace_back(r.substr(0, p), p == std::string::npos ? "" : r.substr(p + 1));
      }
      else {
        std::cerr << "integrador: opção desconhecida " << a << "\n";
        return false;
      }
    } catch (const std::exception&) {
      std::cerr << "integrador: valor inválido para " << a << "\n";
      return false;
    }
  }
  if (o.entrada.empty() || o.saida.empty()) {
    std::cerr << "uso: integrador --entrada DIR --saida DIR [opções]\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Opcoes o;
  if (!LerArgumentos(argc, argv, o)) return 2;
  std::signal(SIGTERM, AoSinal);
  std::signal(SIGINT, AoSinal);
  xmlInitParser();

  Integrador integrador(o);
  std::map<std::string, long long> vistos;  // command file -> first seen
  std::set<std::string> presos;             // files that could not be taken
  std::vector<Pendente> pendentes;

  while (!parar) {
    const long long agora = AgoraMs();
    std::error_code ec;
    std::vector<fs::path> arquivos;
    for (fs::directory_iterator it(o.entrada, ec), fim; !ec && it != fim; it.increment(ec))
      if (it->path().extension() == ".xml" && it->is_regular_file()) arquivos.push_back(it->path());

    for (const fs::path& arquivo : arquivos) {
      const std::string nome = arquivo.string();
      if (presos.count(nome)) continue;
      auto [v, novo] = vistos.try_emplace(nome, agora);
      if (agora - v->second < o.esperaTomarMs) continue;
      std::string bytes;
      if (!platform::rtl::LoadFileBytes(nome, bytes)) continue;
      // Taken only when this process removed it: a file the client took back is not run.
      if (std::remove(nome.c_str()) != 0) {
        if (fs::exists(arquivo)) presos.insert(nome);
        vistos.erase(nome);
        continue;
      }
      vistos.erase(nome);
      if (!o.guardar.empty()) {
        fs::create_directories(o.guardar, ec);
        std::ofstream(o.guardar / arquivo.filename(), std::ios::binary) << bytes;
      }
      Comando cmd;
      if (!LerComando(bytes, cmd)) {
        std::cerr << "integrador: comando inválido em " << nome << "\n";
        continue;
      }
      std::cout << "integrador: sessao " << cmd.identificador << " " << cmd.componente << "/" << cmd.metodo
                << std::endl;
      const std::optional<std::string> resposta = integrador.Responder(cmd);
      if (o.semResposta || !resposta) continue;
      pendentes.push_back({agora + o.atrasoMs, arquivo.stem().string() + "-resposta.xml", *resposta});
    }

    for (auto it = pendentes.begin(); it != pendentes.end();) {
      if (it->quando <= AgoraMs()) {
        Escrever(o, *it);
        it = pendentes.erase(it);
      } else {
        ++it;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(o.intervaloMs));
  }
  return 0;
}
