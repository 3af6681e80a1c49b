// The TXT form of an NF-e: a golden file per layout version of one two-item document and of a
// list of two documents; versions without a layout give no text; record codes keep a lower-case
// last letter only after two or more characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe/TNFeW.h"
#include "edoc/frame/EROReVIzException.h"
#include "platform/dfe/XmlDocumento.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextLines.h"
#include "tests/edoc/nfe/NFeDocumentosDeTeste.h"
#include "tests/support/Artifacts.h"
#include "tests/support/TempDir.h"

namespace edoc::nfe_services {
namespace {

namespace rtl = platform::rtl;
using namespace edoc::nfe;

const std::string kGolden = std::string(LV_SOURCE_DIR) + "/tests/fixtures/nfe/txt/";
const char* const kRefNFe = "35261111222333000181550010000009991000047116";

// Two items of a Simples Nacional store, one of them returned in part, sold to a company of another
// state; the fields of the parent groups written after a nested group are all filled (the issuer's
// and the buyer's registrations, an item's additional information, a referenced document).
void DoisItens(TNFe& n, double versao) {
  nfetest::PreencherEmitente(n, 55);
  n.infNFe.SetVersao(versao);
  n.Ide.dSaiEnt = n.Ide.dEmi + 1;
  n.Ide.NFref.New()->refNFe = kRefNFe;
  n.Emit.CRT = TdfCRT::crtSimplesNacional;
  n.Emit.IEST = "123456789";
  n.Emit.IM = "98765";
  n.Emit.CNAE = "4711302";
  n.Ide.idDest = TdfDestinoOperacao::doInterestadual;
  n.Dest.CNPJCPF = "60746948000112";
  n.Dest.xNome = "DISTRIBUIDORA DESTINO LTDA";
  n.Dest.indIEDest = TdfindIEDest::inContribuinte;
  n.Dest.IE = "0623079040081";
  n.Dest.ISUF = "123456789";
  n.Dest.IM = "4321";
  n.Dest.Email = "compras@destino.com.br";
  n.Dest.EnderDest.xLgr = "AVENIDA CENTRAL";
  n.Dest.EnderDest.nro = "10";
  n.Dest.EnderDest.xCpl = "SALA 2";
  n.Dest.EnderDest.xBairro = "CENTRO";
  n.Dest.EnderDest.cMun = 3106200;
  n.Dest.EnderDest.xMun = "BELO HORIZONTE";
  n.Dest.EnderDest.UF = "MG";
  n.Dest.EnderDest.CEP = 30110000;
  n.Dest.EnderDest.cPais = 1058;
  n.Dest.EnderDest.xPais = "BRASIL";
  n.Dest.EnderDest.fone = "3133334444";
  n.InfAdic.infCpl = "ENTREGAR NA DOCA 3";
  TDetCollectionItem* a = nfetest::Item(n, "CAFE EM GRAOS 1KG", 2, 35.9);
  a->infAdProd = "LOTE 42";
  a->Imposto.ICMS.CSOSN = frame::TdfCSOSNIcms::csosn101;
  a->Imposto.ICMS.pCredSN = Currency::FromDouble(1.25);
  a->Imposto.ICMS.vCredICMSSN = Currency::FromDouble(0.9);
  TDetCollectionItem* b = nfetest::Item(n, "ACUCAR MASCAVO 500G", 1, 12.5);
  b->Imposto.ICMS.CSOSN = frame::TdfCSOSNIcms::csosn102;
  b->pDevol = Currency(50);
  b->vIPIDevol = Currency();
  b->infAdProd = "DEVOLUCAO PARCIAL";
  nfetest::Pagamento(n, TdfFormaPagamento::fpDinheiro, 84.3);
}

std::vector<std::string> Separa(const std::string& texto) {
  std::vector<std::string> partes(1);
  for (char ch : texto) {
    if (ch == '|')
      partes.emplace_back();
    else
      partes.back() += ch;
  }
  return partes;
}

// The filled fields of a text as (name, value): of the XML every leaf below infNFe and the item
// number of each det; of the TXT every item of a record whose layout line names a field. Names in
// upper case; empty values left out.
using Campos = std::multiset<std::pair<std::string, std::string>>;

void FolhasDe(platform::dfe::XmlElemento e, Campos& campos) {
  for (platform::dfe::XmlElemento f = e.PrimeiroFilho(); f; f = f.Proximo()) {
    if (f.TemNome("det")) campos.insert({"NITEM", f.Atributo("nItem")});
    if (f.Folha()) {
      if (!f.Texto().empty()) campos.insert({rtl::UpperCase(f.Nome()), f.Texto()});
    } else {
      FolhasDe(f, campos);
    }
  }
}

Campos CamposDoXml(const std::string& xml) {
  platform::dfe::XmlDocumento d(xml);
  Campos campos;
  FolhasDe(d.Raiz().Procurar("infNFe"), campos);
  return campos;
}

// Layout lines by record code: the items, a field name or "" for a fixed text.
std::map<std::string, std::vector<std::string>> Registros(const std::string& versao) {
  std::map<std::string, std::vector<std::string>> r;
  for (const std::string& linha : rtl::SplitLines(ObterLayoutTXT(versao))) {
    const std::string corpo = rtl::Trim(linha.substr(linha.find('>') + 1));
    std::vector<std::string> itens = Separa(corpo);
    const std::string codigo = rtl::UpperCase(rtl::Trim(itens.front()));
    itens.erase(itens.begin());
    for (std::string& item : itens) {
      const std::size_t fim = item.find("\xC2\xA8");  // the placeholder's end mark
      item = fim == std::string::npos ? std::string() : rtl::UpperCase(item.substr(0, fim));
    }
    r.emplace(codigo, itens);
  }
  return r;
}

Campos CamposDoTxt(const std::string& txt, const std::string& versao, std::set<std::string>& nomes) {
  const auto registros = Registros(versao);
  for (const auto& [codigo, itens] : registros)
    for (const std::string& n : itens)
      if (!n.empty()) nomes.insert(n);
  Campos campos;
  for (const std::string& linha : rtl::SplitLines(txt)) {
    std::vector<std::string> valores = Separa(linha);
    const auto r = registros.find(rtl::UpperCase(valores.front()));
    EXPECT_NE(r, registros.end()) << linha;
    if (r == registros.end()) continue;
    valores.erase(valores.begin());
    EXPECT_EQ(valores.size(), r->second.size()) << linha;
    for (std::size_t i = 0; i < valores.size() && i < r->second.size(); ++i)
      if (!r->second[i].empty() && !valores[i].empty()) campos.insert({r->second[i], valores[i]});
  }
  return campos;
}

std::string Lista(const Campos& c) {
  std::string t;
  for (const auto& [nome, valor] : c) t += nome + "=" + valor + "\n";
  return t;
}

class TXT : public ::testing::Test {
 protected:
  TXT() {
    c.Configuracoes().Arquivos().SetPathSalvar((dir / "docs").string());
    c.Configuracoes().Arquivos().SetIniServicos((dir / "nenhum.ini").string());
    c.Configuracoes().WebServices().TimeZoneConf().SetModoDeteccao(frame::TTimeZoneModoDeteccao::tzUF);
  }

  // The file against its golden copy (written afresh when LV_GRAVAR_GOLDEN is set).
  void ConfereComGolden(const std::string& arquivo, const std::string& golden) {
    std::string escrito, esperado;
    ASSERT_TRUE(rtl::LoadFileBytes(arquivo, escrito)) << arquivo;
    testsupport::SaveArtifact("NotaFiscalTXT", golden, escrito);
    if (std::getenv("LV_GRAVAR_GOLDEN")) rtl::SaveFileAtomic(kGolden + golden, escrito);
    ASSERT_TRUE(rtl::LoadFileBytes(kGolden + golden, esperado)) << kGolden + golden;
    EXPECT_EQ(escrito, esperado) << golden;
  }

  testsupport::TempDir dir;
  TDUZaZIv c;
};

TEST_F(TXT, EachLayoutVersionGivesItsRecordsOfATwoItemDocument) {
  struct {
    double versao;
    const char* golden;
  } casos[] = {{4, "nfe-400.txt"}, {3.1, "nfe-310.txt"}, {2, "nfe-200.txt"}, {1.1, "nfe-110.txt"}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.golden);
    c.NotasFiscais().Clear();
    NotaFiscal& n = *c.NotasFiscais().Add();
    DoisItens(n.NFe(), caso.versao);
    ASSERT_TRUE(n.GravarTXT((dir / "nota.xml").string()));
    ConfereComGolden((dir / "nota.txt").string(), caso.golden);
    EXPECT_NE(n.XMLOriginal().find("<NFe"), std::string::npos);
  }
  // The record codes as the layout has them: a last letter after two characters in lower case.
  const std::string txt = c.NotasFiscais().Items(0)->GerarTXT();
  // Up to 2.00 the header record opens with the identification; 1.10 has no Simples Nacional groups.
  EXPECT_EQ(txt.rfind("NOTA FISCAL|1\r\nA|1.10|NFe" + c.NotasFiscais().Items(0)->NumID() + "\r\n", 0), 0u) << txt;
  EXPECT_EQ(txt.find("N10c|"), std::string::npos);
  NotaFiscal& atual = *c.NotasFiscais().Add();
  DoisItens(atual.NFe(), 4);
  const std::string txt400 = atual.GerarTXT();
  for (const char* registro : {"\r\nE02|60746948000112\r\n", "\r\nN10c|0|101|1.2500|0.90\r\n", "\r\nUA|50.00\r\n",
                               "\r\nH|2|DEVOLUCAO PARCIAL\r\n"})
    EXPECT_NE(txt400.find(registro), std::string::npos) << registro << "\n" << txt400;
}

// Every field the layout names, read back from the TXT form, equals the XML's: none is lost, in
// particular those of a parent group written after a nested one.
TEST_F(TXT, EachFilledFieldOfTheTXTEqualsTheXMLs) {
  for (double versao : {4.0, 3.1, 2.0, 1.1}) {
    const std::string texto = versao == 4.0 ? "4.00" : versao == 3.1 ? "3.10" : versao == 2.0 ? "2.00" : "1.10";
    SCOPED_TRACE(texto);
    c.NotasFiscais().Clear();
    NotaFiscal& n = *c.NotasFiscais().Add();
    DoisItens(n.NFe(), versao);
    const std::string txt = n.GerarTXT();
    std::set<std::string> nomes;
    const Campos doTxt = CamposDoTxt(txt, texto, nomes);
    Campos doXml;
    for (const auto& campo : CamposDoXml(n.XMLOriginal()))
      if (nomes.count(campo.first)) doXml.insert(campo);
    Campos soXml, soTxt;
    std::set_difference(doXml.begin(), doXml.end(), doTxt.begin(), doTxt.end(), std::inserter(soXml, soXml.end()));
    std::set_difference(doTxt.begin(), doTxt.end(), doXml.begin(), doXml.end(), std::inserter(soTxt, soTxt.end()));
    // What the layouts themselves leave out: the referenced documents' records (BA) and, in 3.10, the
    // returned part (UA) are never emitted; the buyer's IM has no item before 3.10, nor the ICMS
    // origin in 1.10. From 3.10 the PIS value fills two lines of its group.
    const Campos pis = {{"VPIS", "0.00"}, {"VPIS", "0.00"}};
    const std::map<std::string, std::pair<Campos, Campos>> lacunas = {
        {"4.00", {{{"REFNFE", kRefNFe}}, pis}},
        {"3.10", {{{"REFNFE", kRefNFe}, {"PDEVOL", "50.00"}, {"VIPIDEVOL", "0.00"}}, pis}},
        {"2.00", {{{"IM", "4321"}}, {}}},
        {"1.10", {{{"IM", "4321"}, {"ORIG", "0"}, {"ORIG", "0"}}, {}}}};
    EXPECT_EQ(Lista(soXml), Lista(lacunas.at(texto).first)) << "in the XML only\n" << txt;
    EXPECT_EQ(Lista(soTxt), Lista(lacunas.at(texto).second)) << "in the TXT only\n" << txt;
    for (const char* campo : {"IE", "CRT", "INDIEDEST", "INFADPROD", "TPIMP", "VERPROC"}) {
      bool achou = false;
      for (const auto& [nome, valor] : doTxt) achou = achou || nome == campo;
      // Before 3.10 there is no indIEDest, in 1.10 no CRT.
      const std::string c = campo;
      EXPECT_TRUE(achou || (versao < 3.1 && c == "INDIEDEST") || (versao < 2 && c == "CRT")) << campo;
    }
  }
}

// A value holding the separator would split its record: the TXT is refused, the XML is not.
TEST_F(TXT, AValueHoldingTheSeparatorIsRefusedWithAClearMessage) {
  NotaFiscal& n = *c.NotasFiscais().Add();
  DoisItens(n.NFe(), 4);
  n.NFe().Det.Items(0)->infAdProd = "LOTE 42|VALIDADE 2027";
  EXPECT_NO_THROW(n.GerarXML());
  try {
    n.GravarTXT((dir / "nota.xml").string());
    ADD_FAILURE() << "gravou";
  } catch (const frame::EROReVIzException& e) {
    EXPECT_EQ(e.Message(),
              "O conteúdo do campo infAdProd contém \"|\", o separador do formato TXT: o TXT não pode ser gerado.");
  }
  EXPECT_FALSE(rtl::FileExists((dir / "nota.txt").string()));
}

TEST_F(TXT, AListIsSavedUnderItsCountAndVersionsWithoutALayoutGiveNoText) {
  for (int i = 0; i < 2; ++i) {
    NotaFiscal& n = *c.NotasFiscais().Add();
    DoisItens(n.NFe(), 4);
    n.NFe().Ide.nNF += i;
  }
  ASSERT_TRUE(c.NotasFiscais().GravarTXT());
  ConfereComGolden((dir / "docs" / "NFe.TXT").string(), "lista.txt");

  EXPECT_EQ(ObterLayoutTXT("3.00"), "");
  EXPECT_EQ(ObterLayoutTXT("x"), "");
  EXPECT_EQ(ObterLayoutTXT("4.0"), "");
  EXPECT_EQ(rtl::SplitLines(ObterLayoutTXT("4.00")).size(), 130u);
  c.NotasFiscais().Clear();
  NotaFiscal& n = *c.NotasFiscais().Add();
  DoisItens(n.NFe(), 3);
  EXPECT_EQ(n.GerarTXT(), "");
  EXPECT_FALSE(c.NotasFiscais().GravarTXT((dir / "nada.txt").string()));
  EXPECT_FALSE(rtl::FileExists((dir / "nada.txt").string()));
}

}  // namespace
}  // namespace edoc::nfe_services
