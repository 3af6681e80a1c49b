// NF-e settings: defaults and setter rules, copies, the folders of documents and events, and the
// INI form with the CSC protected.
#include "edoc/nfe-services/TConfiguracoesNFe.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/os/Secrets.h"
#include "platform/rtl/IniFiles.h"
#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"

namespace edoc::nfe_services {
namespace {

namespace fs = std::filesystem;
using edoc::nfe::EDUZaZIvException;

// Checks the settings object without any server: default values and the rules of the setters, the
// folder names it builds, and a round trip through an INI file. The fixture gives the settings a
// secret protection whose key file lies in a temporary folder, and a second object needs the same
// protection to read the CSC back. The owner class defined first only supplies a model name, which
// decides the folder when no model is passed.
class DonoNFCe : public frame::TConfiguracoesDono {
 public:
  std::string GetNomeModeloDFe() override { return "NFCe"; }
};

class ConfiguracoesNFe : public ::testing::Test {
 protected:
  ConfiguracoesNFe() : protecao(platform::os::NewSecretProtection((dir / "machine.key").string())) {
    // The settings receive a bare pointer while the fixture keeps ownership, so the protection has
    // to outlive them.
    c.SetProtecaoSegredos(protecao.get());
    c.Arquivos().SetPathSalvar((dir / "docs").string());
  }
  // The order of declaration matters: the protection is built from a path inside dir, and c,
  // declared last, is destroyed before the protection it points to.
  testsupport::TempDir dir;
  std::unique_ptr<platform::os::SecretProtection> protecao;
  TConfiguracoesNFe c;
};

TEST_F(ConfiguracoesNFe, DefaultsAndSetterRules) {
  EXPECT_EQ(c.Geral().ModeloDF(), TdfModeloDF::moNFe);
  EXPECT_EQ(c.Geral().ModeloDFCodigo(), 55);
  EXPECT_EQ(c.Geral().VersaoDF(), TdfVersaoDF::ve400);
  EXPECT_EQ(c.Geral().VersaoQRCode(), TdfVersaoQrCode::veqr200);
  EXPECT_TRUE(c.Geral().CamposFatObrigatorios());
  EXPECT_EQ(c.Geral().IdCSC(), "");
  EXPECT_EQ(c.SessaoIni(), "NFe");
  EXPECT_EQ(c.WebServices().ResourceName(), "DUZaZIvServicos");

  c.Geral().SetModeloDF(TdfModeloDF::moNFCe);
  EXPECT_EQ(c.Geral().ModeloDFCodigo(), 65);
  struct {
    const char* dado;
    // Spaces are trimmed and the number is padded to six digits. Text that is not a number and
    // negative values both become 000000.
    const char* guardado;
  } ids[] = {{"1", "000001"}, {"abc", "000000"}, {" 42 ", "000042"}, {"123456", "123456"}, {"-3", "000000"}};
  for (const auto& id : ids) {
    c.Geral().SetIdCSC(id.dado);
    EXPECT_EQ(c.Geral().IdCSC(), id.guardado) << id.dado;
  }
  // Cutting a longer id would make a token the authority refuses.
  EXPECT_RAISES(c.Geral().SetIdCSC("1234567"), EDUZaZIvException,
                "Identificador do CSC inválido: \"1234567\" tem mais de 6 dígitos");
  // The refused call changed nothing: this is still the value left by "-3", the last row of the
  // table.
  EXPECT_EQ(c.Geral().IdCSC(), "000000");
  c.Geral().SetCSC("  ABCD1234-EF  ");
  EXPECT_EQ(c.Geral().CSC(), "ABCD1234-EF");
}

TEST_F(ConfiguracoesNFe, FoldersOfDocumentsAndEvents) {
  c.Arquivos().SetAdicionarLiteral(true);
  const std::string docs = (dir / "docs").string() + "/";
  EXPECT_EQ(c.Arquivos().GetPathNFe(0, "", "", 65), docs + "NFCe/");
  // Asking for the path also creates the folder, so callers can write into it straight away.
  EXPECT_TRUE(fs::is_directory(dir / "docs" / "NFCe"));
  EXPECT_EQ(c.Arquivos().GetPathNFe(0, "", "", 55), docs + "NFe/");
  // Model 0: the owner's model name, "NFe" without an owner.
  EXPECT_EQ(c.Arquivos().GetPathNFe(0, "", "", 0), docs + "NFe/");
  EXPECT_EQ(c.Arquivos().GetPathInu(), docs + "Inu/");
  EXPECT_EQ(c.Arquivos().GetPathEvento(frame::TdfTpEvento::teCancelamento),
            docs + "Evento/" + frame::TpEventoToNome(frame::TdfTpEvento::teCancelamento) + "/");
  EXPECT_TRUE(fs::is_directory(docs + "Evento/" + frame::TpEventoToNome(frame::TdfTpEvento::teCancelamento)));

  DonoNFCe dono;
  TConfiguracoesNFe comDono(&dono);
  comDono.Arquivos().SetPathNFe((dir / "nfes").string());
  comDono.Arquivos().SetAdicionarLiteral(true);
  comDono.Arquivos().SetSepararPorCNPJ(true);
  // The document's own folder is used in place of the general one. The CNPJ is reduced to its
  // digits and comes before the model folder, whose name is the owner's because the model is 0.
  EXPECT_EQ(comDono.Arquivos().GetPathNFe(0, "11.222.333/0001-81", "", 0),
            (dir / "nfes").string() + "/11222333000181/NFCe/");
}

TEST_F(ConfiguracoesNFe, IniRoundTripKeepsTheCscProtected) {
  c.Geral().SetModeloDF(TdfModeloDF::moNFCe);
  c.Geral().SetVersaoDF(TdfVersaoDF::ve310);
  c.Geral().SetIdCSC("2");
  c.Geral().SetCSC("SEGREDO-DO-CSC-123");
  c.Geral().SetVersaoQRCode(TdfVersaoQrCode::veqr100);
  c.Geral().SetCamposFatObrigatorios(false);
  c.Geral().SetForcarGerarTagRejeicao938(TForcarGeracaoTag::fgtSempre);
  c.Geral().SetAtualizarXMLCancelado(true);
  c.Arquivos().SetSalvarApenasNFeProcessadas(true);
  c.Arquivos().SetEmissaoPathNFe(true);
  c.Arquivos().SetPathNFe((dir / "nfe").string());
  // A Windows path goes in on purpose: the checks below expect it back without a backslash.
  c.Arquivos().SetPathEvento("c:\\Quenrivosa\\Loja\\XMLs\\Eventos");
  const std::string arquivo = (dir / "NFCe.ini").string();
  {
    // The inner scope destroys the INI object before the file is read as text.
    TIniFile ini(arquivo);
    c.GravarIni(ini);
  }
  const std::string texto = testsupport::ReadFile(arquivo);
  // The CSC must not appear in clear anywhere in the file, while its identifier is stored readable
  // and already padded to six digits.
  EXPECT_EQ(texto.find("SEGREDO-DO-CSC-123"), std::string::npos);
  EXPECT_NE(texto.find("IdCSC=000002"), std::string::npos);

  TConfiguracoesNFe lida;
  // Without the protection used for writing, the reader could not turn the stored CSC back into
  // its text.
  lida.SetProtecaoSegredos(protecao.get());
  TIniFile ini(arquivo);
  lida.LerIni(ini);
  EXPECT_EQ(lida.Geral().ModeloDF(), TdfModeloDF::moNFCe);
  EXPECT_EQ(lida.Geral().ModeloDFCodigo(), 65);
  EXPECT_EQ(lida.Geral().VersaoDF(), TdfVersaoDF::ve310);
  EXPECT_EQ(lida.Geral().IdCSC(), "000002");
  EXPECT_EQ(lida.Geral().CSC(), "SEGREDO-DO-CSC-123");
  EXPECT_EQ(lida.Geral().VersaoQRCode(), TdfVersaoQrCode::veqr100);
  EXPECT_FALSE(lida.Geral().CamposFatObrigatorios());
  EXPECT_EQ(lida.Geral().ForcarGerarTagRejeicao938(), TForcarGeracaoTag::fgtSempre);
  EXPECT_TRUE(lida.Geral().AtualizarXMLCancelado());
  EXPECT_TRUE(lida.Arquivos().SalvarApenasNFeProcessadas());
  EXPECT_TRUE(lida.Arquivos().EmissaoPathNFe());
  EXPECT_EQ(lida.Arquivos().PathNFe(), c.Arquivos().PathNFe());
  EXPECT_EQ(lida.Arquivos().PathEvento(), c.Arquivos().PathEvento());
  EXPECT_EQ(lida.Arquivos().PathEvento().find('\\'), std::string::npos);

  // An ordinal that names no value leaves the setting as it was.
  ini.WriteInteger("NFe", "VersaoDF", 9);
  lida.LerIni(ini);
  EXPECT_EQ(lida.Geral().VersaoDF(), TdfVersaoDF::ve310);

  // The copy is given no protection of its own. Assign still carries the CSC, since it copies from
  // object to object and not through the INI form.
  TConfiguracoesNFe copia;
  copia.Assign(c);
  EXPECT_EQ(copia.Geral().CSC(), "SEGREDO-DO-CSC-123");
  EXPECT_EQ(copia.Geral().ModeloDFCodigo(), 65);
  EXPECT_TRUE(copia.Arquivos().EmissaoPathNFe());
  EXPECT_EQ(copia.Arquivos().PathNFe(), c.Arquivos().PathNFe());
}

}  // namespace
}  // namespace edoc::nfe_services
