// Virtual receipt paper: what a thermal printer would put on its roll, drawn at 203 dpi in black and
// white and saved as a PNG, for tests and for people to look at.
#pragma once

#include <memory>
#include <string>

namespace platform::report {

struct TEstiloTextoPapel {
  int LarguraCelula = 12;  // dots per character before scaling
  int AlturaCelula = 24;
  int EscalaX = 1;
  int EscalaY = 1;
  bool Negrito = false;
  bool Sublinhado = false;
  bool Invertido = false;
};

class TPapelVirtual {
 public:
  // larguraPontos: width of the print area; the picture gets a white margin around it.
  explicit TPapelVirtual(int larguraPontos);
  ~TPapelVirtual();
  TPapelVirtual(const TPapelVirtual&) = delete;
  TPapelVirtual& operator=(const TPapelVirtual&) = delete;

  int Largura() const;
  // Lowest dot drawn so far.
  int Altura() const;
  // UTF-8 text from (x, y), the top left of its first cell, one cell per character. Returns its width.
  int Texto(int x, int y, const std::string& texto, const TEstiloTextoPapel& estilo);
  void Retangulo(int x, int y, int largura, int altura);
  void Moldura(int x, int y, int largura, int altura);
  // A dashed line across the paper where it was cut.
  void Corte(int y);

  // Raises platform::rtl::Exception when the file cannot be written.
  void SalvarPNG(const std::string& caminho) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::report
