/*
 * Runs a calculator one key at a time, strictly from left to right: 2 + 3 * 4 = shows 20. Tecla
 * edits the entry text or, on an operator, has Aplica combine it with the accumulator and show the
 * result. The entry text is also the source of the current number, so Valor parses what the
 * display holds. A flag tells whether the next digit starts a new entry, and after an error only
 * clearing is accepted.
 */
#include "platform/devices/TVUDaCalculadora.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/devices/TVUDaDevice.h"

namespace platform::devices {

namespace {

// Fixed decimals, then the trailing zeros and a bare comma dropped.
std::string Formata(double v, int decimais) {
  if (v == 0) v = 0;  // no "-0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimais, v);
  std::string s = buf;
  // Without a decimal point nothing is trimmed, so "100" at zero decimals keeps its zeros.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  for (char& c : s)
    if (c == '.') c = ',';
  // A tiny negative such as -0.00001 prints as "-0.0000" at four decimals and is trimmed to "-0".
  return s == "-0" ? "0" : s;
}

// Most digits an entry takes: beyond them a double no longer holds every digit.
constexpr std::size_t kMaximoDigitos = 15;

}  // namespace

bool TVUDaCalculadora::Execute() {
  if (!Tela) throw EDeviceException("Calculadora sem tela");
  // Every run starts from zero; the screen then drives this same object through Tecla.
  Limpar();
  return Tela(*this);
}

void TVUDaCalculadora::Limpar() {
  entrada_ = "0";
  acumulado_ = 0;
  operacao_ = 0;
  novaEntrada_ = true;
  erro_ = false;
}

double TVUDaCalculadora::Valor() const {
  std::string s = entrada_;
  for (char& c : s)
    if (c == ',') c = '.';
  return std::strtod(s.c_str(), nullptr);
}

std::string TVUDaCalculadora::Visor() const { return erro_ ? "Erro" : entrada_; }

// With no operation pending, the entry itself becomes the accumulator, which is how the first
// operand is taken.
void TVUDaCalculadora::Aplica() {
  double b = Valor();
  double r = b;
  switch (operacao_) {
    case '+': r = acumulado_ + b; break;
    case '-': r = acumulado_ - b; break;
    case '*': r = acumulado_ * b; break;
    case '/':
      if (b == 0) {
        erro_ = true;
        return;
      }
      r = acumulado_ / b;
      break;
    default: break;
  }
  // A result too large for a double is also shown as an error.
  if (!std::isfinite(r)) {
    erro_ = true;
    return;
  }
  // The accumulator keeps the unrounded result while the display is rounded, so 1 / 3 * 3 = shows
  // 1.
  acumulado_ = r;
  entrada_ = Formata(r, Precisao);
}

void TVUDaCalculadora::Tecla(char tecla) {
  if (tecla == 'C' || tecla == 'c') {
    Limpar();
    return;
  }
  if (erro_) return;
  if (tecla >= '0' && tecla <= '9') {
    if (novaEntrada_) {
      entrada_ = "0";
      novaEntrada_ = false;
    }
    std::size_t digitos = 0;
    // Only digits count toward the limit, not the comma or a sign.
    for (char c : entrada_) digitos += c >= '0' && c <= '9';
    if (digitos >= kMaximoDigitos) return;
    // Replaces a lone zero, while "0," stays and takes decimals.
    if (entrada_ == "0") entrada_.clear();
    entrada_ += tecla;
    return;
  }
  switch (tecla) {
    case ',':
    case '.':
      if (novaEntrada_) {
        entrada_ = "0";
        novaEntrada_ = false;
      }
      if (entrada_.find(',') == std::string::npos) entrada_ += ',';
      return;
    case '\b':
      // A result on the display cannot be edited digit by digit.
      if (novaEntrada_) return;
      entrada_.pop_back();
      if (entrada_.empty() || entrada_ == "-") entrada_ = "0";
      return;
    case 'E':
    case 'e':
      entrada_ = "0";
      novaEntrada_ = true;
      return;
    case '+':
    case '-':
    case '*':
    case '/':
      // A second operator in a row only changes the pending one.
      if (!novaEntrada_ || operacao_ == 0) Aplica();
      operacao_ = tecla;
      novaEntrada_ = true;
      return;
    case '%':
      // "200 + 10 %" is 200 + 20: the entry becomes that percentage of the first operand.
      entrada_ = Formata((operacao_ == '+' || operacao_ == '-' ? acumulado_ : 1) * Valor() / 100, Precisao);
      // Marked as a typed operand, so a following operator applies it: 200 + 10 % + shows 220.
      novaEntrada_ = false;
      return;
    case '=':
    case '\r':
      // Without a second operand the displayed number serves as one: 5 + = shows 10.
      if (operacao_ != 0) Aplica();
      operacao_ = 0;
      novaEntrada_ = true;
      return;
    default:
      return;
  }
}

}  // namespace platform::devices
