// Conversion tables of the NF-e/NFC-e family and the registration of its event-code reader.
#include "edoc/nfe/dfConversaoNFe.h"

#include <array>

#include "platform/rtl/SysUtils.h"

namespace edoc::nfe {

using frame::MakeTabelaEnum;
using frame::TdfTpEvento;

namespace {

// The table is built by a lambda called on the spot, so `using enum` stays inside it and the
// enumerator names don't leak into the namespace. The tables below follow the same pattern. As
// `constexpr` data they are ready before any start-up code runs, which the event reader registered
// further down relies on.
constexpr auto kFinalidadeNFe = [] {
  using enum TdfFinalidadeNFe;
  return MakeTabelaEnum<TdfFinalidadeNFe>(
      {{"1", fnNormal}, {"2", fnComplementar}, {"3", fnAjuste}, {"4", fnDevolucao}});
}();

constexpr auto kModeloDF = [] {
  using enum TdfModeloDF;
  return MakeTabelaEnum<TdfModeloDF>({{"55", moNFe}, {"65", moNFCe}});
}();

// The codes keep two decimals, so `ve310` is written "3.10" although VersaoDFToDbl gives 3.1 for
// it. Take the text from this table rather than by formatting the number.
constexpr auto kVersaoDF = [] {
  using enum TdfVersaoDF;
  return MakeTabelaEnum<TdfVersaoDF>(
      {{"2.00", ve200}, {"3.00", ve300}, {"3.10", ve310}, {"4.00", ve400}});
}();

constexpr auto kVersaoQrCode = [] {
  using enum TdfVersaoQrCode;
  return MakeTabelaEnum<TdfVersaoQrCode>({{"0", veqr000}, {"1", veqr100}, {"2", veqr200}});
}();

// The codes don't follow the enumerators' positions: `toOutros` is declared last but its code is
// "0". Casting the enumerator to a number would therefore give a wrong code.
constexpr auto kTipoOperacao = [] {
  using enum TdfTipoOperacao;
  return MakeTabelaEnum<TdfTipoOperacao>({{"1", toVendaConcessionaria},
                                          {"2", toFaturamentoDireto},
                                          {"3", toVendaDireta},
                                          {"0", toOutros}});
}();

constexpr auto kCondicaoVeiculo = [] {
  using enum TdfCondicaoVeiculo;
  return MakeTabelaEnum<TdfCondicaoVeiculo>(
      {{"1", cvAcabado}, {"2", cvInacabado}, {"3", cvSemiAcabado}});
}();

constexpr auto kTipoArma = [] {
  using enum TdfTipoArma;
  return MakeTabelaEnum<TdfTipoArma>({{"0", taUsoPermitido}, {"1", taUsoRestrito}});
}();

// The empty string is a listed code here, so an absent field reads as `ieNenhum` and `ieNenhum` is
// written back as empty text.
constexpr auto kIndEscala = [] {
  using enum TdfIndEscala;
  return MakeTabelaEnum<TdfIndEscala>(
      {{"S", ieRelevante}, {"N", ieNaoRelevante}, {"", ieNenhum}});
}();

// The codes jump from "4" to "9", so `mfSemFrete`, at position 5, must go through the table and
// not through its ordinal.
constexpr auto kModalidadeFrete = [] {
  using enum TdfModalidadeFrete;
  return MakeTabelaEnum<TdfModalidadeFrete>({{"0", mfContaEmitente},
                                             {"1", mfContaDestinatario},
                                             {"2", mfContaTerceiros},
                                             {"3", mfProprioRemetente},
                                             {"4", mfProprioDestinatario},
                                             {"9", mfSemFrete}});
}();

constexpr auto kAutorizacao = [] {
  using enum TAutorizacao;
  return MakeTabelaEnum<TAutorizacao>({{"0", taNaoPermite}, {"1", taPermite}});
}();

// `iiSemOperacao` (no code at all) and `iiOperacaoSemIntermediador` (code "0") are different
// answers. Callers must not treat an empty field as "0".
constexpr auto kIndIntermed = [] {
  using enum TindIntermed;
  return MakeTabelaEnum<TindIntermed>({{"", iiSemOperacao},
                                       {"0", iiOperacaoSemIntermediador},
                                       {"1", iiOperacaoComIntermediador}});
}();

// Three layouts share the name "RecepcaoEvento", so writing a layout and reading it back isn't
// always lossless: `LayNFeCCe` becomes "RecepcaoEvento", which reads as `LayNFeEventoAN`, the last
// of the three. Keep the relative order of these entries, and don't use the service name to tell
// event layouts apart.
constexpr auto kServicos = [] {
  using enum TLayOut;
  return MakeTabelaEnum<TLayOut>({{"NfeRecepcao", LayNfeRecepcao},
                                  {"NfeRetRecepcao", LayNfeRetRecepcao},
                                  {"NfeCancelamento", LayNfeCancelamento},
                                  {"NfeInutilizacao", LayNfeInutilizacao},
                                  {"NfeConsultaProtocolo", LayNfeConsulta},
                                  {"NfeStatusServico", LayNfeStatusServico},
                                  {"NfeConsultaCadastro", LayNfeCadastro},
                                  {"RecepcaoEvento", LayNFeCCe},
                                  {"RecepcaoEvento", LayNFeEvento},
                                  {"RecepcaoEvento", LayNFeEventoAN},
                                  {"NfeConsultaDest", LayNFeConsNFeDest},
                                  {"NfeDownloadNF", LayNFeDownloadNFe},
                                  {"NfeAutorizacao", LayNfeAutorizacao},
                                  {"NfeRetAutorizacao", LayNfeRetAutorizacao},
                                  {"AdministrarCSCNFCe", LayAdministrarCSCNFCe},
                                  {"NFeDistribuicaoDFe", LayDistDFeInt},
                                  {"EventoEPEC", LayNFCeEPEC}});
}();

// Schema family of each layout, in declaration order.
constexpr std::array<TSchemaNFe, 17> kSchemaDoLayOut = [] {
  using enum TSchemaNFe;
  // LayOutToSchema indexes this array by the layout's ordinal, so entry i must belong to the i-th
  // TLayOut value. For example, `LayNfeRetAutorizacao` is 13 and entry 13 is `schretEnviNFe`. A
  // layout inserted in the middle of the enumeration needs its schema at the same position here,
  // and the size 17 raised in both places.
  return std::array<TSchemaNFe, 17>{
      schNfe,         schconsReciNFe, schcancNFe,    schInutNFe,     schconsSitNFe,
      schconsStatServ, schconsCad,    schenvEvento,  schenvEvento,   schenvEvento,
      schconsNFeDest, schdownloadNFe, schNfe,        schretEnviNFe,  schadmCscNFCe,
      schdistDFeInt,  scheventoEPEC};
}();

// Indexed by the TSchemaNFe ordinal, so the names must stand in declaration order. The spelling,
// including upper and lower case, matters too: SchemaNFeToStr cuts the "sch" and returns the rest
// as the schema base name.
constexpr std::array<std::string_view, 31> kNomesSchemaNFe{
    "schErro",         "schNfe",           "schcancNFe",
    "schInutNFe",      "schEnvCCe",        "schEnvEventoCancNFe",
    "schEnvConfRecebto", "schEnvEPEC",     "schconsReciNFe",
    "schconsSitNFe",   "schconsStatServ",  "schconsCad",
    "schenvEvento",    "schconsNFeDest",   "schdownloadNFe",
    "schretEnviNFe",   "schadmCscNFCe",    "schdistDFeInt",
    "scheventoEPEC",   "schCancSubst",     "schPedProrrog1",
    "schPedProrrog2",  "schCanPedProrrog1", "schCanPedProrrog2",
    "schManifDestConfirmacao", "schManifDestCiencia", "schManifDestDesconhecimento",
    "schManifDestOperNaoRealizada", "schCompEntrega", "schCancCompEntrega",
    "schAtorInteressadoNFe"};

// Stops the build when the enumeration grows or shrinks without the array's size following. It
// relies on `schAtorInteressadoNFe` staying the last enumerator, and it compares sizes only, so
// two swapped names would still compile.
static_assert(static_cast<std::size_t>(TSchemaNFe::schAtorInteressadoNFe) + 1 ==
              kNomesSchemaNFe.size());

// Pairs only the event kinds with their schema names. The entries aren't in declaration order, and
// `schcancNFe` serves twice: here it gives "e110111" for the cancellation event, while
// SchemaNFeToStr gives "cancNFe" for the same value.
constexpr auto kSchemaEvento = [] {
  using enum TSchemaNFe;
  return MakeTabelaEnum<TSchemaNFe>({{"e110110", schEnvCCe},
                                     {"e110111", schcancNFe},
                                     {"e110112", schCancSubst},
                                     {"e110140", schEnvEPEC},
                                     {"e111500", schPedProrrog1},
                                     {"e111501", schPedProrrog2},
                                     {"e111502", schCanPedProrrog1},
                                     {"e111503", schCanPedProrrog2},
                                     {"e210200", schManifDestConfirmacao},
                                     {"e210210", schManifDestCiencia},
                                     {"e210220", schManifDestDesconhecimento},
                                     {"e210240", schManifDestOperNaoRealizada},
                                     {"e110130", schCompEntrega},
                                     {"e110131", schCancCompEntrega},
                                     {"e110150", schAtorInteressadoNFe}});
}();

// Besides the events of the NF-e itself, the table lists codes of CT-e, MDF-e and other events, so
// that the reader recognises them as well. "-99999" stands for `teNaoMapeado`, the value an
// unknown code also yields, but then with `ok` false.
constexpr auto kTpEventoNFe = [] {
  using enum TdfTpEvento;
  return MakeTabelaEnum<TdfTpEvento>(
      {{"-99999", teNaoMapeado},
       {"110110", teCCe},
       {"110111", teCancelamento},
       {"110112", teCancSubst},
       {"110140", teEPECNFe},
       {"111500", tePedProrrog1},
       {"111501", tePedProrrog2},
       {"111502", teCanPedProrrog1},
       {"111503", teCanPedProrrog2},
       {"210200", teManifDestConfirmacao},
       {"210210", teManifDestCiencia},
       {"210220", teManifDestDesconhecimento},
       {"210240", teManifDestOperNaoRealizada},
       {"610600", teRegistroCTe},
       {"610614", teMDFeAutorizadoComCTe},
       {"790700", teAverbacaoExportacao},
       {"990900", teVistoriaSuframa},
       {"990910", teConfInternalizacao},
       {"110180", teComprEntrega},
       {"610554", teRegPasAutMDFeComCte},
       {"610510", teRegPasNfeProMDFe},
       {"610615", teCancelamentoMDFeAutComCTe},
       {"610610", teMDFeAutorizado},
       {"110130", teComprEntregaNFe},
       {"110131", teCancComprEntregaNFe},
       {"110150", teAtorInteressadoNFe},
       {"610130", teComprEntregaCTe},
       {"610131", teCancComprEntregaCTe},
       {"610601", teCTeCancelado}});
}();

// Pins the number of event codes, so an entry added or dropped by accident breaks the build.
// Update the number together with the table.
static_assert(kTpEventoNFe.codigos.size() == 29);

// Registers the family's event-code reader while the program starts.
const bool kLeitorEventosRegistrado = [] {
  // Runs during the initialisation of this file's namespace-scope variables, before the program
  // can rely on the "NFe" reader. The reader itself needs only the `constexpr` table above, so it
  // doesn't depend on the initialisation order of other variables.
  frame::RegistraStrToTpEvento(&StrToTpEventoNFe, "NFe");
  // The value only gives the constant something to be initialised with; the registration is the
  // side effect that counts.
  return true;
}();

// The text of codes 1..N, numbered from 1; `outro` for any other code.
template <std::size_t N>
std::string DescricaoNumerada(const std::array<std::string_view, N>& textos, int codigo,
                              std::string outro) {
  // The lower bound is tested first, so zero and negative codes never reach the conversion to an
  // unsigned type. With 16 texts, code 16 reads entry 15 and code 17 falls through to `outro`.
  if (codigo >= 1 && static_cast<std::size_t>(codigo) <= N) {
    return std::string(textos[static_cast<std::size_t>(codigo - 1)]);
  }
  return outro;
}

}  // namespace

std::string FinalidadeNFeToStr(TdfFinalidadeNFe t) { return kFinalidadeNFe.ToStr(t); }
TdfFinalidadeNFe StrToFinalidadeNFe(bool& ok, std::string_view s) {
  return kFinalidadeNFe.StrTo(ok, s);
}
std::string ModeloDFToStr(TdfModeloDF t) { return kModeloDF.ToStr(t); }
TdfModeloDF StrToModeloDF(bool& ok, std::string_view s) { return kModeloDF.StrTo(ok, s); }
std::string VersaoDFToStr(TdfVersaoDF t) { return kVersaoDF.ToStr(t); }
std::string VersaoQrCodeToStr(TdfVersaoQrCode t) { return kVersaoQrCode.ToStr(t); }
std::string TipoOperacaoToStr(TdfTipoOperacao t) { return kTipoOperacao.ToStr(t); }
TdfTipoOperacao StrToTipoOperacao(bool& ok, std::string_view s) {
  return kTipoOperacao.StrTo(ok, s);
}
std::string CondicaoVeiculoToStr(TdfCondicaoVeiculo t) { return kCondicaoVeiculo.ToStr(t); }
TdfCondicaoVeiculo StrToCondicaoVeiculo(bool& ok, std::string_view s) {
  return kCondicaoVeiculo.StrTo(ok, s);
}
std::string TipoArmaToStr(TdfTipoArma t) { return kTipoArma.ToStr(t); }
TdfTipoArma StrToTipoArma(bool& ok, std::string_view s) { return kTipoArma.StrTo(ok, s); }
// Gives an empty string for `ieNenhum`, which is a valid result and not a sign of failure.
std::string IndEscalaToStr(TdfIndEscala t) { return kIndEscala.ToStr(t); }
TdfIndEscala StrToIndEscala(bool& ok, std::string_view s) { return kIndEscala.StrTo(ok, s); }
std::string ModalidadeFreteToStr(TdfModalidadeFrete t) { return kModalidadeFrete.ToStr(t); }
TdfModalidadeFrete StrToModalidadeFrete(bool& ok, std::string_view s) {
  return kModalidadeFrete.StrTo(ok, s);
}
std::string AutorizacaoToStr(TAutorizacao t) { return kAutorizacao.ToStr(t); }
TAutorizacao StrToAutorizacao(bool& ok, std::string_view s) { return kAutorizacao.StrTo(ok, s); }
std::string IndIntermedToStr(TindIntermed t) { return kIndIntermed.ToStr(t); }
TindIntermed StrToIndIntermed(bool& ok, std::string_view s) { return kIndIntermed.StrTo(ok, s); }

// `veqr000` has no case of its own and gets 0.0 from the default, as does a value outside the
// enumeration.
double VersaoQrCodeToDbl(TdfVersaoQrCode t) {
  switch (t) {
    case TdfVersaoQrCode::veqr100: return 1.0;
    case TdfVersaoQrCode::veqr200: return 2.0;
    default: return 0.0;
  }
}

// The default serves `ve200` and also values outside the enumeration, so a new version without its
// own case would silently be numbered 2.0.
double VersaoDFToDbl(TdfVersaoDF t) {
  switch (t) {
    case TdfVersaoDF::ve300: return 3.0;
    case TdfVersaoDF::ve310: return 3.1;
    case TdfVersaoDF::ve400: return 4.0;
    default: return 2.0;
  }
}

TdfVersaoDF DblToVersaoDF(bool& ok, double versao) {
  ok = true;
  // Compared in extended precision: the double nearest 3.1 lies above the bound.
  const long double v = versao;
  // The bounds are tested in ascending order and each test relies on the earlier ones having
  // failed. There is no lower limit: 0 or a negative number also gives `ve200`.
  if (v < 3.0L) return TdfVersaoDF::ve200;
  // For 3.1 the test is false, because the nearest double is slightly above 3.1 or, where long
  // double is no wider than double, equal to the bound. The value goes on to `ve310`. Comparing in
  // float precision or with `<=` could move it to the wrong version.
  if (v < 3.1L) return TdfVersaoDF::ve300;
  if (v < 4.0L) return TdfVersaoDF::ve310;
  return TdfVersaoDF::ve400;
}

std::string LayOutToServico(TLayOut t) { return kServicos.ToStr(t); }
TLayOut ServicoToLayOut(bool& ok, std::string_view s) { return kServicos.StrTo(ok, s); }

// A negative value becomes a very large index after the cast, so the single upper-bound test
// covers both ends.
TSchemaNFe LayOutToSchema(TLayOut t) {
  const auto i = static_cast<std::size_t>(t);
  return i < kSchemaDoLayOut.size() ? kSchemaDoLayOut[i] : TSchemaNFe::schErro;
}

std::string SchemaNFeToStr(TSchemaNFe t) {
  const std::string nome = frame::ValorEnumToStrPorIndice(t, kNomesSchemaNFe);
  // Drops the three letters of "sch": "schretEnviNFe" becomes "retEnviNFe". A name of three
  // characters or fewer, an empty one included, gives an empty string.
  return nome.size() > 3 ? nome.substr(3) : std::string();
}

std::string SchemaEventoNFeToStr(TSchemaNFe t) { return kSchemaEvento.ToStr(t); }

std::string ModeloDFToPrefixo(TdfModeloDF t) {
  return t == TdfModeloDF::moNFCe ? "NFCe" : "NFe";
}

std::string NomeServicoToNomeSchema(std::string_view servico) {
  bool ok = false;
  // "NfeRetAutorizacao" gives `LayNfeRetAutorizacao`, then `schretEnviNFe`, then "retEnviNFe". The
  // shared name "RecepcaoEvento" does no harm here, since its three layouts all map to
  // `schenvEvento` and so to "envEvento".
  const TLayOut layOut = ServicoToLayOut(ok, servico);
  // `ok` has to be tested because the lookup returns some layout even for an unknown service, and
  // that layout would otherwise be turned into a plausible schema name.
  return ok ? SchemaNFeToStr(LayOutToSchema(layOut)) : std::string();
}

TdfTpEvento StrToTpEventoNFe(bool& ok, std::string_view s) { return kTpEventoNFe.StrTo(ok, s); }

std::string RestricaoVeiculoToDescricao(int tpRest) {
  // The codes have a gap between 4 and 9, so this is a switch and not a numbered list; 5 to 8 take
  // the default, which keeps the number in the text.
  switch (tpRest) {
    case 0: return "0-NÃO HÁ";
    case 1: return "1-ALIENAÇÃO FIDUCIÁRIA";
    case 2: return "2-RESERVA DE DOMICÍLIO";
    case 3: return "3-RESERVA DE DOMÍNIO";
    case 4: return "4-PENHOR DE VEÍCULOS";
    case 9: return "9-OUTRAS";
    default: return std::to_string(tpRest) + "NÃO DEFINIDO";
  }
}

std::string CorDENATRANToDescricao(std::string_view cCorDENATRAN) {
  static constexpr std::array<std::string_view, 16> kCores{
      "01-AMARELO", "02-AZUL",    "03-BEGE",  "04-BRANCA", "05-CINZA", "06-DOURADA",
      "07-GRENÁ",   "08-LARANJA", "09-MARROM", "10-PRATA", "11-PRETA", "12-ROSA",
      "13-ROXA",    "14-VERDE",   "15-VERMELHA", "16-FANTASIA"};
  // The text is read as a number, so "4" and "04" both give "04-BRANCA". Text that isn't a number
  // becomes 0, which is outside 1..16, and the fallback then shows the original text rather than
  // the 0. The texts must stay in code order, because the code selects the position and the "04-"
  // prefix is part of the text.
  return DescricaoNumerada(kCores, platform::rtl::StrToIntDef(cCorDENATRAN, 0),
                           std::string(cCorDENATRAN) + "NÃO DEFINIDA");
}

std::string CondicaoVeiculoToDescricao(TdfCondicaoVeiculo t) {
  switch (t) {
    case TdfCondicaoVeiculo::cvAcabado: return "1-ACABADO";
    case TdfCondicaoVeiculo::cvInacabado: return "2-INACABADO";
    case TdfCondicaoVeiculo::cvSemiAcabado: return "3-SEMI-ACABADO";
  }
  // Reached only by a value cast from outside the enumeration. Leaving out a default lets
  // compilers warn when a new enumerator has no case here.
  return {};
}

std::string VINToDescricao(std::string_view vin) {
  // The comparison is exact: a lower-case "r", an empty string or a padded value gives the
  // undefined text, which, unlike the other descriptions, doesn't repeat the input.
  if (vin == "R") return "R-REMARCADO";
  if (vin == "N") return "N-NORMAL";
  return "NÃO DEFINIDA";
}

std::string EspecieVeiculoToDescricao(int espVeic) {
  static constexpr std::array<std::string_view, 7> kEspecies{
      "01-PASSAGEIRO", "02-CARGA", "03-MISTO", "04-CORRIDA", "05-TRAÇÃO", "06-ESPECIAL",
      "07-COLEÇÃO"};
  // The fallback text is built before the call, whether it is needed or not. Code 7 gives
  // "07-COLEÇÃO"; 0 and 8 give the fallback.
  return DescricaoNumerada(kEspecies, espVeic, std::to_string(espVeic) + "NÃO DEFINIDA");
}

std::string TipoVeiculoToDescricao(int tpVeic) {
  static constexpr std::array<std::string_view, 26> kTipos{
      "01-BICICLETA",        "02-CICLOMOTOR",         "03-MOTONETA",       "04-MOTOCICLETA",
      "05-TRICICLO",         "06-AUTOMÓVEL",          "07-MICROONIBUS",    "08-ONIBUS",
      "09-BONDE",            "10-REBOQUE",            "11-SEMI-REBOQUE",   "12-CHARRETE",
      "13-CAMIONETA",        "14-CAMINHÃO",           "15-CARROÇA",        "16-CARRO DE MÃO",
      "17-CAMINHÃO TRATOR",  "18-TRATOR DE RODAS",    "19-TRATOR DE ESTEIRAS",
      "20-TRATOR MISTO",     "21-QUADRICICLO",        "22-CHASSI/PLATAFORMA",
      "23-CAMINHONETE",      "24-SIDE-CAR",           "25-UTILITÁRIO",     "26-MOTOR-CASA"};
  // The array size sets the accepted range, here 1 to 26. A new type must be appended at the end
  // with the size raised, or the later codes would print the wrong description.
  return DescricaoNumerada(kTipos, tpVeic, std::to_string(tpVeic) + "NÃO DEFINIDO");
}

std::string CombustivelToDescricao(std::string_view tpComb) {
  static constexpr std::array<std::string_view, 18> kCombustiveis{
      "01-ÁLCOOL",           "02-GASOLINA",            "03-DIESEL",
      "04-GASOGÊNIO",        "05-GÁS METANO",          "06-ELETRICO/F INTERNA",
      "07-ELETRICO/F EXTERNA", "08-GASOLINA/GNC",      "09-ÁLCOOL/GNC",
      "10-DIESEL / GNC",     "11-VIDE CAMPO OBSERVAÇÃO", "12-ÁLCOOL/GNV",
      "13-GASOLINA/GNV",     "14-DIESEL/GNV",          "15-GÁS NATURAL VEICULAR",
      "16-ÁLCOOL/GASOLINA",  "17-GASOLINA/ÁLCOOL/GNV", "18-GASOLINA/ELÉTRICO"};
  // Follows the same path as the colour: "16" selects entry 15, "16-ÁLCOOL/GASOLINA", and
  // non-numeric text ends in the fallback with its original spelling.
  return DescricaoNumerada(kCombustiveis, platform::rtl::StrToIntDef(tpComb, 0),
                           std::string(tpComb) + "NÃO DEFINIDO");
}

std::string TipoOperacaoToDescricao(TdfTipoOperacao t) {
  switch (t) {
    case TdfTipoOperacao::toVendaConcessionaria: return "1-VENDA CONCESSIONÁRIA";
    case TdfTipoOperacao::toFaturamentoDireto: return "2-FAT. DIRETO CONS. FINAL";
    case TdfTipoOperacao::toVendaDireta: return "3-VENDA DIRETA";
    case TdfTipoOperacao::toOutros: return "0-OUTROS";
  }
  return {};
}

std::string TipoArmaToDescricao(TdfTipoArma t) {
  switch (t) {
    case TdfTipoArma::taUsoPermitido: return "0-USO PERMITIDO";
    case TdfTipoArma::taUsoRestrito: return "1-USO RESTRITO";
  }
  return {};
}

std::string ModalidadeFreteToDescricao(TdfModalidadeFrete t, TdfVersaoDF versao) {
  // Only codes 0 and 1 are worded by layout version. Any version other than `ve400`, `ve310`
  // included, gets the older wording, so a later version added to the enumeration would need to be
  // considered here.
  const bool v400 = versao == TdfVersaoDF::ve400;
  switch (t) {
    case TdfModalidadeFrete::mfContaEmitente: return v400 ? "0 - REMETENTE" : "0 - EMITENTE";
    case TdfModalidadeFrete::mfContaDestinatario: return v400 ? "1 - DESTINATARIO" : "1 - DEST/REM";
    case TdfModalidadeFrete::mfContaTerceiros: return "2 - TERCEIROS";
    case TdfModalidadeFrete::mfProprioRemetente: return "3 - PROP/REMT";
    case TdfModalidadeFrete::mfProprioDestinatario: return "4 - PROP/DEST";
    case TdfModalidadeFrete::mfSemFrete: return "9 - SEM FRETE";
  }
  return {};
}

}  // namespace edoc::nfe
