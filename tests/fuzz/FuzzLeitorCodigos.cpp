// The serial bar-code reader over hostile bytes, through a pseudo-terminal standing in for the
// port: every reading handed over is a piece of the input between end characters, less the prefix
// removed once, and the settings' "#13" notation decodes without failing.
#include <cstdint>
#include <set>
#include <string>

#include "platform/devices/TVUDaDevice.h"
#include "platform/devices/TVUDaLCB.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/support/PseudoTerminal.h"

using namespace platform::devices;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testsupport::PseudoTerminal* pty = [] {
    auto* p = new testsupport::PseudoTerminal;
    FUZZ_CHECK(p->Ok());
    return p;
  }();
  static TVUDaLCB* leitor = [] {
    auto* l = new TVUDaLCB;
    DefinirCaminhoPorta("COM6", pty->SlavePath());
    l->Porta = "COM6";
    l->PrefixoAExcluir = "]C1";
    l->ExcluirSufixo = true;
    l->Ativar();
    return l;
  }();
  const std::string texto(reinterpret_cast<const char*>(data), size < 512 ? size : 512);
  DecodificaCaracteres(texto);

  // The readings the input holds: its pieces between CR and LF, each without one leading prefix
  // (a piece that begins with the prefix twice keeps the second).
  std::set<std::string> pecas;
  std::string peca;
  for (char c : texto + "\r") {
    if (c != '\r' && c != '\n') {
      peca += c;
      continue;
    }
    if (peca.rfind("]C1", 0) == 0) peca.erase(0, 3);
    if (!peca.empty()) pecas.insert(peca);
    peca.clear();
  }
  bool ok = true;
  leitor->OnLeCodigo = [&](const std::string& codigo) { ok = ok && pecas.count(codigo) == 1; };
  // Each input ends a reading, so nothing is left over for the next one.
  FUZZ_CHECK(pty->Write(texto + "\r"));
  leitor->AguardarLeitura(200);
  leitor->LerEntrada();
  FUZZ_CHECK(ok);
  return 0;
}
