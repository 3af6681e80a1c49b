// The emulated device set up for the SAT component's tests.
#include "tests/edoc/sat/SatTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include "edoc/sat/TCFe.h"
#include "tests/support/RunProgram.h"

namespace sattest {

using edoc::sat::TVUDaSAT;
using namespace edoc::sat::cfe;
namespace fs = std::filesystem;

// The path is fixed at compile time by a build macro, so no environment variable can redirect it.
std::string Emulador() { return LV_SAT_EMULADOR; }

std::string CertificadoTeste() {
  // The statics live until the program ends, so the PEM file outlasts every test that hands its
  // path to the emulator. If openssl fails, the exception leaves the once flag unset and the next
  // call tries again.
  static testsupport::TempDir dir;
  static std::once_flag once;
  static std::string arquivo;
  std::call_once(once, [] {
    const std::string d = dir.Path().string();
    testsupport::RunProgramOrThrow({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                    d + "/sat.key", "-out", d + "/sat.crt", "-days", "30", "-subj",
                                    "/C=BR/O=SAT Teste/CN=SAT 900000001"});
    arquivo = d + "/sat.pem";
    // The key goes first and the certificate after it, so one path is enough for both.
    testsupport::WriteFile(arquivo, testsupport::ReadFile(d + "/sat.key") + testsupport::ReadFile(d + "/sat.crt"));
  });
  return arquivo;
}

// 340 letters plus the four of "SIG=" make 344 characters, the length the other CF-e tests also
// use for signAC.
std::string SignAC() { return std::string(340, 'S') + "SIG="; }

// Both paths derive from dir_, which therefore has to stay declared before them. Only the root is
// created here; the state folder appears when Controle or the emulator needs it. The environment
// belongs to the whole process, so of two objects alive at once the later one decides the folders.
AmbienteSAT::AmbienteSAT() : raiz_(dir_.Path() / "raiz"), estado_(dir_.Path() / "sat") {
  fs::create_directories(raiz_);
  setenv("QUENRIVOSA_ROOT", raiz_.c_str(), 1);
  setenv("LUMIVENDO_SAT_EMULADOR", estado_.c_str(), 1);
  setenv("LUMIVENDO_SAT_EMULADOR_CERTIFICADO", CertificadoTeste().c_str(), 1);
  setenv("LUMIVENDO_SAT_EMULADOR_SCHEMAS", LV_SHARED_DIR "/schemas/cfe", 1);
}

AmbienteSAT::~AmbienteSAT() {
  unsetenv("LUMIVENDO_SAT_EMULADOR");
  unsetenv("LUMIVENDO_SAT_EMULADOR_CERTIFICADO");
}

// An empty list writes an empty file. The folder is created first because the constructor does not
// make it.
void AmbienteSAT::Controle(const std::vector<std::string>& linhas) const {
  fs::create_directories(estado_);
  std::string texto;
  for (const std::string& l : linhas) texto += l + "\n";
  testsupport::WriteFile(estado_ / "controle", texto);
}

int AmbienteSAT::VendasEmitidas() const {
  int n = 0;
  std::error_code ec;
  // With the error code, a missing sessoes folder yields an empty range and a count of 0 instead
  // of an exception.
  for (const auto& e : fs::directory_iterator(estado_ / "sessoes", ec)) {
    const std::string texto = testsupport::ReadFile(e.path());
    // The bars on both sides make 06000 match as a whole field, and a file counts once however
    // often it appears.
    if (texto.find("|06000|") != std::string::npos) ++n;
  }
  return n;
}

std::string AmbienteSAT::ValorEstado(const std::string& nome) const {
  const std::string texto = testsupport::ReadFile(estado_ / "estado");
  // The leading line break ties the name to the start of a line, so "b" does not match inside
  // "ab=1"; the text gets one too, so that its first line can match.
  const std::string chave = "\n" + nome + "=";
  const std::size_t i = ("\n" + texto).find(chave);
  if (i == std::string::npos) return {};
  // The search ran on text shifted by one, hence the -1. For "ab=1", chave is 4 long and found at
  // 0, so the value starts at 3. On a last line without a break, substr stops at the end of the
  // text.
  const std::size_t inicio = i + chave.size() - 1;
  return texto.substr(inicio, texto.find('\n', inicio) - inicio);
}

// Both events capture nothing, so the component may outlive the caller's scope. Inicializar is
// left to the caller, who can still change settings before it.
void Configurar(TVUDaSAT& sat) {
  sat.SetModelo(edoc::sat::TVUDaSATModelo::satDinamico_cdecl);
  sat.SetNomeDLL(Emulador());
  sat.ValidarNumeroSessaoResposta = true;
  sat.OnGetcodigoDeAtivacao = [](std::string& c) { c = kCodigoAtivacao; };
  sat.OnGetsignAC = [](std::string& c) { c = SignAC(); };
  sat.Config().ide_CNPJ = kCNPJSoftwareHouse;
  sat.Config().emit_CNPJ = kCNPJEmitente;
  sat.Config().emit_IE = "111072115110";
  sat.Config().ide_numeroCaixa = 1;
  sat.Config().infCFe_versaoDadosEnt = 0.08;
  sat.Config().SetEhUTF8(true);
  auto& a = sat.ConfigArquivos();
  a.SalvarCFe = true;
  a.SalvarCFeCanc = true;
  a.SalvarEnvio = true;
  a.SepararPorCNPJ = true;
  a.SetSepararPorMes(true);
}

void Preparar(TVUDaSAT& sat) {
  Configurar(sat);
  sat.Inicializar();
  sat.AtivarSAT(1, kCNPJEmitente, kUF);
  // ASSERT_EQ leaves only this function, so the calling test goes on after a failure unless it
  // checks for one. The device must be activated before the signature is associated.
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 4000) << sat.RespostaComando();
  sat.AssociarAssinatura(std::string(kCNPJSoftwareHouse) + kCNPJEmitente, SignAC());
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 13000) << sat.RespostaComando();
}

namespace {

// The quantity is always 2, so an item is worth twice preco.
void Item(TCFe& cfe, int n, Currency preco) {
  TDetCollectionItem& d = *cfe.Det.New();
  d.nItem = n;
  d.Prod.cProd = "P" + std::to_string(n);
  d.Prod.cEAN = "7891000100103";
  d.Prod.xProd = "PRODUTO " + std::to_string(n);
  d.Prod.NCM = "04012010";
  d.Prod.CFOP = "5102";
  d.Prod.uCom = "UN";
  d.Prod.qCom = Currency(2);
  d.Prod.vUnCom = preco.ToDouble();
  d.Imposto.ICMS.CSOSN = TdfCSOSNIcms::csosn102;
  d.Imposto.PIS.CST = TdfCstPis::pis49;
  d.Imposto.COFINS.CST = TdfCstCofins::cof49;
}

}  // namespace

// The version comes in hundredths: 8 stands for 0.08, the same layout Configurar sets.
void MontarVenda(TVUDaSAT& sat, int versao) {
  sat.InicializaCFe();
  TCFe& cfe = sat.CFe();
  cfe.infCFe.versaoDadosEnt = VersaoCFe(versao);
  Item(cfe, 1, Currency(5));
  TMPCollectionItem& mp = *cfe.Pagto.New();
  mp.vMP = Currency(10);
}

void MontarVendaItens(TVUDaSAT& sat, int n) {
  sat.InicializaCFe();
  TCFe& cfe = sat.CFe();
  Currency total;
  for (int i = 1; i <= n; ++i) {
    const Currency preco = Currency(1) + Currency::FromRaw(i * 100);
    Item(cfe, i, preco);
    total += preco + preco;
  }
  TMPCollectionItem& mp = *cfe.Pagto.New();
  // The payment is always above the total: three items cost 2.02 + 2.04 + 2.06 = 6.12 and are paid
  // with 7. A total that is already whole still gets 1 more.
  mp.vMP = Currency(static_cast<int>(total.Trunc()) + 1);
}

std::string ErroAssinatura(const std::string& xml, const fs::path& pasta) {
  const fs::path arquivo = pasta / "verificar.xml";
  testsupport::WriteFile(arquivo, xml);
  // The id-attr option tells xmlsec1 that Id on infCFe is an identifier, without which the
  // signature's reference finds no element. The insecure option skips the certificate chain, which
  // a self-signed certificate cannot satisfy.
  const testsupport::ProgramResult r =
      testsupport::RunProgram({"xmlsec1", "--verify", "--insecure", "--id-attr:Id", "infCFe", arquivo.string()});
  return r.status == 0 ? std::string() : r.output;
}

}  // namespace sattest
