/*
 * Draws repeatable synthetic fingerprints and converts images to and from PGM bytes. The seed
 * alone fixes the finger's minutiae, direction and curvature; the pose then decides where each
 * point lands and which noise covers it. Writer and reader share one layout, a short text header
 * followed by the points row by row.
 */
#include "tools/fingerprint/DedoSintetico.h"

#include <cmath>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tools::fingerprint {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Ridges about nine points apart, as at 500 dots per inch.
constexpr double kPeriodo = 9.0;
constexpr int kMinucias = 35;
constexpr int kMargem = 40;
}  // namespace

// The order of the draws from gerador is part of the finger: adding or moving one changes what
// every seed gives. The pose takes nothing from this generator, so two placements keep the same
// ridges.
std::vector<unsigned char> GeraDedo(unsigned semente, int largura, int altura, const TPose& pose) {
  std::mt19937 gerador(semente);
  std::uniform_real_distribution<double> u(0, 1);
  struct Espiral {
    double x, y;
    int sinal;
  };
  std::vector<Espiral> espirais;
  // Minutiae keep kMargem points from the edges: at a width of 320, x falls between 40 and 280.
  for (int i = 0; i < kMinucias; ++i)
    espirais.push_back({kMargem + u(gerador) * (largura - 2 * kMargem), kMargem + u(gerador) * (altura - 2 * kMargem),
                        u(gerador) < 0.5 ? 1 : -1});
  const double direcao = u(gerador) * kPi;
  const double cx = largura / 2.0 + (u(gerador) - 0.5) * 60, cy = altura / 2.0 + (u(gerador) - 0.5) * 60;
  const double curvatura = 0.0008 + u(gerador) * 0.0008;
  const double f = 2 * kPi / kPeriodo;

  // Noise has its own generator, seeded by placement and finger: ruido 1 with semente 5 gives
  // 7924. Unsigned arithmetic makes large values wrap.
  std::mt19937 geradorRuido(pose.ruido * 7919u + semente);
  std::normal_distribution<double> ruido(0, 12);
  const double c = std::cos(pose.rotacao * kPi / 180), s = std::sin(pose.rotacao * kPi / 180);
  std::vector<unsigned char> pontos(static_cast<std::size_t>(largura) * static_cast<std::size_t>(altura));
  for (int v = 0; v < altura; ++v) {
    for (int w = 0; w < largura; ++w) {
      // The point of the finger that lands here: the placement undone.
      const double du = w - largura / 2.0 - pose.dx, dv = v - altura / 2.0 - pose.dy;
      // Inverse rotation, so each image point gets a value and no holes appear. With 90 degrees
      // and no shift, the point 10 right of the centre reads the finger 10 above it.
      const double x = c * du + s * dv + largura / 2.0, y = -s * du + c * dv + altura / 2.0;
      double fase = f * (x * std::cos(direcao) + y * std::sin(direcao)) +
                    curvatura * ((x - cx) * (x - cx) + (y - cy) * (y - cy));
      // Once around a minutia the angle gains a full turn, so one ridge starts or ends there;
      // sinal picks the direction. The jump of atan2 is also a full turn, which the cosine below
      // does not show.
      for (const Espiral& e : espirais) fase += e.sinal * std::atan2(y - e.y, x - e.x);
      const double valor = 128 + 90 * std::cos(fase) + ruido(geradorRuido);
      // The wave spans 38 to 218, but noise can push it past a byte's range, hence the clamp
      // before the cast.
      pontos[static_cast<std::size_t>(v) * static_cast<std::size_t>(largura) + static_cast<std::size_t>(w)] =
          static_cast<unsigned char>(std::lround(std::fmin(255, std::fmax(0, valor))));
    }
  }
  return pontos;
}

std::string GravaPgm(const std::vector<unsigned char>& pontos, int largura, int altura) {
  std::string r = "P5\n" + std::to_string(largura) + " " + std::to_string(altura) + "\n255\n";
  r.append(pontos.begin(), pontos.end());
  return r;
}

std::vector<unsigned char> LePgm(const std::string& bytes, int& largura, int& altura) {
  std::istringstream in(bytes);
  std::string magica;
  int maximo = 0;
  in >> magica >> largura >> altura >> maximo;
  // The limit of 10000 a side keeps the product within 100 million points. A header with a "#"
  // comment line fails the number reads and is refused.
  if (!in || magica != "P5" || maximo != 255 || largura <= 0 || altura <= 0 || largura > 10000 || altura > 10000)
    throw std::runtime_error("imagem PGM inválida (P5 de 8 bits esperado)");
  // Just one separator byte follows the 255; skipping more whitespace would eat points whose value
  // happens to be a space or line break. For 320 by 400 the points start at byte 15.
  in.get();
  const std::size_t inicio = static_cast<std::size_t>(in.tellg());
  const std::size_t tamanho = static_cast<std::size_t>(largura) * static_cast<std::size_t>(altura);
  // Bytes after the last point are tolerated and ignored.
  if (bytes.size() < inicio + tamanho) throw std::runtime_error("imagem PGM incompleta");
  return std::vector<unsigned char>(bytes.begin() + static_cast<std::ptrdiff_t>(inicio),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(inicio + tamanho));
}

}  // namespace tools::fingerprint
