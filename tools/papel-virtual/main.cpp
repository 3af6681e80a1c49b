// The virtual paper of a receipt printer writing to a "FILE:" port, for the demo: the print file read
// back and drawn as the printer would put it on its roll.
//
//   papel-virtual ARQUIVO [--largura PONTOS] [--acompanhar]
//
// Writes ARQUIVO.png (the paper at 203 dpi) and ARQUIVO.txt (its transcript, with [QRCODE],
// [CODE128], [CORTE] and [GAVETA] marks) beside the file, each by a temporary file and a rename.
// --largura: the print width in dots (576, an 80 mm roll, by default); --acompanhar: drawn again
// whenever the file changes, until SIGTERM/SIGINT.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <thread>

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

}  // namespace

int main(int argc, char** argv) {
  fs::path arquivo;
  int largura = 576;
  bool acompanhar = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--acompanhar") {
      acompanhar = true;
    } else if (a == "--largura" && i + 1 < argc) {
      largura = std::atoi(argv[++i]);
    } else if (arquivo.empty() && a.rfind("--", 0) != 0) {
      arquivo = a;
    } else {
      std::cerr << "uso: papel-virtual ARQUIVO [--largura PONTOS] [--acompanhar]\n";
      return 2;
    }
  }
  if (arquivo.empty() || largura <= 0) {
    std::cerr << "uso: papel-virtual ARQUIVO [--largura PONTOS] [--acompanhar]\n";
    return 2;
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
