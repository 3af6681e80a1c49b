// The NF-e web services against the loopback tax authority over HTTPS with client certificates:
// an NFC-e authorised and its nfeProc saved, checked by schema and xmlsec1; every outcome of the
// status, authorisation and consult services classified; a time-out answered by a consult and
// never by a second send; a rejected lot never a success, whatever the log handler does; the
// saved request bodies valid against the official request schemas; saved names safe.
#include "edoc/nfe-services/NFeWebServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/rtl/StrUtils.h"
#include "tests/edoc/nfe-services/VendaDeTeste.h"
#include "tests/support/Artifacts.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"
#include "tools/sefaz-peer/NFeServicesPeer.h"

namespace edoc::nfe_services {
namespace {

namespace fs = std::filesystem;
using tools::sefazpeer::NFeOutcome;

// Drives the component through whole exchanges with a local authority and checks the results, the
// files left behind and the calls the authority counted. The fixture starts the authority, points
// the component at it and shares the scenarios with it, so a test can change the next answer. A
// typical test adds a sale with NovaVenda, signs it, ties an outcome to its key, and then calls
// Enviar or Consultar. Signing comes before the scenario because the scenario is looked up by the
// document's key. Saved files are found with Salvos and checked with Xmllint against the schemas
// under this folder.
const std::string kSchemas = std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4/";

// Returns an empty text for a valid file and the tool's messages otherwise, so that a comparison
// with "" prints the schema errors when it fails.
std::string Xmllint(const std::string& schema, const fs::path& arquivo) {
  const auto r = testsupport::RunProgram({"xmllint", "--noout", "--schema", kSchemas + schema, arquivo.string()});
  return r.status == 0 ? std::string() : r.output;
}

// googletest builds a new fixture for each test, so the authority, its counters, the folder and
// the component start fresh and no test depends on another.
class WebServicesNFe : public ::testing::Test {
 protected:
  WebServicesNFe() {
    const auto& pki = testsupport::TestPki::Get();
    tools::sefazpeer::PeerOptions o;
    o.certFile = pki.serverCert;
    o.keyFile = pki.serverKey;
    o.caFile = pki.caCert;
    peer_ = std::make_unique<tools::sefazpeer::TaxAuthorityPeer>(o);
    // The services are added before the server starts. The scenarios are shared, not copied, so
    // changes made later by a test reach the running server.
    tools::sefazpeer::AddNFeServices(*peer_, cenarios_);
    peer_->Start();
    // The address needs the port, which is read after Start, so the services file can only be
    // written at this point.
    testsupport::WriteFile(dir_ / "servicos.ini",
                           nfeservicostest::ServicosDoPar("https://127.0.0.1:" + std::to_string(peer_->Port()) + "/ws/"));
    nfeservicostest::ConfigurarComponente(c_, pasta().string(), (dir_ / "servicos.ini").string());
    // The handler records each message and answers through tratado whether the failure counts as
    // handled: false lets the exception reach the caller, true makes Enviar return false instead.
    c_.OnGerarLog = [this](const std::string& m, bool& tratado) {
      log_.push_back(m);
      tratado = tratar_;
    };
  }

  fs::path pasta() const { return dir_ / "docs"; }

  // The sale joins the component's list, so the next Enviar sends it with whatever is already
  // there. The reference lives only as long as the list keeps the document: clearing the list, or
  // a consult by key, ends it.
  NotaFiscal& NovaVenda(int nNF) {
    NotaFiscal* n = c_.NotasFiscais().Add();
    nfeservicostest::VendaNFCe(n->NFe(), nNF);
    return *n;
  }

  // Saved exchange files (not the documents' folders) ending with the suffix.
  std::vector<fs::path> Salvos(const std::string& sufixo) const {
    std::vector<fs::path> r;
    // The walk does not enter subfolders, which keeps the documents saved under "NFCe" out of the
    // result.
    for (const auto& e : fs::directory_iterator(pasta()))
      if (e.is_regular_file() && platform::rtl::EndsStr(sufixo, e.path().filename().string())) r.push_back(e.path());
    // Directory order is unspecified; sorting makes the first element the same on each run.
    std::sort(r.begin(), r.end());
    return r;
  }

  // Declared first and so destroyed last, after the server and the component that use files in it.
  testsupport::TempDir dir_;
  std::shared_ptr<tools::sefazpeer::NFeScenarios> cenarios_ = std::make_shared<tools::sefazpeer::NFeScenarios>();
  std::unique_ptr<tools::sefazpeer::TaxAuthorityPeer> peer_;
  TDUZaZIv c_;
  std::vector<std::string> log_;
  // What the log handler answers. Tests that expect an exception leave it false.
  bool tratar_ = false;
};

TEST_F(WebServicesNFe, AnNFCeIsAuthorisedAndItsNfeProcSavedValidAndVerified) {
  NotaFiscal& n = NovaVenda(101);
  ASSERT_TRUE(c_.Enviar("1", false, true));
  TNFeRecepcao& env = c_.WebServices().Enviar();
  EXPECT_EQ(env.cStat(), 100);
  EXPECT_EQ(env.Protocolo().size(), 15u);
  EXPECT_TRUE(n.Confirmada());
  EXPECT_EQ(n.NFe().procNFe.nProt, env.Protocolo());
  // The digest in the protocol must equal the one in the signature, which ties the authorisation
  // to this exact document.
  EXPECT_EQ(n.NFe().procNFe.digVal, n.NFe().signature.DigestValue);
  EXPECT_EQ(c_.Status(), TStatusDUZaZIv::stIdle);

  const fs::path arquivo = pasta() / "NFCe" / (n.NumID() + "-nfe.xml");
  ASSERT_TRUE(fs::exists(arquivo));
  const std::string salvo = testsupport::ReadFile(arquivo);
  testsupport::SaveArtifact("nfe_webservices", n.NumID() + "-nfe.xml", salvo);
  EXPECT_NE(salvo.find("<nfeProc"), std::string::npos);
  EXPECT_NE(salvo.find("<nProt>" + env.Protocolo() + "</nProt>"), std::string::npos);
  EXPECT_EQ(Xmllint("procNFe_v4.00.xsd", arquivo), "");
  // The signature refers to infNFe by its Id, and without a DTD the tool must be told that this
  // attribute is an identifier. With --insecure the certificate chain is not checked, only the
  // signature and the digest.
  const auto xmlsec = testsupport::RunProgram({"xmlsec1", "--verify", "--insecure", "--id-attr:Id",
                                               "http://www.portalfiscal.inf.br/nfe:infNFe", arquivo.string()});
  EXPECT_EQ(xmlsec.status, 0) << xmlsec.output;

  // The lot and the answer were saved under the lot's number and the request is a valid lot.
  ASSERT_EQ(Salvos("-env-lot.xml").size(), 1u);
  // The name is the lot number given to Enviar followed by the suffix.
  EXPECT_EQ(Salvos("-env-lot.xml")[0].filename(), "1-env-lot.xml");
  EXPECT_EQ(Xmllint("enviNFe_v4.00.xsd", Salvos("-env-lot.xml")[0]), "");
  ASSERT_EQ(Salvos("-pro-lot.xml").size(), 1u);
  EXPECT_EQ(Xmllint("retEnviNFe_v4.00.xsd", Salvos("-pro-lot.xml")[0]), "");
  for (const auto& f : {Salvos("-env-lot.xml")[0], Salvos("-pro-lot.xml")[0]})
    testsupport::SaveArtifact("nfe_webservices", f.filename().string(), testsupport::ReadFile(f));

  // Sent again from another register, the authority already holds it: a duplicate, never a
  // second authorisation.
  TDUZaZIv outro;
  // The second component has its own folder but the same services file, so it knows nothing of the
  // first sending while the authority does.
  nfeservicostest::ConfigurarComponente(outro, (dir_ / "outro").string(), (dir_ / "servicos.ini").string());
  ASSERT_TRUE(outro.NotasFiscais().LoadFromString(n.XMLAssinado()));
  EXPECT_THROW(outro.Enviar("2", false, true), frame::EROReVIzException);
  // The status of the answer can still be read after the exception.
  EXPECT_EQ(outro.WebServices().Enviar().cStat(), 204);
  // The duplicate leaves the protocol the document already carried.
  EXPECT_EQ(outro.NotasFiscais().Items(0)->NFe().procNFe.nProt, env.Protocolo());
}

// Sending writes its times by the component's rule and leaves the process-wide one as it was.
TEST_F(WebServicesNFe, TheComponentsTimeZoneRuleIsUsedAndTheProcessWideOneLeftAlone) {
  frame::TTimeZoneConf antes;
  antes.Assign(frame::TimeZoneConfGlobal());
  // The process-wide rule is set to an offset that cannot be right for this state, so any use of
  // it would show in the document.
  frame::TimeZoneConfGlobal().SetModoDeteccao(frame::TTimeZoneModoDeteccao::tzManual);
  frame::TimeZoneConfGlobal().SetTimeZoneStr("+05:00");
  NotaFiscal& n = NovaVenda(102);
  // The result is only kept here. An assertion that failed before the rule is restored would leave
  // the test at once, with +05:00 still set for the tests after it.
  const bool enviado = c_.Enviar("3", false, true);
  const frame::TTimeZoneModoDeteccao modo = frame::TimeZoneConfGlobal().ModoDeteccao();
  const std::string fuso = frame::TimeZoneConfGlobal().TimeZoneStr();
  frame::TimeZoneConfGlobal().Assign(antes);
  ASSERT_TRUE(enviado);
  EXPECT_EQ(modo, frame::TTimeZoneModoDeteccao::tzManual);
  EXPECT_EQ(fuso, "+05:00");
  // The expected offset is that of the configured state, while the clock time is the document's
  // own.
  const std::string dhEmi = "<dhEmi>" + frame::DataHoraToISO(n.NFe().Ide.dEmi) + "-03:00</dhEmi>";
  EXPECT_NE(n.XMLOriginal().find(dhEmi), std::string::npos) << dhEmi;
  EXPECT_EQ(n.XMLOriginal().find("+05:00"), std::string::npos);
}

TEST_F(WebServicesNFe, StatusInOperationOrStopped) {
  struct Caso {
    int cStat;
    bool resultado;
  } casos[] = {{107, true}, {108, false}, {109, false}};
  // Only 107, in operation, makes Executar return true. The other two are proper answers, so their
  // fields are filled and nothing is thrown.
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.cStat);
    cenarios_->SetStatus(caso.cStat);
    TNFeStatusServico& s = c_.WebServices().StatusServico();
    EXPECT_EQ(s.Executar(), caso.resultado);
    EXPECT_EQ(s.cStat(), caso.cStat);
    EXPECT_EQ(s.cUF(), 35);
    EXPECT_EQ(s.tpAmb(), TdfTipoAmbiente::taHomologacao);
    EXPECT_FALSE(s.xMotivo().empty());
    EXPECT_NE(s.dhRecbto(), 0);
    EXPECT_EQ(c_.Status(), TStatusDUZaZIv::stIdle);
  }
  const auto pedidos = Salvos("-ped-sta.xml");
  // Three calls in quick succession must leave three requests, so one file may not replace
  // another.
  ASSERT_EQ(pedidos.size(), 3u);
  for (const auto& p : pedidos) EXPECT_EQ(Xmllint("consStatServ_v4.00.xsd", p), "") << p;
  // The shorter suffix also matches the requests, which have another schema and are therefore
  // passed over below.
  for (const auto& p : Salvos("-sta.xml"))
    if (!platform::rtl::EndsStr("-ped-sta.xml", p.string())) {
      EXPECT_EQ(Xmllint("retConsStatServ_v4.00.xsd", p), "");
    }
  // The 4.00 envelope carries no header, the body the service's namespace.
  const std::string envelope = c_.WebServices().StatusServico().EnvelopeSoap();
  EXPECT_EQ(envelope.find("Header"), std::string::npos);
  EXPECT_NE(envelope.find("<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"),
            std::string::npos);
}

TEST_F(WebServicesNFe, TheAverageTimeSetsTheWaitForResultsWhenAsked) {
  c_.Configuracoes().WebServices().SetAjustaAguardaConsultaRet(true);
  ASSERT_TRUE(c_.WebServices().StatusServico().Executar());
  EXPECT_EQ(c_.WebServices().StatusServico().TMed(), 1);
  // One second from the authority becomes 1000 milliseconds.
  EXPECT_EQ(c_.Configuracoes().WebServices().AguardarConsultaRet(), 1000);
}

// The average time comes from the authority: checked before it becomes milliseconds, it never
// overflows and never makes the lot result wait longer than the settings' ceiling.
TEST_F(WebServicesNFe, TheAverageTimeIsBoundedBeforeItSetsTheWait) {
  // Seconds are limited before they are multiplied: 2147484 seconds would be 2147484000
  // milliseconds, beyond the 2147483647 an int can hold. A value under the ceiling is kept
  // exactly, 4 giving 4000 under 4500; a higher one gives the ceiling, and a negative one gives
  // zero.
  struct Caso {
    const char* tMed;
    int maximo;
    int espera;
  } casos[] = {{"3", 30000, 3000},       {"30", 30000, 30000},   {"31", 30000, 30000},
               {"2147484", 30000, 30000}, {"2147483647", 30000, 30000}, {"-5", 30000, 0},
               {"10", 5000, 5000},        {"4", 4500, 4000},      {"1", 0, 0}};
  auto& ws = c_.Configuracoes().WebServices();
  ws.SetAjustaAguardaConsultaRet(true);
  EXPECT_EQ(ws.AguardarConsultaRetMaximo(), 30000);
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.tMed);
    cenarios_->SetAverageTime(caso.tMed);
    ws.SetAguardarConsultaRetMaximo(caso.maximo);
    // A value that no case expects, so a wait left over from the previous case cannot pass for a
    // new one.
    ws.SetAguardarConsultaRet(-1);
    ASSERT_TRUE(c_.WebServices().StatusServico().Executar());
    EXPECT_EQ(ws.AguardarConsultaRet(), caso.espera);
  }
}

// An Integrador that records what it was asked to send.
class IntegradorGravador : public frame::TROReVIzIntegrador {
 public:
  int enviados = 0;
  void Clear() override {}
  void SetParametro(const std::string&, const std::string&) override {}
  void SetNomeComponente(const std::string&) override {}
  void SetNomeMetodo(const std::string&, bool) override {}
  void Enviar(bool) override { ++enviados; }
  std::vector<std::string> Respostas() const override { return {}; }
};

// An Integrador that keeps the component and method of each command and stops at sending.
class IntegradorDeNomes : public frame::TROReVIzIntegrador {
 public:
  std::vector<std::string> comandos;
  std::string componente, metodo;
  // Both names are emptied for each command, so a service that failed to give one would show a gap
  // and not the name used before.
  void Clear() override { componente.clear(), metodo.clear(); }
  void SetParametro(const std::string&, const std::string&) override {}
  void SetNomeComponente(const std::string& nome) override { componente = nome; }
  void SetNomeMetodo(const std::string& nome, bool homologacao) override { metodo = (homologacao ? "H" : "") + nome; }
  void Enviar(bool) override {
    comandos.push_back(componente + "/" + metodo);
    // The command is recorded first; the exception then ends the call, so no answer has to be made
    // up.
    throw std::runtime_error("parado no envio");
  }
  std::vector<std::string> Respostas() const override { return {}; }
};

TEST_F(WebServicesNFe, EachServiceThroughTheIntegradorNamesItsMethod) {
  IntegradorDeNomes integrador;
  c_.SetIntegrador(&integrador);
  // The Integrador is used for model NFC-e; the next test shows that an NF-e does not go through
  // it.
  c_.Configuracoes().Geral().SetModeloDF(TdfModeloDF::moNFCe);
  EXPECT_ANY_THROW(c_.WebServices().StatusServico().Executar());
  TNFeConsulta& consulta = c_.WebServices().Consulta();
  NotaFiscal& venda = NovaVenda(1);
  // The key exists only once the document has been generated, and the consult needs it.
  venda.GerarXML();
  consulta.SetNFeChave(venda.NumID());
  EXPECT_ANY_THROW(consulta.Executar());
  // Homologation: "H" in front of each name.
  EXPECT_EQ(integrador.comandos,
            (std::vector<std::string>{"NFCE/HNfeStatusServico2Soap12", "NFCE/HNfeConsulta2Soap12"}));
  // The Integrador is a local of this test and the component outlives it, so the link is removed
  // before it goes.
  c_.SetIntegrador(nullptr);
}

TEST_F(WebServicesNFe, AnNFeGoesThroughTheTransportEvenWithAnIntegradorLinked) {
  IntegradorGravador integrador;
  c_.SetIntegrador(&integrador);
  c_.Configuracoes().Geral().SetModeloDF(TdfModeloDF::moNFe);
  EXPECT_TRUE(c_.WebServices().StatusServico().Executar());
  EXPECT_EQ(integrador.enviados, 0);
  // Going round the Integrador must not unlink it: the caller finds the same object after the
  // call.
  EXPECT_EQ(c_.Integrador(), &integrador);
  // Also when the transmission fails.
  peer_->Stop();
  // The link and the idle status have to be restored on the way out of an exception as well as
  // after a normal return.
  EXPECT_THROW(c_.WebServices().StatusServico().Executar(), frame::EROReVIzException);
  EXPECT_EQ(integrador.enviados, 0);
  EXPECT_EQ(c_.Integrador(), &integrador);
  EXPECT_EQ(c_.Status(), TStatusDUZaZIv::stIdle);
  c_.SetIntegrador(nullptr);
}

TEST_F(WebServicesNFe, EveryAuthorisationOutcomeIsClassified) {
  enum class Fim { Autorizada, Denegada, Rejeitada };
  // The outcomes are filled by position, so changing the order of the fields of NFeOutcome would
  // change the cases without an error. The last number is how many times the result service
  // answers 105: with two calls allowed, 1 still reaches the result and 10 does not. A refused
  // synchronous document keeps status 0, while one refused in the protocol of an asynchronous lot
  // takes that protocol's status.
  struct Caso {
    const char* nome;
    NFeOutcome cenario;
    bool sincrono;
    Fim fim;
    int cStatNota;    // the document's processed status afterwards
    const char* msg;  // in the exception of a refused lot
  } casos[] = {
      {"100", {100}, true, Fim::Autorizada, 100, ""},
      {"150 fora de prazo", {150}, true, Fim::Autorizada, 150, ""},
      {"110 denegada", {110}, true, Fim::Denegada, 110, "Uso Denegado"},
      {"301 denegada", {301}, true, Fim::Denegada, 301, "Irregularidade fiscal do emitente"},
      {"302 denegada", {302}, true, Fim::Denegada, 302, "Irregularidade fiscal do destinatario"},
      {"303 denegada", {303}, true, Fim::Denegada, 303, "nao habilitado"},
      {"204 duplicidade", {204}, true, Fim::Rejeitada, 0, "Duplicidade de NF-e"},
      {"539 duplicidade com outra chave", {539}, true, Fim::Rejeitada, 0, "diferenca na Chave"},
      {"225 lote fora do schema", {100, 225}, true, Fim::Rejeitada, 0, "Falha no Schema"},
      {"233 outra rejeicao", {233}, true, Fim::Rejeitada, 0, "Rejeicao: codigo 233"},
      {"103 105 104 em lote", {100, 0, false, 1}, false, Fim::Autorizada, 100, ""},
      {"sincrono respondido com recibo", {100, 0, true}, true, Fim::Autorizada, 100, ""},
      {"lote com 204 no protocolo", {204, 0, false}, false, Fim::Rejeitada, 204, "Nota(s) não confirmadas:"},
      {"lote com 302 no protocolo", {302, 0, false}, false, Fim::Denegada, 302, "Nota(s) não confirmadas:"},
      {"105 ate a ultima tentativa", {100, 0, false, 10}, false, Fim::Rejeitada, 0, "Lote em processamento"},
  };
  // Two calls of the result service at most.
  c_.Configuracoes().WebServices().SetTentativas(1);
  // Each case gets its own number and so its own key, otherwise the authority would answer a later
  // case as a duplicate.
  int nNF = 200;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Without this the lot would also carry the documents of the earlier cases.
    c_.NotasFiscais().Clear();
    NotaFiscal& n = NovaVenda(++nNF);
    // Signing settles the key, under which the scenario is stored on the next line.
    n.Assinar();
    cenarios_->Set(n.NumID(), caso.cenario);
    const fs::path arquivo = pasta() / "NFCe" / (n.NumID() + "-nfe.xml");
    if (caso.fim == Fim::Autorizada) {
      EXPECT_TRUE(c_.Enviar(std::to_string(nNF), false, caso.sincrono));
    } else {
      try {
        c_.Enviar(std::to_string(nNF), false, caso.sincrono);
        // Reached only when Enviar returns for a lot that should have been refused; without it the
        // case would pass unnoticed.
        ADD_FAILURE() << "no exception";
      } catch (const frame::EROReVIzException& e) {
        EXPECT_NE(std::string(e.what()).find(caso.msg), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(n.cStat(), caso.cStatNota);
    EXPECT_EQ(n.Confirmada(), caso.fim == Fim::Autorizada);
    // Authorised and denied documents are kept with their protocol; rejected ones are not processed.
    const bool comProtocolo = caso.fim != Fim::Rejeitada;
    EXPECT_EQ(n.XMLOriginal().find("<protNFe") != std::string::npos, comProtocolo);
    // The signed document is on disk even when it is refused, but without the nfeProc wrapper that
    // carries a protocol.
    EXPECT_EQ(testsupport::ReadFile(arquivo).find("<nfeProc") != std::string::npos, comProtocolo);
    if (comProtocolo) {
      EXPECT_EQ(Xmllint("procNFe_v4.00.xsd", arquivo), "");
    }
    EXPECT_EQ(c_.Status(), TStatusDUZaZIv::stIdle);
  }
  for (const auto& p : Salvos("-env-lot.xml")) EXPECT_EQ(Xmllint("enviNFe_v4.00.xsd", p), "") << p;
  const auto recibos = Salvos("-ped-rec.xml");
  // An empty list would let the loop below pass without checking a single file.
  EXPECT_FALSE(recibos.empty());
  for (const auto& p : recibos) EXPECT_EQ(Xmllint("consReciNFe_v4.00.xsd", p), "") << p;
  // Receipt answers, and the lot answer of a synchronous lot that came with a receipt.
  for (const auto& p : Salvos("-pro-rec.xml")) {
    // Both kinds of answer are saved under the same suffix, so the root inside decides which
    // schema applies.
    const bool lote = testsupport::ReadFile(p).find("<retEnviNFe") != std::string::npos;
    EXPECT_EQ(Xmllint(lote ? "retEnviNFe_v4.00.xsd" : "retConsReciNFe_v4.00.xsd", p), "") << p;
  }
}

TEST_F(WebServicesNFe, ATimeOutAfterTheLotLeftIsAnsweredByAConsultNeverBySendingAgain) {
  // The client gives up after 1500 ms while the authority takes 2000 ms to answer: the lot has
  // arrived, but its answer is lost to the sender.
  c_.Configuracoes().WebServices().SetTimeOut(1500);
  NotaFiscal& n = NovaVenda(301);
  n.Assinar();
  NFeOutcome lento;
  lento.delayMs = 2000;
  cenarios_->Set(n.NumID(), lento);
  EXPECT_TRUE(c_.Enviar("31", false, true));
  // One lot and one consult: the document is confirmed from the consult's answer, without sending
  // it again.
  EXPECT_EQ(cenarios_->Lots(), 1);
  EXPECT_EQ(cenarios_->Consults(), 1);
  EXPECT_TRUE(n.Confirmada());
  EXPECT_EQ(c_.WebServices().Consulta().cStat(), 100);
  const fs::path arquivo = pasta() / "NFCe" / (n.NumID() + "-nfe.xml");
  EXPECT_NE(testsupport::ReadFile(arquivo).find("<nfeProc"), std::string::npos);
  EXPECT_EQ(Xmllint("procNFe_v4.00.xsd", arquivo), "");

  // The authority did not keep the lot: the consult finds nothing, the failure stands, and the
  // lot is still not sent a second time.
  c_.NotasFiscais().Clear();
  NotaFiscal& m = NovaVenda(302);
  m.Assinar();
  NFeOutcome perdido;
  // Refusing the lot as a whole means no document is recorded, so the consult that follows answers
  // 217.
  perdido.lotStat = 225;
  perdido.delayMs = 2000;
  cenarios_->Set(m.NumID(), perdido);
  EXPECT_THROW(c_.Enviar("32", false, true), frame::EROReVIzException);
  // The counters run through the whole test, so 2 means one lot and one consult for each of the
  // two documents.
  EXPECT_EQ(cenarios_->Lots(), 2);
  EXPECT_EQ(cenarios_->Consults(), 2);
  EXPECT_EQ(c_.WebServices().Consulta().cStat(), 217);
  EXPECT_FALSE(m.Confirmada());
}

TEST_F(WebServicesNFe, ARejectedLotIsNoSuccessEvenWhenTheLogHandlerHandlesIt) {
  tratar_ = true;
  NotaFiscal& n = NovaVenda(401);
  n.Assinar();
  cenarios_->Set(n.NumID(), NFeOutcome{204});
  // Once the handler has taken the failure no exception comes, and the false result is the only
  // sign left to the caller.
  EXPECT_FALSE(c_.Enviar("41", false, true));
  EXPECT_FALSE(n.Confirmada());
  EXPECT_NE(std::find_if(log_.begin(), log_.end(),
                         [](const std::string& l) { return l.rfind("ERRO: Rejeicao: Duplicidade", 0) == 0; }),
            log_.end());
  // Nothing to send: refused before anything happens.
  c_.NotasFiscais().Clear();
  EXPECT_FALSE(c_.Enviar("42", false, true));
  // Still the one lot of the first sending: the empty list did not reach the authority.
  EXPECT_EQ(cenarios_->Lots(), 1);
  // The same empty list is tried again with the failure not handled, which turns the false into an
  // exception.
  tratar_ = false;
  try {
    c_.Enviar("43", false, true);
    ADD_FAILURE() << "no exception";
  } catch (const frame::EROReVIzException& e) {
    EXPECT_STREQ(e.what(), "ERRO: Nenhuma NF-e adicionada ao Lote");
  }
}

TEST_F(WebServicesNFe, AProtocolWhoseDigestIsNotTheDocumentsIsNeverAttached) {
  NotaFiscal& n = NovaVenda(451);
  n.Assinar();
  NFeOutcome outro;
  // The authority authorises the document but names the digest of some other content. The status
  // alone would count as a success, so the comparison with the document's own digest has to stop
  // it.
  outro.digVal = "T3V0cm8gZGlnZXN0IHF1YWxxdWVyPT0=";
  cenarios_->Set(n.NumID(), outro);
  try {
    c_.Enviar("45", false, true);
    ADD_FAILURE() << "no exception";
  } catch (const frame::EROReVIzException& e) {
    EXPECT_EQ(std::string(e.what()),
              "WebService Autorização de NF-e:\r\nDigestValue do documento " + n.NumID() + " não confere.");
  }
  EXPECT_FALSE(n.Confirmada());
  EXPECT_EQ(n.XMLOriginal().find("<protNFe"), std::string::npos);
  // The file on disk must stay free of the protocol too, not only the document in memory.
  EXPECT_EQ(testsupport::ReadFile(pasta() / "NFCe" / (n.NumID() + "-nfe.xml")).find("<nfeProc"), std::string::npos);
  // A consult without a key is refused before any call.
  TNFeConsulta sem(c_, c_.NotasFiscais());
  EXPECT_THROW(sem.Executar(), frame::EROReVIzException);
}

TEST_F(WebServicesNFe, TheGenericSenderPostsAPreparedRequest) {
  TNFeEnvioWebService& g = c_.WebServices().EnvioWebService();
  // Address, action and body all come from the caller, and no document is needed.
  g.URLEnvio = peer_->Url("NFeStatusServico4");
  g.SoapActionEnvio = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF";
  g.XMLEnvio = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
               "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
  ASSERT_TRUE(g.Executar());
  EXPECT_EQ(g.Versao(), "4.00");
  // The raw answer is searched, as this sender gives back the text without classifying the status.
  EXPECT_NE(g.RetWS().find("<cStat>107</cStat>"), std::string::npos) << g.RetWS();
}

TEST_F(WebServicesNFe, ConsultByKeyAuthorisedCancelledAndUnknown) {
  NotaFiscal& autorizada = NovaVenda(501);
  autorizada.Assinar();
  NotaFiscal& cancelada = NovaVenda(502);
  cancelada.Assinar();
  NFeOutcome c;
  c.cancelled = true;
  cenarios_->Set(cancelada.NumID(), c);
  // The keys, and the protocol further down, are copied because the consult by key clears the list
  // and ends both references.
  const std::string chA = autorizada.NumID(), chC = cancelada.NumID();
  // Both documents go in one asynchronous lot. The second is authorised as well, and its
  // cancellation shows only in the consult.
  ASSERT_TRUE(c_.Enviar("51", false, false));
  ASSERT_TRUE(autorizada.Confirmada());
  ASSERT_TRUE(cancelada.Confirmada());
  const std::string protocoloA = autorizada.NFe().procNFe.nProt;

  TNFeConsulta& consulta = c_.WebServices().Consulta();
  // With a key the documents are cleared first.
  EXPECT_TRUE(c_.Consultar(chA));
  EXPECT_EQ(c_.NotasFiscais().Count(), 0);
  EXPECT_EQ(consulta.cStat(), 100);
  EXPECT_EQ(consulta.Protocolo(), protocoloA);
  EXPECT_EQ(consulta.protNFe().nProt, protocoloA);
  EXPECT_EQ(consulta.NFeChave(), chA);

  // Cancelled: the cancellation event decides the protocol; the authorisation stays in protNFe.
  EXPECT_TRUE(c_.Consultar(chC));
  EXPECT_EQ(consulta.cStat(), 101);
  EXPECT_EQ(consulta.protNFe().cStat, 100);
  // The protocol reported for a cancelled document is the event's, so it must differ from that of
  // the authorisation.
  EXPECT_NE(consulta.Protocolo(), consulta.protNFe().nProt);
  EXPECT_EQ(consulta.Msg(), "Evento registrado e vinculado a NF-e");
  ASSERT_EQ(consulta.procEventoNFe().Count(), 1);
  EXPECT_EQ(consulta.procEventoNFe().Items(0)->RetEventoNFe.retEvento.Count(), 1);

  // Asked to, each event of the answer is saved as its own file named after its id.
  EXPECT_TRUE(c_.Consultar(chC, true));
  // The search goes down through the subfolders, since the test does not fix in which one the
  // events are saved.
  std::vector<fs::path> eventos;
  for (const auto& e : fs::recursive_directory_iterator(pasta()))
    if (platform::rtl::EndsStr("-procEventoNFe.xml", e.path().string())) eventos.push_back(e.path());
  ASSERT_EQ(eventos.size(), 1u);
  // The name is made of the event type 110111, the 44-digit key and the sequence number 01.
  EXPECT_EQ(eventos[0].filename().string(), "110111" + chC + "01-procEventoNFe.xml");
  EXPECT_NE(testsupport::ReadFile(eventos[0]).find("<procEventoNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"),
            std::string::npos);

  // Unknown key: false, nothing touched.
  NotaFiscal& nova = NovaVenda(503);
  nova.Assinar();
  // Without a key the consult takes the documents in the list. This one was signed but not sent,
  // so the authority does not know it.
  EXPECT_FALSE(c_.Consultar());
  EXPECT_EQ(consulta.cStat(), 217);
  EXPECT_NE(consulta.Msg().find("nao consta"), std::string::npos);
  EXPECT_EQ(nova.cStat(), 0);

  for (const auto& p : Salvos("-ped-sit.xml")) EXPECT_EQ(Xmllint("consSitNFe_v4.00.xsd", p), "") << p;
  // The name of a saved consult begins with the key: its first 44 characters must all be digits.
  EXPECT_EQ(Salvos("-ped-sit.xml").front().filename().string().substr(0, 44).find_first_not_of("0123456789"),
            std::string::npos);
  // A key of 34 digits is refused when it is set, before any request exists.
  EXPECT_THROW(consulta.SetNFeChave("3526121122233300018165002000000501"), nfe::EDUZaZIvException);
}

TEST_F(WebServicesNFe, AZippedLotGoesAsBase64GzipUnderItsOwnActionAndElement) {
  NotaFiscal& n = NovaVenda(701);
  n.Assinar();
  // The service's version is looked up in the schema folder, the action and body are not: a
  // folder holding only the document schema's name serves, the official one is not needed.
  testsupport::TempDir schemas;
  testsupport::WriteFile(schemas / "nfe_v4.00.xsd", "");
  c_.Configuracoes().Arquivos().SetPathSchemas(schemas.Path().string());
  std::string envelope, acao;
  // The handler takes the place of the transport and keeps the envelope and the action. It leaves
  // the answer empty, which is why Executar throws below although the request was built in full.
  c_.OnTransmit = [&](const std::string& dados, const std::string&, const std::string& soapAction,
                      const std::string&, std::string& retorno, int&, int&) {
    envelope = dados;
    acao = soapAction;
    retorno.clear();
  };
  TNFeRecepcao& env = c_.WebServices().Enviar();
  // The service is driven directly, and the lot number, the synchronous mode and the compression
  // are set after Clear.
  env.Clear();
  env.SetLote("71");
  env.SetSincrono(true);
  env.SetZipado(true);
  EXPECT_THROW(env.Executar(), frame::EROReVIzException);
  EXPECT_EQ(acao, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLoteZIP");
  const std::string abre = "<nfeDadosMsgZip xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\">";
  const auto ini = envelope.find(abre);
  ASSERT_NE(ini, std::string::npos) << envelope;
  const auto fim = envelope.find("</nfeDadosMsgZip>", ini);
  // Takes only the text between the opening and closing tags, which must be pure base64.
  const std::string base64 = envelope.substr(ini + abre.size(), fim - ini - abre.size());
  testsupport::WriteFile(dir_ / "lote.gz", platform::dfe::DecodeBase64(base64));
  // An independent gzip unpacks the lot, which shows that the body is a complete gzip stream and
  // not merely base64 text.
  const std::string lote = testsupport::RunProgramOrThrow({"gzip", "-dc", (dir_ / "lote.gz").string()});
  EXPECT_EQ(lote.rfind("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>71</idLote>"
                       "<indSinc>1</indSinc><NFe", 0), 0u);
  EXPECT_NE(lote.find(n.NumID()), std::string::npos);
  // The handler refers to local variables, so it is removed while they still exist.
  c_.OnTransmit = nullptr;
}

TEST_F(WebServicesNFe, ABadLotNumberOrEnvironmentIsRefusedBeforeSending) {
  NovaVenda(601);
  // The lot number becomes part of a file name, so one with path separators has to be refused
  // before anything is written or sent.
  EXPECT_THROW(c_.Enviar("../../x", false, true), frame::EROReVIzException);
  EXPECT_EQ(cenarios_->Lots(), 0);
  // The walk covers the whole temporary folder and not just the documents' one, to catch a file
  // written a level higher.
  for (const auto& e : fs::recursive_directory_iterator(dir_.Path()))
    EXPECT_EQ(e.path().filename().string().find(".."), std::string::npos) << e.path();

  // Every document of the lot, not only the first, must be of the configured environment.
  NotaFiscal& producao = NovaVenda(602);
  // The sale added first is of the right environment, so a check of the first document alone would
  // let this lot through.
  producao.NFe().Ide.tpAmb = TdfTipoAmbiente::taProducao;
  try {
    c_.Enviar("61", false, true);
    ADD_FAILURE() << "no exception";
  } catch (const nfe::EDUZaZIvException& e) {
    EXPECT_STREQ(e.what(),
                 "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                 "(Configuracoes.WebServices.Ambiente)");
  }
  // The refusal comes before any transmission: the authority has still counted no lot after both
  // attempts.
  EXPECT_EQ(cenarios_->Lots(), 0);
  EXPECT_EQ(c_.Status(), TStatusDUZaZIv::stIdle);
}

}  // namespace
}  // namespace edoc::nfe_services
