// The NF-e event lot: the events (cancellation, correction letter, manifestations, EPEC,
// extension requests, delivery proof, interested party) with the authority's answer for each, the
// envEvento writer, the names under which a lot is saved and the texts of each event type.
// Reading a saved event back is in TRetEventoNFe.h. Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "edoc/frame/TGerador.h"
#include "edoc/frame/TSignature.h"
#include "edoc/frame/dfConversao.h"
#include "edoc/nfe/TOwnedCollection.h"
#include "edoc/nfe/dfConversaoNFe.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {

using platform::rtl::Currency;
using platform::rtl::TDateTime;
using edoc::frame::TdfTipoAmbiente;
using edoc::frame::TdfTipoAutor;
using edoc::frame::TdfTipoNFe;
using edoc::frame::TdfTpEvento;
using edoc::nfe::TAutorizacao;

// Raised by TEventoNFe::ObterNomeArquivo for an event type without a file name.
class EventoException : public platform::rtl::Exception {
 public:
  explicit EventoException(const std::string& message) : platform::rtl::Exception(message) {}
};

struct TDestinatario {
  std::string UF, CNPJCPF, idEstrangeiro, IE;
};

struct TitemPedidoCollectionItem {
  int numItem = 0;
  Currency qtdeItem;
};
using TitemPedidoCollection = edoc::nfe::TOwnedCollection<TitemPedidoCollectionItem>;

struct TautXMLCollectionItem {
  std::string CNPJCPF;
  void Assign(const TautXMLCollectionItem& source) { CNPJCPF = source.CNPJCPF; }
};
using TautXMLCollection = edoc::nfe::TOwnedCollection<TautXMLCollectionItem>;

// The fixed condition of use of the correction letter (stored when an empty one is assigned).
extern const char* const kCondicaoUsoCCe;

class TDetEvento {
 public:
  std::string versao;      // kept, not written
  std::string descEvento;  // filled when read back; the writer writes TInfEvento::DescEvento
  std::string xCorrecao;
  const std::string& xCondUso() const { return xCondUso_; }
  // An empty text stores the fixed condition of use of the correction letter.
  void SetxCondUso(std::string_view value);
  std::string nProt;
  std::string xJust;
  int cOrgaoAutor = 0;
  TdfTipoAutor tpAutor = TdfTipoAutor::taEmpresaEmitente;
  std::string verAplic;
  std::string chNFeRef;
  TDateTime dhEmi = 0;
  TdfTipoNFe tpNF = TdfTipoNFe::tnEntrada;
  std::string IE;
  TDestinatario dest;
  Currency vNF, vICMS, vST;
  TitemPedidoCollection itemPedido;
  std::string idPedidoCancelado;
  TDateTime dhEntrega = 0;
  std::string nDoc, xNome;
  double latGPS = 0, longGPS = 0;
  std::string hashComprovante;
  TDateTime dhHashComprovante = 0;
  std::string nProtEvento;
  TautXMLCollection autXML;
  TAutorizacao tpAutorizacao = TAutorizacao::taNaoPermite;

 private:
  std::string xCondUso_;
};

class TInfEvento {
 public:
  std::string id;  // Id of infEvento; set by the writer
  // The stored value, or, when that is 0, the state code in the key's first two digits (0 when
  // they are not a number).
  int cOrgao() const;
  void SetcOrgao(int v) { cOrgao_ = v; }
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taProducao;
  std::string CNPJ;  // author's CNPJ or CPF (only its digits are used)
  std::string chNFe;
  TDateTime dhEvento = 0;  // local time
  TdfTpEvento tpEvento = TdfTpEvento::teNaoMapeado;
  int nSeqEvento = 0;
  std::string versaoEvento;  // read back; the writer writes the lot's version
  TDetEvento detEvento;

  // descEvento text of the event's type (empty for types the NF-e layout does not know).
  std::string DescEvento() const;
  // Six-digit code of the event's type; empty when the type has none.
  std::string TipoEvento() const;
  // The printed title of an event type ("Não Definido" for unknown types).
  static std::string DescricaoTipoEvento(TdfTpEvento tipo);

 private:
  int cOrgao_ = 0;
};

class TRetchNFePendCollectionItem {
 public:
  std::string ChavePend;
};
using TRetchNFePendCollection = edoc::nfe::TOwnedCollection<TRetchNFePendCollectionItem>;

// The authority's answer for one event.
class TRetInfEvento {
 public:
  std::string Id;
  std::string NomeArquivo;  // the processed-event file the event service saved
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  std::string chNFe;
  TdfTpEvento tpEvento = TdfTpEvento::teNaoMapeado;
  std::string xEvento;
  int nSeqEvento = 0;
  std::string CNPJDest;  // CNPJDest, or CPFDest when that is empty
  std::string emailDest;
  int cOrgaoAutor = 0;
  TDateTime dhRegEvento = 0;  // local time, the zone dropped
  std::string nProt;
  TRetchNFePendCollection chNFePend;
  std::string XML;  // the whole infEvento element of this answer
};

struct TRetInfEventoCollectionItem {
  TRetInfEvento RetInfEvento;
};
using TRetInfEventoCollection = edoc::nfe::TOwnedCollection<TRetInfEventoCollectionItem>;

class TInfEventoCollectionItem {
 public:
  TInfEvento InfEvento;
  frame::TSignature signature;  // written after infEvento when its URI is not empty
  TRetInfEvento RetInfEvento;
  std::string XML;  // the event as last read or sent
};
using TInfEventoCollection = edoc::nfe::TOwnedCollection<TInfEventoCollectionItem>;

class TEventoNFe {
 public:
  TEventoNFe() = default;
  TEventoNFe(const TEventoNFe&) = delete;
  TEventoNFe& operator=(const TEventoNFe&) = delete;

  frame::TGerador Gerador;  // receives the XML and the alerts; the caller sets its options
  int64_t idLote = 0;
  TInfEventoCollection Evento;
  std::string Versao;  // written in every versao attribute and in verEvento

  // Writes the lot into Gerador.ArquivoFormatoXML; true when no alert was raised. Stores each
  // event's Id; field problems are alerts, never exceptions.
  bool GerarXML();
  // Name of a saved lot of that type; raises EventoException for a type without a name, and
  // platform::rtl::EArgumentOutOfRangeException for a key-based name of an empty lot.
  std::string ObterNomeArquivo(TdfTpEvento tipoEvento) const;

  // Appends the event held in a saved text (signed event, reply or procEventoNFe) with its reply.
  // False when the text holds neither; then nothing is appended, so that no half-read event can
  // be sent later.
  bool LerXMLFromString(const std::string& AXML);
  // The same from a file; a missing or unreadable file raises EROReVIzException.
  bool LerXML(const std::string& CaminhoArquivo);
  // Replaces the events with those an INI text or file describes (EVENTO001, EVENTO002 ... up to
  // the first without chNFe); with CCe every one is a correction letter. The loader's and a
  // date's errors are raised; the lot keeps the events read until then (none when the loader failed).
  bool LerFromIni(const std::string& AIniStr, bool CCe = false);
};

// The correction letters the component prepares before sending them as its event lot.
struct TCartaCorrecao {
  TEventoNFe CCe;
};

}  // namespace edoc::nfe_services
