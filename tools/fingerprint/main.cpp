// The fingers of the tests and the demo, and their enrolment:
//
//   fingerprint gerar --semente N --saida ARQ.pgm [--largura L] [--altura A] [--rotacao G] [--dx P]
//                     [--dy P] [--ruido N]
//   fingerprint dedo --socket CAMINHO (--imagem ARQ.pgm | --semente N [--rotacao G ...])
//   fingerprint cadastrar --banco ARQUIVO --usuario N --template 1..3 (--imagem ARQ.pgm | --semente N)
//
// gerar: a synthetic finger image. dedo: places it on libfprint's virtual reader (the socket that
// FP_VIRTUAL_IMAGE names for the program). cadastrar: writes its template into the user's row of the
// database (a file path opens the embedded engine; the password, when one is needed, comes from
// LUMIVENDO_SENHA_BANCO).
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "platform/data/Connection.h"
#include "platform/rtl/Files.h"
#include "tools/fingerprint/Cadastro.h"
#include "tools/fingerprint/DedoSintetico.h"
#include "tools/fingerprint/LeitorVirtual.h"

namespace {

using namespace tools::fingerprint;

struct Imagem {
  std::vector<unsigned char> pontos;
  int largura = 320, altura = 400;
};

std::map<std::string, std::string> Opcoes(int argc, char** argv) {
  std::map<std::string, std::string> r;
  for (int i = 2; i < argc; ++i) {
    std::string chave = argv[i];
    if (chave.rfind("--", 0) != 0 || i + 1 >= argc) throw std::runtime_error("opção inválida: " + chave);
    r[chave.substr(2)] = argv[++i];
  }
  return r;
}

int Inteiro(const std::map<std::string, std::string>& o, const std::string& chave, int padrao) {
  auto it = o.find(chave);
  return it == o.end() ? padrao : std::stoi(it->second);
}

std::string Texto(const std::map<std::string, std::string>& o, const std::string& chave) {
  auto it = o.find(chave);
  if (it == o.end()) throw std::runtime_error("falta --" + chave);
  return it->second;
}

Imagem Obtem(const std::map<std::string, std::string>& o) {
  Imagem im;
  if (o.count("imagem")) {
    std::string bytes;
    if (!platform::rtl::LoadFileBytes(o.at("imagem"), bytes)) throw std::runtime_error("não li " + o.at("imagem"));
    im.pontos = LePgm(bytes, im.largura, im.altura);
    return im;
  }
  im.largura = Inteiro(o, "largura", 320);
  im.altura = Inteiro(o, "altura", 400);
  TPose pose;
  pose.rotacao = Inteiro(o, "rotacao", 0);
  pose.dx = Inteiro(o, "dx", 0);
  pose.dy = Inteiro(o, "dy", 0);
  pose.ruido = static_cast<unsigned>(Inteiro(o, "ruido", 1));
  im.pontos = GeraDedo(static_cast<unsigned>(std::stoul(Texto(o, "semente"))), im.largura, im.altura, pose);
  return im;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc < 2) throw std::runtime_error("uso: fingerprint gerar|dedo|cadastrar --opção valor ...");
    const std::string comando = argv[1];
    const auto o = Opcoes(argc, argv);
    if (comando == "gerar") {
      Imagem im = Obtem(o);
      platform::rtl::SaveFileAtomic(Texto(o, "saida"), GravaPgm(im.pontos, im.largura, im.altura));
    } else if (comando == "dedo") {
      Imagem im = Obtem(o);
      TDedoVirtual dedo(Texto(o, "socket"), 5000);
      dedo.Envia(im.pontos, im.largura, im.altura);
      // The reader reads the image before it sees the finger leave.
      std::this_thread::sleep_for(std::chrono::seconds(1));
    } else if (comando == "cadastrar") {
      Imagem im = Obtem(o);
      platform::data::TSQLConnection conexao;
      conexao.SetDatabase(Texto(o, "banco"));
      if (const char* senha = std::getenv("LUMIVENDO_SENHA_BANCO")) conexao.SetPassword(senha);
      conexao.Open();
      const int qualidade =
          CadastraDigital(conexao, std::stoi(Texto(o, "usuario")), std::stoi(Texto(o, "template")), im.pontos,
                          im.largura, im.altura);
      std::cout << "template " << Texto(o, "template") << " do usuário " << Texto(o, "usuario")
                << " gravado (qualidade " << qualidade << ")\n";
    } else {
      throw std::runtime_error("comando desconhecido: " + comando);
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "fingerprint: " << e.what() << "\n";
    return 1;
  }
}
