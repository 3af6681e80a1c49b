// Code enumerations of the NF-e/NFC-e family and its web services, with their conversions to the
// layout codes, the printed DANFE descriptions and the service and schema names. The family's
// event-code reader is registered under "NFe" while the program starts.
// The converters follow the rules of edoc/frame/dfConversao.h; none raises.
#pragma once

#include <string>
#include <string_view>

#include "edoc/frame/dfConversao.h"

namespace edoc::nfe {

enum class TdfFinalidadeNFe { fnNormal, fnComplementar, fnAjuste, fnDevolucao };
enum class TLayOut {
  LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao, LayNfeConsulta,
  LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento, LayNFeEventoAN,
  LayNFeConsNFeDest, LayNFeDownloadNFe, LayNfeAutorizacao, LayNfeRetAutorizacao,
  LayAdministrarCSCNFCe, LayDistDFeInt, LayNFCeEPEC
};
enum class TSchemaNFe {
  schErro, schNfe, schcancNFe, schInutNFe, schEnvCCe, schEnvEventoCancNFe, schEnvConfRecebto,
  schEnvEPEC, schconsReciNFe, schconsSitNFe, schconsStatServ, schconsCad, schenvEvento,
  schconsNFeDest, schdownloadNFe, schretEnviNFe, schadmCscNFCe, schdistDFeInt, scheventoEPEC,
  schCancSubst, schPedProrrog1, schPedProrrog2, schCanPedProrrog1, schCanPedProrrog2,
  schManifDestConfirmacao, schManifDestCiencia, schManifDestDesconhecimento,
  schManifDestOperNaoRealizada, schCompEntrega, schCancCompEntrega, schAtorInteressadoNFe
};
// What the NF-e component and a web service are doing; no text form.
enum class TStatusDUZaZIv {
  stIdle, stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao, stNFeConsulta, stNFeCancelamento,
  stNFeInutilizacao, stNFeRecibo, stNFeCadastro, stNFeEmail, stNFeCCe, stNFeEvento,
  stConsNFeDest, stDownloadNFe, stAdmCSCNFCe, stDistDFeInt, stEnvioWebService
};
enum class TdfModeloDF { moNFe, moNFCe };
enum class TdfVersaoDF { ve200, ve300, ve310, ve400 };
enum class TdfVersaoQrCode { veqr000, veqr100, veqr200 };
enum class TdfTipoOperacao { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };
enum class TdfCondicaoVeiculo { cvAcabado, cvInacabado, cvSemiAcabado };
enum class TdfTipoArma { taUsoPermitido, taUsoRestrito };
enum class TdfIndEscala { ieRelevante, ieNaoRelevante, ieNenhum };
enum class TdfModalidadeFrete {
  mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente,
  mfProprioDestinatario, mfSemFrete
};
// Where the DANFE shows the payment information; no text form.
enum class TdfInformacoesDePagamento { eipNunca, eipAdicionais, eipQuadro };
enum class TAutorizacao { taNaoPermite, taPermite };
// `iiSemOperacao`: the field is absent (empty code).
enum class TindIntermed { iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador };

std::string FinalidadeNFeToStr(TdfFinalidadeNFe t);
TdfFinalidadeNFe StrToFinalidadeNFe(bool& ok, std::string_view s);
std::string ModeloDFToStr(TdfModeloDF t);
TdfModeloDF StrToModeloDF(bool& ok, std::string_view s);
std::string VersaoDFToStr(TdfVersaoDF t);
std::string VersaoQrCodeToStr(TdfVersaoQrCode t);
std::string TipoOperacaoToStr(TdfTipoOperacao t);
TdfTipoOperacao StrToTipoOperacao(bool& ok, std::string_view s);
std::string CondicaoVeiculoToStr(TdfCondicaoVeiculo t);
TdfCondicaoVeiculo StrToCondicaoVeiculo(bool& ok, std::string_view s);
std::string TipoArmaToStr(TdfTipoArma t);
TdfTipoArma StrToTipoArma(bool& ok, std::string_view s);
std::string IndEscalaToStr(TdfIndEscala t);
TdfIndEscala StrToIndEscala(bool& ok, std::string_view s);
std::string ModalidadeFreteToStr(TdfModalidadeFrete t);
TdfModalidadeFrete StrToModalidadeFrete(bool& ok, std::string_view s);
std::string AutorizacaoToStr(TAutorizacao t);
TAutorizacao StrToAutorizacao(bool& ok, std::string_view s);
std::string IndIntermedToStr(TindIntermed t);
TindIntermed StrToIndIntermed(bool& ok, std::string_view s);

double VersaoQrCodeToDbl(TdfVersaoQrCode t);
double VersaoDFToDbl(TdfVersaoDF t);
// Layout version of a version number: below 3 `ve200`, below 3.1 `ve300`, below 4 `ve310`, else
// `ve400` (3.1 parsed from "3.10" gives `ve310`); `ok` is always true.
TdfVersaoDF DblToVersaoDF(bool& ok, double versao);

// Service name of a web-service layout, which is also the key stem of the services list.
std::string LayOutToServico(TLayOut t);
// Inverse of LayOutToServico; "RecepcaoEvento" gives `LayNFeEventoAN`.
TLayOut ServicoToLayOut(bool& ok, std::string_view s);
// Schema family of a layout; `schErro` for a value outside the enumeration.
TSchemaNFe LayOutToSchema(TLayOut t);
// The value's name without its "sch" ("Nfe", "cancNFe", "Erro").
std::string SchemaNFeToStr(TSchemaNFe t);
// Schema base name of an event kind ("e110111"); empty for the other values.
std::string SchemaEventoNFeToStr(TSchemaNFe t);
// "NFCe" for `moNFCe`, "NFe" otherwise: the family name of the component.
std::string ModeloDFToPrefixo(TdfModeloDF t);
// Service name -> schema base name ("NfeAutorizacao" -> "Nfe"); empty for an unknown service.
std::string NomeServicoToNomeSchema(std::string_view servico);

// The family's event-code reader (a frame::TStrToTpEvento); an unknown code gives
// `teNaoMapeado` with `ok` false.
frame::TdfTpEvento StrToTpEventoNFe(bool& ok, std::string_view s);

// DANFE descriptions of the vehicle, weapon and freight details.
std::string RestricaoVeiculoToDescricao(int tpRest);
std::string CorDENATRANToDescricao(std::string_view cCorDENATRAN);
std::string CondicaoVeiculoToDescricao(TdfCondicaoVeiculo t);
std::string VINToDescricao(std::string_view vin);
std::string EspecieVeiculoToDescricao(int espVeic);
std::string TipoVeiculoToDescricao(int tpVeic);
std::string CombustivelToDescricao(std::string_view tpComb);
std::string TipoOperacaoToDescricao(TdfTipoOperacao t);
std::string TipoArmaToDescricao(TdfTipoArma t);
std::string ModalidadeFreteToDescricao(TdfModalidadeFrete t, TdfVersaoDF versao);

}  // namespace edoc::nfe
