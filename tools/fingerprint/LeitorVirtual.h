// A finger placed on libfprint's virtual image reader: the reader listens on the socket that
// FP_VIRTUAL_IMAGE names once it is opened; each image sent is one capture.
#pragma once

#include <string>
#include <vector>

namespace tools::fingerprint {

class TDedoVirtual {
 public:
  // Connects to the reader's socket, waiting up to ms for the reader to open it. Raises
  // std::runtime_error when it does not.
  TDedoVirtual(const std::string& socket, int ms);
  ~TDedoVirtual();
  TDedoVirtual(const TDedoVirtual&) = delete;
  TDedoVirtual& operator=(const TDedoVirtual&) = delete;

  // Width and height (4 bytes each, this machine's order), then the points.
  void Envia(const std::vector<unsigned char>& pontos, int largura, int altura);

 private:
  int fd_ = -1;
};

}  // namespace tools::fingerprint
