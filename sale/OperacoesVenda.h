// The sale screen's keys and operation codes: the codes typed in the product field ("NN*"), the
// item path for any other text, and the form keys (F-keys, Insert, End). Operations of parts of the
// system not built yet answer "Operação ainda não disponível" and change nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

namespace sale {

struct TOperacaoVenda {
  std::string Codigo;
  // True for the codes followed by an argument ("24*" + a CPF): any text that begins with them.
  bool Prefixo = false;
  // Gets the whole text of the product field.
  std::function<void(const std::string& texto)> Acao;
};

// Every operation code of the sale screen, in the order the interpreter tests them.
const std::vector<TOperacaoVenda>& OperacoesVenda();

// The item path: opens a sale when none is in hand, registers the item, checks the stock and saves
// it; the input line is reset at the end.
void CaminhoItem(const std::string& texto);

// The form keys of the sale screen handled here (Esc, F1, F2, F3, F4, F6, F8, F9, F12, Insert, End);
// F4 turns the key into Enter so that the product field registers the repeated item.
void TeclaVenda(platform::vcl::Word& Key, platform::vcl::TShiftState Shift);
// Enter in the quantity field: an empty field becomes "1", a quantity above 99 999 is refused;
// then the focus goes back to the product field.
void edtQtdeKeyDown(platform::vcl::Word& Key);
// The keys TeclaVenda handles.
const std::vector<platform::vcl::Word>& TeclasVenda();

// The closing of the sale F6 runs once its own checks passed (the customer's document, the till's
// cash limit); filled by the closing's installer. Empty: "Operação ainda não disponível".
inline std::function<void()> FinalizaVenda;

}  // namespace sale
