#include "edoc/frame/dfConversao.h"

#include <gtest/gtest.h>

#include <functional>

#include "edoc/frame/EROReVIzException.h"
#include "tests/support/CodeTables.h"
#include "tests/support/Raises.h"

using namespace edoc::frame;
using lvtest::CheckCodeTable;
using lvtest::CheckReaderTable;

TEST(dfConversao, IdentificationCodeTables) {
  {
    using enum TdfTipoAmbiente;
    CheckCodeTable<TdfTipoAmbiente>("TipoAmbiente", taHomologacao, TipoAmbienteToStr,
                                    StrToTipoAmbiente, {{taProducao, "1"}, {taHomologacao, "2"}});
  }
  {
    using enum TdfTipoEmissao;
    CheckCodeTable<TdfTipoEmissao>("TipoEmissao", teOffLine, TipoEmissaoToStr, StrToTipoEmissao,
                                   {{teNormal, "1"}, {teContingencia, "2"}, {teSCAN, "3"},
                                    {teDPEC, "4"}, {teFSDA, "5"}, {teSVCAN, "6"}, {teSVCRS, "7"},
                                    {teSVCSP, "8"}, {teOffLine, "9"}});
  }
  {
    using enum TdfTipoImpressao;
    CheckCodeTable<TdfTipoImpressao>("TipoImpressao", tiMsgEletronica, TipoImpressaoToStr,
                                     StrToTipoImpressao,
                                     {{tiSemGeracao, "0"}, {tiRetrato, "1"}, {tiPaisagem, "2"},
                                      {tiSimplificado, "3"}, {tiNFCe, "4"},
                                      {tiMsgEletronica, "5"}});
  }
  {
    using enum TdfProcessoEmissao;
    CheckCodeTable<TdfProcessoEmissao>(
        "ProcessoEmissao", peContribuinteAplicativoFisco, ProcessoEmissaoToStr,
        StrToProcessoEmissao,
        {{peAplicativoContribuinte, "0"}, {peAvulsaFisco, "1"}, {peAvulsaContribuinte, "2"},
         {peContribuinteAplicativoFisco, "3"}});
  }
  {
    using enum TdfTipoNFe;
    CheckCodeTable<TdfTipoNFe>("TipoNFe", tnSaida, TipoNFeToStr, StrToTipoNFe,
                               {{tnEntrada, "0"}, {tnSaida, "1"}});
  }
  {
    using enum TdfDestinoOperacao;
    CheckCodeTable<TdfDestinoOperacao>(
        "DestinoOperacao", doExterior, DestinoOperacaoToStr, StrToDestinoOperacao,
        {{doInterna, "1"}, {doInterestadual, "2"}, {doExterior, "3"}});
  }
  {
    using enum TdfConsumidorFinal;
    CheckCodeTable<TdfConsumidorFinal>("ConsumidorFinal", cfConsumidorFinal,
                                       ConsumidorFinalToStr, StrToConsumidorFinal,
                                       {{cfNao, "0"}, {cfConsumidorFinal, "1"}});
  }
  {
    using enum TdfPresencaComprador;
    CheckCodeTable<TdfPresencaComprador>(
        "PresencaComprador", pcOutros, PresencaCompradorToStr, StrToPresencaComprador,
        {{pcNao, "0"}, {pcPresencial, "1"}, {pcInternet, "2"}, {pcTeleatendimento, "3"},
         {pcEntregaDomicilio, "4"}, {pcPresencialForaEstabelecimento, "5"}, {pcOutros, "9"}});
  }
  {
    using enum TdfCRT;
    CheckCodeTable<TdfCRT>("CRT", crtRegimeNormal, CRTToStr, StrToCRT,
                           {{crtSimplesNacional, "1"}, {crtSimplesExcessoReceita, "2"},
                            {crtRegimeNormal, "3"}});
  }
  {
    using enum TdfRegTrib;
    CheckCodeTable<TdfRegTrib>("RegTrib", RTRegimeNormal, RegTribToStr, StrToRegTrib,
                               {{RTSimplesNacional, "1"}, {RTRegimeNormal, "3"}});
  }
  {
    using enum TdfRegTribISSQN;
    CheckCodeTable<TdfRegTribISSQN>(
        "RegTribISSQN", RTISSNenhum, RegTribISSQNToStr, StrToRegTribISSQN,
        {{RTISSNenhum, "0"}, {RTISSMicroempresaMunicipal, "1"}, {RTISSEstimativa, "2"},
         {RTISSSociedadeProfissionais, "3"}, {RTISSCooperativa, "4"}, {RTISSMEI, "5"},
         {RTISSMEEPP, "6"}});
  }
  {
    using enum TdfindRatISSQN;
    CheckCodeTable<TdfindRatISSQN>("IndRatISSQN", irNao, IndRatISSQNToStr, StrToIndRatISSQN,
                                   {{irSim, "S"}, {irNao, "N"}});
  }
  {
    using enum TdfindIEDest;
    CheckCodeTable<TdfindIEDest>("IndIEDest", inNaoContribuinte, IndIEDestToStr, StrToIndIEDest,
                                 {{inContribuinte, "1"}, {inIsento, "2"},
                                  {inNaoContribuinte, "9"}});
  }
  {
    using enum TdfECFModRef;
    CheckCodeTable<TdfECFModRef>("ECFModRef", ECFModRef2D, ECFModRefToStr, StrToECFModRef,
                                 {{ECFModRefVazio, ""}, {ECFModRef2B, "2B"}, {ECFModRef2C, "2C"},
                                  {ECFModRef2D, "2D"}});
  }
  {
    using enum TdfIndicadorProcesso;
    CheckCodeTable<TdfIndicadorProcesso>(
        "IndicadorProcesso", ipOutros, IndicadorProcessoToStr, StrToIndicadorProcesso,
        {{ipSEFAZ, "0"}, {ipJusticaFederal, "1"}, {ipJusticaEstadual, "2"}, {ipSecexRFB, "3"},
         {ipOutros, "9"}});
  }
}

TEST(dfConversao, ItemAndTaxCodeTables) {
  {
    using enum TdfOrigemMercadoria;
    CheckCodeTable<TdfOrigemMercadoria>(
        "OrigemMercadoria", oeNacionalConteudoImportacaoSuperior70, OrigemMercadoriaToStr,
        StrToOrigemMercadoria,
        {{oeNacional, "0"}, {oeEstrangeiraImportacaoDireta, "1"},
         {oeEstrangeiraAdquiridaBrasil, "2"}, {oeNacionalConteudoImportacaoSuperior40, "3"},
         {oeNacionalProcessosBasicos, "4"}, {oeNacionalConteudoImportacaoInferiorIgual40, "5"},
         {oeEstrangeiraImportacaoDiretaSemSimilar, "6"},
         {oeEstrangeiraAdquiridaBrasilSemSimilar, "7"},
         {oeNacionalConteudoImportacaoSuperior70, "8"}});
  }
  {
    using enum TdfDeterminacaoBaseIcms;
    CheckCodeTable<TdfDeterminacaoBaseIcms>(
        "DeterminacaoBaseIcms", dbiNenhum, DeterminacaoBaseIcmsToStr, StrToDeterminacaoBaseIcms,
        {{dbiMargemValorAgregado, "0"}, {dbiPauta, "1"}, {dbiPrecoTabelado, "2"},
         {dbiValorOperacao, "3"}, {dbiNenhum, ""}});
  }
  {
    using enum TdfDeterminacaoBaseIcmsST;
    CheckCodeTable<TdfDeterminacaoBaseIcmsST>(
        "DeterminacaoBaseIcmsST", dbisValordaOperacao, DeterminacaoBaseIcmsSTToStr,
        StrToDeterminacaoBaseIcmsST,
        {{dbisPrecoTabelado, "0"}, {dbisListaNegativa, "1"}, {dbisListaPositiva, "2"},
         {dbisListaNeutra, "3"}, {dbisMargemValorAgregado, "4"}, {dbisPauta, "5"},
         {dbisValordaOperacao, "6"}});
  }
  {
    using enum TdfMotivoDesoneracaoICMS;
    CheckCodeTable<TdfMotivoDesoneracaoICMS>(
        "MotivoDesoneracaoICMS", mdiSolicitadoFisco, MotivoDesoneracaoICMSToStr,
        StrToMotivoDesoneracaoICMS,
        {{mdiTaxi, "1"}, {mdiDeficienteFisico, "2"}, {mdiProdutorAgropecuario, "3"},
         {mdiFrotistaLocadora, "4"}, {mdiDiplomaticoConsular, "5"},
         {mdiAmazoniaLivreComercio, "6"}, {mdiSuframa, "7"}, {mdiVendaOrgaosPublicos, "8"},
         {mdiOutros, "9"}, {mdiDeficienteCondutor, "10"}, {mdiDeficienteNaoCondutor, "11"},
         {mdiOrgaoFomento, "12"}, {mdiOlimpiadaRio2016, "16"}, {mdiSolicitadoFisco, "90"}});
  }
  {
    using enum TdfCstIpi;
    CheckCodeTable<TdfCstIpi>("CstIpi", ipi55, CstIpiToStr, StrToCstIpi,
                              {{ipi00, "00"}, {ipi49, "49"}, {ipi50, "50"}, {ipi99, "99"},
                               {ipi01, "01"}, {ipi02, "02"}, {ipi03, "03"}, {ipi04, "04"},
                               {ipi05, "05"}, {ipi51, "51"}, {ipi52, "52"}, {ipi53, "53"},
                               {ipi54, "54"}, {ipi55, "55"}});
  }
  {
    using enum TdfCstPis;
    CheckCodeTable<TdfCstPis>(
        "CstPis", pis99, CstPisToStr, StrToCstPis,
        {{pis01, "01"}, {pis02, "02"}, {pis03, "03"}, {pis04, "04"}, {pis05, "05"},
         {pis06, "06"}, {pis07, "07"}, {pis08, "08"}, {pis09, "09"}, {pis49, "49"},
         {pis50, "50"}, {pis51, "51"}, {pis52, "52"}, {pis53, "53"}, {pis54, "54"},
         {pis55, "55"}, {pis56, "56"}, {pis60, "60"}, {pis61, "61"}, {pis62, "62"},
         {pis63, "63"}, {pis64, "64"}, {pis65, "65"}, {pis66, "66"}, {pis67, "67"},
         {pis70, "70"}, {pis71, "71"}, {pis72, "72"}, {pis73, "73"}, {pis74, "74"},
         {pis75, "75"}, {pis98, "98"}, {pis99, "99"}});
  }
  {
    using enum TdfCstCofins;
    CheckCodeTable<TdfCstCofins>(
        "CstCofins", cof99, CstCofinsToStr, StrToCstCofins,
        {{cof01, "01"}, {cof02, "02"}, {cof03, "03"}, {cof04, "04"}, {cof05, "05"},
         {cof06, "06"}, {cof07, "07"}, {cof08, "08"}, {cof09, "09"}, {cof49, "49"},
         {cof50, "50"}, {cof51, "51"}, {cof52, "52"}, {cof53, "53"}, {cof54, "54"},
         {cof55, "55"}, {cof56, "56"}, {cof60, "60"}, {cof61, "61"}, {cof62, "62"},
         {cof63, "63"}, {cof64, "64"}, {cof65, "65"}, {cof66, "66"}, {cof67, "67"},
         {cof70, "70"}, {cof71, "71"}, {cof72, "72"}, {cof73, "73"}, {cof74, "74"},
         {cof75, "75"}, {cof98, "98"}, {cof99, "99"}});
  }
  {
    using enum TIndSomaPISST;
    CheckCodeTable<TIndSomaPISST>("IndSomaPISST", ispPISSTCompoe, IndSomaPISSTToStr,
                                  StrToIndSomaPISST,
                                  {{ispNenhum, ""}, {ispPISSTNaoCompoe, "0"},
                                   {ispPISSTCompoe, "1"}});
  }
  {
    using enum TIndSomaCOFINSST;
    CheckCodeTable<TIndSomaCOFINSST>("IndSomaCOFINSST", iscCOFINSSTCompoe, IndSomaCOFINSSTToStr,
                                     StrToIndSomaCOFINSST,
                                     {{iscNenhum, ""}, {iscCOFINSSTNaoCompoe, "0"},
                                      {iscCOFINSSTCompoe, "1"}});
  }
  {
    using enum TdfISSQNcSitTrib;
    CheckCodeTable<TdfISSQNcSitTrib>(
        "ISSQNcSitTrib", ISSQNcSitTribISENTA, ISSQNcSitTribToStr, StrToISSQNcSitTrib,
        {{ISSQNcSitTribVazio, ""}, {ISSQNcSitTribNORMAL, "N"}, {ISSQNcSitTribRETIDA, "R"},
         {ISSQNcSitTribSUBSTITUTA, "S"}, {ISSQNcSitTribISENTA, "I"}});
  }
  {
    using enum TdfindISS;
    CheckCodeTable<TdfindISS>("IndISS", iiExigSuspProcessoAdm, IndISSToStr, StrToIndISS,
                              {{iiExigivel, "1"}, {iiNaoIncidencia, "2"}, {iiIsencao, "3"},
                               {iiExportacao, "4"}, {iiImunidade, "5"},
                               {iiExigSuspDecisaoJudicial, "6"}, {iiExigSuspProcessoAdm, "7"}});
  }
  {
    using enum TdfindIncentivo;
    CheckCodeTable<TdfindIncentivo>("IndIncentivo", iiNao, IndIncentivoToStr, StrToIndIncentivo,
                                    {{iiSim, "1"}, {iiNao, "2"}});
  }
  {
    using enum TdfIndicadorTotal;
    CheckCodeTable<TdfIndicadorTotal>("IndicadorTotal", itNaoSomaTotalNFe, IndicadorTotalToStr,
                                      StrToIndicadorTotal,
                                      {{itNaoSomaTotalNFe, "0"}, {itSomaTotalNFe, "1"}});
  }
  {
    using enum TdfindRegra;
    CheckCodeTable<TdfindRegra>("IndRegra", irTruncamento, IndRegraToStr, StrToIndRegra,
                                {{irArredondamento, "A"}, {irTruncamento, "T"}});
  }
  {
    using enum TdfTipoViaTransp;
    CheckCodeTable<TdfTipoViaTransp>(
        "TipoViaTransp", tvPorReboque, TipoViaTranspToStr, StrToTipoViaTransp,
        {{tvMaritima, "1"}, {tvFluvial, "2"}, {tvLacustre, "3"}, {tvAerea, "4"},
         {tvPostal, "5"}, {tvFerroviaria, "6"}, {tvRodoviaria, "7"}, {tvConduto, "8"},
         {tvMeiosProprios, "9"}, {tvEntradaSaidaFicta, "10"}, {tvCourier, "11"},
         {tvEmMaos, "12"}, {tvPorReboque, "13"}});
  }
  {
    using enum TdfTipoIntermedio;
    CheckCodeTable<TdfTipoIntermedio>("TipoIntermedio", tiEncomenda, TipoIntermedioToStr,
                                      StrToTipoIntermedio,
                                      {{tiContaPropria, "1"}, {tiContaOrdem, "2"},
                                       {tiEncomenda, "3"}});
  }
  {
    // The partition, repasse and other-state values are written with the layout's two-digit
    // code, which reads back as the plain situation.
    using enum TdfCSTIcms;
    CheckCodeTable<TdfCSTIcms>(
        "CSTIcms", cstRep60, CSTIcmsToStr, StrToCSTIcms,
        {{cstVazio, ""}, {cst00, "00"}, {cst10, "10"}, {cst20, "20"}, {cst30, "30"},
         {cst40, "40"}, {cst41, "41"}, {cst45, "45"}, {cst50, "50"}, {cst51, "51"},
         {cst60, "60"}, {cst70, "70"}, {cst80, "80"}, {cst81, "81"}, {cst90, "90"},
         {cstICMSOutraUF, "90", cst90}, {cstICMSSN, "SN"}, {cstPart10, "10", cst10},
         {cstPart90, "90", cst90}, {cstRep41, "41", cst41}, {cstRep60, "60", cst60}});
  }
  {
    using enum TdfCSOSNIcms;
    CheckCodeTable<TdfCSOSNIcms>(
        "CSOSNIcms", csosn900, CSOSNIcmsToStr, StrToCSOSNIcms,
        {{csosnVazio, "0", csosnVazio, false}, {csosn101, "101"}, {csosn102, "102"},
         {csosn103, "103"}, {csosn201, "201"}, {csosn202, "202"}, {csosn203, "203"},
         {csosn300, "300"}, {csosn400, "400"}, {csosn500, "500"}, {csosn900, "900"}});
  }
}

TEST(dfConversao, PaymentCodeTables) {
  {
    using enum TdfFormaPagamento;
    CheckCodeTable<TdfFormaPagamento>(
        "FormaPagamento", fpOutro, FormaPagamentoToStr, StrToFormaPagamento,
        {{fpDinheiro, "01"}, {fpCheque, "02"}, {fpCartaoCredito, "03"}, {fpCartaoDebito, "04"},
         {fpCreditoLoja, "05"}, {fpValeAlimentacao, "10"}, {fpValeRefeicao, "11"},
         {fpValePresente, "12"}, {fpValeCombustivel, "13"}, {fpDuplicataMercantil, "14"},
         {fpBoletoBancario, "15"}, {fpDepositoBancario, "16"}, {fpPagamentoInstantaneo, "17"},
         {fpTransfBancario, "18"}, {fpProgramaFidelidade, "19"}, {fpSemPagamento, "90"},
         {fpRegimeEspecial, "98"}, {fpOutro, "99"}});
  }
  {
    using enum TdfCodigoMP;
    CheckCodeTable<TdfCodigoMP>(
        "CodigoMP", mpOutros, CodigoMPToStr, StrToCodigoMP,
        {{mpDinheiro, "01"}, {mpCheque, "02"}, {mpCartaodeCredito, "03"},
         {mpCartaodeDebito, "04"}, {mpCreditoLoja, "05"}, {mpValeAlimentacao, "10"},
         {mpValeRefeicao, "11"}, {mpValePresente, "12"}, {mpValeCombustivel, "13"},
         {mpBoletoBancario, "15"}, {mpDepositoBancario, "16"}, {mpPagamentoInstantaneo, "17"},
         {mpTransfBancario, "18"}, {mpProgramaFidelidade, "19"}, {mpSemPagamento, "90"},
         {mpOutros, "99"}});
  }
  {
    using enum TdfBandeiraCartao;
    CheckCodeTable<TdfBandeiraCartao>(
        "BandeiraCartao", bcOutros, BandeiraCartaoToStr, StrToBandeiraCartao,
        {{bcVisa, "01"}, {bcMasterCard, "02"}, {bcAmericanExpress, "03"}, {bcSorocred, "04"},
         {bcDinersClub, "05"}, {bcElo, "06"}, {bcHipercard, "07"}, {bcAura, "08"},
         {bcCabal, "09"}, {bcAlelo, "10"}, {bcBanesCard, "11"}, {bcCalCard, "12"},
         {bcCredz, "13"}, {bcDiscover, "14"}, {bcGoodCard, "15"}, {bcGreenCard, "16"},
         {bcHiper, "17"}, {bcJcB, "18"}, {bcMais, "19"}, {bcMaxVan, "20"}, {bcPolicard, "21"},
         {bcRedeCompras, "22"}, {bcSodexo, "23"}, {bcValeCard, "24"}, {bcVerocheque, "25"},
         {bcVR, "26"}, {bcTicket, "27"}, {bcOutros, "99"}});
  }
  {
    using enum TtpIntegra;
    CheckCodeTable<TtpIntegra>("TpIntegra", tiPagNaoIntegrado, TpIntegraToStr, StrToTpIntegra,
                               {{tiNaoInformado, ""}, {tiPagIntegrado, "1"},
                                {tiPagNaoIntegrado, "2"}});
  }
  {
    using enum TdfIndicadorPagamento;
    CheckCodeTable<TdfIndicadorPagamento>(
        "IndicadorPagamento", ipNenhum, IndicadorPagamentoToStr, StrToIndicadorPagamento,
        {{ipVista, "0"}, {ipPrazo, "1"}, {ipOutras, "2"}, {ipNenhum, ""}});
  }
}

TEST(dfConversao, EventAndDistributionCodeTables) {
  {
    using enum TdfTipoAutor;
    CheckCodeTable<TdfTipoAutor>("TipoAutor", taOutros, TipoAutorToStr, StrToTipoAutor,
                                 {{taEmpresaEmitente, "1"}, {taEmpresaDestinataria, "2"},
                                  {taEmpresa, "3"}, {taFisco, "5"}, {taRFB, "6"},
                                  {taOutros, "9"}});
  }
  {
    using enum TdfIndOperacao;
    CheckCodeTable<TdfIndOperacao>("IndOperacao", ioRevogaCSC, IndOperacaoToStr,
                                   StrToIndOperacao,
                                   {{ioConsultaCSC, "1"}, {ioNovoCSC, "2"}, {ioRevogaCSC, "3"}});
  }
  {
    using enum TSituacaoDFe;
    CheckReaderTable<TSituacaoDFe>("SituacaoDFe", snEncerrado, StrToSituacaoDFe,
                                   {{"1", snAutorizado}, {"2", snDenegado}, {"3", snCancelado},
                                    {"4", snEncerrado}});
  }
  {
    using enum TpcteModal;
    CheckReaderTable<TpcteModal>("Modal", mdMultimodal, StrToModal,
                                 {{"01", mdRodoviario}, {"02", mdAereo}, {"03", mdAquaviario},
                                  {"04", mdFerroviario}, {"05", mdDutoviario},
                                  {"06", mdMultimodal}});
  }
}

// A text matching no code: the table's first value with ok false, whatever ok was before.
TEST(dfConversao, UnknownTextReadsAsTheTablesFirstValue) {
  struct Case {
    const char* label;
    std::function<int(bool&)> read;
    int expected;
  };
  auto ord = [](auto v) { return static_cast<int>(v); };
  const Case cases[] = {
      {"TipoAmbiente 3", [&](bool& ok) { return ord(StrToTipoAmbiente(ok, "3")); },
       ord(TdfTipoAmbiente::taProducao)},
      {"TipoAmbiente empty", [&](bool& ok) { return ord(StrToTipoAmbiente(ok, "")); },
       ord(TdfTipoAmbiente::taProducao)},
      {"TipoAmbiente leading blank", [&](bool& ok) { return ord(StrToTipoAmbiente(ok, " 2")); },
       ord(TdfTipoAmbiente::taProducao)},
      {"TipoAmbiente trailing blank", [&](bool& ok) { return ord(StrToTipoAmbiente(ok, "2 ")); },
       ord(TdfTipoAmbiente::taProducao)},
      {"TipoEmissao 0", [&](bool& ok) { return ord(StrToTipoEmissao(ok, "0")); },
       ord(TdfTipoEmissao::teNormal)},
      {"CRT 4", [&](bool& ok) { return ord(StrToCRT(ok, "4")); },
       ord(TdfCRT::crtRegimeNormal)},
      {"RegTribISSQN 7 (listed first, declared last)",
       [&](bool& ok) { return ord(StrToRegTribISSQN(ok, "7")); },
       ord(TdfRegTribISSQN::RTISSNenhum)},
      {"RegTrib 2", [&](bool& ok) { return ord(StrToRegTrib(ok, "2")); },
       ord(TdfRegTrib::RTRegimeNormal)},
      {"IndicadorTotal 2 (listed first, declared last)",
       [&](bool& ok) { return ord(StrToIndicadorTotal(ok, "2")); },
       ord(TdfIndicadorTotal::itNaoSomaTotalNFe)},
      {"CSTIcms 99", [&](bool& ok) { return ord(StrToCSTIcms(ok, "99")); },
       ord(TdfCSTIcms::cstVazio)},
      {"CSOSNIcms 0", [&](bool& ok) { return ord(StrToCSOSNIcms(ok, "0")); },
       ord(TdfCSOSNIcms::csosnVazio)},
      {"CstPis 48", [&](bool& ok) { return ord(StrToCstPis(ok, "48")); },
       ord(TdfCstPis::pis01)},
      {"MotivoDesoneracaoICMS 13",
       [&](bool& ok) { return ord(StrToMotivoDesoneracaoICMS(ok, "13")); },
       ord(TdfMotivoDesoneracaoICMS::mdiTaxi)},
      {"FormaPagamento 06", [&](bool& ok) { return ord(StrToFormaPagamento(ok, "06")); },
       ord(TdfFormaPagamento::fpDinheiro)},
      {"CodigoMP 14", [&](bool& ok) { return ord(StrToCodigoMP(ok, "14")); },
       ord(TdfCodigoMP::mpDinheiro)},
      {"BandeiraCartao 28", [&](bool& ok) { return ord(StrToBandeiraCartao(ok, "28")); },
       ord(TdfBandeiraCartao::bcVisa)},
      {"IndicadorPagamento 3", [&](bool& ok) { return ord(StrToIndicadorPagamento(ok, "3")); },
       ord(TdfIndicadorPagamento::ipVista)},
      {"TipoAutor 4", [&](bool& ok) { return ord(StrToTipoAutor(ok, "4")); },
       ord(TdfTipoAutor::taEmpresaEmitente)},
      {"Modal 6 (code is 06)", [&](bool& ok) { return ord(StrToModal(ok, "6")); },
       ord(TpcteModal::mdRodoviario)},
      {"SituacaoDFe 5", [&](bool& ok) { return ord(StrToSituacaoDFe(ok, "5")); },
       ord(TSituacaoDFe::snAutorizado)},
      {"ECFModRef 2E", [&](bool& ok) { return ord(StrToECFModRef(ok, "2E")); },
       ord(TdfECFModRef::ECFModRefVazio)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    bool ok = true;
    EXPECT_EQ(c.read(ok), c.expected);
    EXPECT_FALSE(ok);
  }
}

TEST(dfConversao, EmptyCodeIsARealCodeWhereListed) {
  bool ok = false;
  EXPECT_EQ(StrToCRT(ok, ""), TdfCRT::crtRegimeNormal);
  EXPECT_TRUE(ok);
  // The regular regime is listed under "" and "3": the later pair is what gets written.
  EXPECT_EQ(CRTToStr(TdfCRT::crtRegimeNormal), "3");
  ok = false;
  EXPECT_EQ(StrToRegTrib(ok, "0"), TdfRegTrib::RTRegimeNormal);
  EXPECT_TRUE(ok);
  ok = false;
  EXPECT_EQ(StrToCSOSNIcms(ok, ""), TdfCSOSNIcms::csosnVazio);
  EXPECT_TRUE(ok);
  ok = false;
  EXPECT_EQ(StrToCSTIcms(ok, "10PART"), TdfCSTIcms::cstPart10);
  EXPECT_TRUE(ok);
  ok = false;
  EXPECT_EQ(StrToCSTIcms(ok, "91"), TdfCSTIcms::cstICMSOutraUF);
  EXPECT_TRUE(ok);
}

enum class Letra { A, B, C };

TEST(dfConversao, GenericLookupsLastPairWinsAndLastIndex) {
  const std::array<std::string_view, 4> codes{"x", "Y", "x", "z"};
  const std::array<Letra, 4> values{Letra::A, Letra::B, Letra::C, Letra::B};
  bool ok = false;
  EXPECT_EQ(StrToValorEnum(ok, "X", codes, values), Letra::C);  // later "x" wins
  EXPECT_TRUE(ok);
  EXPECT_EQ(ValorEnumToStr(Letra::B, codes, values), "z");  // later B wins
  EXPECT_EQ(ValorEnumToStr(Letra::A, codes, values), "x");
  EXPECT_EQ(StrToValorEnum(ok, "w", codes, values), Letra::A);
  EXPECT_FALSE(ok);

  // With the last index, the pairs after it are not looked at.
  EXPECT_EQ(StrToValorEnum(ok, "x", codes, values, 1), Letra::A);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToValorEnum(ok, "z", codes, values, 2), Letra::A);
  EXPECT_FALSE(ok);
  EXPECT_EQ(ValorEnumToStr(Letra::B, codes, values, 2), "Y");
  EXPECT_EQ(ValorEnumToStr(Letra::C, codes, values, 1), "");

  const std::array<std::string_view, 2> texts{"a", "b"};
  EXPECT_EQ(ValorEnumToStrPorIndice(Letra::B, texts), "b");
  EXPECT_EQ(ValorEnumToStrPorIndice(Letra::C, texts), "");
}

TEST(dfConversao, GroupIdentifiersOfTheIcmsSituations) {
  using enum TdfCSTIcms;
  const std::pair<TdfCSTIcms, const char*> cst[] = {
      {cst00, "02"},    {cst10, "03"},     {cst20, "04"},     {cst30, "05"},
      {cst40, "06"},    {cst41, "06"},     {cst45, ""},       {cst50, "06"},
      {cst51, "07"},    {cst60, "08"},     {cst70, "09"},     {cst80, "10"},
      {cst81, "11"},    {cst90, "12"},     {cstPart10, "10a"}, {cstPart90, "10a"},
      {cstRep41, "10b"}, {cstVazio, ""},   {cstICMSOutraUF, ""}, {cstICMSSN, ""},
      {cstRep60, "10b"}};
  for (const auto& [v, id] : cst) {
    SCOPED_TRACE(static_cast<int>(v));
    EXPECT_EQ(CSTIcmsToIdGrupo(v), id);
  }

  using enum TdfCSOSNIcms;
  const std::tuple<TdfCSOSNIcms, const char*, const char*> csosn[] = {
      {csosnVazio, "", ""},     {csosn101, "101", "10c"}, {csosn102, "102", "10d"},
      {csosn103, "102", "10d"}, {csosn201, "201", "10e"}, {csosn202, "202", "10f"},
      {csosn203, "202", "10f"}, {csosn300, "102", "10d"}, {csosn400, "102", "10d"},
      {csosn500, "500", "10g"}, {csosn900, "900", "10h"}};
  for (const auto& [v, sufixo, id] : csosn) {
    SCOPED_TRACE(static_cast<int>(v));
    EXPECT_EQ(CSOSNIcmsToSufixoGrupo(v), sufixo);
    EXPECT_EQ(CSOSNIcmsToIdGrupo(v), id);
  }
}

TEST(dfConversao, PrintedDescriptions) {
  using enum TdfFormaPagamento;
  const std::pair<TdfFormaPagamento, const char*> formas[] = {
      {fpDinheiro, "Dinheiro"},
      {fpCheque, "Cheque"},
      {fpCartaoCredito, "Cartão de Crédito"},
      {fpCartaoDebito, "Cartão de Débito"},
      {fpCreditoLoja, "Crédito Loja"},
      {fpValeAlimentacao, "Vale Alimentação"},
      {fpValeRefeicao, "Vale Refeição"},
      {fpValePresente, "Vale Presente"},
      {fpValeCombustivel, "Vale Combustível"},
      {fpDuplicataMercantil, "Duplicata Mercantil"},
      {fpBoletoBancario, "Boleto Bancário"},
      {fpDepositoBancario, "Deposito Bancário"},
      {fpPagamentoInstantaneo, "Pagamento Instantâneo (PIX)"},
      {fpTransfBancario, "Transferência Bancária"},
      {fpProgramaFidelidade, "Programa Fidelidade"},
      {fpSemPagamento, "Sem Pagamento"},
      {fpRegimeEspecial, "Regime Especial NFF"},
      {fpOutro, "Outro"}};
  for (const auto& [v, d] : formas) EXPECT_EQ(FormaPagamentoToDescricao(v, ""), d);
  EXPECT_EQ(FormaPagamentoToDescricao(fpOutro, "Vale da casa & cia"), "Vale da casa & cia");
  EXPECT_EQ(FormaPagamentoToDescricao(fpCheque, "qualquer"), "Cheque");

  using enum TdfCodigoMP;
  const std::pair<TdfCodigoMP, const char*> meios[] = {
      {mpDinheiro, "Dinheiro"},
      {mpCheque, "Cheque"},
      {mpCartaodeCredito, "Cartão de Crédito"},
      {mpCartaodeDebito, "Cartão de Débito"},
      {mpCreditoLoja, "Crédito Loja"},
      {mpValeAlimentacao, "Vale Alimentação"},
      {mpValeRefeicao, "Vale Refeição"},
      {mpValePresente, "Vale Presente"},
      {mpValeCombustivel, "Vale Combustível"},
      {mpBoletoBancario, "Boleto Bancário"},
      {mpDepositoBancario, "Depósito Bancário"},
      {mpPagamentoInstantaneo, "Pagamento Instantâneo"},
      {mpTransfBancario, "Transferência Bancária"},
      {mpProgramaFidelidade, "Programa de Fidelidade"},
      {mpSemPagamento, "Sem Pagamento"},
      {mpOutros, "Outros"}};
  for (const auto& [v, d] : meios) EXPECT_EQ(CodigoMPToDescricao(v), d);

  using enum TdfBandeiraCartao;
  const std::pair<TdfBandeiraCartao, const char*> bandeiras[] = {
      {bcVisa, "Visa"},       {bcDinersClub, "Diners Club"}, {bcJcB, "JcB"},
      {bcVR, "VR"},           {bcTicket, "Ticket"},          {bcOutros, "Outros"}};
  for (const auto& [v, d] : bandeiras) EXPECT_EQ(BandeiraCartaoToDescricao(v), d);
  for (int i = 0; i <= static_cast<int>(bcOutros); ++i) {
    EXPECT_FALSE(BandeiraCartaoToDescricao(static_cast<TdfBandeiraCartao>(i)).empty()) << i;
  }

  using enum TdfIndicadorProcesso;
  EXPECT_EQ(IndicadorProcessoToDescricao(ipSEFAZ), "SEFAZ");
  EXPECT_EQ(IndicadorProcessoToDescricao(ipJusticaFederal), "JUSTIÇA FEDERAL");
  EXPECT_EQ(IndicadorProcessoToDescricao(ipJusticaEstadual), "JUSTIÇA ESTADUAL");
  EXPECT_EQ(IndicadorProcessoToDescricao(ipSecexRFB), "SECEX / RFB");
  EXPECT_EQ(IndicadorProcessoToDescricao(ipOutros), "OUTROS");
}

TEST(dfConversao, StateCodeToAbbreviation) {
  const std::pair<int, const char*> estados[] = {
      {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"},
      {32, "ES"}, {52, "GO"}, {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"},
      {25, "PB"}, {41, "PR"}, {26, "PE"}, {22, "PI"}, {33, "RJ"}, {24, "RN"}, {43, "RS"},
      {11, "RO"}, {14, "RR"}, {42, "SC"}, {35, "SP"}, {28, "SE"}, {17, "TO"},
      {0, ""},    {99, ""},   {90, ""},   {-35, ""}};
  for (const auto& [codigo, sigla] : estados) EXPECT_EQ(CodigoUFToSigla(codigo), sigla) << codigo;
}

TEST(dfConversao, ValueNamesShownInConfigurationLists) {
  EXPECT_EQ(NomeValorEnum(TdfTipoEmissao::teNormal), "teNormal");
  EXPECT_EQ(NomeValorEnum(TdfTipoEmissao::teOffLine), "teOffLine");
  EXPECT_EQ(NomeValorEnum(TdfTipoAmbiente::taHomologacao), "taHomologacao");
  EXPECT_EQ(NomeValorEnum(TSchemaDFe::schprocEventoBPe), "schprocEventoBPe");
}

TEST(dfConversao, EventCodesAndFolderNames) {
  using enum TdfTpEvento;
  // Every value's code, in declaration order.
  const char* codigos[] = {
      "-99999", "110110", "110111", "210200", "210210", "210220", "210240", "110112", "110113",
      "110114", "110160", "310620", "510620", "110140", "610600", "610501", "610550", "610601",
      "610611", "990900", "111500", "111501", "111502", "111503", "411500", "411501", "411502",
      "411503", "610500", "990910", "000000", "610610", "610110", "110170", "310610", "110115",
      "310611", "610614", "610510", "610514", "610554", "610615", "790700", "240130", "240131",
      "240140", "240150", "240160", "240170", "440130", "440140", "440150", "440160", "110112",
      "110116", "110180", "110181", "110115", "240140", "240150", "240170", "110116", "110117",
      "310112", "110130", "110131", "110150", "610130", "610131"};
  ASSERT_EQ(std::size(codigos), static_cast<std::size_t>(teCancComprEntregaCTe) + 1);
  for (std::size_t i = 0; i < std::size(codigos); ++i) {
    EXPECT_EQ(TpEventoToStr(static_cast<TdfTpEvento>(i)), codigos[i]) << i;
  }

  const std::pair<TdfTpEvento, const char*> nomes[] = {
      {teNaoMapeado, "NaoMapeado"},
      {teCCe, "CCe"},
      {teCancelamento, "Cancelamento"},
      {teautorizadoRedespIntermed, "AutorizadoRedespIntermed"},
      {teautorizadoServMultimodal, "AutorizadoServMultimodal"},
      {teCancSubst, "CancelamentoPorSubstituicao"},
      {teAlteracaoPoltrona, "AlteracaoPoltrona"},
      {teExcessoBagagem, "ExcessoBagagem"},
      {teComprEntregaNFe, "teComprEntregaNFe"},
      {teCancComprEntregaNFe, "CancComprEntregaNFe"},
      {teComprEntregaCTe, "teComprEntregaCTe"},
      {teCancComprEntregaCTe, "CancComprEntregaCTe"},
      {teComprEntrega, ""},
      {teInclusaoDFe, ""},
      {tePagamentoOperacao, ""}};
  for (const auto& [v, nome] : nomes) EXPECT_EQ(TpEventoToNome(v), nome) << static_cast<int>(v);
  int semNome = 0;
  for (int i = 0; i <= static_cast<int>(teCancComprEntregaCTe); ++i) {
    const std::string nome = TpEventoToNome(static_cast<TdfTpEvento>(i));
    if (nome.empty()) {
      ++semNome;
      EXPECT_GE(i, static_cast<int>(teComprEntrega)) << i;
      EXPECT_LE(i, static_cast<int>(tePagamentoOperacao)) << i;
    }
  }
  EXPECT_EQ(semNome, 7);
}

namespace {
TdfTpEvento LeitorA(bool& ok, std::string_view s) {
  ok = s == "1";
  return ok ? TdfTpEvento::teCCe : TdfTpEvento::teNaoMapeado;
}
TdfTpEvento LeitorB(bool& ok, std::string_view) {
  ok = true;
  return TdfTpEvento::teGTV;
}
}  // namespace

TEST(dfConversao, EventReaderRegistryByFamily) {
  RegistraStrToTpEvento(LeitorA, "FamiliaTeste");
  RegistraStrToTpEvento(LeitorB, "FAMILIATESTE");  // ignored: the name is taken
  RegistraStrToTpEvento(LeitorB, "familiatest");

  bool ok = false;
  EXPECT_EQ(StrToTpEventoPorDFe(ok, "1", "familiateste"), TdfTpEvento::teCCe);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToTpEventoPorDFe(ok, "2", "FamiliaTeste"), TdfTpEvento::teNaoMapeado);
  EXPECT_FALSE(ok);
  EXPECT_EQ(StrToTpEventoPorDFe(ok, "2", "familiaTEST"), TdfTpEvento::teGTV);
  EXPECT_TRUE(ok);

  // A family nobody registered: not mapped, ok false even when it was true before.
  ok = true;
  EXPECT_EQ(StrToTpEventoPorDFe(ok, "1", "SemLeitor"), TdfTpEvento::teNaoMapeado);
  EXPECT_FALSE(ok);

  int registros = 0;
  for (const auto& r : ListaStrToTpEventoDFe) {
    if (r.NomeDFe == "FAMILIATESTE") ++registros;
  }
  EXPECT_EQ(registros, 1);
}

TEST(dfConversao, DistributionSchemaFromItsAttribute) {
  using enum TSchemaDFe;
  const std::pair<const char*, TSchemaDFe> bons[] = {
      {"resNFe_v1.01.xsd", schresNFe},
      {"procEventoNFe_v1.00.xsd", schprocEventoNFe},
      {"schprocCTeOS", schprocCTeOS},
      {"PROCNFE_v4.00.xsd", schprocNFe},  // the look-up ignores case
      {"resEvento", schresEvento},
      {"procEventoBPe_v1.00.xsd", schprocEventoBPe}};
  for (const auto& [texto, esperado] : bons) EXPECT_EQ(StrToSchemaDFe(texto), esperado) << texto;

  EXPECT_RAISES(StrToSchemaDFe(""), EROReVIzException,
                "\"sch\" não é um valor TSchemaDFe válido.");
  EXPECT_RAISES(StrToSchemaDFe("_resNFe"), EROReVIzException,
                "\"sch\" não é um valor TSchemaDFe válido.");
  // The prefix check respects case, so "sch" goes before the upper-case text.
  EXPECT_RAISES(StrToSchemaDFe("SCHresNFe"), EROReVIzException,
                "\"schSCHresNFe\" não é um valor TSchemaDFe válido.");
  EXPECT_RAISES(StrToSchemaDFe("nfe_v4.00.xsd"), EROReVIzException,
                "\"schnfe\" não é um valor TSchemaDFe válido.");
}
