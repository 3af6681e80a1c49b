// Services list: look-ups across states, models and environments of the built-in list, its
// redirections to the shared authorisers and the receipt addresses, and the look-up rules on a
// small list (versions, plain keys, circular and missing redirections).
#include "edoc/nfe-services/DUZaZIvServicos.h"

#include <gtest/gtest.h>

#include "edoc/frame/EROReVIzException.h"
#include "platform/rtl/StrUtils.h"
#include "tests/support/Raises.h"

namespace edoc::nfe_services {
namespace {

using frame::EROReVIzException;
using frame::TdfTipoAmbiente;
// Checks how a service address is found from model, state, environment, service and version, first
// in the built-in list and then in a small one made for the rules. A look-up forms a section name
// such as NFe_SP_P, prefers a key whose version is not above the one asked, and follows the
// section's Usar entry when the section itself has no match. The version is both input and output
// and can come back lowered, so it must be set again before the next look-up. The built-in list is
// loaded once and shared, while the small one is rebuilt for each test.
constexpr auto P = TdfTipoAmbiente::taProducao;
constexpr auto H = TdfTipoAmbiente::taHomologacao;

// Splits at each LF and drops a CR before it, so "a\r\n\r\nb" gives "a", an empty line and "b". A
// closing line break adds no extra line, and a last line without one is kept.
std::vector<std::string> Linhas(std::string_view texto) {
  std::vector<std::string> r;
  std::string linha;
  for (char c : texto) {
    if (c == '\n') {
      if (!linha.empty() && linha.back() == '\r') linha.pop_back();
      r.push_back(linha);
      linha.clear();
    } else {
      linha += c;
    }
  }
  if (!linha.empty()) r.push_back(linha);
  return r;
}

// The list is parsed on the first call and then reused. It is handed out as const, so no test can
// change it for the others.
const TListaServicos& Interna() {
  static const TListaServicos lista = [] {
    TListaServicos l;
    l.Carregar(Linhas(TextoServicosInterno()));
    return l;
  }();
  return lista;
}

// versao is a reference because the look-up writes the version it found there, so callers need a
// variable of their own. The namespace and action are dropped.
std::string Url(const TListaServicos& l, const std::string& modelo, const std::string& uf, TdfTipoAmbiente amb,
                const std::string& servico, double& versao) {
  std::string url, ns, acao;
  l.LerServicoDeParams(modelo, uf, amb, servico, versao, url, ns, acao);
  return url;
}

// The 26 states and the Federal District.
const char* const kUFs[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                            "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

TEST(DUZaZIvServicos, BuiltInTextIsAsciiIniWithCrLf) {
  const std::string_view t = TextoServicosInterno();
  ASSERT_FALSE(t.empty());
  // The bytes are read as unsigned because, where char is signed, a byte of 0x80 or more would be
  // negative and pass the comparison.
  for (unsigned char c : t) ASSERT_LT(c, 0x80);
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] == '\n') {
      // The test for i > 0 comes first so that an LF at the very start fails the check instead of
      // reading before the text.
      ASSERT_TRUE(i > 0 && t[i - 1] == '\r') << "at " << i;
    }
  std::vector<std::string> secoes;
  Interna().Ini().ReadSections(secoes);
  // The count is exact, so adding or removing a section in the built-in list means changing it
  // here too.
  EXPECT_EQ(secoes.size(), 127u);
}

TEST(DUZaZIvServicos, AddressesOfTheStatesTheirAuthorisersAndTheReceipt) {
  struct Caso {
    std::string modelo, uf;
    TdfTipoAmbiente amb;
    std::string servico;
    double versao;
    std::string url;
    double versaoFinal;
  } casos[] = {
      // redirected to the shared authorisers
      {"NFe", "AC", P, "NfeStatusServico", 4, "https://nfe.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx", 4},
      {"NFe", "RJ", H, "NfeAutorizacao", 4, "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx", 4},
      {"NFe", "MA", P, "NfeAutorizacao", 4, "https://www.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx", 4},
      {"NFCe", "BA", H, "NfeAutorizacao", 4, "https://nfce-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx", 4},
      // served by their own authoriser
      {"NFe", "SP", H, "NfeAutorizacao", 4, "https://homologacao.nfe.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx", 4},
      {"NFCe", "SP", P, "NfeAutorizacao", 4, "https://nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx", 4},
      {"NFCe", "MG", H, "NfeStatusServico", 4, "https://hnfce.fazenda.mg.gov.br/nfce/services/NFeStatusServico4", 4},
      // "NFe" and "Nfe" spellings are one service
      {"NFCe", "SP", H, "NfeRetAutorizacao", 4, "https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeRetAutorizacao4.asmx", 4},
      // contingency and national authorisers
      {"NFe", "SVC-RS", P, "NfeAutorizacao", 4, "https://nfe.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx", 4},
      {"NFe", "SVC-AN", H, "NfeStatusServico", 4, "https://hom.sefazvirtual.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx", 4},
      {"NFe", "AN", P, "NFeDistribuicaoDFe", 1.01, "https://www1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx", 1.01},
      {"NFe", "AN", P, "RecepcaoEvento", 4, "https://www.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx", 4},
      // receipt addresses: the redirected section's own keys come first
      {"NFCe", "AC", P, "URL-QRCode", 2, "http://www.sefaznet.ac.gov.br/nfce/qrcode", 2},
      {"NFCe", "SP", H, "URL-QRCode", 2, "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode", 2},
      {"NFCe", "SP", P, "URL-ConsultaNFCe", 1, "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica", 1},
      {"NFCe", "PR", P, "URL-ConsultaNFCe", 2, "http://www.fazenda.pr.gov.br/nfce/consulta", 2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.modelo + "_" + c.uf + " " + c.servico);
    // The table row is const and the look-up writes to its version argument, hence the copy.
    double versao = c.versao;
    EXPECT_EQ(Url(Interna(), c.modelo, c.uf, c.amb, c.servico, versao), c.url);
    EXPECT_DOUBLE_EQ(versao, c.versaoFinal);
  }
}

TEST(DUZaZIvServicos, EveryStateHasBothModelsInBothEnvironments) {
  for (const char* uf : kUFs) {
    for (TdfTipoAmbiente amb : {P, H}) {
      for (const std::string modelo : {"NFe", "NFCe"}) {
        SCOPED_TRACE(modelo + "_" + uf + (amb == P ? "_P" : "_H"));
        for (const std::string servico : {"NfeAutorizacao", "NFeRetAutorizacao", "NfeStatusServico",
                                          "NfeConsultaProtocolo", "NfeInutilizacao", "RecepcaoEvento"}) {
          // Starts again at 4 for each service, since an earlier look-up may have lowered it and
          // would then narrow the next one.
          double versao = 4;
          const std::string url = Url(Interna(), modelo, uf, amb, servico, versao);
          EXPECT_TRUE(platform::rtl::StartsStr("https://", url)) << servico << ": " << url;
          // Production and homologation never share an authorisation address.
          if (servico == "NfeAutorizacao") {
            double outra = 4;
            EXPECT_NE(url, Url(Interna(), modelo, uf, amb == P ? H : P, servico, outra));
          }
        }
        if (modelo == "NFCe") {
          for (const std::string servico : {"URL-QRCode", "URL-ConsultaNFCe"}) {
            // Version 0 matches no versioned key, so that round passes only if a plain key exists
            // in the section or in one it redirects to. Versions 1 and 2 may find either kind.
            for (double v : {0.0, 1.0, 2.0}) {
              double versao = v;
              EXPECT_FALSE(Url(Interna(), modelo, uf, amb, servico, versao).empty()) << servico << " " << v;
            }
          }
        }
      }
    }
  }
}

TEST(DUZaZIvServicos, NamespacesAndActionsComeFromTheSectionsNamed) {
  double versao = 4;
  std::string url, ns, acao;
  Interna().LerServicoDeParams("NFe", "BA", P, "NfeConsultaCadastro", versao, url, ns, acao);
  EXPECT_EQ(url, "https://nfe.sefaz.ba.gov.br/webservices/CadConsultaCadastro4/CadConsultaCadastro4.asmx");
  EXPECT_EQ(acao, "http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4/consultaCadastro");
  EXPECT_EQ(ns, "");
  versao = 4;
  Interna().LerServicoDeParams("NFe", "PR", P, "NfeConsultaCadastro", versao, url, ns, acao);
  // acao still held Bahia's action before this call, so the empty result shows that the look-up
  // clears an output it has no value for.
  EXPECT_EQ(acao, "");
}

TEST(DUZaZIvServicos, FailuresNameTheSectionAndTheList) {
  double versao = 4;
  std::string url, ns, acao;
  // SVC-RS has a section for NFe but none for NFCe, so the section itself is reported. In the next
  // case the section exists and only the service's key is missing, which gives a different
  // message.
  EXPECT_RAISES(Interna().LerServicoDeParams("NFCe", "SVC-RS", P, "NfeAutorizacao", versao, url, ns, acao),
                EROReVIzException, "Sessão \"NFCe_SVC-RS_P\", não encontrada no arquivo \"DUZaZIvServicos\"");
  EXPECT_RAISES(Interna().LerServicoDeParams("NFCe", "SP", P, "AdministrarCSCNFCe", versao, url, ns, acao),
                EROReVIzException,
                "URL para o serviço \"AdministrarCSCNFCe\" não encontrada na sessão \"NFCe_SP_P\" no arquivo "
                "\"DUZaZIvServicos\"");
  // An empty model or state gets its own message instead of a report about a section with a gap in
  // its name.
  EXPECT_RAISES(Interna().LerServicoDeParams("", "SP", P, "NfeAutorizacao", versao, url, ns, acao),
                EROReVIzException, "ModeloDFe não pode ser vazio");
  EXPECT_RAISES(Interna().LerServicoDeParams("NFe", "", P, "NfeAutorizacao", versao, url, ns, acao),
                EROReVIzException, "UF não pode ser vazia");
}

// A small list with one section per rule. XX holds two versions of a service, and YY mixes plain
// and versioned keys in differing case. A and B redirect to each other, C has neither the service
// nor a redirection, and D redirects to a section that does not exist. The name given to the
// constructor is the one the error messages quote.
class ListaPequena : public ::testing::Test {
 protected:
  ListaPequena() : lista("MeusServicos") {
    lista.Carregar({"; comment", "[NFe_XX_P]", "NfeStatusServico_3.10=url310", "NfeStatusServico_2.00=url200",
                    "", "[nfe_yy_p]", "URL-ConsultaNFCe=sem versao", "url-consultanfce_2.00=com 2.00",
                    "NfeStatusServico=plain", "NfeConsultaCadastro_3.1=um decimal", "[NFe_A_P]", "Usar=NFe_B_P",
                    "[NFe_B_P]", "Outro_4.00=x", "Usar=NFe_A_P", "[NFe_C_P]", "Outro_4.00=x", "[NFe_D_P]",
                    "Usar=NFe_ZZ_P"});
  }
  std::string Buscar(const std::string& uf, const std::string& servico, double& versao,
                     const TVersaoSchemaServico& schema = {}) {
    std::string url, ns, acao;
    lista.LerServicoDeParams("NFe", uf, P, servico, versao, url, ns, acao, schema);
    return url;
  }
  TListaServicos lista;
};

TEST_F(ListaPequena, VersionRules) {
  double v = 4;
  // Both keys lie below 4, and the higher one, 3.10, wins. versao then changes from 4 to 3.1.
  EXPECT_EQ(Buscar("XX", "NfeStatusServico", v), "url310");
  EXPECT_DOUBLE_EQ(v, 3.1);
  v = 4;
  // The function's result replaces the version reported, while the address still comes from the
  // 3.10 key.
  EXPECT_EQ(Buscar("XX", "NfeStatusServico", v, [](const std::string&, double) { return 4.0; }), "url310");
  EXPECT_DOUBLE_EQ(v, 4);
  v = 2.5;
  // 3.10 is above the 2.5 asked, so the look-up falls to 2.00.
  EXPECT_EQ(Buscar("XX", "NfeStatusServico", v), "url200");
  EXPECT_DOUBLE_EQ(v, 2);
  // Version 0 never matches a versioned key: the plain key, and the asked version stays.
  v = 0;
  EXPECT_EQ(Buscar("YY", "NfeStatusServico", v), "plain");
  EXPECT_DOUBLE_EQ(v, 0);
  v = 2;
  // The versioned key wins although the plain one stands before it, and it is found despite its
  // lower-case spelling.
  EXPECT_EQ(Buscar("YY", "URL-ConsultaNFCe", v), "com 2.00");
  v = 1.5;
  // 2.00 is above 1.5, which leaves the plain key. That key names no version, so 1.5 stays as
  // asked.
  EXPECT_EQ(Buscar("YY", "URL-ConsultaNFCe", v), "sem versao");
  EXPECT_DOUBLE_EQ(v, 1.5);
  v = 4;
  // A key written with one decimal, _3.1, is recognised just like _3.10.
  EXPECT_EQ(Buscar("YY", "NfeConsultaCadastro", v), "um decimal");
  EXPECT_DOUBLE_EQ(v, 3.1);
}

TEST_F(ListaPequena, RedirectionFailures) {
  double v = 4;
  // The path runs from A to B and back to A. The message names NFe_A_P, where the look-up began
  // and where it returns.
  EXPECT_RAISES(Buscar("A", "NfeStatusServico", v), EROReVIzException,
                "Redirecionamento circular detectado: Sessão \"NFe_A_P\" no arquivo \"MeusServicos\"");
  EXPECT_RAISES(Buscar("C", "NfeStatusServico", v), EROReVIzException,
                "URL para o serviço \"NfeStatusServico\" não encontrada na sessão \"NFe_C_P\" no arquivo "
                "\"MeusServicos\"");
  // The message names the missing target of the redirection, NFe_ZZ_P, not the section of the
  // state asked for. In the next case the state's own section is the missing one.
  EXPECT_RAISES(Buscar("D", "NfeStatusServico", v), EROReVIzException,
                "Sessão \"NFe_ZZ_P\", não encontrada no arquivo \"MeusServicos\"");
  EXPECT_RAISES(Buscar("QQ", "NfeStatusServico", v), EROReVIzException,
                "Sessão \"NFe_QQ_P\", não encontrada no arquivo \"MeusServicos\"");
}

}  // namespace
}  // namespace edoc::nfe_services
