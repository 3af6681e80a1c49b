// The Farmácia Popular peer as a program for the demo: serves its default answers until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tools/farmpop-peer/FarmpopPeer.h"

namespace {
// The handler does nothing but set this flag, which the language allows in a signal handler; the
// stopping itself is done by main.
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
  tools::farmpoppeer::OpcoesPeer o;
  // Arguments are read in pairs, so a last one without a value is not looked at.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--cert") o.certFile = v;
    else if (k == "--key") o.keyFile = v;
    else if (k == "--port") o.port = std::atoi(v.c_str());
    else if (k == "--ns") o.nameSpace = v;
    else {
      std::fprintf(stderr, "unknown option %s\n", k.c_str());
      return 2;
    }
  }
  if (o.certFile.empty() || o.keyFile.empty() || o.nameSpace.empty()) {
    std::fprintf(stderr, "usage: farmpop-peer --cert server.pem --key server.key --ns namespace [--port 9443]\n");
    return 2;
  }
  // Installed before the server starts, so that an early interrupt also ends in the orderly Stop.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  try {
    tools::farmpoppeer::FarmpopPeer peer(o);
    peer.Start();
    // Port is asked after Start, since with port 0 the number is known only then. The flush lets a
    // program reading through a pipe see the line at once.
    std::printf("listening on https://127.0.0.1:%d/farmaciapopular/services/ServicoSolicitacaoWS\n", peer.Port());
    std::fflush(stdout);
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    peer.Stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "farmpop-peer: %s\n", e.what());
    return 1;
  }
  return 0;
}
