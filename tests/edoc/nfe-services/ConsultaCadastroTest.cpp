// The taxpayer register consult over HTTPS to the loopback authority: one identifier per request
// in the priority IE, CNPJ, CPF, each request valid against the official schema, Mato Grosso's
// operation body, the records of the answer, and the answers that are not a registration.
#include "edoc/nfe-services/NFeConsultaCadastro.h"

#include <gtest/gtest.h>

#include "tests/edoc/nfe-services/ConsultasTestSupport.h"
#include "tests/support/Artifacts.h"

namespace edoc::nfe_services {
namespace {

namespace fs = std::filesystem;
using tools::sefazpeer::RegistroCadastro;

// Sends the register consult to the loopback authority and checks both directions: the body and
// identifier the peer received, and the status and records the service parsed from the reply. The
// fixture tests load the book with a status and records, set identifiers or the state on the
// service, and run it. The service object is the same throughout a test, so those settings last
// from one run to the next until they are set again. The final test uses no network and hands
// reply texts straight to the reader.
class ConsultaCadastro : public consultastest::ConsultasFixture {
 protected:
  TNFeConsultaCadastro& Servico() { return c_.WebServices().ConsultaCadastro(); }
};

TEST_F(ConsultaCadastro, OneIdentifierIsSentInThePriorityIeCnpjCpf) {
  // One record answers all four cases, so the reply checks in the loop hold whichever identifier
  // was sent.
  book_->SetCadastro(111, {RegistroCadastro{"111072115110", "11222333000181", "", "PADARIA SÃO JOSÉ LTDA"}});
  struct Caso {
    const char* nome;
    void (*preencher)(TNFeConsultaCadastro&);
    const char* enviado;  // the one identifier element of the request
  } casos[] = {
      {"IE after CNPJ",
       [](TNFeConsultaCadastro& s) {
         s.SetCNPJ("11222333000181");
         s.SetIE("111072115110");
       },
       "<IE>111072115110</IE>"},
      {"formatted CNPJ", [](TNFeConsultaCadastro& s) { s.SetCNPJ("11.222.333/0001-81"); }, "<CNPJ>11222333000181</CNPJ>"},
      {"CPF", [](TNFeConsultaCadastro& s) { s.SetCPF("12345678909"); }, "<CPF>12345678909</CPF>"},
      {"an empty CNPJ keeps the IE",
       [](TNFeConsultaCadastro& s) {
         // An empty CNPJ set afterwards must not wipe the IE, or the request would carry no
         // identifier.
         s.SetIE("111072115110");
         s.SetCNPJ("");
       },
       "<IE>111072115110</IE>"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TNFeConsultaCadastro& s = Servico();
    // The object still holds the previous case's identifiers. Without clearing all three, the IE
    // of the first case could take priority over the CNPJ of the second.
    s.SetIE("");
    s.SetCNPJ("");
    s.SetCPF("");
    caso.preencher(s);
    ASSERT_TRUE(s.Executar()) << s.Msg();
    const auto pedido = book_->Ultimo("CadConsultaCadastro4");
    EXPECT_EQ(pedido.erros, "");
    EXPECT_EQ(pedido.bodyElement, "nfeDadosMsg");
    EXPECT_NE(pedido.data.find(caso.enviado), std::string::npos) << pedido.data;
    int identificadores = 0;
    // Each comparison adds 0 or 1, so the sum is the number of different identifier tags present;
    // an IE sent together with a CNPJ would give 2.
    for (const char* tag : {"<IE>", "<CNPJ>", "<CPF>"}) identificadores += pedido.data.find(tag) != std::string::npos;
    EXPECT_EQ(identificadores, 1) << pedido.data;
    // The register's layout version, whatever the service's.
    EXPECT_NE(pedido.data.find("versao=\"2.00\""), std::string::npos);
    EXPECT_NE(pedido.data.find("<UF>SP</UF>"), std::string::npos);
    EXPECT_EQ(s.cStat(), 111);
    EXPECT_EQ(s.cUF(), 35);
    EXPECT_EQ(s.Msg(), "Consulta cadastro com uma ocorrencia");
    ASSERT_EQ(s.RetConsCad().InfCad.Count(), 1);
    EXPECT_EQ(s.RetConsCad().InfCad.Items(0)->xNome, "PADARIA SÃO JOSÉ LTDA");
    EXPECT_EQ(s.RetConsCad().InfCad.Items(0)->xMun, "SAO PAULO");
    EXPECT_EQ(s.RetConsCad().InfCad.Items(0)->cMun, 3550308);
  }
  // One request per case: none was skipped and none was sent twice.
  EXPECT_EQ(book_->Pedidos("CadConsultaCadastro4"), 4);
}

TEST_F(ConsultaCadastro, MatoGrossoAt400NamesTheOperationInTheBody) {
  book_->SetCadastro(111, {RegistroCadastro{"131234567", "", "", "MERCADO CUIABÁ"}});
  TNFeConsultaCadastro& s = Servico();
  // Lower case has to work like MT, both for finding the address in the list and for choosing the
  // form of the body.
  s.SetUF("mt");
  s.SetIE("131234567");
  ASSERT_TRUE(s.Executar()) << s.Msg();
  const auto pedido = book_->Ultimo("CadConsultaCadastro4");
  EXPECT_EQ(pedido.erros, "");
  // For this state the message sits one level deeper: consultaCadastro holds nfeDadosMsg, which
  // holds ConsCad, and the SOAP action ends in the operation's name.
  EXPECT_EQ(pedido.bodyElement, "consultaCadastro");
  const std::string& env = s.EnvelopeSoap();
  EXPECT_NE(env.find("<consultaCadastro xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4\">"
                     "<nfeDadosMsg><ConsCad "),
            std::string::npos)
      << env;
  EXPECT_EQ(s.SoapAction(), "http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4/consultaCadastro");
  EXPECT_EQ(s.RetConsCad().InfCad.Items(0)->xNome, "MERCADO CUIABÁ");

  // Another state afterwards: the message directly in nfeDadosMsg again.
  s.SetUF("SP");
  ASSERT_TRUE(s.Executar()) << s.Msg();
  // The same object served Mato Grosso just before, so a wrapper left over from that run would
  // show up here.
  EXPECT_EQ(book_->Ultimo("CadConsultaCadastro4").bodyElement, "nfeDadosMsg");
  EXPECT_NE(s.EnvelopeSoap().find("<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4\">"
                                  "<ConsCad "),
            std::string::npos);
}

TEST_F(ConsultaCadastro, SeveralRecordsInOrderAndAnswersThatAreNoRegistration) {
  // 13 digits as some states send them.
  book_->SetCadastro(112, {RegistroCadastro{"111072115110", "11222333000181", "", "PADARIA SÃO JOSÉ LTDA"},
                           RegistroCadastro{"111072115111", "1222333000181", "", "PADARIA FILIAL"}});
  TNFeConsultaCadastro& s = Servico();
  s.SetCNPJ("11222333000181");
  ASSERT_TRUE(s.Executar()) << s.Msg();
  const TRetConsCad& ret = s.RetConsCad();
  ASSERT_EQ(ret.InfCad.Count(), 2);
  EXPECT_EQ(ret.InfCad.Items(0)->CNPJ, "11222333000181");
  // The 13 digits 1222333000181 are filled to 14 with a leading zero.
  EXPECT_EQ(ret.InfCad.Items(1)->CNPJ, "01222333000181");
  EXPECT_EQ(ret.InfCad.Items(1)->xNome, "PADARIA FILIAL");
  EXPECT_EQ(ret.InfCad.Items(1)->dIniAtiv, platform::rtl::EncodeDate(2001, 3, 15));
  // The CNPJ of the answer as a whole equals the padded one of the second record, not the
  // 11222333000181 that was asked for.
  EXPECT_EQ(ret.CNPJ, "01222333000181");
  EXPECT_EQ(s.cStat(), 112);
  // The exchange's files keep the time-stamp prefix.
  bool pedido = false, resposta = false;
  for (const fs::path& p : consultastest::Arquivos(dir_ / "docs")) {
    const std::string nome = p.filename().string();
    // The whole remainder after the 14-character stamp is compared. A test of the ending alone
    // would take a request for a reply, since "-ped-cad.xml" also ends in "-cad.xml".
    if (nome.size() > 14 && nome.substr(14) == "-ped-cad.xml") pedido = true;
    if (nome.size() > 14 && nome.substr(14) == "-cad.xml") {
      resposta = true;
      testsupport::SaveArtifact("edoc_nfe_services_consultas", "cad.xml", testsupport::ReadFile(p));
    }
  }
  EXPECT_TRUE(pedido);
  EXPECT_TRUE(resposta);

  book_->SetCadastro(259, {});
  EXPECT_FALSE(s.Executar());
  EXPECT_EQ(s.cStat(), 259);
  EXPECT_EQ(s.Msg(), "Rejeicao: CNPJ da consulta nao cadastrado como contribuinte na UF");
  // The two records of the earlier answer must be gone. A refusal leaves a single blank one, so
  // callers cannot take a count of one as a taxpayer found.
  ASSERT_EQ(s.RetConsCad().InfCad.Count(), 1);
  EXPECT_EQ(s.RetConsCad().InfCad.Items(0)->CNPJ, "");
}

// The infCons element decides whether a text counts as read: a cStat directly under the root is
// not enough. With infCons but no taxpayer record, reading succeeds and leaves one item. Text that
// is not XML makes LerXML return false instead of raising.
TEST(RetConsCad, AnAnswerWithoutInfConsIsNotRead) {
  struct Caso {
    const char* texto;
    bool lido;
    int itens;
  } casos[] = {
      {"<retConsCad versao=\"2.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><cStat>111</cStat></retConsCad>",
       false, 0},
      {"<retConsCad versao=\"2.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infCons><cStat>111</cStat>"
       "</infCons></retConsCad>",
       true, 1},
      {"não é XML", false, 0},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.texto);
    TRetConsCad ret;
    ret.Leitor().Arquivo = caso.texto;
    EXPECT_EQ(ret.LerXML(), caso.lido);
    EXPECT_EQ(ret.InfCad.Count(), caso.itens);
  }
}

}  // namespace
}  // namespace edoc::nfe_services
