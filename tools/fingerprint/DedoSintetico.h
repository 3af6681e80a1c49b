// Fingers for tests and the demo: a ridge pattern with its minutiae drawn as spiral points of the
// ridge phase, one finger per seed; the same finger can be placed shifted and turned, with noise of
// its own, as it lands on a reader again. Images are one byte per point, ridges dark.
#pragma once

#include <string>
#include <vector>

namespace tools::fingerprint {

struct TPose {
  double rotacao = 0;      // degrees, about the image's centre
  double dx = 0, dy = 0;   // points
  unsigned ruido = 1;      // seed of this placement's noise
};

std::vector<unsigned char> GeraDedo(unsigned semente, int largura, int altura, const TPose& pose = {});

// Plain PGM (P5, 8 bits) files.
std::string GravaPgm(const std::vector<unsigned char>& pontos, int largura, int altura);
// Raises std::runtime_error when the bytes are not such a file.
std::vector<unsigned char> LePgm(const std::string& bytes, int& largura, int& altura);

}  // namespace tools::fingerprint
