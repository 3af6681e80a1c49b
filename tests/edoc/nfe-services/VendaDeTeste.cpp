/*
 * Supplies the web-service tests with a sale, a configured component and a list of service
 * addresses. The three fit together: the list defines the SP homologation section for NFC-e, the
 * component is set to that state, environment and model, and the sale is issued by a store in the
 * same state.
 */
#include "tests/edoc/nfe-services/VendaDeTeste.h"

#include "platform/rtl/SysUtils.h"
#include "tests/support/TestPki.h"

namespace nfeservicostest {

namespace rtl = platform::rtl;
using namespace edoc;

// Det.New and pag.New append, so n should arrive empty: a second call on the same note would leave
// four items beside totals computed for two.
void VendaNFCe(nfe::TNFe& n, int nNF, int itens) {
  n.Ide.cUF = 35;
  // Derived from the number, so sales with different numbers get different codes and the code
  // can't equal nNF: number 1 gives 52015.
  n.Ide.cNF = 52014 + nNF;
  n.Ide.natOp = "VENDA AO CONSUMIDOR";
  n.Ide.serie = 2;
  n.Ide.nNF = nNF;
  n.Ide.dEmi = rtl::Now();
  n.Ide.cMunFG = 3550308;
  n.Ide.tpImp = nfe::TdfTipoImpressao::tiNFCe;
  n.Ide.indFinal = nfe::TdfConsumidorFinal::cfConsumidorFinal;
  n.Ide.indPres = nfe::TdfPresencaComprador::pcPresencial;
  n.Emit.CNPJCPF = "11222333000181";
  n.Emit.xNome = "PADARIA SÃO JOSÉ LTDA";
  n.Emit.IE = "111072115110";
  n.Emit.CRT = nfe::TdfCRT::crtSimplesNacional;
  n.Emit.EnderEmit.xLgr = "AVENIDA PAULISTA";
  n.Emit.EnderEmit.nro = "1000";
  n.Emit.EnderEmit.xBairro = "BELA VISTA";
  n.Emit.EnderEmit.cMun = 3550308;
  n.Emit.EnderEmit.xMun = "SAO PAULO";
  n.Emit.EnderEmit.UF = "SP";
  // The code is held as a number, so its leading zero is dropped; writing it here would make the
  // literal octal.
  n.Emit.EnderEmit.CEP = 1310100;
  for (int i = 1; i <= itens; ++i) {
    nfe::TDetCollectionItem* d = n.Det.New();
    d->Prod.nItem = i;
    d->Prod.cProd = "P" + std::to_string(i);
    d->Prod.cEAN = "SEM GTIN";
    d->Prod.cEANTrib = "SEM GTIN";
    // Odd items get accented text and even ones an ampersand as well, so the default two items
    // cover both encoding and XML escaping.
    d->Prod.xProd = i % 2 ? "PÃO FRANCÊS KG" : "CAFÉ & LEITE";
    d->Prod.NCM = "19052090";
    d->Prod.CFOP = "5102";
    d->Prod.uCom = "UN";
    d->Prod.qCom = rtl::Currency(1);
    d->Prod.vUnCom = 5;
    d->Prod.vProd = rtl::Currency(5);
    d->Prod.uTrib = "UN";
    d->Prod.qTrib = rtl::Currency(1);
    d->Prod.vUnTrib = 5;
    d->Imposto.ICMS.CSOSN = frame::TdfCSOSNIcms::csosn102;
    d->Imposto.PIS.CST = frame::TdfCstPis::pis07;
    d->Imposto.COFINS.CST = frame::TdfCstCofins::cof07;
  }
  // Product total, note total and payment must agree with the items: two items at 5,00 give 10,00
  // in all three.
  n.Total.ICMSTot.vProd = rtl::Currency(5 * itens);
  n.Total.ICMSTot.vNF = rtl::Currency(5 * itens);
  n.Transp.modFrete = nfe::TdfModalidadeFrete::mfSemFrete;
  nfe::TpagCollectionItem* p = n.pag.New();
  p->tPag = frame::TdfFormaPagamento::fpDinheiro;
  p->vPag = rtl::Currency(5 * itens);
}

void ConfigurarComponente(nfe_services::TDUZaZIv& c, const std::string& pasta, const std::string& servicosIni) {
  const auto& pki = testsupport::TestPki::Get();
  auto& conf = c.Configuracoes();
  conf.Geral().SetModeloDF(nfe::TdfModeloDF::moNFCe);
  conf.Geral().SetVersaoDF(nfe::TdfVersaoDF::ve400);
  conf.Geral().SetIdCSC("1");
  conf.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
  conf.WebServices().SetUF("SP");
  conf.WebServices().SetAmbiente(frame::TdfTipoAmbiente::taHomologacao);
  conf.WebServices().TimeZoneConf().SetModoDeteccao(frame::TTimeZoneModoDeteccao::tzUF);
  conf.WebServices().SetAguardarConsultaRet(0);
  conf.Certificados().SetArquivoPFX(pki.clientPfx);
  conf.Certificados().SetSenha(pki.clientPassword);
  conf.Certificados().SetArquivoCA(pki.caCert);
  conf.Arquivos().SetPathSchemas(std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4");
  conf.Arquivos().SetPathSalvar(pasta);
  conf.Arquivos().SetIniServicos(servicosIni);
  conf.Arquivos().SetAdicionarLiteral(true);
}

// Service names are appended directly, so urlBase must end with a slash. The production section
// holds just the two consultation URLs and names no web service.
std::string ServicosDoPar(const std::string& urlBase) {
  return "[NFCe_SP_H]\r\n"
         "NfeStatusServico_4.00=" + urlBase + "NFeStatusServico4.asmx\r\n"
         "NfeAutorizacao_4.00=" + urlBase + "NFeAutorizacao4.asmx\r\n"
         "NFeRetAutorizacao_4.00=" + urlBase + "NFeRetAutorizacao4.asmx\r\n"
         "NfeConsultaProtocolo_4.00=" + urlBase + "NFeConsultaProtocolo4.asmx\r\n"
         "URL-QRCode_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode\r\n"
         "URL-ConsultaNFCe_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica\r\n"
         "[NFCe_SP_P]\r\n"
         "URL-QRCode_2.00=https://www.nfce.fazenda.sp.gov.br/qrcode\r\n"
         "URL-ConsultaNFCe_2.00=https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica\r\n"
         "[NFe_SP_H]\r\n"
         "NfeStatusServico_4.00=" + urlBase + "NFeStatusServico4.asmx\r\n";
}

}  // namespace nfeservicostest
