// The SAT component's settings, file folders, answer and status parsing.
#include <gtest/gtest.h>

#include "edoc/sat/TVUDaSAT.h"
#include "edoc/sat/TVUDaSATExtratoClass.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/Raises.h"

namespace {

namespace rtl = platform::rtl;
using namespace edoc::sat;

// Feeds settings and answers by hand to the parts of TVUDaSAT and reads back what they made of
// them. The answer parser is used directly; status and code page answers go in through the owner's
// events and travel the component's normal path, with the session number fixed so that it matches
// the text. Tables of cases hold the rules for positions, folders and encodings, with a trace
// naming the case that failed. The last tests cover the link between the component and its
// extract.
TEST(TVUDaSATResposta, FieldsAreReadByTheirPositions) {
  struct Caso {
    const char* resposta;
    int sessao, codigo, erro;
    const char* mensagem;
    int codigoSEFAZ;
    const char* mensagemSEFAZ;
    std::size_t campos;
  };
  // The error code decides the positions. With one, the message, SEFAZ code and SEFAZ message are
  // fields 3, 4 and 5; without one they are 2, 3 and 4. Blanks around a field are dropped before
  // it is judged, so " 1234 " is an error code. A text that ends in "|" has one more, empty field,
  // which is how the second case comes to 7.
  const Caso casos[] = {
      // A 4-digit third field is the error code; the message follows it.
      {"123|6000|0000|Emitido com sucesso|0||QkFTRTY0", 123, 6000, 0, "Emitido com sucesso", 0, "", 7},
      {"7|06010|1999| Rejeição: Erro não identificado |215| Falha no esquema |", 7, 6010, 1999,
       "Rejeição: Erro não identificado", 215, "Falha no esquema", 7},
      // Five fields without an error code: the message is field 2.
      {"55|08000|SAT em operação.|3|SEFAZ ok", 55, 8000, 0, "SAT em operação.", 3, "SEFAZ ok", 5},
      // Four characters that are not all digits are no error code.
      {"9|10000|12a4|x|y", 9, 10000, 0, "12a4", 0, "y", 5},
      {"9|10000| 1234 |msg|2|s", 9, 10000, 1234, "msg", 2, "s", 6},
      // Too short for a message: the whole text.
      {"12|06001", 12, 6001, 0, "12|06001", 0, "", 2},
      {"12|06001|0000|mensagem", 12, 6001, 0, "12|06001|0000|mensagem", 0, "", 4},
      // No field separator, an empty answer, numbers that are none.
      {"sem separador", 0, 0, 0, "sem separador", 0, "", 1},
      {"", 0, 0, 0, "", 0, "", 0},
      {"12x|6000a|b|c|d", 0, 0, 0, "b", 0, "d", 5},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.resposta);
    TVUDaSATResposta r;
    r.SetRetornoStr(c.resposta);
    // The raw text stays as it came, with the blanks that the parsed fields lose.
    EXPECT_EQ(r.RetornoStr(), c.resposta);
    EXPECT_EQ(r.numeroSessao(), c.sessao);
    EXPECT_EQ(r.codigoDeRetorno(), c.codigo);
    EXPECT_EQ(r.codigoDeErro(), c.erro);
    EXPECT_EQ(r.mensagemRetorno(), c.mensagem);
    EXPECT_EQ(r.codigoSEFAZ(), c.codigoSEFAZ);
    EXPECT_EQ(r.mensagemSEFAZ(), c.mensagemSEFAZ);
    EXPECT_EQ(r.RetornoLst().size(), c.campos);
  }
}

TEST(TVUDaSATResposta, ParsingAgainReplacesEveryField) {
  TVUDaSATResposta r;
  // Fills the fields with values other than zero and empty, so a field that the second,
  // separator-free text failed to reset would show.
  r.SetRetornoStr("1|06010|1999|m|2|s");
  r.SetRetornoStr("curta");
  EXPECT_EQ(r.numeroSessao(), 0);
  EXPECT_EQ(r.codigoDeErro(), 0);
  EXPECT_EQ(r.codigoSEFAZ(), 0);
  EXPECT_EQ(r.mensagemSEFAZ(), "");
  EXPECT_EQ(r.RetornoLst().size(), 1u);
}

TEST(TVUDaSATConfigArquivos, CalcPathAddsTheLevelsAskedFor) {
  // One date serves all the cases: 2021 for the year, 202108 or 08 for the month, 31 for the day.
  const rtl::TDateTime agosto = rtl::EncodeDate(2021, 8, 31);
  struct Caso {
    bool cnpj, modelo, ano, mes, dia;
    const char* pasta;
    const char* cnpjDoc;
    const char* esperado;
  };
  // The levels come in a fixed order: CNPJ, model, year, month, day. The month is written 202108
  // when no year level stands above it, and 08 when one does. An empty folder argument means the
  // sales folder, the CNPJ is reduced to its digits, and the result ends in one backslash.
  const Caso casos[] = {
      {false, false, false, false, false, "", "", "C:\\SAT\\Vendas\\"},
      {true, false, false, true, false, "", "11.222.333/0001-81", "C:\\SAT\\Vendas\\11222333000181\\202108\\"},
      {true, false, true, true, false, "", "11222333000181", "C:\\SAT\\Vendas\\11222333000181\\2021\\08\\"},
      {false, true, true, false, false, "", "", "C:\\SAT\\Vendas\\CFe\\2021\\"},
      {false, false, false, true, true, "", "", "C:\\SAT\\Vendas\\202108\\31\\"},
      {false, false, true, true, true, "", "", "C:\\SAT\\Vendas\\2021\\08\\31\\"},
      // No digits in the document's CNPJ: the emitter's of the settings.
      {true, false, false, false, false, "", "sem CNPJ", "C:\\SAT\\Vendas\\99888777000166\\"},
      // Another folder; one that ends in "\" gets no second one.
      {false, false, false, true, false, "D:\\Enviado", "", "D:\\Enviado\\202108\\"},
      {true, false, false, false, false, "D:\\Enviado\\", "11222333000181", "D:\\Enviado\\11222333000181\\"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.esperado);
    TVUDaSAT sat;
    // Written with punctuation on purpose: the fallback case expects the digits alone,
    // 99888777000166.
    sat.Config().emit_CNPJ = "99.888.777/0001-66";
    TVUDaSATConfigArquivos& a = sat.ConfigArquivos();
    // The blanks around the folder and the "\/" at its end must go, or they would turn up in the
    // middle of the paths expected above.
    a.SetPastaCFeVenda("  C:\\SAT\\Vendas\\/ ");
    a.SepararPorCNPJ = c.cnpj;
    a.SepararPorModelo = c.modelo;
    a.SepararPorAno = c.ano;
    // The month goes before the day because the two setters act on each other. No case asks for
    // the day without the month, a pair the settings can't hold.
    a.SetSepararPorMes(c.mes);
    a.SetSepararPorDia(c.dia);
    EXPECT_EQ(a.CalcPath(c.pasta, c.cnpjDoc, agosto), c.esperado);
  }
}

TEST(TVUDaSATConfigArquivos, DateZeroIsTodayAndTheOwnersEventHasTheLastWord) {
  TVUDaSAT sat;
  TVUDaSATConfigArquivos& a = sat.ConfigArquivos();
  a.SetPastaCFeVenda("C:\\SAT\\Vendas");
  a.SepararPorAno = true;
  EXPECT_EQ(a.CalcPath("", "", 0), "C:\\SAT\\Vendas\\" + rtl::FormatDateTime("yyyy", rtl::Now()) + "\\");
  std::string recebido;
  // The event gets the finished path, CNPJ level included but without the closing backslash, and
  // may replace it. The backslash is added afterwards, so "E:\Outra" comes back as "E:\Outra\".
  sat.OnCalcPath = [&](std::string& pasta, const std::string& cnpj, rtl::TDateTime) {
    recebido = pasta + "|" + cnpj;
    pasta = "E:\\Outra";
  };
  a.SepararPorAno = false;
  a.SepararPorCNPJ = true;
  EXPECT_EQ(a.CalcPath("", "11222333000181", 0), "E:\\Outra\\");
  EXPECT_EQ(recebido, "C:\\SAT\\Vendas\\11222333000181|11222333000181");
}

TEST(TVUDaSATConfigArquivos, DaySeparationTakesTheMonthWithIt) {
  TVUDaSAT sat;
  TVUDaSATConfigArquivos& a = sat.ConfigArquivos();
  // The rule is that the day never stands without the month. Turning the day on turns the month
  // on, and turning the month off below takes the day with it.
  a.SetSepararPorDia(true);
  EXPECT_TRUE(a.SepararPorMes());
  a.SetSepararPorMes(false);
  EXPECT_FALSE(a.SepararPorDia());
  EXPECT_FALSE(a.SepararPorMes());
}

TEST(TVUDaSATConfigArquivos, EmptyFoldersAreTheProgramsOwn) {
  TVUDaSAT sat;
  TVUDaSATConfigArquivos& a = sat.ConfigArquivos();
  // The getters are called through member pointers, so one loop covers the three folders.
  for (auto [pasta, nome] : {std::pair{&TVUDaSATConfigArquivos::PastaCFeVenda, "Vendas"},
                             std::pair{&TVUDaSATConfigArquivos::PastaCFeCancelamento, "Cancelamentos"},
                             std::pair{&TVUDaSATConfigArquivos::PastaEnvio, "Enviado"}}) {
    const std::string p = (a.*pasta)();
    // "/exec/" has 6 characters, so for "Vendas" the last 12 are compared. What comes before
    // depends on where the program runs, and no separator follows the name.
    EXPECT_EQ(p.substr(p.size() - std::string(nome).size() - 6), std::string("/exec/") + nome);
  }
}

TEST(TVUDaSATConfig, CodePageAndUTF8FollowEachOther) {
  TVUDaSAT sat;
  TVUDaSATConfig& c = sat.Config();
  EXPECT_FALSE(c.EhUTF8());
  c.SetEhUTF8(true);
  // 65001 is the Windows number for UTF-8, so the flag and the code page are two views of one
  // setting.
  EXPECT_EQ(c.PaginaDeCodigo, 65001);
  c.SetEhUTF8(false);
  EXPECT_EQ(c.PaginaDeCodigo, 0);
  // Turning UTF-8 off resets the page to 0 only if it was 65001. A page already chosen, such as
  // 1252, must survive the call.
  c.PaginaDeCodigo = 1252;
  c.SetEhUTF8(false);
  EXPECT_EQ(c.PaginaDeCodigo, 1252);
  EXPECT_FALSE(c.EhUTF8());
}

TEST(TVUDaSATConfig, PartsOfTheComponentNeedTheComponent) {
  // The owner is checked in the constructor, so a part without its component never comes to exist.
  // The first two classes share one message, which names TVUDaSATConfig in both cases.
  EXPECT_RAISES(TVUDaSATConfig(nullptr), EVUDaSATErro, "Dono de TVUDaSATConfig deve ser TVUDaSAT");
  EXPECT_RAISES(TVUDaSATConfigArquivos(nullptr), EVUDaSATErro, "Dono de TVUDaSATConfig deve ser TVUDaSAT");
  EXPECT_RAISES(TVUDaSATClass(nullptr), EVUDaSATErro, "Essa Classe deve ser instanciada por TVUDaSAT");
}

TEST(TVUDaSATStatus, ConvertersIgnoreCaseAndFlagUnlistedTexts) {
  bool ok = false;
  EXPECT_EQ(TVUDaSATStatus::StrToStatusLan(ok, "conectado"), TVUDaSATStatusLan::lanCONECTADO);
  // A second spelling of the same state. Going back to text gives NAO_CONECTADO, so a text read
  // and written again may change.
  EXPECT_EQ(TVUDaSATStatus::StrToStatusLan(ok, "DESLIGADO"), TVUDaSATStatusLan::lanNAO_CONECTADO);
  EXPECT_EQ(TVUDaSATStatus::StatusLanToStr(TVUDaSATStatusLan::lanNAO_CONECTADO), "NAO_CONECTADO");
  EXPECT_EQ(TVUDaSATStatus::StrToNivelBateria(ok, "medio"), TVUDaSATNivelBateria::batMEDIO);
  EXPECT_TRUE(ok);
  // An unlisted text still gives a usable-looking value, here batALTO, so the caller has to look
  // at ok to tell it from a real one.
  EXPECT_EQ(TVUDaSATStatus::StrToNivelBateria(ok, "VAZIO"), TVUDaSATNivelBateria::batALTO);
  EXPECT_FALSE(ok);
  EXPECT_EQ(TVUDaSATStatus::StrToEstadoOperacao(ok, "bloqueio_sefaz"), TVUDaSATEstadoOperacao::opBLOQUEIO_SEFAZ);
  // ok was false after the text before, so the converter sets it on success as well and does not
  // just clear it on failure.
  EXPECT_TRUE(ok);
  EXPECT_EQ(TVUDaSATStatus::EstadoOperacaoToStr(TVUDaSATEstadoOperacao::opBLOQUEIO_DESATIVACAO),
            "BLOQUEIO_DESATIVACAO");
}

// A status answer of 27 or 28 fields, through the owner's event.
std::string Status(bool comListaFinal, const std::string& estado) {
  // The text begins with session 0, so the tests that use it must make the component send 0 or the
  // answer would be taken for another session's.
  std::string r = "0|10000|Resposta com Sucesso.|||900000001|IPFIX|10.0.0.5|02:00:00:00:00:01|255.255.255.0|"
                  "10.0.0.1|8.8.8.8|8.8.4.4|NAO_CONECTADO|BAIXO|4 GB|12 KB|20210831140509|01.00.00|00.08|"
                  "CFe35210811222333000181599000000010000011234567|CFe35210811222333000181599000000010000011234560|";
  // The optional key goes in the middle and pushes the dates and the state one place on. Just the
  // number of fields tells the two forms apart, and a wrong choice would read a key as a date.
  if (comListaFinal) r += "CFe35210811222333000181599000000020000021234561|";
  return r + "20210831140000|20210831140500|20210101000000|20260101000000|" + estado;
}

TEST(TVUDaSATStatus, StatusAnswerOf27Or28FieldsFillsStatusAndNetwork) {
  for (bool comListaFinal : {false, true}) {
    SCOPED_TRACE(comListaFinal);
    TVUDaSAT sat;
    sat.SetModelo(TVUDaSATModelo::satDinamico_cdecl);
    sat.SetNomeDLL(LV_SAT_EMULADOR);
    sat.Inicializar();
    sat.OnGetNumeroSessao = [](int& n) { n = 0; };
    // The status answer carries no proxy, so this value shows whether the network settings are
    // cleared before being filled.
    sat.Rede().proxy = 2;
    // The state comes as a name in one form and as a number in the other; "2" must give the same
    // kind of value as a name does.
    sat.OnConsultaStatusOperacional = [&](std::string& r) { r = Status(comListaFinal, comListaFinal ? "BLOQUEIO_AUTONOMO" : "2"); };
    sat.ConsultarStatusOperacional();
    ASSERT_EQ(sat.Resposta().RetornoLst().size(), comListaFinal ? 28u : 27u);
    const TVUDaSATStatus& s = sat.Status();
    EXPECT_EQ(s.NSERIE, "900000001");
    EXPECT_EQ(s.LAN_MAC, "02:00:00:00:00:01");
    EXPECT_EQ(s.STATUS_LAN, TVUDaSATStatusLan::lanNAO_CONECTADO);
    EXPECT_EQ(s.NIVEL_BATERIA, TVUDaSATNivelBateria::batBAIXO);
    // The 14 digits are date and time without separators: 20210831140509 is 31 August 2021,
    // 14:05:09.
    EXPECT_EQ(s.DH_ATUAL, rtl::EncodeDate(2021, 8, 31) + rtl::EncodeTime(14, 5, 9, 0));
    EXPECT_EQ(s.VER_LAYOUT, "00.08");
    // With 27 fields the value has to be empty, and not the date that follows in its place.
    EXPECT_EQ(s.LISTA_FINAL, comListaFinal ? "CFe35210811222333000181599000000020000021234561" : "");
    EXPECT_EQ(s.DH_CFe, rtl::EncodeDate(2021, 8, 31) + rtl::EncodeTime(14, 0, 0, 0));
    EXPECT_EQ(s.CERT_VENCIMENTO, rtl::EncodeDate(2026, 1, 1));
    EXPECT_EQ(s.ESTADO_OPERACAO, comListaFinal ? TVUDaSATEstadoOperacao::opBLOQUEIO_AUTONOMO
                                               : TVUDaSATEstadoOperacao::opBLOQUEIO_CONTRIBUINTE);
    EXPECT_EQ(sat.Rede().tipoLan, TTipoLan::lanIPFIX);
    EXPECT_EQ(sat.Rede().lanIP, "10.0.0.5");
    EXPECT_EQ(sat.Rede().lanDNS2, "8.8.4.4");
    EXPECT_EQ(sat.Rede().proxy, 2);  // written over, not cleared
    // The layout "00.08" is read as the number 0.08. Asking for 0.07 is met by it and returns the
    // version the device has.
    EXPECT_DOUBLE_EQ(sat.VerificarVersaoSAT(0.07), 0.08);
  }
}

TEST(TVUDaSATStatus, UnreadableDatesAreZero) {
  TVUDaSAT sat;
  sat.SetModelo(TVUDaSATModelo::satDinamico_cdecl);
  sat.SetNomeDLL(LV_SAT_EMULADOR);
  sat.Inicializar();
  sat.OnGetNumeroSessao = [](int& n) { n = 0; };
  std::string r = Status(false, "9");
  // Month 13, with the same length, so the field still looks like a date and only its value is
  // impossible. The first match is the device's clock; the other dates stay readable.
  r.replace(r.find("20210831140509"), 14, "20211331140509");
  sat.OnConsultaStatusOperacional = [&](std::string& a) { a = r; };
  sat.ConsultarStatusOperacional();
  EXPECT_EQ(sat.Status().DH_ATUAL, 0);
  // A number outside the list, "9", gives the unblocked state and raises nothing.
  EXPECT_EQ(sat.Status().ESTADO_OPERACAO, TVUDaSATEstadoOperacao::opDESBLOQUEADO);
  // 0.09 is above the 0.08 of the answer. The message writes the number with a decimal comma.
  EXPECT_RAISES(sat.VerificarVersaoSAT(0.09), EVUDaSATErro, "VerificarVersaoSAT: SAT não suporta a versão [0,09]");
}

}  // namespace

namespace {

// An answer in the library's code page, through the owner's event (no device needed).
TEST(TVUDaSATFrame, AnswersAreReadInTheLibrarysCodePageAndSEFAZMessagesArePassedOn) {
  struct Caso {
    uint16_t pagina;
    std::string bytes;
  };
  // The same message in different bytes: "çã" is E7 E3 in Windows-1252, 87 C6 in page 850 and C3
  // A7 C3 A3 in UTF-8. With page 0 the bytes themselves decide, so both of the first two cases
  // must give the same text.
  const Caso casos[] = {
      {0, "5|08000|SAT em opera\xE7\xE3o|7|Mensagem da SEFAZ"},       // the system's: Windows-1252 unless UTF-8
      {0, "5|08000|SAT em opera\xC3\xA7\xC3\xA3o|7|Mensagem da SEFAZ"},
      {1252, "5|08000|SAT em opera\xE7\xE3o|7|Mensagem da SEFAZ"},
      {850, "5|08000|SAT em opera\x87\xC6o|7|Mensagem da SEFAZ"},
      {65001, "5|08000|SAT em opera\xC3\xA7\xC3\xA3o|7|Mensagem da SEFAZ"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.pagina);
    TVUDaSAT sat;
    sat.SetModelo(TVUDaSATModelo::satDinamico_cdecl);
    sat.SetNomeDLL(LV_SAT_EMULADOR);
    sat.Inicializar();
    sat.Config().PaginaDeCodigo = c.pagina;
    // Matches the 5 that starts the answers; with another number the component would go on to
    // consult the session.
    sat.OnGetNumeroSessao = [](int& n) { n = 5; };
    sat.OnConsultarSAT = [&](std::string& r) { r = c.bytes; };
    int codigo = 0;
    std::string mensagem;
    // Called with the SEFAZ code and message of the answer. These have no error code before them,
    // so they are fields 3 and 4.
    sat.OnMensagemSEFAZ = [&](int cod, const std::string& m) {
      codigo = cod;
      mensagem = m;
    };
    // The returned text is already converted, so callers don't have to know the library's code
    // page.
    EXPECT_EQ(sat.ConsultarSAT(), "5|08000|SAT em operação|7|Mensagem da SEFAZ");
    EXPECT_EQ(sat.Resposta().mensagemRetorno(), "SAT em operação");
    EXPECT_EQ(codigo, 7);
    EXPECT_EQ(mensagem, "Mensagem da SEFAZ");
  }
}

// Notes what was printed, in order, one letter a call. The base method runs first, so a call that
// raises there leaves no letter.
class ExtratoDeTeste : public TVUDaSATExtratoClass {
 public:
  void ImprimirExtrato(const edoc::sat::TCFe* ACFe) override {
    TVUDaSATExtratoClass::ImprimirExtrato(ACFe);
    impressos += "E";
  }
  void ImprimirExtratoResumido(const edoc::sat::TCFe* ACFe) override {
    TVUDaSATExtratoClass::ImprimirExtratoResumido(ACFe);
    impressos += "R";
  }
  void ImprimirExtratoCancelamento(const edoc::sat::TCFe* ACFe, const edoc::sat::TCFeCanc* ACFeCanc) override {
    TVUDaSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
    impressos += "C";
  }
  std::string impressos;
};

TEST(TVUDaSATFrame, TheExtractIsLinkedBothWaysAndPrintsOnlyALoadedDocument) {
  TVUDaSAT sat;
  // With no extract linked, this error comes before the check for a loaded document, though none
  // is loaded either.
  EXPECT_RAISES(sat.ImprimirExtrato(), EVUDaSATErro, "Nenhum componente \"VUDaSATExtrato\" associado");
  {
    ExtratoDeTeste extrato;
    // Linking from the component's side sets the extract's pointer too; the reverse direction is
    // tried further down.
    sat.SetExtrato(&extrato);
    EXPECT_EQ(extrato.VUDaSAT(), &sat);
    EXPECT_RAISES(sat.ImprimirExtrato(), EVUDaSATErro, "Nenhum CFe carregado na memória");
    EXPECT_RAISES(sat.ImprimirExtratoCancelamento(), EVUDaSATErro, "Nenhum CFeCanc ou CFe carregado na memória");
    // The key alone makes the CF-e count as loaded. It is enough for the cancellation extract as
    // well, although no CFeCanc was filled.
    sat.CFe().infCFe.ID = "35210811222333000181599000000010000011234567";
    sat.ImprimirExtrato();
    sat.ImprimirExtratoResumido();
    sat.ImprimirExtratoCancelamento();
    // Three letters for three calls: the two refused ones above printed nothing.
    EXPECT_EQ(extrato.impressos, "ERC");
    extrato.SetVUDaSAT(nullptr);
    EXPECT_EQ(sat.Extrato(), nullptr);
    // Linked again so that the end of the block destroys an extract still in use. The component
    // lives longer and would otherwise keep a pointer to an object that is gone.
    extrato.SetVUDaSAT(&sat);
    EXPECT_EQ(sat.Extrato(), static_cast<TVUDaSATExtratoClass*>(&extrato));
  }
  // The extract went: the link went with it.
  EXPECT_EQ(sat.Extrato(), nullptr);
}

}  // namespace
