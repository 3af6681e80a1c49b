// The SAT component against the emulated device, for tests: a private root and state folder in
// the environment, a signing certificate made by openssl, and a component that has activated the
// device and associated the software house's signature.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "edoc/sat/TVUDaSAT.h"
#include "tests/support/TempDir.h"

namespace sattest {

inline constexpr const char* kCodigoAtivacao = "Ativ@123456";
inline constexpr const char* kCNPJSoftwareHouse = "16716114000172";
inline constexpr const char* kCNPJEmitente = "11222333000181";
inline constexpr int kUF = 35;

// The emulator's shared object, as the build made it.
std::string Emulador();
// A PEM file with a key and a self-signed certificate, made by openssl once per test program.
std::string CertificadoTeste();
// The software house's signature the device is associated with.
std::string SignAC();

// A private QUENRIVOSA_ROOT and emulator state folder, set in the environment for the object's
// life.
class AmbienteSAT {
 public:
  AmbienteSAT();
  ~AmbienteSAT();
  AmbienteSAT(const AmbienteSAT&) = delete;
  AmbienteSAT& operator=(const AmbienteSAT&) = delete;

  const std::filesystem::path& Raiz() const { return raiz_; }
  const std::filesystem::path& Estado() const { return estado_; }
  // The lines the emulator takes as its next answers.
  void Controle(const std::vector<std::string>& linhas) const;
  // Sales the device holds (answers 06000 it recorded).
  int VendasEmitidas() const;
  // The emulator's state file as name -> value.
  std::string ValorEstado(const std::string& nome) const;

 private:
  testsupport::TempDir dir_;
  std::filesystem::path raiz_;
  std::filesystem::path estado_;
};

// The component on the emulator's library: cdecl model, its events answering the activation
// code and the signature, the store's settings, files kept by CNPJ and month below the root.
void Configurar(edoc::sat::TVUDaSAT& sat);
// Configurar, Inicializar, AtivarSAT and AssociarAssinatura (each checked).
void Preparar(edoc::sat::TVUDaSAT& sat);
// One item of 2 x 5.00 paid with 10.00 in cash, on the component's own CF-e.
void MontarVenda(edoc::sat::TVUDaSAT& sat, int versaoCentesimos = 8);
// n items (prices 1.01, 1.02, ...), paid with the total rounded up in cash.
void MontarVendaItens(edoc::sat::TVUDaSAT& sat, int n);

// xmlsec1's verdict on the signature of infCFe (empty when it verifies).
std::string ErroAssinatura(const std::string& xml, const std::filesystem::path& pasta);

}  // namespace sattest
