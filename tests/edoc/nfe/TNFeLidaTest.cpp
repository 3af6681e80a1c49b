// Documents read from texts that other systems wrote, written back: their content comes back as
// it was (compared in canonical form by xmllint), times keep the offsets they were read with
// whatever the machine's zone, and a signature is either still valid (xmlsec1) or left out with
// an alert, never written over content it does not sign.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "edoc/frame/TGerador.h"
#include "edoc/frame/TLeitor.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe/TNFeR.h"
#include "edoc/nfe/TNFeW.h"
#include "platform/dfe/TDFeSSL.h"
#include "tests/edoc/nfe/NFeDocumentosDeTeste.h"
#include "tests/edoc/nfe/NFeXmlTestSupport.h"
#include "tests/support/Artifacts.h"
#include "tests/support/FusoDaMaquina.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"

namespace edoc::nfe {
namespace {

constexpr const char* kSuite = "TNFeLida";

struct Escrito {
  std::string xml;
  std::string alertas;
  bool ok = false;
};

Escrito Escrever(TNFe& n, bool identar = false) {
  TNFeW w(n);
  w.Gerador().Opcoes.IdentarXML = identar;
  Escrito r;
  r.ok = w.GerarXml();
  r.xml = w.Gerador().ArquivoFormatoXML;
  for (const auto& a : w.Gerador().ListaDeAlertas) r.alertas += a + "\n";
  return r;
}

// A document of the writer's table, as the writer writes it: with placeholder signature values
// (the schema wants a Signature), or unsigned.
std::string DaTabela(const std::string& nome, bool assinado = true) {
  for (const auto& d : nfetest::DocumentosDaTabela()) {
    if (nome != d.nome) continue;
    TNFe n;
    d.preencher(n);
    n.signature.Clear();
    if (assinado) {
      n.signature.DigestValue = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
      n.signature.SignatureValue = "QUJDREVGR0hJSktMTU5PUA==";
      n.signature.X509Certificate = "MIIBAAAA";
    }
    return Escrever(n).xml;
  }
  ADD_FAILURE() << "no document " << nome;
  return {};
}

// The text with the first `de` replaced; a fixture that does not hold it is a broken test.
std::string Trocar(std::string xml, const std::string& de, const std::string& para) {
  const auto p = xml.find(de);
  EXPECT_NE(p, std::string::npos) << de;
  if (p != std::string::npos) xml.replace(p, de.size(), para);
  return xml;
}

// The text without the first element `tag` (start tag through end tag).
std::string Sem(const std::string& xml, const std::string& tag) {
  const auto a = xml.find("<" + tag);
  const auto b = xml.find("</" + tag + ">", a);
  EXPECT_NE(b, std::string::npos) << tag;
  if (b == std::string::npos) return xml;
  return xml.substr(0, a) + xml.substr(b + tag.size() + 3);
}

void Ler(TNFe& n, const std::string& xml) {
  TNFeR r(n);
  r.Leitor().Arquivo = xml;
  r.LerXml();
}

Escrito Reescrever(const std::string& xml, bool identar = false) {
  TNFe n;
  Ler(n, xml);
  return Escrever(n, identar);
}

// What xmllint --c14n makes of the text.
std::string C14N(const std::string& xml) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "doc.xml", xml);
  return testsupport::RunProgramOrThrow({"xmllint", "--c14n", (tmp / "doc.xml").string()});
}

TEST(TNFeLida, WhatAnotherSystemWroteIsWrittenBackAsItCame) {
  struct Caso {
    const char* nome;
    const char* documento;
    std::function<std::string(const std::string&)> editar;
    const char* alerta;  // expected in the writer's alerts; "" for none
    const char* schema;
  };
  const Caso casos[] = {
      {"fatura sem numero", "nfe-transporte-cobranca",
       [](const std::string& x) { return Trocar(x, "<nFat>1001</nFat>", ""); }, "", "nfe_v4.00.xsd"},
      {"destinatario com seu nome em homologacao", "nfe-transporte-cobranca",
       [](const std::string& x) {
         return Trocar(x, "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL", "CLIENTE EXEMPLO SA");
       },
       "", "nfe_v4.00.xsd"},
      {"produto com seu nome em NFC-e de homologacao", "nfce-consumidor",
       [](const std::string& x) {
         return Trocar(x, "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL", "ARROZ TIPO 1 5KG");
       },
       "", "nfe_v4.00.xsd"},
      {"sem PIS, COFINS e endereco do destinatario", "nfe-transporte-cobranca",
       [](const std::string& x) { return Sem(Sem(Sem(x, "PIS"), "COFINS"), "enderDest"); }, "", "nfe_v4.00.xsd"},
      {"CSOSN 101 em emitente de CRT 3", "nfe-transporte-cobranca",
       [](const std::string& x) {
         const auto a = x.find("<ICMS10>");
         const auto b = x.find("</ICMS10>");
         return x.substr(0, a) +
                "<ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>1.2500</pCredSN><vCredICMSSN>3.13</vCredICMSSN>"
                "</ICMSSN101>" +
                x.substr(b + 9);
       },
       "Situação do Simples Nacional (CSOSN) em emitente de CRT 3", "nfe_v4.00.xsd"},
      {"CST 00 em emitente de CRT 1", "nfce-simples-nacional",
       [](const std::string& x) {
         return Trocar(x, "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>",
                       "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.0000</pICMS>"
                       "<vICMS>1.80</vICMS></ICMS00>");
       },
       "Situação do regime normal (CST) em emitente de CRT 1", "nfe_v4.00.xsd"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string fixture = caso.editar(DaTabela(caso.documento));
    ASSERT_EQ(nfetest::ErrosDeSchema(fixture, caso.schema), "") << "the fixture itself";
    const Escrito escrito = Reescrever(fixture);
    testsupport::SaveArtifact(kSuite, std::string(caso.nome) + ".xml", escrito.xml);
    EXPECT_EQ(C14N(escrito.xml), C14N(fixture));
    EXPECT_EQ(nfetest::ErrosDeSchema(escrito.xml, caso.schema), "");
    if (*caso.alerta) {
      EXPECT_NE(escrito.alertas.find(caso.alerta), std::string::npos) << escrito.alertas;
    } else {
      EXPECT_EQ(escrito.alertas, "");
    }
  }
}

// The process-wide time-zone rule by the emitter's state for the life of the object.
class RegraPorUF {
 public:
  RegraPorUF() {
    antes_.Assign(frame::TimeZoneConfGlobal());
    frame::TimeZoneConfGlobal().SetModoDeteccao(frame::TTimeZoneModoDeteccao::tzUF);
  }
  ~RegraPorUF() { frame::TimeZoneConfGlobal().Assign(antes_); }

 private:
  frame::TTimeZoneConf antes_;
};

TEST(TNFeLida, AProtocolKeepsItsIdAndTheOffsetOfItsTime) {
  const RegraPorUF regra;
  TNFe n;
  nfetest::DocumentosDaTabela()[0].preencher(n);
  n.signature.DigestValue = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  n.signature.SignatureValue = "QUJDREVGR0hJSktMTU5PUA==";
  n.signature.X509Certificate = "MIIBAAAA";
  n.procNFe.nProt = "135260000012345";
  n.procNFe.tpAmb = TdfTipoAmbiente::taHomologacao;
  n.procNFe.verAplic = "AM_NFCE";
  n.procNFe.chNFe = "35261211222333000181650010000010011000047119";
  n.procNFe.dhRecbto = platform::rtl::EncodeDate(2026, 12, 21) + platform::rtl::EncodeTime(9, 31, 2, 0);
  n.procNFe.digVal = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  n.procNFe.cStat = 100;
  n.procNFe.xMotivo = "Autorizado o uso da NF-e";
  const std::string fixture = Trocar(Trocar(Escrever(n).xml, "<infProt>", "<infProt Id=\"ID135260000012345\">"),
                                     "09:31:02-03:00", "09:31:02-04:00");
  ASSERT_EQ(nfetest::ErrosDeSchema(fixture, "procNFe_v4.00.xsd"), "");
  const Escrito escrito = Reescrever(fixture);
  EXPECT_EQ(C14N(escrito.xml), C14N(fixture));
  EXPECT_EQ(escrito.alertas, "");
}

using testsupport::FusoDaMaquina;

TEST(TNFeLida, TimesKeepTheOffsetTheyWereReadWithWhateverTheMachinesZone) {
  std::string base;
  {
    const RegraPorUF regra;
    base = Trocar(DaTabela("nfe-transporte-cobranca"), "</verProc>",
                                  "</verProc><dhCont>2026-12-21T09:00:00-03:00</dhCont>"
                                  "<xJust>Sem conexao com a autoridade desde as nove horas</xJust>");
  }
  for (const char* tz : {"UTC", "America/Sao_Paulo"}) {
    SCOPED_TRACE(tz);
    const FusoDaMaquina fuso(tz);
    for (const char* offset : {"-02:00", "-04:00", "+00:00"}) {
      SCOPED_TRACE(offset);
      std::string fixture = base;
      for (const char* tag : {"</dhEmi>", "</dhSaiEnt>", "</dhCont>"})
        fixture = Trocar(fixture, std::string("-03:00") + tag, offset + std::string(tag));
      const Escrito escrito = Reescrever(fixture);
      EXPECT_EQ(C14N(escrito.xml), C14N(fixture));
      EXPECT_EQ(nfetest::Texto(escrito.xml, "//n:dhEmi"), std::string("2026-12-21T10:30:15") + offset);
    }
    // A document built here takes the offset of its state's rule (São Paulo).
    const RegraPorUF regra;
    TNFe novo;
    nfetest::DocumentosDaTabela()[2].preencher(novo);
    EXPECT_EQ(nfetest::Texto(Escrever(novo).xml, "//n:dhEmi"), "2026-12-21T10:30:15-03:00");
  }
}

// ---------------------------------------------------------------------------------------------
// Signatures

constexpr const char* kDSig = "http://www.w3.org/2000/09/xmldsig#";

// A Signature template for xmlsec1 with the prefix p, line breaks between the elements of
// SignedInfo as some systems write them; declared on the Signature itself unless declarado.
std::string Modelo(const std::string& p, const std::string& uri, bool declarado = false) {
  const std::string q = p.empty() ? "" : p + ":";
  const std::string xmlns = declarado ? "" : " xmlns" + (p.empty() ? "" : ":" + p) + "=\"" + kDSig + "\"";
  return "<" + q + "Signature" + xmlns + ">\n<" + q + "SignedInfo>\n<" + q +
         "CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>\n<" + q +
         "SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>\n<" + q + "Reference URI=\"" + uri +
         "\">\n<" + q + "Transforms>\n<" + q +
         "Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>\n<" + q +
         "Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>\n</" + q + "Transforms>\n<" + q +
         "DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>\n<" + q + "DigestValue/>\n</" + q +
         "Reference>\n</" + q + "SignedInfo>\n<" + q + "SignatureValue/>\n<" + q + "KeyInfo>\n<" + q + "X509Data>\n<" +
         q + "X509Certificate/>\n</" + q + "X509Data>\n</" + q + "KeyInfo>\n</" + q + "Signature>";
}

std::string AssinadoPeloXmlSec1(const std::string& modelo) {
  const auto& pki = testsupport::TestPki::Get();
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "modelo.xml", modelo);
  // One certificate in X509Data, as the schema wants it.
  testsupport::RunProgramOrThrow({"xmlsec1", "--sign", "--privkey-pem", pki.clientKey + "," + pki.clientCert,
                                  "--id-attr:Id", "http://www.portalfiscal.inf.br/nfe:infNFe", "--output",
                                  (tmp / "assinado.xml").string(), (tmp / "modelo.xml").string()});
  return testsupport::ReadFile(tmp / "assinado.xml");
}

// The trimmed text of the first element of that local name, whatever its prefix.
std::string Valor(const std::string& xml, const std::string& nome) {
  const auto a = xml.find(nome + ">");
  if (a == std::string::npos) return {};
  return platform::rtl::Trim(xml.substr(a + nome.size() + 1, xml.find('<', a) - a - nome.size() - 1));
}

TEST(TNFeLida, ASignatureWrittenAgainVerifiesOrIsLeftOutWithAnAlert) {
  const std::string documento = DaTabela("nfce-consumidor", false);
  const std::string uri = "#" + documento.substr(documento.find("Id=\"NFe") + 4, 47);
  const std::string fim = "</NFe>";
  auto comModelo = [&](const std::string& texto, const std::string& modelo) {
    return Trocar(texto, fim, modelo + fim);
  };
  platform::dfe::TDFeSSL ssl;
  ssl.SetArquivoPFX(testsupport::TestPki::Get().clientPfx);
  ssl.SetSenha(testsupport::TestPki::Get().clientPassword);

  struct Caso {
    const char* nome;
    std::string assinado;
    bool valeDepois;  // the document written again still carries the signature
  };
  const Caso casos[] = {
      {"desta assinatura", ssl.Assinar(documento, "NFe", "infNFe"), true},
      {"prefixo ds com quebras de linha", AssinadoPeloXmlSec1(comModelo(documento, Modelo("ds", uri))), true},
      // A prefix declared on NFe is in scope in infNFe: written without it, infNFe is no longer what
      // was signed.
      {"prefixo ns1 declarado em NFe",
       AssinadoPeloXmlSec1(comModelo(Trocar(documento, "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"",
                                            std::string("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" xmlns:ns1=\"") +
                                                kDSig + "\""),
                                     Modelo("ns1", uri, true))),
       false},
      // A number written otherwise than this writer does comes back as it was written.
      {"quantidade sem casas decimais",
       AssinadoPeloXmlSec1(comModelo(Trocar(documento, "<qCom>1.0000</qCom>", "<qCom>1</qCom>"), Modelo("", uri))),
       true},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::string saida;
    ASSERT_EQ(nfetest::XmlSec1(caso.assinado, saida), 0) << "the fixture itself: " << saida;
    testsupport::SaveArtifact(kSuite, std::string("assinado ") + caso.nome + ".xml", caso.assinado);

    TNFe n;
    Ler(n, caso.assinado);
    EXPECT_EQ(n.signature.DigestValue, Valor(caso.assinado, "DigestValue"));
    EXPECT_EQ(n.signature.SignatureValue, Valor(caso.assinado, "SignatureValue"));
    EXPECT_EQ(n.signature.X509Certificate, Valor(caso.assinado, "X509Certificate"));
    EXPECT_EQ(n.signature.URI, uri);

    for (const bool identar : {false, true}) {
      SCOPED_TRACE(identar ? "IdentarXML" : "sem IdentarXML");
      const Escrito escrito = Escrever(n, identar);
      const std::string nome = std::string(caso.valeDepois ? "" : "invalid ") + "reescrito " + caso.nome +
                               (identar ? " identado" : "") + ".xml";
      testsupport::SaveArtifact(kSuite, nome, escrito.xml);
      if (caso.valeDepois) {
        EXPECT_EQ(nfetest::XmlSec1(escrito.xml, saida), 0) << saida;
        EXPECT_TRUE(escrito.ok) << escrito.alertas;
        if (!identar) {
          EXPECT_EQ(C14N(escrito.xml), C14N(caso.assinado));
        }
      } else {
        EXPECT_EQ(escrito.xml.find("Signature"), std::string::npos);
        EXPECT_FALSE(escrito.ok);
        EXPECT_NE(escrito.alertas.find("Assinatura removida: o conteúdo de infNFe não é mais o que foi assinado"),
                  std::string::npos)
            << escrito.alertas;
      }
    }
    // The model keeps its signature values: the caller signs again.
    EXPECT_EQ(n.signature.DigestValue, Valor(caso.assinado, "DigestValue"));

    // A changed field is never written under the old signature.
    n.InfAdic.infCpl = "Troca autorizada pelo gerente";
    const Escrito alterado = Escrever(n);
    EXPECT_EQ(alterado.xml.find("Signature"), std::string::npos);
    EXPECT_NE(alterado.alertas.find("Assinatura removida"), std::string::npos) << alterado.alertas;
  }
}

// The infNFe element of a text, start tag through end tag.
std::string InfNFe(const std::string& xml) {
  const auto a = xml.find("<infNFe");
  const auto b = xml.find("</infNFe>");
  return a == std::string::npos || b == std::string::npos ? std::string() : xml.substr(a, b + 9 - a);
}

// Documents as other issuers write them: 2-decimal rates, unit values with few decimals, zeros
// present where this writer leaves them out and absent where it writes them, empty bar codes,
// runs of blanks. Signed by xmlsec1, read and written back unchanged, each is the same bytes in
// its signed part and still verifies; a change takes the signature out with the alert.
TEST(TNFeLida, ASignedDocumentOfAnotherIssuerIsWrittenBackByteForByte) {
  struct Caso {
    const char* nome;
    const char* documento;
    std::vector<std::pair<std::string, std::string>> trocas;
  };
  const Caso casos[] = {
      {"NF-e com aliquotas de 2 casas, zeros presentes e GTIN vazio",
       "nfe-transporte-cobranca",
       {{"<pICMS>12.0000</pICMS>", "<pICMS>12.00</pICMS>"},
        {"<pPIS>1.6500</pPIS>", "<pPIS>1.65</pPIS>"},
        {"<pCOFINS>7.6000</pCOFINS>", "<pCOFINS>7.60</pCOFINS>"},
        {"<pMVAST>40.0000</pMVAST>", "<pMVAST>40.00</pMVAST>"},
        {"<vUnCom>2.5000000000</vUnCom>", "<vUnCom>2.50</vUnCom>"},
        {"<vUnTrib>2.5000000000</vUnTrib>", "<vUnTrib>2.5</vUnTrib>"},
        {"<cEAN>7891000315507</cEAN>", "<cEAN/>"},
        {"<cEANTrib>7891000315507</cEANTrib>", "<cEANTrib/>"},
        {"<imposto><ICMS>", "<imposto><vTotTrib>0.00</vTotTrib><ICMS>"},
        {"<vICMSDeson>0.00</vICMSDeson><vICMSUFDest>17.50</vICMSUFDest>",
         "<vICMSDeson>0.00</vICMSDeson><vFCPUFDest>0.00</vFCPUFDest><vICMSUFDest>17.50</vICMSUFDest>"
         "<vICMSUFRemet>0.00</vICMSUFRemet>"},
        {"<vNF>250.00</vNF>", "<vNF>250.00</vNF><vTotTrib>0.00</vTotTrib>"},
        {"<infAdProd>Lote 42</infAdProd>", "<infAdProd>Lote  42    validade   12/2027</infAdProd>"},
        {"<infAdic><obsCont", "<infAdic><infCpl>Pedido   778  -  entregar  no   galpao 3</infCpl><obsCont"}}},
      {"NFC-e com zeros de ST retida presentes e ausentes, sem troco",
       "nfce-consumidor",
       {{"<pICMS>18.0000</pICMS>", "<pICMS>18.00</pICMS>"},
        {"<vBCSTRet>4.00</vBCSTRet><pST>18.0000</pST><vICMSSubstituto>0.50</vICMSSubstituto>"
         "<vICMSSTRet>0.22</vICMSSTRet>",
         "<vBCSTRet>0.00</vBCSTRet><pST>0.00</pST><vICMSSubstituto>0.00</vICMSSubstituto>"
         "<vICMSSTRet>0.00</vICMSSTRet>"},
        {"<ICMS40><orig>0</orig><CST>40</CST></ICMS40>", "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>"},
        {"<vTroco>5.12</vTroco>", ""},
        {"<vPag>30.00</vPag>", "<vPag>24.88</vPag>"},
        {"<infCpl>Obrigado pela preferencia</infCpl>", "<infCpl>Obrigado   pela  preferencia</infCpl>"}}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::string documento = DaTabela(caso.documento, false);
    for (const auto& [de, para] : caso.trocas) documento = Trocar(documento, de, para);
    const std::string uri = "#" + documento.substr(documento.find("Id=\"NFe") + 4, 47);
    const std::string assinado = AssinadoPeloXmlSec1(Trocar(documento, "</NFe>", Modelo("", uri) + "</NFe>"));
    testsupport::SaveArtifact(kSuite, std::string("de outro emissor ") + caso.nome + ".xml", assinado);
    std::string saida;
    ASSERT_EQ(nfetest::XmlSec1(assinado, saida), 0) << "the fixture itself: " << saida;
    ASSERT_EQ(nfetest::ErrosDeSchema(assinado), "") << "the fixture itself";

    TNFe n;
    Ler(n, assinado);
    const std::string chave = n.infNFe.ID;
    const Escrito escrito = Escrever(n);
    testsupport::SaveArtifact(kSuite, std::string("reescrito de outro emissor ") + caso.nome + ".xml", escrito.xml);
    EXPECT_EQ(InfNFe(escrito.xml), InfNFe(assinado));
    EXPECT_EQ(nfetest::XmlSec1(escrito.xml, saida), 0) << saida;
    EXPECT_EQ(nfetest::ErrosDeSchema(escrito.xml), "");
    EXPECT_TRUE(escrito.ok) << escrito.alertas;

    // A changed field is written in the writer's format; what the caller left stays as it was read,
    // and the signature goes with the alert.
    n.Det.Items(0)->Prod.vUnCom = 2.75;
    const Escrito alterado = Escrever(n);
    testsupport::SaveArtifact(kSuite, std::string("invalid alterado de outro emissor ") + caso.nome + ".xml",
                              alterado.xml);
    EXPECT_EQ(alterado.xml.find("Signature"), std::string::npos);
    EXPECT_NE(alterado.alertas.find("Assinatura removida"), std::string::npos) << alterado.alertas;
    EXPECT_NE(alterado.xml.find("<vUnCom>2.7500000000</vUnCom>"), std::string::npos);
    for (const auto& [de, para] : caso.trocas) {
      if (para.find("<vUnCom>") == std::string::npos) {
        EXPECT_NE(alterado.xml.find(para), std::string::npos) << para;
      }
    }

    // The key is the one read: fields that no longer make it are pointed out, never written into it.
    n.Ide.nNF = 2002;
    const Escrito outraNota = Escrever(n);
    EXPECT_EQ(n.infNFe.ID, chave);
    EXPECT_NE(outraNota.xml.find("Id=\"" + chave + "\""), std::string::npos);
    EXPECT_NE(outraNota.alertas.find("Chave de acesso não confere com os campos da NF-e"), std::string::npos)
        << outraNota.alertas;
  }
}

// Invalid input read is written back as it came, with an alert, never made into another field.
TEST(TNFeLida, InvalidFieldsReadAreWrittenBackAsTheyCameWithAnAlert) {
  struct Caso {
    const char* nome;
    std::string de, para;
    const char* alerta;
  };
  const Caso casos[] = {
      {"CPF de 12 digitos", "<dest><CNPJ>33000167000101</CNPJ>", "<dest><CPF>123456789012</CPF>",
       "Conteúdo inválido"},
      {"sem bairro", "<xBairro>INDUSTRIAL</xBairro>", "", "Nenhum valor informado"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string fixture = Trocar(DaTabela("nfe-transporte-cobranca"), caso.de, caso.para);
    const Escrito escrito = Reescrever(fixture);
    EXPECT_EQ(C14N(escrito.xml), C14N(fixture));
    EXPECT_FALSE(escrito.ok);
    EXPECT_NE(escrito.alertas.find(caso.alerta), std::string::npos) << escrito.alertas;
  }
}

}  // namespace
}  // namespace edoc::nfe
