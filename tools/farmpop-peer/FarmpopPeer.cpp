/*
 * Checks each SOAP request strictly against tables of expected elements, records it and answers it
 * from a script or with a built-in answer. The HTTPS server calls Trata for every request. A
 * failed check throws Invalida, whose text goes into the record and into a Client fault. A valid
 * request takes the next scripted answer of its operation, or else RespostaPadrao builds one from
 * in0. Scripts and records are shared with the callers of Roteiriza and Requisicoes under mutex_,
 * so both can be used while the server runs.
 */
#include "tools/farmpop-peer/FarmpopPeer.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace tools::farmpoppeer {

namespace {

// Required of every request's envelope and written into the answers, so an envelope of SOAP 1.2 is
// refused.
constexpr const char* kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";

// The service's messages as the peer expects them, written down apart from the client's own table
// so that a fault in one shows against the other. Date-times may be left out; everything else
// must come, in this order.
const std::vector<std::string> kMedicamento = {
    "coCodigoBarra", "dsUnidApresentacao", "inAutorizacaoEstorno", "inAutorizacaoMedicamento", "qtAutorizada",
    "qtDevolvida", "qtEstornada", "qtPrescrita", "qtSolicitada", "statusTransacao", "vlPrecoSubsidiadoMS",
    "vlPrecoSubsidiadoPaciente", "vlPrecoSubsidiadoPacientePosEstorno", "vlPrecoVenda", "vlrSubsidiadoMSPosEstorno",
    "vlrTotalVendaPosEstorno"};
const std::vector<std::string> kUsuario = {"senhaFarmacia", "senhaVendedor", "usuarioFarmacia", "usuarioVendedor"};
// The keys are also the list of known operations, and each vector gives the required order of in0.
// A new operation needs its entry here and its own branch in RespostaPadrao.
const std::map<std::string, std::vector<std::string>> kIn0 = {
    {"executarSolicitacao",
     {"arrMedicamentoDTO", "coSolicitacaoFarmacia", "dnaEstacao", "dtEmissaoReceita", "nuCnpj", "nuCpf", "nuCrm",
      "sgUfCrm"}},
    {"confirmarAutorizacao", {"coSolicitacaoFarmacia", "descMensagem", "nuAutorizacao", "nuCupomFiscal"}},
    {"confirmarRecebimento", {"arrMedicamentoDTO", "nuAutorizacao", "nuCupomFiscal"}},
    {"pesquisarAutorizacoes", {"dataFim", "dataInicio", "nuCnpj", "nuCnpjMatriz", "numeroPagina", "statusTransacao"}},
    {"executarEstorno", {"arrMedicamentoDTO", "nuAutorizacao", "nuCnpj"}},
};

// Forms are told from names alone. A name accepted here is checked as a date-time and is also the
// only kind that may be absent.
bool EhDataHora(const std::string& n) { return n.rfind("dt", 0) == 0 || n == "dataFim" || n == "dataInicio"; }
// The prefix "vl" also covers the "vlr" names, such as vlrTotalVendaPosEstorno.
bool EhDouble(const std::string& n) { return n.rfind("qt", 0) == 0 || n.rfind("vl", 0) == 0; }

std::string Nome(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }
std::string Texto(xmlNode* n) {
  // libxml2 returns a new allocation, which is copied and then released with xmlFree.
  xmlChar* v = xmlNodeGetContent(n);
  std::string r = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return r;
}
std::vector<xmlNode*> Filhos(xmlNode* n) {
  std::vector<xmlNode*> r;
  // Only elements count, so the blanks and comments of an indented request are ignored. A null
  // node gives an empty list.
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) r.push_back(c);
  return r;
}

using https::EscapaXml;

// A type of its own, so that Trata turns only breaches of the message contract into a Client
// fault.
struct Invalida : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void ConfereValor(const std::string& nome, const std::string& v) {
  if (EhDouble(nome)) {
    char* fim = nullptr;
    std::strtod(v.c_str(), &fim);  // the C locale: xsd:double has a decimal point
    // strtod stops at the first character it cannot use: "12.50" is read to its end, "12,50" stops
    // at the comma and is refused. Empty text also ends at the terminator, so it needs its own
    // test.
    if (v.empty() || *fim != '\0' || v.find(',') != std::string::npos)
      throw Invalida(nome + " nao e um xsd:double: '" + v + "'");
  } else if (EhDataHora(nome)) {
    // yyyy-mm-ddThh:mm:ss with an optional fraction and zone
    if (v.size() < 19 || v[4] != '-' || v[7] != '-' || v[10] != 'T' || v[13] != ':' || v[16] != ':')
      throw Invalida(nome + " nao e um xsd:dateTime: '" + v + "'");
  } else if (nome == "numeroPagina") {
    char* fim = nullptr;
    std::strtol(v.c_str(), &fim, 10);
    if (v.empty() || *fim != '\0') throw Invalida(nome + " nao e um xsd:int: '" + v + "'");
  }
}

// The children of e against the expected names: every one in the namespace, known, in order, and
// every expected one present but the date-times.
void Confere(xmlNode* e, const std::vector<std::string>& esperados, const std::string& ns, const std::string& onde) {
  // Index of the first expected name not yet passed. It only moves forward, so a repeated or late
  // element cannot match again.
  std::size_t proximo = 0;
  for (xmlNode* c : Filhos(e)) {
    const std::string n = Nome(c);
    if (!c->ns || ns != reinterpret_cast<const char*>(c->ns->href))
      throw Invalida(onde + "/" + n + " fora do namespace do servico");
    std::size_t i = proximo;
    // Only date-times may be skipped on the way to n. In executarSolicitacao, after dnaEstacao
    // proximo is 3; nuCnpj skips dtEmissaoReceita at 3, matches at 4 and leaves 5. A second nuCnpj
    // would meet nuCpf at 5 and be refused.
    while (i < esperados.size() && esperados[i] != n) {
      if (!EhDataHora(esperados[i])) throw Invalida(onde + ": " + esperados[i] + " ausente ou fora de ordem antes de " + n);
      ++i;
    }
    if (i == esperados.size()) throw Invalida(onde + ": elemento inesperado ou fora de ordem " + n);
    proximo = i + 1;
    if (n == "arrMedicamentoDTO") {
      // The array element itself is required, but it may hold no items.
      for (xmlNode* m : Filhos(c)) {
        if (Nome(m) != "MedicamentoDTO") throw Invalida(onde + "/arrMedicamentoDTO: item " + Nome(m));
        // The recursion goes one level deep, because kMedicamento has no array of its own.
        Confere(m, kMedicamento, ns, onde + "/arrMedicamentoDTO/MedicamentoDTO");
      }
    } else {
      // Without this, Texto would join the text of nested elements and check it as one value.
      if (!Filhos(c).empty()) throw Invalida(onde + "/" + n + " deveria ser um valor simples");
      ConfereValor(n, Texto(c));
    }
  }
  // The loop above notices a gap only when a later element arrives; this finds what is missing at
  // the end, such as in1 without usuarioVendedor.
  for (std::size_t i = proximo; i < esperados.size(); ++i)
    if (!EhDataHora(esperados[i])) throw Invalida(onde + ": " + esperados[i] + " ausente");
}

std::string Envelope(const std::string& corpo) {
  // corpo goes in as it is, so the caller must have escaped its values already.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\"") + kSoap11 +
         "\"><soapenv:Body>" + corpo + "</soapenv:Body></soapenv:Envelope>";
}

https::Resposta Falha(const std::string& codigo, const std::string& motivo) {
  // SOAP 1.1 over HTTP sends a fault with status 500. The prefix soapenv in faultcode is the one
  // Envelope declares.
  return {500, "text/xml; charset=utf-8",
          Envelope("<soapenv:Fault><faultcode>soapenv:" + codigo + "</faultcode><faultstring>" + EscapaXml(motivo) +
                   "</faultstring></soapenv:Fault>")};
}

// The default answer of an operation when nothing was scripted; a pre-request authorises every
// medicine as requested, wholly subsidised.
std::string RespostaPadrao(const std::string& operacao, xmlNode* in0) {
  if (operacao == "executarSolicitacao") {
    std::string meds;
    for (xmlNode* c : Filhos(in0)) {
      if (Nome(c) != "arrMedicamentoDTO") continue;
      for (xmlNode* m : Filhos(c)) {
        std::string codigo, qt, preco;
        for (xmlNode* f : Filhos(m)) {
          if (Nome(f) == "coCodigoBarra") codigo = Texto(f);
          if (Nome(f) == "qtSolicitada") qt = Texto(f);
          if (Nome(f) == "vlPrecoVenda") preco = Texto(f);
        }
        // The sale price becomes the ministry's share and the patient pays 0: a request for 30 at
        // 12.50 is answered with 30 authorised, 12.50 and 0. Confere has already made sure that
        // the three fields are present.
        meds += MedicamentoAutorizado(codigo, qt, preco, "0");
      }
    }
    return "<arrMedicamentoDTO>" + meds + "</arrMedicamentoDTO>" + Elemento("descMensagemErro", "Autorizado") +
           Elemento("inAutorizacaoSolicitacao", "00S") + Elemento("nuAutorizacao", "100000001");
  }
  if (operacao == "confirmarAutorizacao")
    return Elemento("descMensagemErro", "Confirmado") + Elemento("inAutorizacaoSolicitacao", "00S") +
           Elemento("noPessoa", "PACIENTE DEMONSTRACAO") + Elemento("statusConfirmacao", "S");
  if (operacao == "confirmarRecebimento")
    return Elemento("codigoRetorno", "00") + Elemento("cupomVinculado", "FARMACIA POPULAR@AUTORIZACAO 100000001@") +
           Elemento("mensagemRetorno", "Recebimento confirmado") + Elemento("statusRecebimento", "S");
  if (operacao == "pesquisarAutorizacoes")
    return Elemento("codigoRetorno", "00") + Elemento("mensagemRetorno", "Pesquisa realizada") +
           Elemento("statusTransacao", "2F") + Elemento("totalTransacoesPagina", "0");
  // Only executarEstorno is left here, since Trata lets no name outside kIn0 through.
  return Elemento("descMensagemErro", "Estornado") + Elemento("inSituacaoEstorno", "S") + Elemento("nuEstorno", "1");
}

}  // namespace

std::string Elemento(const std::string& nome, const std::string& valor) {
  return "<" + nome + ">" + EscapaXml(valor) + "</" + nome + ">";
}

std::string MedicamentoAutorizado(const std::string& codigoBarra, const std::string& qtAutorizada,
                                  const std::string& vlMS, const std::string& vlPaciente) {
  return "<MedicamentoDTO>" + Elemento("coCodigoBarra", codigoBarra) + Elemento("qtAutorizada", qtAutorizada) +
         Elemento("vlPrecoSubsidiadoMS", vlMS) + Elemento("vlPrecoSubsidiadoPaciente", vlPaciente) +
         "</MedicamentoDTO>";
}

FarmpopPeer::FarmpopPeer(OpcoesPeer opcoes) : opcoes_(std::move(opcoes)) {
  https::OpcoesServidor o;
  o.certFile = opcoes_.certFile;
  o.keyFile = opcoes_.keyFile;
  o.port = opcoes_.port;
  // The handler keeps this pointer, so the object must stay at its address while the server
  // exists. Nothing listens before Start.
  servidor_ = std::make_unique<https::ServidorHttps>(o, [this](const https::Pedido& p) { return Trata(p); });
}

// A request in progress uses the members, so the server is stopped before they are destroyed.
FarmpopPeer::~FarmpopPeer() { Stop(); }

void FarmpopPeer::Start() { servidor_->Start(); }
void FarmpopPeer::Stop() { servidor_->Stop(); }
int FarmpopPeer::Port() const { return servidor_->Port(); }
std::string FarmpopPeer::LastError() const { return servidor_->LastError(); }

void FarmpopPeer::Roteiriza(const std::string& operacao, Roteiro roteiro) {
  std::lock_guard<std::mutex> g(mutex_);
  // Answers of one operation are used in the order they were queued. The name must be spelled as
  // in kIn0, or the queue is never read.
  roteiros_[operacao].push_back(std::move(roteiro));
}

std::vector<Requisicao> FarmpopPeer::Requisicoes() const {
  std::lock_guard<std::mutex> g(mutex_);
  // A copy made under the lock, so the caller can go through it while new requests arrive.
  return requisicoes_;
}

https::Resposta FarmpopPeer::Trata(const https::Pedido& pedido) {
  Requisicao r;
  r.caminho = pedido.caminho;
  r.contentType = pedido.Campo("content-type");
  // The flag tells a missing header, which is refused, from an empty one, which is accepted.
  r.soapAction = pedido.Campo("soapaction", &r.temSoapAction);
  // The size test keeps a single quote character from being taken for a pair.
  if (r.soapAction.size() >= 2 && r.soapAction.front() == '"' && r.soapAction.back() == '"')
    r.soapAction = r.soapAction.substr(1, r.soapAction.size() - 2);
  // Filled in before the checks, so that a refused request is still recorded as it came.
  r.envelope = pedido.corpo;

  xmlDoc* doc = nullptr;
  std::string resposta;
  Roteiro roteiro;
  try {
    if (pedido.metodo != "POST") throw Invalida("somente POST");
    if (r.caminho != "/farmaciapopular/services/ServicoSolicitacaoWS" &&
        r.caminho != "/farmaciahomologa/services/ServicoSolicitacaoWS")
      throw Invalida("caminho desconhecido " + r.caminho);
    // Testing the prefix lets a charset parameter follow.
    if (r.contentType.rfind("text/xml", 0) != 0) throw Invalida("Content-Type deve ser text/xml (SOAP 1.1)");
    if (!r.temSoapAction) throw Invalida("cabecalho SOAPAction ausente");
    // NONET keeps the parser off the network; the other two options keep its messages off stderr,
    // as the refusal already reports the error.
    doc = xmlReadMemory(pedido.corpo.data(), static_cast<int>(pedido.corpo.size()), nullptr, nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) throw Invalida("XML mal formado");
    xmlNode* env = xmlDocGetRootElement(doc);
    if (!env || Nome(env) != "Envelope" || !env->ns || std::strcmp(reinterpret_cast<const char*>(env->ns->href), kSoap11))
      throw Invalida("envelope SOAP 1.1 esperado");
    std::vector<xmlNode*> partes = Filhos(env);
    // The last child is taken, so a Header may come before the Body.
    xmlNode* body = partes.empty() ? nullptr : partes.back();
    if (!body || Nome(body) != "Body") throw Invalida("Body ausente");
    std::vector<xmlNode*> ops = Filhos(body);
    if (ops.size() != 1) throw Invalida("Body deve ter um elemento");
    xmlNode* op = ops[0];
    // Set before the lookup, so the record names an unknown operation too.
    r.operacao = Nome(op);
    const auto esperado = kIn0.find(r.operacao);
    if (esperado == kIn0.end()) throw Invalida("operacao desconhecida " + r.operacao);
    if (!op->ns || opcoes_.nameSpace != reinterpret_cast<const char*>(op->ns->href))
      throw Invalida(r.operacao + " fora do namespace do servico");
    std::vector<xmlNode*> ins = Filhos(op);
    if (ins.size() != 2 || Nome(ins[0]) != "in0" || Nome(ins[1]) != "in1") throw Invalida("in0 e in1 esperados");
    for (xmlNode* in : ins)
      if (!in->ns || opcoes_.nameSpace != reinterpret_cast<const char*>(in->ns->href))
        throw Invalida(Nome(in) + " fora do namespace do servico");
    Confere(ins[0], esperado->second, opcoes_.nameSpace, r.operacao + "/in0");
    Confere(ins[1], kUsuario, opcoes_.nameSpace, r.operacao + "/in1");
    {
      // Reached only after all checks, so a refused request does not use up a scripted answer. The
      // default answer is built here because it reads nodes of doc, which is freed below.
      std::lock_guard<std::mutex> g(mutex_);
      auto& fila = roteiros_[r.operacao];
      if (!fila.empty()) {
        roteiro = std::move(fila.front());
        fila.pop_front();
      } else {
        roteiro.corpo = RespostaPadrao(r.operacao, ins[0]);
      }
    }
  } catch (const Invalida& e) {
    r.erro = e.what();
  }
  if (doc) xmlFreeDoc(doc);
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Recorded before any answer is returned, so a client that has its answer can already find the
    // request here.
    requisicoes_.push_back(r);
  }
  if (!r.erro.empty()) return Falha("Client", "Requisicao invalida: " + r.erro);
  switch (roteiro.tipo) {
    case Roteiro::Tipo::Falha:
      return Falha("Server", roteiro.motivo);
    case Roteiro::Tipo::Http500:
      return {500, "text/html", "<html><body>Internal Server Error</body></html>"};
    case Roteiro::Tipo::Trava:
      // Waits up to 120000 ms with mutex_ released, so other requests and the script are not held
      // up.
      servidor_->EsperaParada(120000);
      return Falha("Server", "tarde demais");
    case Roteiro::Tipo::Resposta:
      break;
  }
  // The default xmlns puts out and the unprefixed elements of corpo in the service's namespace.
  // corpo is inserted unescaped.
  return {200, "text/xml; charset=utf-8",
          Envelope("<" + r.operacao + "Response xmlns=\"" + EscapaXml(opcoes_.nameSpace) + "\"><out>" + roteiro.corpo +
                   "</out></" + r.operacao + "Response>")};
}

}  // namespace tools::farmpoppeer
