#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/TROReVIz.h"
#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"

using edoc::frame::EROReVIzException;
using edoc::frame::TROReVIz;
using testsupport::ReadFile;

namespace {

// Gives each test its own component, folder and log. The folder is declared before the component,
// so it exists when the constructor uses it and is removed only after the component is gone.
// tratar_ is what the log handler answers: false lets failures raise, true marks them as handled.
class TROReVIzTeste : public ::testing::Test {
 protected:
  TROReVIzTeste() {
    // A file saved without any folder lands in Docs below the temporary folder, never in the
    // working directory.
    c_.Configuracoes().Arquivos().SetPathSalvar((tmp_ / "Docs").string());
    c_.OnGerarLog = [this](const std::string& m, bool& tratado) {
      log_.push_back(m);
      tratado = tratar_;
    };
  }
  testsupport::TempDir tmp_;
  TROReVIz c_;
  std::vector<std::string> log_;
  bool tratar_ = false;
};

TEST_F(TROReVIzTeste, GravarPicksTheFolderAndDeclaresUtf8Once) {
  const std::string outra = (tmp_ / "outra").string();
  const std::string propria = (tmp_ / "propria").string();
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  // A folder inside the name beats the one passed as argument, and the configured folder is used
  // when both are missing. An existing UTF-8 declaration stays as written, even with single
  // quotes. An ISO-8859-1 one is replaced and its byte E7 becomes the two-byte ç, so declaration
  // and content agree.
  struct Caso {
    const char* nome;
    std::string arquivo, pasta, xml;
    bool utf8;
    std::string onde, conteudo;
  } casos[] = {
      {"name with its own folder", propria + "/a.xml", outra, "<a/>", false, propria + "/a.xml", decl + "<a/>"},
      {"bare name, folder given", "b.xml", outra, "<b>ç</b>", true, outra + "/b.xml", decl + "<b>ç</b>"},
      {"bare name, no folder", "c.xml", "", decl + "<c/>", true, (tmp_ / "Docs/c.xml").string(), decl + "<c/>"},
      {"declared, not flagged", "d.xml", "", "<?xml version='1.0' encoding='utf-8'?><d/>", false,
       (tmp_ / "Docs/d.xml").string(), "<?xml version='1.0' encoding='utf-8'?><d/>"},
      {"other encoding declared", "e.xml", "", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><e>\xe7</e>", false,
       (tmp_ / "Docs/e.xml").string(), decl + "<e>ç</e>"},
      {"markers removed", "f.xml", "", "<f><-><->x</f>", true, (tmp_ / "Docs/f.xml").string(), decl + "<f>x</f>"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // None of the target folders exists before the first save into it, so the call also has to
    // create them.
    EXPECT_TRUE(c_.Gravar(c.arquivo, c.xml, c.pasta, c.utf8));
    EXPECT_EQ(ReadFile(c.onde), c.conteudo);
  }
  EXPECT_TRUE(log_.empty());
}

TEST_F(TROReVIzTeste, GravarMapsANameWrittenTheWindowsWay) {
  const char* antes = std::getenv("QUENRIVOSA_ROOT");
  // Copied into a string at once, because the pointer from getenv may no longer hold the old value
  // after setenv.
  const std::string anterior = antes ? antes : "";
  setenv("QUENRIVOSA_ROOT", tmp_.Path().c_str(), 1);
  // Drive and first folder are exchanged for the root named in the environment, and the
  // backslashes become folder separators. The checks here are EXPECT, not ASSERT, so that a
  // failure still reaches the lines that restore the variable.
  EXPECT_TRUE(c_.Gravar("c:\\Quenrivosa\\XMLs\\g.xml", "<g/>", "", true));
  EXPECT_EQ(ReadFile(tmp_ / "XMLs/g.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><g/>");
  if (antes)
    setenv("QUENRIVOSA_ROOT", anterior.c_str(), 1);
  else
    unsetenv("QUENRIVOSA_ROOT");
}

// A saved exchange or document is readable by its owner only, and links planted at the old fixed
// temporary name or at the file itself are replaced, never followed.
TEST_F(TROReVIzTeste, GravarWritesPrivateFilesAndFollowsNoPlantedLink) {
  namespace fs = std::filesystem;
  // The folder has to exist beforehand, since the links are placed in it before anything is saved.
  fs::create_directories(tmp_ / "Docs");
  testsupport::WriteFile(tmp_ / "alheio", "intacto");
  testsupport::WriteFile(tmp_ / "outro", "intacto");
  // The first link sits at the name with .tmp added, the second at the document itself. Each
  // points to its own file, so a changed content shows which of the two was followed.
  fs::create_symlink(tmp_ / "alheio", tmp_ / "Docs/h.xml.tmp");
  fs::create_symlink(tmp_ / "outro", tmp_ / "Docs/i.xml");
  ASSERT_TRUE(c_.Gravar("h.xml", "<h/>", "", true));
  ASSERT_TRUE(c_.Gravar("i.xml", "<i/>", "", true));
  EXPECT_EQ(ReadFile(tmp_ / "alheio"), "intacto");
  EXPECT_EQ(ReadFile(tmp_ / "outro"), "intacto");
  for (const char* nome : {"Docs/h.xml", "Docs/i.xml"}) {
    SCOPED_TRACE(nome);
    // Checked before the permissions because fs::status follows links and would report those of
    // the target.
    EXPECT_FALSE(fs::is_symlink(tmp_ / nome));
    // Masking with perms::all keeps the whole mode in view: exactly read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(fs::status(tmp_ / nome).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_EQ(ReadFile(tmp_ / "Docs/i.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><i/>");
}

TEST_F(TROReVIzTeste, GravarFailuresAreLoggedAndRaisedUnlessHandled) {
  // With the handler answering false, the failure is logged first and then raised, with the same
  // text apart from the ERRO prefix.
  EXPECT_RAISES(c_.Gravar("", "<a/>"), EROReVIzException, "Erro ao salvar.\r\nNome de arquivo não informado");
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], "ERRO: Erro ao salvar.\r\nNome de arquivo não informado");
  tratar_ = true;
  // A path that ends in a separator names a folder but no file. Once the handler answers true, the
  // call returns false instead of raising.
  EXPECT_FALSE(c_.Gravar(tmp_.Path().string() + "/", "<a/>"));
  testsupport::WriteFile(tmp_ / "arquivo", "x");
  EXPECT_FALSE(c_.Gravar((tmp_ / "arquivo/sub/a.xml").string(), "<a/>"));  // a file is in the way
  // Handled failures are logged as well: one from the raised call and two from these.
  EXPECT_EQ(log_.size(), 3u);
}

TEST_F(TROReVIzTeste, SchemaFilesAreFoundByVersionIgnoringCase) {
  testsupport::TempDir schemas;
  for (const char* f : {"nfe_v3.10.xsd", "nfe_v4.00.xsd", "consStatServ_v4.00.xsd", "leiame.txt"})
    testsupport::WriteFile(schemas / f, "<x/>");
  c_.Configuracoes().Arquivos().SetPathSchemas(schemas.Path().string());
  // Read back from the configuration because the results start with the path in the form it is
  // kept there, ready for a file name to be appended.
  const std::string pasta = c_.Configuracoes().Arquivos().PathSchemas();
  // The highest version not above the requested one is chosen: 5.00 finds 4.00, and 3.50 finds
  // 3.10. With nothing low enough, as for 2.00, the path is empty and the version becomes 0. An
  // empty base name returns early and leaves the version alone.
  struct Caso {
    const char* base;
    double versao;
    std::string arquivo;
    double versaoFinal;
  } casos[] = {
      {"nfe", 4.00, "nfe_v4.00.xsd", 4.00},   {"nfe", 5.00, "nfe_v4.00.xsd", 4.00},
      {"nfe", 3.50, "nfe_v3.10.xsd", 3.10},   {"nfe", 2.00, "", 0},
      {"Nfe", 4.00, "nfe_v4.00.xsd", 4.00},   {"CONSSTATSERV", 4.00, "consStatServ_v4.00.xsd", 4.00},
      {"nfe", 0, "", 0},                      {"", 4.00, "", 4.00},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.base) + " " + std::to_string(c.versao));
    // A separate variable, since the call takes the version by reference and overwrites it with
    // the one found.
    double v = c.versao;
    EXPECT_EQ(c_.LocalizarArquivoSchema(c.base, v), c.arquivo.empty() ? "" : pasta + c.arquivo);
    EXPECT_DOUBLE_EQ(v, c.versaoFinal);
  }
  // Another folder is listed anew.
  testsupport::TempDir outra;
  testsupport::WriteFile(outra / "nfe_v4.00.xsd", "<x/>");
  c_.Configuracoes().Arquivos().SetPathSchemas(outra.Path().string());
  double v = 4.00;
  EXPECT_EQ(c_.LocalizarArquivoSchema("nfe", v), c_.Configuracoes().Arquivos().PathSchemas() + "nfe_v4.00.xsd");
  testsupport::TempDir vazia;
  c_.Configuracoes().Arquivos().SetPathSchemas(vazia.Path().string());
  // A folder without schema files is an error of its own, distinct from the empty path returned
  // when just the wanted version is missing.
  EXPECT_RAISES(c_.LocalizarArquivoSchema("nfe", v), EROReVIzException,
                "Nenhum arquivo de Schema encontrado na pasta: \r\n" + c_.Configuracoes().Arquivos().PathSchemas());
}

// The version is the number after _v, and what follows it is cut off, be it an extension or a
// stray letter. Turned into text it has two decimals and a point; read from text it may use a
// comma. Zero stands for no version in both directions: 0 gives an empty text, and v4 gives 0.
TEST_F(TROReVIzTeste, SchemaVersionTexts) {
  EXPECT_EQ(c_.ExtrairVersaoSchema("nfe_v4.00.xsd"), "4.00");
  EXPECT_EQ(c_.ExtrairVersaoSchema("nfe_v4.00x"), "4.00");
  EXPECT_EQ(c_.ExtrairVersaoSchema("nfe.xsd"), "");
  EXPECT_EQ(c_.VersaoSchemaToStr(4), "4.00");
  EXPECT_EQ(c_.VersaoSchemaToStr(3.1), "3.10");
  EXPECT_EQ(c_.VersaoSchemaToStr(0), "");
  EXPECT_DOUBLE_EQ(c_.StrToVersaoSchema("3,10"), 3.10);
  EXPECT_DOUBLE_EQ(c_.StrToVersaoSchema("4.00"), 4.00);
  EXPECT_DOUBLE_EQ(c_.StrToVersaoSchema("v4"), 0);
}

TEST_F(TROReVIzTeste, GerarExceptionLogsAndRaisesOrIsHandled) {
  const std::runtime_error causa("disco cheio");
  // The message of the cause is added on a line of its own, so log and exception both show what
  // lay behind the failure.
  EXPECT_RAISES(c_.GerarException("Falhou", &causa), EROReVIzException, "Falhou\r\ndisco cheio");
  tratar_ = true;
  EXPECT_NO_THROW(c_.GerarException("Falhou de novo"));
  EXPECT_EQ(log_, (std::vector<std::string>{"ERRO: Falhou\r\ndisco cheio", "ERRO: Falhou de novo"}));
}

// The settings are changed through the configuration and read through SSL(), which shows that the
// service follows them without a separate call to pass them on.
TEST_F(TROReVIzTeste, CertificateSettingsReachTheSigningService) {
  const auto& pki = testsupport::TestPki::Get();
  auto& cert = c_.Configuracoes().Certificados();
  cert.SetArquivoPFX(pki.clientPfx);
  cert.SetSenha(pki.clientPassword);
  c_.Configuracoes().WebServices().SetTimeOut(1234);
  cert.SetArquivoCA(pki.caCert);
  EXPECT_EQ(c_.SSL().CertCNPJ(), pki.clientCnpj);
  EXPECT_EQ(c_.SSL().ArquivoCA(), pki.caCert);
  EXPECT_EQ(c_.SSLCertCNPJ(), pki.clientCnpj);
  EXPECT_EQ(c_.SSL().TimeOut(), 1234);
  cert.SetSenha("errada");
  // A password that does not open the certificate gives an empty CNPJ here, not an exception, and
  // the number read a moment ago is not kept.
  EXPECT_EQ(c_.SSLCertCNPJ(), "");
}

// Does nothing in any call, because the test needs only an object that can be linked and then
// destroyed.
class Integrador : public edoc::frame::TROReVIzIntegrador {
 public:
  void Clear() override {}
  void SetParametro(const std::string&, const std::string&) override {}
  void SetNomeComponente(const std::string&) override {}
  void SetNomeMetodo(const std::string&, bool) override {}
  void Enviar(bool) override {}
  std::vector<std::string> Respostas() const override { return {}; }
};

// Writes down each call as a line of text, so that one comparison covers the arguments as well as
// the order of the calls.
class Mail : public edoc::frame::TROReVIzMail {
 public:
  std::vector<std::string> feito;
  void Clear() override { feito.push_back("clear"); }
  void AddAddress(const std::string& e) override { feito.push_back("to " + e); }
  void SetSubject(const std::string& s) override { feito.push_back("subject " + s); }
  void SetBody(const std::string& t) override { feito.push_back("body " + t); }
  void SetAltBody(const std::string& t) override { feito.push_back("alt " + t); }
  void ClearAttachments() override { feito.push_back("clear attachments"); }
  void AddAttachment(const std::string& d, const std::string& n) override { feito.push_back("attach " + n + " " + d); }
  void AddAttachmentFile(const std::string& a) override { feito.push_back("file " + a); }
  void AddCC(const std::string& e) override { feito.push_back("cc " + e); }
  void AddReplyTo(const std::string& e) override { feito.push_back("reply " + e); }
  void Send() override { feito.push_back("send"); }
};

TEST_F(TROReVIzTeste, RemovedLinkedComponentsClearTheirLinks) {
  auto integrador = std::make_unique<Integrador>();
  auto mail = std::make_unique<Mail>();
  c_.SetIntegrador(integrador.get());
  c_.SetMAIL(mail.get());
  // Destroying the helper must reset the pointer held by the component, which would otherwise
  // dangle. The mail link is checked right after, to show that only the matching one is cleared.
  integrador.reset();
  EXPECT_EQ(c_.Integrador(), nullptr);
  EXPECT_EQ(c_.MAIL(), mail.get());
  mail.reset();
  EXPECT_EQ(c_.MAIL(), nullptr);
  // With no mail component linked, sending raises before there is anything to fill.
  EXPECT_RAISES(c_.EnviarEmail("a@b", "x", {}, {}, {}, nullptr, "", {}), EROReVIzException,
                "Componente REZaRizu não associado");
}

TEST_F(TROReVIzTeste, EnviarEmailFillsTheMailComponent) {
  Mail mail;
  c_.SetMAIL(&mail);
  const std::string pdf = "%PDF";
  // The body lines are joined with a line break after each one, and the alternative body is the
  // same text without its tags. The attachment from memory goes in before the files, and a null
  // pointer in its place, as in the test above, means there is none.
  c_.EnviarEmail("cliente@exemplo", "NFC-e", {"<b>Obrigado</b>", "Volte"}, {"copia@exemplo"}, {"/tmp/a.xml"}, &pdf,
                 "nfce.pdf", {"loja@exemplo"});
  // Clearing has to come first and sending last, or leftovers of an earlier message would go out
  // or this one would leave incomplete.
  EXPECT_EQ(mail.feito, (std::vector<std::string>{"clear", "to cliente@exemplo", "subject NFC-e",
                                                  "body <b>Obrigado</b>\r\nVolte\r\n", "alt Obrigado\r\nVolte\r\n",
                                                  "clear attachments", "attach nfce.pdf %PDF", "file /tmp/a.xml",
                                                  "cc copia@exemplo", "reply loja@exemplo", "send"}));
  // mail is local and ends before the component of the fixture does, so the link is taken away
  // while both still exist.
  c_.SetMAIL(nullptr);
}

}  // namespace
