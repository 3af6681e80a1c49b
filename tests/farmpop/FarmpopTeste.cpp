/*
 * Gives each test a loopback HTTPS peer and a component already pointed at it, and reads back what
 * the two exchanged. The constructor starts the peer before it asks for its port, so a test only
 * fills the properties and the item table, scripts the answers and calls an operation. What was
 * sent is then read from the recorded envelopes, and what was taken in from the item table. The
 * status history gathers in one shared list, in order.
 */
#include "tests/farmpop/FarmpopTeste.h"

#include <filesystem>

#include "platform/rtl/SysUtils.h"
#include "tests/support/TestPki.h"

namespace farmpoptest {

namespace fs = std::filesystem;
using platform::dfe::XmlDocumento;
using platform::dfe::XmlElemento;

FarmpopTeste::FarmpopTeste() {
  const auto& pki = testsupport::TestPki::Get();
  peer = NovoPeer(pki.serverCert, pki.serverKey);
  fs::create_directories(dir / "gbas");
  fs::create_symlink(LV_FARMPOP_GBAS, dir / "gbas" / "gbasmsb.exe");
  ::unsetenv("LV_GBAS_MODO");
  fp.HostProducao = "127.0.0.1";
  fp.HostHomologacao = "localhost";
  fp.Porta = peer->Port();
  fp.NameSpace = kNs;
  fp.ArquivoCA = pki.caCert;
  fp.TimeOut = 20000;
  fp.PathGbs = (dir / "gbas").string() + "/";
  fp.VinculadoTXT = (dir / "vinculado.txt").string();
  fp.OnStatusChange = [this](farmpop::TFarmpop& f) { estados.push_back(f.Status()); };
}

FarmpopTeste::~FarmpopTeste() {
  // A test may already have let its peer go, as the one with the held answer does, and then there
  // is no error to ask for.
  if (peer) {
    EXPECT_EQ(peer->LastError(), "");
  }
}

std::unique_ptr<tools::farmpoppeer::FarmpopPeer> FarmpopTeste::NovoPeer(const std::string& cert, const std::string& key) {
  tools::farmpoppeer::OpcoesPeer o;
  o.certFile = cert;
  o.keyFile = key;
  o.nameSpace = kNs;
  auto p = std::make_unique<tools::farmpoppeer::FarmpopPeer>(o);
  p->Start();
  return p;
}

void FarmpopTeste::Preenche() {
  // The blanks are deliberate: the request must carry farmacia01 without them.
  fp.Usuario = "  farmacia01 ";
  fp.Senha = kSenha;
  fp.Vendedor = "vendedor07";
  fp.SenhaVendedor = kSenhaVendedor;
  fp.NrSoliti = "000123";
  fp.CrmMedico = "45678";
  fp.UfCrm = "SP";
  fp.EmissaoReceita = "20/12/2026";
  fp.CpfSoliti = "52998224725";
  fp.CnpjFarm = "11222333000181";
  fp.Nrcupom = "004567";
}

void FarmpopTeste::TresMedicamentos() {
  fp.InserirProd(1, "REMEDIO A", "7891000000017", "30", "30", 12.34, 0, 0, "30", "T18", "0", 0);
  fp.InserirProd(2, "REMEDIO B", "7891000000024", "60", "60", 20.5, 0, 0, "30", "T18", "0", 0);
  // Prescribed 10 and requested 20 differ here, so swapping the two in the request would show.
  fp.InserirProd(3, "REMEDIO C", "7891000000031", "10", "20", 7.1, 0, 0, "10", "T18", "0", 0);
}

std::vector<tools::farmpoppeer::Requisicao> FarmpopTeste::Requisicoes() const {
  auto r = peer->Requisicoes();
  for (const auto& q : r) EXPECT_EQ(q.erro, "") << q.operacao;
  return r;
}

std::string FarmpopTeste::In0(const tools::farmpoppeer::Requisicao& r, const std::string& elemento) {
  XmlDocumento doc(r.envelope);
  return doc.Raiz().Procurar("in0").Filho(elemento).Texto();
}

std::vector<std::string> FarmpopTeste::Medicamentos(const tools::farmpoppeer::Requisicao& r,
                                                    const std::vector<std::string>& elementos) {
  XmlDocumento doc(r.envelope);
  std::vector<std::string> meds;
  for (const XmlElemento& m : doc.Raiz().Procurar("in0").Filho("arrMedicamentoDTO").Filhos()) {
    std::string s = m.Filho("coCodigoBarra").Texto() + ":";
    // The colon left by the code tells the first element, which takes no comma:
    // 7891000000048:qtDevolvida=2,qtAutorizada=0.
    for (const auto& e : elementos) s += (s.back() == ':' ? "" : ",") + e + "=" + m.Filho(e).Texto();
    meds.push_back(s);
  }
  return meds;
}

std::string FarmpopTeste::Linha(const std::string& codigo) {
  auto& t = fp.CdsTmpProd;
  EXPECT_TRUE(t.Locate("CodBarras", platform::data::Variant(codigo))) << codigo;
  return platform::rtl::FloatToStr(t.FieldByName("QtAutorizada").AsFloat()) + " " +
         t.FieldByName("VlrMs").DisplayText() + " " + t.FieldByName("VlrPaciente").DisplayText();
}

}  // namespace farmpoptest
