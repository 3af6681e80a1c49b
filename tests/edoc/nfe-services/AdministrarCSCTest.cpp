// The NFC-e security codes administered over HTTPS at the loopback authority: consult, new code
// and revocation, the requests checked by their element names and order, the answers that are
// refusals, and no code in any file or log line the exchange leaves behind.
#include "edoc/nfe-services/NFeAdministrarCSC.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/edoc/nfe-services/ConsultasTestSupport.h"
#include "tests/support/Artifacts.h"

namespace edoc::nfe_services {
namespace {

namespace fs = std::filesystem;
using frame::TdfIndOperacao;

// Runs the three CSC operations against the loopback authority and compares each parsed reply with
// the codes its book then holds. The fixture seeds two codes and writes the component's log beside
// the saved exchanges, so one scan of the folder covers both. Servico returns the same service
// object on every call within a test, so what one operation sets is still there for the next. The
// last test contacts no authority: it feeds the request builder, the masking function and the
// reply reader directly.
const char* kCodigo1 = "A1B2C3D4E5F6G7H8";
const char* kCodigo2 = "Z9Y8X7W6V5U4T3S2";

class AdministrarCSC : public consultastest::ConsultasFixture {
 protected:
  AdministrarCSC() {
    book_->SetCodigosCSC({{1, kCodigo1}, {2, kCodigo2}});
    // Each message is appended as it arrives, so a code passed to the log would land in log.txt,
    // where NenhumArquivoTemCodigo would find it.
    c_.OnGerarLog = [this](const std::string& msg, bool&) {
      std::ofstream(dir_ / "docs" / "log.txt", std::ios::app) << msg << "\n";
    };
  }

  // Sets only the root and the operation. idCsc and codigoCsc keep their earlier values, so a
  // caller that needs them assigns them after this call.
  TAdministrarCSCNFCe& Servico(TdfIndOperacao op) {
    TAdministrarCSCNFCe& s = c_.WebServices().AdministrarCSCNFCe();
    s.RaizCNPJ = "11222333";
    s.indOP = op;
    return s;
  }

  // Every file under the test's folder, the log included, read whole.
  void NenhumArquivoTemCodigo() {
    int arquivos = 0;
    for (const fs::path& p : consultastest::Arquivos(dir_.Path())) {
      const std::string texto = testsupport::ReadFile(p);
      for (const char* codigo : {kCodigo1, kCodigo2, "NOVOCSC000000003"})
        EXPECT_EQ(texto.find(codigo), std::string::npos) << p << " holds " << codigo;
      ++arquivos;
    }
    // An empty folder would otherwise pass, because the loop would have checked nothing.
    EXPECT_GT(arquivos, 0);
  }
};

TEST_F(AdministrarCSC, ConsultNewCodeAndRevocation) {
  TAdministrarCSCNFCe& s = Servico(TdfIndOperacao::ioConsultaCSC);
  ASSERT_TRUE(s.Executar()) << s.Msg();
  auto pedido = book_->Ultimo("CscNFCe");
  EXPECT_EQ(pedido.erros, "");
  EXPECT_EQ(pedido.data.find("dadosCsc"), std::string::npos) << pedido.data;
  EXPECT_NE(pedido.data.find("<tpAmb>2</tpAmb><indOp>1</indOp><raizCNPJ>11222333</raizCNPJ>"), std::string::npos);
  EXPECT_EQ(s.SoapAction(), "http://www.portalfiscal.inf.br/nfe/wsdl/CscNFCe/admCscNFCe");
  const TRetAdmCSCNFCe& ret = s.retAdmCSCNFCe();
  EXPECT_EQ(ret.cStat, 150);
  EXPECT_EQ(ret.indOP, TdfIndOperacao::ioConsultaCSC);
  ASSERT_EQ(ret.dadosCsc.Count(), 2);
  EXPECT_EQ(ret.dadosCsc.Items(0)->idCsc, 1);
  EXPECT_EQ(ret.dadosCsc.Items(0)->codigoCsc, kCodigo1);
  EXPECT_EQ(ret.dadosCsc.Items(1)->idCsc, 2);
  EXPECT_EQ(ret.dadosCsc.Items(1)->codigoCsc, kCodigo2);

  // The returned reference can be dropped because s already refers to the same object.
  Servico(TdfIndOperacao::ioRevogaCSC);
  s.idCsc = 2;
  s.codigoCsc = kCodigo2;
  ASSERT_TRUE(s.Executar()) << s.Msg();
  pedido = book_->Ultimo("CscNFCe");
  EXPECT_EQ(pedido.erros, "");
  // The number 2 must go out padded to six digits, as 000002.
  EXPECT_NE(pedido.data.find("<dadosCsc><idCsc>000002</idCsc><codigoCsc>" + std::string(kCodigo2) + "</codigoCsc>"),
            std::string::npos)
      << pedido.data;
  EXPECT_EQ(s.retAdmCSCNFCe().cStat, 152);
  EXPECT_EQ(book_->CodigosCSC().count(2), 0u);

  Servico(TdfIndOperacao::ioNovoCSC);
  ASSERT_TRUE(s.Executar()) << s.Msg();
  EXPECT_EQ(book_->Ultimo("CscNFCe").erros, "");
  EXPECT_EQ(s.retAdmCSCNFCe().cStat, 151);
  // Code 2 was revoked above, so code 1 and the new one make two records again, with the new one
  // second.
  ASSERT_EQ(s.retAdmCSCNFCe().dadosCsc.Count(), 2);
  EXPECT_EQ(s.retAdmCSCNFCe().dadosCsc.Items(1)->codigoCsc, "NOVOCSC000000003");

  // Exchanges saved with their time-stamp prefix, the codes masked.
  int pedidos = 0, respostas = 0;
  for (const fs::path& p : consultastest::Arquivos(dir_ / "docs")) {
    const std::string nome = p.filename().string();
    // The size check keeps substr from throwing on a name shorter than the 14 characters of the
    // stamp.
    if (nome.size() > 14 && nome.substr(14) == "-ped-csc.xml") ++pedidos;
    if (nome.size() > 14 && nome.substr(14) == "-csc.xml") ++respostas;
  }
  EXPECT_GE(pedidos, 1);
  EXPECT_GE(respostas, 1);
  EXPECT_TRUE(fs::exists(dir_ / "docs" / "log.txt"));
  NenhumArquivoTemCodigo();
}

TEST_F(AdministrarCSC, RefusalsAndRepliesThatAreNoSuccess) {
  struct Caso {
    const char* nome;
    int forcado;  // forced answer (0: carried out)
    TdfIndOperacao op;
    const char* codigo;
    int cStat;
    bool sucesso;
  } casos[] = {
      {"three codes asked", 153, TdfIndOperacao::ioNovoCSC, "", 153, true},
      {"CNPJ refused", 149, TdfIndOperacao::ioConsultaCSC, "", 149, false},
      {"wrong code revoked", 0, TdfIndOperacao::ioRevogaCSC, "0000000000000000", 154, false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // With 0 the book handles the request itself, so the third case gets its 154 from the code
    // that does not match the one stored under number 1.
    if (caso.forcado) book_->ForcarCSC(caso.forcado, "Rejeicao: codigo " + std::to_string(caso.forcado));
    TAdministrarCSCNFCe& s = Servico(caso.op);
    s.idCsc = 1;
    s.codigoCsc = caso.codigo;
    // 153 counts as success although no code is added; 149 and 154 make Executar return false.
    EXPECT_EQ(s.Executar(), caso.sucesso);
    EXPECT_EQ(s.retAdmCSCNFCe().cStat, caso.cStat);
    EXPECT_EQ(s.Msg(), s.retAdmCSCNFCe().xMotivo);
  }
  EXPECT_EQ(book_->CodigosCSC().size(), 2u);
  NenhumArquivoTemCodigo();
}

TEST(TAdmCSCNFCe, ARootOfAnotherLengthIsAnAlertAndCodesAreMasked) {
  TAdmCSCNFCe adm;
  adm.Versao = "1.00";
  // Seven digits, one short of a full root such as 11222333.
  adm.raizCNPJ = "1122233";
  EXPECT_FALSE(adm.GerarXML());
  EXPECT_FALSE(adm.Gerador().ListaDeAlertas.empty());

  EXPECT_EQ(SemCodigosCSC("<a><codigoCsc>SEGREDO</codigoCsc><ns2:codigoCsc>X</ns2:codigoCsc></a>"),
            "<a><codigoCsc>****</codigoCsc><ns2:codigoCsc>****</ns2:codigoCsc></a>");
  EXPECT_EQ(SemCodigosCSC("&lt;codigoCsc&gt;SEGREDO&lt;/codigoCsc&gt;"), "&lt;codigoCsc&gt;****&lt;/codigoCsc&gt;");

  TRetAdmCSCNFCe ret;
  ret.Leitor().Arquivo =
      "<retAdmCscNFCe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><indOp>1</indOp>"
      "<cStat>150</cStat><xMotivo>ok</xMotivo></retAdmCscNFCe>";
  ASSERT_TRUE(ret.LerXml());
  // The reply has no dadosCsc group, yet one record with number 0 is left, so a count of one does
  // not prove that a code came back.
  ASSERT_EQ(ret.dadosCsc.Count(), 1);
  EXPECT_EQ(ret.dadosCsc.Items(0)->idCsc, 0);
}

}  // namespace
}  // namespace edoc::nfe_services
