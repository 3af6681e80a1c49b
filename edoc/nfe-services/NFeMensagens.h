// The small messages of the status, authorisation, receipt and protocol-consult web services:
// request writers (consStatServ, consReciNFe, consSitNFe) and answer readers (retConsStatServ,
// retEnviNFe, retConsReciNFe, retConsSitNFe). Writers never raise for bad fields: they add alerts
// and GerarXML returns false. Readers never raise: a missing root or a reading error gives false.
// Texts are UTF-8.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "edoc/frame/TGerador.h"
#include "edoc/frame/TLeitor.h"
#include "edoc/nfe-services/TRetEventoNFe.h"
#include "edoc/nfe/TOwnedCollection.h"
#include "edoc/nfe/TProcNFe.h"

namespace edoc::nfe_services {

using frame::TdfTipoAmbiente;
using platform::rtl::TDateTime;

// "xmlns=\"http://www.portalfiscal.inf.br/nfe\""
std::string AtributoNameSpaceNFe();

class TConsStatServ {
 public:
  TConsStatServ(std::string versao, std::string atributoNS, std::string tagGrupoMsg, bool gerarcUF);
  frame::TGerador& Gerador() { return gerador_; }
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taHomologacao;
  int cUF = 0;
  bool GerarXML();
  // "yyyymmddhhnnss-ped-sta.xml" of the current local time.
  std::string ObterNomeArquivo() const;

 private:
  frame::TGerador gerador_;
  std::string versao_, atributoNS_, tagGrupoMsg_;
  bool gerarcUF_;
};

class TRetConsStatServ {
 public:
  explicit TRetConsStatServ(std::string tagGrupoMsg = "") : tagGrupoMsg_(std::move(tagGrupoMsg)) {}
  frame::TLeitor& Leitor() { return leitor_; }
  std::string versao;
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TDateTime dhRecbto = 0;
  int tMed = 0;
  TDateTime dhRetorno = 0;
  std::string xObs;
  bool LerXml();

 private:
  frame::TLeitor leitor_;
  std::string tagGrupoMsg_;
};

struct TInfREC {
  std::string nRec;
  TDateTime dhRecbto = 0;
  int tMed = 0;
};

class TretEnvNFe {
 public:
  frame::TLeitor& Leitor() { return leitor_; }
  std::string versao;
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TInfREC infRec;
  bool LerXml();

 private:
  frame::TLeitor leitor_;
};

class TConsReciDFe {
 public:
  TConsReciDFe(std::string versao, std::string atributoNS, std::string tagGrupoMsg);
  frame::TGerador& Gerador() { return gerador_; }
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taHomologacao;
  std::string nRec;
  bool GerarXML();
  // The digits of nRec + "-ped-rec.xml".
  std::string ObterNomeArquivo() const;

 private:
  frame::TGerador gerador_;
  std::string versao_, atributoNS_, tagGrupoMsg_;
};

struct TProtDFeCollectionItem {
  std::string Id;
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taProducao;
  std::string verAplic;
  std::string chDFe;
  TDateTime dhRecbto = 0;
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  int cMSg = 0;
  std::string xMsg;
  std::string XMLprotDFe;  // the whole protNFe element
};

class TProtDFeCollection {
 public:
  TProtDFeCollectionItem& New() { return *itens_.emplace_back(std::make_unique<TProtDFeCollectionItem>()); }
  TProtDFeCollectionItem& Items(int i) const { return *itens_.at(static_cast<std::size_t>(i)); }
  int Count() const { return static_cast<int>(itens_.size()); }
  void Clear() { itens_.clear(); }

 private:
  std::vector<std::unique_ptr<TProtDFeCollectionItem>> itens_;
};

class TRetConsReciDFe {
 public:
  explicit TRetConsReciDFe(std::string tagGrupoMsg) : tagGrupoMsg_(std::move(tagGrupoMsg)) {}
  frame::TLeitor& Leitor() { return leitor_; }
  std::string versao;
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taProducao;
  std::string verAplic;
  std::string nRec;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  int cMsg = 0;
  std::string xMsg;
  TProtDFeCollection ProtDFe;
  bool LerXML();

 private:
  frame::TLeitor leitor_;
  std::string tagGrupoMsg_;
};

class TConsSitNFe {
 public:
  frame::TGerador& Gerador() { return gerador_; }
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taHomologacao;
  std::string chNFe;
  std::string Versao;
  bool GerarXML();
  // The digits of chNFe + "-ped-sit.xml".
  std::string ObterNomeArquivo() const;

 private:
  frame::TGerador gerador_;
};

struct TRetCancNFe {
  std::string versao;
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  std::string chNFE;
  TDateTime dhRecbto = 0;
  std::string nProt;
};

// One processed event of a consult answer, read by the event reader.
struct TRetEventoNFeCollectionItem {
  TRetEventoNFe RetEventoNFe;
  std::string XML;  // the procEventoNFe element as received
};
using TRetEventoNFeCollection = edoc::nfe::TOwnedCollection<TRetEventoNFeCollectionItem>;

class TRetConsSitNFe {
 public:
  frame::TLeitor& Leitor() { return leitor_; }
  std::string versao;
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taProducao;
  std::string verAplic;
  std::string nRec;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TDateTime dhRecbto = 0;
  std::string chNfe;
  nfe::TProcNFe protNFe;
  std::string XMLprotNFe;
  TRetCancNFe retCancNFe;
  // Each procEventoNFe of the answer, in order; replaced by every reading.
  TRetEventoNFeCollection procEventoNFe;
  bool LerXml() { return LerXml("retConsSitNFe"); }
  // The same fields from an answer of another root of that shape (the synchronous lot answer
  // retEnviNFe, a lot result retConsReciNFe): false, leaving the fields as they were, when the
  // text holds no element of that name.
  bool LerXml(std::string_view raiz);

 private:
  frame::TLeitor leitor_;
};

}  // namespace edoc::nfe_services
