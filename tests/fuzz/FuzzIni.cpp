// Settings files over hostile bytes: whatever the file holds reads without failing, and every
// value read, written into another file under its own section and key, reads back exactly as it
// was, by the writer and by a fresh reader, unless the write is refused with the settings error.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/IniFiles.h"
#include "tests/fuzz/FuzzCheck.h"

using platform::rtl::EInOutError;
using platform::rtl::TIniFile;

namespace {

// A private folder for the files, removed when the program ends (the name outlives every static).
const std::string& Pasta() {
  static const std::string* pasta = [] {
    const char* base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::getenv("TMPDIR");
    auto* modelo = new std::string(std::string(base ? base : "/tmp") + "/fuzz-ini-XXXXXX");
    FUZZ_CHECK(mkdtemp(modelo->data()) != nullptr);
    std::atexit([] { std::filesystem::remove_all(Pasta()); });
    return modelo;
  }();
  return *pasta;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string origem = Pasta() + "/origem.ini";
  const std::string destino = Pasta() + "/destino.ini";
  {
    std::ofstream f(origem, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::filesystem::remove(destino);

  TIniFile ini(origem);
  std::vector<std::string> secoes;
  ini.ReadSections(secoes);
  TIniFile escrito(destino);
  std::vector<std::string> escritos;  // "section\nkey" of what was written
  for (const std::string& secao : secoes) {
    std::vector<std::string> chaves;
    ini.ReadSection(secao, chaves);
    for (const std::string& chave : chaves) {
      const std::string valor = ini.ReadString(secao, chave, "");
      try {
        escrito.WriteString(secao, chave, valor);
      } catch (const EInOutError&) {
        continue;
      }
      FUZZ_CHECK(escrito.ReadString(secao, chave, "\x01") == valor);
      escritos.push_back(secao + "\n" + chave);
    }
  }
  TIniFile fresco(destino);
  for (const std::string& sc : escritos) {
    const std::string secao = sc.substr(0, sc.find('\n'));
    const std::string chave = sc.substr(sc.find('\n') + 1);
    FUZZ_CHECK(fresco.ReadString(secao, chave, "\x01") == escrito.ReadString(secao, chave, "\x02"));
  }
  return 0;
}
