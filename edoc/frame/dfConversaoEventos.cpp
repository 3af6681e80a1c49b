// Event types, the registry of event-code readers by document family, and the codes of the
// events and of the distribution service.
#include <string>

#include "edoc/frame/dfConversao.h"
#include "edoc/frame/EROReVIzException.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::frame {

// Constant-initialised, so a family may register from its own unit's start-up code whatever
// the order of initialisation; its destructor empties it when the program ends.
constinit std::vector<TStrToTpEventoDFe> ListaStrToTpEventoDFe;

namespace {

// One code per value, in declaration order; read by position.
constexpr std::array<std::string_view, 69> kCodigosTpEvento{
    "-99999", "110110", "110111", "210200", "210210", "210220", "210240", "110112", "110113",
    "110114", "110160", "310620", "510620", "110140", "610600", "610501", "610550", "610601",
    "610611", "990900", "111500", "111501", "111502", "111503", "411500", "411501", "411502",
    "411503", "610500", "990910", "000000", "610610", "610110", "110170", "310610", "110115",
    "310611", "610614", "610510", "610514", "610554", "610615", "790700", "240130", "240131",
    "240140", "240150", "240160", "240170", "440130", "440140", "440150", "440160", "110112",
    "110116", "110180", "110181", "110115", "240140", "240150", "240170", "110116", "110117",
    "310112", "110130", "110131", "110150", "610130", "610131"};

// Ties the list to the enum: the last value plus one must equal 69, so a value appended to the
// enum without a code stops the build. Only the count is checked; two codes in swapped places
// would pass, so new values and their codes must be inserted at the same position.
static_assert(static_cast<std::size_t>(TdfTpEvento::teCancComprEntregaCTe) + 1 ==
              kCodigosTpEvento.size());

// Folder names of the event files; the values from teComprEntrega to tePagamentoOperacao have
// none.
constexpr auto kNomesTpEvento = [] {
  using enum TdfTpEvento;
  // Each name is written out beside its value, not derived from it: teCancSubst gives
  // CancelamentoPorSubstituicao, and two names keep the "te" prefix. Since the text names a
  // folder, rewording an entry changes where that event's files belong.
  return MakeTabelaEnum<TdfTpEvento>({
      {"NaoMapeado", teNaoMapeado},
      {"CCe", teCCe},
      {"Cancelamento", teCancelamento},
      {"ManifDestConfirmacao", teManifDestConfirmacao},
      {"ManifDestCiencia", teManifDestCiencia},
      {"ManifDestDesconhecimento", teManifDestDesconhecimento},
      {"ManifDestOperNaoRealizada", teManifDestOperNaoRealizada},
      {"Encerramento", teEncerramento},
      {"EPEC", teEPEC},
      {"InclusaoCondutor", teInclusaoCondutor},
      {"MultiModal", teMultiModal},
      {"RegistroPassagem", teRegistroPassagem},
      {"RegistroPassagemBRId", teRegistroPassagemBRId},
      {"EPECNFe", teEPECNFe},
      {"RegistroCTe", teRegistroCTe},
      {"RegistroPassagemNFeCancelado", teRegistroPassagemNFeCancelado},
      {"RegistroPassagemNFeRFID", teRegistroPassagemNFeRFID},
      {"CTeCancelado", teCTeCancelado},
      {"MDFeCancelado", teMDFeCancelado},
      {"VistoriaSuframa", teVistoriaSuframa},
      {"PedProrrog1", tePedProrrog1},
      {"PedProrrog2", tePedProrrog2},
      {"CanPedProrrog1", teCanPedProrrog1},
      {"CanPedProrrog2", teCanPedProrrog2},
      {"EventoFiscoPP1", teEventoFiscoPP1},
      {"EventoFiscoPP2", teEventoFiscoPP2},
      {"EventoFiscoCPP1", teEventoFiscoCPP1},
      {"EventoFiscoCPP2", teEventoFiscoCPP2},
      {"RegistroPassagemNFe", teRegistroPassagemNFe},
      {"ConfInternalizacao", teConfInternalizacao},
      {"CTeAutorizado", teCTeAutorizado},
      {"MDFeAutorizado", teMDFeAutorizado},
      {"PrestDesacordo", tePrestDesacordo},
      {"GTV", teGTV},
      {"MDFeAutorizado2", teMDFeAutorizado2},
      {"NaoEmbarque", teNaoEmbarque},
      {"MDFeCancelado2", teMDFeCancelado2},
      {"MDFeAutorizadoComCTe", teMDFeAutorizadoComCTe},
      {"RegPasNfeProMDFe", teRegPasNfeProMDFe},
      {"RegPasNfeProMDFeCte", teRegPasNfeProMDFeCte},
      {"RegPasAutMDFeComCte", teRegPasAutMDFeComCte},
      {"CancelamentoMDFeAutComCTe", teCancelamentoMDFeAutComCTe},
      {"AverbacaoExportacao", teAverbacaoExportacao},
      {"AutCteComplementar", teAutCteComplementar},
      {"CancCteComplementar", teCancCteComplementar},
      {"CTeSubstituicao", teCTeSubstituicao},
      {"CTeAnulacao", teCTeAnulacao},
      {"LiberacaoEPEC", teLiberacaoEPEC},
      {"LiberacaoPrazoCanc", teLiberacaoPrazoCanc},
      {"AutorizadoRedespacho", teAutorizadoRedespacho},
      {"AutorizadoRedespIntermed", teautorizadoRedespIntermed},
      {"AutorizadoSubcontratacao", teAutorizadoSubcontratacao},
      {"AutorizadoServMultimodal", teautorizadoServMultimodal},
      {"CancelamentoPorSubstituicao", teCancSubst},
      {"AlteracaoPoltrona", teAlteracaoPoltrona},
      {"ExcessoBagagem", teExcessoBagagem},
      {"EncerramentoFisco", teEncerramentoFisco},
      {"teComprEntregaNFe", teComprEntregaNFe},
      {"CancComprEntregaNFe", teCancComprEntregaNFe},
      {"AtorInteressadoNFe", teAtorInteressadoNFe},
      {"teComprEntregaCTe", teComprEntregaCTe},
      {"CancComprEntregaCTe", teCancComprEntregaCTe},
  });
}();

// The enum has 69 values and seven of them carry no name, which leaves 62. A new event value with
// a folder name must raise this number as well as the one for the codes.
static_assert(kNomesTpEvento.codigos.size() == 62);

// Author codes skip 4, 7 and 8, so the table pairs text with value; a lookup by position, as used
// for the event codes, would go wrong from taFisco ("5") onwards.
constexpr auto kTipoAutor = [] {
  using enum TdfTipoAutor;
  return MakeTabelaEnum<TdfTipoAutor>({{"1", taEmpresaEmitente},
                                       {"2", taEmpresaDestinataria},
                                       {"3", taEmpresa},
                                       {"5", taFisco},
                                       {"6", taRFB},
                                       {"9", taOutros}});
}();

constexpr auto kIndOperacao = [] {
  using enum TdfIndOperacao;
  return MakeTabelaEnum<TdfIndOperacao>(
      {{"1", ioConsultaCSC}, {"2", ioNovoCSC}, {"3", ioRevogaCSC}});
}();

constexpr auto kSituacaoDFe = [] {
  using enum TSituacaoDFe;
  return MakeTabelaEnum<TSituacaoDFe>(
      {{"1", snAutorizado}, {"2", snDenegado}, {"3", snCancelado}, {"4", snEncerrado}});
}();

// The codes are two characters wide with a leading zero, so mdRodoviario is paired with "01" and
// not with "1".
constexpr auto kModal = [] {
  using enum TpcteModal;
  return MakeTabelaEnum<TpcteModal>({{"01", mdRodoviario},
                                     {"02", mdAereo},
                                     {"03", mdAquaviario},
                                     {"04", mdFerroviario},
                                     {"05", mdDutoviario},
                                     {"06", mdMultimodal}});
}();

// Must follow the declaration order of TSchemaDFe, because NomeValorEnum uses the value as index
// and StrToSchemaDFe turns the index back into a value.
constexpr std::array<std::string_view, 14> kNomesSchemaDFe{
    "schresNFe",   "schresEvento",      "schprocNFe",  "schprocEventoNFe", "schresCTe",
    "schprocCTe",  "schprocCTeOS",      "schprocEventoCTe", "schresMDFe", "schprocMDFe",
    "schprocEventoMDFe", "schresBPe",   "schprocBPe",  "schprocEventoBPe"};

static_assert(static_cast<std::size_t>(TSchemaDFe::schprocEventoBPe) + 1 ==
              kNomesSchemaDFe.size());

}  // namespace

// The way back is not unique. "110112" stands at positions 7 and 53, and "240140" at 45 and 58, so
// a code can be read only once the document family is known; StrToTpEventoPorDFe takes that family
// as a parameter.
std::string TpEventoToStr(TdfTpEvento t) { return ValorEnumToStrPorIndice(t, kCodigosTpEvento); }

std::string TpEventoToNome(TdfTpEvento t) { return kNomesTpEvento.ToStr(t); }

// Adds a family's reader under its upper-case name. The first registration wins, and a later one
// for the same name is dropped without notice. The list has no lock, so registration must not
// overlap with lookups on other threads.
void RegistraStrToTpEvento(TStrToTpEvento reader, std::string_view nomeDFe) {
  std::string nome = platform::rtl::UpperCase(nomeDFe);
  for (const auto& r : ListaStrToTpEventoDFe) {
    if (r.NomeDFe == nome) return;
  }
  ListaStrToTpEventoDFe.push_back(TStrToTpEventoDFe{reader, std::move(nome)});
}

// Hands the code to the reader of the family, matched without regard to letter case. The reader
// sets ok and the result itself.
TdfTpEvento StrToTpEventoPorDFe(bool& ok, std::string_view s, std::string_view nomeDFe) {
  const std::string nome = platform::rtl::UpperCase(nomeDFe);
  // Set before the search, so a family with no registered reader ends with ok false and
  // teNaoMapeado.
  ok = false;
  TdfTpEvento result = TdfTpEvento::teNaoMapeado;
  for (const auto& r : ListaStrToTpEventoDFe) {
    // Entries added by RegistraStrToTpEvento have distinct names, so at most one of them matches
    // and the loop needs no early exit. A null reader is passed over and leaves ok false.
    if (r.NomeDFe == nome && r.StrToTpEventoMethod != nullptr) {
      result = r.StrToTpEventoMethod(ok, s);
    }
  }
  return result;
}

std::string TipoAutorToStr(TdfTipoAutor t) { return kTipoAutor.ToStr(t); }
TdfTipoAutor StrToTipoAutor(bool& ok, std::string_view s) { return kTipoAutor.StrTo(ok, s); }
std::string IndOperacaoToStr(TdfIndOperacao t) { return kIndOperacao.ToStr(t); }
TdfIndOperacao StrToIndOperacao(bool& ok, std::string_view s) { return kIndOperacao.StrTo(ok, s); }
TSituacaoDFe StrToSituacaoDFe(bool& ok, std::string_view s) { return kSituacaoDFe.StrTo(ok, s); }
TpcteModal StrToModal(bool& ok, std::string_view s) { return kModal.StrTo(ok, s); }

// Returns an empty view for a value outside the table; a negative value becomes a huge index when
// cast and fails the same test. The view points at static text, so it stays valid.
std::string_view NomeValorEnum(TSchemaDFe t) {
  const auto i = static_cast<std::size_t>(t);
  return i < kNomesSchemaDFe.size() ? kNomesSchemaDFe[i] : std::string_view();
}

// Finds the schema from a name with or without its "sch" prefix and version suffix:
// "procNFe_v4.00" is cut at the first underscore to "procNFe", becomes "schprocNFe" and matches
// index 2. Without an underscore the whole text is used, so "procNFe.xsd" throws.
TSchemaDFe StrToSchemaDFe(std::string_view s) {
  std::string nome(s.substr(0, s.find('_')));
  // The prefix check respects letter case: "SCHresNFe" becomes "schSCHresNFe".
  if (nome.compare(0, 3, "sch") != 0) nome = "sch" + nome;
  for (std::size_t i = 0; i < kNomesSchemaDFe.size(); ++i) {
    // This comparison ignores letter case, unlike the prefix check above: "PROCNFE" becomes
    // "schPROCNFE" and still matches.
    if (platform::rtl::AnsiSameText(nome, kNomesSchemaDFe[i])) return static_cast<TSchemaDFe>(i);
  }
  // The message quotes the name after cutting and prefixing, which may differ from the text the
  // caller passed. Empty input ends here as "sch".
  throw EROReVIzException("\"" + nome + "\" não é um valor TSchemaDFe válido.");
}

}  // namespace edoc::frame
