// The tax-authority peer's consult services: the taxpayer register (CadConsultaCadastro4), the
// NFC-e security codes (CscNFCe) and the national distribution of documents (NFeDistribuicaoDFe).
// Every request is checked against the official schema of its layout (the CSC request, which has
// none, by its element names and order) and answered 215 when it fails; the last request of each
// service and what the check found are kept for the tests. What is answered is set in the book.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tools/sefaz-peer/TaxAuthorityPeer.h"

namespace tools::sefazpeer {

struct RegistroCadastro {
  std::string IE, CNPJ, CPF, xNome;
  std::string xMun = "SAO PAULO";
  int cSit = 1;
};

// One document of a distribution answer: its XML is packed (gzip, then Base64) by the peer, or
// `docZip` is sent as it stands when set.
struct DocumentoDistribuido {
  std::string NSU;
  std::string schema;  // "resNFe_v1.01.xsd"
  std::string xml;
  std::string docZip = {};
};

struct PedidoRecebido {
  std::string data;         // the document inside nfeDadosMsg
  std::string bodyElement;  // the SOAP body's element
  std::string erros;        // what the schema (or the CSC's element order) check found; empty: valid
};

class ConsultasBook {
 public:
  // The register's answer: 111 with one record, 112 with several, or a rejection with none.
  void SetCadastro(int cStat, std::vector<RegistroCadastro> registros);
  // The next CSC request gets this answer (and no codes) instead of being carried out (once).
  void ForcarCSC(int cStat, const std::string& xMotivo);
  // The active codes: id -> code. A new code gets an id never given before; a revoked one leaves.
  void SetCodigosCSC(std::map<int, std::string> codigos);
  std::map<int, std::string> CodigosCSC() const;
  // The distribution's answer (137 with no documents, 138 with them).
  void SetDistribuicao(int cStat, std::vector<DocumentoDistribuido> documentos, std::string ultNSU = "000000000000000",
                       std::string maxNSU = "000000000000000");
  // The last request of a service ("CadConsultaCadastro4", "CscNFCe", "NFeDistribuicaoDFe").
  PedidoRecebido Ultimo(const std::string& servico) const;
  int Pedidos(const std::string& servico) const;

 private:
  friend struct ConsultasHandlers;
  mutable std::mutex mutex_;
  int cadastroStat_ = 111;
  std::vector<RegistroCadastro> registros_;
  std::pair<int, std::string> cscForcado_{0, ""};
  std::map<int, std::string> codigos_;
  int ultimoId_ = 0;
  int distStat_ = 137;
  std::vector<DocumentoDistribuido> documentos_;
  std::string ultNSU_ = "000000000000000", maxNSU_ = "000000000000000";
  std::map<std::string, PedidoRecebido> ultimos_;
  std::map<std::string, int> pedidos_;
};

// Adds the three services; schemas is the folder of the official NF-e schemas.
void AddConsultaServices(TaxAuthorityPeer& peer, std::shared_ptr<ConsultasBook> book, const std::string& schemas);

}  // namespace tools::sefazpeer
