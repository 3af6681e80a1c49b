// Conversion tables of the identification, issuer, recipient, item, tax and payment codes.
#include "edoc/frame/dfConversao.h"

namespace edoc::frame {

namespace {

// ---- Identification, issuer and recipient.

constexpr auto kTipoAmbiente = [] {
  using enum TdfTipoAmbiente;
  // The lambda runs on the spot at compile time, since the table is constexpr; it gives the
  // using-enum declaration a scope of its own, so the enumerators can be written bare here without
  // entering the namespace. The other lambda-built tables follow the same shape. Each row pairs a
  // layout code with its value, and the one table serves both directions: "1" reads as taProducao
  // and taProducao writes "1".
  return MakeTabelaEnum<TdfTipoAmbiente>({{"1", taProducao}, {"2", taHomologacao}});
}();

constexpr auto kTipoEmissao = [] {
  using enum TdfTipoEmissao;
  // Codes "1" to "9" run without a gap. kNomesTipoEmissao below holds a name for the same nine
  // values in the same order, so a value added here needs its name there too.
  return MakeTabelaEnum<TdfTipoEmissao>({{"1", teNormal}, {"2", teContingencia}, {"3", teSCAN},
                                         {"4", teDPEC}, {"5", teFSDA}, {"6", teSVCAN},
                                         {"7", teSVCRS}, {"8", teSVCSP}, {"9", teOffLine}});
}();

constexpr auto kTipoImpressao = [] {
  using enum TdfTipoImpressao;
  // "0" is a code in its own right, the value tiSemGeracao, and must not be treated as a missing
  // one; empty text has no row in this table.
  return MakeTabelaEnum<TdfTipoImpressao>({{"0", tiSemGeracao}, {"1", tiRetrato},
                                           {"2", tiPaisagem}, {"3", tiSimplificado},
                                           {"4", tiNFCe}, {"5", tiMsgEletronica}});
}();

constexpr auto kProcessoEmissao = [] {
  using enum TdfProcessoEmissao;
  return MakeTabelaEnum<TdfProcessoEmissao>({{"0", peAplicativoContribuinte},
                                             {"1", peAvulsaFisco},
                                             {"2", peAvulsaContribuinte},
                                             {"3", peContribuinteAplicativoFisco}});
}();

constexpr auto kTipoNFe = [] {
  using enum TdfTipoNFe;
  return MakeTabelaEnum<TdfTipoNFe>({{"0", tnEntrada}, {"1", tnSaida}});
}();

constexpr auto kDestinoOperacao = [] {
  using enum TdfDestinoOperacao;
  // The codes start at "1", so neither "0" nor empty text has a row.
  return MakeTabelaEnum<TdfDestinoOperacao>(
      {{"1", doInterna}, {"2", doInterestadual}, {"3", doExterior}});
}();

constexpr auto kConsumidorFinal = [] {
  using enum TdfConsumidorFinal;
  // A no/yes pair coded "0" and "1". Other yes/no codes in this file differ: kIndRatISSQN uses
  // letters and kIndIncentivo uses "1" and "2", so a code cannot be carried from one table to
  // another.
  return MakeTabelaEnum<TdfConsumidorFinal>({{"0", cfNao}, {"1", cfConsumidorFinal}});
}();

constexpr auto kPresencaComprador = [] {
  using enum TdfPresencaComprador;
  // The codes jump from "5" to "9", so a code cannot be computed from a row's position: pcOutros
  // is the seventh row, yet its code is "9".
  return MakeTabelaEnum<TdfPresencaComprador>({{"0", pcNao},
                                               {"1", pcPresencial},
                                               {"2", pcInternet},
                                               {"3", pcTeleatendimento},
                                               {"4", pcEntregaDomicilio},
                                               {"5", pcPresencialForaEstabelecimento},
                                               {"9", pcOutros}});
}();

// The regular regime is listed twice: read from "" and "3", written as "3".
constexpr auto kCRT = [] {
  using enum TdfCRT;
  // The row with empty text makes an unfilled regime read as crtRegimeNormal, after which it can
  // no longer be told apart from one read from "3". Dropping that row would leave empty text
  // without a match.
  return MakeTabelaEnum<TdfCRT>({{"", crtRegimeNormal},
                                 {"1", crtSimplesNacional},
                                 {"2", crtSimplesExcessoReceita},
                                 {"3", crtRegimeNormal}});
}();

constexpr auto kRegTrib = [] {
  using enum TdfRegTrib;
  // "0" and "3" both read as RTRegimeNormal, so the value does not keep which of them was read,
  // and writing it can give back one of the two only. Unlike kCRT, there is no row for "2" or for
  // empty text.
  return MakeTabelaEnum<TdfRegTrib>(
      {{"0", RTRegimeNormal}, {"1", RTSimplesNacional}, {"3", RTRegimeNormal}});
}();

constexpr auto kRegTribISSQN = [] {
  using enum TdfRegTribISSQN;
  // The absence of a special regime has a written code, "0" for RTISSNenhum, where kISSQNcSitTrib
  // below uses empty text for its unset value.
  return MakeTabelaEnum<TdfRegTribISSQN>({{"0", RTISSNenhum},
                                          {"1", RTISSMicroempresaMunicipal},
                                          {"2", RTISSEstimativa},
                                          {"3", RTISSSociedadeProfissionais},
                                          {"4", RTISSCooperativa},
                                          {"5", RTISSMEI},
                                          {"6", RTISSMEEPP}});
}();

constexpr auto kIndRatISSQN = [] {
  using enum TdfindRatISSQN;
  // Coded with the capital letters "S" and "N", not with digits.
  return MakeTabelaEnum<TdfindRatISSQN>({{"S", irSim}, {"N", irNao}});
}();

constexpr auto kIndIEDest = [] {
  using enum TdfindIEDest;
  // The third code is "9", not "3"; the gap after "2" has no rows.
  return MakeTabelaEnum<TdfindIEDest>(
      {{"1", inContribuinte}, {"2", inIsento}, {"9", inNaoContribuinte}});
}();

constexpr auto kECFModRef = [] {
  using enum TdfECFModRef;
  // Empty text has its own value, ECFModRefVazio, so a model that was not filled in survives
  // reading and writing without turning into one of the three real codes.
  return MakeTabelaEnum<TdfECFModRef>({{"", ECFModRefVazio},
                                       {"2B", ECFModRef2B},
                                       {"2C", ECFModRef2C},
                                       {"2D", ECFModRef2D}});
}();

constexpr auto kIndicadorProcesso = [] {
  using enum TdfIndicadorProcesso;
  // ipOutros is the fifth row but carries the code "9". Its description is therefore found by
  // position in the array below, not by this code.
  return MakeTabelaEnum<TdfIndicadorProcesso>({{"0", ipSEFAZ},
                                               {"1", ipJusticaFederal},
                                               {"2", ipJusticaEstadual},
                                               {"3", ipSecexRFB},
                                               {"9", ipOutros}});
}();

// Looked up by the enumerator's position, so the texts must stay in the declaration order of
// TdfIndicadorProcesso. For ipOutros the text is at index 4, although its code is "9". The array
// length is fixed at 5: a text too many does not compile, but one too few leaves an empty text at
// the end without any error.
constexpr std::array<std::string_view, 5> kIndicadorProcessoDescricao{
    "SEFAZ", "JUSTIÇA FEDERAL", "JUSTIÇA ESTADUAL", "SECEX / RFB", "OUTROS"};

// IBGE codes of the states, in the alphabetical order of the states' names.
constexpr std::pair<int, std::string_view> kCodigosUF[] = {
    {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"},
    {32, "ES"}, {52, "GO"}, {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"},
    {25, "PB"}, {41, "PR"}, {26, "PE"}, {22, "PI"}, {33, "RJ"}, {24, "RN"}, {43, "RS"},
    {11, "RO"}, {14, "RR"}, {42, "SC"}, {35, "SP"}, {28, "SE"}, {17, "TO"}};

// NomeValorEnum indexes this array with the numeric value of the enumerator, so index 0 must be
// teNormal and index 8 teOffLine. Reordering the enum without reordering the names would return
// the name of another emission type, and the compiler would not notice.
constexpr std::array<std::string_view, 9> kNomesTipoEmissao{
    "teNormal", "teContingencia", "teSCAN",  "teDPEC",   "teFSDA",
    "teSVCAN",  "teSVCRS",        "teSVCSP", "teOffLine"};
// Indexed in the same way as kNomesTipoEmissao: taProducao must have the value 0 and taHomologacao
// the value 1, one less than their layout codes "1" and "2".
constexpr std::array<std::string_view, 2> kNomesTipoAmbiente{"taProducao", "taHomologacao"};

// ---- Item and tax codes.

constexpr auto kOrigemMercadoria = [] {
  using enum TdfOrigemMercadoria;
  // National and foreign origins are interleaved: "0", "3", "4", "5" and "8" are national values,
  // "1", "2", "6" and "7" foreign ones. A test for imported goods has to name the values and
  // cannot compare a range of codes.
  return MakeTabelaEnum<TdfOrigemMercadoria>({{"0", oeNacional},
                                              {"1", oeEstrangeiraImportacaoDireta},
                                              {"2", oeEstrangeiraAdquiridaBrasil},
                                              {"3", oeNacionalConteudoImportacaoSuperior40},
                                              {"4", oeNacionalProcessosBasicos},
                                              {"5", oeNacionalConteudoImportacaoInferiorIgual40},
                                              {"6", oeEstrangeiraImportacaoDiretaSemSimilar},
                                              {"7", oeEstrangeiraAdquiridaBrasilSemSimilar},
                                              {"8", oeNacionalConteudoImportacaoSuperior70}});
}();

constexpr auto kDeterminacaoBaseIcms = [] {
  using enum TdfDeterminacaoBaseIcms;
  // Empty text stands for dbiNenhum, so an absent base method can be read and written. The codes
  // are not those of the ST table below: the added-value margin is "0" here and "4" there, the
  // "pauta" is "1" here and "5" there.
  return MakeTabelaEnum<TdfDeterminacaoBaseIcms>({{"0", dbiMargemValorAgregado},
                                                  {"1", dbiPauta},
                                                  {"2", dbiPrecoTabelado},
                                                  {"3", dbiValorOperacao},
                                                  {"", dbiNenhum}});
}();

constexpr auto kDeterminacaoBaseIcmsST = [] {
  using enum TdfDeterminacaoBaseIcmsST;
  // The same digit means something else than in kDeterminacaoBaseIcms: "0" is the tabulated price
  // here, but the added-value margin there. Text read for one tax must go through its own table.
  // There is also no row for empty text here.
  return MakeTabelaEnum<TdfDeterminacaoBaseIcmsST>({{"0", dbisPrecoTabelado},
                                                    {"1", dbisListaNegativa},
                                                    {"2", dbisListaPositiva},
                                                    {"3", dbisListaNeutra},
                                                    {"4", dbisMargemValorAgregado},
                                                    {"5", dbisPauta},
                                                    {"6", dbisValordaOperacao}});
}();

constexpr auto kMotivoDesoneracaoICMS = [] {
  using enum TdfMotivoDesoneracaoICMS;
  // The codes have no leading zero and are not contiguous: after "12" come "16" and "90".
  // mdiOutros is "9", in the middle of the list, so it must not be taken for the last value.
  return MakeTabelaEnum<TdfMotivoDesoneracaoICMS>(
      {{"1", mdiTaxi}, {"2", mdiDeficienteFisico}, {"3", mdiProdutorAgropecuario},
       {"4", mdiFrotistaLocadora}, {"5", mdiDiplomaticoConsular},
       {"6", mdiAmazoniaLivreComercio}, {"7", mdiSuframa}, {"8", mdiVendaOrgaosPublicos},
       {"9", mdiOutros}, {"10", mdiDeficienteCondutor}, {"11", mdiDeficienteNaoCondutor},
       {"12", mdiOrgaoFomento}, {"16", mdiOlimpiadaRio2016}, {"90", mdiSolicitadoFisco}});
}();

constexpr auto kCstIpi = [] {
  using enum TdfCstIpi;
  // Each row names its own value, so the rows need not follow the numeric order of the codes:
  // "00", "49", "50" and "99" come first and "01" to "05" after them. The codes are two-digit
  // texts with their leading zero.
  return MakeTabelaEnum<TdfCstIpi>({{"00", ipi00}, {"49", ipi49}, {"50", ipi50}, {"99", ipi99},
                                    {"01", ipi01}, {"02", ipi02}, {"03", ipi03}, {"04", ipi04},
                                    {"05", ipi05}, {"51", ipi51}, {"52", ipi52}, {"53", ipi53},
                                    {"54", ipi54}, {"55", ipi55}});
}();

// PIS and COFINS share the codes, in declaration order.
constexpr std::array<std::string_view, 33> kCodigosPisCofins{
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50", "51", "52", "53", "54", "55",
    "56", "60", "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98",
    "99"};

// Builds the value side of the PIS and COFINS tables by casting the positions 0 to 32 to the enum.
// This holds only while E declares its 33 values without explicit gaps and in the order of
// kCodigosPisCofins: position 0 pairs with "01", 8 with "09", 9 with "49" and 32 with "99".
template <class E>
constexpr std::array<E, 33> ValoresEmOrdem() {
  std::array<E, 33> v{};
  // The cast accepts any number without a compile error, so an enumerator inserted in the middle
  // of the enum would shift the codes of the ones after it.
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<E>(i);
  return v;
}
// Two arrays are needed although the codes are shared, because TdfCstPis and TdfCstCofins are
// distinct types and each lookup must return its own.
constexpr auto kValoresCstPis = ValoresEmOrdem<TdfCstPis>();
constexpr auto kValoresCstCofins = ValoresEmOrdem<TdfCstCofins>();

constexpr auto kIndSomaPISST = [] {
  using enum TIndSomaPISST;
  // Three states: empty text means nothing was stated, which is kept apart from an explicit "0".
  // Merging the two would make a document state something it did not contain.
  return MakeTabelaEnum<TIndSomaPISST>(
      {{"", ispNenhum}, {"0", ispPISSTNaoCompoe}, {"1", ispPISSTCompoe}});
}();

constexpr auto kIndSomaCOFINSST = [] {
  using enum TIndSomaCOFINSST;
  // Has the same codes as kIndSomaPISST but its own enum, so a PIS value cannot be written through
  // the COFINS table by mistake.
  return MakeTabelaEnum<TIndSomaCOFINSST>(
      {{"", iscNenhum}, {"0", iscCOFINSSTNaoCompoe}, {"1", iscCOFINSSTCompoe}});
}();

constexpr auto kISSQNcSitTrib = [] {
  using enum TdfISSQNcSitTrib;
  // Letters, with empty text for the value that was not filled in; the rows cover "N", "R", "S"
  // and "I" in capitals.
  return MakeTabelaEnum<TdfISSQNcSitTrib>({{"", ISSQNcSitTribVazio},
                                           {"N", ISSQNcSitTribNORMAL},
                                           {"R", ISSQNcSitTribRETIDA},
                                           {"S", ISSQNcSitTribSUBSTITUTA},
                                           {"I", ISSQNcSitTribISENTA}});
}();

constexpr auto kIndISS = [] {
  using enum TdfindISS;
  // "1" is the normal chargeable case; the two suspended ones are separate codes, "6" for a court
  // decision and "7" for an administrative process, so a test for suspension must check both.
  return MakeTabelaEnum<TdfindISS>({{"1", iiExigivel},
                                    {"2", iiNaoIncidencia},
                                    {"3", iiIsencao},
                                    {"4", iiExportacao},
                                    {"5", iiImunidade},
                                    {"6", iiExigSuspDecisaoJudicial},
                                    {"7", iiExigSuspProcessoAdm}});
}();

constexpr auto kIndIncentivo = [] {
  using enum TdfindIncentivo;
  // No is "2" here, not "0": the text "0" has no row.
  return MakeTabelaEnum<TdfindIncentivo>({{"1", iiSim}, {"2", iiNao}});
}();

constexpr auto kIndicadorTotal = [] {
  using enum TdfIndicadorTotal;
  // "1" marks an item whose value enters the document total, "0" one whose value stays out of it.
  return MakeTabelaEnum<TdfIndicadorTotal>({{"0", itNaoSomaTotalNFe}, {"1", itSomaTotalNFe}});
}();

constexpr auto kIndRegra = [] {
  using enum TdfindRegra;
  // The code is a letter: "A" for rounding and "T" for truncation.
  return MakeTabelaEnum<TdfindRegra>({{"A", irArredondamento}, {"T", irTruncamento}});
}();

constexpr auto kTipoViaTransp = [] {
  using enum TdfTipoViaTransp;
  // Codes above nine have two characters and the others one, with no zero on the left:
  // tvMeiosProprios is "9" and tvEntradaSaidaFicta is "10". Compared as text, "10" sorts before
  // "2", so the codes should not be ordered as strings.
  return MakeTabelaEnum<TdfTipoViaTransp>(
      {{"1", tvMaritima}, {"2", tvFluvial}, {"3", tvLacustre}, {"4", tvAerea}, {"5", tvPostal},
       {"6", tvFerroviaria}, {"7", tvRodoviaria}, {"8", tvConduto}, {"9", tvMeiosProprios},
       {"10", tvEntradaSaidaFicta}, {"11", tvCourier}, {"12", tvEmMaos}, {"13", tvPorReboque}});
}();

constexpr auto kTipoIntermedio = [] {
  using enum TdfTipoIntermedio;
  return MakeTabelaEnum<TdfTipoIntermedio>(
      {{"1", tiContaPropria}, {"2", tiContaOrdem}, {"3", tiEncomenda}});
}();

// ICMS situation: writer and reader list the values in the same order and differ in the codes
// of the partition, repasse and other-state values.
constexpr std::array<TdfCSTIcms, 21> kValoresCSTIcms = [] {
  using enum TdfCSTIcms;
  // The index of a value ties it to its code in both arrays below, so a value added here needs its
  // code at the same index in each of them. The values are named one by one, not cast from the
  // index, which keeps this list free of the enum's declaration order.
  return std::array<TdfCSTIcms, 21>{cstVazio, cst00,     cst10,     cst20,          cst30,
                                    cst40,    cst41,     cst45,     cst50,          cst51,
                                    cst60,    cst70,     cst80,     cst81,          cst90,
                                    cstICMSOutraUF, cstICMSSN, cstPart10, cstPart90, cstRep41,
                                    cstRep60};
}();
// Several codes repeat because distinct values share one written code: index 14 (cst90), 15
// (cstICMSOutraUF) and 18 (cstPart90) all give "90". This is harmless when searching by value, but
// a search by code could not separate them, hence the second array for reading.
constexpr std::array<std::string_view, 21> kCodigosEscritaCSTIcms{
    "",   "00", "10", "20", "30", "40", "41", "45", "50", "51", "60",
    "70", "80", "81", "90", "90", "SN", "10", "90", "41", "60"};
// Every code here is different, so each text leads to one value. "91", "10part", "90part", "41rep"
// and "60rep" replace the codes that would otherwise collide with "90", "10", "41" and "60".
constexpr std::array<std::string_view, 21> kCodigosLeituraCSTIcms{
    "",   "00", "10", "20", "30", "40", "41", "45", "50", "51", "60", "70",
    "80", "81", "90", "91", "SN", "10part", "90part", "41rep", "60rep"};

constexpr auto kIdGrupoCSTIcms = [] {
  using enum TdfCSTIcms;
  // Here the group identifier comes first and repeats: cst40, cst41 and cst50 share "06", the two
  // partition values share "10a" and the two repasse values "10b". The table is therefore used
  // from value to identifier only. cstVazio, cst45, cstICMSOutraUF and cstICMSSN have no row.
  return MakeTabelaEnum<TdfCSTIcms>(
      {{"02", cst00}, {"03", cst10}, {"04", cst20}, {"05", cst30}, {"06", cst40}, {"06", cst41},
       {"06", cst50}, {"07", cst51}, {"08", cst60}, {"09", cst70}, {"10", cst80}, {"11", cst81},
       {"12", cst90}, {"10a", cstPart10}, {"10a", cstPart90}, {"10b", cstRep41},
       {"10b", cstRep60}});
}();

// Filled by casting the index, so TdfCSOSNIcms must be declared without gaps in the order of the
// four code arrays below: index 0 is the empty value, 1 is "101" and 10 is "900".
constexpr std::array<TdfCSOSNIcms, 11> kValoresCSOSNIcms = [] {
  std::array<TdfCSOSNIcms, 11> v{};
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<TdfCSOSNIcms>(i);
  return v;
}();
// Differs from the reading array at index 0 alone: the empty value is written as "0".
constexpr std::array<std::string_view, 11> kCodigosEscritaCSOSNIcms{
    "0", "101", "102", "103", "201", "202", "203", "300", "400", "500", "900"};
// The empty value is read from empty text, not from the "0" the writer gives for it, so that one
// value does not survive a round trip through the two arrays. The other ten do.
constexpr std::array<std::string_view, 11> kCodigosLeituraCSOSNIcms{
    "", "101", "102", "103", "201", "202", "203", "300", "400", "500", "900"};
// Several situations share one group: "102", "103", "300" and "400" give "102", and "202" and
// "203" give "202". The rest keep their own code, and the empty value has no suffix.
constexpr std::array<std::string_view, 11> kSufixoGrupoCSOSNIcms{
    "", "101", "102", "102", "201", "202", "202", "102", "102", "500", "900"};
// Follows the same grouping as kSufixoGrupoCSOSNIcms, so the two must change together: the indexes
// 2, 3, 7 and 8 hold "102" there and "10d" here, and 5 and 6 hold "202" there and "10f" here.
constexpr std::array<std::string_view, 11> kIdGrupoCSOSNIcms{
    "", "10c", "10d", "10d", "10e", "10f", "10f", "10d", "10d", "10g", "10h"};

// ---- Payment codes.

constexpr auto kFormaPagamento = [] {
  using enum TdfFormaPagamento;
  // The codes are two-digit texts with gaps: after "05" comes "10", and after "19" come "90", "98"
  // and "99". A value added here also needs a row in kFormaPagamentoDescricao, which covers the
  // same 18 values.
  return MakeTabelaEnum<TdfFormaPagamento>(
      {{"01", fpDinheiro}, {"02", fpCheque}, {"03", fpCartaoCredito}, {"04", fpCartaoDebito},
       {"05", fpCreditoLoja}, {"10", fpValeAlimentacao}, {"11", fpValeRefeicao},
       {"12", fpValePresente}, {"13", fpValeCombustivel}, {"14", fpDuplicataMercantil},
       {"15", fpBoletoBancario}, {"16", fpDepositoBancario}, {"17", fpPagamentoInstantaneo},
       {"18", fpTransfBancario}, {"19", fpProgramaFidelidade}, {"90", fpSemPagamento},
       {"98", fpRegimeEspecial}, {"99", fpOutro}});
}();

constexpr auto kFormaPagamentoDescricao = [] {
  using enum TdfFormaPagamento;
  // Uses the table type with the display text in the place of the code, so the same value-to-text
  // lookup serves for descriptions. The texts are for people and are not layout codes; nothing in
  // this file reads them back.
  return MakeTabelaEnum<TdfFormaPagamento>({{"Dinheiro", fpDinheiro},
                                            {"Cheque", fpCheque},
                                            {"Cartão de Crédito", fpCartaoCredito},
                                            {"Cartão de Débito", fpCartaoDebito},
                                            {"Crédito Loja", fpCreditoLoja},
                                            {"Vale Alimentação", fpValeAlimentacao},
                                            {"Vale Refeição", fpValeRefeicao},
                                            {"Vale Presente", fpValePresente},
                                            {"Vale Combustível", fpValeCombustivel},
                                            {"Duplicata Mercantil", fpDuplicataMercantil},
                                            {"Boleto Bancário", fpBoletoBancario},
                                            {"Deposito Bancário", fpDepositoBancario},
                                            {"Pagamento Instantâneo (PIX)", fpPagamentoInstantaneo},
                                            {"Transferência Bancária", fpTransfBancario},
                                            {"Programa Fidelidade", fpProgramaFidelidade},
                                            {"Sem Pagamento", fpSemPagamento},
                                            {"Regime Especial NFF", fpRegimeEspecial},
                                            {"Outro", fpOutro}});
}();

constexpr auto kCodigoMP = [] {
  using enum TdfCodigoMP;
  // Close to kFormaPagamento but a separate enum with 16 values: it has no "14" (duplicata
  // mercantil) and no "98" (special regime). Codes cannot be assumed to be valid in both tables.
  return MakeTabelaEnum<TdfCodigoMP>(
      {{"01", mpDinheiro}, {"02", mpCheque}, {"03", mpCartaodeCredito},
       {"04", mpCartaodeDebito}, {"05", mpCreditoLoja}, {"10", mpValeAlimentacao},
       {"11", mpValeRefeicao}, {"12", mpValePresente}, {"13", mpValeCombustivel},
       {"15", mpBoletoBancario}, {"16", mpDepositoBancario}, {"17", mpPagamentoInstantaneo},
       {"18", mpTransfBancario}, {"19", mpProgramaFidelidade}, {"90", mpSemPagamento},
       {"99", mpOutros}});
}();

constexpr auto kCodigoMPDescricao = [] {
  using enum TdfCodigoMP;
  // Holds one text for each of the 16 values of kCodigoMP. Some wordings differ from
  // kFormaPagamentoDescricao, as "Outros" against "Outro", so the two lists are not
  // interchangeable where a text is compared.
  return MakeTabelaEnum<TdfCodigoMP>({{"Dinheiro", mpDinheiro},
                                      {"Cheque", mpCheque},
                                      {"Cartão de Crédito", mpCartaodeCredito},
                                      {"Cartão de Débito", mpCartaodeDebito},
                                      {"Crédito Loja", mpCreditoLoja},
                                      {"Vale Alimentação", mpValeAlimentacao},
                                      {"Vale Refeição", mpValeRefeicao},
                                      {"Vale Presente", mpValePresente},
                                      {"Vale Combustível", mpValeCombustivel},
                                      {"Boleto Bancário", mpBoletoBancario},
                                      {"Depósito Bancário", mpDepositoBancario},
                                      {"Pagamento Instantâneo", mpPagamentoInstantaneo},
                                      {"Transferência Bancária", mpTransfBancario},
                                      {"Programa de Fidelidade", mpProgramaFidelidade},
                                      {"Sem Pagamento", mpSemPagamento},
                                      {"Outros", mpOutros}});
}();

constexpr auto kBandeiraCartao = [] {
  using enum TdfBandeiraCartao;
  // Codes "01" to "27" are contiguous and bcOutros closes the list with "99". The description
  // array below has the same 28 entries in the same order, so a new brand must be placed at the
  // same point in both.
  return MakeTabelaEnum<TdfBandeiraCartao>(
      {{"01", bcVisa}, {"02", bcMasterCard}, {"03", bcAmericanExpress}, {"04", bcSorocred},
       {"05", bcDinersClub}, {"06", bcElo}, {"07", bcHipercard}, {"08", bcAura}, {"09", bcCabal},
       {"10", bcAlelo}, {"11", bcBanesCard}, {"12", bcCalCard}, {"13", bcCredz},
       {"14", bcDiscover}, {"15", bcGoodCard}, {"16", bcGreenCard}, {"17", bcHiper},
       {"18", bcJcB}, {"19", bcMais}, {"20", bcMaxVan}, {"21", bcPolicard},
       {"22", bcRedeCompras}, {"23", bcSodexo}, {"24", bcValeCard}, {"25", bcVerocheque},
       {"26", bcVR}, {"27", bcTicket}, {"99", bcOutros}});
}();

// One text per value, in declaration order.
constexpr std::array<std::string_view, 28> kBandeiraCartaoDescricao{
    "Visa",     "MasterCard",  "AmericanExpress", "Sorocred",   "Diners Club", "Elo",
    "Hipercard", "Aura",       "Cabal",           "Alelo",      "BanesCard",   "CalCard",
    "Credz",    "Discover",    "GoodCard",        "GreenCard",  "Hiper",       "JcB",
    "Mais",     "MaxVan",      "Policard",        "RedeCompras", "Sodexo",     "ValeCard",
    "Verocheque", "VR",        "Ticket",          "Outros"};

constexpr auto kTpIntegra = [] {
  using enum TtpIntegra;
  // Empty text is a value here, tiNaoInformado, so that a payment without this information is not
  // turned into an integrated or a non-integrated one.
  return MakeTabelaEnum<TtpIntegra>(
      {{"", tiNaoInformado}, {"1", tiPagIntegrado}, {"2", tiPagNaoIntegrado}});
}();

constexpr auto kIndicadorPagamento = [] {
  using enum TdfIndicadorPagamento;
  // Empty text means that no indicator was given, ipNenhum; it differs from "0", which is payment
  // at sight.
  return MakeTabelaEnum<TdfIndicadorPagamento>(
      {{"0", ipVista}, {"1", ipPrazo}, {"2", ipOutras}, {"", ipNenhum}});
}();

}  // namespace

// These functions are the public face of the tables above, which stay private to this file. A
// reader hands the caller's ok reference straight to the table's lookup and neither sets nor tests
// it itself, so the caller should look at ok before it uses the returned value.
std::string TipoAmbienteToStr(TdfTipoAmbiente t) { return kTipoAmbiente.ToStr(t); }
TdfTipoAmbiente StrToTipoAmbiente(bool& ok, std::string_view s) { return kTipoAmbiente.StrTo(ok, s); }
std::string TipoEmissaoToStr(TdfTipoEmissao t) { return kTipoEmissao.ToStr(t); }
TdfTipoEmissao StrToTipoEmissao(bool& ok, std::string_view s) { return kTipoEmissao.StrTo(ok, s); }
std::string TipoImpressaoToStr(TdfTipoImpressao t) { return kTipoImpressao.ToStr(t); }
TdfTipoImpressao StrToTipoImpressao(bool& ok, std::string_view s) {
  return kTipoImpressao.StrTo(ok, s);
}
std::string ProcessoEmissaoToStr(TdfProcessoEmissao t) { return kProcessoEmissao.ToStr(t); }
TdfProcessoEmissao StrToProcessoEmissao(bool& ok, std::string_view s) {
  return kProcessoEmissao.StrTo(ok, s);
}
std::string TipoNFeToStr(TdfTipoNFe t) { return kTipoNFe.ToStr(t); }
TdfTipoNFe StrToTipoNFe(bool& ok, std::string_view s) { return kTipoNFe.StrTo(ok, s); }
std::string DestinoOperacaoToStr(TdfDestinoOperacao t) { return kDestinoOperacao.ToStr(t); }
TdfDestinoOperacao StrToDestinoOperacao(bool& ok, std::string_view s) {
  return kDestinoOperacao.StrTo(ok, s);
}
std::string ConsumidorFinalToStr(TdfConsumidorFinal t) { return kConsumidorFinal.ToStr(t); }
TdfConsumidorFinal StrToConsumidorFinal(bool& ok, std::string_view s) {
  return kConsumidorFinal.StrTo(ok, s);
}
std::string PresencaCompradorToStr(TdfPresencaComprador t) { return kPresencaComprador.ToStr(t); }
TdfPresencaComprador StrToPresencaComprador(bool& ok, std::string_view s) {
  return kPresencaComprador.StrTo(ok, s);
}
// Uses the table with the doubled regular regime, so a document read with an empty regime is not
// necessarily written back with the same text.
std::string CRTToStr(TdfCRT t) { return kCRT.ToStr(t); }
TdfCRT StrToCRT(bool& ok, std::string_view s) { return kCRT.StrTo(ok, s); }
std::string RegTribToStr(TdfRegTrib t) { return kRegTrib.ToStr(t); }
TdfRegTrib StrToRegTrib(bool& ok, std::string_view s) { return kRegTrib.StrTo(ok, s); }
std::string RegTribISSQNToStr(TdfRegTribISSQN t) { return kRegTribISSQN.ToStr(t); }
TdfRegTribISSQN StrToRegTribISSQN(bool& ok, std::string_view s) {
  return kRegTribISSQN.StrTo(ok, s);
}
std::string IndRatISSQNToStr(TdfindRatISSQN t) { return kIndRatISSQN.ToStr(t); }
TdfindRatISSQN StrToIndRatISSQN(bool& ok, std::string_view s) { return kIndRatISSQN.StrTo(ok, s); }
std::string IndIEDestToStr(TdfindIEDest t) { return kIndIEDest.ToStr(t); }
TdfindIEDest StrToIndIEDest(bool& ok, std::string_view s) { return kIndIEDest.StrTo(ok, s); }
std::string ECFModRefToStr(TdfECFModRef t) { return kECFModRef.ToStr(t); }
TdfECFModRef StrToECFModRef(bool& ok, std::string_view s) { return kECFModRef.StrTo(ok, s); }
std::string IndicadorProcessoToStr(TdfIndicadorProcesso t) { return kIndicadorProcesso.ToStr(t); }
TdfIndicadorProcesso StrToIndicadorProcesso(bool& ok, std::string_view s) {
  return kIndicadorProcesso.StrTo(ok, s);
}
// Takes the text by the enumerator's position, without going through the layout code: ipSecexRFB
// is at index 3 and gives "SECEX / RFB".
std::string IndicadorProcessoToDescricao(TdfIndicadorProcesso t) {
  return ValorEnumToStrPorIndice(t, kIndicadorProcessoDescricao);
}

// A linear search over the 27 states, in which a code matches one row at most: 35 gives "SP". The
// codes 90 and 91 have no row here and so give an empty text, unlike what dfAuxiliar.h states for
// CodigoUFToUF.
std::string CodigoUFToSigla(int codigoUF) {
  for (const auto& [codigo, sigla] : kCodigosUF) {
    if (codigo == codigoUF) return std::string(sigla);
  }
  // An unlisted code is answered with empty text, not with an exception, so the caller has to test
  // for it.
  return {};
}

// Gives the enumerator's own name, not its layout code: teSCAN gives "teSCAN", where
// TipoEmissaoToStr gives "3". The view points at a literal of the static array, so it stays valid
// for the whole run and needs no copy.
std::string_view NomeValorEnum(TdfTipoEmissao t) {
  const auto i = static_cast<std::size_t>(t);
  // The conversion to an unsigned type lets one comparison reject both ends: a value past the list
  // fails it, and so does a negative one, which becomes very large. Either gives an empty view
  // instead of a read outside the array.
  return i < kNomesTipoEmissao.size() ? kNomesTipoEmissao[i] : std::string_view();
}
// An overload on the enum type, so a caller can ask for the name of either enum with the same
// call; out-of-range values again give an empty view.
std::string_view NomeValorEnum(TdfTipoAmbiente t) {
  const auto i = static_cast<std::size_t>(t);
  return i < kNomesTipoAmbiente.size() ? kNomesTipoAmbiente[i] : std::string_view();
}

std::string OrigemMercadoriaToStr(TdfOrigemMercadoria t) { return kOrigemMercadoria.ToStr(t); }
TdfOrigemMercadoria StrToOrigemMercadoria(bool& ok, std::string_view s) {
  return kOrigemMercadoria.StrTo(ok, s);
}
std::string DeterminacaoBaseIcmsToStr(TdfDeterminacaoBaseIcms t) {
  return kDeterminacaoBaseIcms.ToStr(t);
}
TdfDeterminacaoBaseIcms StrToDeterminacaoBaseIcms(bool& ok, std::string_view s) {
  return kDeterminacaoBaseIcms.StrTo(ok, s);
}
std::string DeterminacaoBaseIcmsSTToStr(TdfDeterminacaoBaseIcmsST t) {
  return kDeterminacaoBaseIcmsST.ToStr(t);
}
TdfDeterminacaoBaseIcmsST StrToDeterminacaoBaseIcmsST(bool& ok, std::string_view s) {
  return kDeterminacaoBaseIcmsST.StrTo(ok, s);
}
std::string MotivoDesoneracaoICMSToStr(TdfMotivoDesoneracaoICMS t) {
  return kMotivoDesoneracaoICMS.ToStr(t);
}
TdfMotivoDesoneracaoICMS StrToMotivoDesoneracaoICMS(bool& ok, std::string_view s) {
  return kMotivoDesoneracaoICMS.StrTo(ok, s);
}
std::string CstIpiToStr(TdfCstIpi t) { return kCstIpi.ToStr(t); }
TdfCstIpi StrToCstIpi(bool& ok, std::string_view s) { return kCstIpi.StrTo(ok, s); }
// PIS has no table object of its own: the shared codes and the PIS values go in as two arrays
// matched by position, so the value at index 9 is written as "49".
std::string CstPisToStr(TdfCstPis t) {
  return ValorEnumToStr(t, kCodigosPisCofins, kValoresCstPis);
}
TdfCstPis StrToCstPis(bool& ok, std::string_view s) {
  return StrToValorEnum(ok, s, kCodigosPisCofins, kValoresCstPis);
}
// Passes the same code array as CstPisToStr, so a change to one code affects both taxes at once.
std::string CstCofinsToStr(TdfCstCofins t) {
  return ValorEnumToStr(t, kCodigosPisCofins, kValoresCstCofins);
}
TdfCstCofins StrToCstCofins(bool& ok, std::string_view s) {
  return StrToValorEnum(ok, s, kCodigosPisCofins, kValoresCstCofins);
}
std::string IndSomaPISSTToStr(TIndSomaPISST t) { return kIndSomaPISST.ToStr(t); }
TIndSomaPISST StrToIndSomaPISST(bool& ok, std::string_view s) { return kIndSomaPISST.StrTo(ok, s); }
std::string IndSomaCOFINSSTToStr(TIndSomaCOFINSST t) { return kIndSomaCOFINSST.ToStr(t); }
TIndSomaCOFINSST StrToIndSomaCOFINSST(bool& ok, std::string_view s) {
  return kIndSomaCOFINSST.StrTo(ok, s);
}
std::string ISSQNcSitTribToStr(TdfISSQNcSitTrib t) { return kISSQNcSitTrib.ToStr(t); }
TdfISSQNcSitTrib StrToISSQNcSitTrib(bool& ok, std::string_view s) {
  return kISSQNcSitTrib.StrTo(ok, s);
}
std::string IndISSToStr(TdfindISS t) { return kIndISS.ToStr(t); }
TdfindISS StrToIndISS(bool& ok, std::string_view s) { return kIndISS.StrTo(ok, s); }
std::string IndIncentivoToStr(TdfindIncentivo t) { return kIndIncentivo.ToStr(t); }
TdfindIncentivo StrToIndIncentivo(bool& ok, std::string_view s) {
  return kIndIncentivo.StrTo(ok, s);
}
std::string IndicadorTotalToStr(TdfIndicadorTotal t) { return kIndicadorTotal.ToStr(t); }
TdfIndicadorTotal StrToIndicadorTotal(bool& ok, std::string_view s) {
  return kIndicadorTotal.StrTo(ok, s);
}
std::string IndRegraToStr(TdfindRegra t) { return kIndRegra.ToStr(t); }
TdfindRegra StrToIndRegra(bool& ok, std::string_view s) { return kIndRegra.StrTo(ok, s); }
std::string TipoViaTranspToStr(TdfTipoViaTransp t) { return kTipoViaTransp.ToStr(t); }
TdfTipoViaTransp StrToTipoViaTransp(bool& ok, std::string_view s) {
  return kTipoViaTransp.StrTo(ok, s);
}
std::string TipoIntermedioToStr(TdfTipoIntermedio t) { return kTipoIntermedio.ToStr(t); }
TdfTipoIntermedio StrToTipoIntermedio(bool& ok, std::string_view s) {
  return kTipoIntermedio.StrTo(ok, s);
}

// Distinct values can give the same text: cst10 and cstPart10 both give "10". Code that must know
// which group it is writing has to keep the value and not rely on this text.
std::string CSTIcmsToStr(TdfCSTIcms t) {
  return ValorEnumToStr(t, kCodigosEscritaCSTIcms, kValoresCSTIcms);
}
// Not the inverse of CSTIcmsToStr for the partition, repasse and other-state values. cstPart10 is
// written as "10", but "10" reads as cst10; to get cstPart10 the caller must pass "10part", and to
// get cstICMSOutraUF it must pass "91".
TdfCSTIcms StrToCSTIcms(bool& ok, std::string_view s) {
  return StrToValorEnum(ok, s, kCodigosLeituraCSTIcms, kValoresCSTIcms);
}
// Gives the identifier of the group the value belongs to, not its code: cst00 gives "02", whereas
// CSTIcmsToStr gives "00" for it.
std::string CSTIcmsToIdGrupo(TdfCSTIcms t) { return kIdGrupoCSTIcms.ToStr(t); }

// The empty value gives "0" and not empty text, so testing the result for emptiness does not
// detect it; compare the enum value instead.
std::string CSOSNIcmsToStr(TdfCSOSNIcms t) {
  return ValorEnumToStr(t, kCodigosEscritaCSOSNIcms, kValoresCSOSNIcms);
}
TdfCSOSNIcms StrToCSOSNIcms(bool& ok, std::string_view s) {
  return StrToValorEnum(ok, s, kCodigosLeituraCSOSNIcms, kValoresCSOSNIcms);
}
// Gives the code that names the shared group, which can differ from the item's own: the value of
// "103" gives "102", while CSOSNIcmsToStr still gives "103".
std::string CSOSNIcmsToSufixoGrupo(TdfCSOSNIcms t) {
  return ValorEnumToStrPorIndice(t, kSufixoGrupoCSOSNIcms);
}
// Looked up by position like the suffix: the value of "500", at index 9, gives "10g".
std::string CSOSNIcmsToIdGrupo(TdfCSOSNIcms t) {
  return ValorEnumToStrPorIndice(t, kIdGrupoCSOSNIcms);
}

std::string FormaPagamentoToStr(TdfFormaPagamento t) { return kFormaPagamento.ToStr(t); }
TdfFormaPagamento StrToFormaPagamento(bool& ok, std::string_view s) {
  return kFormaPagamento.StrTo(ok, s);
}
// The free text xPag counts for fpOutro only: with "Permuta" as xPag, fpOutro gives "Permuta", but
// fpDinheiro still gives "Dinheiro".
std::string FormaPagamentoToDescricao(TdfFormaPagamento t, std::string_view xPag) {
  // An empty xPag must fall through to the table, so that fpOutro shows "Outro" and not a blank
  // description.
  if (t == TdfFormaPagamento::fpOutro && !xPag.empty()) return std::string(xPag);
  return kFormaPagamentoDescricao.ToStr(t);
}
std::string CodigoMPToStr(TdfCodigoMP t) { return kCodigoMP.ToStr(t); }
TdfCodigoMP StrToCodigoMP(bool& ok, std::string_view s) { return kCodigoMP.StrTo(ok, s); }
// Takes no free text, so mpOutros gives the fixed text "Outros", unlike FormaPagamentoToDescricao
// for its own last value.
std::string CodigoMPToDescricao(TdfCodigoMP t) { return kCodigoMPDescricao.ToStr(t); }
std::string BandeiraCartaoToStr(TdfBandeiraCartao t) { return kBandeiraCartao.ToStr(t); }
TdfBandeiraCartao StrToBandeiraCartao(bool& ok, std::string_view s) {
  return kBandeiraCartao.StrTo(ok, s);
}
// Found by the enumerator's position, not by the code: bcOutros has the code "99", but its text is
// at index 27.
std::string BandeiraCartaoToDescricao(TdfBandeiraCartao t) {
  return ValorEnumToStrPorIndice(t, kBandeiraCartaoDescricao);
}
std::string TpIntegraToStr(TtpIntegra t) { return kTpIntegra.ToStr(t); }
TtpIntegra StrToTpIntegra(bool& ok, std::string_view s) { return kTpIntegra.StrTo(ok, s); }
// For ipNenhum the matching code is empty text, so an empty result here is a regular answer and
// not a sign of failure.
std::string IndicadorPagamentoToStr(TdfIndicadorPagamento t) {
  return kIndicadorPagamento.ToStr(t);
}
TdfIndicadorPagamento StrToIndicadorPagamento(bool& ok, std::string_view s) {
  return kIndicadorPagamento.StrTo(ok, s);
}

}  // namespace edoc::frame
