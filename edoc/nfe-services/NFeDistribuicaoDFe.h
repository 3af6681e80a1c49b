// The national distribution of the documents and events that concern a taxpayer: the request
// distDFeInt (after the last NSU received, one NSU, or one access key), the answer retDistDFeInt
// whose documents arrive packed (Base64 of gzip) and are unpacked and read, and the web service
// TDistribuicaoDFe that names and saves each document in the download folders. Nothing in the
// program calls it yet. Texts are UTF-8.
#pragma once

#include <string>
#include <vector>

#include "edoc/frame/TGerador.h"
#include "edoc/frame/TLeitor.h"
#include "edoc/frame/dfConversao.h"
#include "edoc/nfe-services/NFeWebServices.h"
#include "edoc/nfe/TOwnedCollection.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exception.h"

namespace edoc::nfe_services {

using frame::TdfTpEvento;
using frame::TSchemaDFe;
using frame::TSituacaoDFe;

// The most a packed document may unpack to.
inline constexpr std::size_t kTamanhoMaximoDFe = 10u * 1024u * 1024u;

// An NSU as the layout takes it: up to 15 digits, zero-padded to 15 ("" gives fifteen zeros).
// False for anything else (letters, blanks inside, more digits).
bool NSUParaEnvio(const std::string& nsu, std::string& quinzeDigitos);

class TDistDFeInt {
 public:
  TDistDFeInt(std::string versao, std::string atributoNS, std::string tagGrupoMsg, std::string nomeGrupoChave,
              std::string nomeChave, bool gerarcUFAutor);
  frame::TGerador& Gerador() { return gerador_; }
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taHomologacao;
  int cUFAutor = 0;
  std::string CNPJCPF, ultNSU, NSU, Chave;
  // True when the writer raised no alert; exactly one query, in the priority NSU, key, ultNSU.
  // An NSU that is not up to 15 digits is an alert.
  bool GerarXML();
  // "yyyymmddhhnnss-con-dist-dfe.xml" of the current local time.
  std::string ObterNomeArquivo() const;

 private:
  void CampoNSU(const char* id, const char* tag, const std::string& valor, const char* descricao);
  frame::TGerador gerador_;
  std::string versao_, atributoNS_, tagGrupoMsg_, nomeGrupoChave_, nomeChave_;
  bool gerarcUFAutor_;
};

struct TresDFe {
  std::string chDFe, CNPJCPF, xNome, IE;
  TDateTime dhEmi = 0;
  frame::TdfTipoNFe tpNF = frame::TdfTipoNFe::tnSaida;
  platform::rtl::Currency vNF;
  std::string digVal;
  TDateTime dhRecbto = 0;
  std::string nProt;
  TSituacaoDFe cSitDFe = TSituacaoDFe::snAutorizado;
};

struct TresEvento {
  int cOrgao = 0;
  std::string CNPJCPF, chDFe;
  TDateTime dhEvento = 0;
  TdfTpEvento tpEvento = TdfTpEvento::teNaoMapeado;
  int nSeqEvento = 0;
  std::string xEvento;
  TDateTime dhRecbto = 0;
  std::string nProt;
};

struct TDetEventoCTe {
  std::string chCTe;
  frame::TpcteModal modal = frame::TpcteModal::mdRodoviario;
  TDateTime dhEmi = 0;
  std::string nProt;
  TDateTime dhRecbto = 0;
};

struct TDetEventoEmit {
  std::string CNPJ, IE, xNome;
};

struct TitensAverbadosCollectionItem {
  TDateTime dhEmbarque = 0, dhAverbacao = 0;
  std::string nDue;
  int nItem = 0, nItemDue = 0, qItem = 0, motAlteracao = 0;
};
using TitensAverbadosCollection = nfe::TOwnedCollection<TitensAverbadosCollectionItem>;

struct TprocEvento_DetEvento {
  std::string versao, descEvento, nProt, xJust, xCorrecao;
  int tpAutor = 0;
  std::string verAplic;
  TDetEventoCTe CTe;
  TDetEventoEmit emit;
  TitensAverbadosCollection itensAverbados;
};

struct TprocEvento_RetInfEvento {
  std::string Id;
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taHomologacao;
  std::string verAplic;
  int cOrgao = 0, cStat = 0;
  std::string xMotivo, chDFe;
  TdfTpEvento tpEvento = TdfTpEvento::teNaoMapeado;
  std::string xEvento;
  int nSeqEvento = 0;
  std::string CNPJDest, emailDest;
  int cOrgaoAutor = 0;
  TDateTime dhRegEvento = 0;
  std::string nProt;
};

struct TprocEvento {
  std::string Id;
  int cOrgao = 0;
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taHomologacao;
  std::string CNPJ, chDFe;
  TDateTime dhEvento = 0;
  TdfTpEvento tpEvento = TdfTpEvento::teNaoMapeado;
  int nSeqEvento = 0;
  std::string verEvento;
  TprocEvento_DetEvento detEvento;
  TprocEvento_RetInfEvento RetinfEvento;
};

struct TdocZipCollectionItem {
  std::string NSU;
  TSchemaDFe schema = TSchemaDFe::schresNFe;
  std::string InfZip;   // the Base64 text as received
  std::string XML;      // the unpacked document, with an XML declaration
  std::string NomeArq;  // the file the distribution service saved it as
  TresDFe resDFe;
  TresEvento resEvento;
  TprocEvento procEvento;
};
using TdocZipCollection = nfe::TOwnedCollection<TdocZipCollectionItem>;

// A distribution answer that cannot be read: a schema name of no kind, a document that does not
// decode, unpack (or unpacks beyond kTamanhoMaximoDFe) or parse.
class ERetDistDFeInt : public platform::rtl::Exception {
 public:
  using platform::rtl::Exception::Exception;
};

class TRetDistDFeInt {
 public:
  explicit TRetDistDFeInt(std::string tpDFe = "NFe") : tpDFe_(std::move(tpDFe)) {}
  frame::TLeitor& Leitor() { return leitor_; }
  std::string versao;
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taHomologacao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  TDateTime dhResp = 0;
  std::string ultNSU, maxNSU;
  std::string XML;  // the whole answer as received
  TdocZipCollection docZip;
  // Reads Leitor().Arquivo; false without retDistDFeInt. Raises ERetDistDFeInt for an answer it
  // cannot read; the documents read before stay in docZip.
  bool LerXml();
  bool LerXMLFromFile(const std::string& arquivo);

 private:
  void LerDocumento(TdocZipCollectionItem& item, const std::string& xml) const;
  frame::TLeitor leitor_;
  std::string tpDFe_;
};

class TDistribuicaoDFe : public TNFeWebService {
 public:
  explicit TDistribuicaoDFe(TDUZaZIv& AOwner);
  void Clear() override;

  int cUFAutor = 0;
  std::string CNPJCPF;
  // Up to 15 digits each (trimmed); anything else is refused before the call.
  std::string ultNSU, NSU, chNFe;
  const std::string& NomeArq() const { return FNomeArq; }
  const std::vector<std::string>& ListaArqs() const { return FListaArqs; }
  const TRetDistDFeInt& retDistDFeInt() const { return *FretDistDFeInt; }

 protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  // True for 137 (nothing found) and 138 (documents found); each document is named and saved.
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarMsgErro(const std::exception& E) override;

 private:
  // The file name of a document by its kind; empty for a kind that is not saved, or when the
  // answer's key or event id is not exactly its digits (then nothing is written).
  std::string NomeDoArquivo(const TdocZipCollectionItem& item) const;
  std::string PastaDoDocumento(const TdocZipCollectionItem& item) const;

  std::string FNomeArq;
  std::vector<std::string> FListaArqs;
  std::unique_ptr<TRetDistDFeInt> FretDistDFeInt = std::make_unique<TRetDistDFeInt>("NFe");
};

}  // namespace edoc::nfe_services
