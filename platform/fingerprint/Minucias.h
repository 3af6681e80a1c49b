// The library's template: the minutiae of one finger with their ridge directions, and the
// comparison of two templates (used by GrFinger.cpp only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::fingerprint {

struct TMinucia {
  int x = 0, y = 0;
  int angulo = 0;  // ridge direction, 0 to 179 degrees
};

// Bytes: "LVF1", the count (2 bytes, little end first), then x and y (2 bytes each) and the angle
// (1 byte) of each minutia.
std::string CodificaTemplate(const std::vector<TMinucia>& minucias);
// False when the bytes are no template of this library.
bool DecodificaTemplate(const unsigned char* tpt, int tamanho, std::vector<TMinucia>& minucias);
// The ridge direction at each point, from the grey image's gradients around it.
void CalculaAngulos(const unsigned char* imagem, int largura, int altura, std::vector<TMinucia>& minucias);
// 0 to 200: 200 x pairs² / (minutiae of a x minutiae of b), the pairs found once the best rotation
// (within the tolerance, in degrees) and shift are applied; 200 when every minutia pairs.
int Compara(const std::vector<TMinucia>& a, const std::vector<TMinucia>& b, int toleranciaRotacao);

}  // namespace platform::fingerprint
