/*
 * Plays the part of a person at the fingerprint reader. A socket path in a temporary folder goes
 * into FP_VIRTUAL_IMAGE, and synthetic finger images are sent to that socket while a capture
 * screen is open. Prepara has to run before PoeDedo, which uses the path stored there; Libera
 * deletes the folder object at the end.
 */
#include "tests/sale/DigitalTeste.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "foundation/TfCapturaDigital.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Testing.h"
#include "tools/fingerprint/Cadastro.h"
#include "tools/fingerprint/DedoSintetico.h"
#include "tools/fingerprint/LeitorVirtual.h"

namespace saletest {

using namespace platform::vcl;
using tools::fingerprint::GeraDedo;

namespace {

bool Espera(const std::function<bool()>& condicao) {
  auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condicao() && std::chrono::steady_clock::now() < limite) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Evaluated once more, so a condition that turns true during the last sleep still counts after
  // the 30 seconds.
  return condicao();
}

}  // namespace

void LeitorDigitalTeste::Prepara(platform::data::TSQLConnection& con) {
  leitor_ = new testsupport::TempDir();
  socket_ = (leitor_->Path() / "leitor.sock").string();
  setenv("FP_VIRTUAL_IMAGE", socket_.c_str(), 1);
  tools::fingerprint::CadastraDigital(con, 1, 1, GeraDedo(11, 320, 400), 320, 400);
}

void LeitorDigitalTeste::Libera() {
  delete leitor_;
  leitor_ = nullptr;
}

void LeitorDigitalTeste::PoeDedo(unsigned semente) {
  test::AnswerNextModal([semente](TForm& form) {
    auto& tela = dynamic_cast<foundation::TfCapturaDigital&>(form);
    ASSERT_TRUE(Espera([] { return std::filesystem::exists(socket_); }));
    // The image is sent from a second thread so that this one can go on pumping messages in
    // Espera.
    std::thread dono([semente] {
      tools::fingerprint::TDedoVirtual dedo(socket_, 10000);
      dedo.Envia(GeraDedo(semente, 320, 400, {6, 10, -8, 42}), 320, 400);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    bool chegou = Espera([&tela] {
      for (const std::string& l : tela.memoLog->Lines())
        if (l.find("Template extraído") != std::string::npos) return true;
      return false;
    });
    // Joined before the result is checked, so the thread has ended whether or not the log line
    // arrived.
    dono.join();
    EXPECT_TRUE(chegou);
    test::PressKey(form, VK_RETURN);
  });
}

}  // namespace saletest
