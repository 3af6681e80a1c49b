// Faults of the service and of the connection raise, with the status where the sequence leaves it.
#include "tests/farmpop/FarmpopTeste.h"
#include "tests/support/TestPki.h"

namespace farmpoptest {
namespace {

using farmpop::TStatusFarmPop;
using tools::farmpoppeer::Roteiro;

class Falhas : public FarmpopTeste {
 protected:
  // The message of what the pre-request and then the confirmation raise against this peer, each
  // answered with the scripted failure.
  std::pair<std::string, std::string> Erros(const Roteiro& roteiro) {
    Preenche();
    TresMedicamentos();
    peer->Roteiriza("executarSolicitacao", roteiro);
    peer->Roteiriza("confirmarAutorizacao", roteiro);
    std::pair<std::string, std::string> r;
    try {
      fp.PreSoliticao();
    } catch (const std::exception& e) {
      r.first = e.what();
    }
    EXPECT_EQ(fp.Status(), TStatusFarmPop::stPre);
    fp.CdsTmpProd.First();
    fp.CdsTmpProd.Edit();
    fp.CdsTmpProd.FieldByName("QtAutorizada").SetAsFloat(1);
    fp.CdsTmpProd.Post();
    try {
      fp.ConfirmaPreAutoriza();
    } catch (const std::exception& e) {
      r.second = e.what();
    }
    EXPECT_EQ(fp.Status(), TStatusFarmPop::stIdle);
    EXPECT_EQ(estados, (std::vector<TStatusFarmPop>{TStatusFarmPop::stPre, TStatusFarmPop::stConfirmaAut,
                                                    TStatusFarmPop::stIdle}));
    // Nothing of a failed answer reaches the rows.
    EXPECT_EQ(Linha("7891000000024"), "0 0,00 0,00");
    return r;
  }
};

TEST_F(Falhas, FalhaSoapRaisesComOTextoDoServico) {
  const auto [pre, conf] = Erros({Roteiro::Tipo::Falha, "", "Usuario bloqueado"});
  EXPECT_EQ(pre, "Falha do serviço Farmácia Popular: Usuario bloqueado (soapenv:Server)");
  EXPECT_EQ(conf, pre);
}

TEST_F(Falhas, Http500SemEnvelopeRaisesOErroHttp) {
  const auto [pre, conf] = Erros({Roteiro::Tipo::Http500, "", ""});
  EXPECT_NE(pre.find("Erro HTTP 500"), std::string::npos) << pre;
  EXPECT_NE(conf.find("Erro HTTP 500"), std::string::npos) << conf;
}

TEST_F(Falhas, ServicoQueNaoRespondeEsgotaOTempo) {
  fp.TimeOut = 1000;
  const auto [pre, conf] = Erros({Roteiro::Tipo::Trava, "", ""});
  EXPECT_NE(pre.find("Tempo de espera esgotado (1000 ms)"), std::string::npos) << pre;
  peer.reset();  // the held answer is let go
}

TEST_F(Falhas, RespostaIlegivelNaoMudaNada) {
  Preenche();
  TresMedicamentos();
  // A reply whose figures cannot be read changes nothing.
  peer->Roteiriza("executarSolicitacao",
                  {Roteiro::Tipo::Resposta,
                   "<arrMedicamentoDTO>" +
                       tools::farmpoppeer::MedicamentoAutorizado("7891000000017", "2,5", "1", "1") +
                       "</arrMedicamentoDTO><inAutorizacaoSolicitacao>00S</inAutorizacaoSolicitacao>",
                   ""});
  try {
    fp.PreSoliticao();
    ADD_FAILURE() << "no exception";
  } catch (const farmpop::EFarmpopErro& e) {
    EXPECT_STREQ(e.what(), "Resposta do serviço Farmácia Popular com valor inválido em qtAutorizada: '2,5'");
  }
  EXPECT_EQ(Linha("7891000000017"), "0 0,00 0,00");
  EXPECT_EQ(fp.CodRetPre, "");
}

// The server is checked against the configured CA file, chain and host name.
TEST_F(Falhas, ServidorDeOutraAutoridadeOuOutroNomeERecusado) {
  const auto& pki = testsupport::TestPki::Get();
  struct Caso {
    const char* nome;
    std::string cert, key;
  };
  for (const Caso& c : {Caso{"outra CA", pki.otherServerCert, pki.otherServerKey},
                        Caso{"outro nome", pki.wrongNameCert, pki.wrongNameKey}}) {
    SCOPED_TRACE(c.nome);
    auto outro = NovoPeer(c.cert, c.key);
    fp.Porta = outro->Port();
    fp.CdsTmpProd.EmptyDataSet();
    estados.clear();
    Preenche();
    TresMedicamentos();
    try {
      fp.PreSoliticao();
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("Certificado do servidor não verificado"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(outro->Requisicoes().empty());
  }
}

// The homologation endpoint: its host and path.
TEST_F(Falhas, HomologacaoUsaSeuEnderecoECaminho) {
  Preenche();
  TresMedicamentos();
  fp.Homologacao = true;
  fp.PreSoliticao();
  const auto req = Requisicoes();
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(req[0].caminho, "/farmaciahomologa/services/ServicoSolicitacaoWS");
  fp.HostHomologacao = "";
  EXPECT_THROW(fp.PreSoliticao(), farmpop::EFarmpopErro);
}

}  // namespace
}  // namespace farmpoptest
