// The virtual paper of a receipt printer writing to a "FILE:" port, for the demo: the print file read
// back and drawn as the printer would put it on its roll.
//
//   papel-virtual ARQUIVO [--largura PONTOS] [--acompanhar]
//   papel-virtual ARQUIVO --dispositivo CAMINHO [--pty] [--largura PONTOS]
//
// Writes ARQUIVO.png (the paper at 203 dpi) and ARQUIVO.txt (its transcript, with [QRCODE],
// [CODE128], [CORTE] and [GAVETA] marks) beside the file, each by a temporary file and a rename.
// --largura: the print width in dots (576, an 80 mm roll, by default); --acompanhar: drawn again
// whenever the file changes, until SIGTERM/SIGINT.
// --dispositivo: stands in for the printer's device at CAMINHO: a FIFO (a USB printer device) or, with
// --pty, a link to a pseudo-terminal (a Bluetooth printer's serial line). What the program writes to it
// is appended to ARQUIVO and drawn once it stops writing, until SIGTERM/SIGINT; CAMINHO is removed then.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/report/TPapelVirtual.h"
#include "platform/rtl/Files.h"
#include "tools/papel-virtual/EscPosDecoder.h"

namespace fs = std::filesystem;

namespace {

std::atomic<bool> parar{false};
void AoSinal(int) { parar = true; }

// Draws the file; false, told on the error output, when it cannot be read or holds bytes the printer
// is never sent.
bool Desenha(const fs::path& arquivo, int largura) {
  std::string bytes;
  if (!platform::rtl::LoadFileBytes(arquivo.string(), bytes)) {
    std::cerr << "papel-virtual: não foi possível ler " << arquivo << "\n";
    return false;
  }
  try {
    platform::report::TPapelVirtual papel(largura);
    const auto lido = tools::papelvirtual::DecodificarEscPos(bytes, largura, &papel);
    const std::string png = arquivo.string() + ".png";
    papel.SalvarPNG(png + ".tmp");
    fs::rename(png + ".tmp", png);
    platform::rtl::SaveFileAtomic(arquivo.string() + ".txt", lido.transcricao);
  } catch (const std::exception& e) {
    std::cerr << "papel-virtual: " << arquivo << ": " << e.what() << "\n";
    return false;
  }
  return true;
}

// The device's side: every byte written at the path goes to the file, drawn after 200 ms without more.
int Dispositivo(const fs::path& arquivo, const fs::path& caminho, bool pty, int largura) {
  int leitura = -1, escravo = -1;
  if (pty) {
    leitura = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    const char* nome = leitura >= 0 && ::grantpt(leitura) == 0 && ::unlockpt(leitura) == 0 ? ::ptsname(leitura) : nullptr;
    // Kept open so that the line stays up between the program's jobs; raw so that no byte is changed.
    if (nome) escravo = ::open(nome, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (escravo < 0 || ::tcgetattr(escravo, &tio) != 0 || (::cfmakeraw(&tio), ::tcsetattr(escravo, TCSANOW, &tio)) != 0 ||
        ::symlink(nome, caminho.c_str()) != 0) {
      std::cerr << "papel-virtual: não foi possível criar o terminal em " << caminho << "\n";
      return 1;
    }
  } else {
    if (::mkfifo(caminho.c_str(), 0600) != 0 || (leitura = ::open(caminho.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) < 0) {
      std::cerr << "papel-virtual: não foi possível criar o FIFO " << caminho << "\n";
      return 1;
    }
  }
  std::FILE* saida = std::fopen(arquivo.c_str(), "ab");
  if (!saida) {
    std::cerr << "papel-virtual: não foi possível gravar " << arquivo << "\n";
    ::unlink(caminho.c_str());
    return 1;
  }
  bool pendente = false;
  while (!parar) {
    pollfd pf{leitura, POLLIN, 0};
    const int r = ::poll(&pf, 1, 200);
    if (r > 0 && (pf.revents & POLLIN)) {
      char buf[4096];
      const ssize_t n = ::read(leitura, buf, sizeof buf);
      if (n > 0) {
        std::fwrite(buf, 1, static_cast<std::size_t>(n), saida);
        pendente = true;
        continue;
      }
    }
    if (r == 0 && pendente) {
      std::fflush(saida);
      Desenha(arquivo, largura);
      pendente = false;
    }
  }
  std::fclose(saida);
  if (pendente) Desenha(arquivo, largura);
  ::unlink(caminho.c_str());
  if (escravo >= 0) ::close(escravo);
  ::close(leitura);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path arquivo;
  int largura = 576;
  bool acompanhar = false, pty = false;
  fs::path dispositivo;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--acompanhar") {
      acompanhar = true;
    } else if (a == "--pty") {
      pty = true;
    } else if (a == "--dispositivo" && i + 1 < argc) {
      dispositivo = argv[++i];
    } else if (a == "--largura" && i + 1 < argc) {
      largura = std::atoi(argv[++i]);
    } else if (arquivo.empty() && a.rfind("--", 0) != 0) {
      arquivo = a;
    } else {
      std::cerr << "uso: papel-virtual ARQUIVO [--largura PONTOS] [--acompanhar]\n"
                   "     papel-virtual ARQUIVO --dispositivo CAMINHO [--pty] [--largura PONTOS]\n";
      return 2;
    }
  }
  if (arquivo.empty() || largura <= 0 || (pty && dispositivo.empty()) || (acompanhar && !dispositivo.empty())) {
    std::cerr << "uso: papel-virtual ARQUIVO [--largura PONTOS] [--acompanhar]\n"
                 "     papel-virtual ARQUIVO --dispositivo CAMINHO [--pty] [--largura PONTOS]\n";
    return 2;
  }
  if (!dispositivo.empty()) {
    struct sigaction sa {};
    sa.sa_handler = AoSinal;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    return Dispositivo(arquivo, dispositivo, pty, largura);
  }
  if (!acompanhar) return Desenha(arquivo, largura) ? 0 : 1;
  std::signal(SIGTERM, AoSinal);
  std::signal(SIGINT, AoSinal);
  fs::file_time_type visto{};
  std::uintmax_t tamanho = 0;
  while (!parar) {
    std::error_code ec;
    const auto quando = fs::last_write_time(arquivo, ec);
    const auto agora = ec ? 0 : fs::file_size(arquivo, ec);
    if (!ec && (quando != visto || agora != tamanho)) {
      // Drawn once the printer stopped writing to it.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      visto = fs::last_write_time(arquivo, ec);
      tamanho = fs::file_size(arquivo, ec);
      Desenha(arquivo, largura);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return 0;
}
