// A written NFC-e signed by the signing service: checked by xmlsec1 and by our own check,
// valid against the official schema, and written again from the model with its signature.
#include <gtest/gtest.h>

#include "edoc/nfe/TNFeW.h"
#include "platform/dfe/TDFeSSL.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/nfe/NFeXmlTestSupport.h"
#include "tests/support/Artifacts.h"
#include "tests/support/TestPki.h"

namespace edoc::nfe {
namespace {

using platform::rtl::Currency;

// A counter sale of a store in São Paulo: two items, paid in cash.
void Venda(TNFe& n) {
  // Version 4 goes with model 65 and with the 4.00 schema the test validates against, so the three
  // have to be changed together.
  n.infNFe.SetVersao(4);
  n.Ide.cUF = 35;
  n.Ide.cNF = 52014;
  n.Ide.natOp = "VENDA AO CONSUMIDOR";
  n.Ide.modelo = 65;
  n.Ide.serie = 2;
  n.Ide.nNF = 777;
  n.Ide.dEmi = platform::rtl::EncodeDate(2026, 12, 21) + platform::rtl::EncodeTime(9, 5, 0, 0);
  n.Ide.cMunFG = 3550308;
  n.Ide.tpImp = TdfTipoImpressao::tiNFCe;
  n.Ide.tpAmb = TdfTipoAmbiente::taHomologacao;
  n.Ide.indFinal = TdfConsumidorFinal::cfConsumidorFinal;
  n.Ide.indPres = TdfPresencaComprador::pcPresencial;
  n.Ide.verProc = "Lumivendo-e";
  n.Emit.CNPJCPF = "11222333000181";
  n.Emit.xNome = "PADARIA SÃO JOSÉ LTDA";
  n.Emit.IE = "111072115110";
  n.Emit.CRT = TdfCRT::crtSimplesNacional;
  n.Emit.EnderEmit.xLgr = "AVENIDA PAULISTA";
  n.Emit.EnderEmit.nro = "1000";
  n.Emit.EnderEmit.xBairro = "BELA VISTA";
  n.Emit.EnderEmit.cMun = 3550308;
  n.Emit.EnderEmit.xMun = "SAO PAULO";
  n.Emit.EnderEmit.UF = "SP";
  n.Emit.EnderEmit.CEP = 1310100;
  // The second name puts an accented letter and an ampersand into signed text. The ampersand is
  // escaped in the XML, so both signature checkers must agree on how that text is read back.
  for (const char* produto : {"PÃO FRANCÊS KG", "CAFÉ & LEITE"}) {
    TDetCollectionItem* d = n.Det.New();
    // Count is read after New has added the item, so numbering starts at 1: the first pass gives
    // nItem 1 and code P1, the second nItem 2 and P2.
    d->Prod.nItem = n.Det.Count();
    d->Prod.cProd = "P" + std::to_string(n.Det.Count());
    d->Prod.cEAN = "SEM GTIN";
    d->Prod.cEANTrib = "SEM GTIN";
    d->Prod.xProd = produto;
    d->Prod.NCM = "19052090";
    d->Prod.CFOP = "5102";
    d->Prod.uCom = "UN";
    d->Prod.qCom = Currency(1);
    d->Prod.vUnCom = 5;
    d->Prod.vProd = Currency(5);
    d->Prod.uTrib = "UN";
    d->Prod.qTrib = Currency(1);
    d->Prod.vUnTrib = 5;
    d->Imposto.ICMS.CSOSN = TdfCSOSNIcms::csosn102;
    d->Imposto.PIS.CST = TdfCstPis::pis07;
    d->Imposto.COFINS.CST = TdfCstCofins::cof07;
  }
  // The totals are typed, not summed: two items of 5 make 10, and the cash payment below is 10 as
  // well. The last step of the test searches for the text this vNF produces, so another amount
  // here needs the same change there.
  n.Total.ICMSTot.vProd = Currency(10);
  n.Total.ICMSTot.vNF = Currency(10);
  n.Transp.modFrete = TdfModalidadeFrete::mfSemFrete;
  TpagCollectionItem* p = n.pag.New();
  p->tPag = TdfFormaPagamento::fpDinheiro;
  p->vPag = Currency(10);
  // The QR text is a literal. Changing the issuer, month, series or number above does not change
  // the digits inside it.
  n.infNFeSupl.qrCode =
      "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35261211222333000181650020000007771000520140|2|2|1|"
      "0123456789ABCDEF0123456789ABCDEF01234567";
  n.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
}

// Gives the text between the first a and the next b after it, or an empty string when a is not
// there. When b is missing, the computed length runs past the end and substr cuts it, so the rest
// of s comes back.
std::string Entre(const std::string& s, const std::string& a, const std::string& b) {
  const auto i = s.find(a);
  if (i == std::string::npos) return {};
  return s.substr(i + a.size(), s.find(b, i + a.size()) - i - a.size());
}

// The order matters: write, sign, check, feed the signature back into the model, write again,
// check again, and last alter a copy. Each stage uses the text or the model left by the stage
// before.
TEST(TNFeWAssinatura, AWrittenNFCeIsSignedCheckedAndWrittenAgainWithItsSignature) {
  const auto& pki = testsupport::TestPki::Get();
  platform::dfe::TDFeSSL ssl;
  ssl.SetArquivoPFX(pki.clientPfx);
  ssl.SetSenha(pki.clientPassword);
  const std::string schema = std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4/nfe_v4.00.xsd";

  TNFe nfe;
  Venda(nfe);
  TNFeW writer(nfe);
  std::string alertas;
  const bool escrito = writer.GerarXml();
  for (const auto& a : writer.Gerador().ListaDeAlertas) alertas += a + "\n";
  // Asserted and not just expected, because signing an incomplete document would only hide the
  // alerts gathered above.
  ASSERT_TRUE(escrito) << alertas;
  ssl.ValidarCNPJCertificado(nfe.Emit.CNPJCPF);
  // The writer's text starts at its root element with no XML declaration, so the declaration is
  // put in front before signing.
  const std::string assinado = ssl.Assinar(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + writer.Gerador().ArquivoFormatoXML, "NFe", "infNFe");
  testsupport::SaveArtifact("TNFeWAssinatura", writer.ObterNomeArquivo(), assinado);

  std::string saida, msg;
  // An exit code of 0 means xmlsec1 accepted the signature. Checking with an outside tool as well
  // as our own class catches a mistake that our signing and our checking might share.
  EXPECT_EQ(nfetest::XmlSec1(assinado, saida), 0) << saida;
  EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infNFe")) << msg;
  EXPECT_TRUE(ssl.Validar(assinado, schema, msg)) << msg;

  // The model takes the signature values and the writer puts the same block back.
  nfe.signature.DigestValue = Entre(assinado, "<DigestValue>", "</DigestValue>");
  nfe.signature.SignatureValue = Entre(assinado, "<SignatureValue>", "</SignatureValue>");
  nfe.signature.X509Certificate = Entre(assinado, "<X509Certificate>", "</X509Certificate>");
  // The old signature holds only if infNFe comes out with the same canonical content as the first
  // time, so nothing in it may depend on the clock or on a new random draw. The same writer is
  // reused and reads the changed model.
  writer.GerarXml();
  const std::string denovo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + writer.Gerador().ArquivoFormatoXML;
  EXPECT_EQ(nfetest::XmlSec1(denovo, saida), 0) << saida;
  EXPECT_TRUE(ssl.VerificarAssinatura(denovo, msg, "infNFe")) << msg;
  EXPECT_TRUE(ssl.Validar(denovo, schema, msg)) << msg;

  // One changed value and the signature no longer holds.
  std::string alterado = assinado;
  // The searched text is 16 characters long: 5 for the opening tag, 5 for the value and 6 for the
  // closing tag. If it is not found, replace throws. The result is still well-formed, so the
  // refusals below come from the changed value and not from broken XML.
  alterado.replace(alterado.find("<vNF>10.00</vNF>"), 16, "<vNF>1.00</vNF>");
  // The prefix keeps this file apart from the signed one saved earlier under the same name.
  testsupport::SaveArtifact("TNFeWAssinatura", "invalid-" + writer.ObterNomeArquivo(), alterado);
  EXPECT_NE(nfetest::XmlSec1(alterado, saida), 0);
  EXPECT_FALSE(ssl.VerificarAssinatura(alterado, msg, "infNFe"));
}

}  // namespace
}  // namespace edoc::nfe
