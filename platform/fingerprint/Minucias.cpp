#include "platform/fingerprint/Minucias.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace platform::fingerprint {

namespace {

constexpr char kMagica[4] = {'L', 'V', 'F', '1'};
constexpr int kBytesMinucia = 5;
// Two minutiae pair when, once aligned, they lie within this many points and degrees.
constexpr int kRaioPar = 12;
constexpr int kAnguloPar = 20;
// Alignment search: rotation steps in degrees, shift cells in points, cells tried in full.
constexpr int kPassoRotacao = 3;
constexpr int kCelula = 10;
constexpr int kCandidatos = 6;

constexpr double kPi = 3.14159265358979323846;

// Difference of two directions (0..179) as an undirected angle, 0..90.
int DiferencaAngulo(int a, int b) {
  int d = std::abs(a - b) % 180;
  return d > 90 ? 180 - d : d;
}

int Normaliza180(int a) {
  a %= 180;
  return a < 0 ? a + 180 : a;
}

struct Alinhamento {
  int rotacao = 0;
  double dx = 0, dy = 0;
  int votos = 0;
};

// Pairs each minutia of a (rotated and shifted) with the nearest free one of b; the pairs found.
int Pareia(const std::vector<TMinucia>& a, const std::vector<TMinucia>& b, const Alinhamento& al) {
  const double c = std::cos(al.rotacao * kPi / 180), s = std::sin(al.rotacao * kPi / 180);
  std::vector<bool> usada(b.size(), false);
  int pares = 0;
  for (const TMinucia& m : a) {
    const double x = c * m.x - s * m.y + al.dx, y = s * m.x + c * m.y + al.dy;
    const int ang = Normaliza180(m.angulo + al.rotacao);
    int melhor = -1;
    double melhorDist = kRaioPar * kRaioPar;
    for (std::size_t j = 0; j < b.size(); ++j) {
      if (usada[j] || DiferencaAngulo(ang, b[j].angulo) > kAnguloPar) continue;
      const double d = (x - b[j].x) * (x - b[j].x) + (y - b[j].y) * (y - b[j].y);
      if (d <= melhorDist) {
        melhorDist = d;
        melhor = static_cast<int>(j);
      }
    }
    if (melhor >= 0) {
      usada[static_cast<std::size_t>(melhor)] = true;
      ++pares;
    }
  }
  return pares;
}

}  // namespace

std::string CodificaTemplate(const std::vector<TMinucia>& minucias) {
  std::string r(kMagica, 4);
  auto dois = [&r](int v) {
    r += static_cast<char>(v & 0xFF);
    r += static_cast<char>((v >> 8) & 0xFF);
  };
  dois(static_cast<int>(minucias.size()));
  for (const TMinucia& m : minucias) {
    dois(m.x);
    dois(m.y);
    r += static_cast<char>(m.angulo);
  }
  return r;
}

bool DecodificaTemplate(const unsigned char* tpt, int tamanho, std::vector<TMinucia>& minucias) {
  minucias.clear();
  if (tpt == nullptr || tamanho < 6 || !std::equal(kMagica, kMagica + 4, reinterpret_cast<const char*>(tpt)))
    return false;
  const int n = tpt[4] | (tpt[5] << 8);
  if (tamanho != 6 + n * kBytesMinucia) return false;
  for (int i = 0; i < n; ++i) {
    const unsigned char* p = tpt + 6 + i * kBytesMinucia;
    TMinucia m{p[0] | (p[1] << 8), p[2] | (p[3] << 8), p[4]};
    if (m.angulo >= 180) return false;
    minucias.push_back(m);
  }
  return true;
}

void CalculaAngulos(const unsigned char* imagem, int largura, int altura, std::vector<TMinucia>& minucias) {
  constexpr int kJanela = 8;
  auto px = [&](int x, int y) {
    x = std::clamp(x, 0, largura - 1);
    y = std::clamp(y, 0, altura - 1);
    return static_cast<double>(imagem[static_cast<std::size_t>(y) * static_cast<std::size_t>(largura) +
                                      static_cast<std::size_t>(x)]);
  };
  for (TMinucia& m : minucias) {
    double gxx = 0, gyy = 0, gxy = 0;
    for (int y = m.y - kJanela; y <= m.y + kJanela; ++y) {
      for (int x = m.x - kJanela; x <= m.x + kJanela; ++x) {
        const double gx = (px(x + 1, y - 1) + 2 * px(x + 1, y) + px(x + 1, y + 1)) -
                          (px(x - 1, y - 1) + 2 * px(x - 1, y) + px(x - 1, y + 1));
        const double gy = (px(x - 1, y + 1) + 2 * px(x, y + 1) + px(x + 1, y + 1)) -
                          (px(x - 1, y - 1) + 2 * px(x, y - 1) + px(x + 1, y - 1));
        gxx += gx * gx;
        gyy += gy * gy;
        gxy += gx * gy;
      }
    }
    // The gradients cross the ridges: the ridge runs at a right angle to their main direction.
    const double gradiente = 0.5 * std::atan2(2 * gxy, gxx - gyy);
    m.angulo = Normaliza180(static_cast<int>(std::lround((gradiente + kPi / 2) * 180 / kPi)));
  }
}

int Compara(const std::vector<TMinucia>& a, const std::vector<TMinucia>& b, int toleranciaRotacao) {
  if (a.empty() || b.empty()) return 0;
  const int tolerancia = std::clamp(toleranciaRotacao, 0, 180);
  // Every pair of compatible minutiae votes for the shift it implies at each rotation tried; the
  // cells with most votes are then paired in full.
  std::vector<Alinhamento> melhores;
  std::unordered_map<int64_t, int> votos;
  for (int rot = -tolerancia; rot <= tolerancia; rot += kPassoRotacao) {
    if (rot == 180 && tolerancia == 180) break;  // -180 and 180 are one rotation
    const double c = std::cos(rot * kPi / 180), s = std::sin(rot * kPi / 180);
    votos.clear();
    for (const TMinucia& p : a) {
      const double x = c * p.x - s * p.y, y = s * p.x + c * p.y;
      const int ang = Normaliza180(p.angulo + rot);
      for (const TMinucia& q : b) {
        if (DiferencaAngulo(ang, q.angulo) > kAnguloPar) continue;
        const int64_t cx = static_cast<int64_t>(std::floor((q.x - x) / kCelula));
        const int64_t cy = static_cast<int64_t>(std::floor((q.y - y) / kCelula));
        ++votos[(cx << 32) ^ (cy & 0xFFFFFFFF)];
      }
    }
    for (const auto& [chave, n] : votos) {
      if (melhores.size() == kCandidatos && n <= melhores.back().votos) continue;
      const int64_t cx = chave >> 32;
      const int64_t cy = static_cast<int32_t>(chave & 0xFFFFFFFF);
      Alinhamento al{rot, (static_cast<double>(cx) + 0.5) * kCelula, (static_cast<double>(cy) + 0.5) * kCelula, n};
      melhores.push_back(al);
      std::sort(melhores.begin(), melhores.end(), [](const Alinhamento& x, const Alinhamento& y) {
        return x.votos > y.votos || (x.votos == y.votos && std::abs(x.rotacao) < std::abs(y.rotacao));
      });
      if (melhores.size() > kCandidatos) melhores.pop_back();
    }
  }
  int pares = 0;
  for (const Alinhamento& al : melhores) pares = std::max(pares, Pareia(a, b, al));
  // The square of the paired share: a chance alignment that pairs a few minutiae scores little.
  const double produto = static_cast<double>(a.size()) * static_cast<double>(b.size());
  return std::min(200, static_cast<int>(std::lround(200.0 * pares * pares / produto)));
}

}  // namespace platform::fingerprint
