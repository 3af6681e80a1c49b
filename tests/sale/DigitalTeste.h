// libfprint's virtual image reader for the suites that release by fingerprint: its socket in a folder
// of the suite, the supervisor's finger (user 1, seed 11) enrolled in the suite's database, and the
// capture screen answered with a finger placed on the reader.
#pragma once

#include <string>

#include "platform/data/Connection.h"
#include "tests/support/TempDir.h"

namespace saletest {

class LeitorDigitalTeste {
 public:
  // Once the suite's database exists.
  static void Prepara(platform::data::TSQLConnection& con);
  static void Libera();
  // Answers the next capture screen: the finger of seed `semente` placed on the reader, then Ok.
  static void PoeDedo(unsigned semente);

 private:
  static inline testsupport::TempDir* leitor_ = nullptr;
  static inline std::string socket_;
};

}  // namespace saletest
