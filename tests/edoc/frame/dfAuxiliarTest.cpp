// Layout routines: state codes, texts, key parts, code validators and the time zone of a state,
// the last checked against the system's time-zone database.
#include "edoc/frame/dfAuxiliar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "edoc/frame/EROReVIzException.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/FusoDaMaquina.h"
#include "tests/support/Raises.h"

namespace edoc::frame {
namespace {

namespace rtl = platform::rtl;

TEST(CodigosUF, LettersAndCodes) {
  EXPECT_EQ(CodigoUFToUF(35), "SP");
  EXPECT_EQ(CodigoUFToUF(91), "DF");
  EXPECT_EQ(CodigoUFToUF(90), "DF");
  EXPECT_EQ(CodigoUFToUF(99), "");
  EXPECT_EQ(UFToCodigoUF("CE"), 23);
  EXPECT_EQ(UFToCodigoUF("EX"), 0);
  EXPECT_EQ(UFToCodigoUF("XX"), 0);
  EXPECT_TRUE(ValidarUF("EX"));
  EXPECT_FALSE(ValidarUF("XX"));
  EXPECT_TRUE(ValidarCodigoUF(53));
  EXPECT_TRUE(ValidarCodigoUF(91));
  EXPECT_FALSE(ValidarCodigoUF(0));
  for (int codigo = 10; codigo <= 53; ++codigo) {
    const std::string uf = CodigoUFToUF(codigo);
    if (!uf.empty()) {
      EXPECT_EQ(UFToCodigoUF(uf), codigo) << uf;
    }
  }
}

TEST(TextosENumeros, SmallRoutines) {
  EXPECT_EQ(NumeroComZeros(123456, 4), "3456");
  EXPECT_EQ(NumeroComZeros(12, 5), "00012");
  EXPECT_EQ(AjustarNumeroEndereco(true, " 7 "), "007");
  EXPECT_EQ(AjustarNumeroEndereco(true, "12"), "012");
  EXPECT_EQ(AjustarNumeroEndereco(true, "S/N"), "S/N");
  EXPECT_EQ(AjustarNumeroEndereco(false, "7"), "7");
  EXPECT_EQ(DataHoraToISO(rtl::EncodeDate(2021, 3, 5) + rtl::EncodeTime(7, 8, 9, 0)), "2021-03-05T07:08:09");
  EXPECT_EQ(SeVariant(true, 1, "b").AsInteger(), 1);
  EXPECT_EQ(SeVariant(false, 1, "b").AsString(), "b");
  EXPECT_TRUE(SoNumeros("0123"));
  EXPECT_FALSE(SoNumeros(""));
  EXPECT_FALSE(SoNumeros("1 2"));
  EXPECT_TRUE(TagNaLista("NFe xmlns=\"x\"", "|?xml version|NFe xmlns|infNFe versao|"));
  EXPECT_FALSE(TagNaLista("NFeProc", "|NFe xmlns|"));
  EXPECT_FALSE(TagNaLista("a", ""));
  EXPECT_EQ(PosAPartirDe("a", "banana", 3), 4);
  EXPECT_EQ(PosAPartirDe("x", "banana", 1), 0);
}

TEST(TratarTextoXML, EscapesAndCleans) {
  struct Caso {
    const char* texto;
    bool espacos, acentos, quebras;
    const char* quebra;
    const char* esperado;
  } casos[] = {
      {"Pão & Cia", true, true, true, "", "Pao &amp; Cia"},
      {"Pão & Cia", true, false, true, "", "Pão &amp; Cia"},
      {"<a href='x'>\"", true, true, true, "", "&lt;a href=&#39;x&#39;&gt;&quot;"},
      {"  a    b  ", true, true, true, "", "a b"},
      {"  a    b  ", false, true, true, "", "a    b"},
      {"l1\r\nl2\rl3\nl4", true, true, true, ";", "l1;l2;l3;l4"},
      {"l1\r\nl2", true, true, true, "", "l1l2"},
      {"l1\r\nl2", true, true, false, ";", "l1\r\nl2"},
      {"l1\nl2", true, true, true, "\n", "l1\nl2"},
      {"nº 5 ª", true, true, true, "", "no 5 a"},
      {"a\x01" "b\x7F" "c", true, true, true, "", "a b c"},
      {"a\x01" "b", true, false, true, "", "a b"},
      {"€ 5", true, true, true, "", "5"},
      // Plain ASCII: unchanged unless a blank is to be trimmed or collapsed.
      {"", true, true, true, ";", ""},
      {"ABC-123 ~x!", true, true, true, ";", "ABC-123 ~x!"},
      {" a", true, true, true, "", "a"},
      {"a ", false, false, false, "", "a"},
      {"a  b", true, false, false, "", "a b"},
      {"a  b", false, false, false, "", "a  b"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(TratarTextoXML(c.espacos, c.texto, c.acentos, c.quebras, c.quebra), c.esperado);
  }
  // The other argument order: the replacement before the trimming flag.
  EXPECT_EQ(TratarTextoXML(true, " a\nb ", true, std::string_view("|"), true), "a|b");
  EXPECT_EQ(TratarTextoXML(true, " a\nb ", true, std::string_view("|"), false), " a|b ");
  EXPECT_EQ(TratarTextoXML(false, " a  b ", true, std::string_view("|"), false), " a  b ");
  EXPECT_EQ(TratarTextoXML(true, " a  b ", true, std::string_view("|"), false), " a b ");
}

TEST(ReverterTextoXML, DecodesOnce) {
  EXPECT_EQ(ReverterTextoXML("a &amp;lt; b"), "a &lt; b");
  EXPECT_EQ(ReverterTextoXML("&lt;&gt;&quot;&#39;&apos;&amp;"), "<>\"''&");
  EXPECT_EQ(ReverterTextoXML("&#x20AC; &#233; &#xE7;"), "€ é ç");
  EXPECT_EQ(ReverterTextoXML("&#xZZ; &unknown; & x"), "&#xZZ; &unknown; & x");
  EXPECT_EQ(ReverterTextoXML("<![CDATA[a &amp; <b>]]>"), "a &amp; <b>");
  EXPECT_EQ(ReverterTextoXML("  x  "), "x");
}

TEST(ValidadoresDeCodigos, MunicipalityCountryServiceAndOthers) {
  EXPECT_TRUE(ValidarMunicipio(3550308));   // São Paulo
  EXPECT_TRUE(ValidarMunicipio(2304400));   // Fortaleza
  EXPECT_FALSE(ValidarMunicipio(3550309));
  EXPECT_TRUE(ValidarMunicipio(9999999));
  EXPECT_TRUE(ValidarMunicipio(2201919));   // listed although its check digit fails
  EXPECT_FALSE(ValidarMunicipio(2201918));
  EXPECT_FALSE(ValidarMunicipio(9900001));  // no such state
  EXPECT_FALSE(ValidarMunicipio(3500001));  // "0000" in the middle
  EXPECT_FALSE(ValidarMunicipio(355030));

  EXPECT_EQ(ValidarCodigoPais(1058), 1);
  EXPECT_EQ(ValidarCodigoPais(132), 1);
  EXPECT_EQ(ValidarCodigoPais(6653), 1);
  // Not listed: 0 with a right check digit (weights 4, 3, 2), -1 otherwise.
  EXPECT_EQ(ValidarCodigoPais(1104), 0);  // 1*4+1*3+0*2 = 7 -> 11-7 = 4
  EXPECT_EQ(ValidarCodigoPais(1105), -1);
  EXPECT_EQ(ValidarPais(1058), 1);

  EXPECT_TRUE(ValidarListaServico(101));
  EXPECT_TRUE(ValidarListaServico(4001));
  EXPECT_FALSE(ValidarListaServico(714));
  EXPECT_FALSE(ValidarListaServico(0));

  EXPECT_TRUE(ValidarAAMM("2103"));
  EXPECT_FALSE(ValidarAAMM("2113"));
  EXPECT_FALSE(ValidarAAMM("2100"));
  EXPECT_FALSE(ValidarAAMM("21031"));
  EXPECT_TRUE(ValidarAnoMes("9912"));

  EXPECT_TRUE(ValidarISUF("101010109"));  // 9+7+5+3 = 24, 11 - 24 mod 11 = 9
  EXPECT_FALSE(ValidarISUF("101010106"));
  EXPECT_FALSE(ValidarISUF("10101010"));
  EXPECT_TRUE(ValidarModeloDocReferenciado(1, 3.10));
  EXPECT_FALSE(ValidarModeloDocReferenciado(2, 3.10));
  EXPECT_TRUE(ValidarModeloNFReferenciada(2, 4.00));
  EXPECT_FALSE(ValidarModeloDocReferenciado(3, 4.00));
}

TEST(PartesDaChave, ReadsEachField) {
  const std::string chave = "23210311222333000181650010000001231102030419";
  EXPECT_EQ(CodigoUFDaChave(chave), 23);
  EXPECT_EQ(ModeloDaChave(chave), "65");
  EXPECT_EQ(SerieDaChave(chave), 1);
  EXPECT_EQ(CNPJCPFDaChave(chave), "11222333000181");
  EXPECT_EQ(TipoEmissaoDaChave(chave), 1);
  EXPECT_EQ(CodigoNumericoDaChave(chave), 10203041);
  EXPECT_EQ(DigitoDaChave(chave), 9);
  EXPECT_TRUE(ValidarChave(chave));
  EXPECT_TRUE(ValidarChave("NFe" + chave));
  EXPECT_FALSE(ValidarChave(chave.substr(0, 43) + "8"));
  EXPECT_FALSE(ValidarChave(chave.substr(0, 43)));
  // A CPF issuer: series 910-969 for models 55 and 65.
  const std::string cpf = "35210300012345678909559200000000011123456785";
  EXPECT_EQ(CNPJCPFDaChave(cpf), "12345678909");
  // The device key: series is its serial number, the code has six digits.
  const std::string sat = "35210311222333000181599000123450000011234564";
  EXPECT_EQ(SerieDaChave(sat), 900012345);
  EXPECT_EQ(TipoEmissaoDaChave(sat), 0);
  EXPECT_EQ(CodigoNumericoDaChave(sat), 123456);
}

TEST(CodigoNumericoValido, ForbiddenCodes) {
  EXPECT_FALSE(CodigoNumericoValido(23456789, 1));
  EXPECT_FALSE(CodigoNumericoValido(5, 5));
  EXPECT_FALSE(CodigoNumericoValido(0, 1));
  EXPECT_FALSE(CodigoNumericoValido(1234567, 1));
  EXPECT_FALSE(CodigoNumericoValido(90123456, 1));
  EXPECT_FALSE(CodigoNumericoValido(77777777, 1));
  EXPECT_TRUE(CodigoNumericoValido(12345679, 1));
  EXPECT_TRUE(CodigoNumericoValido(5, 6));
}

class FusoHorario : public ::testing::Test {
 protected:
  void SetUp() override { conf_.Assign(TimeZoneConfGlobal()); }
  void TearDown() override { TimeZoneConfGlobal().Assign(conf_); }
  TTimeZoneConf conf_;
};

TEST_F(FusoHorario, SummerTimeRule) {
  TimeZoneConfGlobal().SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
  EXPECT_EQ(FusoHorarioDaUF("SP", rtl::EncodeDate(2018, 1, 1)), "-02:00");
  EXPECT_EQ(FusoHorarioDaUF("SP", rtl::EncodeDate(2020, 1, 1)), "-03:00");
  EXPECT_EQ(FusoHorarioDaUF("AC", rtl::EncodeDate(2018, 1, 1)), "-05:00");
  EXPECT_EQ(FusoHorarioDaUF("MT", rtl::EncodeDate(2018, 1, 1)), "-03:00");
  EXPECT_EQ(FusoHorarioDaUF("AM", rtl::EncodeDate(2018, 1, 1)), "-04:00");
  EXPECT_EQ(FusoHorarioDaUF("91", rtl::EncodeDate(2018, 1, 1)), "-02:00");
  EXPECT_EQ(FusoHorarioDaUF("", rtl::EncodeDate(2018, 7, 1)), "-03:00");
  EXPECT_EQ(FusoHorarioDaUF("XX", rtl::EncodeDate(2018, 1, 1)), "-03:00");
  // 2014/2015: the third Sunday of February 2015 was Carnival Sunday, so the end is a week later.
  EXPECT_TRUE(HorarioDeVeraoUF("SP", rtl::EncodeDate(2015, 2, 21)));
  EXPECT_TRUE(HorarioDeVeraoUF("SP", rtl::EncodeDate(2015, 2, 22)));
  EXPECT_FALSE(HorarioDeVeraoUF("SP", rtl::EncodeDate(2015, 2, 22) + 0.5));
  EXPECT_FALSE(HorarioDeVeraoUF("SP", rtl::EncodeDate(2015, 2, 23)));
  // 2018/2019 starts on the first Sunday of November.
  EXPECT_FALSE(HorarioDeVeraoUF("SP", rtl::EncodeDate(2018, 11, 3)));
  EXPECT_TRUE(HorarioDeVeraoUF("SP", rtl::EncodeDate(2018, 11, 4)));
  EXPECT_FALSE(HorarioDeVeraoUF("BA", rtl::EncodeDate(2018, 12, 1)));

  TimeZoneConfGlobal().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  TimeZoneConfGlobal().SetTimeZoneStr("-01:30");
  EXPECT_EQ(FusoHorarioDaUF("SP", rtl::EncodeDate(2018, 1, 1)), "-01:30");
  TimeZoneConfGlobal().SetModoDeteccao(TTimeZoneModoDeteccao::tzSistema);
  EXPECT_EQ(FusoHorarioDaUF("SP", rtl::EncodeDate(2018, 1, 1)), FusoHorarioDaMaquina());
}

// The rule against the time-zone database, noon of every day of the years it covers (the
// seasons from 2008 on, when the dates were fixed, to the end of summer time in 2019).
TEST_F(FusoHorario, AgreesWithTheSystemTimeZoneDatabase) {
  ASSERT_TRUE(std::filesystem::exists("/usr/share/zoneinfo/America/Sao_Paulo")) << "tzdata is needed";
  struct Estado {
    const char* uf;
    const char* zona;
  } estados[] = {
      {"SP", "America/Sao_Paulo"}, {"RJ", "America/Sao_Paulo"},  {"MG", "America/Sao_Paulo"},
      {"ES", "America/Sao_Paulo"}, {"PR", "America/Sao_Paulo"},  {"SC", "America/Sao_Paulo"},
      {"RS", "America/Sao_Paulo"}, {"GO", "America/Sao_Paulo"},  {"DF", "America/Sao_Paulo"},
      {"MT", "America/Cuiaba"},    {"MS", "America/Campo_Grande"}, {"AM", "America/Manaus"},
      {"RR", "America/Boa_Vista"}, {"RO", "America/Porto_Velho"}, {"AC", "America/Rio_Branco"},
      {"PA", "America/Belem"},     {"AP", "America/Belem"},      {"MA", "America/Fortaleza"},
      {"PI", "America/Fortaleza"}, {"CE", "America/Fortaleza"},  {"RN", "America/Fortaleza"},
      {"PB", "America/Fortaleza"}, {"PE", "America/Recife"},     {"AL", "America/Maceio"},
      {"SE", "America/Maceio"},    {"BA", "America/Bahia"},      {"TO", "America/Araguaina"},
  };
  // Spans where a state's zone left the national rule (first and last day, inclusive).
  struct Excecao {
    const char* uf;
    int de[3], ate[3];
  } excecoes[] = {
      {"AC", {2008, 3, 1}, {2013, 11, 9}},    // Acre kept -04:00 from 2008 to 2013
      {"BA", {2011, 10, 16}, {2012, 2, 25}},  // Bahia had summer time once
      {"TO", {2012, 10, 21}, {2013, 2, 16}},  // so did Tocantins
  };
  const char* antigo = std::getenv("TZ");
  const std::string tzAntigo = antigo ? antigo : "";
  TimeZoneConfGlobal().SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
  int comparados = 0;
  for (const auto& e : estados) {
    setenv("TZ", (std::string(":") + e.zona).c_str(), 1);
    tzset();
    for (TDateTime dia = rtl::EncodeDate(2008, 3, 1); dia <= rtl::EncodeDate(2019, 12, 31); dia += 1) {
      bool excecao = false;
      for (const auto& x : excecoes)
        if (std::string(x.uf) == e.uf && dia >= rtl::EncodeDate(x.de[0], x.de[1], x.de[2]) &&
            dia <= rtl::EncodeDate(x.ate[0], x.ate[1], x.ate[2]))
          excecao = true;
      if (excecao) continue;
      int a, m, d;
      rtl::DecodeDate(dia, a, m, d);
      std::tm utc{};
      utc.tm_year = a - 1900;
      utc.tm_mon = m - 1;
      utc.tm_mday = d;
      utc.tm_hour = 15;  // 10:00 to 13:00 local in every zone, far from the midnight changes
      const std::time_t t = timegm(&utc);
      std::tm local{};
      localtime_r(&t, &local);
      const long off = local.tm_gmtoff;
      const std::string esperado = std::string(off < 0 ? "-" : "+") + NumeroComZeros(std::labs(off) / 3600, 2) +
                                   ":" + NumeroComZeros(std::labs(off) % 3600 / 60, 2);
      ASSERT_EQ(FusoHorarioDaUF(e.uf, dia + 0.5), esperado) << e.uf << " " << a << "-" << m << "-" << d;
      ++comparados;
    }
  }
  if (antigo) setenv("TZ", tzAntigo.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  EXPECT_GT(comparados, 100000);
}

TEST_F(FusoHorario, TimeZoneTextChecks) {
  TTimeZoneConf c;
  c.SetTimeZoneStr("-02:00");
  EXPECT_EQ(c.TimeZoneStr(), "");  // only under tzManual
  c.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  EXPECT_EQ(c.TimeZoneStr(), FusoHorarioDaMaquina());
  c.SetTimeZoneStr("+05:30");
  EXPECT_EQ(c.TimeZoneStr(), "+05:30");
  EXPECT_RAISES(c.SetTimeZoneStr("-3:00"), EROReVIzException, "Tamanho de TimeZone deve ser 6. Ex: -03:00");
  EXPECT_RAISES(c.SetTimeZoneStr("003:00"), EROReVIzException, "Primeiro caractere deve ser \"+,-\". Ex: -03:00");
  EXPECT_RAISES(c.SetTimeZoneStr("-03-00"), EROReVIzException, "Quarto caractere deve ser \":\". Ex: -03:00");
  EXPECT_RAISES(c.SetTimeZoneStr("+15:00"), EROReVIzException, "Hora deve estar entre -11 a +14. Ex: -03:00");
  EXPECT_RAISES(c.SetTimeZoneStr("-xx:00"), EROReVIzException, "Hora deve estar entre -11 a +14. Ex: -03:00");
  EXPECT_RAISES(c.SetTimeZoneStr("-03:60"), EROReVIzException, "Minuto deve estar entre 0 a 59. Ex: -03:00");
  EXPECT_EQ(c.TimeZoneStr(), "+05:30");
  c.SetTimeZoneStr("");
  EXPECT_EQ(c.TimeZoneStr(), FusoHorarioDaMaquina());
  c.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
  EXPECT_EQ(c.TimeZoneStr(), "");
}

}  // namespace
}  // namespace edoc::frame

namespace edoc::frame {
namespace {

using testsupport::HoraDaMaquina;

std::time_t InstanteUTC(int ano, int mes, int dia, int hora, int minuto, int segundo) {
  return static_cast<std::time_t>(
      rtl::DateTimeToUnix(rtl::EncodeDate(ano, mes, dia) + rtl::EncodeTime(hora, minuto, segundo, 0)));
}

// The same instant read on machines in three zones is the same time of the store, by its state or by
// a fixed offset; only the machine's own rule follows the machine.
TEST(HoraDaUF, TheStoresTimeWhateverZoneTheMachineRunsIn) {
  const std::time_t instante = InstanteUTC(2026, 12, 27, 2, 43, 20);
  const TDateTime ce = rtl::EncodeDate(2026, 12, 26) + rtl::EncodeTime(23, 43, 20, 0);
  const TDateTime am = rtl::EncodeDate(2026, 12, 26) + rtl::EncodeTime(22, 43, 20, 0);
  TTimeZoneConf porUF;
  porUF.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
  TTimeZoneConf fixo;
  fixo.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  fixo.SetTimeZoneStr("-05:00");
  TTimeZoneConf daMaquina;
  for (const char* tz : {"UTC", "America/Fortaleza", "America/Manaus"}) {
    SCOPED_TRACE(tz);
    const testsupport::FusoDaMaquina fuso(tz);
    const TDateTime maquina = HoraDaMaquina(instante);
    EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", HoraDaUF("CE", maquina, &porUF)),
              rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", ce));
    EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", HoraDaUF("AM", maquina, &porUF)),
              rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", am));
    EXPECT_EQ(rtl::FormatDateTime("hh:nn:ss", HoraDaUF("AM", maquina, &fixo)), "21:43:20");
    EXPECT_EQ(HoraDaUF("AM", maquina, &daMaquina), maquina);
    EXPECT_EQ(HoraDaUF("CE", 0, &porUF), 0);
    // The present, too: the clock read now agrees with its instant in the state's zone.
    const TDateTime agora = AgoraDaUF("AM", &porUF);
    const TDateTime esperado = rtl::IncHour(rtl::UnixToDateTime(std::time(nullptr)), -4);
    EXPECT_LT(std::abs(rtl::SecondsBetween(agora, esperado)), 3) << rtl::DateTimeToStr(agora);
  }
  // Summer time of the state is its own: São Paulo was at -02:00 in January 2018 on any machine.
  const testsupport::FusoDaMaquina fuso("America/Manaus");
  EXPECT_EQ(rtl::FormatDateTime("hh:nn", HoraDaUF("SP", HoraDaMaquina(InstanteUTC(2018, 1, 15, 12, 0, 0)), &porUF)),
            "10:00");
  EXPECT_EQ(rtl::FormatDateTime("hh:nn", HoraDaUF("SP", HoraDaMaquina(InstanteUTC(2018, 7, 15, 12, 0, 0)), &porUF)),
            "09:00");
}

TEST(HoraDaUF, OffsetTextsAndTheSameInstantInAnotherOffset) {
  struct Caso {
    const char* texto;
    const char* fuso;
  } textos[] = {
      {"2026-12-27T02:43:20-03:00", "-03:00"}, {"2026-12-27T02:43:20+00:00", "+00:00"},
      {" 2026-12-27T02:43:20-04:00 ", "-04:00"}, {"2026-12-27T02:43:20", ""},
      {"2026-12-27T02:43:20Z", ""}, {"2026-12-27T02:43:20-0300", ""},
      {"2026-12-27T02:43:20-03-00", ""}, {"", ""},
  };
  for (const auto& c : textos) EXPECT_EQ(FusoDoTexto(c.texto), c.fuso) << c.texto;

  const TDateTime t = rtl::EncodeDate(2026, 12, 27) + rtl::EncodeTime(0, 30, 0, 0);
  struct Mudanca {
    const char* de;
    const char* para;
    const char* esperado;
  } mudancas[] = {
      {"-03:00", "-04:00", "2026-12-26 23:30:00"}, {"-04:00", "-03:00", "2026-12-27 01:30:00"},
      {"+00:00", "-03:00", "2026-12-26 21:30:00"}, {"-03:00", "+05:30", "2026-12-27 09:00:00"},
      {"-03:00", "-03:00", "2026-12-27 00:30:00"}, {"", "-03:00", "2026-12-27 00:30:00"},
      {"-03:00", "x", "2026-12-27 00:30:00"},
  };
  for (const auto& m : mudancas)
    EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", MudarFuso(t, m.de, m.para)), m.esperado)
        << m.de << " -> " << m.para;
  EXPECT_EQ(MudarFuso(0, "-03:00", "-04:00"), 0);
  long s = 0;
  EXPECT_TRUE(SegundosDoFuso("+05:30", s));
  EXPECT_EQ(s, 19800);
  EXPECT_TRUE(SegundosDoFuso("-03:00", s));
  EXPECT_EQ(s, -10800);
  EXPECT_FALSE(SegundosDoFuso("-3:00", s));
}

}  // namespace
}  // namespace edoc::frame
