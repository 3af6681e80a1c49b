// Bringing an NFC-e back on the sale screen, against the loopback authority: 03* re-prints the sale's
// kept document (and refuses what it must), 04* prints a file picked in the open dialog, 09* shows what
// the authority answers about the sale's key, 12* writes an authorised document into the sale that lost
// it, only when it is that sale's document of the store and the authority authorised that key.
#include <gtest/gtest.h>

#include <filesystem>

#include "checkout/EmiteNFCe.h"
#include "checkout/PosVenda.h"
#include "checkout/ReimprimeDocumento.h"
#include "edoc/nfe-services/NFeWebServices.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ListBox.h"
#include "platform/vcl/OpenDialog.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"
#include "tests/checkout/NFCeTeste.h"
#include "tests/support/Artifacts.h"

namespace checkouttest {
namespace {

namespace fs = std::filesystem;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using tools::sefazpeer::NFeOutcome;

// Each test issues a sale through Emitida, bends its row with Altera, calls the checkout function,
// then reads the outcome from the message line (Linha), the footer (Rodape), the printer file
// (Impresso) and the row itself (Campo).
class ReimprimeDocumentoTest : public NFCeTeste {
 protected:
  // A sale of one item of 10,00 paid in cash, numbered, issued under the scenario; reopened.
  int Emitida(int numeroNF, NFeOutcome envio = {}) {
    const int venda = Venda({{}}, 1, numeroNF);
    PagaEmDinheiro(venda);
    // The scenario is the default only while the document is sent. It is put back before the sale
    // is reopened, so a later issue in the same test does not inherit it.
    cenarios_->SetDefault(envio);
    checkout::EmiteNFCe("N");
    cenarios_->SetDefault({});
    Abre(venda);
    // Issuing may print to this same file. Without the removal, a test that expects no re-print
    // would find the paper of the issue. Removing a file that is not there is no error, so a
    // refused lot passes here too.
    fs::remove(raiz_->Path() / "impressora.prn");
    return venda;
  }
  // The text goes into the SET clause as it stands, so it may name several columns and must bring
  // its own quotes. The sale is opened again because the checkout functions work on the open data
  // set, which would otherwise keep the old values.
  void Altera(int venda, const std::string& valores) {
    Executa("update SAIDAS_APOIO set " + valores + " where SDA_NUMERO = " + std::to_string(venda));
    Abre(venda);
  }
  std::string Rodape() const { return tela_->sbMensagensRodape->PanelText(1); }
};

TEST_F(ReimprimeDocumentoTest, ReprintingTheSaleRefusesWhatItCannotPrintAndPrintsTheKeptDocument) {
  const int venda = Emitida(8701);
  const std::string chave = Campo(venda, "SDA_CHAVE");
  const std::string arquivo = checkout::ArquivoNFCe(chave);
  ASSERT_TRUE(fs::exists(arquivo));
  struct Caso {
    const char* nome;
    std::string valores;  // the sale row as the case has it
    std::string linha;
    bool imprime;
  };
  // The cases run on one row and build on each other, so their order matters. "issued" changes
  // only the species: it needs the SIT_CODIGO 2 set by "no key" and the full key put back by
  // "another species". "cancelled" in turn relies on the species "issued" restored.
  const Caso casos[] = {
      {"pending", "SIT_CODIGO = 1", "Documento Pendente de emissão", false},
      {"no key", "SIT_CODIGO = 2, SDA_CHAVE = NULL", "Documento não possui chave", false},
      {"key of 43 characters", "SDA_CHAVE = '" + chave.substr(0, 43) + "'", "NFCe sem chave", false},
      {"another species", "SDA_ESPECIE = 'X', SDA_CHAVE = '" + chave + "'", "Aguarde Carregando", false},
      {"issued", "SDA_ESPECIE = '9'", "Impresso com sucesso", true},
      {"cancelled", "SIT_CODIGO = 3", "Impresso com sucesso", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Altera(venda, c.valores);
    checkout::ReimprimeCupom();
    EXPECT_EQ(Linha(), c.linha);
    EXPECT_EQ(!Impresso().empty(), c.imprime);
    // Each case must start without paper, or the print of "issued" would also satisfy "cancelled".
    fs::remove(raiz_->Path() / "impressora.prn");
  }
  // A kept file that is not there is named.
  fs::rename(arquivo, arquivo + ".fora");
  // The row is still the cancelled one, which printed a moment ago, so the missing file is the
  // only difference. The message is then the bare path.
  checkout::ReimprimeCupom();
  EXPECT_EQ(Linha(), arquivo);
  EXPECT_TRUE(Impresso().empty());
  fs::rename(arquivo + ".fora", arquivo);

  // The file is back in place by now, so the refusal can only come from the sale being closed.
  v_->cdsSaia.Close();
  checkout::ReimprimeCupom();
  EXPECT_EQ(Linha(), "Nenhum Registro Selecionado");
}

TEST_F(ReimprimeDocumentoTest, ReprintingAPickedFilePrintsItAndAnAbandonedDialogPrintsNothing) {
  const int venda = Emitida(8705);
  const std::string arquivo = checkout::ArquivoNFCe(Campo(venda, "SDA_CHAVE"));
  std::string titulo;
  // The answer is set before the call because the dialog is modal and ReimprimeXML returns only
  // after it closes. The dialog's title comes back in titulo.
  RespondeArquivo(&arquivo, &titulo);
  checkout::ReimprimeXML();
  EXPECT_EQ(titulo, "Selecione a NFE");
  EXPECT_FALSE(Impresso().empty());
  fs::remove(raiz_->Path() / "impressora.prn");

  // A null file stands for the operator leaving the dialog. The first print was removed above, so
  // any paper found now would come from this call.
  RespondeArquivo(nullptr);
  checkout::ReimprimeXML();
  EXPECT_TRUE(Impresso().empty());
}

TEST_F(ReimprimeDocumentoTest, ConsultingTheSaleShowsWhatTheAuthorityAnswered) {
  NFeOutcome cancelada;
  cancelada.cancelled = true;
  NFeOutcome rejeitado;
  rejeitado.lotStat = 225;
  struct Caso {
    const char* nome;
    NFeOutcome envio;
    bool semArquivo;
    int cStat;
    bool respondida;
  };
  // The outcome given at sending stays with the document: Emitida resets the default, yet the
  // consultation still answers 101 for the cancelled one. The lot refused with 225 is unknown when
  // consulted, hence 217 and respondida false.
  const Caso casos[] = {
      {"authorised", {}, false, 100, true},
      {"authorised, the kept file gone: asked by the key", {}, true, 100, true},
      {"cancelled at the authority", cancelada, false, 101, true},
      {"never reached the authority", rejeitado, false, 217, false},
  };
  int numero = 8710;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The number goes up before each use, so the cases issue 8711 to 8714 and no two share a
    // document number.
    const int venda = Emitida(++numero, c.envio);
    const std::string chave = Campo(venda, "SDA_CHAVE");
    ASSERT_EQ(chave.size(), 44u);
    if (c.semArquivo) fs::remove(checkout::ArquivoNFCe(chave));
    checkout::ConsultaProtocoloNFCe();
    EXPECT_EQ(Linha(), c.respondida ? "Consulta Efetuada com sucesso"
                                    : "Consulta sem resposta sobre a NFCe: " + std::to_string(c.cStat) + "-" +
                                          Componente().WebServices().Consulta().XMotivo());
    const std::string rodape = Rodape();
    // The bar and the hyphen enclose the status, as in "|100-", so the same digits inside a
    // protocol number or a longer code do not match.
    EXPECT_NE(rodape.find("|" + std::to_string(c.cStat) + "-"), std::string::npos) << rodape;
    if (c.cStat == 100) {
      EXPECT_EQ(rodape.substr(0, rodape.find('|')), "Protocolo: " + Campo(venda, "SDA_PROTOCOLO"));
    }
  }
  const int venda = Emitida(8720);
  Altera(venda, "SDA_CHAVE = '" + Campo(venda, "SDA_CHAVE").substr(0, 43) + "'");
  // The count taken before the call shows that a key of 43 characters is refused locally, without
  // a request to the authority.
  const int consultas = cenarios_->Consults();
  checkout::ConsultaProtocoloNFCe();
  EXPECT_EQ(Linha(), "DOCUMENTO sem chave");
  EXPECT_EQ(cenarios_->Consults(), consultas);
}

TEST_F(ReimprimeDocumentoTest, ARepairWritesTheAuthorisedDocumentIntoTheSaleThatLostIt) {
  const int venda = Emitida(8730);
  const std::string chave = Campo(venda, "SDA_CHAVE");
  const std::string protocolo = Campo(venda, "SDA_PROTOCOLO");
  const std::string arquivo = checkout::ArquivoNFCe(chave);
  // The row lost what the authority holds: pending, no key, no protocol.
  Altera(venda, "SIT_CODIGO = 1, SDA_CHAVE = NULL, SDA_PROTOCOLO = NULL, SDA_FORMAEMISSAO = '0', SDA_DATABAIXA = NULL, "
                "SDA_HORABAIXA = NULL, SDA_DATAEMISSAONF = NULL");
  // With no sale open, the repair has to find the row from the picked document.
  v_->cdsSaia.Close();
  RespondeArquivo(&arquivo);
  // This answers the "Imprime?" question, asked after the row is written. "No" therefore leaves
  // the repair in place and only skips the paper.
  RespondeDialogo(mrNo);
  checkout::ConsultaNFCeXML();
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
  EXPECT_EQ(Campo(venda, "SDA_CHAVE"), chave);
  EXPECT_EQ(Campo(venda, "SDA_PROTOCOLO"), protocolo);
  EXPECT_EQ(Campo(venda, "SDA_FORMAEMISSAO"), "1");
  EXPECT_FALSE(Campo(venda, "SDA_DATABAIXA").empty());
  EXPECT_FALSE(Campo(venda, "SDA_DATAEMISSAONF").empty());
  EXPECT_EQ(Linha(), "NFCe Atualizado com Sucesso. Imprime?");
  EXPECT_EQ(Rodape(), "Consultado, Atualizado e Autorizado o Uso da NFCe com sucesso");
  EXPECT_TRUE(Impresso().empty());

  // An issued row keeps its settle date, time and user; "Sim" re-prints it.
  Altera(venda, "SDA_CHAVE = NULL, SDA_DATABAIXA = '2024-01-02', SDA_HORABAIXA = '10:11:12', USU_CODIGO = 2");
  RespondeArquivo(&arquivo);
  RespondeDialogo(mrYes);
  checkout::ConsultaNFCeXML();
  EXPECT_EQ(Campo(venda, "SDA_CHAVE"), chave);
  // Campo gives the date as day/month/year, so the 2024-01-02 written above reads 02/01/2024.
  // SIT_CODIGO is still 2 from the first repair, which is what makes this an issued row.
  EXPECT_EQ(Campo(venda, "SDA_DATABAIXA"), "02/01/2024");
  EXPECT_EQ(Campo(venda, "SDA_HORABAIXA").substr(0, 8), "10:11:12");
  EXPECT_EQ(Campo(venda, "USU_CODIGO"), "2");
  EXPECT_FALSE(Impresso().empty());
}

TEST_F(ReimprimeDocumentoTest, ARepairWritesNothingForADocumentThatIsNotTheSales) {
  const int venda = Emitida(8740);
  const std::string chave = Campo(venda, "SDA_CHAVE");
  const std::string arquivo = checkout::ArquivoNFCe(chave);
  // A copy of the document whose key names another model (the file's own signature is not checked).
  const std::string outroModelo = (raiz_->Path() / "modelo55-nfe.xml").string();
  std::string xml = testsupport::ReadFile(arquivo);
  // Characters 21 and 22 of the key hold the model. Taking 20 characters, "55" and the rest from
  // index 22 keeps the length at 44, so only the model can cause the refusal.
  const std::string chave55 = chave.substr(0, 20) + "55" + chave.substr(22);
  // The search resumes at the same position and moves on because the replaced text no longer
  // matches. This needs a key whose model is not already 55, or the loop would not end. The offset
  // of 3 skips "NFe".
  for (std::size_t p = xml.find("NFe" + chave); p != std::string::npos; p = xml.find("NFe" + chave, p))
    xml.replace(p + 3, 44, chave55);
  testsupport::WriteFile(outroModelo, xml);
  // A document the authority never authorised: the kept file of a lot it refused.
  NFeOutcome rejeitado;
  rejeitado.lotStat = 225;
  const int recusada = Emitida(8741, rejeitado);
  // The path is derived from the key, so it must be taken before the next statement clears the
  // key. The key is cleared because a sale that still has one is refused before the authority is
  // asked.
  const std::string naoAutorizada = checkout::ArquivoNFCe(Campo(recusada, "SDA_CHAVE"));
  Executa("update SAIDAS_APOIO set SDA_CHAVE = NULL where SDA_NUMERO = " + std::to_string(recusada));

  struct Caso {
    const char* nome;
    std::string arquivo;
    std::string valores;  // the sale row of 8740 for the case
    std::function<void()> loja;
    std::string linha;  // "" when the authority is asked
  };
  const std::string pendente = "SIT_CODIGO = 1, SDA_CHAVE = NULL, SDA_PROTOCOLO = NULL";
  // Each case also undoes what the previous one left: "another total" clears the series '2', and
  // the last case puts the total back to 10. The number 87400 begins with 8740, so a search by
  // prefix would wrongly find the sale. The expected messages take the CNPJ (14 characters from
  // index 6) and the series (3 from index 22) out of the document's key.
  const Caso casos[] = {
      {"the sale still has its key", arquivo, "SIT_CODIGO = 1", nullptr, "NFCe já possui uma chave"},
      {"another store's CNPJ", arquivo, pendente,
       [this] {
         a_->cdsLoja.Edit();
         a_->cdsLoja.FieldByName("LOJ_CNPJ").SetAsString("11.444.777/0001-61");
         a_->cdsLoja.Post();
       },
       "NFCe de outro emitente: CNPJ " + chave.substr(6, 14)},
      {"another model", outroModelo, pendente, nullptr, "Documento não é uma NFCe (modelo 55)"},
      {"another series", arquivo, pendente + ", SDA_SERIE = '2'", nullptr,
       "Série da NFCe (" + chave.substr(22, 3) + ") difere da venda"},
      {"another total", arquivo, pendente + ", SDA_SERIE = NULL, SDA_LIQUIDO = 11", nullptr,
       "Valor da NFCe difere do total da venda"},
      {"no sale of that number", arquivo, pendente + ", SDA_LIQUIDO = 10, SDA_NUMERONF = '87400'", nullptr,
       "Nenhum DOCUMENTO selecionado"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Altera(venda, c.valores);
    // The local stores as their file holds them, changed in memory for a case.
    a_->cdsLoja.Close();
    if (c.loja) {
      a_->cdsLoja.Open();
      // The edit applies to the current record, so store 1 is located first.
      a_->cdsLoja.Locate("LOJ_CODIGO", platform::data::Variant(int64_t{1}));
      c.loja();
    }
    const int consultas = cenarios_->Consults();
    RespondeArquivo(&c.arquivo);
    checkout::ConsultaNFCeXML();
    EXPECT_EQ(Linha(), c.linha);
    // Every refusal in the table comes from local checks, so the count of consultations must not
    // move.
    EXPECT_EQ(cenarios_->Consults(), consultas);
    // The first case is recognised by its exact text, the only one that leaves the key in the row.
    // Changing that text in the table means changing it here.
    EXPECT_EQ(Campo(venda, "SDA_CHAVE"), c.valores == "SIT_CODIGO = 1" ? chave : "");
    EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "1");
  }
  a_->cdsLoja.Close();

  // The authority does not hold it: asked, nothing written, its answer in the footer.
  const int consultas = cenarios_->Consults();
  // Sale 8741 agrees with its own document in number, series and total, so the local checks pass
  // and exactly one consultation goes out.
  RespondeArquivo(&naoAutorizada);
  checkout::ConsultaNFCeXML();
  EXPECT_EQ(cenarios_->Consults(), consultas + 1);
  EXPECT_EQ(Campo(recusada, "SDA_CHAVE"), "");
  EXPECT_EQ(Campo(recusada, "SIT_CODIGO"), "1");
  EXPECT_EQ(Rodape(), Componente().WebServices().Consulta().XMotivo());
}

// The open dialog itself: filters by pattern, the folders to walk, a name typed relative to the folder.
TEST_F(ReimprimeDocumentoTest, TheOpenDialogListsTheFilterAndOpensOnlyAnExistingFile) {
  struct Caso {
    const char* nome;
    const char* padroes;
    bool corresponde;
  };
  // The pairs fix the matching rules: case is ignored, ";" separates alternatives, "*.*" also
  // takes a name without a dot, "?" stands for exactly one character, and the pattern must cover
  // the whole name, so "a.xml.bak" fails "*.xml".
  const Caso casos[] = {{"a-nfe.xml", "*-nfe.XML", true},   {"a-NFE.XML", "*-nfe.XML", true},
                        {"a.xml", "*-nfe.XML", false},      {"a.xml", "*.txt;*.XML", true},
                        {"semextensao", "*.*", true},       {"ab.xml", "?.xml", false},
                        {"a.xml", "?.xml", true},           {"a.xml.bak", "*.xml", false}};
  for (const Caso& c : casos)
    EXPECT_EQ(platform::vcl::NomeCorrespondeFiltro(c.nome, c.padroes), c.corresponde) << c.nome << " " << c.padroes;

  const fs::path pasta = raiz_->Path() / "dialogo";
  fs::create_directories(pasta / "sub");
  testsupport::WriteFile(pasta / "sub" / "b-nfe.xml", "<x/>");
  testsupport::WriteFile(pasta / "c.txt", "x");
  platform::vcl::TOpenDialog d(nullptr);
  d.Filter = "Arquivos NFE (*-nfe.XML)|*-nfe.XML|Todos os Arquivos (*.*)|*.*";
  d.InitialDir = pasta.string();
  std::vector<std::string> lista, dentro;
  // The handler runs inside Execute, while the dialog is open, so it is registered first. It
  // copies the lists out because they are checked after the dialog has closed.
  test::AnswerNextModal([&](TForm& f) {
    auto& itens = test::Find<TListBox>(f, "lbArquivos");
    lista = itens.Items();
    // A missing name keeps the dialog open; a folder typed is entered.
    test::Find<TEdit>(f, "FileName").SetText("nao-existe-nfe.xml");
    test::Find<TButton>(f, "OK").Click();
    EXPECT_EQ(f.ModalResult(), mrNone);
    test::Find<TEdit>(f, "FileName").SetText("sub");
    test::Find<TButton>(f, "OK").Click();
    dentro = itens.Items();
    test::Find<TEdit>(f, "FileName").SetText("b-nfe.xml");
    test::Find<TButton>(f, "OK").Click();
  });
  ASSERT_TRUE(d.Execute());
  // The first filter is in force, so c.txt is left out, while folders are listed whatever the
  // pattern.
  EXPECT_EQ(lista, (std::vector<std::string>{"../", "sub/"}));
  EXPECT_EQ(dentro, (std::vector<std::string>{"../", "b-nfe.xml"}));
  // Only "b-nfe.xml" was typed. The result must be the full path in the folder entered, not in
  // InitialDir.
  EXPECT_EQ(fs::path(d.FileName), fs::weakly_canonical(pasta / "sub" / "b-nfe.xml"));
}

}  // namespace
}  // namespace checkouttest
