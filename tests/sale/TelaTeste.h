// The sale screen for the sale suites: the main screen (never shown) over the demo store of LojaTeste,
// and helpers that answer its modal boxes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/TfPrincipal.h"
#include "tests/sale/LojaTeste.h"

namespace saletest {

class TelaTeste : public LojaTeste {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The operator line.
  static std::string Linha();
  // Answers the next message box with Ok; its text lands in *texto.
  static void RespondeMensagem(std::string* texto = nullptr);
  // Answers the next dialog box with the button of that result (6 Sim, 7 Não, 2 Fechar).
  static void RespondeDialogo(int resultado, std::string* texto = nullptr);
  // Answers the next input box with the text (or cancels it, for nullptr).
  static void RespondeEntrada(const char* texto);
  // Answers the next supervisor dialog (TfSenha10 or TfSenha2) with a supervisor's code and password,
  // or leaves it with Esc (empty code); the message boxes it shows are answered and kept in *mensagens.
  static void RespondeSenha(const std::string& codigo, const std::string& senha = "1234",
                            std::vector<std::string>* mensagens = nullptr);
  // Types the text into the product field and confirms it, as the operator does.
  static void Digita(const std::string& texto);
  // Presses a key on the sale screen with the focus in the product field.
  static void Tecla(platform::vcl::Word tecla, platform::vcl::TShiftState shift = 0);

  static inline foundation::TfPrincipal* tela_ = nullptr;
};

}  // namespace saletest
