/*
 * Pins the conversions between the NF-e enums and the texts and numbers that stand for them:
 * codes, layout versions, schema names, event types and printed descriptions. Readers return a
 * value and report through a bool passed by reference whether the input was known, and on unknown
 * input the value is still a valid enum member. For that reason the tests look at both the value
 * and the flag. The event reader is tested twice, called directly and then through the frame's
 * registry, which picks a reader by document family.
 */
#include "edoc/nfe/dfConversaoNFe.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/CodeTables.h"

using namespace edoc::nfe;
using edoc::frame::TdfTpEvento;
using lvtest::CheckCodeTable;

// Each block hands CheckCodeTable a writer, a reader and the expected pairs. The second argument
// is the value of the last pair in every table, so a value added at the end of an enum changes
// both the argument and the list. The blocks keep each using enum local, because the enumerators
// are written unqualified.
TEST(dfConversaoNFe, CodeTables) {
  {
    using enum TdfFinalidadeNFe;
    CheckCodeTable<TdfFinalidadeNFe>("FinalidadeNFe", fnDevolucao, FinalidadeNFeToStr,
                                     StrToFinalidadeNFe,
                                     {{fnNormal, "1"}, {fnComplementar, "2"}, {fnAjuste, "3"},
                                      {fnDevolucao, "4"}});
  }
  {
    using enum TdfModeloDF;
    CheckCodeTable<TdfModeloDF>("ModeloDF", moNFCe, ModeloDFToStr, StrToModeloDF,
                                {{moNFe, "55"}, {moNFCe, "65"}});
  }
  {
    using enum TdfTipoOperacao;
    // The code is not the position in the table: toOutros comes last but is written "0", while the
    // first entry is written "1".
    CheckCodeTable<TdfTipoOperacao>("TipoOperacao", toOutros, TipoOperacaoToStr,
                                    StrToTipoOperacao,
                                    {{toVendaConcessionaria, "1"}, {toFaturamentoDireto, "2"},
                                     {toVendaDireta, "3"}, {toOutros, "0"}});
  }
  {
    using enum TdfCondicaoVeiculo;
    CheckCodeTable<TdfCondicaoVeiculo>("CondicaoVeiculo", cvSemiAcabado, CondicaoVeiculoToStr,
                                       StrToCondicaoVeiculo,
                                       {{cvAcabado, "1"}, {cvInacabado, "2"},
                                        {cvSemiAcabado, "3"}});
  }
  {
    using enum TdfTipoArma;
    CheckCodeTable<TdfTipoArma>("TipoArma", taUsoRestrito, TipoArmaToStr, StrToTipoArma,
                                {{taUsoPermitido, "0"}, {taUsoRestrito, "1"}});
  }
  {
    using enum TdfIndEscala;
    CheckCodeTable<TdfIndEscala>("IndEscala", ieNenhum, IndEscalaToStr, StrToIndEscala,
                                 {{ieRelevante, "S"}, {ieNaoRelevante, "N"}, {ieNenhum, ""}});
  }
  {
    using enum TdfModalidadeFrete;
    // The codes jump from "4" to "9", so mfSemFrete, the sixth entry, cannot get its code by
    // counting.
    CheckCodeTable<TdfModalidadeFrete>(
        "ModalidadeFrete", mfSemFrete, ModalidadeFreteToStr, StrToModalidadeFrete,
        {{mfContaEmitente, "0"}, {mfContaDestinatario, "1"}, {mfContaTerceiros, "2"},
         {mfProprioRemetente, "3"}, {mfProprioDestinatario, "4"}, {mfSemFrete, "9"}});
  }
  {
    using enum TAutorizacao;
    CheckCodeTable<TAutorizacao>("Autorizacao", taPermite, AutorizacaoToStr, StrToAutorizacao,
                                 {{taNaoPermite, "0"}, {taPermite, "1"}});
  }
  {
    using enum TindIntermed;
    CheckCodeTable<TindIntermed>("IndIntermed", iiOperacaoComIntermediador, IndIntermedToStr,
                                 StrToIndIntermed,
                                 {{iiSemOperacao, ""}, {iiOperacaoSemIntermediador, "0"},
                                  {iiOperacaoComIntermediador, "1"}});
  }
  {
    // "RecepcaoEvento" stands for three layouts; reading it gives the last one.
    using enum TLayOut;
    // A third element in a row is the value its text reads back as. LayNFeCCe is written
    // "RecepcaoEvento" and comes back as LayNFeEventoAN, so a round trip through the service name
    // does not preserve it.
    CheckCodeTable<TLayOut>(
        "LayOut", LayNFCeEPEC, LayOutToServico, ServicoToLayOut,
        {{LayNfeRecepcao, "NfeRecepcao"}, {LayNfeRetRecepcao, "NfeRetRecepcao"},
         {LayNfeCancelamento, "NfeCancelamento"}, {LayNfeInutilizacao, "NfeInutilizacao"},
         {LayNfeConsulta, "NfeConsultaProtocolo"}, {LayNfeStatusServico, "NfeStatusServico"},
         {LayNfeCadastro, "NfeConsultaCadastro"},
         {LayNFeCCe, "RecepcaoEvento", LayNFeEventoAN},
         {LayNFeEvento, "RecepcaoEvento", LayNFeEventoAN},
         {LayNFeEventoAN, "RecepcaoEvento"}, {LayNFeConsNFeDest, "NfeConsultaDest"},
         {LayNFeDownloadNFe, "NfeDownloadNF"}, {LayNfeAutorizacao, "NfeAutorizacao"},
         {LayNfeRetAutorizacao, "NfeRetAutorizacao"},
         {LayAdministrarCSCNFCe, "AdministrarCSCNFCe"}, {LayDistDFeInt, "NFeDistribuicaoDFe"},
         {LayNFCeEPEC, "EventoEPEC"}});
  }

  using enum TdfVersaoDF;
  // The text keeps two decimals, "3.10" and not "3.1", whereas the QR code versions below are
  // written as a bare digit.
  EXPECT_EQ(VersaoDFToStr(ve200), "2.00");
  EXPECT_EQ(VersaoDFToStr(ve300), "3.00");
  EXPECT_EQ(VersaoDFToStr(ve310), "3.10");
  EXPECT_EQ(VersaoDFToStr(ve400), "4.00");
  using enum TdfVersaoQrCode;
  EXPECT_EQ(VersaoQrCodeToStr(veqr000), "0");
  EXPECT_EQ(VersaoQrCodeToStr(veqr100), "1");
  EXPECT_EQ(VersaoQrCodeToStr(veqr200), "2");
}

// The result alone cannot reveal a failure, since the fallback is an ordinary member of the enum;
// callers have to look at ok. It is set to true before each call so that the reader itself must
// clear it.
TEST(dfConversaoNFe, UnknownTextReadsAsTheTablesFirstValue) {
  bool ok = true;
  EXPECT_EQ(StrToModeloDF(ok, "57"), TdfModeloDF::moNFe);
  EXPECT_FALSE(ok);
  ok = true;
  // The text is compared as it stands. With the leading space dropped it would read as moNFCe;
  // instead it is unknown and gives moNFe.
  EXPECT_EQ(StrToModeloDF(ok, " 65"), TdfModeloDF::moNFe);
  EXPECT_FALSE(ok);
  ok = true;
  EXPECT_EQ(ServicoToLayOut(ok, "NfeDesconhecido"), TLayOut::LayNfeRecepcao);
  EXPECT_FALSE(ok);
  ok = true;
  EXPECT_EQ(StrToIndIntermed(ok, "2"), TindIntermed::iiSemOperacao);
  EXPECT_FALSE(ok);
  ok = true;
  // The fallback is the first entry of the table, not the one with the lowest code, which would be
  // toOutros with "0".
  EXPECT_EQ(StrToTipoOperacao(ok, "4"), TdfTipoOperacao::toVendaConcessionaria);
  EXPECT_FALSE(ok);
}

TEST(dfConversaoNFe, VersionNumbers) {
  // Numbers fall into bands: below 3.0 is ve200, from 3.0 up to but not including 3.1 is ve300,
  // from 3.1 up to 4.0 is ve310, and from 4.0 on is ve400. So 3.09 is still ve300, and 0 and 4.5
  // are taken by the outer bands. The strtod entry checks that a number parsed from text lands on
  // the 3.1 boundary just as the literal does.
  const std::pair<double, TdfVersaoDF> casos[] = {
      {0, TdfVersaoDF::ve200},     {1.10, TdfVersaoDF::ve200}, {2.99, TdfVersaoDF::ve200},
      {3.0, TdfVersaoDF::ve300},   {3.09, TdfVersaoDF::ve300}, {3.1, TdfVersaoDF::ve310},
      {std::strtod("3.10", nullptr), TdfVersaoDF::ve310},      {3.99, TdfVersaoDF::ve310},
      {4.0, TdfVersaoDF::ve400},   {4.5, TdfVersaoDF::ve400}};
  for (const auto& [numero, versao] : casos) {
    // Starts false because each of these numbers has to be accepted, even those that name no
    // version exactly.
    bool ok = false;
    EXPECT_EQ(DblToVersaoDF(ok, numero), versao) << numero;
    EXPECT_TRUE(ok);
  }
  EXPECT_DOUBLE_EQ(VersaoDFToDbl(TdfVersaoDF::ve310), 3.1);
  EXPECT_DOUBLE_EQ(VersaoDFToDbl(TdfVersaoDF::ve200), 2.0);
  EXPECT_DOUBLE_EQ(VersaoDFToDbl(TdfVersaoDF::ve400), 4.0);
  // Each version number converts back to its own version.
  for (auto v : {TdfVersaoDF::ve200, TdfVersaoDF::ve300, TdfVersaoDF::ve310, TdfVersaoDF::ve400}) {
    // The round trip is tightest for ve310: its number sits on the lower edge of its band, so a
    // double slightly under 3.1 would come back as ve300.
    bool ok = false;
    EXPECT_EQ(DblToVersaoDF(ok, VersaoDFToDbl(v)), v);
  }
  EXPECT_DOUBLE_EQ(VersaoQrCodeToDbl(TdfVersaoQrCode::veqr000), 0.0);
  EXPECT_DOUBLE_EQ(VersaoQrCodeToDbl(TdfVersaoQrCode::veqr200), 2.0);
}

TEST(dfConversaoNFe, SchemasOfLayoutsAndEvents) {
  using enum TLayOut;
  // Several layouts share a schema: LayNfeRecepcao and LayNfeAutorizacao both lead to "Nfe", and
  // the three event layouts to "envEvento". The way back from a schema to a layout is therefore
  // not unique.
  const std::pair<TLayOut, const char*> schemas[] = {
      {LayNfeRecepcao, "Nfe"},          {LayNfeRetRecepcao, "consReciNFe"},
      {LayNfeCancelamento, "cancNFe"},  {LayNfeInutilizacao, "InutNFe"},
      {LayNfeConsulta, "consSitNFe"},   {LayNfeStatusServico, "consStatServ"},
      {LayNfeCadastro, "consCad"},      {LayNFeCCe, "envEvento"},
      {LayNFeEvento, "envEvento"},      {LayNFeEventoAN, "envEvento"},
      {LayNFeConsNFeDest, "consNFeDest"}, {LayNFeDownloadNFe, "downloadNFe"},
      {LayNfeAutorizacao, "Nfe"},       {LayNfeRetAutorizacao, "retEnviNFe"},
      {LayAdministrarCSCNFCe, "admCscNFCe"}, {LayDistDFeInt, "distDFeInt"},
      {LayNFCeEPEC, "eventoEPEC"}};
  for (const auto& [layOut, schema] : schemas) {
    EXPECT_EQ(SchemaNFeToStr(LayOutToSchema(layOut)), schema) << static_cast<int>(layOut);
  }
  // The list above holds seventeen layouts, so counting from 0 the number 17 is the first beyond
  // them. It must give schErro.
  EXPECT_EQ(LayOutToSchema(static_cast<TLayOut>(17)), TSchemaNFe::schErro);

  EXPECT_EQ(SchemaNFeToStr(TSchemaNFe::schErro), "Erro");
  EXPECT_EQ(SchemaNFeToStr(TSchemaNFe::schEnvCCe), "EnvCCe");
  EXPECT_EQ(SchemaNFeToStr(TSchemaNFe::schManifDestConfirmacao), "ManifDestConfirmacao");
  EXPECT_EQ(SchemaNFeToStr(TSchemaNFe::schAtorInteressadoNFe), "AtorInteressadoNFe");

  // Counts the schemas that have an event name by walking the enum's numbers up to
  // schAtorInteressadoNFe. A schema placed after that one would not be visited, and a new event
  // schema before it changes the expected 15.
  int comNome = 0;
  for (int i = 0; i <= static_cast<int>(TSchemaNFe::schAtorInteressadoNFe); ++i) {
    if (!SchemaEventoNFeToStr(static_cast<TSchemaNFe>(i)).empty()) ++comNome;
  }
  EXPECT_EQ(comNome, 15);
  // The name is the letter e followed by the event type's code: cancellation is 110111 in the
  // event table further down and "e110111" here.
  EXPECT_EQ(SchemaEventoNFeToStr(TSchemaNFe::schcancNFe), "e110111");
  EXPECT_EQ(SchemaEventoNFeToStr(TSchemaNFe::schEnvEPEC), "e110140");
  EXPECT_EQ(SchemaEventoNFeToStr(TSchemaNFe::schAtorInteressadoNFe), "e110150");
  EXPECT_EQ(SchemaEventoNFeToStr(TSchemaNFe::schNfe), "");

  EXPECT_EQ(NomeServicoToNomeSchema("NfeAutorizacao"), "Nfe");
  EXPECT_EQ(NomeServicoToNomeSchema("NfeRecepcao"), "Nfe");
  // The service name stands for three layouts, but all three use the same schema, so the answer is
  // the same whichever one is meant.
  EXPECT_EQ(NomeServicoToNomeSchema("RecepcaoEvento"), "envEvento");
  EXPECT_EQ(NomeServicoToNomeSchema("NfeRetAutorizacao"), "retEnviNFe");
  EXPECT_EQ(NomeServicoToNomeSchema("Desconhecido"), "");

  EXPECT_EQ(ModeloDFToPrefixo(TdfModeloDF::moNFCe), "NFCe");
  EXPECT_EQ(ModeloDFToPrefixo(TdfModeloDF::moNFe), "NFe");
}

TEST(dfConversaoNFe, EventCodesOfTheFamily) {
  using enum TdfTpEvento;
  // The first row is a code like the others: "-99999" is recognised and means teNaoMapeado, with
  // ok true.
  const std::pair<const char*, TdfTpEvento> eventos[] = {
      {"-99999", teNaoMapeado},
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
      {"610601", teCTeCancelado}};
  for (const auto& [codigo, evento] : eventos) {
    // Adds the code to the failure messages of this pass, as the expectations below do not name it
    // themselves.
    SCOPED_TRACE(codigo);
    bool ok = false;
    EXPECT_EQ(StrToTpEventoNFe(ok, codigo), evento);
    EXPECT_TRUE(ok);
    // The family's codes are the ones the event types are written with.
    EXPECT_EQ(edoc::frame::TpEventoToStr(evento), codigo);
  }
  bool ok = true;
  // An unknown code gives the same value as "-99999" does above, and only ok tells the two apart.
  EXPECT_EQ(StrToTpEventoNFe(ok, "110116"), teNaoMapeado);
  EXPECT_FALSE(ok);
}

// Nothing here registers the reader before the first lookup, so it must already be in the list
// when the test starts. The family name is matched without regard to case: "nfe", "NFe" and "NFE"
// all reach it.
TEST(dfConversaoNFe, FamilyReaderIsRegisteredAtStart) {
  using enum TdfTpEvento;
  bool ok = false;
  EXPECT_EQ(edoc::frame::StrToTpEventoPorDFe(ok, "110111", "nfe"), teCancelamento);
  EXPECT_TRUE(ok);
  EXPECT_EQ(edoc::frame::StrToTpEventoPorDFe(ok, "110112", "NFe"), teCancSubst);
  EXPECT_TRUE(ok);
  EXPECT_EQ(edoc::frame::StrToTpEventoPorDFe(ok, "999999", "NFE"), teNaoMapeado);
  EXPECT_FALSE(ok);
  ok = true;
  // The code is valid for NF-e, yet it stays unmapped under another family: the lookup does not
  // fall back on the NF-e reader.
  EXPECT_EQ(edoc::frame::StrToTpEventoPorDFe(ok, "110111", "CTe"), teNaoMapeado);
  EXPECT_FALSE(ok);

  // A second reader under the same family leaves the first in place.
  edoc::frame::RegistraStrToTpEvento(
      [](bool& okOutro, std::string_view) {
        // This reader accepts whatever it is given and answers teGTV, so if it had replaced the
        // first one the next lookup would show it.
        okOutro = true;
        return teGTV;
      },
      "nfe");
  EXPECT_EQ(edoc::frame::StrToTpEventoPorDFe(ok, "110111", "NFe"), teCancelamento);
  int nfe = 0;
  // Names are kept in upper case, which is why the entry registered as "nfe" would count here too.
  // The list is shared by the whole program, and the refused registration leaves it as it was.
  for (const auto& r : edoc::frame::ListaStrToTpEventoDFe) {
    if (r.NomeDFe == "NFE") ++nfe;
  }
  EXPECT_EQ(nfe, 1);
}

// A known code prints as the code, a hyphen and its text. An unknown one is usually printed as
// received, with the fallback text straight after it and no hyphen, as in "5NÃO DEFINIDO".
TEST(dfConversaoNFe, DanfeDescriptions) {
  EXPECT_EQ(RestricaoVeiculoToDescricao(0), "0-NÃO HÁ");
  EXPECT_EQ(RestricaoVeiculoToDescricao(4), "4-PENHOR DE VEÍCULOS");
  EXPECT_EQ(RestricaoVeiculoToDescricao(9), "9-OUTRAS");
  EXPECT_EQ(RestricaoVeiculoToDescricao(5), "5NÃO DEFINIDO");

  // A colour is accepted without its leading zero and printed with it, so "1" becomes
  // "01-AMARELO".
  EXPECT_EQ(CorDENATRANToDescricao("1"), "01-AMARELO");
  EXPECT_EQ(CorDENATRANToDescricao("07"), "07-GRENÁ");
  EXPECT_EQ(CorDENATRANToDescricao("16"), "16-FANTASIA");
  EXPECT_EQ(CorDENATRANToDescricao("17"), "17NÃO DEFINIDA");
  EXPECT_EQ(CorDENATRANToDescricao("azul"), "azulNÃO DEFINIDA");
  EXPECT_EQ(CorDENATRANToDescricao(""), "NÃO DEFINIDA");

  EXPECT_EQ(CondicaoVeiculoToDescricao(TdfCondicaoVeiculo::cvSemiAcabado), "3-SEMI-ACABADO");
  EXPECT_EQ(VINToDescricao("R"), "R-REMARCADO");
  EXPECT_EQ(VINToDescricao("N"), "N-NORMAL");
  // Case matters here, and unlike the colours an unknown letter is dropped from the result instead
  // of being put before the fallback.
  EXPECT_EQ(VINToDescricao("r"), "NÃO DEFINIDA");
  EXPECT_EQ(EspecieVeiculoToDescricao(5), "05-TRAÇÃO");
  // Only known numbers are padded to two digits: 5 gives "05-TRAÇÃO", while 8 keeps its single
  // digit.
  EXPECT_EQ(EspecieVeiculoToDescricao(8), "8NÃO DEFINIDA");
  EXPECT_EQ(TipoVeiculoToDescricao(1), "01-BICICLETA");
  EXPECT_EQ(TipoVeiculoToDescricao(16), "16-CARRO DE MÃO");
  EXPECT_EQ(TipoVeiculoToDescricao(26), "26-MOTOR-CASA");
  EXPECT_EQ(TipoVeiculoToDescricao(27), "27NÃO DEFINIDO");
  EXPECT_EQ(CombustivelToDescricao("02"), "02-GASOLINA");
  EXPECT_EQ(CombustivelToDescricao("18"), "18-GASOLINA/ELÉTRICO");
  EXPECT_EQ(CombustivelToDescricao("0"), "0NÃO DEFINIDO");
  EXPECT_EQ(TipoOperacaoToDescricao(TdfTipoOperacao::toFaturamentoDireto),
            "2-FAT. DIRETO CONS. FINAL");
  EXPECT_EQ(TipoOperacaoToDescricao(TdfTipoOperacao::toOutros), "0-OUTROS");
  EXPECT_EQ(TipoArmaToDescricao(TdfTipoArma::taUsoRestrito), "1-USO RESTRITO");

  using enum TdfModalidadeFrete;
  struct Caso {
    TdfModalidadeFrete modo;
    TdfVersaoDF versao;
    const char* texto;
  };
  // The first two modes change wording with the layout version: mode 0 is "REMETENTE" in 4.00 and
  // "EMITENTE" in 3.10. Each of the other modes is pinned for one version only.
  const Caso fretes[] = {
      {mfContaEmitente, TdfVersaoDF::ve400, "0 - REMETENTE"},
      {mfContaEmitente, TdfVersaoDF::ve310, "0 - EMITENTE"},
      {mfContaDestinatario, TdfVersaoDF::ve400, "1 - DESTINATARIO"},
      {mfContaDestinatario, TdfVersaoDF::ve310, "1 - DEST/REM"},
      {mfContaDestinatario, TdfVersaoDF::ve200, "1 - DEST/REM"},
      {mfContaTerceiros, TdfVersaoDF::ve200, "2 - TERCEIROS"},
      {mfProprioRemetente, TdfVersaoDF::ve400, "3 - PROP/REMT"},
      {mfProprioDestinatario, TdfVersaoDF::ve300, "4 - PROP/DEST"},
      {mfSemFrete, TdfVersaoDF::ve400, "9 - SEM FRETE"}};
  for (const auto& c : fretes) EXPECT_EQ(ModalidadeFreteToDescricao(c.modo, c.versao), c.texto);
}
