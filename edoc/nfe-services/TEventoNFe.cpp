/*
 * Writes an event lot as envEvento XML and reads saved events back into a lot. Writing starts in
 * GerarXML, which builds the Id of an event and has a short-lived EscritorEvento write the common
 * header and then the part that depends on the event type. The output goes to the lot's one
 * Gerador, whose alert list decides the result. Reading goes the other way: LerXMLFromString
 * parses with a TRetEventoNFe and copies the fields into a new entry of Evento. A single table
 * supplies the event texts for both the XML and the printed titles.
 */
#include "edoc/nfe-services/TEventoNFe.h"

#include <map>

#include "edoc/frame/TLeitor.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/TRetEventoNFe.h"
#include "platform/rtl/EArgumentOutOfRangeException.h"

namespace edoc::nfe_services {

using edoc::frame::TdfTipoCampo;
using enum edoc::frame::TdfTpEvento;

// SetxCondUso stores this text when it is given an empty one. It goes into the XML as it stands,
// so a change here changes what is sent.
const char* const kCondicaoUsoCCe =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de "
    "dezembro de 1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de "
    "documento fiscal, desde que o erro nao esteja relacionado com: I - as variaveis que "
    "determinam o valor do imposto tais como: base de calculo, aliquota, diferenca de preco, "
    "quantidade, valor da operacao ou da prestacao; II - a correcao de dados cadastrais que "
    "implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.";

namespace {

constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// Written only for the interested-party event, and only when the authorization is granted; it is
// unrelated to the stored xCondUso.
const char* const kCondicaoUsoAtor =
    "O emitente ou destinatário da NF-e, declara que permite o transportador declarado no campo "
    "CNPJ/CPF deste evento a autorizar os transportadores subcontratados ou redespachados a terem "
    "acesso ao download da NF-e";

// The first text goes into descEvento of the XML, the second is the title shown to people, so they
// may differ in accents and wording.
struct TextosEvento {
  const char* desc;
  const char* titulo;  // nullptr: the same as desc
};

// Built on the first call and shared afterwards. A type without an entry is not an error:
// DescEvento then gives an empty text and DescricaoTipoEvento gives "Não Definido".
const std::map<TdfTpEvento, TextosEvento>& Textos() {
  static const std::map<TdfTpEvento, TextosEvento> t = {
      {teCCe, {"Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"}},
      {teCancelamento, {"Cancelamento", "CANCELAMENTO DE NF-e"}},
      {teCancSubst, {"Cancelamento por substituicao", nullptr}},
      {teManifDestConfirmacao, {"Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"}},
      {teManifDestCiencia, {"Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"}},
      {teManifDestDesconhecimento, {"Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"}},
      {teManifDestOperNaoRealizada, {"Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"}},
      {teEPECNFe, {"EPEC", nullptr}},
      {tePedProrrog1, {"Pedido de Prorrogacao", nullptr}},
      {tePedProrrog2, {"Pedido de Prorrogacao", nullptr}},
      {teCanPedProrrog1, {"Cancelamento de Pedido de Prorrogacao", nullptr}},
      {teCanPedProrrog2, {"Cancelamento de Pedido de Prorrogacao", nullptr}},
      {teComprEntregaNFe, {"Comprovante de Entrega da NF-e", nullptr}},
      {teCancComprEntregaNFe, {"Cancelamento Comprovante de Entrega da NF-e", nullptr}},
      {teAtorInteressadoNFe, {"Ator interessado na NF-e", nullptr}},
      {teEncerramento, {"Encerramento", "ENCERRAMENTO"}},
      {teEPEC, {"EPEC", nullptr}},
      {teInclusaoCondutor, {"Inclusao Condutor", "INCLUSAO CONDUTOR"}},
      {teMultiModal, {"Registro Multimodal", "REGISTRO MULTIMODAL"}},
      {teRegistroPassagem, {"Registro de Passagem", "REGISTRO DE PASSAGEM"}},
      {teRegistroPassagemBRId, {"Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"}},
      {teRegistroCTe, {"CT-e Autorizado para NF-e", nullptr}},
      {teRegistroPassagemNFeCancelado, {"Registro de Passagem para NF-e Cancelado", nullptr}},
      {teRegistroPassagemNFeRFID, {"Registro de Passagem para NF-e RFID", nullptr}},
      {teCTeCancelado, {"CT-e Cancelado", nullptr}},
      {teMDFeCancelado, {"MDF-e Cancelado", nullptr}},
      {teMDFeCancelado2, {"MDF-e Cancelado", nullptr}},
      {teVistoriaSuframa, {"Vistoria SUFRAMA", nullptr}},
      {teEventoFiscoPP1, {"Evento Fisco", nullptr}},
      {teEventoFiscoPP2, {"Evento Fisco", nullptr}},
      {teEventoFiscoCPP1, {"Evento Fisco", nullptr}},
      {teEventoFiscoCPP2, {"Evento Fisco", nullptr}},
      {teRegistroPassagemNFe, {"Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"}},
      {teConfInternalizacao, {"Confirmacao de Internalizacao da Mercadoria na SUFRAMA", nullptr}},
      {teCTeAutorizado, {"CT-e Autorizado", nullptr}},
      {teMDFeAutorizado, {"MDF-e Autorizado", nullptr}},
      {teMDFeAutorizado2, {"MDF-e Autorizado", nullptr}},
      {teComprEntrega, {"Comprovante de Entrega do CT-e", nullptr}},
  };
  return t;
}

// Manifestations come from the recipient, while the key describes the issuer. Cabecalho therefore
// must not shorten their author's document because of the key's series.
bool EhManifestacao(TdfTpEvento t) {
  return t == teManifDestConfirmacao || t == teManifDestCiencia || t == teManifDestDesconhecimento ||
         t == teManifDestOperNaoRealizada;
}

// Appends the state's offset for that moment without converting the time, so the value passed in
// must already be local time of that state.
std::string ComZona(TDateTime momento, int codigoUF, const frame::TGerador& g) {
  return frame::DataHoraToISO(momento) +
         frame::FusoHorarioDaUF(frame::CodigoUFToUF(codigoUF), momento, g.Opcoes.TimeZoneConf);
}

// Writes one event into the generator it is given. It keeps references to the event, its details
// and the version text, so it must not outlive them. Cabecalho has to be called before Detalhe,
// because the elements come out in call order.
class EscritorEvento {
 public:
  EscritorEvento(frame::TGerador& g, const TInfEvento& ev, const std::string& versao)
      : g_(g), ev_(ev), det_(ev.detEvento), versao_(versao) {}

  void Cabecalho() {
    // Comes from the key when no value was stored, and also selects the offset of dhEvento below.
    const int cOrgao = ev_.cOrgao();
    Int("HP08", "cOrgao", 1, 2, 1, cOrgao, "");
    Str("HP09", "tpAmb", 1, 1, 1, TipoAmbienteToStr(ev_.tpAmb), "Identificação do Ambiente");

    std::string doc = frame::ApenasDigitos(ev_.CNPJ);
    // An event without an author falls back to the document contained in its key.
    if (doc.empty()) doc = frame::CNPJCPFDaChave(ev_.chNFe);
    const int64_t serie = frame::SerieDaChave(ev_.chNFe);
    // For series 910 to 969 the 14 digits are taken as a CPF with three digits in front: substr(3,
    // 11) keeps the last 11, and the size test below then writes a CPF element instead of CNPJ.
    if (doc.size() == 14 && serie >= 910 && serie <= 969 && !EhManifestacao(ev_.tpEvento)) doc = doc.substr(3, 11);
    if (doc.size() == 11) {
      Str("HP11", "CPF", 11, 11, 1, doc, "CPF");
      if (!frame::ValidarCPF(doc)) g_.wAlerta("HP11", "CPF", "CPF", "Conteúdo inválido");
    } else if (doc.size() == 14) {
      Str("HP10", "CNPJ", 14, 14, 1, doc, "CNPJ(MF)");
      if (!frame::ValidarCNPJ(doc)) g_.wAlerta("HP10", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
    }

    Str("HP12", "chNFe", 44, 44, 1, ev_.chNFe, "Chave do DFe");
    // The key is written even when it is invalid. The alert does not stop the writing but makes
    // GerarXML return false.
    if (!frame::ValidarChave(ev_.chNFe)) g_.wAlerta("HP12", "chNFe", "", "Chave de NFe inválida");
    Str("HP13", "dhEvento", 1, 50, 1, ComZona(ev_.dhEvento, cOrgao, g_), "");
    Int("HP14", "tpEvento", 6, 6, 1, ev_.TipoEvento(), "");
    Int("HP15", "nSeqEvento", 1, 2, 1, ev_.nSeqEvento, "");
    Str("HP16", "verEvento", 1, 4, 1, versao_, "");
  }

  // Writes the group whose content depends on the event type. The order of the calls inside a case
  // is the order of the elements in the XML, so new fields must go in at their place in the
  // layout.
  void Detalhe() {
    g_.wGrupo("detEvento versao=\"" + versao_ + "\"");
    Str("HP19", "descEvento", 4, 60, 1, ev_.DescEvento(), "");
    switch (ev_.tpEvento) {
      case teCCe:
        Str("HP20", "xCorrecao", 15, 1000, 1, det_.xCorrecao, "");
        // The fixed text is stored by SetxCondUso, not here, so the setter must have been called
        // on the event, if only with an empty text.
        Str("HP20a", "xCondUso", 1, 5000, 1, det_.xCondUso(), "");
        break;
      case teCancelamento:
        Str("HP20", "nProt", 15, 15, 1, det_.nProt, "");
        Str("HP21", "xJust", 15, 255, 1, det_.xJust, "");
        break;
      case teManifDestOperNaoRealizada:
        Str("HP21", "xJust", 15, 255, 1, det_.xJust, "");
        break;
      case teEPECNFe: Epec(); break;
      case tePedProrrog1:
      case tePedProrrog2:
        Str("P19", "nProt", 15, 15, 1, det_.nProt, "");
        // One group per requested item, with the item number as an attribute and the quantity as
        // the only element.
        for (const auto& item : det_.itemPedido) {
          g_.wGrupo("itemPedido numItem=\"" + std::to_string(item.numItem) + "\"");
          g_.wCampo(TdfTipoCampo::tcDe2, "P22", "qtdeItem", 1, 15, 1, item.qtdeItem, "***");
          g_.wGrupo("/itemPedido");
        }
        break;
      case teCanPedProrrog1:
      case teCanPedProrrog2:
        // The 54 characters are the length of an event Id as GerarXML builds it, since this names
        // the earlier request being cancelled.
        Str("P19", "idPedidoCancelado", 54, 54, 1, det_.idPedidoCancelado, "");
        Str("P20", "nProt", 15, 15, 1, det_.nProt, "");
        break;
      case teCancSubst:
        Int("HP20", "cOrgaoAutor", 1, 2, 1, det_.cOrgaoAutor, "");
        // The author type is fixed at 1 for this event; det_.tpAutor is not used.
        Int("HP21", "tpAutor", 1, 1, 1, 1, "");
        Str("HP22", "verAplic", 1, 20, 1, det_.verAplic, "");
        Str("HP23", "nProt", 15, 15, 1, det_.nProt, "");
        Str("HP30", "xJust", 15, 255, 1, det_.xJust, "");
        Str("HP31", "chNFeRef", 44, 44, 1, det_.chNFeRef, "Chave do DFe");
        if (!frame::ValidarChave(det_.chNFeRef))
          g_.wAlerta("HP31", "chNFeRef", "", "Chave de NFe Refenciada inválida");
        break;
      case teComprEntregaNFe:
        Autor();
        // The offset follows cOrgaoAutor and not the header's cOrgao, so that field must be set
        // for the time to get the right zone.
        Str("P30", "dhEntrega", 25, 25, 1, ComZona(det_.dhEntrega, det_.cOrgaoAutor, g_), "Data de emissão");
        Str("P31", "nDoc", 2, 20, 1, det_.nDoc, "");
        Str("P32", "xNome", 2, 60, 1, det_.xNome, "");
        g_.wCampo(TdfTipoCampo::tcDe6, "P33", "latGPS", 1, 10, 0, det_.latGPS, "");
        g_.wCampo(TdfTipoCampo::tcDe6, "P34", "longGPS", 1, 11, 0, det_.longGPS, "");
        Str("P35", "hashComprovante", 28, 28, 1, det_.hashComprovante, "");
        Str("P36", "dhHashComprovante", 25, 25, 1, ComZona(det_.dhHashComprovante, det_.cOrgaoAutor, g_),
            "Data de emissão");
        break;
      case teCancComprEntregaNFe:
        Autor();
        Str("P23", "nProtEvento", 15, 15, 1, det_.nProtEvento, "");
        break;
      case teAtorInteressadoNFe:
        Autor();
        // Every entry is written, whereas LerXMLFromString takes over only the first one.
        for (const auto& aut : det_.autXML) {
          g_.wGrupo("autXML");
          g_.wCampoCNPJCPF("P24", "P25", aut.CNPJCPF);
          g_.wGrupo("/autXML");
        }
        Str("P26", "tpAutorizacao", 1, 1, 1, edoc::nfe::AutorizacaoToStr(det_.tpAutorizacao), "");
        // The condition of use accompanies a granted permission only; with any other value the
        // element is left out.
        if (det_.tpAutorizacao == TAutorizacao::taPermite) Str("P27", "xCondUso", 1, 255, 1, kCondicaoUsoAtor, "");
        break;
      // Types without fields of their own, such as the confirmation and awareness manifestations,
      // end up with descEvento alone.
      default: break;
    }
    g_.wGrupo("/detEvento");
  }

 private:
  void Str(const char* id, const char* tag, int min, int max, int occ, const std::string& v, const char* desc) {
    g_.wCampo(TdfTipoCampo::tcStr, id, tag, min, max, occ, v, desc);
  }
  void Int(const char* id, const char* tag, int min, int max, int occ, const frame::Variant& v, const char* desc) {
    g_.wCampo(TdfTipoCampo::tcInt, id, tag, min, max, occ, v, desc);
  }
  // The three author fields that open the delivery proof, its cancellation and the
  // interested-party event.
  void Autor() {
    Int("P20", "cOrgaoAutor", 1, 2, 1, det_.cOrgaoAutor, "");
    Str("P21", "tpAutor", 1, 1, 1, frame::TipoAutorToStr(det_.tpAutor), "");
    Str("P22", "verAplic", 1, 20, 1, det_.verAplic, "");
  }
  // The recipient's document: foreign id, CPF or CNPJ by its digits.
  void DocumentoDest() {
    const TDestinatario& d = det_.dest;
    // The foreign case is tested first: an idEstrangeiro or state EX wins over any CNPJ or CPF in
    // the same record, and with EX the element is written even if the id is empty.
    if (!d.idEstrangeiro.empty() || d.UF == "EX") {
      Str("P30", "idEstrangeiro", 5, 20, 1, d.idEstrangeiro, "");
      return;
    }
    const std::string doc = frame::ApenasDigitos(d.CNPJCPF);
    if (doc.size() == 11) {
      Str("P29", "CPF", 11, 11, 1, doc, "CPF");
      if (!frame::ValidarCPF(doc)) g_.wAlerta("P29", "CPF", "CPF", "Conteúdo inválido");
    } else if (doc.size() == 14) {
      Str("P28", "CNPJ", 14, 14, 1, doc, "CNPJ(MF)");
      if (!frame::ValidarCNPJ(doc)) g_.wAlerta("P28", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
    }
  }
  // The layout depends on the document model. Model 55 requires the recipient and puts the totals,
  // including vST, inside dest; for other models dest is optional and the totals follow it without
  // vST.
  void Epec() {
    Int("P20", "cOrgaoAutor", 1, 2, 1, det_.cOrgaoAutor, "");
    Str("P21", "tpAutor", 1, 1, 1, frame::TipoAutorToStr(det_.tpAutor), "");
    Str("P22", "verAplic", 1, 20, 1, det_.verAplic, "");
    Str("P23", "dhEmi", 1, 50, 1, ComZona(det_.dhEmi, det_.cOrgaoAutor, g_), "");
    Str("P24", "tpNF", 1, 1, 1, frame::TipoNFeToStr(det_.tpNF), "");
    Str("P25", "IE", 2, 14, 1, det_.IE, "");
    const std::string digitos = frame::ApenasDigitos(ev_.chNFe);
    // In the key, 2 digits of state, 4 of year and month and 14 of CNPJ come before the model,
    // hence offset 20. A key with fewer than 22 digits gives an empty model and takes the branch
    // for other models.
    const std::string modelo = digitos.size() >= 22 ? digitos.substr(20, 2) : std::string();
    const TDestinatario& d = det_.dest;
    if (modelo == "55") {
      g_.wGrupo("dest");
      Str("P27", "UF", 2, 2, 1, d.UF, "");
      DocumentoDest();
      if (!d.IE.empty()) Str("P31", "IE", 2, 14, 1, d.IE, "");
      Totais(true);
      g_.wGrupo("/dest");
    } else {
      // The recipient is left out as a whole unless the state and one of the two documents are
      // known, so no half-filled group is written.
      if (!d.UF.empty() && (!d.CNPJCPF.empty() || !d.idEstrangeiro.empty())) {
        g_.wGrupo("dest");
        Str("P27", "UF", 2, 2, 1, d.UF, "");
        DocumentoDest();
        g_.wGrupo("/dest");
      }
      Totais(false);
    }
  }
  void Totais(bool comST) {
    g_.wCampo(TdfTipoCampo::tcDe2, "P32", "vNF", 1, 15, 1, det_.vNF, "Valor Total do DF-e");
    g_.wCampo(TdfTipoCampo::tcDe2, "P33", "vICMS", 1, 15, 1, det_.vICMS, "Valor do ICMS");
    if (comST)
      g_.wCampo(TdfTipoCampo::tcDe2, "P34", "vST", 1, 15, 1, det_.vST, "Valor TOTAL Icms substituição Tributária");
  }

  frame::TGerador& g_;
  const TInfEvento& ev_;
  const TDetEvento& det_;
  const std::string& versao_;
};

}  // namespace

void TDetEvento::SetxCondUso(std::string_view value) {
  xCondUso_ = value.empty() ? std::string(kCondicaoUsoCCe) : std::string(value);
}

int TInfEvento::cOrgao() const {
  if (cOrgao_ != 0) return cOrgao_;
  int v = 0;
  if (chNFe.size() >= 2 && platform::rtl::TryStrToInt(chNFe.substr(0, 2), v)) return v;
  return 0;
}

std::string TInfEvento::DescEvento() const {
  const auto it = Textos().find(tpEvento);
  return it == Textos().end() ? std::string() : std::string(it->second.desc);
}

std::string TInfEvento::TipoEvento() const {
  const std::string codigo = frame::TpEventoToStr(tpEvento);
  // Codes that are not exactly six digits are dropped, which leaves the Id too short and so raises
  // the alert in GerarXML.
  return frame::SoNumeros(codigo) && codigo.size() == 6 ? codigo : std::string();
}

std::string TInfEvento::DescricaoTipoEvento(TdfTpEvento tipo) {
  const auto it = Textos().find(tipo);
  if (it == Textos().end()) return "Não Definido";
  // Types without a title of their own show the XML text: teCancSubst gives "Cancelamento por
  // substituicao".
  return it->second.titulo ? it->second.titulo : it->second.desc;
}

bool TEventoNFe::GerarXML() {
  frame::TGerador& g = Gerador;
  g.ArquivoFormatoXML.clear();
  // Old alerts must go as well, because the return value is simply whether this list is still
  // empty at the end.
  g.ListaDeAlertas.clear();
  g.wGrupo(std::string("envEvento xmlns=\"") + kNamespaceNFe + "\" versao=\"" + Versao + "\"");
  g.wCampo(TdfTipoCampo::tcInt, "HP03", "idLote", 1, 15, 1, idLote, "Numero do Lote");

  for (auto& item : Evento) {
    TInfEvento& ev = item.InfEvento;
    std::string seq = std::to_string(ev.nSeqEvento);
    // Pads the sequence to two digits: 1 becomes "01" and 12 stays as it is.
    if (seq.size() < 2) seq.insert(0, 2 - seq.size(), '0');
    // "ID" plus 6 digits of type, 44 of key and 2 of sequence makes 54 characters. The Id is
    // stored in the event as well as written, and replaces whatever was there.
    ev.id = "ID" + ev.TipoEvento() + frame::ApenasDigitos(ev.chNFe) + seq;

    g.wGrupo(std::string("evento xmlns=\"") + kNamespaceNFe + "\" versao=\"" + Versao + "\"");
    g.wGrupo("infEvento Id=\"" + ev.id + "\"");
    // A shorter Id means that a part is missing: without a type code, for instance, only 48
    // characters remain.
    if (ev.id.size() < 54) g.wAlerta("HP07", "ID", "", "ID de Evento inválido");

    EscritorEvento escritor(g, ev, Versao);
    escritor.Cabecalho();
    escritor.Detalhe();
    g.wGrupo("/infEvento");

    // An event whose signature has no URI is written unsigned. The signature has its own
    // generator, so the indentation option is copied to it and its finished XML is inserted as
    // text.
    if (!item.signature.URI.empty()) {
      item.signature.Gerador.Opcoes.IdentarXML = g.Opcoes.IdentarXML;
      item.signature.GerarXML();
      g.wTexto(item.signature.Gerador.ArquivoFormatoXML);
    }
    g.wGrupo("/evento");
  }

  g.wGrupo("/envEvento");
  return g.ListaDeAlertas.empty();
}

// Some names are built from the lot number, as in 7-cce.xml for lot 7, others from the key of the
// first event, whatever the number of events.
std::string TEventoNFe::ObterNomeArquivo(TdfTpEvento tipoEvento) const {
  switch (tipoEvento) {
    case teCCe: return std::to_string(idLote) + "-cce.xml";
    case teCancelamento:
    case teCancSubst: return std::to_string(idLote) + "-can-eve.xml";
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
    case teManifDestOperNaoRealizada: return std::to_string(idLote) + "-man-des.xml";
    // The key is used as stored, not reduced to its digits as it is for the Id.
    case teEPECNFe: return Evento.Items(0)->InfEvento.chNFe + "-ped-epec.xml";
    case tePedProrrog1:
    case tePedProrrog2: return Evento.Items(0)->InfEvento.chNFe + "-ped-prorr.xml";
    case teCanPedProrrog1:
    case teCanPedProrrog2: return Evento.Items(0)->InfEvento.chNFe + "-can-prorr.xml";
    default: throw EventoException("Obter nome do arquivo de Evento não Implementado!");
  }
}

bool TEventoNFe::LerXMLFromString(const std::string& AXML) {
  TRetEventoNFe leitor;
  leitor.Leitor.Arquivo = AXML;
  const bool ok = leitor.LerXml();
  if (!ok) return false;

  // The entry is created only after the text was parsed. The copy below goes field by field, so a
  // field without a line here keeps its default in the lot.
  TInfEventoCollectionItem& novo = *Evento.New();
  novo.XML = AXML;
  TInfEvento& ev = novo.InfEvento;
  const TInfEvento& lido = leitor.InfEvento;
  ev.id = lido.id;
  // The getter may have derived the value from the key; from here on it counts as a stored value.
  ev.SetcOrgao(lido.cOrgao());
  ev.tpAmb = lido.tpAmb;
  ev.CNPJ = lido.CNPJ;
  ev.chNFe = lido.chNFe;
  ev.dhEvento = lido.dhEvento;
  ev.tpEvento = lido.tpEvento;
  ev.nSeqEvento = lido.nSeqEvento;
  ev.versaoEvento = lido.versaoEvento;

  TDetEvento& d = ev.detEvento;
  const TDetEvento& l = lido.detEvento;
  d.descEvento = l.descEvento;
  d.xCorrecao = l.xCorrecao;
  // An empty condition becomes the correction letter's text whatever the event type. That stays
  // out of other events' XML, because Detalhe writes this field only for teCCe.
  d.SetxCondUso(l.xCondUso());
  d.nProt = l.nProt;
  d.xJust = l.xJust;
  d.chNFeRef = l.chNFeRef;
  d.cOrgaoAutor = l.cOrgaoAutor;
  d.tpAutor = l.tpAutor;
  d.verAplic = l.verAplic;
  d.dhEmi = l.dhEmi;
  d.tpNF = l.tpNF;
  d.IE = l.IE;
  d.dest = l.dest;
  d.vNF = l.vNF;
  d.vICMS = l.vICMS;
  d.vST = l.vST;
  d.dhEntrega = l.dhEntrega;
  d.nDoc = l.nDoc;
  d.xNome = l.xNome;
  d.latGPS = l.latGPS;
  d.longGPS = l.longGPS;
  d.hashComprovante = l.hashComprovante;
  d.dhHashComprovante = l.dhHashComprovante;
  d.nProtEvento = l.nProtEvento;
  d.tpAutorizacao = l.tpAutorizacao;
  // The count is checked first because Items(0) needs an existing entry.
  if (l.autXML.Count() > 0) d.autXML.New()->Assign(*l.autXML.Items(0));

  novo.signature.Assign(leitor.signature);

  // Only the first answer is taken. Without one, RetInfEvento keeps its defaults, so cStat stays
  // 0.
  if (leitor.retEvento.Count() > 0) {
    const TRetInfEvento& r = leitor.retEvento.Items(0)->RetInfEvento;
    TRetInfEvento& dst = novo.RetInfEvento;
    dst.Id = r.Id;
    dst.tpAmb = r.tpAmb;
    dst.verAplic = r.verAplic;
    dst.cOrgao = r.cOrgao;
    dst.cStat = r.cStat;
    dst.xMotivo = r.xMotivo;
    dst.chNFe = r.chNFe;
    dst.tpEvento = r.tpEvento;
    dst.xEvento = r.xEvento;
    dst.nSeqEvento = r.nSeqEvento;
    dst.cOrgaoAutor = r.cOrgaoAutor;
    dst.CNPJDest = r.CNPJDest;
    dst.emailDest = r.emailDest;
    dst.dhRegEvento = r.dhRegEvento;
    dst.nProt = r.nProt;
    dst.XML = r.XML;
  }
  return true;
}

// Loads the file into a local reader and hands over its text. The event is added to those already
// in the lot, so reading two files leaves both.
bool TEventoNFe::LerXML(const std::string& CaminhoArquivo) {
  frame::TLeitor arquivo;
  arquivo.CarregarArquivo(CaminhoArquivo);
  return LerXMLFromString(arquivo.Arquivo);
}

}  // namespace edoc::nfe_services
