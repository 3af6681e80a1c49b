// Data packets (the local table files) over hostile text: a packet is read or refused with the
// data layer's error; a packet that reads is written, and what is written reads back to the very
// same packet, so that no value changes at a save.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DbError.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace platform::data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::shared_ptr<detail::RecordSet> lido;
  try {
    lido = ReadDataPacket(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const EDatabaseError&) {
    return 0;
  }
  const std::string escrito = WriteDataPacket(*lido);
  std::shared_ptr<detail::RecordSet> relido;
  try {
    relido = ReadDataPacket(escrito);
  } catch (const EDatabaseError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    FUZZ_CHECK(!"a packet written by us reads back");
  }
  FUZZ_CHECK(WriteDataPacket(*relido) == escrito);
  return 0;
}
