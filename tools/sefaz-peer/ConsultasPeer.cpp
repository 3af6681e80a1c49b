/*
 * Answers three consult requests with XML built by string concatenation, from the statuses,
 * records and codes held in a shared ConsultasBook. Each handler checks the raw request text
 * first, then takes the book's mutex, files the request with the check's result through Registrar,
 * chooses a status and appends the elements that status calls for. An empty error text means valid
 * throughout, and a failed check leads to 215 whatever the book is set to. The CSC handler also
 * changes the book's settings, using up a forced answer or adding and removing codes.
 */
#include "tools/sefaz-peer/ConsultasPeer.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/dfe/DFeUtil.h"
#include "platform/rtl/GZip.h"
#include "tools/sefaz-peer/PeerTexto.h"
#include "tools/sefaz-peer/PeerXml.h"

namespace tools::sefazpeer {

namespace {

constexpr const char* kNs = "http://www.portalfiscal.inf.br/nfe";
constexpr const char* kVerAplic = "LV-PEER-1.0";
constexpr const char* kFalhaSchema = "Rejeicao: Falha no schema XML";

// libxml2 calls this for each validation error, passing the std::string as its context. Messages
// usually end in a newline, so trailing space is trimmed and a single newline separates entries:
// "a\n" followed by "b\n" gives "a\nb".
void JuntarErro(void* destino, const xmlError* erro) {
  auto* texto = static_cast<std::string*>(destino);
  if (!erro || !erro->message) return;
  if (!texto->empty()) *texto += "\n";
  *texto += erro->message;
  while (!texto->empty() && std::isspace(static_cast<unsigned char>(texto->back()))) texto->pop_back();
}

// What the official schema says of the text; empty when it is valid.
std::string ErrosDeSchema(const std::string& xml, const std::string& xsd) {
  // The schema is parsed anew on each call and stays usable after its parser context is freed. One
  // that can't be loaded yields a non-empty text, so a wrong folder shows up as a 215 answer whose
  // stored erros names the path.
  xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(xsd.c_str());
  xmlSchemaPtr schema = pc ? xmlSchemaParse(pc) : nullptr;
  if (pc) xmlSchemaFreeParserCtxt(pc);
  if (!schema) return "schema não carregado: " + xsd;
  std::string erros;
  // NONET keeps the parser off the network. The other two flags stop it from printing, since a
  // failed parse is seen from the null document.
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    erros = "XML mal formado";
  } else {
    xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema);
    // JuntarErro takes a const xmlError*, and libxml2 releases differ on that const, hence the
    // cast.
    xmlSchemaSetValidStructuredErrors(vc, reinterpret_cast<xmlStructuredErrorFunc>(JuntarErro), &erros);
    // The result is nonzero both for an invalid document and for an internal failure. The fallback
    // text matters because an empty erros would be read as valid.
    if (xmlSchemaValidateDoc(vc, doc) != 0 && erros.empty()) erros = "inválido";
    xmlSchemaFreeValidCtxt(vc);
    xmlFreeDoc(doc);
  }
  xmlSchemaFree(schema);
  return erros;
}

// Compares local name and namespace, so a prefix makes no difference but an element outside the
// NF-e namespace fails.
bool Nome(const xmlNode* n, const char* nome) {
  return n && n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), nome) == 0 &&
         n->ns && std::strcmp(reinterpret_cast<const char*>(n->ns->href), kNs) == 0;
}

// Skips text and comment nodes, so indented XML gives the same positions as compact XML. A null
// node gives an empty list, which lets Campo accept a missing root.
std::vector<xmlNode*> Filhos(xmlNode* n) {
  std::vector<xmlNode*> r;
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) r.push_back(c);
  return r;
}

std::string Texto(xmlNode* n) {
  if (!n) return {};
  xmlChar* v = xmlNodeGetContent(n);
  std::string r = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return r;
}

// Text of the first element of that name anywhere below n.
std::string Campo(xmlNode* n, const char* nome) {
  // Searches depth first in document order and ignores the namespace. An empty match from a deeper
  // call can't be told from no match, so the search goes on to the next sibling; a match among n's
  // own children returns at once, even when empty.
  for (xmlNode* c : Filhos(n)) {
    if (std::strcmp(reinterpret_cast<const char*>(c->name), nome) == 0) return Texto(c);
    const std::string r = Campo(c, nome);
    if (!r.empty()) return r;
  }
  return {};
}

bool Digitos(const std::string& s, std::size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The CSC request has no official schema: its elements are checked by name, order and form.
std::string ErrosCSC(const std::string& xml) {
  Doc d(xml);
  xmlNode* raiz = d.Root();
  if (!Nome(raiz, "admCscNFCe")) return "admCscNFCe esperado";
  xmlChar* versao = xmlGetProp(raiz, reinterpret_cast<const xmlChar*>("versao"));
  const bool temVersao = versao && *versao;
  xmlFree(versao);
  if (!temVersao) return "versao ausente";
  const std::vector<xmlNode*> f = Filhos(raiz);
  const char* ordem[] = {"tpAmb", "indOp", "raizCNPJ"};
  // This minimum makes f[0] to f[2] valid to index below. The exact count depends on indOp and is
  // checked further down.
  if (f.size() < 3) return "tpAmb, indOp e raizCNPJ esperados";
  for (int i = 0; i < 3; ++i)
    if (!Nome(f[i], ordem[i])) return std::string(ordem[i]) + " esperado na posição " + std::to_string(i + 1);
  const std::string tpAmb = Texto(f[0]), indOp = Texto(f[1]);
  if (tpAmb != "1" && tpAmb != "2") return "tpAmb inválido";
  if (indOp != "1" && indOp != "2" && indOp != "3") return "indOp inválido";
  if (!Digitos(Texto(f[2]), 8)) return "raizCNPJ deve ter 8 dígitos";
  // Operations 1 and 2 take exactly three elements; only 3 carries a fourth, dadosCsc.
  if (indOp != "3") return f.size() == 3 ? std::string() : "dadosCsc só na revogação";
  if (f.size() != 4 || !Nome(f[3], "dadosCsc")) return "dadosCsc esperado na revogação";
  const std::vector<xmlNode*> dados = Filhos(f[3]);
  if (dados.size() != 2 || !Nome(dados[0], "idCsc") || !Nome(dados[1], "codigoCsc"))
    return "idCsc e codigoCsc esperados em dadosCsc";
  // Six digits also guarantee that the std::stoi in the CSC handler succeeds and fits an int.
  if (!Digitos(Texto(dados[0]), 6)) return "idCsc deve ter 6 dígitos";
  if (Texto(dados[1]).size() != 16) return "codigoCsc deve ter 16 caracteres";
  return {};
}

// An empty value leaves the whole element out instead of writing an empty one.
std::string Tag(const char* nome, const std::string& valor) {
  return valor.empty() ? std::string() : std::string("<") + nome + ">" + Escape(valor) + "</" + nome + ">";
}

}  // namespace

void ConsultasBook::SetCadastro(int cStat, std::vector<RegistroCadastro> registros) {
  std::lock_guard<std::mutex> g(mutex_);
  cadastroStat_ = cStat;
  registros_ = std::move(registros);
}

void ConsultasBook::ForcarCSC(int cStat, const std::string& xMotivo) {
  std::lock_guard<std::mutex> g(mutex_);
  // A status of 0 is the mark for "nothing forced", so passing 0 here cancels a pending answer.
  cscForcado_ = {cStat, xMotivo};
}

void ConsultasBook::SetCodigosCSC(std::map<int, std::string> codigos) {
  std::lock_guard<std::mutex> g(mutex_);
  codigos_ = std::move(codigos);
  // The map is sorted, so its last key is the highest id. The maximum keeps the counter from going
  // back: after id 5, setting codes 1 and 2 still makes the next new id 6.
  if (!codigos_.empty()) ultimoId_ = std::max(ultimoId_, codigos_.rbegin()->first);
}

std::map<int, std::string> ConsultasBook::CodigosCSC() const {
  std::lock_guard<std::mutex> g(mutex_);
  return codigos_;
}

void ConsultasBook::SetDistribuicao(int cStat, std::vector<DocumentoDistribuido> documentos, std::string ultNSU,
                                    std::string maxNSU) {
  std::lock_guard<std::mutex> g(mutex_);
  distStat_ = cStat;
  documentos_ = std::move(documentos);
  ultNSU_ = std::move(ultNSU);
  maxNSU_ = std::move(maxNSU);
}

PedidoRecebido ConsultasBook::Ultimo(const std::string& servico) const {
  std::lock_guard<std::mutex> g(mutex_);
  const auto it = ultimos_.find(servico);
  // A service not yet called gives an empty record, whose empty erros looks like a valid request;
  // Pedidos tells the two apart.
  return it == ultimos_.end() ? PedidoRecebido{} : it->second;
}

int ConsultasBook::Pedidos(const std::string& servico) const {
  std::lock_guard<std::mutex> g(mutex_);
  const auto it = pedidos_.find(servico);
  return it == pedidos_.end() ? 0 : it->second;
}

// These functions read and write the book's private fields directly. Registrar takes no lock, so
// its caller must already hold mutex_; calling the book's public methods from here under that lock
// would block, as std::mutex is not recursive.
struct ConsultasHandlers {
  // Records the request and its check; true when it is valid.
  static bool Registrar(ConsultasBook& book, const std::string& servico, const SoapRequest& req,
                        const std::string& erros) {
    book.ultimos_[servico] = PedidoRecebido{req.data, req.bodyElement, erros};
    ++book.pedidos_[servico];
    return erros.empty();
  }

  // The schema check and the parse run before the lock, so other requests and the setters don't
  // wait for them. The search fields found in the request are echoed even when it is answered 215.
  static std::string Cadastro(ConsultasBook& book, int cUF, const std::string& schemas, const SoapRequest& req) {
    const std::string erros = ErrosDeSchema(req.data, schemas + "/consCad_v2.00.xsd");
    Doc d(req.data);
    std::lock_guard<std::mutex> g(book.mutex_);
    const bool valido = Registrar(book, "CadConsultaCadastro4", req, erros);
    const int cStat = valido ? book.cadastroStat_ : 215;
    std::string motivo = kFalhaSchema;
    if (valido)
      motivo = cStat == 111 ? "Consulta cadastro com uma ocorrencia"
               : cStat == 112 ? "Consulta cadastro com mais de uma ocorrencia"
                              : "Rejeicao: CNPJ da consulta nao cadastrado como contribuinte na UF";
    xmlNode* raiz = d.Root();
    std::string r = std::string("<retConsCad versao=\"2.00\" xmlns=\"") + kNs + "\"><infCons><verAplic>" + kVerAplic +
                    "</verAplic><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + motivo + "</xMotivo>" +
                    Tag("UF", Campo(raiz, "UF")) + Tag("IE", Campo(raiz, "IE")) + Tag("CNPJ", Campo(raiz, "CNPJ")) +
                    Tag("CPF", Campo(raiz, "CPF")) + "<dhCons>" + HoraAutoridade() + "</dhCons><cUF>" +
                    std::to_string(cUF) + "</cUF>";
    // The number of records isn't compared with the status: 111 with three records set sends all
    // three. Each gets the UF of the request, as RegistroCadastro has none.
    if (cStat == 111 || cStat == 112) {
      for (const RegistroCadastro& c : book.registros_) {
        r += "<infCad>" + Tag("IE", c.IE) + Tag("CNPJ", c.CNPJ) + Tag("CPF", c.CPF) + "<UF>" + Campo(raiz, "UF") +
             "</UF><cSit>" + std::to_string(c.cSit) + "</cSit><indCredNFe>1</indCredNFe><indCredCTe>4</indCredCTe>" +
             Tag("xNome", c.xNome) + "<xRegApur>NORMAL - REGIME PERIODICO DE APURACAO</xRegApur><CNAE>4711302</CNAE>"
             "<dIniAtiv>2001-03-15</dIniAtiv><dUltSit>2020-08-01</dUltSit><ender><xLgr>RUA DAS FLORES</xLgr>"
             "<nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>" + Tag("xMun", c.xMun) +
             "<CEP>1001000</CEP></ender></infCad>";
      }
    }
    return r + "</infCons></retConsCad>";
  }

  static std::string CSC(ConsultasBook& book, int tpAmb, const SoapRequest& req) {
    const std::string erros = ErrosCSC(req.data);
    Doc d(req.data);
    std::lock_guard<std::mutex> g(book.mutex_);
    const bool valido = Registrar(book, "CscNFCe", req, erros);
    // A request that failed the check may have no usable indOp, so "1" is echoed in its place.
    const std::string indOp = valido ? Campo(d.Root(), "indOp") : "1";
    int cStat = 215;
    std::string motivo = kFalhaSchema;
    // Only a valid request uses up the forced answer; one that fails the check gets 215 and leaves
    // it waiting. The operation itself is skipped, so the codes stay unchanged.
    if (valido && book.cscForcado_.first != 0) {
      cStat = book.cscForcado_.first;
      motivo = book.cscForcado_.second;
      book.cscForcado_ = {0, ""};
    } else if (valido && indOp == "1") {
      cStat = 150;
      motivo = "Consulta CSC realizada com sucesso";
    } else if (valido && indOp == "2") {
      if (book.codigos_.size() >= 2) {
        cStat = 153;
        motivo = "Solicitacao de novo CSC nao realizada: ja existem dois CSC ativos";
      } else {
        const int id = ++book.ultimoId_;
        // For ids of up to nine digits the code is 7 letters plus 9 digits, the 16 characters
        // ErrosCSC demands when it is later revoked. Id 3 gives "NOVOCSC000000003".
        book.codigos_[id] = "NOVOCSC" + std::string(9 - std::to_string(id).size(), '0') + std::to_string(id);
        cStat = 151;
        motivo = "Solicitacao de novo CSC realizada com sucesso";
      }
    } else if (valido) {
      // The conversion drops the zero padding, so "000003" finds the map key 3. Id and code must
      // both match before anything is erased.
      const int id = std::stoi(Campo(d.Root(), "idCsc"));
      const auto it = book.codigos_.find(id);
      if (it == book.codigos_.end() || it->second != Campo(d.Root(), "codigoCsc")) {
        cStat = 154;
        motivo = "Rejeicao: CSC informado nao confere com o CSC ativo";
      } else {
        book.codigos_.erase(it);
        cStat = 152;
        motivo = "Revogacao de CSC realizada com sucesso";
      }
    }
    std::string r = std::string("<retAdmCscNFCe versao=\"1.00\" xmlns=\"") + kNs + "\"><tpAmb>" +
                    std::to_string(tpAmb) + "</tpAmb><indOp>" + Escape(indOp) + "</indOp><cStat>" +
                    std::to_string(cStat) + "</cStat><xMotivo>" + Escape(motivo) + "</xMotivo>";
    // The list is built after the operation: a new code is already in it and a revoked one is
    // gone.
    if (cStat >= 150 && cStat <= 153) {
      for (const auto& [id, codigo] : book.codigos_) {
        const std::string n = std::to_string(id);
        // Pads the id to six digits, so 3 becomes "000003". The min stops the unsigned subtraction
        // from wrapping on a longer id.
        r += "<dadosCsc><idCsc>" + std::string(6 - std::min<std::size_t>(6, n.size()), '0') + n + "</idCsc><codigoCsc>" +
             Escape(codigo) + "</codigoCsc></dadosCsc>";
      }
    }
    return r + "</retAdmCscNFCe>";
  }

  // The NSU asked for plays no part in the choice: each valid request gets the status, NSU values
  // and documents last given to SetDistribuicao.
  static std::string Distribuicao(ConsultasBook& book, int tpAmb, const std::string& schemas, const SoapRequest& req) {
    const std::string erros = ErrosDeSchema(req.data, schemas + "/distDFeInt_v1.01.xsd");
    std::lock_guard<std::mutex> g(book.mutex_);
    const bool valido = Registrar(book, "NFeDistribuicaoDFe", req, erros);
    const int cStat = valido ? book.distStat_ : 215;
    const std::string motivo = !valido        ? kFalhaSchema
                               : cStat == 137 ? "Nenhum documento localizado"
                               : cStat == 138 ? "Documento(s) localizado(s)"
                                              : "Rejeicao: codigo " + std::to_string(cStat);
    std::string r = std::string("<retDistDFeInt versao=\"1.01\" xmlns=\"") + kNs + "\"><tpAmb>" +
                    std::to_string(tpAmb) + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cStat>" +
                    std::to_string(cStat) + "</cStat><xMotivo>" + motivo + "</xMotivo><dhResp>" + HoraAutoridade() +
                    "</dhResp><ultNSU>" + book.ultNSU_ + "</ultNSU><maxNSU>" + book.maxNSU_ + "</maxNSU>";
    // With no documents the loteDistDFeInt element is left out altogether, even under status 138.
    if (cStat == 138 && !book.documentos_.empty()) {
      r += "<loteDistDFeInt>";
      for (const DocumentoDistribuido& doc : book.documentos_) {
        const std::string zip =
            doc.docZip.empty() ? platform::dfe::EncodeBase64(platform::rtl::CompactaGZip(doc.xml)) : doc.docZip;
        r += "<docZip NSU=\"" + Escape(doc.NSU) + "\" schema=\"" + Escape(doc.schema) + "\">" + zip + "</docZip>";
      }
      r += "</loteDistDFeInt>";
    }
    return r + "</retDistDFeInt>";
  }
};

void AddConsultaServices(TaxAuthorityPeer& peer, std::shared_ptr<ConsultasBook> book, const std::string& schemas) {
  // Both options are read once here, so a later change to them doesn't reach the services. The
  // lambdas hold copies of the shared pointer and of the schemas path, which keeps the book alive
  // as long as they exist.
  const int cUF = peer.Options().cUF;
  const int tpAmb = peer.Options().tpAmb;
  peer.AddService("CadConsultaCadastro4", [=](const SoapRequest& req) {
    return ConsultasHandlers::Cadastro(*book, cUF, schemas, req);
  });
  peer.AddService("CscNFCe", [=](const SoapRequest& req) { return ConsultasHandlers::CSC(*book, tpAmb, req); });
  peer.AddService("NFeDistribuicaoDFe", [=](const SoapRequest& req) {
    return ConsultasHandlers::Distribuicao(*book, tpAmb, schemas, req);
  });
}

}  // namespace tools::sefazpeer
