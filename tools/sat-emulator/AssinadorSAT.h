// The emulated device's signing key and certificate: read from a PEM file that holds both (a test
// certificate made by openssl, named in the environment), or made by the device itself at its
// activation and kept in its state folder, readable by the owner only. No key is built in.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace satemulador {

// Standard Base64 with padding, one line; SHA-256 digest as raw bytes.
std::string Base64(std::string_view dados);
std::string Sha256(std::string_view dados);
// False when the text is not well-formed Base64.
bool DecodificarBase64(std::string_view texto, std::string& dados);
// n random bytes from the cryptographic generator.
std::string BytesAleatorios(std::size_t n);

class AssinadorSAT {
 public:
  // The key and certificate of the PEM file. When the file is missing and `criar` is set, a new
  // RSA 2048 key with a self-signed certificate (common name nomeComum, valid five years) is made
  // and written there owner-only. Raises std::runtime_error when neither works.
  static AssinadorSAT Carregar(const std::string& arquivoPem, const std::string& nomeComum, bool criar);

  AssinadorSAT(AssinadorSAT&&) noexcept;
  AssinadorSAT& operator=(AssinadorSAT&&) noexcept;
  ~AssinadorSAT();

  // RSA PKCS#1 v1.5 signature of SHA-256(dados), raw bytes.
  std::string Assinar(std::string_view dados) const;
  // The certificate, DER in Base64.
  std::string CertificadoBase64() const;
  // Start and end of validity as "YYYYMMDDhhmmss" (UTC).
  std::string InicioValidade() const;
  std::string FimValidade() const;

 private:
  struct Impl;
  explicit AssinadorSAT(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace satemulador
