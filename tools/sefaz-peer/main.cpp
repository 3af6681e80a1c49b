// The tax-authority peer as a program for the demo: serves until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "tools/sefaz-peer/EventosPeer.h"
#include "tools/sefaz-peer/NFeServicesPeer.h"
#include "tools/sefaz-peer/TaxAuthorityPeer.h"

namespace {
// A signal handler may portably write only a type like this one, so the handler just sets the flag
// and main polls it.
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
  tools::sefazpeer::PeerOptions o;
  // Arguments are taken in pairs, an option and its value: with argc 5 the loop reads positions 1
  // and 3 as options.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--cert") o.certFile = v;
    else if (k == "--key") o.keyFile = v;
    else if (k == "--ca") o.caFile = v;
    else if (k == "--port") o.port = std::atoi(v.c_str());
    else if (k == "--uf") o.cUF = std::atoi(v.c_str());
    else if (k == "--tpamb") o.tpAmb = std::atoi(v.c_str());
    else {
      std::fprintf(stderr, "unknown option %s\n", k.c_str());
      return 2;
    }
  }
  // Exit status 2 marks a command line that can't be used, 1 a failure while setting up or
  // serving.
  if (o.certFile.empty() || o.keyFile.empty() || o.caFile.empty()) {
    std::fprintf(stderr, "usage: sefaz-peer --cert server.pem --key server.key --ca clients-ca.pem [--port N]"
                         " [--uf 35] [--tpamb 2]\n");
    return 2;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  try {
    tools::sefazpeer::TaxAuthorityPeer peer(o);
    tools::sefazpeer::AddStandardServices(peer);
    // Every document authorised at once; a registered cancellation answered by its consult.
    auto cenarios = std::make_shared<tools::sefazpeer::NFeScenarios>();
    auto eventos = std::make_shared<tools::sefazpeer::EventosBook>();
    // The lambda holds its own shared_ptr, so the scenarios live as long as the event book that
    // calls them.
    eventos->AoCancelar = [cenarios](const std::string& chave) { cenarios->Cancel(chave); };
    tools::sefazpeer::AddEventServices(peer, eventos);
    tools::sefazpeer::AddNFeServices(peer, cenarios);
    peer.Start();
    std::printf("listening on https://127.0.0.1:%d/ws/\n", peer.Port());
    // Output to a pipe is buffered in blocks, so without the flush a process waiting for this line
    // might not see it while the loop below runs.
    std::fflush(stdout);
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Reached about 200 ms after a signal at the latest, the length of one sleep.
    peer.Stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sefaz-peer: %s\n", e.what());
    return 1;
  }
  return 0;
}
