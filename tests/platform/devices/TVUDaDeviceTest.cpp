#include "platform/devices/TVUDaDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/Raises.h"
#include "tests/support/Substitutos.h"
#include "tests/support/TempDir.h"
#include "tests/platform/devices/PeerLoopback.h"

using platform::devices::CaminhoPortaLocal;
using platform::devices::DefinirCaminhoPorta;
using platform::devices::EDeviceException;
using platform::devices::FilasImpressao;
using platform::devices::LerParamsSerial;
using platform::devices::TVUDaDevice;
using platform::devices::TVUDaTipoPorta;

// The type comes from the text alone: no device is opened here, so none has to exist. Prefixes
// match in any case, and a /dev path is sorted by its name.
TEST(TVUDaDevice, PortTextsPickTheirTransportAndLocalPath) {
  struct Caso {
    const char* porta;
    TVUDaTipoPorta tipo;
  } casos[] = {
      {"COM1", TVUDaTipoPorta::tpSerial},       {"com12", TVUDaTipoPorta::tpSerial},
      {"LPT1", TVUDaTipoPorta::tpParalela},     {"TCP:10.0.0.5:9100", TVUDaTipoPorta::tpTCP},
      {"RAW:cupom", TVUDaTipoPorta::tpRaw},     {"FILE:/tmp/x.prn", TVUDaTipoPorta::tpArquivo},
      {"/dev/ttyUSB0", TVUDaTipoPorta::tpSerial}, {"/dev/usb/lp0", TVUDaTipoPorta::tpParalela},
      {"USB", TVUDaTipoPorta::tpParalela},      {"usb:1", TVUDaTipoPorta::tpParalela},
      {"BTH:", TVUDaTipoPorta::tpSerial},       {"BTH:00:1A:7D:DA:71:13", TVUDaTipoPorta::tpSerial},
      {"", TVUDaTipoPorta::tpNenhuma},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porta);
    TVUDaDevice d;
    d.SetPorta(c.porta);
    EXPECT_EQ(d.TipoPorta(), c.tipo);
  }
  // COM and LPT count from 1, the kernel's devices from 0: com3 is ttyS2 and LPT2 is lp1.
  EXPECT_EQ(CaminhoPortaLocal("COM1"), "/dev/ttyS0");
  EXPECT_EQ(CaminhoPortaLocal("com3"), "/dev/ttyS2");
  EXPECT_EQ(CaminhoPortaLocal("LPT2"), "/dev/lp1");
  ::setenv("LUMIVENDO_COM7", "/dev/ttyACM0", 1);
  // The environment variable wins over the numbered default, and a path set by DefinirCaminhoPorta
  // wins over the variable.
  EXPECT_EQ(CaminhoPortaLocal("COM7"), "/dev/ttyACM0");
  DefinirCaminhoPorta("COM7", "/dev/ttyUSB3");
  EXPECT_EQ(CaminhoPortaLocal("COM7"), "/dev/ttyUSB3");
  ::unsetenv("LUMIVENDO_COM7");

  TVUDaDevice d;
  for (const char* ruim : {"XPTO", "COM", "COM0x", "USBX", "BTHX"}) {
    SCOPED_TRACE(ruim);
    // Setting a bad text does not raise; asking for its type does.
    d.SetPorta(ruim);
    EXPECT_THROW(d.TipoPorta(), EDeviceException);
  }
  // An empty text is a valid type, tpNenhuma, and is refused only when the port is activated.
  d.SetPorta("");
  EXPECT_RAISES(d.Ativar(), EDeviceException, "Porta não definida");
}

TEST(TVUDaDevice, UsbAndBluetoothPortsFindTheirDevices) {
  testsupport::TempDir dir;
  // The kernel's list of serial devices: one RFCOMM device bound to a printer's address.
  std::filesystem::create_directories(dir / "tty" / "rfcomm2");
  // This device has no address file, so the search has to pass over it.
  std::filesystem::create_directories(dir / "tty" / "ttyS0");
  // Lower case and a line end, while the search below uses upper case: the match must ignore both.
  testsupport::WriteFile(dir / "tty" / "rfcomm2" / "address", "00:1a:7d:da:71:13\n");
  EXPECT_EQ(platform::devices::PortaRfcommDoEndereco("00:1A:7D:DA:71:13", (dir / "tty").string()), "/dev/rfcomm2");
  EXPECT_RAISES(platform::devices::PortaRfcommDoEndereco("00:1A:7D:DA:71:14", (dir / "tty").string()),
                EDeviceException,
                "Dispositivo Bluetooth 00:1A:7D:DA:71:14 não vinculado a uma porta serial (vincule-o com rfcomm bind)");

  // The device each port text opens, as its error tells it.
  DefinirCaminhoPorta("USB", (dir / "nada-usb").string());
  DefinirCaminhoPorta("BTH", (dir / "nada-bth").string());
  // A configured path serves the name with or without a colon. A number after the colon is used as
  // it stands, not lowered by one as for LPT: usb:3 is lp3. A full device path is taken whole.
  struct Caso {
    const char* porta;
    std::string caminho;
  } casos[] = {
      {"USB", (dir / "nada-usb").string()}, {"USB:", (dir / "nada-usb").string()}, {"usb:3", "/dev/usb/lp3"},
      {"USB:/dev/usb/lp9", "/dev/usb/lp9"}, {"BTH:", (dir / "nada-bth").string()}, {"BTH:4", "/dev/rfcomm4"},
      {"BTH:/dev/rfcomm7", "/dev/rfcomm7"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porta);
    TVUDaDevice d;
    d.SetPorta(c.porta);
    try {
      d.Ativar();
      ADD_FAILURE() << "opened";
    } catch (const EDeviceException& e) {
      EXPECT_NE(e.Message().find("(" + c.caminho + "): "), std::string::npos) << e.Message();
    }
  }
  // Refused for their text: names that are neither number nor path, an address with five pairs
  // instead of six, and a path that is no USB printer device.
  for (const char* ruim : {"USB:lp0", "BTH:impressora", "BTH:00:1A:7D:DA:71", "USB:/tmp/x"}) {
    SCOPED_TRACE(ruim);
    TVUDaDevice d;
    d.SetPorta(ruim);
    EXPECT_RAISES(d.Ativar(), EDeviceException, std::string("Porta inválida: \"") + ruim + "\"");
  }
}

// Keys are read in any case, and a setting left out keeps its default, such as 9600 baud and no
// parity.
TEST(TVUDaDevice, SerialParametersText) {
  auto p = LerParamsSerial("baud=115200 data=7 parity=E stop=2 handshake=RTS/CTS");
  EXPECT_EQ(p.Baud, 115200);
  EXPECT_EQ(p.Data, 7);
  EXPECT_EQ(p.Parity, 'E');
  EXPECT_EQ(p.Stop, 2);
  EXPECT_EQ(p.Handshake, "RTS/CTS");
  auto padrao = LerParamsSerial("");
  EXPECT_EQ(padrao.Baud, 9600);
  EXPECT_EQ(padrao.Parity, 'N');
  // A rate outside the known ones, values out of range, a key with no value, an unknown key and a
  // value that is no number: each raises instead of falling back to the default.
  for (const char* ruim : {"BAUD=9601", "DATA=9", "PARITY=X", "STOP=3", "BAUD", "VELOCIDADE=9600", "BAUD=abc"}) {
    SCOPED_TRACE(ruim);
    EXPECT_THROW(LerParamsSerial(ruim), EDeviceException);
  }
}

TEST(TVUDaDevice, FilePortAppendsEveryJob) {
  testsupport::TempDir dir;
  TVUDaDevice d;
  d.SetPorta("FILE:" + (dir / "saida.prn").string());
  d.Ativar();
  d.EnviaString("um\n");
  // The length is given because the text holds a zero byte, where a plain literal would end. The
  // whole file is then 3 + 6 + 4 = 13 bytes, the second activation having added to the first job.
  d.EnviaString(std::string("dois\0\x1b", 6));
  d.Desativar();
  d.Ativar();
  d.EnviaString("tres");
  d.Desativar();
  EXPECT_EQ(testsupport::ReadFile(dir / "saida.prn"), std::string("um\ndois\0\x1btres", 13));

  // The file may be created but not its directory, and a failed activation leaves the device
  // inactive, so sending raises too.
  d.SetPorta("FILE:" + (dir / "nao-existe" / "x.prn").string());
  EXPECT_THROW(d.Ativar(), EDeviceException);
  EXPECT_FALSE(d.Ativo());
  EXPECT_THROW(d.EnviaString("x"), EDeviceException);
}

// The message names the port as it was set, the local path tried and the system's reason, in that
// order.
TEST(TVUDaDevice, MissingDevicesRaiseWithThePortNamed) {
  TVUDaDevice d;
  DefinirCaminhoPorta("LPT9", "/nao/existe/lp0");
  d.SetPorta("LPT9");
  EXPECT_RAISES(d.Ativar(), EDeviceException, "Erro ao abrir a porta LPT9 (/nao/existe/lp0): No such file or directory");
  DefinirCaminhoPorta("COM9", "/nao/existe/ttyS0");
  d.SetPorta("COM9");
  EXPECT_RAISES(d.Ativar(), EDeviceException, "Erro ao abrir a porta COM9 (/nao/existe/ttyS0): No such file or directory");
}

// The test holds the master side and plays the device, while the port opens the slave side by its
// path.
TEST(TVUDaDevice, SerialPortOnAPseudoTerminal) {
  int mestre = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(mestre, 0);
  ASSERT_EQ(::grantpt(mestre), 0);
  ASSERT_EQ(::unlockpt(mestre), 0);
  DefinirCaminhoPorta("COM5", ::ptsname(mestre));
  TVUDaDevice d;
  d.SetPorta("COM5");
  d.SetParamsString("BAUD=19200 DATA=8 PARITY=N STOP=1");
  d.Ativar();
  d.EnviaString("\x1b@ola");
  std::string lido;
  char buf[64];
  pollfd pf{mestre, POLLIN, 0};
  // The bytes may come in pieces, so it reads until all 5 (ESC, @ and three letters) are there or
  // 2 s pass in silence.
  while (lido.size() < 5 && ::poll(&pf, 1, 2000) > 0) {
    ssize_t n = ::read(mestre, buf, sizeof buf);
    if (n <= 0) break;
    lido.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(lido, "\x1b@ola");
  // The device answers; the port reads what came within the time given.
  ASSERT_EQ(::write(mestre, "\x12", 1), 1);
  EXPECT_EQ(d.LeString(1000, 1), "\x12");
  // The byte was taken by the call before, so this one runs out its 50 ms and returns empty text
  // instead of raising.
  EXPECT_EQ(d.LeString(50, 1), "");
  d.Desativar();
  ::close(mestre);
}

TEST(TVUDaDevice, TcpPortSendsToThePeerAndReportsRefusal) {
  testsupport::PeerLoopback peer;
  TVUDaDevice d;
  d.SetPorta("TCP:127.0.0.1:" + std::to_string(peer.Porta()));
  d.Ativar();
  d.EnviaString("recibo\n");
  // Has to come before Recebido, which waits for the connection to close.
  d.Desativar();
  EXPECT_EQ(peer.Recebido(), "recibo\n");

  // Kept so that the next connection goes to a port that was just closed, where the system answers
  // with a refusal.
  int porta = peer.Porta();
  peer.Parar();
  d.SetPorta("TCP:127.0.0.1:" + std::to_string(porta));
  EXPECT_RAISES(d.Ativar(), EDeviceException, "Erro ao conectar em 127.0.0.1:" + std::to_string(porta) + ": Connection refused");
  // No port, no host, an empty port and a port with a letter in it.
  for (const char* ruim : {"TCP:semporta", "TCP::9100", "TCP:host:", "TCP:host:91a"}) {
    SCOPED_TRACE(ruim);
    d.SetPorta(ruim);
    EXPECT_THROW(d.Ativar(), EDeviceException);
  }
}

namespace {

// A stand-in for CUPS' lp on PATH: keeps its arguments and its input, fails for the queue "quebrada".
class LpFalso {
 public:
  LpFalso() : antigo_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    // The script writes one argument per line, then copies its input. The queue is its second
    // argument, as the first is -d.
    testsupport::WriteFile(dir_ / "lp",
                           "#!/bin/sh\n"
                           "printf '%s\\n' \"$@\" > \"" + (dir_ / "args").string() + "\"\n"
                           "cat > \"" + (dir_ / "job").string() + "\"\n"
                           "if [ \"$2\" = quebrada ]; then echo 'lp: The printer or class does not exist.' >&2; exit 1; fi\n"
                           "echo 'request id is fila-1 (1 file(s))'\n");
    std::filesystem::permissions(dir_ / "lp", std::filesystem::perms::owner_all);
    ::setenv("PATH", (dir_.Path().string() + ":" + antigo_).c_str(), 1);
  }
  // Puts the old PATH back, so that later tests do not look for lp in a deleted directory.
  ~LpFalso() { ::setenv("PATH", antigo_.c_str(), 1); }
  std::string Args() const { return testsupport::ReadFile(dir_ / "args"); }
  std::string Job() const { return testsupport::ReadFile(dir_ / "job"); }
  // The script writes its arguments before anything else, so this file exists once it has run.
  bool Rodou() const { return std::filesystem::exists(dir_ / "args"); }

 private:
  testsupport::TempDir dir_;
  std::string antigo_;
};

}  // namespace

TEST(TVUDaDevice, RawQueueRunsLpWithoutAShell) {
  LpFalso lp;
  TVUDaDevice d;
  d.SetPorta("RAW:Caixa_01");
  d.Ativar();
  // 11 bytes with a zero at the end, so the length must be given; the job has to reach lp
  // unchanged.
  std::string job("\x1b@texto\n\x1dV\x00", 11);
  d.EnviaString(job);
  // Checked before Desativar: lp has already run when EnviaString returns.
  EXPECT_EQ(lp.Args(), "-d\nCaixa_01\n-o\nraw\n");
  EXPECT_EQ(lp.Job(), job);
  d.Desativar();

  d.SetPorta("RAW:quebrada");
  // Activation does not ask whether the queue exists. The error comes with the first job and
  // carries what lp wrote to its error output.
  d.Ativar();
  EXPECT_RAISES(d.EnviaString("x"), EDeviceException,
                "Erro ao imprimir na fila quebrada: lp: The printer or class does not exist.");
}

TEST(TVUDaDevice, RawQueueNamesThatCouldActAsOptionsOrCommandsAreRefused) {
  LpFalso lp;
  TVUDaDevice d;
  // An empty name, one that starts with a dash, and names with spaces, slashes or shell
  // characters.
  for (const char* ruim : {"RAW:", "RAW:-o", "RAW:fila;rm -rf ~", "RAW:a b", "RAW:$(id)", "RAW:a/b", "RAW:`id`"}) {
    SCOPED_TRACE(ruim);
    d.SetPorta(ruim);
    EXPECT_THROW(d.Ativar(), EDeviceException);
  }
  // The refusal comes from the name alone, before lp is started.
  EXPECT_FALSE(lp.Rodou());
}

TEST(TVUDaDevice, PrintQueuesAreTheOnesLpstatNamesThatLpCanTake) {
  testsupport::TProgramasSubstitutos programas;
  programas.Apenas();
  // With no lpstat to run the list is empty, not an error.
  EXPECT_TRUE(FilasImpressao().empty());
  programas.Criar("lpstat", 0, "Laser\nBobina-80\n-o\nfila com espaco\n\nLaser\n");
  // Sorted, with "Laser" once although it was named twice; the blank line, the name that looks
  // like an option and the one with spaces are dropped.
  EXPECT_EQ(FilasImpressao(), (std::vector<std::string>{"Bobina-80", "Laser"}));
  EXPECT_EQ(programas.Argumentos("lpstat"), "-e\n");
  // No scheduler: none.
  programas.Criar("lpstat", 1, "Laser\n");
  // A failing exit code discards even the names that were printed.
  EXPECT_TRUE(FilasImpressao().empty());
}
