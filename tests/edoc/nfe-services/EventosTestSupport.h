// What the event and voiding tests share: keys and documents of the test company, the official
// schemas, signing with the test certificate and the check by xmlsec1.
#pragma once

#include <memory>
#include <string>

#include "edoc/frame/dfAuxiliar.h"
#include "platform/dfe/TDFeSSL.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"

namespace eventostest {

// An NFC-e of the test company (CNPJ 11222333000181) in state 35, and a model-55 key of state 23.
inline const char* kChaveNFCe = "35261211222333000181650010000001231123456783";
inline const char* kCNPJ = "11222333000181";

// A valid key with the given state, document, model and series.
inline std::string Chave(int cUF, const std::string& documento, int modelo, int serie, int numero = 123) {
  std::string c = edoc::frame::NumeroComZeros(cUF, 2) + "2612" + edoc::frame::NumeroComZeros(0, 14 - documento.size()) +
                  documento + edoc::frame::NumeroComZeros(modelo, 2) + edoc::frame::NumeroComZeros(serie, 3) +
                  edoc::frame::NumeroComZeros(numero, 9) + "1" + "12345678";
  return c + std::to_string(edoc::frame::DigitoModulo11(c));
}

inline std::string Schema(const std::string& nome) {
  return std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4/" + nome;
}

inline std::unique_ptr<platform::dfe::TDFeSSL> Servico() {
  const auto& pki = testsupport::TestPki::Get();
  auto ssl = std::make_unique<platform::dfe::TDFeSSL>();
  ssl->SetArquivoPFX(pki.clientPfx);
  ssl->SetSenha(pki.clientPassword);
  ssl->SetArquivoCA(pki.caCert);
  return ssl;
}

// Empty when the text is valid against the schema; otherwise its messages.
inline std::string ErrosDeSchema(const std::string& xml, const std::string& schema) {
  std::string msg;
  auto ssl = Servico();
  return ssl->Validar(xml, Schema(schema), msg) ? std::string() : (msg.empty() ? std::string("inválido") : msg);
}

// What xmlsec1 says of the signature of the element `elemento` (NF-e namespace, Id attribute).
inline testsupport::ProgramResult XmlSec1(const std::string& xml, const std::string& elemento) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "assinado.xml", xml);
  return testsupport::RunProgram({"xmlsec1", "--verify", "--insecure", "--id-attr:Id",
                                  "http://www.portalfiscal.inf.br/nfe:" + elemento, (tmp / "assinado.xml").string()});
}

inline platform::rtl::TDateTime Momento(int ano, int mes, int dia, int h, int m, int s) {
  return platform::rtl::EncodeDate(ano, mes, dia) + platform::rtl::EncodeTime(h, m, s, 0);
}

// The text between the first <tag ...> and its </tag>, tags included; empty when absent.
inline std::string Elemento(const std::string& xml, const std::string& tag) {
  std::size_t a = xml.find("<" + tag + ">");
  if (a == std::string::npos) a = xml.find("<" + tag + " ");
  if (a == std::string::npos) return {};
  const std::size_t b = xml.find("</" + tag + ">", a);
  return b == std::string::npos ? std::string() : xml.substr(a, b + tag.size() + 3 - a);
}

}  // namespace eventostest
