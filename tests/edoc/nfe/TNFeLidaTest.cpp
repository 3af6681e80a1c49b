// Documents read from texts that other systems wrote, written back: their content comes back as
// it was (compared in canonical form by xmllint), times keep the offsets they were read with
// whatever the machine's zone, and a signature is either still valid (xmlsec1) or left out with
// an alert, never written over content it does not sign.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>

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
  testsupport::RunProgramOrThrow({"xmlsec1", "--sign", "--pkcs12", pki.clientPfx, "--pwd", pki.clientPassword,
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
      // Numbers written otherwise than this writer does come back in its format.
      {"quantidade sem casas decimais",
       AssinadoPeloXmlSec1(comModelo(Trocar(documento, "<qCom>1.0000</qCom>", "<qCom>1</qCom>"), Modelo("", uri))),
       false},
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

}  // namespace
}  // namespace edoc::nfe
