// A sale and the other commands through the SAT component and the emulated device's library.
#include <gtest/gtest.h>
#include <libxml/xmlerror.h>

#include <filesystem>
#include <regex>

#include "edoc/sat/TVUDaSAT.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/TDFeSSL.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/sat/SatTestSupport.h"
#include "tests/support/Artifacts.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/XmlCheck.h"

namespace {

namespace fs = std::filesystem;
namespace rtl = platform::rtl;
using edoc::sat::TVUDaSAT;
using sattest::AmbienteSAT;

// Sends whole sales through TVUDaSAT to the device's library, loaded in the same process, and
// checks the results with means other than the component: XPath, the schema, openssl and the
// program's own signature check. The first test follows one sale from the sent file to the kept
// one and its QR code signature. The second looks at what the device's library does to the XML
// state it shares a process with. This helper lists the files below a folder and gives an empty
// list when the folder is missing.
std::vector<fs::path> Arquivos(const fs::path& pasta) {
  std::vector<fs::path> r;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(pasta, ec))
    if (e.is_regular_file()) r.push_back(e.path());
  return r;
}

TEST(TVUDaSATVenda, SaleIsAcceptedKeptSignedAndItsQRCodeSignatureVerifies) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  sattest::MontarVenda(sat);
  // The two readings of the clock enclose the sale, so the time in the sent file's name can be
  // checked without being known exactly.
  const rtl::TDateTime antes = rtl::Now();
  sat.EnviarDadosVenda();
  const rtl::TDateTime depois = rtl::Now();
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << sat.RespostaComando();
  ASSERT_EQ(sat.Resposta().numeroSessao(), sat.numeroSessao());

  const std::string chave = sat.CFe().infCFe.ID;
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_EQ(sat.CFe().ide.nCFe, 1);
  EXPECT_EQ(sat.CFe().Total.vCFe, rtl::Currency(10));
  EXPECT_EQ(sat.CFe().Emit.CNPJ, sattest::kCNPJEmitente);

  // Kept below the sales folder, by CNPJ and month.
  const std::string mes = rtl::FormatDateTime("yyyymm", sat.CFe().ide.dEmi());
  // The month comes from the CF-e's own emission date and not from the clock, so a sale made as
  // the month turns is still looked for in the right folder. An emission in August 2021 gives
  // 202108.
  const fs::path kept = amb.Raiz() / "Lumivendo/exec/Vendas" / sattest::kCNPJEmitente / mes / ("AD" + chave + ".xml");
  ASSERT_TRUE(fs::exists(kept)) << kept;
  const std::string xml = testsupport::ReadFile(kept);
  testsupport::SaveArtifact("TVUDaSAT", "AD" + chave + ".xml", xml);
  EXPECT_EQ(sattest::ErroAssinatura(xml, amb.Raiz()), "");
  // The XML carries "CFe" before the key, while infCFe.ID holds just the 44 characters.
  EXPECT_EQ(testsupport::XPathText(xml, "/CFe/infCFe/@Id"), "CFe" + chave);

  // assinaturaQRCODE signs key, emission, total and buyer with the device's key.
  const auto& ide = sat.CFe().ide;
  // The text must match what was signed byte for byte: no separators, the time as 14 digits and
  // the total with two decimals. Nothing follows the total here, so the buyer's part is empty.
  const std::string assinado = chave + rtl::FormatDateTime("yyyymmddhhnnss", ide.DataHoraEmissao()) + "10.00";
  testsupport::WriteFile(amb.Raiz() / "qr.txt", assinado);
  // The field is Base64, while openssl takes the signature as raw bytes.
  testsupport::WriteFile(amb.Raiz() / "qr.sig", platform::dfe::DecodeBase64(ide.assinaturaQRCODE));
  // openssl dgst verifies with a public key and not with a certificate, so the key is taken out of
  // the certificate first.
  testsupport::RunProgramOrThrow({"openssl", "x509", "-in", sattest::CertificadoTeste(), "-pubkey", "-noout", "-out",
                                  (amb.Raiz() / "sat.pub").string()});
  const auto v = testsupport::RunProgram({"openssl", "dgst", "-sha256", "-verify", (amb.Raiz() / "sat.pub").string(),
                                          "-signature", (amb.Raiz() / "qr.sig").string(),
                                          (amb.Raiz() / "qr.txt").string()});
  // openssl ends with 0 only when the signature matches, and its output says why when it does not.
  EXPECT_EQ(v.status, 0) << v.output;

  // The sent file: "AD" + date-time + "-" + session + "-env.xml", in the sent folder.
  const std::regex nome("AD(\\d{14})-" + std::string(6 - std::min<std::size_t>(6, std::to_string(sat.numeroSessao()).size()), '0') +
                        std::to_string(sat.numeroSessao()) + "-env\\.xml");
  // The expected name pads the session to six digits, so 123 is looked for as 000123. Files with
  // other names are passed over, and the final count makes sure that exactly one did match.
  int enviados = 0;
  for (const fs::path& p : Arquivos(amb.Raiz() / "Lumivendo/exec/Enviado")) {
    std::smatch m;
    const std::string n = p.filename().string();
    if (!std::regex_match(n, m, nome)) continue;
    ++enviados;
    const std::string quando = m[1];
    // Comparing as text is enough: with a fixed width and the year first, the order of the texts
    // is the order of the times.
    EXPECT_GE(quando, rtl::FormatDateTime("yyyymmddhhnnss", antes));
    EXPECT_LE(quando, rtl::FormatDateTime("yyyymmddhhnnss", depois));
    EXPECT_EQ(testsupport::SchemaErrors(testsupport::ReadFile(p), LV_SHARED_DIR "/schemas/cfe/emissao_cfe_0008.xsd"),
              "");
  }
  EXPECT_EQ(enviados, 1);
}

// Does nothing when called; the test needs just its address, to see whether libxml2 still points
// to it after the sales.
void ErroDoHospedeiro(void*, xmlErrorPtr) {}

// The device runs inside the program: its parsing, schemas and signing leave the program's own
// XML libraries as they were.
TEST(TVUDaSATVenda, TheDeviceLeavesTheProgramsXmlLibrariesAsTheyWere) {
  AmbienteSAT amb;
  int marca = 0;
  // Set before the device's library is loaded, so both its loading and its work could disturb the
  // handler. The address of marca serves as a context that nothing else would set.
  xmlSetStructuredErrorFunc(&marca, ErroDoHospedeiro);
  TVUDaSAT sat;
  sattest::Preparar(sat);
  // The second sale runs after the program has used its own signing library, so a disturbance in
  // either direction would show.
  for (int venda = 1; venda <= 2; ++venda) {
    sattest::MontarVenda(sat);
    sat.EnviarDadosVenda();
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
    // The program checks the signature with its own signing library, before the next sale too.
    std::string erro;
    // XMLOriginal() is checked because a signature covers the text as it was received; a document
    // written again from the fields could differ from it.
    EXPECT_TRUE(platform::dfe::VerificarAssinaturaXML(sat.CFe().XMLOriginal(), erro, "infCFe")) << erro;
  }
  EXPECT_EQ(xmlStructuredError, &ErroDoHospedeiro);
  EXPECT_EQ(xmlStructuredErrorContext, &marca);
  // The handler is libxml2 state that outlives this test, and its context points to a local
  // variable, so both are cleared before returning.
  xmlSetStructuredErrorFunc(nullptr, nullptr);
}

}  // namespace
