// Stand-in for the station-identity program: prints an identity made from its arguments. The
// environment variable LV_GBAS_MODO chooses another behaviour: "vazio" prints nothing, "trava"
// never ends, "eco" prints the arguments one per line between blanks.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  const char* m = std::getenv("LV_GBAS_MODO");
  const std::string modo = m ? m : "";
  if (modo == "vazio") return 0;
  if (modo == "trava") {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  if (modo == "eco") {
    std::printf("  \n");
    for (int i = 1; i < argc; ++i) std::printf("[%s]\n", argv[i]);
    std::printf(" \r\n");
    return 0;
  }
  // An identity: a hash of the arguments, as 16 hexadecimal digits, on a line of its own.
  unsigned long long h = 1469598103934665603ull;
  for (int i = 1; i < argc; ++i) {
    for (const char* c = argv[i]; *c; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
    h = (h ^ 0xffu) * 1099511628211ull;
  }
  std::printf("DNA%016llX\n", h);
  return 0;
}
