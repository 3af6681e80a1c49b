// Issuing the NFC-e of a sale against the loopback tax authority over HTTPS: authorised (the sale row,
// the nfeProc on disk, the DANFE on the receipt printer with a QR code zbarimg reads back); denied,
// rejected and timed out (the sale pending, nothing printed, nothing sent twice); kept off line in
// contingency and sent later by F11 and 27* exactly as kept; 01*, F11 and 27* refusing what they must;
// a sale row that cannot be written after the authorisation recorded at the next issue.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>

#include "checkout/EmiteNFCe.h"
#include "checkout/MontaNFCe.h"
#include "edoc/frame/dfUtil.h"
#include "edoc/print/DUZaZIvDANFeESCPOS.h"
#include "foundation/TFCaixaDialogo.h"
#include "foundation/Tdmp.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "sale/PesquisaVendas.h"
#include "tests/checkout/NFCeTeste.h"
#include "tests/support/Artifacts.h"
#include "tests/support/EscPosDecoder.h"
#include "tests/support/FixedClock.h"
#include "tests/support/FusoDaMaquina.h"
#include "tests/support/RunProgram.h"
#include "tests/support/XmlCheck.h"

namespace checkouttest {
namespace {

namespace fs = std::filesystem;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using checkout::EmiteNFCe;
using rtl::Currency;
using tools::sefazpeer::NFeOutcome;

const std::string kSchemas = std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4/";

class EmiteNFCeTest : public NFCeTeste {
 protected:
  // A pending sale of one item of 10,00 paid in cash, numbered.
  int VendaPaga(int numeroNF) {
    const int venda = Venda({{}}, 1, numeroNF);
    PagaEmDinheiro(venda);
    return venda;
  }
  // Answers the store's copy question of a document kept in contingency.
  static void RespondeVia(int resultado) {
    test::AnswerNextModal([resultado](TForm& f) { f.SetModalResult(resultado); });
  }
  std::string XmlSec(const fs::path& arquivo) {
    const auto r = testsupport::RunProgram({"xmlsec1", "--verify", "--insecure", "--id-attr:Id",
                                            "http://www.portalfiscal.inf.br/nfe:infNFe", arquivo.string()});
    return r.status == 0 ? "" : r.output;
  }
  std::string XmlLint(const std::string& schema, const fs::path& arquivo) {
    const auto r = testsupport::RunProgram({"xmllint", "--noout", "--schema", kSchemas + schema, arquivo.string()});
    return r.status == 0 ? "" : r.output;
  }
  // The NFe element of a text, as its bytes stand.
  static std::string ElementoNFe(const std::string& texto) {
    const auto ini = texto.find("<NFe");
    const auto fim = texto.find("</NFe>", ini);
    return ini == std::string::npos || fim == std::string::npos ? "" : texto.substr(ini, fim + 6 - ini);
  }
  // The sales search results on the sale (as F12 leaves them).
  void PesquisaVenda(int venda) {
    sale::TFiltroVendas filtro;
    filtro.Condicoes.push_back({"SDA.SDA_NUMERO", "=", {platform::data::Variant(int64_t{venda})},
                                platform::data::TFieldType::ftInteger});
    sale::PesquisaVendas(filtro);
  }
};

TEST_F(EmiteNFCeTest, AuthorisedTheSaleRecordsItItsNfeProcIsKeptAndTheDanfePrinted) {
  const int venda = VendaPaga(501);
  checkout::TrocoVenda = Currency(5);
  ASSERT_TRUE(EmiteNFCe("N"));

  const std::string chave = Campo(venda, "SDA_CHAVE");
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
  EXPECT_EQ(Campo(venda, "SDA_FORMAEMISSAO"), "1");
  EXPECT_EQ(Campo(venda, "SDA_ESPECIE"), "9");
  EXPECT_EQ(Campo(venda, "SDA_NUMERONF"), "501");
  EXPECT_EQ(Campo(venda, "SDA_PROTOCOLO").size(), 15u);
  EXPECT_EQ(Campo(venda, "SDA_VRICMS"), Valor("select cast(1.8 as numeric(18,4)) from RDB$DATABASE"));
  EXPECT_EQ(cenarios_->Held().count(chave), 1u);
  EXPECT_EQ(cenarios_->Lots(), 1);
  EXPECT_EQ(checkout::UltimaMensagemFiscal, "Autorizado o Uso da NFCe");
  EXPECT_EQ(Linha(), "Caixa Livre - Troco: 5,00");

  const fs::path arquivo = checkout::ArquivoNFCe(chave);
  ASSERT_TRUE(fs::exists(arquivo)) << arquivo;
  const std::string proc = testsupport::ReadFile(arquivo);
  testsupport::SaveArtifact("checkout", chave + "-nfe.xml", proc);
  EXPECT_NE(proc.find("<nProt>" + Campo(venda, "SDA_PROTOCOLO") + "</nProt>"), std::string::npos);
  EXPECT_EQ(XmlLint("procNFe_v4.00.xsd", arquivo), "");
  EXPECT_EQ(XmlSec(arquivo), "");

  // The DANFE went to the printer: the QR code it carries is the document's, and it scans.
  const std::string qr = testsupport::XPathText(proc, "//n:infNFeSupl/n:qrCode",
                                                {{"n", "http://www.portalfiscal.inf.br/nfe"}});
  ASSERT_NE(qr.find(chave), std::string::npos);
  const auto papel = testsupport::ImprimirPapelVirtual(Impresso(), 576, "checkout", "danfe-autorizada");
  EXPECT_EQ(papel.decodificado.QRCodes(), std::vector<std::string>{qr});
  EXPECT_EQ(testsupport::LerCodigosComZbarimg(papel.png), std::vector<std::string>{qr});
  EXPECT_NE(papel.decodificado.transcricao.find(edoc::frame::FormatarChaveAcesso(chave)), std::string::npos);
}

TEST_F(EmiteNFCeTest, DeniedRejectedOrTimedOutSends) {
  struct Caso {
    const char* nome;
    NFeOutcome resultado;
    bool autorizada;
    const char* mensagem;
    int consultas;
  } casos[] = {
      {"denegada", {.cStat = 110}, false, "Uso Denegado", 0},
      {"emitente irregular", {.cStat = 301}, false, "Uso Denegado: Irregularidade fiscal do emitente", 0},
      {"lote rejeitado", {.cStat = 100, .lotStat = 225}, false, "Rejeicao: Falha no Schema XML do lote de NFe", 0},
      {"documento rejeitado", {.cStat = 539}, false, "Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso",
       0},
      // The answer never came: the authority is asked once and holds it authorised; no second lot.
      {"tempo esgotado", {.cStat = 100, .delayMs = 3600}, true, "Autorizado o Uso da NFCe", 1},
  };
  int numero = 600;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    cenarios_ = std::make_shared<tools::sefazpeer::NFeScenarios>();
    tools::sefazpeer::AddNFeServices(*sefaz_, cenarios_);
    cenarios_->SetDefault(c.resultado);
    // The send gives up before the authority answers; the consult that follows is answered.
    Componente().Configuracoes().WebServices().SetTimeOut(c.resultado.delayMs > 0 ? 3000 : 10000);
    fs::remove(raiz_->Path() / "impressora.prn");
    const int venda = VendaPaga(++numero);
    EXPECT_EQ(EmiteNFCe("N"), c.autorizada);
    EXPECT_NE(checkout::UltimaMensagemFiscal.find(c.mensagem), std::string::npos) << checkout::UltimaMensagemFiscal;
    EXPECT_EQ(Campo(venda, "SIT_CODIGO"), c.autorizada ? "2" : "1");
    EXPECT_EQ(Campo(venda, "SDA_PROTOCOLO").empty(), !c.autorizada);
    EXPECT_EQ(Impresso().empty(), !c.autorizada);
    EXPECT_EQ(cenarios_->Lots(), 1);
    EXPECT_EQ(cenarios_->Consults(), c.consultas);
    if (!c.autorizada) {
      EXPECT_NE(Linha().find(c.mensagem), std::string::npos) << Linha();
    }
  }
}

TEST_F(EmiteNFCeTest, ASaleIssuedAgainAsksTheAuthorityAboutTheKeyItSentBefore) {
  // Refused first: the next issue finds nothing under the key and sends again.
  cenarios_->SetDefault({.cStat = 100, .lotStat = 225});
  const int venda = VendaPaga(701);
  EXPECT_FALSE(EmiteNFCe("N"));
  const std::string chave = Campo(venda, "SDA_CHAVE");
  EXPECT_EQ(chave.size(), 44u);
  cenarios_->SetDefault({});
  ASSERT_TRUE(EmiteNFCe("N"));
  EXPECT_EQ(Campo(venda, "SDA_CHAVE"), chave);
  EXPECT_EQ(cenarios_->Lots(), 2);
  EXPECT_EQ(cenarios_->Consults(), 1);

  // Denied: the sale stays pending and is not sent again (the number is used at the authority).
  cenarios_->SetDefault({.cStat = 110});
  const int negada = VendaPaga(702);
  EXPECT_FALSE(EmiteNFCe("N"));
  EXPECT_FALSE(EmiteNFCe("N"));
  EXPECT_EQ(Campo(negada, "SIT_CODIGO"), "1");
  EXPECT_EQ(cenarios_->Lots(), 3);
  EXPECT_NE(Linha().find("Uso Denegado"), std::string::npos);
}

TEST_F(EmiteNFCeTest, ASaleRowThatCannotBeWrittenIsRecordedAtTheNextIssue) {
  Executa("create exception E_TESTE_NFCE 'venda bloqueada pelo teste'");
  Executa("create trigger TESTE_NFCE for SAIDAS_APOIO before update as begin "
          "if (new.SIT_CODIGO = 2 and new.SDA_OBS = 'BLOQUEADA') then exception E_TESTE_NFCE; end");
  const int venda = VendaPaga(801);
  Consumidor(venda, "", "", "BLOQUEADA");
  EXPECT_FALSE(EmiteNFCe("N"));
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "1");
  EXPECT_TRUE(Impresso().empty());
  ASSERT_EQ(cenarios_->Held().size(), 1u);

  Executa("update SAIDAS_APOIO set SDA_OBS = NULL where SDA_NUMERO = " + std::to_string(venda));
  Abre(venda);
  ASSERT_TRUE(EmiteNFCe("N"));
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
  EXPECT_EQ(Campo(venda, "SDA_CHAVE"), cenarios_->Held().begin()->first);
  EXPECT_EQ(cenarios_->Lots(), 1);
  EXPECT_FALSE(Impresso().empty());
  Executa("drop trigger TESTE_NFCE");
  Executa("drop exception E_TESTE_NFCE");
}

TEST_F(EmiteNFCeTest, OffLineTheDocumentIsKeptAndF11SendsTheSameBytes) {
  rede_.connected = false;
  const int venda = VendaPaga(901);
  RespondeVia(mrYes);
  ASSERT_TRUE(EmiteNFCe("N"));
  const std::string chave = Campo(venda, "SDA_CHAVE");
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_EQ(chave[34], '9');
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
  EXPECT_EQ(Campo(venda, "SDA_FORMAEMISSAO"), "2");
  EXPECT_EQ(Campo(venda, "SDA_PROTOCOLO"), "");
  EXPECT_EQ(checkout::UltimaMensagemFiscal, "Autorizado o Uso da NFCe em Contigência");
  EXPECT_EQ(cenarios_->Lots(), 0);
  const fs::path arquivo = checkout::ArquivoNFCe(chave);
  const std::string guardado = testsupport::ReadFile(arquivo);
  testsupport::SaveArtifact("checkout", chave + "-contingencia.xml", guardado);
  EXPECT_EQ(XmlSec(arquivo), "");
  EXPECT_EQ(testsupport::SchemaErrors(guardado, kSchemas + "nfe_v4.00.xsd"), "");
  // The consumer's copy and the store's, each labelled for its party.
  const auto papel = testsupport::ImprimirPapelVirtual(Impresso(), 576, "checkout", "danfe-contingencia");
  EXPECT_EQ(papel.decodificado.QRCodes().size(), 2u);
  // The printer wraps "Via" and its party apart.
  const std::string folha = rtl::StringReplace(papel.decodificado.transcricao, "\n", " ", {rtl::TReplaceFlag::rfReplaceAll});
  const auto consumidor = folha.find("Via Consumidor");
  const auto empresa = folha.find("Via Empresa");
  ASSERT_NE(consumidor, std::string::npos) << folha;
  ASSERT_NE(empresa, std::string::npos) << folha;
  EXPECT_LT(consumidor, empresa);
  EXPECT_EQ(folha.find("Via Consumidor", consumidor + 1), std::string::npos);
  EXPECT_EQ(folha.find("Via Empresa", empresa + 1), std::string::npos);
  // The renderer's own setting is as it was.
  EXPECT_FALSE(tela_->DUZaZIvDANFeESCPOS->ViaConsumidor);

  // F11 on the search results: the reason is asked, the kept document goes as it stands.
  rede_.connected = true;
  fs::remove(raiz_->Path() / "impressora.prn");
  PesquisaVenda(venda);
  RespondeEntrada("SEM INTERNET NA LOJA");
  RespondeDialogo(6);  // print the confirmation
  Tecla(VK_F11);
  EXPECT_EQ(Campo(venda, "SDA_FORMAEMISSAO"), "1");
  EXPECT_EQ(Campo(venda, "SDA_CHAVE"), chave);
  EXPECT_EQ(Campo(venda, "SDA_PROTOCOLO").size(), 15u);
  EXPECT_EQ(cenarios_->Lots(), 1);
  EXPECT_EQ(cenarios_->Held().count(chave), 1u);
  const fs::path lote = raiz_->Path() / "logs" / (std::to_string(venda) + "-env-lot.xml");
  ASSERT_TRUE(fs::exists(lote)) << lote;
  EXPECT_EQ(ElementoNFe(testsupport::ReadFile(lote)), ElementoNFe(guardado));
  EXPECT_EQ(guardado.find("SEM INTERNET"), std::string::npos);
  const std::string proc = testsupport::ReadFile(arquivo);
  EXPECT_EQ(ElementoNFe(proc), ElementoNFe(guardado));
  EXPECT_EQ(XmlLint("procNFe_v4.00.xsd", arquivo), "");

  // The confirmation receipt.
  const auto recibo = testsupport::ImprimirPapelVirtual(Impresso(), 576, "checkout", "confirmacao-contingencia");
  const std::string traco(48, '-');
  const std::vector<std::string> esperado = {
      traco,
      "     Confirmação de Envio NFCe Contigência",
      traco,
      "Loja: 1 - Mercadinho São João",
      "Data/Hora: " + rtl::DateToStr(rtl::Date()),
      "Usuário: " + a_->cdsLogin.FieldByName("USU_APELIDO").AsString(),
      traco,
      "Número NFCe: 901",
      // 51 characters on 48 columns: the printer wraps the key.
      "Chave: " + chave.substr(0, 41),
      chave.substr(41),
      "Protocolo: " + Campo(venda, "SDA_PROTOCOLO"),
      traco,
  };
  std::vector<std::string> linhas;
  for (const auto& l : recibo.decodificado.linhas) linhas.push_back(rtl::TrimRight(l.Texto()));
  ASSERT_GE(linhas.size(), esperado.size());
  EXPECT_EQ(std::vector<std::string>(linhas.begin(), linhas.begin() + esperado.size()), esperado);
  EXPECT_EQ(recibo.decodificado.cortesTotais, 1);
  EXPECT_EQ(Linha(), "Impressão Concluída.");
}

TEST_F(EmiteNFCeTest, ContingencyCodesRefuseWhatTheyMust) {
  struct Caso {
    const char* nome;
    const char* emissor;
    const char* forma;
    bool pendente;
    const char* linha;
  } casos[] = {
      {"SAT", "SAT", "teContingencia", true, "Emissor deve está configurado para NFCe."},
      {"normal", "NFCE", "teNormal", true, "NFCe deve está configurado para Contingência"},
      {"emitida", "NFCE", "teContingencia", false, "NFCe deve está pendente"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    uf::sEmissor = c.emissor;
    tela_->cbFormaEmissao->SetText(c.forma);
    const int venda = VendaPaga(0);
    if (!c.pendente) {
      Executa("update SAIDAS_APOIO set SIT_CODIGO = 2 where SDA_NUMERO = " + std::to_string(venda));
      Abre(venda);
      RespondeMensagem();
    }
    Digita("01*");
    EXPECT_EQ(Linha(), c.linha);
    EXPECT_EQ(Campo(venda, "SDA_NUMERONF"), "");
  }

  // 01* on a sale that has its number keeps it; one without takes the store's next one.
  uf::sEmissor = "NFCE";
  tela_->cbFormaEmissao->SetText("teContingencia");
  const int comNumero = VendaPaga(951);
  RespondeVia(mrNo);
  Digita("01*");
  EXPECT_EQ(Campo(comNumero, "SDA_NUMERONF"), "951");
  EXPECT_EQ(Campo(comNumero, "SDA_FORMAEMISSAO"), "2");
  const std::string proximo = Valor("select gen_id(GEN_NUMERONFCE1, 0) + 1 from RDB$DATABASE");
  const int semNumero = VendaPaga(0);
  RespondeVia(mrNo);
  Digita("01*");
  EXPECT_EQ(Campo(semNumero, "SDA_NUMERONF"), proximo);
  EXPECT_EQ(Campo(semNumero, "SDA_VRTOTALNF"), Campo(semNumero, "SDA_LIQUIDO"));
  EXPECT_EQ(cenarios_->Lots(), 0);

  // F11: results not open, empty (no reason asked), a document not kept in contingency.
  foundation::dmp->cdsPesqVend.Close();
  Tecla(VK_F11);
  EXPECT_EQ(Linha(), "Nenhum NFCe Ativo ");
  PesquisaVenda(-1);
  Tecla(VK_F11);
  EXPECT_EQ(Linha(), "Nenhum NFCe Selecionado");
  tela_->cbFormaEmissao->SetText("teNormal");
  const int normal = VendaPaga(952);
  ASSERT_TRUE(EmiteNFCe("N"));
  PesquisaVenda(normal);
  RespondeEntrada("MOTIVO");
  Tecla(VK_F11);
  EXPECT_EQ(Linha(), "NFCe deve está em modo Contigência");

  // 27*: a sale not kept in contingency is told so; a kept one is sent as F11 sends it.
  Abre(normal);
  Digita("27*");
  EXPECT_EQ(tela_->sbMensagensRodape->PanelText(1), "NFCe não foi emitido em contigência...");
  EXPECT_EQ(Linha(), "Modo Venda sem Emissão");
  Abre(comNumero);
  RespondeDialogo(7);
  Digita("27*");
  EXPECT_EQ(Campo(comNumero, "SDA_FORMAEMISSAO"), "1");
  EXPECT_EQ(Campo(comNumero, "SDA_PROTOCOLO").size(), 15u);
  EXPECT_EQ(cenarios_->Held().count(Campo(comNumero, "SDA_CHAVE")), 1u);
}

TEST_F(EmiteNFCeTest, AnEmissionTypeOtherThanNormalOrOffLineSendsNothing) {
  tela_->cbFormaEmissao->SetText("teSCAN");
  const int venda = VendaPaga(990);
  EXPECT_FALSE(EmiteNFCe("N"));
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "1");
  EXPECT_EQ(Campo(venda, "SDA_CHAVE"), "");
  EXPECT_EQ(cenarios_->Lots(), 0);
}

}  // namespace
}  // namespace checkouttest

namespace checkouttest {
namespace {

using testsupport::HoraDaMaquina;

// The printed form ("dd/mm/yyyy hh:nn:ss") of an ISO time with offset, in another offset.
std::string ImpressoNoFuso(const std::string& iso, const std::string& fuso) {
  const rtl::TDateTime t = rtl::EncodeDate(std::stoi(iso.substr(0, 4)), std::stoi(iso.substr(5, 2)),
                                           std::stoi(iso.substr(8, 2))) +
                           rtl::EncodeTime(std::stoi(iso.substr(11, 2)), std::stoi(iso.substr(14, 2)),
                                           std::stoi(iso.substr(17, 2)), 0);
  return rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", edoc::frame::MudarFuso(t, iso.substr(19), fuso));
}

// A sale made at 23:43:20 in Ceará (02:43:20 UTC) on a machine in UTC, in Fortaleza or in Manaus: the
// NFC-e carries the store's time and its state's offset, and the DANFE prints emission and
// authorisation (answered by the authority at -03:00) in that zone; the same for a store in Amazonas
// (22:43:20-04:00). Off line, the contingency time is the emission's.
TEST_F(EmiteNFCeTest, FiscalTimesAreTheStoresWhateverZoneTheMachineRunsIn) {
  const std::time_t agora = std::time(nullptr);
  std::tm hoje{};
  gmtime_r(&agora, &hoje);
  hoje.tm_hour = 2;
  hoje.tm_min = 43;
  hoje.tm_sec = 20;
  const std::time_t instante = timegm(&hoje);
  const std::string dia = rtl::FormatDateTime("yyyy-mm-dd", rtl::UnixToDateTime(instante - 3 * 3600));
  struct Caso {
    const char* tz;
    const char* uf;
    bool offLine;
    std::string dhEmi;
  } casos[] = {
      {"UTC", "CE", false, dia + "T23:43:20-03:00"},
      {"America/Fortaleza", "CE", false, dia + "T23:43:20-03:00"},
      {"America/Manaus", "CE", false, dia + "T23:43:20-03:00"},
      {"UTC", "AM", false, dia + "T22:43:20-04:00"},
      {"America/Fortaleza", "AM", false, dia + "T22:43:20-04:00"},
      {"America/Manaus", "AM", false, dia + "T22:43:20-04:00"},
      {"UTC", "CE", true, dia + "T23:43:20-03:00"},
  };
  // The store's state as the terminal's copy of the store table holds it.
  auto estado = [](const char* uf) {
    platform::data::TClientDataSet& loja = a_->cdsLoja;
    if (!loja.Active()) loja.Open();
    ASSERT_TRUE(loja.Locate("LOJ_CODIGO", platform::data::Variant(int64_t{1})));
    loja.Edit();
    loja.FieldByName("LOJ_UF").SetAsString(uf);
    loja.Post();
  };
  struct Restaura {
    std::function<void(const char*)> estado;
    ~Restaura() {
      foundation::TfPrincipal::Relogio = nullptr;
      estado("CE");
    }
  } restaura{estado};
  const auto ns = std::map<std::string, std::string>{{"n", "http://www.portalfiscal.inf.br/nfe"}};
  int numero = 1101;
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.tz) + " " + c.uf + (c.offLine ? " off line" : ""));
    estado(c.uf);
    const testsupport::FusoDaMaquina fuso(c.tz);
    testsupport::FixedClock relogio(HoraDaMaquina(instante));
    foundation::TfPrincipal::Relogio = &relogio;
    rede_.connected = !c.offLine;
    fs::remove(raiz_->Path() / "impressora.prn");
    const int venda = VendaPaga(numero++);
    if (c.offLine) RespondeVia(mrYes);
    ASSERT_TRUE(EmiteNFCe("N")) << checkout::UltimaMensagemFiscal;

    const std::string chave = Campo(venda, "SDA_CHAVE");
    const std::string xml = testsupport::ReadFile(checkout::ArquivoNFCe(chave));
    EXPECT_EQ(testsupport::XPathText(xml, "//n:ide/n:dhEmi", ns), c.dhEmi);
    const std::string fusoDaLoja = c.dhEmi.substr(19);
    const auto papel = testsupport::ImprimirPapelVirtual(Impresso(), 576, "checkout",
                                                         std::string("danfe-fuso-") + c.uf + "-" + (c.offLine ? "contingencia-" : "") +
                                                             (std::string(c.tz) == "UTC" ? "UTC" : c.tz + 8));
    const std::string folha =
        rtl::StringReplace(papel.decodificado.transcricao, "\n", " ", {rtl::TReplaceFlag::rfReplaceAll});
    EXPECT_NE(folha.find(ImpressoNoFuso(c.dhEmi, fusoDaLoja)), std::string::npos) << folha;
    if (c.offLine) {
      EXPECT_EQ(testsupport::XPathText(xml, "//n:ide/n:dhCont", ns), c.dhEmi);
      continue;
    }
    const std::string dhRecbto = testsupport::XPathText(xml, "//n:protNFe/n:infProt/n:dhRecbto", ns);
    ASSERT_EQ(dhRecbto.substr(19), "-03:00");  // the authority's own zone
    const std::string autorizacao = ImpressoNoFuso(dhRecbto, fusoDaLoja);
    EXPECT_NE(folha.find(autorizacao), std::string::npos) << autorizacao << "\n" << folha;
  }
}

}  // namespace
}  // namespace checkouttest
