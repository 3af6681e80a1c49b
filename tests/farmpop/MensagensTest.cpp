// The binding alone: answers with arrays and date-times read into the messages, what cannot be read.
#include <gtest/gtest.h>

#include "farmpop/ServicoSolicitacaoWS.h"
#include "platform/rtl/SysUtils.h"

namespace {

using namespace farmpop;
namespace rtl = platform::rtl;

// Binds the s and xsi prefixes once, so a body passed in may use s:Fault or xsi:nil without
// declaring them.
std::string Envelope(const std::string& corpo) {
  return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body>" + corpo + "</s:Body></s:Envelope>";
}

TEST(Mensagens, PesquisaComListasEDatas) {
  const std::string xml = Envelope(
      "<ns1:pesquisarAutorizacoesResponse xmlns:ns1=\"urn:x\"><ns1:out>"
      "<ns1:arrItemPesquisaDTO>"
      "<ns1:ItemPesquisaDTO><ns1:arrMedicamentoDTO><ns1:MedicamentoDTO><ns1:coCodigoBarra>789</ns1:coCodigoBarra>"
      "<ns1:qtAutorizada>2.5E1</ns1:qtAutorizada><ns1:vlPrecoVenda>12.345678</ns1:vlPrecoVenda></ns1:MedicamentoDTO>"
      "</ns1:arrMedicamentoDTO><ns1:dtAutorizacao>2026-12-20T10:11:12.5</ns1:dtAutorizacao>"
      "<ns1:dtRecebimento xsi:nil=\"true\"/><ns1:nuAutorizacao>1</ns1:nuAutorizacao></ns1:ItemPesquisaDTO>"
      "<ns1:ItemPesquisaDTO><ns1:nuAutorizacao>2</ns1:nuAutorizacao></ns1:ItemPesquisaDTO>"
      "</ns1:arrItemPesquisaDTO><ns1:dataInicio>2026-12-01T00:00:00Z</ns1:dataInicio>"
      "<ns1:numeroPagina>3</ns1:numeroPagina><ns1:totalTransacoes> 40 </ns1:totalTransacoes>"
      "</ns1:out></ns1:pesquisarAutorizacoesResponse>");
  // The operation name gives the response element to expect, here pesquisarAutorizacoesResponse,
  // and the template argument the message to fill.
  const RetornoPesquisaDTO r = LerResposta<RetornoPesquisaDTO>("pesquisarAutorizacoes", xml);
  ASSERT_EQ(r.arrItemPesquisaDTO.size(), 2u);
  const ItemPesquisaDTO& i = r.arrItemPesquisaDTO[0];
  ASSERT_EQ(i.arrMedicamentoDTO.size(), 1u);
  // 2.5E1 is 2.5 × 10, so quantities in exponent form must be read too.
  EXPECT_EQ(i.arrMedicamentoDTO[0].qtAutorizada, 25);
  // 12.345678 × 10000 is 123456.78, which rounds up to 123457; cutting the digits off would give
  // 123456.
  EXPECT_EQ(i.arrMedicamentoDTO[0].vlPrecoVenda, Currency::FromRaw(123457));  // fixed point, 4 decimals
  ASSERT_TRUE(i.dtAutorizacao);
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", *i.dtAutorizacao), "2026-12-20 10:11:12.500");
  // Two ways of having no date end alike: dtRecebimento comes with xsi:nil and dtSolicitacao is
  // not in the answer at all.
  EXPECT_FALSE(i.dtRecebimento);
  EXPECT_FALSE(i.dtSolicitacao);
  EXPECT_EQ(r.arrItemPesquisaDTO[1].nuAutorizacao, "2");
  ASSERT_TRUE(r.dataInicio);
  // Z and +00:00 name the same instant. Both sides go through the same parser and formatter, so
  // the test needs no assumption about the machine's time zone.
  EXPECT_EQ(FormatXSDateTime(*r.dataInicio), FormatXSDateTime(ParseXSDateTime("2026-12-01T00:00:00+00:00")));
  EXPECT_EQ(r.numeroPagina, 3);
  // The answer has blanks around the 40, and they must not spoil the number.
  EXPECT_EQ(r.totalTransacoes, 40);
}

TEST(Mensagens, DataHoraIdaEVolta) {
  // Month, day, hour, minute and second all have one digit, so a missing leading zero would show
  // in the text.
  const TDateTime v = rtl::EncodeDate(2026, 7, 9) + rtl::EncodeTime(8, 7, 6, 0);
  const std::string t = FormatXSDateTime(v);
  // The first 19 characters are the date, the T and the time. The rest is not compared as text,
  // only through the round trip below.
  EXPECT_EQ(t.substr(0, 19), "2026-07-09T08:07:06");
  EXPECT_EQ(ParseXSDateTime(t), v);
  // In turn: nothing, no time, a blank for the T, month 13, and an offset cut short. In the last
  // two the local part is valid and only the shift to UTC leaves the range: 23:59 after the end of
  // 9999 falls in year 10000.
  for (const char* ruim : {"", "2026-07-09", "2026-07-09 08:07:06", "2026-13-09T08:07:06", "2026-07-09T08:07:06+3",
                           // offsets that move the instant past year 9999 or before year 1
                           "9999-12-31T23:59:59-23:59", "0001-01-01T00:00:00+23:59"})
    EXPECT_THROW(ParseXSDateTime(ruim), EFarmpopErro) << ruim;
}

TEST(Mensagens, RespostaQueNaoPodeSerLida) {
  struct Caso {
    std::string xml;
    std::string mensagem;
  };
  // The cases go from the outside in: not XML, XML but no envelope, an envelope with another
  // operation's answer, the right answer without its content, and a fault, whose text and code
  // both reach the message.
  for (const Caso& c : {
           Caso{"nao e xml", "Resposta do serviço Farmácia Popular inválida: "},
           Caso{"<a/>", "Resposta do serviço Farmácia Popular não é um envelope SOAP"},
           Caso{Envelope("<outraResponse><out/></outraResponse>"),
                "Resposta inesperada do serviço Farmácia Popular: outraResponse em lugar de executarEstornoResponse"},
           Caso{Envelope("<executarEstornoResponse/>"),
                "Resposta do serviço Farmácia Popular sem retorno (executarEstornoResponse)"},
           Caso{Envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>Negado</faultstring></s:Fault>"),
                "Falha do serviço Farmácia Popular: Negado (s:Client)"},
       }) {
    try {
      LerResposta<ConfirmacaoEstornoDTO>("executarEstorno", c.xml);
      ADD_FAILURE() << c.xml;
    } catch (const EFarmpopErro& e) {
      // Only the beginning is compared, since the first expected text ends at the colon and leaves
      // whatever detail follows it open.
      EXPECT_EQ(std::string(e.what()).substr(0, c.mensagem.size()), c.mensagem);
    }
  }
}

TEST(Mensagens, RegistroDosDezesseisTipos) {
  // Comparing whole vectors fixes the order as well as the names, so a type added, dropped or
  // moved fails here.
  const std::vector<std::string> tipos(std::begin(kTiposRegistrados), std::end(kTiposRegistrados));
  EXPECT_EQ(tipos, (std::vector<std::string>{
                       "MedicamentoDTO", "ArrayOfMedicamentoDTO", "SolicitacaoDTO", "UsuarioDTO", "UsuarioFarmaciaDTO",
                       "AutorizacaoDTO", "ConfirmacaoDTO", "ConfirmacaoAutorizacaoDTO", "RecebimentoDTO",
                       "ConfirmacaoRecebimentoDTO", "PesquisaDTO", "ItemPesquisaDTO", "ArrayOfItemPesquisaDTO",
                       "RetornoPesquisaDTO", "EstornoDTO", "ConfirmacaoEstornoDTO"}));
}

}  // namespace
