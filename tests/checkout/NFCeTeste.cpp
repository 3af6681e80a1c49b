#include "tests/checkout/NFCeTeste.h"

#include <filesystem>

#include "checkout/EmiteNFCe.h"
#include "checkout/MontaNFCe.h"
#include "foundation/TdmBin.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/Artifacts.h"
#include "tests/support/TestPki.h"
#include "tests/support/XmlCheck.h"

namespace checkouttest {

namespace frame = edoc::frame;
namespace nfe = edoc::nfe;
namespace uf = foundation::uFuncoes;

void NFCeTeste::SetUpTestSuite() {
  saletest::TelaTeste::SetUpTestSuite();
  raiz_ = new testsupport::TempDir();
  // Payment forms without a payment-means code (the class decides), card brands past the demo's,
  // and a product row for the plain items.
  for (int b = 5; b <= 12; ++b)
    Executa("insert into BANDEIRAS_CARTOES (BAC_CODIGO, BAC_DESCRICAO) values (" + std::to_string(b) + ", 'B" +
            std::to_string(b) + "')");
  struct Forma {
    int codigo;
    const char* classe;
    const char* tipo;
    const char* tef;
    const char* bandeira;
    const char* meio;
  };
  for (const Forma& f : {Forma{20, "6", "NULL", "N", "NULL", "0"}, Forma{21, "8", "NULL", "N", "NULL", "0"},
                         Forma{22, "9", "NULL", "N", "NULL", "0"}, Forma{23, "3", "NULL", "N", "NULL", "0"},
                         Forma{24, "7", "NULL", "N", "NULL", "0"}, Forma{25, "X", "'C'", "N", "NULL", "0"},
                         Forma{26, "X", "'D'", "N", "NULL", "0"}, Forma{27, "1", "NULL", "N", "NULL", "11"},
                         Forma{28, "1", "NULL", "N", "NULL", "25"}, Forma{29, "4", "'D'", "N", "12", "4"},
                         Forma{30, "4", "'C'", "N", "6", "3"}})
    Executa(std::string("insert into FORMASPAG (FPG_CODIGO, FPG_DESCRICAO, FPG_CODIGORES, FPG_TIPO, FPG_TEF, "
                        "FPG_SITUACAO, CRE_CODIGO, BCN_CODIGO, CMP_CODIGO) values (") +
            std::to_string(f.codigo) + ", 'FORMA " + std::to_string(f.codigo) + "', '" + f.classe + "', " + f.tipo +
            ", '" + f.tef + "', 'A', 2, " + f.bandeira + ", " + f.meio + ")");
  Executa("insert into TABELA_FONTE_IBPTAX (TCI_UF, TCI_NCM, TCI_ALIQNAC, TCI_ALIQINT, TCI_ALIQEST, TCI_ALIQMUN) "
          "values ('CE', '99999901', 13.45, 0, 7.77, 2.05)");
  Produto("NF1");
  foundation::TdmBin bin;
  std::vector<foundation::TdmBin::Tabela*> todas = bin.Principais();
  for (auto* t : bin.Auxiliares()) todas.push_back(t);
  bin.GeraArquivos(todas, uf::sPastaBase);

  const auto& pki = testsupport::TestPki::Get();
  auto& conf = tela_->DUZaZIv1->Configuracoes();
  conf.Geral().SetModeloDF(nfe::TdfModeloDF::moNFCe);
  conf.Geral().SetVersaoDF(nfe::TdfVersaoDF::ve400);
  conf.Geral().SetVersaoQRCode(nfe::TdfVersaoQrCode::veqr200);
  conf.Geral().SetIdCSC("1");
  conf.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
  conf.WebServices().SetUF("CE");
  conf.WebServices().SetAmbiente(frame::TdfTipoAmbiente::taHomologacao);
  conf.WebServices().SetAguardarConsultaRet(0);
  conf.WebServices().TimeZoneConf().SetModoDeteccao(frame::TTimeZoneModoDeteccao::tzUF);
  conf.Certificados().SetArquivoPFX(pki.clientPfx);
  conf.Certificados().SetSenha(pki.clientPassword);
  conf.Certificados().SetArquivoCA(pki.caCert);
  conf.Arquivos().SetPathSchemas(std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4");
  conf.Arquivos().SetPathSalvar((raiz_->Path() / "logs").string());
  conf.Arquivos().SetPathNFe((raiz_->Path() / "XMLs" / "NFCe").string());
  conf.Arquivos().SetSalvar(true);
  conf.Arquivos().SetSepararPorMes(true);
  conf.Arquivos().SetEmissaoPathNFe(true);

  tools::sefazpeer::PeerOptions o;
  o.certFile = pki.serverCert;
  o.keyFile = pki.serverKey;
  o.caFile = pki.caCert;
  o.cUF = 23;
  sefaz_ = new tools::sefazpeer::TaxAuthorityPeer(o);
  sefaz_->Start();
  const auto servicos = raiz_->Path() / "servicos.ini";
  testsupport::WriteFile(servicos, Servicos("https://127.0.0.1:" + std::to_string(sefaz_->Port()) + "/ws/"));
  conf.Arquivos().SetIniServicos(servicos.string());
  conf.WebServices().SetTimeOut(10000);

  tela_->cbxModeloPosPrinter->SetItemIndex(1);
  tela_->cbxPorta->SetText("FILE:" + (raiz_->Path() / "impressora.prn").string());
  checkout::InstalaNFCe(*tela_);
}

std::string NFCeTeste::Servicos(const std::string& urlBase) {
  return "[NFCe_CE_H]\r\n"
         "NfeStatusServico_4.00=" + urlBase + "NFeStatusServico4.asmx\r\n"
         "NfeAutorizacao_4.00=" + urlBase + "NFeAutorizacao4.asmx\r\n"
         "NFeRetAutorizacao_4.00=" + urlBase + "NFeRetAutorizacao4.asmx\r\n"
         "NfeConsultaProtocolo_4.00=" + urlBase + "NFeConsultaProtocolo4.asmx\r\n"
         "URL-QRCode_2.00=http://nfceh.sefaz.ce.gov.br/pages/ShowNFCe.html\r\n"
         "URL-ConsultaNFCe_2.00=www.sefaz.ce.gov.br/nfce/consulta\r\n";
}

std::string NFCeTeste::Impresso() const {
  const auto arquivo = raiz_->Path() / "impressora.prn";
  return std::filesystem::exists(arquivo) ? testsupport::ReadFile(arquivo) : std::string();
}

void NFCeTeste::TearDownTestSuite() {
  delete sefaz_;
  sefaz_ = nullptr;
  cenarios_.reset();
  delete raiz_;
  raiz_ = nullptr;
  saletest::TelaTeste::TearDownTestSuite();
}

void NFCeTeste::SetUp() {
  saletest::TelaTeste::SetUp();
  foundation::TfPrincipal::Rede = &rede_;
  tela_->rgVersaoDF->SetItemIndex(3);
  tela_->rgVersaoQrCode->SetItemIndex(2);
  tela_->rgTipoAmb->SetItemIndex(1);
  tela_->rgTipoEnvioWebservice->SetItemIndex(0);
  tela_->cbFormaEmissao->SetItemIndex(0);
  a_->loj_perfil107 = "1";
  a_->loj_perfil300 = "N";
  uf::sUsaTef = "N";
  uf::sIntegradorNfce = "N";
  uf::sEmissor = "NFCE";
  checkout::ResponsavelTecnico = {"11444777000161", "Suporte Lumivendo", "suporte@lumivendo.example", "8532221100"};
  Componente().NotasFiscais().Clear();
  // A new authority for each test: nothing answered, nothing held.
  cenarios_ = std::make_shared<tools::sefazpeer::NFeScenarios>();
  tools::sefazpeer::AddNFeServices(*sefaz_, cenarios_);
  checkout::UltimaMensagemFiscal.clear();
  checkout::TrocoVenda = 0;
  Componente().Configuracoes().WebServices().SetTimeOut(10000);
  std::filesystem::remove(raiz_->Path() / "impressora.prn");
}

void NFCeTeste::TearDown() {
  foundation::TfPrincipal::Rede = nullptr;
  Componente().NotasFiscais().Clear();
  saletest::TelaTeste::TearDown();
}

std::string NFCeTeste::PastaNFe() const { return (raiz_->Path() / "XMLs" / "NFCe").string(); }

int NFCeTeste::Venda(const std::vector<Item>& itens, int cliente, int numeroNF) {
  int venda = NovaVenda(cliente);
  int n = 0;
  for (const Item& i : itens) {
    ++n;
    Executa("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, ISA_TOTAL, ISA_DESCONTO, "
            "ISA_ACRESCIMO, ISA_LIQUIDO, ISA_PERCICMS, ISA_CANCELADO, ISA_ITEM, NAF_CFOP, ICM_CODIGO, PIS_CODIGO, "
            "COF_CODIGO) values (" +
            std::to_string(venda) + ", GEN_ID(GEN_NUMEROISA, 1), '" + i.produto + "', " + i.qtde + ", " + i.total +
            " / " + i.qtde + ", " + i.total + ", " + i.desconto + ", " + i.acrescimo + ", " + i.total + " - " +
            i.desconto + " + " + i.acrescimo + ", " + i.percIcms + ", '" + i.cancelado + "', " + std::to_string(n) +
            ", " + std::to_string(i.cfop) + ", " + std::to_string(i.icm) + ", " + std::to_string(i.pis) + ", " +
            std::to_string(i.cofins) + ")");
  }
  Totaliza(venda);
  if (numeroNF > 0)
    Executa("update SAIDAS_APOIO set SDA_NUMERONF = '" + std::to_string(numeroNF) + "' where SDA_NUMERO = " +
            std::to_string(venda));
  Abre(venda);
  return venda;
}

void NFCeTeste::Totaliza(int venda) {
  const std::string v = std::to_string(venda);
  const std::string soma = "(select coalesce(sum(%s), 0) from ITENS_SDA where SDA_NUMERO = " + v +
                           " and ISA_CANCELADO <> 'S')";
  auto de = [&soma](const std::string& coluna) {
    std::string s = soma;
    return s.replace(s.find("%s"), 2, coluna);
  };
  Executa("update SAIDAS_APOIO set SDA_TOTAL = " + de("ISA_TOTAL") + ", SDA_DESCONTO = " + de("ISA_DESCONTO") +
          ", SDA_ACRESCIMO = " + de("ISA_ACRESCIMO") + ", SDA_LIQUIDO = " + de("ISA_LIQUIDO") +
          " where SDA_NUMERO = " + v);
}

void NFCeTeste::Pagamento(int venda, int forma, const std::string& valor, const std::string& nsu) {
  Executa("insert into FINANCEIROSDA (SDA_NUMERO, FIN_NUMERO, PLP_CODIGO, FPG_CODIGO, FIN_VALORFPG, FIN_VALORPAGO, "
          "FIN_STATUS, FIN_NSU) values (" +
          std::to_string(venda) + ", GEN_ID(GEN_NUMEROFSD, 1), 1, " + std::to_string(forma) + ", " + valor + ", " +
          valor + ", 'S', " + (nsu.empty() ? std::string("NULL") : "'" + nsu + "'") + ")");
  Abre(venda);
}

void NFCeTeste::Tef(int venda, int forma, const std::string& valor, const std::string& nsu,
                    const std::string& situacao) {
  Executa("insert into TEFSDA (SDA_NUMERO, TEF_NUMERO, TEF_NSU, TEF_REDE, TEF_VALOR, TEF_DATA, TEF_HORA, "
          "TEF_SITUACAO, LOJ_CODIGO, FPG_CODIGO) values (" +
          std::to_string(venda) + ", GEN_ID(GEN_NUMEROTEFS, 1), '" + nsu + "', 'REDE', " + valor +
          ", CURRENT_DATE, CURRENT_TIME, '" + situacao + "', 1, " + std::to_string(forma) + ")");
  Abre(venda);
}

void NFCeTeste::Consumidor(int venda, const std::string& documento, const std::string& nome, const std::string& obs) {
  auto literal = [](const std::string& t) { return t.empty() ? std::string("NULL") : "'" + t + "'"; };
  Executa("update SAIDAS_APOIO set SDA_CPFCNPJ = " + literal(documento) + ", SDA_NOMECLI = " + literal(nome) +
          ", SDA_OBS = " + literal(obs) + " where SDA_NUMERO = " + std::to_string(venda));
  Abre(venda);
}

void NFCeTeste::PagaEmDinheiro(int venda) {
  Executa("insert into FINANCEIROSDA (SDA_NUMERO, FIN_NUMERO, PLP_CODIGO, FPG_CODIGO, FIN_VALORFPG, FIN_VALORPAGO, "
          "FIN_STATUS) select SDA_NUMERO, GEN_ID(GEN_NUMEROFSD, 1), 1, 1, SDA_LIQUIDO, SDA_LIQUIDO, 'S' "
          "from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda));
  Abre(venda);
}

void NFCeTeste::Abre(int venda) { uf::AbreCdsParametro(v_->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I"); }

std::string NFCeTeste::AssinaEValida(const std::string& artefato) {
  auto& notas = Componente().NotasFiscais();
  if (notas.Count() != 1) return "nenhuma nota montada";
  notas.Assinar();
  const std::string xml = notas.Items(0)->XMLAssinado();
  testsupport::SaveArtifact("checkout", artefato, xml);
  return testsupport::SchemaErrors(xml, std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4/nfe_v4.00.xsd");
}

}  // namespace checkouttest
