// Code enumerations of the electronic-document layouts and their conversions to and from the
// layouts' code texts and the printed descriptions.
//
// Rules shared by every converter:
// - a code writer (`...ToStr`) returns the code of the value's last pair in its table, or an
//   empty text when the table does not list the value;
// - a code reader (`StrTo...`) compares the whole text with each code ignoring letter case, does
//   not trim, lets the last matching pair win, and for a text matching no code returns the
//   table's first value with `ok` false; `ok` is set on every call;
// - nothing here raises, except `StrToSchemaDFe`.
// Texts are UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace edoc::frame {

// ---------------------------------------------------------------------------------------------
// Lookups on which every converter is built.

// Text -> value: the value of the last code equal to `s` (ignoring case, not trimmed); with no
// match `ok` is false and the result is values[0].
template <class E, std::size_t N>
E StrToValorEnum(bool& ok, std::string_view s, const std::array<std::string_view, N>& codes,
                 const std::array<E, N>& values) {
  static_assert(N > 0, "a conversion table needs at least one pair");
  ok = false;
  E result = values[0];
  for (std::size_t i = 0; i < N; ++i) {
    if (platform::rtl::AnsiSameText(s, codes[i])) {
      result = values[i];
      ok = true;
    }
  }
  return result;
}

// Same, scanning positions 0..lastIndex only (the form that passes the table's last index).
template <class E, std::size_t N>
E StrToValorEnum(bool& ok, std::string_view s, const std::array<std::string_view, N>& codes,
                 const std::array<E, N>& values, int lastIndex) {
  static_assert(N > 0, "a conversion table needs at least one pair");
  ok = false;
  E result = values[0];
  for (std::size_t i = 0; i < N && static_cast<long long>(i) <= lastIndex; ++i) {
    if (platform::rtl::AnsiSameText(s, codes[i])) {
      result = values[i];
      ok = true;
    }
  }
  return result;
}

// Value -> text: the code of the value's last pair, or an empty text.
template <class E, std::size_t N>
std::string ValorEnumToStr(E value, const std::array<std::string_view, N>& codes,
                           const std::array<E, N>& values) {
  std::string_view result;
  for (std::size_t i = 0; i < N; ++i) {
    if (values[i] == value) result = codes[i];
  }
  return std::string(result);
}

template <class E, std::size_t N>
std::string ValorEnumToStr(E value, const std::array<std::string_view, N>& codes,
                           const std::array<E, N>& values, int lastIndex) {
  std::string_view result;
  for (std::size_t i = 0; i < N && static_cast<long long>(i) <= lastIndex; ++i) {
    if (values[i] == value) result = codes[i];
  }
  return std::string(result);
}

// The text at the value's ordinal; an empty text for an ordinal outside the table.
template <class E, std::size_t N>
std::string ValorEnumToStrPorIndice(E value, const std::array<std::string_view, N>& texts) {
  const auto i = static_cast<std::size_t>(value);
  return i < N ? std::string(texts[i]) : std::string();
}

// A conversion table written as (code, value) pairs, split into the two parallel arrays the
// lookups take. Used by the converter units to keep each table in one place.
template <class E, std::size_t N>
struct TabelaEnum {
  std::array<std::string_view, N> codigos{};
  std::array<E, N> valores{};

  std::string ToStr(E value) const { return ValorEnumToStr(value, codigos, valores); }
  E StrTo(bool& ok, std::string_view s) const { return StrToValorEnum(ok, s, codigos, valores); }
};

template <class E, std::size_t N>
constexpr TabelaEnum<E, N> MakeTabelaEnum(const std::pair<std::string_view, E> (&pares)[N]) {
  TabelaEnum<E, N> t;
  for (std::size_t i = 0; i < N; ++i) {
    t.codigos[i] = pares[i].first;
    t.valores[i] = pares[i].second;
  }
  return t;
}

// ---------------------------------------------------------------------------------------------
// Enumerations without a converter (options and field kinds).

enum class TdfTipoCampo {
  tcStr, tcInt, tcDat, tcDatHor, tcEsp, tcDe2, tcDe3, tcDe4, tcDe6, tcDe8, tcDe10, tcHor,
  tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBoolStr, tcStrOrig, tcNumStr
};
enum class TdfFormatoGravacao { fgXML, fgTXT };
enum class TdfTagAssinatura { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };
enum class TForcarGeracaoTag { fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre };
enum class TdfindISSRet { iirSim, iirNao };
enum class TdfPercentualTributos { ptValorProdutos, ptValorNF, ptPersonalizado };
enum class TPosRecibo { prCabecalho, prRodape, prEsquerda };
enum class TPosReciboLayout { prlPadrao, prlBarra };
enum class TdfImprimeDescAcrescItem { idaiSempre, idaiNunca, idaiComValor };
enum class TImprimirUnidQtdeValor { iuComercial, iuTributavel, iuComercialETributavel };
enum class TDetFormato { tdetInteger, tdetMascara };

// ---------------------------------------------------------------------------------------------
// Identification, issuer and recipient.

enum class TdfTipoAmbiente { taProducao, taHomologacao };
enum class TdfTipoEmissao {
  teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine
};
enum class TdfTipoImpressao {
  tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica
};
enum class TdfProcessoEmissao {
  peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco
};
enum class TdfTipoNFe { tnEntrada, tnSaida };
enum class TdfDestinoOperacao { doInterna, doInterestadual, doExterior };
enum class TdfConsumidorFinal { cfNao, cfConsumidorFinal };
enum class TdfPresencaComprador {
  pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio,
  pcPresencialForaEstabelecimento, pcOutros
};
enum class TdfCRT { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal };
enum class TdfRegTrib { RTSimplesNacional, RTRegimeNormal };
enum class TdfRegTribISSQN {
  RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais, RTISSCooperativa,
  RTISSMEI, RTISSMEEPP, RTISSNenhum
};
enum class TdfindRatISSQN { irSim, irNao };
enum class TdfindIEDest { inContribuinte, inIsento, inNaoContribuinte };
enum class TdfECFModRef { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };
enum class TdfIndicadorProcesso { ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipOutros };

std::string TipoAmbienteToStr(TdfTipoAmbiente t);
TdfTipoAmbiente StrToTipoAmbiente(bool& ok, std::string_view s);
std::string TipoEmissaoToStr(TdfTipoEmissao t);
TdfTipoEmissao StrToTipoEmissao(bool& ok, std::string_view s);
std::string TipoImpressaoToStr(TdfTipoImpressao t);
TdfTipoImpressao StrToTipoImpressao(bool& ok, std::string_view s);
std::string ProcessoEmissaoToStr(TdfProcessoEmissao t);
TdfProcessoEmissao StrToProcessoEmissao(bool& ok, std::string_view s);
std::string TipoNFeToStr(TdfTipoNFe t);
TdfTipoNFe StrToTipoNFe(bool& ok, std::string_view s);
std::string DestinoOperacaoToStr(TdfDestinoOperacao t);
TdfDestinoOperacao StrToDestinoOperacao(bool& ok, std::string_view s);
std::string ConsumidorFinalToStr(TdfConsumidorFinal t);
TdfConsumidorFinal StrToConsumidorFinal(bool& ok, std::string_view s);
std::string PresencaCompradorToStr(TdfPresencaComprador t);
TdfPresencaComprador StrToPresencaComprador(bool& ok, std::string_view s);
std::string CRTToStr(TdfCRT t);
TdfCRT StrToCRT(bool& ok, std::string_view s);
std::string RegTribToStr(TdfRegTrib t);
TdfRegTrib StrToRegTrib(bool& ok, std::string_view s);
std::string RegTribISSQNToStr(TdfRegTribISSQN t);
TdfRegTribISSQN StrToRegTribISSQN(bool& ok, std::string_view s);
std::string IndRatISSQNToStr(TdfindRatISSQN t);
TdfindRatISSQN StrToIndRatISSQN(bool& ok, std::string_view s);
std::string IndIEDestToStr(TdfindIEDest t);
TdfindIEDest StrToIndIEDest(bool& ok, std::string_view s);
std::string ECFModRefToStr(TdfECFModRef t);
TdfECFModRef StrToECFModRef(bool& ok, std::string_view s);
std::string IndicadorProcessoToStr(TdfIndicadorProcesso t);
TdfIndicadorProcesso StrToIndicadorProcesso(bool& ok, std::string_view s);
std::string IndicadorProcessoToDescricao(TdfIndicadorProcesso t);

// Two-letter abbreviation of an IBGE state code (35 -> "SP"); empty for a code not in the table.
std::string CodigoUFToSigla(int codigoUF);

// The value's own name, as the configuration lists show it ("teNormal", "taHomologacao").
std::string_view NomeValorEnum(TdfTipoEmissao t);
std::string_view NomeValorEnum(TdfTipoAmbiente t);

// ---------------------------------------------------------------------------------------------
// Item and tax codes.

enum class TdfOrigemMercadoria {
  oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
  oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
  oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
  oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70
};
enum class TdfDeterminacaoBaseIcms {
  dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao, dbiNenhum
};
enum class TdfDeterminacaoBaseIcmsST {
  dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra,
  dbisMargemValorAgregado, dbisPauta, dbisValordaOperacao
};
enum class TdfMotivoDesoneracaoICMS {
  mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora,
  mdiDiplomaticoConsular, mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos,
  mdiOutros, mdiDeficienteCondutor, mdiDeficienteNaoCondutor, mdiOrgaoFomento,
  mdiOlimpiadaRio2016, mdiSolicitadoFisco
};
enum class TdfCstIpi {
  ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54, ipi55
};
enum class TdfCstPis {
  pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50, pis51, pis52,
  pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67, pis70,
  pis71, pis72, pis73, pis74, pis75, pis98, pis99
};
enum class TdfCstCofins {
  cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49, cof50, cof51, cof52,
  cof53, cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67, cof70,
  cof71, cof72, cof73, cof74, cof75, cof98, cof99
};
enum class TIndSomaPISST { ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe };
enum class TIndSomaCOFINSST { iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe };
enum class TdfISSQNcSitTrib {
  ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA,
  ISSQNcSitTribISENTA
};
enum class TdfindISS {
  iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade, iiExigSuspDecisaoJudicial,
  iiExigSuspProcessoAdm
};
enum class TdfindIncentivo { iiSim, iiNao };
enum class TdfIndicadorTotal { itSomaTotalNFe, itNaoSomaTotalNFe };
enum class TdfindRegra { irArredondamento, irTruncamento };
enum class TdfTipoViaTransp {
  tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria, tvConduto,
  tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvEmMaos, tvPorReboque
};
enum class TdfTipoIntermedio { tiContaPropria, tiContaOrdem, tiEncomenda };
enum class TdfCSTIcms {
  cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70, cst80, cst81,
  cst90, cstPart10, cstPart90, cstRep41, cstVazio, cstICMSOutraUF, cstICMSSN, cstRep60
};
enum class TdfCSOSNIcms {
  csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300, csosn400,
  csosn500, csosn900
};

std::string OrigemMercadoriaToStr(TdfOrigemMercadoria t);
TdfOrigemMercadoria StrToOrigemMercadoria(bool& ok, std::string_view s);
std::string DeterminacaoBaseIcmsToStr(TdfDeterminacaoBaseIcms t);
TdfDeterminacaoBaseIcms StrToDeterminacaoBaseIcms(bool& ok, std::string_view s);
std::string DeterminacaoBaseIcmsSTToStr(TdfDeterminacaoBaseIcmsST t);
TdfDeterminacaoBaseIcmsST StrToDeterminacaoBaseIcmsST(bool& ok, std::string_view s);
std::string MotivoDesoneracaoICMSToStr(TdfMotivoDesoneracaoICMS t);
TdfMotivoDesoneracaoICMS StrToMotivoDesoneracaoICMS(bool& ok, std::string_view s);
std::string CstIpiToStr(TdfCstIpi t);
TdfCstIpi StrToCstIpi(bool& ok, std::string_view s);
std::string CstPisToStr(TdfCstPis t);
TdfCstPis StrToCstPis(bool& ok, std::string_view s);
std::string CstCofinsToStr(TdfCstCofins t);
TdfCstCofins StrToCstCofins(bool& ok, std::string_view s);
std::string IndSomaPISSTToStr(TIndSomaPISST t);
TIndSomaPISST StrToIndSomaPISST(bool& ok, std::string_view s);
std::string IndSomaCOFINSSTToStr(TIndSomaCOFINSST t);
TIndSomaCOFINSST StrToIndSomaCOFINSST(bool& ok, std::string_view s);
std::string ISSQNcSitTribToStr(TdfISSQNcSitTrib t);
TdfISSQNcSitTrib StrToISSQNcSitTrib(bool& ok, std::string_view s);
std::string IndISSToStr(TdfindISS t);
TdfindISS StrToIndISS(bool& ok, std::string_view s);
std::string IndIncentivoToStr(TdfindIncentivo t);
TdfindIncentivo StrToIndIncentivo(bool& ok, std::string_view s);
std::string IndicadorTotalToStr(TdfIndicadorTotal t);
TdfIndicadorTotal StrToIndicadorTotal(bool& ok, std::string_view s);
std::string IndRegraToStr(TdfindRegra t);
TdfindRegra StrToIndRegra(bool& ok, std::string_view s);
std::string TipoViaTranspToStr(TdfTipoViaTransp t);
TdfTipoViaTransp StrToTipoViaTransp(bool& ok, std::string_view s);
std::string TipoIntermedioToStr(TdfTipoIntermedio t);
TdfTipoIntermedio StrToTipoIntermedio(bool& ok, std::string_view s);

// ICMS situation: the writer writes the layout's two-digit code for the partition, repasse and
// other-state values, the reader takes them only from their own codes ("10part", "41rep", "91").
std::string CSTIcmsToStr(TdfCSTIcms t);
TdfCSTIcms StrToCSTIcms(bool& ok, std::string_view s);
// Layout identifier of the value's ICMS group ("02", "10a" ...; the writer puts "N" before it);
// empty for a value without a group.
std::string CSTIcmsToIdGrupo(TdfCSTIcms t);

// Simples Nacional situation: `csosnVazio` is written "0" and read only from the empty text.
std::string CSOSNIcmsToStr(TdfCSOSNIcms t);
TdfCSOSNIcms StrToCSOSNIcms(bool& ok, std::string_view s);
// Suffix of the "ICMSSN" group name and the group's layout identifier; empty for `csosnVazio`.
std::string CSOSNIcmsToSufixoGrupo(TdfCSOSNIcms t);
std::string CSOSNIcmsToIdGrupo(TdfCSOSNIcms t);

// ---------------------------------------------------------------------------------------------
// Payment codes.

enum class TdfFormaPagamento {
  fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
  fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpBoletoBancario,
  fpDepositoBancario, fpPagamentoInstantaneo, fpTransfBancario, fpProgramaFidelidade,
  fpSemPagamento, fpRegimeEspecial, fpOutro
};
enum class TdfCodigoMP {
  mpDinheiro, mpCheque, mpCartaodeCredito, mpCartaodeDebito, mpCreditoLoja, mpValeAlimentacao,
  mpValeRefeicao, mpValePresente, mpValeCombustivel, mpBoletoBancario, mpDepositoBancario,
  mpPagamentoInstantaneo, mpTransfBancario, mpProgramaFidelidade, mpSemPagamento, mpOutros
};
enum class TdfBandeiraCartao {
  bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard, bcAura,
  bcCabal, bcAlelo, bcBanesCard, bcCalCard, bcCredz, bcDiscover, bcGoodCard, bcGreenCard, bcHiper,
  bcJcB, bcMais, bcMaxVan, bcPolicard, bcRedeCompras, bcSodexo, bcValeCard, bcVerocheque, bcVR,
  bcTicket, bcOutros
};
enum class TtpIntegra { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };
enum class TdfIndicadorPagamento { ipVista, ipPrazo, ipOutras, ipNenhum };

std::string FormaPagamentoToStr(TdfFormaPagamento t);
TdfFormaPagamento StrToFormaPagamento(bool& ok, std::string_view s);
// The printed description; for `fpOutro` with a non-empty free description ("xPag") that text.
std::string FormaPagamentoToDescricao(TdfFormaPagamento t, std::string_view xPag);
std::string CodigoMPToStr(TdfCodigoMP t);
TdfCodigoMP StrToCodigoMP(bool& ok, std::string_view s);
std::string CodigoMPToDescricao(TdfCodigoMP t);
std::string BandeiraCartaoToStr(TdfBandeiraCartao t);
TdfBandeiraCartao StrToBandeiraCartao(bool& ok, std::string_view s);
std::string BandeiraCartaoToDescricao(TdfBandeiraCartao t);
std::string TpIntegraToStr(TtpIntegra t);
TtpIntegra StrToTpIntegra(bool& ok, std::string_view s);
std::string IndicadorPagamentoToStr(TdfIndicadorPagamento t);
TdfIndicadorPagamento StrToIndicadorPagamento(bool& ok, std::string_view s);

// ---------------------------------------------------------------------------------------------
// Event types, the event-code reader registry and the distribution codes.

enum class TdfTpEvento {
  teNaoMapeado, teCCe, teCancelamento, teManifDestConfirmacao, teManifDestCiencia,
  teManifDestDesconhecimento, teManifDestOperNaoRealizada, teEncerramento, teEPEC,
  teInclusaoCondutor, teMultiModal, teRegistroPassagem, teRegistroPassagemBRId, teEPECNFe,
  teRegistroCTe, teRegistroPassagemNFeCancelado, teRegistroPassagemNFeRFID, teCTeCancelado,
  teMDFeCancelado, teVistoriaSuframa, tePedProrrog1, tePedProrrog2, teCanPedProrrog1,
  teCanPedProrrog2, teEventoFiscoPP1, teEventoFiscoPP2, teEventoFiscoCPP1, teEventoFiscoCPP2,
  teRegistroPassagemNFe, teConfInternalizacao, teCTeAutorizado, teMDFeAutorizado,
  tePrestDesacordo, teGTV, teMDFeAutorizado2, teNaoEmbarque, teMDFeCancelado2,
  teMDFeAutorizadoComCTe, teRegPasNfeProMDFe, teRegPasNfeProMDFeCte, teRegPasAutMDFeComCte,
  teCancelamentoMDFeAutComCTe, teAverbacaoExportacao, teAutCteComplementar,
  teCancCteComplementar, teCTeSubstituicao, teCTeAnulacao, teLiberacaoEPEC, teLiberacaoPrazoCanc,
  teAutorizadoRedespacho, teautorizadoRedespIntermed, teAutorizadoSubcontratacao,
  teautorizadoServMultimodal, teCancSubst, teAlteracaoPoltrona, teComprEntrega,
  teCancComprEntrega, teInclusaoDFe, teAutorizadoSubstituicao, teAutorizadoAjuste,
  teLiberacaoPrazoCancelado, tePagamentoOperacao, teExcessoBagagem, teEncerramentoFisco,
  teComprEntregaNFe, teCancComprEntregaNFe, teAtorInteressadoNFe, teComprEntregaCTe,
  teCancComprEntregaCTe
};

// Six-digit event code of every value ("110111"; `teNaoMapeado` "-99999").
std::string TpEventoToStr(TdfTpEvento t);
// Folder name of the event's files ("CCe", "Cancelamento"); empty for types without one.
std::string TpEventoToNome(TdfTpEvento t);

// A document family's event-code reader.
using TStrToTpEvento = TdfTpEvento (*)(bool& ok, std::string_view s);

struct TStrToTpEventoDFe {
  TStrToTpEvento StrToTpEventoMethod = nullptr;
  std::string NomeDFe;  // upper-cased family name
};

// Readers by family, in registration order. Filled while the program starts (the NF-e family
// registers "NFE"), read only afterwards; emptied when the program ends.
extern std::vector<TStrToTpEventoDFe> ListaStrToTpEventoDFe;

// Appends the reader under the upper-cased family name; a name already registered keeps its
// first reader and the call changes nothing.
void RegistraStrToTpEvento(TStrToTpEvento reader, std::string_view nomeDFe);
// Reads an event code with the reader of the family (name compared upper-cased); with no reader
// for the family the result is `teNaoMapeado` with `ok` false.
TdfTpEvento StrToTpEventoPorDFe(bool& ok, std::string_view s, std::string_view nomeDFe);

enum class TdfTipoAutor {
  taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros
};
enum class TdfIndOperacao { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };
enum class TSituacaoDFe { snAutorizado, snDenegado, snCancelado, snEncerrado };
enum class TpcteModal {
  mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal
};
enum class TSchemaDFe {
  schresNFe, schresEvento, schprocNFe, schprocEventoNFe, schresCTe, schprocCTe, schprocCTeOS,
  schprocEventoCTe, schresMDFe, schprocMDFe, schprocEventoMDFe, schresBPe, schprocBPe,
  schprocEventoBPe
};

std::string TipoAutorToStr(TdfTipoAutor t);
TdfTipoAutor StrToTipoAutor(bool& ok, std::string_view s);
std::string IndOperacaoToStr(TdfIndOperacao t);
TdfIndOperacao StrToIndOperacao(bool& ok, std::string_view s);
TSituacaoDFe StrToSituacaoDFe(bool& ok, std::string_view s);
TpcteModal StrToModal(bool& ok, std::string_view s);

std::string_view NomeValorEnum(TSchemaDFe t);
// Schema of a distributed document from its "schema" attribute ("resNFe_v1.01.xsd" ->
// `schresNFe`). Raises EROReVIzException "\"<name>\" não é um valor TSchemaDFe válido." when the
// text names no schema.
TSchemaDFe StrToSchemaDFe(std::string_view s);

}  // namespace edoc::frame
