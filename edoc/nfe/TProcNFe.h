// The authorisation protocol of one NF-e (protNFe/infProt), held with its document, and the
// writer of the processed document (nfeProc: the signed NFe followed by its protNFe).
#pragma once

#include <memory>
#include <string>

#include "edoc/nfe/NFeTipos.h"

namespace edoc::frame {
class TGerador;
}

namespace edoc::nfe {

class TProcNFe {
 public:
  TProcNFe();
  ~TProcNFe();
  // Copies every field but the writer, which stays each object's own.
  TProcNFe(const TProcNFe& source);
  TProcNFe& operator=(const TProcNFe& source);
  void Assign(const TProcNFe& source) { *this = source; }

  // Receives the nfeProc text (ArquivoFormatoXML) and the alerts of GerarXML.
  frame::TGerador& Gerador() const { return *gerador_; }

  std::string PathNFe;             // file mode: the NF-e file
  std::string PathRetConsReciNFe;  // file mode: a saved receipt-consult reply
  std::string PathRetConsSitNFe;   // file mode: a saved situation-consult reply
  TdfTipoAmbiente tpAmb{};
  std::string verAplic;
  std::string chNFe;
  TDateTime dhRecbto = 0;
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  std::string Versao;              // versao attribute of nfeProc and protNFe ("4.00")
  int cMsg = 0;
  std::string xMsg;
  std::string XML_NFe;             // the document to wrap (direct mode, with XML_prot)
  std::string XML_prot;            // a complete protNFe element
  std::string Id;                  // Id attribute of infProt ("ID" + the protocol), kept as received

  // Writes the nfeProc into Gerador().ArquivoFormatoXML. Never raises for missing files or values:
  // every problem is an alert and the result is false. True only when the nfeProc was written:
  // the protocol must carry the document's access key.
  bool GerarXML();

 private:
  bool CarregarNFe();
  void ProtocoloDoRecibo();
  void ProtocoloDaSituacao();
  void ProtocoloDosCampos();

  std::unique_ptr<frame::TGerador> gerador_;
};

}  // namespace edoc::nfe
