// Test certificates made by openssl once per test program in a temporary folder: a test CA, a
// server certificate for 127.0.0.1/localhost, a client (company) certificate with its CNPJ as the
// official certificates carry it, as PFX files (current and legacy encryption), an expired client
// certificate, a server certificate for another host name, and a second, untrusted CA with its
// own server certificate.
#pragma once

#include <string>

namespace testsupport {

struct TestPki {
  std::string folder;
  std::string caCert;              // PEM of the trusted test CA
  std::string serverCert, serverKey;
  std::string clientCert, clientKey;
  std::string clientPfx;           // AES-encrypted PKCS#12 with clientPassword
  std::string clientPfxLegacy;     // RC2/3DES PKCS#12 (needs the legacy provider)
  std::string expiredPfx;          // valid in 2020 only, same password
  std::string otherCaCert;         // an authority nobody trusts
  std::string otherServerCert, otherServerKey;  // server certificate signed by it
  std::string wrongNameCert, wrongNameKey;      // trusted, but made out to another host name
  std::string clientPassword = "s3nh@ Teste";
  std::string clientCnpj = "11222333000181";
  std::string clientName = "EMPRESA TESTE LTDA";
  std::string clientSerial;        // upper-case hexadecimal

  // Made on first use; raises std::runtime_error when openssl fails.
  static const TestPki& Get();
};

}  // namespace testsupport
