// The receipt printer on the "USB" and "BTH:" ports, written to stand-in devices at the configured
// paths (a FIFO for the kernel's USB printer device, a pseudo-terminal for the RFCOMM serial line)
// that tools/papel-virtual reads back as the printer's paper.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <thread>

#include "platform/devices/TVUDaDevice.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using platform::devices::DefinirCaminhoPorta;
using platform::devices::TVUDaPosPrinter;
using platform::devices::TVUDaPosPrinterModelo;

namespace {

// Tries 100 times, 50 ms apart, so about 5 s, with one last look after the final sleep.
bool Esperar(const std::function<bool()>& pronto) {
  for (int i = 0; i < 100; ++i) {
    if (pronto()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return pronto();
}

// A missing file reads as empty, so a wait can start before the transcript has been created.
std::string Ler(const std::filesystem::path& arquivo) {
  return std::filesystem::exists(arquivo) ? testsupport::ReadFile(arquivo) : std::string();
}

}  // namespace

TEST(PortasUsbBluetooth, ReceiptReachesTheStandInDeviceAtTheConfiguredPath) {
  struct Caso {
    const char* porta;
    const char* nome;
    bool pty;
  } casos[] = {{"USB", "USB", false}, {"BTH:", "BTH", true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porta);
    testsupport::TempDir dir;
    const auto dispositivo = dir / "dispositivo", papel = dir / "papel.prn";
    std::vector<std::string> args{LV_PAPEL_VIRTUAL_EXE, papel.string(), "--dispositivo", dispositivo.string()};
    if (c.pty) args.push_back("--pty");
    {
      testsupport::BackgroundProgram leitor(args, dir.Path().string());
      // symlink_status looks at the entry itself and not at what it points to, so a link at this
      // path counts as present. The printer must not open the port before the entry is there.
      ASSERT_TRUE(Esperar([&] { return std::filesystem::exists(std::filesystem::symlink_status(dispositivo)); }));
      // The path is set under the name without the colon: "BTH" serves the port text "BTH:".
      DefinirCaminhoPorta(c.nome, dispositivo.string());

      TVUDaPosPrinter p;
      p.SetModelo(TVUDaPosPrinterModelo::ppEscPos);
      p.SetPorta(c.porta);
      p.Ativar();
      p.Buffer().push_back("</zera></ce><n>MERCADO EXEMPLO</n>");
      p.Buffer().push_back(std::string("Porta ") + c.nome);
      p.Buffer().push_back("</corte_total>");
      p.Imprimir();
      p.Desativar();
      // The cut is the last thing in the buffer, so once it shows in the transcript the lines
      // before it have been read too. On a timeout the message carries the transcript as far as it
      // got.
      EXPECT_TRUE(Esperar([&] {
        return Ler(dir / "papel.prn.txt").find("[CORTE") != std::string::npos;
      })) << Ler(dir / "papel.prn.txt");
    }
    // Read after the block has ended, when the reader object is already destroyed.
    const std::string transcricao = testsupport::ReadFile(dir / "papel.prn.txt");
    EXPECT_NE(transcricao.find("MERCADO EXEMPLO"), std::string::npos) << transcricao;
    EXPECT_NE(transcricao.find(std::string("Porta ") + c.nome), std::string::npos) << transcricao;
    EXPECT_TRUE(std::filesystem::exists(dir / "papel.prn.png"));
    // The stand-in goes with its reader.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dispositivo)));
  }
}
